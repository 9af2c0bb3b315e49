// The locale that text conversion writes dates and times in, and the captions written in it.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "forms/services.h"

class QLocale;

namespace forms::detail {

/// The locale the environment names for dates and times (LC_ALL, LC_TIME, LANG); C, POSIX and
/// a name Qt does not know give the C locale.
QLocale dateTimeLocale();
/// Picks the date and time formats from a locale (the user's, or one a test pins); the C locale
/// takes the captions' own conventions.
void setTextLocale(const QLocale& locale);
/// A time of day as text in the locale set; byLocale has the locale format it whole.
QString timeText(const TimeOfDay& t, bool byLocale = false);

/// A caption in one form of the time or date text it holds (the last of those written that it
/// does): as it reads now, and at the other moments of its day (every hour at this minute and
/// second) or year (every month), which may read wider.
struct CaptionForm {
    QString now;
    std::vector<QString> day;
};
/// The form-th form of such a caption, longest first: 0 the caption as written; for a time, 1
/// its 24-hour numeric form in the locale's own digits and separator, 2 the same without
/// seconds; for a date, 1 the locale's own short form. None past the last form, or for a
/// caption that holds no such text.
std::optional<CaptionForm> captionForm(const QString& caption, int form);

}  // namespace forms::detail
