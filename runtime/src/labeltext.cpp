// A label's line of text: faces chosen per character, each character shaped once with HarfBuzz,
// glyphs drawn straight from the font on an em-high line.
#include "labeltext.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <hb.h>

#include <algorithm>
#include <cmath>

namespace forms::detail {

/// One installed face of a label's font and the shaper that sets characters in it.
class TextFace {
public:
    /// The face the font takes for the writing system.
    TextFace(const QFont& font, QFontDatabase::WritingSystem system) : raw_(QRawFont::fromFont(font, system)) {
        const QRawFont& raw = raw_;
        hb_face_t* face = hb_face_create_for_tables(&TextFace::table, new QRawFont(raw), [](void* p) {
            delete static_cast<QRawFont*>(p);
        });
        hb_face_set_upem(face, unsigned(std::max(1.0, raw.unitsPerEm())));
        font_ = hb_font_create(face);
        hb_face_destroy(face);
        const int upem = int(std::max(1.0, raw.unitsPerEm()));
        hb_font_set_scale(font_, upem, upem);
        upem_ = upem;
        // A face with no bold of its own is emboldened, as the font engine does for its cached
        // glyphs (outlines grown by em / 24) but not for the large ones it draws as outlines.
        const QByteArray os2 = raw.fontTable("OS/2");
        if (font.weight() >= QFont::Bold && os2.size() >= 64) {
            const auto* d = reinterpret_cast<const uchar*>(os2.constData());
            const bool ownBold = qFromBigEndian<quint16>(d + 4) >= 600 || (qFromBigEndian<quint16>(d + 62) & 0x20);
            if (!ownBold) {
                QFont plain(font);
                plain.setBold(false);
                outlines_ = QRawFont::fromFont(plain, system);
                emboldenBy_ = raw.pixelSize() / 24;
            }
        }
    }
    ~TextFace() { hb_font_destroy(font_); }
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    const QRawFont& raw() const { return raw_; }
    hb_font_t* font() const { return font_; }
    int upem() const { return upem_; }

    /// Draws glyphs with their pens at the given points, in the painter's pen colour.
    void draw(QPainter& p, const QList<quint32>& indexes, const QList<QPointF>& pens) const {
        if (emboldenBy_ <= 0) {
            QGlyphRun run;
            run.setRawFont(raw_);
            run.setGlyphIndexes(indexes);
            run.setPositions(pens);
            p.drawGlyphRun(QPointF(), run);
            return;
        }
        QPainterPath outline;
        outline.setFillRule(Qt::WindingFill);
        for (qsizetype i = 0; i < indexes.size(); ++i) outline.addPath(outlines_.pathForGlyph(indexes[i]).translated(pens[i]));
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = p.pen().color();
        p.setPen(QPen(colour, emboldenBy_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour);
        p.drawPath(outline);
        p.restore();
    }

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

private:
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

    QRawFont raw_;
    QRawFont outlines_;  // the same face unemboldened, when it is emboldened here
    hb_font_t* font_;
    int upem_;
    double emboldenBy_ = 0;
};

namespace {

// Where a glyph leaves ink, measured from the glyph itself as the painter rasterises it, so
// that synthetic emboldening and antialiasing are counted.
QRect inkOf(const TextFace& face, quint32 index, QPoint offset, int em) {
    const int margin = em / 4 + 2;
    const QRect box = face.raw().boundingRect(index).toAlignedRect().translated(offset).adjusted(-margin, -margin, margin, margin);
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

LabelText::LabelText(const QFont& font) : em_(font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize()) {
    // Unhinted, the glyphs keep the outline's place in the em: hinting lifts the tops of small
    // Han glyphs out of an em-high line.
    QFont unhinted(font);
    unhinted.setHintingPreference(QFont::PreferNoHinting);
    // The Latin face first, then the face the font gives Han characters (they differ when the
    // primary face has no Han glyphs, as the platform's default face has not).
    double ascent = 0;
    for (auto system : {QFontDatabase::Any, QFontDatabase::SimplifiedChinese}) {
        auto face = std::make_unique<TextFace>(unhinted, system);
        if (!face->raw().isValid()) continue;
        if (std::any_of(faces_.begin(), faces_.end(), [&](const auto& f) { return f->raw() == face->raw(); })) continue;
        ascent = std::max(ascent, face->emAscent());
        faces_.push_back(std::move(face));
    }
    ascent_ = int(std::lround(em_ * ascent));
}

LabelText::~LabelText() = default;

int LabelText::faceFor(char32_t c) const {
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i]->raw().supportsCharacter(c)) return int(i);
    return 0;
}

QString LabelText::familyFor(char32_t c) const {
    return faces_.empty() ? QString() : faces_[std::size_t(faceFor(c))]->raw().familyName();
}

// Each character is shaped on its own, once: a line of digits rewritten every second then costs
// no shaping at all. Han characters take their simplified forms (language zh-Hans); ASCII takes
// the face's half-width forms, as in the GB2312 faces the layouts were drawn with.
const LabelText::Shaped& LabelText::shape(char32_t c) {
    auto found = cache_.find(c);
    if (found != cache_.end()) return found->second;
    Shaped& shaped = cache_[c];
    if (faces_.empty()) return shaped;
    const int faceIndex = faceFor(c);
    const TextFace& face = *faces_[std::size_t(faceIndex)];
    hb_buffer_t* buffer = hb_buffer_create();
    const uint32_t code = c;
    hb_buffer_add_utf32(buffer, &code, 1, 0, 1);
    hb_buffer_set_language(buffer, hb_language_from_string("zh-Hans", -1));
    hb_buffer_guess_segment_properties(buffer);
    const hb_feature_t halfWidth{HB_TAG('h', 'w', 'i', 'd'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_shape(face.font(), buffer, &halfWidth, c < 0x80 ? 1 : 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    const double scale = double(em_) / face.upem();
    for (unsigned i = 0; i < count; ++i) {
        Glyph g{faceIndex, info[i].codepoint, int(std::lround(pos[i].x_advance * scale)),
                QPoint(int(std::lround(pos[i].x_offset * scale)), -int(std::lround(pos[i].y_offset * scale))), {}};
        g.ink = inkOf(face, g.index, g.offset, em_);
        shaped.append(g);
    }
    hb_buffer_destroy(buffer);
    return shaped;
}

int LabelText::setText(const QString& text) {
    line_.clear();
    advance_ = 0;
    for (char32_t c : text.toUcs4()) {
        for (const Glyph& g : shape(c)) {
            line_.push_back(&g);
            advance_ += g.advance;
        }
    }
    return advance_;
}

QRect LabelText::place(QPoint origin) {
    std::vector<Placed> placed;
    placed.reserve(line_.size());
    QPoint pen = origin + QPoint(0, ascent_);
    for (const Glyph* g : line_) {
        placed.push_back({g->face, g->index, pen + g->offset, g->ink.translated(pen)});
        pen.rx() += g->advance;
    }
    QRect changed;
    const std::size_t n = std::max(placed.size(), placed_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool before = i < placed_.size(), after = i < placed.size();
        if (before && after && placed_[i] == placed[i]) continue;
        if (before) changed |= placed_[i].ink;
        if (after) changed |= placed[i].ink;
    }
    placed_ = std::move(placed);
    // A pixel of room: under a device-pixel ratio the glyphs are rasterised afresh.
    return changed.isEmpty() ? changed : changed.adjusted(-1, -1, 1, 1);
}

QRect LabelText::ink() const {
    QRect r;
    for (const Placed& p : placed_) r |= p.ink;
    return r;
}

void LabelText::draw(QPainter& p, const QRect& clip) const {
    for (std::size_t face = 0; face < faces_.size(); ++face) {
        QList<quint32> indexes;
        QList<QPointF> positions;
        for (const Placed& g : placed_) {
            if (g.face != int(face) || !g.ink.intersects(clip)) continue;
            indexes.append(g.index);
            positions.append(QPointF(g.pen));
        }
        if (!indexes.isEmpty()) faces_[face]->draw(p, indexes, positions);
    }
}

}  // namespace forms::detail
