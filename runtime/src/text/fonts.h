// Stored face names mapped to faces that Debian packages.
#pragma once

#include <QFont>
#include <QStringList>

#include <span>
#include <string>
#include <thread>

#include "forms/layout.h"

namespace forms::detail {

/// What the text room reports through and asks about, handed in by whoever starts it: it
/// includes nothing of platform/.
struct FontHooks {
    /// Writes "program: text" as one line on stderr.
    void (*writeLine)(const char* program, const std::string& text);
    /// What has run out (descriptors, memory) as a few words, or null.
    const char* (*exhausted)();
};

/// Reads the system's font configuration on a thread of its own, to overlap the connection to the
/// display: it is the largest single cost of starting (an XML parse of every configuration file).
/// Buys start-up: exec to first painted frame in `./dev bench`, about 8 ms. With atOnce (under a
/// limit of address space, where a thread's reservations may be what runs out later), or with no
/// thread to be had, it is read at once instead. fontconfig reads numbers in the C library's
/// locale: set it before. wait() before the environment changes again or anything asks for a
/// font; fontconfig would otherwise read the configuration a second time.
class FontConfigurationReader {
public:
    FontConfigurationReader(const FontHooks& hooks, bool atOnce);
    ~FontConfigurationReader() { wait(); }
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;
    void wait();

private:
    std::thread thread_;
};

/// Installs the substitution table and the default font, once per process.
void installFonts();

/// The QFont for a stored font: its face, pixels at 96 dots per inch, weight.
QFont storedFont(const Font& font);

/// The faces a stored face name maps to, best first; empty for a face the table does not know.
QStringList facesFor(const QString& stored);
/// An installed family, by any of its names (fontconfig lists a face by its localised names too).
bool installedFamily(const QString& name);
/// The font with only the families that are installed (all of them when none is): a family
/// that is not would have Qt sort every installed face for it before it takes the next one.
/// Buys start-up (exec to first painted frame in `./dev bench`).
QFont withInstalledFamilies(const QFont& font);
/// The font drawn for a text: the installed families of the font, unmerged when the first of
/// them has every character of the text. The same faces draw the text either way.
QFont fontForText(const QFont& font, const QString& text);

/// The installed families Qt's own widgets try, in order, for a character the font's first
/// family lacks: the font's other families, then those fontconfig ranks first for the first
/// one, the character's script (its language) and the font's style.
QStringList fallbackFamilies(const QFont& font, char32_t c);

/// Where no installed face has a character: one line on stderr for its script, naming a font
/// package that has it (once per script; only once warnMissingFaces has said where to write).
void reportMissingCharacter(char32_t c);

/// A message in the user's language where the installed fonts can show every character of it,
/// else in English: a line in a script no font has could not be read on the desktop.
QString readableMessage(const char* context, const char* english);

/// Warns once on stderr for each stored face of the layout for which no mapped face is installed.
void warnMissingFaces(const char* program, std::span<const Control> controls, const FontHooks& hooks);

}  // namespace forms::detail
