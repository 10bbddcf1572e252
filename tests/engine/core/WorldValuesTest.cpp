// Kept world placements and remembered component lookups must always give what a
// fresh walk up the parent chain and a dynamic_cast would.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/math/Bits.h"
#include "tests/support/CoreTestWorld.h"

using namespace eng;

namespace {

// The world placement derived from the local values alone, the long way.
struct Placement {
    Vec3 pos, scale;
    Quat rot;
};
// Recursion climbs to the root, whose local values are its world values, then each level on the
// way down scales the local position, turns it and adds the parent's position. With an unturned,
// unscaled parent at (5, 0, 0), a child at local (0, 0, 2) lands at (5, 0, 2). Results are
// compared to the bit, so rearranging this arithmetic can fail the tests even where the algebra is
// equal.
Placement walk(const Transform& t) {
    if (!t.parent()) return {t.localPosition(), t.localScale(), t.localRotation()};
    Placement p = walk(*t.parent());
    return {p.pos + p.rot * Vec3::scale(p.scale, t.localPosition()), Vec3::scale(p.scale, t.localScale()),
            p.rot * t.localRotation()};
}

// Compares to the bit instead of within a tolerance, so a kept value that is merely close, or a -0
// where the walk gives +0, counts as a failure.
void expectFresh(const Transform& t, const char* what) {
    SCOPED_TRACE(testing::Message() << what << ", object " << t.gameObject().name());
    Placement w = walk(t);
    EXPECT_TRUE(sameBits(t.position(), w.pos));
    EXPECT_TRUE(sameBits(t.rotation(), w.rot));
    EXPECT_TRUE(sameBits(t.lossyScale(), w.scale));
}

// Reads a child's placement while its own object is being moved.
class MoveWatcher : public Component {
public:
    // Left null by tests that only count notices.
    Transform* watched = nullptr;
    Vec3 seen{};
    int notices = 0;
    void awake() override { listenToMoves(true); }
    void onTransformChanged() override {
        ++notices;
        // Reading inside the notice is the point: the child's kept placement must already be out
        // of date when the parent's listener runs, or this would record the old position.
        if (watched) seen = watched->position();
    }
};

struct Shape : Component {};
struct Round : Shape {};
struct Square : Shape {};
struct Tagged {
    virtual ~Tagged() = default;
    // Read through the pointer a lookup returns; a pointer that missed the adjustment would not
    // reach this 7.
    int mark = 7;
};
// Tagged sits after Component, so seeing it needs a pointer adjustment.
struct Marked : Component, Tagged {};
struct Unlisted : Round {};  // never registered

}  // namespace

PROWL_COMPONENT(MoveWatcher) {}
PROWL_COMPONENT(Round) {}
PROWL_COMPONENT(Square) {}
PROWL_COMPONENT(Marked) {}

// Builds the chain A, B, C with Other as a separate root, then applies a list of changes and
// compares all four placements with the long walk after each one.
TEST(WorldValues, FollowEveryChangeOfTheChain) {
    test::CoreTestWorld tw;
    GameObject& a = tw.object("A", {1, 2, 3});
    GameObject& b = tw.object("B");
    GameObject& c = tw.object("C");
    GameObject& other = tw.object("Other", {-4, 0, 9});
    b.transform().setParent(&a.transform(), false);
    c.transform().setParent(&b.transform(), false);
    b.transform().setLocalPosition({0.5f, -1, 2});
    c.transform().setLocalPosition({3, 0.25f, -1});
    other.transform().setLocalRotation(Quat::euler(10, 20, 30));

    // The rows run in order and build on each other. "New parent moved", for one, tests a chain
    // only because the row before it put B under Other.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"root moved",
         [&] {
             a.transform().setPosition({7, -3, 0.1f});
         }},
        {"root turned", [&] { a.transform().setRotation(Quat::euler(33, -71, 12)); }},
        {"root scaled",
         [&] {
             a.transform().setLocalScale({2, 0.5f, 3});
         }},
        {"middle turned", [&] { b.transform().setLocalRotation(Quat::euler(-15, 140, 5)); }},
        {"middle translated",
         [&] {
             b.transform().translate({1, 1, 1});
         }},
        {"leaf looks",
         [&] {
             c.transform().lookAt({0, 10, 0});
         }},
        {"leaf set in world",
         [&] {
             c.transform().setPositionAndRotation({5, 5, 5}, Quat::euler(1, 2, 3));
         }},
        {"middle re-parented, world kept", [&] { b.transform().setParent(&other.transform(), true); }},
        {"new parent moved",
         [&] {
             other.transform().rotate({0, 45, 0}, Space::World);
         }},
        {"middle re-parented, local kept", [&] { b.transform().setParent(&a.transform(), false); }},
        {"middle made a root, world kept", [&] { b.transform().setParent(nullptr); }},
        {"middle under the root, local kept", [&] { b.transform().setParent(&a.transform(), false); }},
        {"middle made a root, local kept", [&] { b.transform().setParent(nullptr, false); }},
        {"middle under the leaf's old chain again", [&] { b.transform().setParent(&other.transform()); }},
    };
    for (const auto& [what, change] : changes) {
        // Read everything first so each value is kept, then change and compare.
        for (GameObject* o : {&a, &b, &c, &other})
            (void)o->transform().position(), (void)o->transform().rotation(), (void)o->transform().lossyScale();
        change();
        // All four are checked, not just the one changed: moving A must show in B and C, while
        // Other has to stay as it was.
        for (GameObject* o : {&a, &b, &c, &other}) expectFresh(o->transform(), what);
    }
}

TEST(WorldValues, MoveListenersSeeTheirChildrensNewPlacement) {
    test::CoreTestWorld tw;
    GameObject& parent = tw.object("Parent");
    GameObject& child = tw.object("Child");
    child.transform().setParent(&parent.transform(), false);
    child.transform().setLocalPosition({0, 0, 2});
    auto& w = parent.addComponent<MoveWatcher>();
    w.watched = &child.transform();
    (void)child.transform().position();
    parent.transform().setPosition({5, 0, 0});
    // The moved parent's (5, 0, 0) plus the child's local (0, 0, 2), as seen from within the
    // notice.
    EXPECT_EQ(w.seen, Vec3(5, 0, 2));
    parent.transform().setRotation(Quat::euler(0, 90, 0));
    expectFresh(child.transform(), "after the turn");
    // The turn gives rounded values, so none are written out: the child is first checked against
    // the walk, then what the listener saw is checked against the child.
    EXPECT_TRUE(sameBits(w.seen, child.transform().position()));
}

// Setting what a transform already holds, to the bit, tells no listener and leaves its
// version; any other value, -0 for +0 included, tells the listeners of the whole subtree
// and changes the version of every transform in it.
TEST(WorldValues, OnlyARealChangeIsANotice) {
    test::CoreTestWorld tw;
    GameObject& parent = tw.object("Parent", {1, 0, 0});
    GameObject& child = tw.object("Child");
    child.transform().setParent(&parent.transform(), false);
    // One listener on the moved object and one on its child, so the counts show whether a notice
    // reaches down the subtree.
    auto& own = parent.addComponent<MoveWatcher>();
    auto& below = child.addComponent<MoveWatcher>();
    Transform& t = parent.transform();
    const struct {
        const char* name;
        std::function<void()> set;
        bool moves;
    } cases[] = {
        {"same position",
         [&] {
             t.setPosition({1, 0, 0});
         },
         false},
        {"same local rotation", [&] { t.setLocalRotation(t.localRotation()); }, false},
        {"same scale",
         [&] {
             t.setLocalScale({1, 1, 1});
         },
         false},
        {"same pose at once", [&] { t.setPositionAndRotation(t.position(), t.rotation()); }, false},
        {"-0 for +0",
         [&] {
             // An ordinary float comparison calls -0 and +0 equal, so this row fails if the setter
             // compares by value instead of by bits.
             t.setPosition({1, -0.f, 0});
         },
         true},
        {"back to +0",
         [&] {
             // A real change only because the row before left y at -0; moved up the list it would
             // set what is already there. The parent is a root, so local and world position are
             // the same.
             t.setLocalPosition({1, 0, 0});
         },
         true},
        {"a turn",
         [&] {
             t.rotate(Vec3{0, 1, 0});
         },
         true},
        {"a new scale",
         [&] {
             t.setLocalScale({2, 2, 2});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int ownBefore = own.notices, belowBefore = below.notices;
        const uint32_t versions[] = {t.version(), child.transform().version()};
        c.set();
        // Exactly one notice per call that changes something, not merely at least one.
        EXPECT_EQ(own.notices - ownBefore, c.moves ? 1 : 0);
        EXPECT_EQ(below.notices - belowBefore, c.moves ? 1 : 0);
        EXPECT_EQ(t.version() != versions[0], c.moves);
        EXPECT_EQ(child.transform().version() != versions[1], c.moves);
        expectFresh(child.transform(), c.name);
    }
}

// Covers a base class, an exact type, a type that isn't there, a second base that needs a pointer
// adjustment and an unregistered type, on two objects whose answers differ.
TEST(ComponentLookup, RememberedAnswersMatchDynamicCast) {
    test::CoreTestWorld tw;
    GameObject& one = tw.object("One");
    GameObject& two = tw.object("Two");
    Round& round = one.addComponent<Round>();
    Marked& marked = one.addComponent<Marked>();
    Square& square = two.addComponent<Square>();
    Unlisted& unlisted = two.addComponent<Unlisted>();
    for (int pass = 0; pass < 2; ++pass) {  // the first asks, the second uses what was remembered
        SCOPED_TRACE(pass);
        // Components are matched in the order they were added. One has Round then Marked, so Shape
        // gives the Round; on Two, Shape gives the Square, added before Unlisted.
        EXPECT_EQ(one.getComponent<Shape>(), &round);
        EXPECT_EQ(one.getComponent<Round>(), &round);
        // Absence has to be remembered per type as well: the second pass must still give null
        // here, though Two does have a Square.
        EXPECT_EQ(one.getComponent<Square>(), nullptr);
        EXPECT_EQ(two.getComponent<Shape>(), &square);
        // Square is no Round, so the answer is Unlisted, found through its base although its own
        // type is not registered.
        EXPECT_EQ(two.getComponent<Round>(), &unlisted);
        Tagged* t = one.getComponent<Tagged>();
        // The cast moves the pointer to the Tagged part, the address the lookup must return. It is
        // an ASSERT so that mark is not read through a wrong or null pointer.
        ASSERT_EQ(t, static_cast<Tagged*>(&marked));
        EXPECT_EQ(t->mark, 7);
        EXPECT_EQ(two.getComponent<Tagged>(), nullptr);
        EXPECT_EQ(one.getComponent<Component>(), &round);
        std::vector<Shape*> shapes;
        two.getComponents(shapes);
        EXPECT_EQ(shapes, (std::vector<Shape*>{&square, &unlisted}));
    }
    // A clone is looked up the same way as the original.
    GameObject* copy = tw.world().instantiate(one);
    ASSERT_NE(copy, nullptr);
    Tagged* t = copy->getComponent<Tagged>();
    ASSERT_NE(t, nullptr);
    // Going from the copy's Marked to its Tagged part must end at the address the direct lookup
    // gave.
    EXPECT_EQ(dynamic_cast<Tagged*>(copy->getComponent<Marked>()), t);
    EXPECT_NE(copy->getComponent<Round>(), &round);
}
