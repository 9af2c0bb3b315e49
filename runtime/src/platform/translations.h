// Qt's own words (a text box's menu, a message box's buttons) in the user's language.
#pragma once

namespace forms::detail {

/// Installs Qt's translation for the system locale's languages, once, before any widget exists.
/// Without Qt's translations installed (Debian: qt6-translations-l10n) the words stay English.
void installQtTranslations();

}  // namespace forms::detail
