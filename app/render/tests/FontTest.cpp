// Baking, measuring and wrapping text with the desktop's font; no display.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/render/Font.h"

namespace {

const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTest : public ::testing::Test {
protected:
    static inline gfx::Font font;
    static void SetUpTestSuite() {
        std::string err;
        if (font.ready()) return;
        ASSERT_TRUE(font.load(kFontFile, err)) << err << " (fonts-dejavu-core installs it)";
    }
    std::vector<std::string> wrap(std::string_view text, float maxWidth, float size = 20) {
        std::vector<std::string> out;
        for (const gfx::TextLine& l : font.lines(text, size, maxWidth)) {
            out.emplace_back(text.substr(l.begin, l.end - l.begin));
            EXPECT_FLOAT_EQ(l.width, font.width(out.back(), size)) << out.back();
        }
        return out;
    }
};

TEST_F(FontTest, EveryLadderSizeFitsOneAtlasAndTextUsesItsOwnSize) {
    ASSERT_EQ(font.faces().size(), gfx::Font::defaultSizes().size());
    EXPECT_LE(font.atlasWidth(), gfx::Font::kMaxAtlasSide);
    EXPECT_LE(font.atlasHeight(), gfx::Font::kMaxAtlasSide);
    const std::pair<float, int> picks[] = {{7, 7}, {20, 20}, {22, 22}, {33, 34}, {25.2f, 26}, {3, 7}, {500, 96}};
    for (auto [asked, baked] : picks) EXPECT_EQ(font.face(asked).size, baked) << asked;
}

TEST_F(FontTest, WidthsAddUpAndScaleWithSize) {
    EXPECT_EQ(font.width("", 20), 0);
    EXPECT_GT(font.width("W", 20), font.width("i", 20));
    EXPECT_FLOAT_EQ(font.width("Map points", 20), font.width("Map ", 20) + font.width("points", 20));
    EXPECT_NEAR(font.width("Map points", 40), 2 * font.width("Map points", 20), 1e-3);
    // Between two baked sizes the larger face is scaled down, so the width still follows the size.
    EXPECT_NEAR(font.width("Map points", 25), font.width("Map points", 26) * 25 / 26, 1e-3);
    EXPECT_NEAR(font.ascent(25), font.ascent(26) * 25 / 26, 1e-3);
}

TEST_F(FontTest, CharactersWithoutAGlyphAndBadBytesShowAsQuestionMarks) {
    const float q = font.width("?", 20);
    EXPECT_FLOAT_EQ(font.width("\xE4\xB8\xAD", 20), q);  // a CJK character: not baked
    EXPECT_FLOAT_EQ(font.width("\xFF\xC3", 20), 2 * q);  // a bad byte, then a cut-off sequence
    EXPECT_NE(font.width("\xC3\xA9", 20), q);            // e acute is in the atlas
}

TEST(Utf8, DecodesWellFormedSequencesAndRejectsTheRestByteByByte) {
    struct Case {
        std::string bytes;
        std::vector<uint32_t> codepoints;
    };
    const Case cases[] = {
        {"Az", {'A', 'z'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x90\xBE", {0x1F43E}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                          // overlong '/'
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},              // a surrogate
        {"\xE2\x82", {0xFFFD, 0xFFFD}},                          // cut off at the end
        {"\xE2(a", {0xFFFD, '(', 'a'}},                          // a continuation byte missing
        {"\xF5\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        for (size_t i = 0; i < c.bytes.size();) got.push_back(gfx::nextCodepoint(c.bytes, i));
        EXPECT_EQ(got, c.codepoints) << testing::PrintToString(c.bytes);
    }
}

TEST_F(FontTest, WrapsAtSpacesAndInsideWordsOnlyWhenAWordIsTooWide) {
    using L = std::vector<std::string>;
    const float ab = font.width("alpha beta", 20);
    EXPECT_EQ(wrap("alpha beta gamma", 0), L{"alpha beta gamma"});  // no width: no wrapping
    EXPECT_EQ(wrap("alpha beta gamma", ab + 1), (L{"alpha beta", "gamma"}));
    EXPECT_EQ(wrap("alpha beta gamma", ab), (L{"alpha beta", "gamma"}));  // exactly as wide fits
    // The spaces at a break vanish; leading spaces of the text stay.
    EXPECT_EQ(wrap("alpha    beta", font.width("alpha", 20) + 1), (L{"alpha", "beta"}));
    EXPECT_EQ(wrap("  alpha", 0), L{"  alpha"});
    // A word wider than the line is cut where it overflows; a line holds at least one character.
    EXPECT_EQ(wrap("abcdefgh", font.width("abcd", 20) + 0.5f), (L{"abcd", "efgh"}));
    EXPECT_EQ(wrap("ab", 1), (L{"a", "b"}));
    // Multi-byte characters are never split.
    EXPECT_EQ(wrap("\xC3\xA9\xC3\xA9", 1), (L{"\xC3\xA9", "\xC3\xA9"}));
}

TEST_F(FontTest, NewlinesStartLinesAndEmptyParagraphsKeepTheirLine) {
    using L = std::vector<std::string>;
    EXPECT_EQ(wrap("a\n\nb", 0), (L{"a", "", "b"}));
    EXPECT_EQ(wrap("a\n", 0), L{"a"});
    EXPECT_EQ(wrap("\n", 0), L{""});
    EXPECT_EQ(wrap("", 0), L{});
    EXPECT_EQ(wrap("alpha beta\ngamma", font.width("gamma", 20) + 1), (L{"alpha", "beta", "gamma"}));
}

TEST(FontData, DamagedOrForeignBytesAreRefusedWithAnError) {
    std::ifstream in(kFontFile, std::ios::binary);
    ASSERT_TRUE(in) << kFontFile << " (fonts-dejavu-core installs it)";
    std::vector<uint8_t> real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<uint8_t> cases[] = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '!', '!', '!'},
        std::vector<uint8_t>(real.begin(), real.begin() + 200),
        std::vector<uint8_t>(real.begin(), real.begin() + static_cast<long>(real.size() / 2)),
    };
    for (const auto& bytes : cases) {
        gfx::Font f;
        std::string err;
        EXPECT_FALSE(f.bake(bytes, err)) << bytes.size() << " bytes";
        EXPECT_FALSE(err.empty());
        EXPECT_FALSE(f.ready());
        EXPECT_TRUE(f.lines("text", 20, 0).empty());  // and it answers, drawing nothing
    }
    gfx::Font f;
    std::string err;
    EXPECT_FALSE(f.load("/nonexistent/font.ttf", err));
    EXPECT_NE(err.find("/nonexistent/font.ttf"), std::string::npos);
}

}  // namespace
