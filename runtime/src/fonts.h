// Stored face names mapped to faces that Debian packages.
#pragma once

#include <QFont>
#include <QStringList>

#include <span>
#include <thread>

#include "forms/layout.h"

namespace forms::detail {

/// Reads the system's font configuration on a thread of its own, to overlap the connection to the
/// display: it is the largest single cost of starting (an XML parse of every configuration file).
/// Under a limit of address space, or with no thread to be had, it is read at once instead.
/// wait() before the environment changes again or anything asks for a font; fontconfig would
/// otherwise read the configuration a second time.
class FontConfigurationReader {
public:
    FontConfigurationReader();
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
QFont withInstalledFamilies(const QFont& font);
/// The font drawn for a text: the installed families of the font, unmerged when the first of
/// them has every character of the text. The same faces draw the text either way.
QFont fontForText(const QFont& font, const QString& text);

/// Warns once on stderr for each stored face of the layout for which no mapped face is installed.
void warnMissingFaces(const char* program, std::span<const Control> controls);

}  // namespace forms::detail
