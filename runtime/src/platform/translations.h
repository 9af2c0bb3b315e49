// Qt's own words (a text box's menu, a message box's buttons) and the runtime's messages in the
// user's language.
#pragma once

namespace forms::detail {

/// Installs Qt's translation for the user's language (chosen as for the messages below, with no
/// regard to the terminal), once, before any widget exists.
/// Without Qt's translations installed (Debian: qt6-translations-l10n) the words stay English.
void installQtTranslations();

/// Picks the runtime's messages' language as gettext does: LANGUAGE (a list, unless the locale is
/// C), then the first of LC_ALL, LC_MESSAGES and LANG that is set. Chinese is chosen only where the
/// terminal's charset can write it; elsewhere messages stay English. Called once, first thing.
void chooseMessageLanguage();

}  // namespace forms::detail
