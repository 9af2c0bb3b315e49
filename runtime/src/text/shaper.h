// HarfBuzz's view of an installed face: the glyphs of one character, in simplified forms and half-width ASCII.
#pragma once

#include <QRawFont>

#include <hb.h>

#include <memory>

namespace forms::detail {

/// HarfBuzz's view of one installed face, whatever the size; shared by the sizes in use.
class Shaper {
public:
    /// Runs: the face shapes runs of characters (a fallback face, for scripts whose letters join,
    /// stack or take marks), so its positioning table is read too.
    Shaper(const QRawFont& raw, bool runs);
    ~Shaper() { hb_font_destroy(font_); }
    Shaper(const Shaper&) = delete;
    Shaper& operator=(const Shaper&) = delete;

    /// The shaper of a face, made the first time a size of it is asked for.
    static std::shared_ptr<Shaper> of(const QRawFont& raw, bool runs = false);

    /// The glyphs of one character, in font units. Han characters take their simplified forms
    /// (language zh-Hans); ASCII takes the face's half-width forms: half an em wide.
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
    /// The glyphs of a run of characters in one direction, in the order they are shown, in font
    /// units; the script from the characters, the language the user's; characters that are
    /// invisible by nature (marks of direction, joiners) leave no glyph.
    template <typename F>
    void shapeRun(const char32_t* text, int length, bool rightToLeft, F&& glyph) const {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text), length, 0, length);
        hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font_, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
        for (unsigned i = 0; i < count; ++i) glyph(info[i].codepoint, pos[i]);
        hb_buffer_destroy(buffer);
    }
    int upem() const { return upem_; }

private:
    static hb_face_t* mapped(const QRawFont& raw);
    static void deleteRaw(void* p);
    static hb_blob_t* leanTable(hb_face_t*, hb_tag_t tag, void* face);
    static hb_blob_t* runTable(hb_face_t*, hb_tag_t tag, void* face);
    static hb_bool_t nominalGlyph(hb_font_t*, void* raw, hb_codepoint_t c, hb_codepoint_t* glyph, void*);
    static hb_blob_t* table(hb_face_t*, hb_tag_t tag, void* user);

    int upem_;
    QRawFont raw_;  // its character map
    hb_font_t* font_;
};

}  // namespace forms::detail
