#pragma once
// A TrueType font baked at start into one single-channel atlas: the printable Latin-1
// glyphs (U+0020..U+007E, U+00A0..U+00FF) at a ladder of pixel sizes, so text is drawn
// from glyphs rasterised at its own size (or the next larger one, scaled down a little)
// and stays crisp from small windows to large ones. The atlas also holds a white block
// that solid shapes sample, so shapes and text share one texture and one draw call.
//
// No GL here: the renderer uploads `atlas()`, and measuring and wrapping need no display.
// Sizes are "pixel heights": ascent minus descent of the font at that size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct Glyph {
    // The quad around the pen on the baseline, in pixels at the face's size (y down).
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // where it sits in the atlas
    float advance = 0;
};

// One line of laid-out text: bytes [begin, end) of the text, `width` pixels wide
// (trailing spaces not counted).
struct TextLine {
    size_t begin = 0, end = 0;
    float width = 0;
    bool operator==(const TextLine&) const = default;
};

// The next codepoint of UTF-8 text at byte `i` (advanced past it); bytes that are not
// well-formed UTF-8 give U+FFFD one byte at a time.
uint32_t nextCodepoint(std::string_view s, size_t& i);

class Font {
public:
    static constexpr int kMaxAtlasSide = 2048;  // what every GLES 3.0 / WebGL2 device takes

    struct Face {
        int size = 0;
        float ascent = 0;  // baseline below the top of a line
        std::array<Glyph, 0x100 - 0x20> glyphs{};
        std::array<bool, 0x100 - 0x20> present{};
    };

    // Every integer size up to 32 (small windows halve the UI's sizes), every even one up
    // to 48 (the UI's own sizes at the reference resolution), then wider steps.
    static const std::vector<int>& defaultSizes();

    // From a font file or its bytes; false with `error` when the data is not a font
    // stb_truetype can read. Sizes that would not fit the atlas are left out, largest first.
    bool load(const std::string& path, std::string& error, const std::vector<int>& sizes = defaultSizes());
    bool bake(const std::vector<uint8_t>& ttf, std::string& error, const std::vector<int>& sizes = defaultSizes());

    bool ready() const { return !faces_.empty(); }
    int atlasWidth() const { return atlasW_; }
    int atlasHeight() const { return atlasH_; }
    const std::vector<uint8_t>& atlas() const { return atlas_; }  // atlasWidth x atlasHeight coverage bytes
    // Frees the atlas image once it is uploaded; metrics and layout keep working.
    void releaseAtlas() { atlas_ = {}; }
    float whiteU() const { return whiteU_; }
    float whiteV() const { return whiteV_; }
    const std::vector<Face>& faces() const { return faces_; }

    // The face text of `size` pixels is drawn from: the smallest at least that large,
    // else the largest.
    const Face& face(float size) const;
    // A codepoint's glyph in `f`; ones the face lacks get its '?'.
    const Glyph& glyph(const Face& f, uint32_t codepoint) const;

    float ascent(float size) const;
    float width(std::string_view text, float size) const;
    // `text` at `size` as lines: split at '\n' (an empty paragraph gives an empty line, a
    // final '\n' none) and, when `maxWidth` > 0, wrapped to fit it: at spaces, which
    // vanish at the break, and inside a word only when the word alone is too wide.
    std::vector<TextLine> lines(std::string_view text, float size, float maxWidth) const;

private:
    float advance(const Face& f, uint32_t cp) const;

    std::vector<Face> faces_;
    std::vector<uint8_t> atlas_;
    int atlasW_ = 0, atlasH_ = 0;
    float whiteU_ = 0, whiteV_ = 0;
};

}  // namespace gfx
