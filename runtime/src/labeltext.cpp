// A label's line of text: faces chosen per character, each character shaped once with HarfBuzz,
// glyphs drawn straight from the font on an em-high line.
#include "labeltext.h"

#include "fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QVarLengthArray>
#include <QtEndian>

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace forms::detail {

/// One glyph of a shaped character.
struct Glyph {
    int face;
    quint32 index;
    int advance;    // in whole pixels, as the stored faces set text
    QPoint offset;  // from the pen to where the glyph is drawn
    // Relative to the pen on the baseline; measured the first time a repaint of part of a line
    // needs it, so a caption that never changes costs no measuring.
    mutable std::optional<QRect> ink;
};

namespace {

// The file and index in it of an installed face, as fontconfig lists it.
std::pair<QByteArray, int> fileOf(const QRawFont& raw) {
    std::pair<QByteArray, int> found{{}, 0};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(raw.familyName().toUtf8().constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(raw.styleName().toUtf8().constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        FcChar8* file = nullptr;
        int index = 0;
        if (set->nfont > 0 && FcPatternGetString(set->fonts[0], FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(set->fonts[0], FC_INDEX, 0, &index);
            found = {QByteArray(reinterpret_cast<const char*>(file)), index & 0xffff};
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

/// HarfBuzz's view of one installed face, whatever the size; shared by the sizes in use.
class Shaper {
public:
    explicit Shaper(const QRawFont& raw) : upem_(int(std::max(1.0, raw.unitsPerEm()))), raw_(raw) {
        hb_face_t* face = mapped(raw);
        if (!face) face = hb_face_create_for_tables(&Shaper::table, new QRawFont(raw), &deleteRaw);
        // Only what a lone character needs is read: its substitutions and advance. The font
        // engine has the character map in memory already, and the positioning tables (spacing
        // between glyphs) matter only to a run of them; read here they would stay resident.
        hb_face_t* lean = hb_face_create_for_tables(&Shaper::leanTable, face,
                                                    [](void* f) { hb_face_destroy(static_cast<hb_face_t*>(f)); });
        hb_face_set_upem(lean, unsigned(upem_));
        hb_font_t* parent = hb_font_create(lean);
        hb_face_destroy(lean);
        hb_font_set_scale(parent, upem_, upem_);
        font_ = hb_font_create_sub_font(parent);
        hb_font_destroy(parent);
        static hb_font_funcs_t* funcs = [] {
            hb_font_funcs_t* f = hb_font_funcs_create();
            hb_font_funcs_set_nominal_glyph_func(f, &Shaper::nominalGlyph, nullptr, nullptr);
            hb_font_funcs_make_immutable(f);
            return f;
        }();
        hb_font_set_funcs(font_, funcs, &raw_, nullptr);
    }
    ~Shaper() { hb_font_destroy(font_); }
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    static std::shared_ptr<Shaper> of(const QRawFont& raw) {
        static std::map<QString, std::weak_ptr<Shaper>> shapers;
        std::weak_ptr<Shaper>& slot = shapers[raw.familyName() + '|' + raw.styleName()];
        std::shared_ptr<Shaper> shaper = slot.lock();
        if (!shaper) slot = shaper = std::make_shared<Shaper>(raw);
        return shaper;
    }

    /// The glyphs of one character, in font units. Han characters take their simplified forms
    /// (language zh-Hans); ASCII takes the face's half-width forms, as in the GB2312 faces.
    template <typename F>
    void shape(char32_t c, F&& glyph) const {
        hb_buffer_t* buffer = hb_buffer_create();
        const uint32_t code = c;
        hb_buffer_add_utf32(buffer, &code, 1, 0, 1);
        hb_buffer_set_language(buffer, hb_language_from_string("zh-Hans", -1));
        hb_buffer_guess_segment_properties(buffer);
        const hb_feature_t halfWidth{HB_TAG('h', 'w', 'i', 'd'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
        hb_shape(font_, buffer, &halfWidth, c < 0x80 ? 1 : 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        for (unsigned i = 0; i < count; ++i) glyph(info[i].codepoint, pos[i]);
        hb_buffer_destroy(buffer);
    }
    int upem() const { return upem_; }

private:
    // The face read straight from its file, mapped rather than copied table by table, when the
    // file fontconfig names holds the very face the raw font has (the same head table).
    static hb_face_t* mapped(const QRawFont& raw) {
        const auto [file, index] = fileOf(raw);
        if (file.isEmpty()) return nullptr;
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.constData());
        if (!blob) return nullptr;
        hb_face_t* face = hb_face_create(blob, unsigned(index));
        hb_blob_destroy(blob);
        hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
        unsigned length = 0;
        const char* data = hb_blob_get_data(head, &length);
        const bool same = length > 0 && QByteArray::fromRawData(data, int(length)) == raw.fontTable("head");
        hb_blob_destroy(head);
        if (same) return face;
        hb_face_destroy(face);
        return nullptr;
    }

    static void deleteRaw(void* p) { delete static_cast<QRawFont*>(p); }

    static hb_blob_t* leanTable(hb_face_t*, hb_tag_t tag, void* face) {
        if (tag == HB_TAG('c', 'm', 'a', 'p') || tag == HB_TAG('G', 'P', 'O', 'S')) return hb_blob_get_empty();
        return hb_face_reference_table(static_cast<hb_face_t*>(face), tag);
    }

    static hb_bool_t nominalGlyph(hb_font_t*, void* raw, hb_codepoint_t c, hb_codepoint_t* glyph, void*) {
        const char32_t code = c;
        const QString text = QString::fromUcs4(&code, 1);
        quint32 indexes[2] = {0, 0};
        int count = 2;
        if (!static_cast<const QRawFont*>(raw)->glyphIndexesForChars(text.constData(), int(text.size()), indexes,
                                                                     &count) ||
            count < 1 || !indexes[0])
            return false;
        *glyph = indexes[0];
        return true;
    }

    static hb_blob_t* table(hb_face_t*, hb_tag_t tag, void* user) {
        char name[5];
        hb_tag_to_string(tag, name);
        name[4] = 0;
        auto* bytes = new QByteArray(static_cast<QRawFont*>(user)->fontTable(name));
        if (bytes->isEmpty()) {
            delete bytes;
            return nullptr;
        }
        return hb_blob_create(bytes->constData(), unsigned(bytes->size()), HB_MEMORY_MODE_READONLY, bytes,
                              [](void* p) { delete static_cast<QByteArray*>(p); });
    }

    int upem_;
    QRawFont raw_;  // its character map
    hb_font_t* font_;
};

/// One installed face of a font at its size: how it is drawn, and its shaper.
class TextFace {
public:
    TextFace(const QFont& font, const QRawFont& raw) : raw_(raw), shaper_(Shaper::of(raw)) {
        // A face with no bold of its own is emboldened: the font engine does so for the glyphs
        // it caches (outlines grown by em / 24), and here the same is done for the large ones it
        // would draw from outlines.
        const QByteArray os2 = raw.fontTable("OS/2");
        if (font.weight() >= QFont::Bold && os2.size() >= 64) {
            const auto* d = reinterpret_cast<const uchar*>(os2.constData());
            const bool ownBold = qFromBigEndian<quint16>(d + 4) >= 600 || (qFromBigEndian<quint16>(d + 62) & 0x20);
            if (!ownBold) {
                plain_ = font;
                plain_.setFamilies({raw.familyName()});
                plain_.setBold(false);
                emboldenBy_ = raw.pixelSize() / 24;
            }
        }
    }

    const QRawFont& raw() const { return raw_; }
    const Shaper& shaper() const { return *shaper_; }

    /// How far the baseline lies below the top of a one-em line, as a fraction of the em.
    /// The typographic ascender and descender of the OS/2 table span the em of CJK faces
    /// (0.88 + 0.12 in Noto CJK), where the hhea line is far taller.
    double emAscent() const {
        const QByteArray os2 = raw_.fontTable("OS/2");
        if (os2.size() >= 72) {
            const auto* d = reinterpret_cast<const uchar*>(os2.constData());
            const int ascender = qFromBigEndian<qint16>(d + 68);
            const int descender = qFromBigEndian<qint16>(d + 70);
            if (ascender > 0 && descender <= 0) return double(ascender) / (ascender - descender);
        }
        const double a = raw_.ascent(), d = raw_.descent();
        return a + d > 0 ? a / (a + d) : 0.86;
    }

    /// Draws glyphs with their pens at the given points, in the painter's pen colour.
    void draw(QPainter& p, const QList<quint32>& indexes, const QList<QPointF>& pens) const {
        // The engine's own limit for the glyphs it caches, in device pixels.
        constexpr double cachedGlyphLimit = 64;
        const double size = raw_.pixelSize() * std::sqrt(std::abs(p.deviceTransform().determinant()));
        if (emboldenBy_ <= 0 || size < cachedGlyphLimit) {
            QGlyphRun run;
            run.setRawFont(raw_);
            run.setGlyphIndexes(indexes);
            run.setPositions(pens);
            p.drawGlyphRun(QPointF(), run);
            return;
        }
        QPainterPath outline;
        outline.setFillRule(Qt::WindingFill);
        for (qsizetype i = 0; i < indexes.size(); ++i) outline.addPath(pathFor(indexes[i]).translated(pens[i]));
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = p.pen().color();
        p.setPen(QPen(colour, emboldenBy_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour);
        p.drawPath(outline);
        p.restore();
    }

private:
    // An outline is read from the font once: some faces' glyph programs cost far more than
    // filling the path does.
    const QPainterPath& pathFor(quint32 index) const {
        auto found = paths_.find(index);
        if (found == paths_.end()) {
            // Read only when needed: the face unemboldened at this size is a font engine more.
            if (!outlines_.isValid()) outlines_ = QRawFont::fromFont(plain_);
            found = paths_.emplace(index, outlines_.pathForGlyph(index)).first;
        }
        return found->second;
    }

    QRawFont raw_;
    std::shared_ptr<Shaper> shaper_;
    QFont plain_;                // the same face unemboldened, when it is emboldened here
    mutable QRawFont outlines_;  // plain_'s, once outlines are drawn
    double emboldenBy_ = 0;
    mutable std::unordered_map<quint32, QPainterPath> paths_;  // of outlines_, by glyph
};

// Where a glyph leaves ink, measured from the glyph itself as the painter rasterises it, so
// that synthetic emboldening and antialiasing are counted.
QRect inkOf(const TextFace& face, quint32 index, QPoint offset, int em) {
    const int margin = em / 4 + 2;
    const QRect box =
        face.raw().boundingRect(index).toAlignedRect().translated(offset).adjusted(-margin, -margin, margin, margin);
    if (box.isEmpty()) return {};
    QImage img(box.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setPen(Qt::black);
        face.draw(p, {index}, {QPointF(offset - box.topLeft())});
    }
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (!qAlpha(line[x])) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(box.topLeft());
}

}  // namespace

/// A font's faces and its characters, each shaped once, shared by the labels set in it.
class LineFont {
public:
    explicit LineFont(const QFont& font)
        : font_(font), em_(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize()) {}

    // The faces are opened with the first character to set: a label that stays empty (until a
    // click fills it, or never) costs no font file and none of the font engine's tables.
    void open() const {
        if (opened_) return;
        opened_ = true;
        // The primary face, then the face the font gives Han characters when the primary has
        // none (the platform's default face may be a Latin one).
        const QRawFont primary = QRawFont::fromFont(font_);
        if (usable(primary)) faces_.push_back(std::make_unique<TextFace>(font_, primary));
        if (!usable(primary) || !primary.supportsCharacter(U'\u4e00')) {
            const QRawFont han = QRawFont::fromFont(font_, QFontDatabase::SimplifiedChinese);
            if (usable(han) && han.supportsCharacter(U'\u4e00') && !(han == primary))
                faces_.push_back(std::make_unique<TextFace>(font_, han));
        }
        double ascent = 0;
        for (const auto& face : faces_) ascent = std::max(ascent, face->emAscent());
        ascent_ = int(std::lround(em_ * ascent));
    }

    // A face read from a font file. With no face for a writing system Qt hands back a stand-in
    // that draws boxes and has no family or tables: it cannot be shaped.
    static bool usable(const QRawFont& raw) { return raw.isValid() && !raw.fontTable("head").isEmpty(); }

    static std::shared_ptr<LineFont> of(const QFont& font) {
        // Unhinted, the glyphs keep the outline's place in the em: hinting lifts the tops of
        // small Han glyphs out of an em-high line.
        // Stored face names the font table stands in for are dropped first (withInstalledFamilies).
        QFont unhinted = withInstalledFamilies(font);
        unhinted.setHintingPreference(QFont::PreferNoHinting);
        // The faces are picked here, one per writing system: Qt's merging of every listed and
        // fallback family into one engine would only make fontconfig sort all installed faces.
        unhinted.setStyleStrategy(QFont::StyleStrategy(unhinted.styleStrategy() | QFont::NoFontMerging));
        static std::map<QString, std::weak_ptr<LineFont>> fonts;
        std::weak_ptr<LineFont>& slot = fonts[unhinted.toString() + '|' + unhinted.families().join(',')];
        std::shared_ptr<LineFont> line = slot.lock();
        if (!line) slot = line = std::make_shared<LineFont>(unhinted);
        return line;
    }

    int em() const { return em_; }
    int ascent() const {
        open();
        return ascent_;
    }
    const QRect& ink(const Glyph& g) const {
        if (!g.ink) g.ink = inkOf(*faces_[std::size_t(g.face)], g.index, g.offset, em_);
        return *g.ink;
    }
    std::size_t faceCount() const {
        open();
        return faces_.size();
    }
    const TextFace& face(int i) const { return *faces_[std::size_t(i)]; }

    int faceFor(char32_t c) const {
        open();
        for (std::size_t i = 0; i < faces_.size(); ++i)
            if (faces_[i]->raw().supportsCharacter(c)) return int(i);
        return 0;
    }

    /// The glyphs of a character, shaped the first time it is asked for: a line of digits
    /// rewritten every second then costs no shaping at all.
    const QVarLengthArray<Glyph, 1>& shape(char32_t c) {
        auto found = cache_.find(c);
        if (found != cache_.end()) return found->second;
        QVarLengthArray<Glyph, 1>& shaped = cache_[c];
        if (faceCount() == 0) return shaped;
        const int faceIndex = faceFor(c);
        const TextFace& face = *faces_[std::size_t(faceIndex)];
        const double scale = double(em_) / face.shaper().upem();
        face.shaper().shape(c, [&](quint32 index, const hb_glyph_position_t& pos) {
            shaped.append(Glyph{faceIndex,
                                index,
                                int(std::lround(pos.x_advance * scale)),
                                QPoint(int(std::lround(pos.x_offset * scale)), -int(std::lround(pos.y_offset * scale))),
                                {}});
        });
        if (!shaped.isEmpty()) shaped.back().advance += boldGain();
        return shaped;
    }

    // The stored faces have no bold of their own: bold was made by growing each outline by em/24,
    // half of it on either side, and the character's advance took the half its right side grew
    // by, rounded up to a whole pixel: 2 px at a 96 px em, 2 at 64, 1 at 14. It is kept whatever
    // the substitute face, which may well have a bold of its own.
    int boldGain() const { return font_.bold() ? (em_ + 47) / 48 : 0; }

    // The stored faces' em is 256 units, 220 above the baseline and 36 below, and their cell
    // is the two parts each rounded to the nearest pixel, halves up. Where both fall on a half
    // pixel the cell is a pixel taller than the em: at 96 px (82.5 + 13.5) it is 97; at 64 px
    // (55 + 9) and at 14 px (12.03 + 1.97) it is the em.
    int cellHeight() const { return (em_ * 220 + 128) / 256 + (em_ * 36 + 128) / 256; }

private:
    QFont font_;
    int em_;
    mutable bool opened_ = false;
    mutable int ascent_ = 0;
    mutable std::vector<std::unique_ptr<TextFace>> faces_;
    std::unordered_map<char32_t, QVarLengthArray<Glyph, 1>> cache_;  // nodes stay put: lines point into them
};

LabelText::LabelText(const QFont& font) : font_(LineFont::of(font)) {}

LabelText::~LabelText() = default;

int LabelText::em() const { return font_->em(); }
int LabelText::cellHeight() const { return font_->cellHeight(); }
int LabelText::ascent() const { return font_->ascent(); }

QString LabelText::familyFor(char32_t c) const {
    return font_->faceCount() ? font_->face(font_->faceFor(c)).raw().familyName() : QString();
}

int LabelText::setText(const QString& text) {
    line_.clear();
    advance_ = 0;
    for (char32_t c : text.toUcs4()) {
        for (const Glyph& g : font_->shape(c)) {
            line_.push_back(&g);
            advance_ += g.advance;
        }
    }
    return advance_;
}

QRect LabelText::inkOf(const Placed& p) const { return font_->ink(*p.glyph).translated(p.pen); }

QRect LabelText::place(QPoint origin, bool changes) {
    std::vector<Placed> placed;
    placed.reserve(line_.size());
    QPoint pen = origin + QPoint(0, line_.empty() ? 0 : font_->ascent());
    for (const Glyph* g : line_) {
        placed.push_back({g, pen});
        pen.rx() += g->advance;
    }
    QRect changed;
    const std::size_t n = changes ? std::max(placed.size(), placed_.size()) : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool before = i < placed_.size(), after = i < placed.size();
        if (before && after && placed_[i] == placed[i]) continue;
        if (before) changed |= inkOf(placed_[i]);
        if (after) changed |= inkOf(placed[i]);
    }
    placed_ = std::move(placed);
    return changed;
}

QRect LabelText::ink() const {
    QRect r;
    for (const Placed& p : placed_) r |= inkOf(p);
    return r;
}

void LabelText::draw(QPainter& p, const QRect& clip) const {
    if (placed_.empty()) return;
    for (std::size_t face = 0; face < font_->faceCount(); ++face) {
        QList<quint32> indexes;
        QList<QPointF> positions;
        for (const Placed& g : placed_) {
            if (g.glyph->face != int(face) || (!clip.isNull() && !inkOf(g).intersects(clip))) continue;
            indexes.append(g.glyph->index);
            positions.append(QPointF(g.pen + g.glyph->offset));
        }
        if (!indexes.isEmpty()) font_->face(int(face)).draw(p, indexes, positions);
    }
}

}  // namespace forms::detail
