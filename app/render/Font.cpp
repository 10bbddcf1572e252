/*
 * Rasterises a TrueType font at a list of pixel sizes into one coverage atlas, and measures and
 * wraps text with the metrics saved beside it. bake() measures the glyphs and packs their boxes,
 * dropping sizes until the layout fits, and only then draws them. Measuring picks a baked face,
 * walks the UTF-8 text with nextCodepoint() and scales the face's advances to the size asked for.
 * The faces must stay in ascending order of size, because face() finds them by binary search.
 */
#include "app/render/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>

// The rasteriser's functions stay private to this file, so it links beside any other copy.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace gfx {

namespace {

constexpr uint32_t kFirst = 0x20, kEnd = 0x100;
constexpr uint32_t kFallback = '?';
constexpr int kWhite = 3;  // side of the white block, top left of the atlas

// Leaves out the control characters 0x7F to 0x9F. It must hold before a code point is used as an
// index into a face's tables.
bool baked(uint32_t cp) { return cp >= kFirst && cp < kEnd && (cp < 0x7F || cp >= 0xA0); }

// One glyph at one size between measuring and drawing: x0 and y0 are its bitmap's offset from the
// pen and the baseline, with y down.
struct Box {
    int face = 0, slot = 0, glyphIndex = 0;
    int x0 = 0, y0 = 0, w = 0, h = 0;
    int ax = 0, ay = 0;  // where it lands in the atlas
};

// Shelves left to right, tallest glyphs first; returns the height used.
int pack(std::vector<Box>& boxes, int width) {
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].h > boxes[b].h; });
    // The white block opens the first shelf; a one-pixel gap keeps filtered samples apart.
    int x = 1 + kWhite + 1, y = 1, shelf = kWhite;
    for (size_t k : order) {
        Box& b = boxes[k];
        if (b.w == 0 || b.h == 0) continue;
        // The next shelf starts below the tallest glyph of this one plus an empty row: after a
        // shelf at y = 1 that is 20 high, it starts at y = 22. The height is not limited here;
        // bake() checks it.
        if (x + b.w + 1 > width) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        b.ax = x;
        b.ay = y;
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    return y + shelf + 1;
}

uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    return (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16) | (uint32_t(d[at + 2]) << 8) | d[at + 3];
}

// stb_truetype reads tables where the font's directory says they are; a truncated or
// damaged file must not send it past the end of the bytes.
bool tablesInside(const std::vector<uint8_t>& d) {
    if (d.size() < 12) return false;
    const size_t tables = (size_t(d[4]) << 8) | d[5];
    // The directory is a 12-byte header and 16 bytes per table, so it has to fit before its
    // entries are read; ten tables need 172 bytes.
    if (tables == 0 || 12 + tables * 16 > d.size()) return false;
    for (size_t t = 0; t < tables; ++t) {
        const size_t entry = 12 + t * 16;
        // Held in 64 bits so that the sum of two 32-bit values cannot wrap round and pass the
        // test.
        const uint64_t offset = be32(d, entry + 8), length = be32(d, entry + 12);
        if (offset + length > d.size()) return false;
    }
    return true;
}

}  // namespace

// Needs i inside the text and moves it on by at least one byte, so loops over damaged text still
// end. A bad sequence gives U+FFFD and skips one byte, and reading resumes at the next.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // Bytes that follow this lead byte, or -1 where it cannot start a character: 0xC0 and 0xC1
    // would only begin overlong forms, and those above 0xF4 lie past the last code point.
    const int extra = c > 0xF4 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's own bits. For E2 82 AC it leaves 2, and the two following
    // bytes make that 0x82 and then 0x20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        uint8_t t = byte(i + k);
        if ((t & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

const std::vector<int>& Font::defaultSizes() {
    static const std::vector<int> sizes = [] {
        std::vector<int> v;
        for (int s = 7; s <= 32; ++s) v.push_back(s);
        for (int s = 34; s <= 48; s += 2) v.push_back(s);
        v.insert(v.end(), {52, 56, 64, 72, 84, 96});
        return v;
    }();
    return sizes;
}

bool Font::load(const std::string& path, std::string& error, const std::vector<int>& sizes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "font: cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bake(bytes, error, sizes)) {
        error += " (" + path + ")";
        return false;
    }
    return true;
}

bool Font::bake(const std::vector<uint8_t>& ttf, std::string& error, const std::vector<int>& sizesIn) {
    // The old contents go first, so after a failed bake no faces are left, whatever was loaded
    // before.
    faces_.clear();
    atlas_.clear();
    atlasW_ = atlasH_ = 0;
    stbtt_fontinfo info{};
    if (!tablesInside(ttf) || !stbtt_InitFont(&info, ttf.data(), 0)) {
        error = "font: not a TrueType font, or a damaged one";
        return false;
    }
    std::vector<int> sizes;
    for (int s : sizesIn)
        if (s > 0 && s <= 512) sizes.push_back(s);
    // Ascending order serves the search in face(), and it makes pop_back() below drop the largest
    // size.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    if (sizes.empty()) {
        error = "font: no sizes to bake";
        return false;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const int fallbackGlyph = stbtt_FindGlyphIndex(&info, kFallback);

    std::vector<Box> boxes;
    int height = 0;
    // Each pass lays out all remaining sizes afresh, because a box refers to its face by index. If
    // the atlas would be too tall, the largest size is given up and its text is later enlarged
    // from a smaller face.
    while (!sizes.empty()) {
        faces_.assign(sizes.size(), Face{});
        boxes.clear();
        for (size_t f = 0; f < sizes.size(); ++f) {
            Face& face = faces_[f];
            face.size = sizes[f];
            const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(face.size));
            face.ascent = static_cast<float>(ascent) * scale;
            for (uint32_t cp = kFirst; cp < kEnd; ++cp) {
                if (!baked(cp)) continue;
                int gi = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
                // Glyph 0 is the font's "missing" glyph; its slot stays not present, so glyph()
                // answers with '?'.
                if (gi == 0) continue;
                const int slot = static_cast<int>(cp - kFirst);
                int adv = 0, lsb = 0;
                stbtt_GetGlyphHMetrics(&info, gi, &adv, &lsb);
                Box b;
                b.face = static_cast<int>(f);
                b.slot = slot;
                b.glyphIndex = gi;
                int x1 = 0, y1 = 0;
                stbtt_GetGlyphBitmapBox(&info, gi, scale, scale, &b.x0, &b.y0, &x1, &y1);
                b.w = std::max(0, x1 - b.x0);
                b.h = std::max(0, y1 - b.y0);
                boxes.push_back(b);
                // Set for glyphs without ink as well: a space has no bitmap but still needs its
                // advance.
                face.present[slot] = true;
                face.glyphs[slot].advance = static_cast<float>(adv) * scale;
            }
            if (fallbackGlyph == 0) face.present[kFallback - kFirst] = true;  // '?' is the blank then
        }
        height = pack(boxes, kMaxAtlasSide);
        if (height <= kMaxAtlasSide) break;
        sizes.pop_back();
    }
    if (sizes.empty()) {
        faces_.clear();
        error = "font: glyphs too large for the atlas";
        return false;
    }

    atlasW_ = kMaxAtlasSide;
    // Rounded up to a multiple of four, so 101 rows become 104.
    atlasH_ = (height + 3) / 4 * 4;
    atlas_.assign(static_cast<size_t>(atlasW_) * atlasH_, 0);
    for (int y = 1; y < 1 + kWhite; ++y)
        std::fill_n(&atlas_[static_cast<size_t>(y) * atlasW_ + 1], kWhite, uint8_t{255});
    // The centre of the block's middle texel, 2.5 texels in, so a filtered sample there touches
    // only white.
    whiteU_ = (1 + kWhite * 0.5f) / static_cast<float>(atlasW_);
    whiteV_ = (1 + kWhite * 0.5f) / static_cast<float>(atlasH_);
    for (const Box& b : boxes) {
        Face& face = faces_[static_cast<size_t>(b.face)];
        Glyph& g = face.glyphs[static_cast<size_t>(b.slot)];
        if (b.w > 0 && b.h > 0) {
            // Must be the same scale as when the box was measured, or the bitmap would not match
            // its place. The atlas width is passed as the stride, so the glyph is drawn straight
            // into the atlas.
            const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(face.size));
            stbtt_MakeGlyphBitmap(&info, &atlas_[static_cast<size_t>(b.ay) * atlasW_ + b.ax], b.w, b.h, atlasW_, scale,
                                  scale, b.glyphIndex);
            g.x0 = static_cast<float>(b.x0);
            g.y0 = static_cast<float>(b.y0);
            g.x1 = static_cast<float>(b.x0 + b.w);
            g.y1 = static_cast<float>(b.y0 + b.h);
            g.u0 = static_cast<float>(b.ax) / static_cast<float>(atlasW_);
            g.v0 = static_cast<float>(b.ay) / static_cast<float>(atlasH_);
            g.u1 = static_cast<float>(b.ax + b.w) / static_cast<float>(atlasW_);
            g.v1 = static_cast<float>(b.ay + b.h) / static_cast<float>(atlasH_);
        }
    }
    return true;
}

// Takes the smallest face that is at least the size asked for, so glyphs are shrunk rather than
// enlarged; only sizes past the largest face are enlarged. The 0.01 lets 13.005 still use face 13.
// At least one face must exist.
const Font::Face& Font::face(float size) const {
    auto it = std::lower_bound(faces_.begin(), faces_.end(), size - 0.01f,
                               [](const Face& f, float s) { return static_cast<float>(f.size) < s; });
    return it == faces_.end() ? faces_.back() : *it;
}

const Glyph& Font::glyph(const Face& f, uint32_t cp) const {
    if (baked(cp) && f.present[cp - kFirst]) return f.glyphs[cp - kFirst];
    return f.glyphs[kFallback - kFirst];
}

float Font::advance(const Face& f, uint32_t cp) const { return glyph(f, cp).advance; }

float Font::ascent(float size) const {
    if (!ready()) return 0;
    const Face& f = face(size);
    return f.ascent * size / static_cast<float>(f.size);
}

float Font::width(std::string_view text, float size) const {
    if (!ready()) return 0;
    const Face& f = face(size);
    float w = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = nextCodepoint(text, i);
        if (cp != '\n') w += advance(f, cp);
    }
    // The advances are summed at the face's own size and scaled once at the end.
    return w * size / static_cast<float>(f.size);
}

std::vector<TextLine> Font::lines(std::string_view text, float size, float maxWidth) const {
    std::vector<TextLine> out;
    if (!ready() || size <= 0) return out;
    const Face& f = face(size);
    const float k = size / static_cast<float>(f.size);
    const bool wrap = maxWidth > 0;
    // Trailing spaces are left out of the line and of its width; b and e are byte offsets into the
    // whole text.
    auto emit = [&](size_t b, size_t e) {
        while (e > b && text[e - 1] == ' ') --e;
        out.push_back({b, e, width(text.substr(b, e - b), size)});
    };
    size_t p = 0;
    while (p < text.size()) {
        size_t nl = std::min(text.find('\n', p), text.size());
        // An empty line still gets an entry, but a newline at the very end of the text adds none.
        if (p == nl) out.push_back({p, p, 0});
        size_t q = p;
        while (q < nl) {
            size_t i = q, end = nl, lastBreak = std::string_view::npos;
            float w = 0;
            bool ink = false;
            while (i < nl) {
                const size_t at = i;
                const uint32_t cp = nextCodepoint(text, i);
                // Only a space after visible text is a break; breaking within the leading spaces
                // would give an empty line. It is noted before the width test, so a space that
                // itself overflows can be the break.
                if (cp == ' ' && ink) lastBreak = at;
                const float a = advance(f, cp) * k;
                // The first character is taken however narrow the limit, so each line makes
                // progress. The small slack keeps rounding from wrapping text that just fits.
                if (wrap && at > q && w + a > maxWidth + 1e-3f) {
                    // With advances of 10 and a limit of 35, "ab cd" overflows at 'c' and breaks
                    // at the space, giving "ab" and "cd". A word with no space before the overflow
                    // is cut at the character that did not fit.
                    end = lastBreak != std::string_view::npos ? lastBreak : at;
                    break;
                }
                w += a;
                ink = ink || cp != ' ';
            }
            emit(q, end);
            q = end;
            while (q < nl && text[q] == ' ') ++q;
        }
        p = nl + 1;
    }
    return out;
}

}  // namespace gfx
