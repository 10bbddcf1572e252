// What a 2D draw list records: batches, clipping, soft edges, text on the pixel grid.

#include <gtest/gtest.h>

#include <cmath>

#include "app/render/DrawList.h"
#include "app/render/Font.h"

namespace {

using gfx::Box;

// The names are arbitrary: no GL runs here, and the tests only check which texture a batch
// carries.
const gfx::Texture kAtlas{7, true}, kPicture{9, false}, kOther{10, false};
// Alpha is the top byte, so masking with 0x00FFFFFF gives the same red fully transparent.
constexpr gfx::Rgba kRed = 0xFF0000FFu;

// The font is static, so it is baked once and shared by the tests, while gtest builds a new
// fixture, and so an empty list, for each one.
class DrawListTest : public ::testing::Test {
protected:
    static inline gfx::Font font;
    gfx::DrawList list;

    static void SetUpTestSuite() {
        std::string err;
        // gtest runs this again for each round of a repeated run; a font already baked is kept.
        if (font.ready()) return;
        ASSERT_TRUE(font.load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", err))
            << err << " (fonts-dejavu-core installs it)";
    }
    // The atlas passed here serves solid shapes as well as text, which is what lets them share a
    // batch.
    void SetUp() override { list.setFont(&font, kAtlas); }

    // The batches tile the index stream in order and every index names a vertex.
    void expectConsistent() {
        // `next` is the sum of the counts so far, so a gap, an overlap or a reordered batch shows
        // up as a wrong firstIndex, and indices left outside the batches as a wrong total.
        uint32_t next = 0;
        for (const gfx::Batch& b : list.batches()) {
            EXPECT_EQ(b.firstIndex, next);
            EXPECT_GT(b.indexCount, 0u);
            next += b.indexCount;
        }
        EXPECT_EQ(next, list.indices().size());
        for (uint32_t i : list.indices()) ASSERT_LT(i, list.vertices().size());
    }
    Box extent() {
        // Starts inside out so that the first vertex replaces all four sides; an empty list leaves
        // it that way.
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        for (const gfx::Vertex& v : list.vertices())
            b = {std::min(b.x0, v.x), std::min(b.y0, v.y), std::max(b.x1, v.x), std::max(b.y1, v.y)};
        return b;
    }
};

TEST_F(DrawListTest, ShapesAndTextShareOneBatchUntilTheTextureChanges) {
    list.rect({10, 10, 100, 40}, kRed);
    list.rect({10, 50, 100, 90}, kRed, 8);
    list.rectOutline({10, 50, 100, 90}, kRed, 8, 2);
    list.circle({200, 200}, 30, kRed, 40);
    list.circleOutline({200, 200}, 30, kRed, 2, 40);
    list.line({0, 0}, {50, 80}, kRed, 3);
    list.triangle({0, 0}, {10, 0}, {0, 10}, kRed);
    list.text("Map points", {20, 20}, 20, kRed);
    ASSERT_EQ(list.batches().size(), 1u);
    EXPECT_EQ(list.batches()[0].texture, kAtlas);

    list.image({0, 0, 64, 64}, kPicture);
    list.image({64, 0, 128, 64}, kPicture);  // the same picture again: same batch
    list.text("44", {20, 20}, 20, kRed);
    list.image({0, 0, 64, 64}, kOther);
    // Atlas, picture, atlas, other picture: returning to the atlas opens a new batch instead of
    // joining the first, because merging them would draw the later text beneath the picture.
    ASSERT_EQ(list.batches().size(), 4u);
    EXPECT_EQ(list.batches()[1].texture, kPicture);
    // Two quads of two triangles each: 2 x 6 indices.
    EXPECT_EQ(list.batches()[1].indexCount, 12u);
    EXPECT_EQ(list.batches()[2].texture, kAtlas);
    EXPECT_EQ(list.batches()[3].texture, kOther);
    for (const gfx::Batch& b : list.batches()) EXPECT_FALSE(b.scissored);
    expectConsistent();

    list.clear();
    EXPECT_TRUE(list.batches().empty() && list.vertices().empty() && list.indices().empty());
}

TEST_F(DrawListTest, QuadsAreCutAtTheClipWithTheirTextureCoordinatesAndNeedNoScissor) {
    list.pushClip({50, 0, 100, 100});
    list.image({0, 0, 100, 100}, kPicture, {0, 0, 1, 1});  // left half hidden
    list.image({0, 0, 40, 40}, kPicture);                  // wholly outside
    // Only the first image leaves a quad. It is cut to x 50..100, and since its u ran from 0 to 1
    // over 100 pixels, the new left edge must have u = 0.5.
    ASSERT_EQ(list.vertices().size(), 4u);
    for (const gfx::Vertex& v : list.vertices()) {
        EXPECT_GE(v.x, 50);
        EXPECT_FLOAT_EQ(v.u, v.x / 100);  // texture coordinates follow the cut edge
    }
    // The text starts 50 pixels left of the clip, so its first glyphs have to be dropped or cut
    // like the images.
    list.text("clipped text", {0, 40}, 20, kRed);
    for (const gfx::Vertex& v : list.vertices()) EXPECT_GE(v.x, 50);
    EXPECT_EQ(list.batches().size(), 2u);  // picture, then text: no scissor anywhere
    for (const gfx::Batch& b : list.batches()) EXPECT_FALSE(b.scissored);
    list.popClip();
    expectConsistent();
}

// Shapes that are not simple quads are not cut; the batch carries the clip instead. The scissor is
// therefore part of what separates batches, and the three visible circles give three batches
// although their texture is the same.
TEST_F(DrawListTest, OtherShapesCrossingAClipGetAScissoredBatchAndNestedClipsIntersect) {
    list.pushClip({0, 0, 100, 100});
    list.circle({50, 50}, 10, kRed, 0);  // inside: no scissor
    list.pushClip({50, 50, 300, 300});
    list.circle({50, 50}, 10, kRed, 0);    // across the inner clip's corner
    list.circle({500, 500}, 10, kRed, 0);  // outside both: nothing
    list.popClip();
    list.circle({60, 60}, 5, kRed, 0);  // back inside the outer clip only
    list.popClip();
    ASSERT_EQ(list.batches().size(), 3u);
    EXPECT_FALSE(list.batches()[0].scissored);
    EXPECT_TRUE(list.batches()[1].scissored);
    // The inner clip reaches to 300 but is held to the outer one's 100.
    EXPECT_EQ(list.batches()[1].scissor, (Box{50, 50, 100, 100}));
    EXPECT_FALSE(list.batches()[2].scissored);
    // The circle at (500, 500) would push this past 500 if it were recorded; the others end near x
    // 65.
    EXPECT_LT(extent().x1, 100);
    expectConsistent();
}

TEST_F(DrawListTest, FilledShapesFadeOutOverOnePixelAtTheirEdge) {
    const Box b{10, 20, 70, 40};
    list.rect(b, kRed, 50);  // more rounding than fits: held to half the height
    int solid = 0, clear = 0;
    for (const gfx::Vertex& v : list.vertices()) {
        if (v.color == kRed) ++solid;
        else if (v.color == (kRed & 0x00FFFFFFu)) ++clear;
        else ADD_FAILURE() << std::hex << v.color;
    }
    // Each full-colour vertex is paired with a transparent one, and blending between the two makes
    // the soft edge.
    EXPECT_EQ(solid, clear);
    EXPECT_GT(solid, 8);
    const Box e = extent();
    // The fade straddles the true edge by half a pixel each way: the left side at 10 reaches 9.5
    // and the bottom at 40 reaches 40.5.
    EXPECT_NEAR(e.x0, b.x0 - 0.5f, 0.01f);
    EXPECT_NEAR(e.y1, b.y1 + 0.5f, 0.01f);
    // The half-height rounding makes the ends semicircles: no vertex near the box's corners.
    for (const gfx::Vertex& v : list.vertices()) EXPECT_GT(std::hypot(v.x - b.x0, v.y - b.y0), 2);
    expectConsistent();
}

// Covers zero and negative widths, zero alpha, thickness, radius and text size, and empty text.
// The NaN box matters because comparisons with NaN are false, so a test like x1 <= x0 alone would
// let it through.
TEST_F(DrawListTest, NothingIsRecordedForEmptyOrInvisibleShapes) {
    const float nan = std::nanf("");
    list.rect({10, 10, 10, 50}, kRed);
    list.rect({10, 10, 5, 50}, kRed, 4);
    list.rect({nan, 0, 10, 10}, kRed);
    list.rect({0, 0, 10, 10}, kRed & 0x00FFFFFFu);
    list.rectOutline({0, 0, 10, 10}, kRed, 2, 0);
    list.circle({5, 5}, 0, kRed, 0);
    list.line({0, 0}, {10, 10}, kRed, 0);
    list.text("", {0, 0}, 20, kRed);
    list.text("text", {0, 0}, 0, kRed);
    list.image({0, 0, 0, 0}, kPicture);
    EXPECT_TRUE(list.vertices().empty());
    EXPECT_TRUE(list.batches().empty());
}

TEST_F(DrawListTest, TextAtABakedSizeLandsOnWholePixelsAndOtherSizesScale) {
    // The fractional origin would put the vertices between pixels if it were not rounded; size 20
    // is baked, so no scaling brings fractions back.
    list.text("Hunt", {10.4f, 20.6f}, 20, kRed);
    ASSERT_FALSE(list.vertices().empty());
    for (const gfx::Vertex& v : list.vertices()) {
        EXPECT_FLOAT_EQ(v.x, std::round(v.x));
        EXPECT_FLOAT_EQ(v.y, std::round(v.y));
    }
    const float h20 = extent().height();
    list.clear();
    list.text("Hunt", {10, 20}, 40, kRed);
    // Only roughly double, as size 40 has its own glyphs, rasterised separately from those of size
    // 20.
    EXPECT_NEAR(extent().height(), 2 * h20, 2);
    list.clear();
    // Without a font there is no text, but shapes still draw.
    list.setFont(nullptr, {});
    list.setSolid(kOther, 0.5f, 0.5f);
    list.text("Hunt", {10, 20}, 20, kRed);
    list.rect({0, 0, 10, 10}, kRed);
    ASSERT_EQ(list.batches().size(), 1u);
    EXPECT_EQ(list.batches()[0].texture, kOther);
    // Four vertices are the plain rectangle alone, so the text added none.
    EXPECT_EQ(list.vertices().size(), 4u);
}

}  // namespace
