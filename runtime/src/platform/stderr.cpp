// The runtime's lines on stderr.
#include "stderr.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <strings.h>

namespace forms::detail {
namespace {

// Face names and captions are Chinese: written as UTF-8 bytes they are mojibake on a terminal
// of GB18030 or Big5. Each line is converted to the charset of the user's locale, and where that
// charset has no character for one (C, ISO-8859-1), it is written as <U+XXXX>.

bool isUtf8(const char* codeset) { return !strcasecmp(codeset, "UTF-8") || !strcasecmp(codeset, "utf8"); }

}  // namespace

const char* environmentCodeset() {
    static const std::string codeset = [] {
        locale_t loc = ::newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
        if (!loc) return std::string("ANSI_X3.4-1968");  // a locale not installed is C
        std::string name = ::nl_langinfo_l(CODESET, loc);
        ::freelocale(loc);
        return name;
    }();
    return codeset.c_str();
}

std::string inCharset(const std::string& utf8, const char* codeset) {
    if (isUtf8(codeset)) return utf8;
    iconv_t cd = ::iconv_open(codeset, "UTF-8");
    std::string out;
    for (char32_t c : QString::fromStdString(utf8).toUcs4()) {
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        char buf[16];
        if (cd != iconv_t(-1)) {
            QByteArray one = QString::fromUcs4(&c, 1).toUtf8();
            char* in = one.data();
            std::size_t inLeft = std::size_t(one.size()), outLeft = sizeof buf;
            char* o = buf;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (::iconv(cd, &in, &inLeft, &o, &outLeft) != std::size_t(-1) && inLeft == 0) {
                out.append(buf, std::size_t(o - buf));
                continue;
            }
        }
        std::snprintf(buf, sizeof buf, "<U+%04X>", unsigned(c));
        out += buf;
    }
    if (cd != iconv_t(-1)) ::iconv_close(cd);
    return out;
}

void writeLine(const char* program, const std::string& text) {
    const std::string line = inCharset(std::string(program) + ": " + text + "\n", environmentCodeset());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void writeLine(const char* program, const QString& text) { writeLine(program, text.toStdString()); }

}  // namespace forms::detail
