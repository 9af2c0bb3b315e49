// HarfBuzz's view of an installed face: the face file mapped, two tables hidden, the character map
// left to the font engine.
#include "shaper.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <map>
#include <utility>

#include "fontconfig.h"

namespace forms::detail {
namespace {

// The file and index in it of an installed face, as fontconfig lists it.
std::pair<QByteArray, int> fileOf(const QRawFont& raw) {
    std::pair<QByteArray, int> found{{}, 0};
    FcPattern* pattern = familyPattern(raw.familyName().toUtf8().constData());
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(raw.styleName().toUtf8().constData()));
    listFaces(nullptr, pattern, {FC_FILE, FC_INDEX}, [&](const FcPattern* face) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(face, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(face, FC_INDEX, 0, &index);
            found = {QByteArray(reinterpret_cast<const char*>(file)), index & 0xffff};
        }
        return false;  // the best match only
    });
    return found;
}

}  // namespace

Shaper::Shaper(const QRawFont& raw, bool runs) : upem_(int(std::max(1.0, raw.unitsPerEm()))), raw_(raw) {
    hb_face_t* face = mapped(raw);
    if (!face) face = hb_face_create_for_tables(&Shaper::table, new QRawFont(raw), &deleteRaw);
    // Only what a lone character needs is read: its substitutions and advance. The font
    // engine has the character map in memory already, and the positioning tables (spacing
    // between glyphs) matter only to a run of them; read here they would stay resident.
    // Buys resident memory: RSS and PSS 10 s after exec in `./dev bench`.
    // A face that shapes runs keeps its positioning: marks sit on their bases by it.
    hb_face_t* lean = hb_face_create_for_tables(runs ? &Shaper::runTable : &Shaper::leanTable, face,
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

std::shared_ptr<Shaper> Shaper::of(const QRawFont& raw, bool runs) {
    static std::map<QString, std::weak_ptr<Shaper>> shapers;
    std::weak_ptr<Shaper>& slot = shapers[raw.familyName() + '|' + raw.styleName() + (runs ? "|runs" : "")];
    std::shared_ptr<Shaper> shaper = slot.lock();
    if (!shaper) slot = shaper = std::make_shared<Shaper>(raw, runs);
    return shaper;
}

// The face read straight from its file, mapped rather than copied table by table, when the
// file fontconfig names holds the very face the raw font has (the same head table). Buys memory
// (no copy of a table on the heap; PSS 10 s after exec in `./dev bench`).
hb_face_t* Shaper::mapped(const QRawFont& raw) {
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

void Shaper::deleteRaw(void* p) { delete static_cast<QRawFont*>(p); }

hb_blob_t* Shaper::leanTable(hb_face_t*, hb_tag_t tag, void* face) {
    if (tag == HB_TAG('c', 'm', 'a', 'p') || tag == HB_TAG('G', 'P', 'O', 'S')) return hb_blob_get_empty();
    return hb_face_reference_table(static_cast<hb_face_t*>(face), tag);
}

hb_blob_t* Shaper::runTable(hb_face_t*, hb_tag_t tag, void* face) {
    if (tag == HB_TAG('c', 'm', 'a', 'p')) return hb_blob_get_empty();
    return hb_face_reference_table(static_cast<hb_face_t*>(face), tag);
}

hb_bool_t Shaper::nominalGlyph(hb_font_t*, void* raw, hb_codepoint_t c, hb_codepoint_t* glyph, void*) {
    const char32_t code = c;
    const QString text = QString::fromUcs4(&code, 1);
    quint32 indexes[2] = {0, 0};
    int count = 2;
    if (!static_cast<const QRawFont*>(raw)->glyphIndexesForChars(text.constData(), int(text.size()), indexes, &count) ||
        count < 1 || !indexes[0])
        return false;
    *glyph = indexes[0];
    return true;
}

hb_blob_t* Shaper::table(hb_face_t*, hb_tag_t tag, void* user) {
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

}  // namespace forms::detail
