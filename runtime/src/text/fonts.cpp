// The font table: stored Chinese face names to installed faces, simplified-Chinese forms first.
#include "fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "fontconfig.h"
#include "../values/messages.h"
#include "../values/units.h"

namespace forms::detail {
namespace {

struct FaceRow {
    const char* stored;
    QStringList faces;
};

// SC faces come first so that Han characters take their simplified-Chinese forms.
const std::vector<FaceRow>& table() {
    static const QStringList song{"Noto Serif CJK SC", "AR PL UMing CN", "WenQuanYi Zen Hei"};
    static const QStringList kai{"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"};
    static const QStringList round{"Noto Sans CJK SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei"};
    // No clerical-script face is packaged; the brush-drawn Kai face is the nearest in feel.
    static const QStringList li{"AR PL UKai CN", "AR PL KaitiM GB", "Noto Serif CJK SC"};
    // clang-format off
    static const std::vector<FaceRow> rows{
        {"宋体", song},   {"新宋体", song}, {"楷体_GB2312", kai}, {"楷体", kai},
        {"幼圆", round},  {"隶书", li},     {"黑体", round},
    };
    // clang-format on
    return rows;
}

// A configuration read afresh, on this thread: one that lists a face for Chinese when the one the
// toolkit read did not means those files could not be opened then, not that none is installed.
bool freshConfigurationHasHan() {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return false;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    const bool any = listFaces(config, pattern, {FC_FAMILY}) > 0;
    FcConfigDestroy(config);
    return any;
}

// What had run out as the configuration was read, if anything: fontconfig takes a cache or a
// face it cannot open for one that is not there.
std::atomic<const char*> g_readWithout{nullptr};

void readFontConfiguration(const char* (*exhausted)()) {
    FcInit();
    g_readWithout = exhausted();
}

// Where reportMissingCharacter writes: the program and hooks warnMissingFaces was given.
const char* g_program = nullptr;
const FontHooks* g_hooks = nullptr;
bool g_noHanFace = false;

struct ScriptFacts {
    QChar::Script script;
    const char* language;  // as fontconfig knows it, for ranking the faces of the script
    const char* name;      // as a user would call it (ISO 15924)
    const char* package;   // a Debian package with faces for it
};

// The scripts the locales' time and date texts are written in, besides Latin and Han: the
// language each stands for when fontconfig ranks faces, and where their faces come from.
// clang-format off
constexpr ScriptFacts kScripts[] = {
    {QChar::Script_Greek,      "el", "Greek",      "fonts-dejavu-core"},
    {QChar::Script_Cyrillic,   "ru", "Cyrillic",   "fonts-dejavu-core"},
    {QChar::Script_Armenian,   "hy", "Armenian",   "fonts-dejavu-core"},
    {QChar::Script_Hebrew,     "he", "Hebrew",     "fonts-dejavu-core"},
    {QChar::Script_Arabic,     "ar", "Arabic",     "fonts-dejavu-core"},
    {QChar::Script_Syriac,     "syr", "Syriac",    "fonts-noto-core"},
    {QChar::Script_Thaana,     "dv", "Thaana",     "fonts-noto-core"},
    {QChar::Script_Devanagari, "hi", "Devanagari", "fonts-noto-ui-core"},
    {QChar::Script_Bengali,    "bn", "Bengali",    "fonts-noto-ui-core"},
    {QChar::Script_Gurmukhi,   "pa", "Gurmukhi",   "fonts-noto-ui-core"},
    {QChar::Script_Gujarati,   "gu", "Gujarati",   "fonts-noto-ui-core"},
    {QChar::Script_Oriya,      "or", "Oriya",      "fonts-noto-ui-core"},
    {QChar::Script_Tamil,      "ta", "Tamil",      "fonts-noto-ui-core"},
    {QChar::Script_Telugu,     "te", "Telugu",     "fonts-noto-ui-core"},
    {QChar::Script_Kannada,    "kn", "Kannada",    "fonts-noto-ui-core"},
    {QChar::Script_Malayalam,  "ml", "Malayalam",  "fonts-noto-ui-core"},
    {QChar::Script_Sinhala,    "si", "Sinhala",    "fonts-noto-ui-core"},
    {QChar::Script_Thai,       "th", "Thai",       "fonts-noto-ui-core"},
    {QChar::Script_Lao,        "lo", "Lao",        "fonts-noto-ui-core"},
    {QChar::Script_Tibetan,    "bo", "Tibetan",    "fonts-noto-core"},
    {QChar::Script_Myanmar,    "my", "Myanmar",    "fonts-noto-ui-core"},
    {QChar::Script_Georgian,   "ka", "Georgian",   "fonts-dejavu-core"},
    {QChar::Script_Hangul,     "ko", "Hangul",     "fonts-noto-cjk"},
    {QChar::Script_Ethiopic,   "am", "Ethiopic",   "fonts-noto-core"},
    {QChar::Script_Khmer,      "km", "Khmer",      "fonts-noto-ui-core"},
    {QChar::Script_Mongolian,  "mn", "Mongolian",  "fonts-noto-core"},
    {QChar::Script_Hiragana,   "ja", "Japanese",   "fonts-noto-cjk"},
    {QChar::Script_Katakana,   "ja", "Japanese",   "fonts-noto-cjk"},
    {QChar::Script_Bopomofo,   "zh-tw", "Bopomofo", "fonts-noto-cjk"},
    {QChar::Script_Han,        "",   "Han",        "fonts-noto-cjk"},
};
// clang-format on

const ScriptFacts* factsOf(char32_t c) {
    const QChar::Script script = QChar::script(c);
    for (const ScriptFacts& f : kScripts)
        if (f.script == script) return &f;
    return nullptr;
}

// The generic family a style hint stands for, as a weak preference.
const char* genericOf(QFont::StyleHint hint) {
    switch (hint) {
        case QFont::SansSerif: return "sans-serif";
        case QFont::Serif: return "serif";
        case QFont::TypeWriter:
        case QFont::Monospace: return "monospace";
        case QFont::Cursive: return "cursive";
        case QFont::Fantasy: return "fantasy";
        default: return nullptr;
    }
}

}  // namespace

QStringList fallbackFamilies(const QFont& font, char32_t c) {
    const ScriptFacts* facts = factsOf(c);
    const char* language = facts ? facts->language : "";
    const int slant = font.style() == QFont::StyleItalic    ? FC_SLANT_ITALIC
                      : font.style() == QFont::StyleOblique ? FC_SLANT_OBLIQUE
                                                            : FC_SLANT_ROMAN;
    const QStringList families = font.families().isEmpty() ? QStringList{font.family()} : font.families();
    static std::map<QString, QStringList> known;
    const QString key = families.join(',') + '|' + QString::number(slant) + '|' + language + '|' +
                        QString::number(int(font.styleHint()));
    auto found = known.find(key);
    if (found != known.end()) return found->second;
    QStringList out = families.mid(1);
    sortedFamilies(families.first().toUtf8().constData(), slant, language, genericOf(font.styleHint()),
                   [&](const char* name) {
                       const QString family = QString::fromUtf8(name);
                       if (!out.contains(family, Qt::CaseInsensitive)) out << family;
                   });
    return known[key] = out;
}

void reportMissingCharacter(char32_t c) {
    static std::set<QString> said;
    const ScriptFacts* facts = factsOf(c);
    const QString what =
        facts ? QString::fromUtf8(facts->name) : QStringLiteral("U+%1").arg(uint(c), 4, 16, QChar('0')).toUpper();
    // With no face for Han characters at all, the one line warnMissingFaces gave says it all.
    if (!g_hooks || g_noHanFace || !said.insert(what).second) return;
    const QString line =
        facts ? readableMessage("fonts", "no installed font has the %1 script, so it shows as boxes; install %2")
                    .arg(what, QString::fromUtf8(facts->package))
              : readableMessage("fonts", "no installed font has the character %1, so it shows as a box").arg(what);
    g_hooks->writeLine(g_program, line.toStdString());
}

QString readableMessage(const char* context, const char* english) {
    const QString text = message(context, english);
    if (text == QString::fromUtf8(english)) return text;
    // A face for every character of the translation: where the first family Qt would draw a
    // character with lacks it, a sort of the installed faces by the character's script decides.
    static std::map<char32_t, bool> shown;
    for (char32_t c : text.toUcs4()) {
        if (c < 0x80) continue;
        auto found = shown.find(c);
        if (found == shown.end()) {
            FcPattern* pattern = FcPatternCreate();
            FcCharSet* set = FcCharSetCreate();
            FcCharSetAddChar(set, c);
            FcPatternAddCharSet(pattern, FC_CHARSET, set);
            FcCharSetDestroy(set);
            found = shown.emplace(c, listFaces(nullptr, pattern, {FC_FAMILY}) > 0).first;
        }
        if (!found->second) return QString::fromUtf8(english);
    }
    return text;
}

bool installedFamily(const QString& name) {
    static const QStringList listed = QFontDatabase::families();
    static std::map<QString, bool> known;
    if (listed.contains(name, Qt::CaseInsensitive)) return true;
    auto found = known.find(name);
    if (found != known.end()) return found->second;
    return known[name] = listFaces(nullptr, familyPattern(name.toUtf8().constData()), {FC_FAMILY}) > 0;
}

QFont withInstalledFamilies(const QFont& font) {
    QFont f(font);
    QStringList families;
    for (const QString& name : font.families())
        if (installedFamily(name)) families << name;
    if (!families.isEmpty() && families != font.families()) f.setFamilies(families);
    return f;
}

QFont fontForText(const QFont& font, const QString& text) {
    const QFont f = withInstalledFamilies(font);
    // Merging the faces behind it into the first matters only for a character the first lacks;
    // built, the merged engine has fontconfig sort every installed face. Buys start-up (exec to
    // first painted frame in `./dev bench`).
    QFont single(f);
    single.setStyleStrategy(QFont::StyleStrategy(single.styleStrategy() | QFont::NoFontMerging));
    const QRawFont raw = QRawFont::fromFont(single);
    // No face file could be opened (descriptors or memory ran out): Qt hands back its box engine,
    // which claims every character, and whose familyName() reads a family it does not have.
    if (!raw.isValid() || raw.fontTable("head").isEmpty()) return f;
    for (char32_t c : text.toUcs4())
        if (!raw.supportsCharacter(c)) return f;
    return single;
}

QStringList facesFor(const QString& stored) {
    for (const FaceRow& row : table())
        if (stored == QString::fromUtf8(row.stored)) return row.faces;
    return {};
}

FontConfigurationReader::FontConfigurationReader(const FontHooks& hooks, bool atOnce) {
    if (atOnce) {
        readFontConfiguration(hooks.exhausted);
        return;
    }
    try {
        thread_ = std::thread(readFontConfiguration, hooks.exhausted);
    } catch (const std::system_error&) {
        readFontConfiguration(hooks.exhausted);  // no thread to be had
    }
}

void FontConfigurationReader::wait() {
    if (thread_.joinable()) thread_.join();
}

void installFonts() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const FaceRow& row : table()) QFont::insertSubstitutions(QString::fromUtf8(row.stored), row.faces);
    // The platform's default face at 9 points, with a simplified-Chinese face behind it for Han text.
    QFont base = QApplication::font();
    QStringList families = base.families();
    if (families.isEmpty()) families << base.family();
    families << "Noto Sans CJK SC"
             << "WenQuanYi Micro Hei";
    base.setFamilies(families);
    base.setPixelSize(pointsToPixels(9));
    QApplication::setFont(base);
}

QFont storedFont(const Font& font) {
    QFont f;
    const QString face = QString::fromUtf8(font.face);
    QStringList families{face};
    families << facesFor(face);
    f.setFamilies(families);
    f.setPixelSize(pointsToPixels(font.points));
    f.setBold(font.bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void warnMissingFaces(const char* program, std::span<const Control> controls, const FontHooks& hooks) {
    g_program = program;
    g_hooks = &hooks;
    // With no face for Han characters at all, Chinese shows as boxes whatever the stored faces
    // map to: that is the one thing to say, and what to install.
    static const bool hanFace = !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty() ||
                                !QFontDatabase::families(QFontDatabase::TraditionalChinese).isEmpty();
    static bool saidNoHan = false;
    if (!hanFace) {
        g_noHanFace = true;
        // Font files that could not be opened are not missing ones.
        if (saidNoHan) return;
        saidNoHan = true;
        const char* cause = hooks.exhausted();
        if (!cause) cause = g_readWithout;
        if (cause)
            hooks.writeLine(program,
                            readableMessage("fonts", "the fonts cannot be read: %1; Chinese text shows as boxes")
                                .arg(QString::fromStdString(translation("limits", cause)))
                                .toStdString());
        else if (freshConfigurationHasHan())
            hooks.writeLine(
                program,
                readableMessage("fonts", "the fonts for Chinese text could not be read; Chinese text shows as boxes")
                    .toStdString());
        else
            hooks.writeLine(
                program,
                readableMessage("fonts",
                                "no font for Chinese text is installed, so it shows as boxes; install fonts-noto-cjk")
                    .toStdString());
        return;
    }
    static std::set<std::string> warned;
    for (const Control& c : controls) {
        if (!c.font.face || !warned.insert(c.font.face).second) continue;
        // hasFamily also knows a face by the localised name fontconfig gives it (文泉驿正黑 under zh_CN).
        // An installed family is looked up first: hasFamily asks fontconfig to resolve the name
        // as an alias every time.
        const QString face = QString::fromUtf8(c.font.face);
        bool found = false;
        for (const QString& f : facesFor(face)) found = found || installedFamily(f);
        found = found || QFontDatabase::hasFamily(face);
        for (const QString& f : facesFor(face)) found = found || QFontDatabase::hasFamily(f);
        if (found) continue;
        const QString used = QFontInfo(storedFont(c.font)).family();
        const QList<QFontDatabase::WritingSystem> covers = QFontDatabase::writingSystems(used);
        if (!used.isEmpty() &&
            (covers.contains(QFontDatabase::SimplifiedChinese) || covers.contains(QFontDatabase::TraditionalChinese)))
            hooks.writeLine(program, message("fonts", "font %1 is not installed; using %2")
                                         .arg(QString::fromUtf8(c.font.face), used)
                                         .toStdString());
        else
            hooks.writeLine(program,
                            message("fonts", "font %1 is not installed; Chinese text takes another installed face")
                                .arg(QString::fromUtf8(c.font.face))
                                .toStdString());
    }
}

}  // namespace forms::detail
