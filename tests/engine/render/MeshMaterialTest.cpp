/*
 * Checks mesh building and normals, copying of shared meshes, material properties and lookup of
 * shape parts. The material tests centre on producers: markPending only queues one, and a read
 * first lets the queued ones write. Marks and direct writes must therefore give the same result as
 * if each had been written at once.
 */
#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shape.h"

namespace eng {
namespace {

void expectVec(Vec3 got, Vec3 want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST(Mesh, GridIsCentredFlatAndFacesUp) {
    Mesh g = Mesh::makeGrid(4, 2, 0.5f);
    // 4 by 2 cells have 5 * 3 = 15 corners and 4 * 2 * 2 = 16 triangles. At 0.5 per cell the grid
    // is 2 by 1, centred on the origin.
    ASSERT_EQ(g.vertices.size(), 15u);
    ASSERT_EQ(g.uv.size(), 15u);
    EXPECT_EQ(g.triangleCount(), 16);
    expectVec(g.boundsMin(), {-1, 0, -0.5f});
    expectVec(g.boundsMax(), {1, 0, 0.5f});
    EXPECT_EQ(g.uv.front(), Vec2(0, 0));
    EXPECT_EQ(g.uv.back(), Vec2(1, 1));

    // Cleared so that the normals checked below must come from the rebuild and not from makeGrid.
    g.normals.clear();
    g.recalculateNormals();
    ASSERT_EQ(g.normals.size(), g.vertices.size());
    for (Vec3 n : g.normals) expectVec(n, Vec3::up());
}

TEST(Mesh, NormalsAreAreaWeighted) {
    // Vertex 0 is shared by a large triangle facing +y and a small one facing +z.
    Mesh m;
    // The cross products are (0, 16, 0) and (0, 0, 1), so the shared vertex sums to (0, 16, 1) and
    // its normal has y of about 0.998. With equal weights y would be about 0.71 and fail the
    // check.
    m.vertices = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    m.triangles = {0, 1, 2, 0, 3, 4};
    m.recalculateNormals();
    Vec3 n = m.normals[0];
    EXPECT_NEAR(n.magnitude(), 1.f, 1e-5f);
    EXPECT_GT(n.y, 0.9f);
    EXPECT_GT(n.z, 0.01f);
    expectVec(m.normals[1], Vec3::up());
    expectVec(m.normals[3], Vec3::forward());
}

TEST(Mesh, BoxFacesPointOutwards) {
    Mesh b = Mesh::makeBox({2, 4, 6});
    ASSERT_EQ(b.triangleCount(), 12);
    expectVec(b.boundsMax(), {1, 2, 3});
    std::vector<Vec3> stored = b.normals;
    for (int t = 0; t < b.triangleCount(); ++t) {
        Vec3 a = b.vertices[b.triangles[t * 3]], c1 = b.vertices[b.triangles[t * 3 + 1]],
             c2 = b.vertices[b.triangles[t * 3 + 2]];
        Vec3 face = Vec3::cross(c1 - a, c2 - a);
        // The box is centred on the origin, so the middle of a triangle points outwards, and a
        // face wound the wrong way gives a negative product.
        EXPECT_GT(Vec3::dot(face, (a + c1 + c2) / 3), 0) << "triangle " << t;
    }
    b.recalculateNormals();
    // This holds only while faces do not share vertices, as a shared corner would get a blend of
    // their normals.
    for (std::size_t i = 0; i < stored.size(); ++i) expectVec(b.normals[i], stored[i]);
}

TEST(Mesh, OwnCopyOnlyCopiesSharedMeshes) {
    auto shared = std::make_shared<Mesh>(Mesh::makeGrid(1, 1, 1));
    // A second owner, which makes the mesh count as shared and forces ownCopy to make a new one.
    MeshRef other = shared;
    MeshRef mine = ownCopy(shared);
    EXPECT_NE(mine, shared);
    mine->vertices[0].y = 5;
    EXPECT_EQ(shared->vertices[0].y, 0.f);
    EXPECT_EQ(ownCopy(mine), mine);
    EXPECT_EQ(ownCopy(nullptr), nullptr);
}

TEST(Material, DefaultsAndSharedWrites) {
    MaterialRef m = makeMaterial("water");
    EXPECT_EQ(m->color(), Color::white());
    EXPECT_EQ(m->getFloat("_Glossiness"), 0.f);
    EXPECT_EQ(m->getTextureScale("_MainTex"), Vec2(1, 1));
    EXPECT_EQ(m->getTextureOffset("_MainTex"), Vec2(0, 0));
    // The reads above returned defaults and must not have created the property.
    EXPECT_FALSE(m->hasProperty("_Color"));

    MaterialRef user = m;
    m->setColor(Color(0, 0, 1, 0.5f));
    m->setTextureOffset("_MainTex", {0.25f, 0});
    m->setFloat("_Glossiness", 0.8f);
    EXPECT_EQ(user->color(), Color(0, 0, 1, 0.5f));
    EXPECT_EQ(user->getTextureOffset("_MainTex"), Vec2(0.25f, 0));
    EXPECT_TRUE(user->hasProperty("_Color"));
    EXPECT_TRUE(user->hasProperty("_MainTex"));
    EXPECT_TRUE(user->hasProperty("_Glossiness"));
}

// A producer that writes the colour it was last given, counting its runs.
struct Tint : Producer<Material> {
    float value = 0;
    int runs = 0;
    void produce(Material& m) override {
        ++runs;
        m.setColor("_Tint", Color(value, 0, 0));
    }
};

TEST(Material, WaitingProducersWriteWhenReadInTheOrderOfTheirLastMark) {
    // Each step marks one producer with a new value; a read must show what writing at
    // every mark would have left, whoever marked last winning.
    struct Case {
        const char* marks;  // 'a' or 'b' per step
        // The number of the step that marked last, as each step writes its own number.
        float want;
    };
    for (Case c : {Case{"ab", 2}, Case{"aba", 3}, Case{"abab", 4}, Case{"aab", 3}, Case{"bba", 3}}) {
        SCOPED_TRACE(c.marks);
        MaterialRef m = makeMaterial();
        Tint a, b;
        float step = 0;
        for (const char* k = c.marks; *k; ++k) {
            Tint& p = *k == 'a' ? a : b;
            // The value changes with every mark, so a single run at the read writes the newest. In
            // "aba" a holds 3 and b holds 2, and a must write last.
            p.value = ++step;
            // The material keeps a pointer to the producer, so it must be read or told to forget
            // before the producer goes away.
            m->markPending(&p);
        }
        EXPECT_EQ(a.runs + b.runs, 0) << "nothing runs before a read";
        EXPECT_EQ(m->getColor("_Tint").r, c.want);
        // Reading again must not run the producers a second time, which the counts below confirm.
        EXPECT_EQ(m->getColor("_Tint").r, c.want);
        EXPECT_LE(a.runs, 1);
        EXPECT_LE(b.runs, 1);
    }
}

TEST(Material, DirectWritesKeepTheirPlaceAmongWaitingProducers) {
    MaterialRef m = makeMaterial();
    Tint a;
    a.value = 1;
    m->markPending(&a);
    m->setColor("_Tint", Color(9, 0, 0));  // after the mark: wins
    EXPECT_EQ(m->getColor("_Tint").r, 9.f);
    m->markPending(&a);  // after the write: wins
    EXPECT_EQ(m->getColor("_Tint").r, 1.f);

    a.value = 5;
    m->markPending(&a);
    Material copy = *m;  // a copy does not run the original's producers
    // The third mark has not been produced yet, so the copy has the last written value, 1, and not
    // the waiting 5.
    EXPECT_EQ(copy.getColor("_Tint").r, 1.f);
    m->forgetPending(&a);  // a producer going away is never called again
    EXPECT_EQ(m->getColor("_Tint").r, 1.f);
    // The first two marks ran once each, and the third was forgotten before a read.
    EXPECT_EQ(a.runs, 2);
}

TEST(Shape, FindsPartsByRole) {
    ShapeDesc d;
    d.parts.push_back({ShapePart::Kind::Box, {}, {1, 1, 2}, {}, Color::white(), "body"});
    d.parts.push_back({ShapePart::Kind::Sphere, {0, 0, 1}, {0.5f, 0.5f, 0.5f}, {}, Color::black(), "head"});
    // The result is null when no part has the role, so it is checked before it is used below.
    ASSERT_NE(d.find("head"), nullptr);
    EXPECT_EQ(d.find("head")->kind, ShapePart::Kind::Sphere);
    EXPECT_EQ(d.find("tail"), nullptr);
}

}  // namespace
}  // namespace eng
