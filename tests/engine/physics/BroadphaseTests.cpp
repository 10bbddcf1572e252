// The broad phase on its own, against a plain list of boxes: crowds that fill blocks
// with many items, entries moving, growing into the large list and back, leaving and
// coming again, so item runs move, get squeezed and the block table is rebuilt.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "engine/physics/Broadphase.h"

namespace eng::phys {
namespace {

struct Shadow {
    Aabb box;
    uint32_t tag, id;
};

struct Crowd {
    explicit Crowd(float cellSize) : broad(cellSize, 64), rng(99) {}

    Aabb randomBox(Vec3 centre, float maxHalf) {
        Vec3 h{rng.range(0.05f, maxHalf), rng.range(0.05f, maxHalf), rng.range(0.05f, maxHalf)};
        return {centre - h, centre + h};
    }
    Vec3 randomPoint(float half) { return {rng.range(-half, half), rng.range(-6.f, 6.f), rng.range(-half, half)}; }

    void put(uint32_t slot, const Aabb& box) {
        Shadow s{box, uint32_t(rng.range(0, 1 << 20)), slot * 7 + 1};
        broad.update(slot, box, s.tag, s.id);
        live[slot] = s;
    }
    void erase(uint32_t slot) {
        broad.erase(slot);
        live.erase(slot);
    }
    void retag(uint32_t slot) {
        auto it = live.find(slot);
        if (it == live.end()) return;
        it->second.tag ^= 0x5A5A;
        broad.setTag(slot, it->second.tag);
    }
    // One round: most entries walk a few metres (many into other blocks), some become
    // huge or small again, some leave and some come back.
    void churn(float half) {
        for (auto& [slot, s] : std::map<uint32_t, Shadow>(live)) {
            int roll = rng.range(0, 20);
            if (roll == 0) {
                erase(slot);
            } else if (roll == 1) {
                put(slot, randomBox(randomPoint(half), 60.f));  // mostly large-list sized
            } else if (roll == 2) {
                retag(slot);
            } else {
                Vec3 c = (s.box.min + s.box.max) * 0.5f + Vec3{rng.range(-9.f, 9.f), 0, rng.range(-9.f, 9.f)};
                put(slot, randomBox(c, 1.5f));
            }
        }
        for (uint32_t slot = 0; slot < kSlots; ++slot)
            if (!live.count(slot) && rng.range(0, 3) == 0) put(slot, randomBox(randomPoint(half), 1.5f));
    }

    // Everyone to a random place within `half`: gathering into a few blocks grows their
    // runs many times over, scattering again leaves those runs mostly empty.
    void scatter(float half) {
        for (auto& [slot, s] : std::map<uint32_t, Shadow>(live)) put(slot, randomBox(randomPoint(half), 1.5f));
    }

    // Every reported entry once, with its current box, tag and id, and exactly those overlapping.
    void checkQuery(const Aabb& q) const {
        std::vector<uint32_t> got;
        broad.query(q, [&](const Broadphase::Ref& r) {
            got.push_back(r.slot);
            auto it = live.find(r.slot);
            ASSERT_NE(it, live.end()) << "slot " << r.slot << " was erased";
            EXPECT_EQ(r.tag, it->second.tag);
            EXPECT_EQ(r.id, it->second.id);
            EXPECT_EQ(std::memcmp(&r.box, &it->second.box, sizeof(Aabb)), 0);
        });
        std::sort(got.begin(), got.end());
        EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "an entry came twice";
        std::vector<uint32_t> expect;
        for (const auto& [slot, s] : live)
            if (s.box.overlaps(q)) expect.push_back(slot);
        EXPECT_EQ(got, expect);
    }
    // A ray reports, at most once each, every entry whose box it enters within maxT.
    void checkRay(Vec3 o, Vec3 d, float maxT) const {
        std::vector<uint32_t> got;
        broad.raycast(o, d, maxT, [&](const Broadphase::Ref& r, float&) { got.push_back(r.slot); });
        std::sort(got.begin(), got.end());
        EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "an entry came twice";
        RaySlabs slabs(o, d);
        for (const auto& [slot, s] : live) {
            if (slabs.hits(s.box, maxT)) {
                EXPECT_TRUE(std::binary_search(got.begin(), got.end(), slot)) << "missed slot " << slot;
            }
        }
    }

    // The entries a query reports, with their boxes and tags, leaving out one slot.
    std::vector<Shadow> answer(const Aabb& q, uint32_t except) const {
        std::vector<std::pair<uint32_t, Shadow>> got;
        broad.query(q, [&](const Broadphase::Ref& r) {
            if (r.slot != except) got.push_back({r.slot, {r.box, r.tag, r.id}});
        });
        std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Shadow> out;
        for (const auto& g : got) out.push_back(g.second);
        return out;
    }

    static constexpr uint32_t kSlots = 3000;
    Broadphase broad;
    std::map<uint32_t, Shadow> live;
    Random rng;
};

class PhysBroadphase : public ::testing::TestWithParam<float> {};

TEST_P(PhysBroadphase, CrowdsMovingThroughBlocksMatchAPlainList) {
    constexpr float kHalf = 60;  // thousands of entries on 120 m: dozens to a block
    Crowd crowd(GetParam());
    int kept = 0;  // watches that said nothing changed
    for (uint32_t slot = 0; slot < Crowd::kSlots; ++slot)
        crowd.put(slot, crowd.randomBox(crowd.randomPoint(kHalf), 1.5f));
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int q = 0; q < 40; ++q) {
            Vec3 c = crowd.randomPoint(kHalf + 10);
            crowd.checkQuery(crowd.randomBox(c, q % 8 == 0 ? 40.f : 6.f));
            Vec3 d = Vec3{crowd.rng.range(-1.f, 1.f), crowd.rng.range(-0.2f, 0.2f), crowd.rng.range(-1.f, 1.f)};
            if (q % 10 == 0) d = {0, 0, 1};  // axis aligned: two flat axes
            crowd.checkRay(c, d.normalized(), q % 2 ? INFINITY : 50.f);
        }
        // A watch that says nothing changed promises the same answer (but for its own slot)
        // while a few entries walk, leave or come.
        struct Watched {
            Aabb box;
            uint32_t except;
            Broadphase::Watch watch;
            std::vector<Shadow> answer;
        };
        std::vector<Watched> watched;
        for (int q = 0; q < 40; ++q) {
            Aabb box = crowd.randomBox(crowd.randomPoint(kHalf), 3.f);
            uint32_t except = uint32_t(crowd.rng.range(0, int(Crowd::kSlots) - 1));
            watched.push_back({box, except, crowd.broad.watch(box), crowd.answer(box, except)});
        }
        for (int step = 0; step < 30; ++step) {
            uint32_t slot = step % 3 == 0 ? watched[size_t(step) % watched.size()].except
                                          : uint32_t(crowd.rng.range(0, int(Crowd::kSlots) - 1));
            if (step % 7 == 6) crowd.erase(slot);
            else crowd.put(slot, crowd.randomBox(crowd.randomPoint(kHalf), 1.5f));
            for (const Watched& w : watched) {
                if (crowd.broad.changedSince(w.watch, w.except)) continue;
                ++kept;
                std::vector<Shadow> now = crowd.answer(w.box, w.except);
                ASSERT_EQ(now.size(), w.answer.size());
                for (size_t i = 0; i < now.size(); ++i)
                    EXPECT_EQ(std::memcmp(&now[i], &w.answer[i], sizeof(Shadow)), 0);
            }
        }
        if (round % 4 == 1) crowd.scatter(10);
        else if (round % 4 == 2) crowd.scatter(kHalf);
        else crowd.churn(kHalf);
        if (HasFatalFailure() || HasFailure()) return;
    }
    EXPECT_GT(kept, 100);
}

INSTANTIATE_TEST_SUITE_P(CellSizes, PhysBroadphase, ::testing::Values(1.f, 4.f));

TEST(PhysBroadphaseEdges, BoxesBeyondAnyGridAreHandled) {
    Broadphase broad;
    broad.insert(0, {{-1, -1, -1}, {1, 1, 1}}, 3, 10);
    broad.insert(1, {{1e9f, 0, 0}, {1e9f + 1, 1, 1}}, 4, 11);                   // clamped to the grid's edge
    broad.insert(2, {{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}}, 5, 12);  // more cells than 64 bits count
    broad.erase(2);
    std::vector<uint32_t> got;
    auto collect = [&](const Broadphase::Ref& r) { got.push_back(r.id); };
    broad.query({{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}}, collect);  // more blocks than 64 bits count
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<uint32_t>{10, 11}));
    got.clear();
    float nan = std::nanf("");
    broad.query({{nan, nan, nan}, {nan, nan, nan}}, collect);  // must not hang or crash; a NaN box overlaps nothing
    EXPECT_TRUE(got.empty());
    EXPECT_THROW(broad.insert(Broadphase::kMaxSlots, {{0, 0, 0}, {1, 1, 1}}), std::length_error);
}

// What moves a watch: changes of other entries reaching its box, in the blocks it covers
// or in the large list; never the watching entry's own, nor anything elsewhere.
TEST(PhysBroadphaseWatch, CountsOthersReachingItsBoxOnly) {
    struct Case {
        const char* name;
        void (*change)(Broadphase& b);
        bool changed;
    };
    const Aabb self{{-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}}, near{{1, 0, 1}, {2, 1, 2}};
    static const Aabb kSameBlock{{10, 0, 10}, {11, 1, 11}}, kFar{{100, 0, 100}, {101, 1, 101}};
    static const auto kWalkInBlock = [](Broadphase& b, int times) {
        for (int i = 0; i < times; ++i) b.update(4, kSameBlock.expanded(0.01f * float(i + 1)), 5, 5);
    };
    const Case cases[] = {
        {"own moves",
         [](Broadphase& b) {
             b.update(0, {{-0.4f, 0, -0.5f}, {0.6f, 2, 0.5f}}, 1, 1);
         },
         false},
        {"own move to another block",
         [](Broadphase& b) {
             b.update(0, {{100, 0, 102}, {101, 2, 103}}, 1, 1);
         },
         false},
        {"a far entry moves",
         [](Broadphase& b) {
             b.update(2, {{100, 0, 101}, {101, 1, 102}}, 3, 3);
         },
         false},
        {"an entry of the block moves away from the box", [](Broadphase& b) { kWalkInBlock(b, 3); }, false},
        {"a neighbour set to its own box",
         [](Broadphase& b) {
             b.update(1, {{1, 0, 1}, {2, 1, 2}}, 2, 2);
         },
         false},
        {"a neighbour moves",
         [](Broadphase& b) {
             b.update(1, {{1.2f, 0, 1}, {2.2f, 1, 2}}, 2, 2);
         },
         true},
        {"a neighbour is retagged", [](Broadphase& b) { b.setTag(1, 9); }, true},
        {"a neighbour leaves", [](Broadphase& b) { b.erase(1); }, true},
        {"a neighbour leaves the box",
         [](Broadphase& b) {
             b.update(1, {{5, 0, 5}, {6, 1, 6}}, 2, 2);
         },
         true},
        {"a far entry walks in",
         [](Broadphase& b) {
             b.update(2, {{1, 0, -1}, {2, 1, 0}}, 3, 3);
         },
         true},
        {"the ground changes",
         [](Broadphase& b) {
             b.update(3, {{-500, -1, -500}, {500, 0.5f, 500}}, 4, 4);
         },
         true},
        {"own move after a neighbour's",
         [](Broadphase& b) {
             b.update(1, {{1.2f, 0, 1}, {2.2f, 1, 2}}, 2, 2);
             b.update(0, {{-0.4f, 0, -0.5f}, {0.6f, 2, 0.5f}}, 1, 1);
         },
         true},
        {"a neighbour's move pushed out of the block's log",
         [](Broadphase& b) {
             b.update(1, {{1.2f, 0, 1}, {2.2f, 1, 2}}, 2, 2);
             kWalkInBlock(b, 40);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Broadphase b;
        b.insert(0, self, 1, 1);
        b.insert(1, near, 2, 2);
        b.insert(2, kFar, 3, 3);
        b.insert(3, {{-500, -1, -500}, {500, 0, 500}}, 4, 4);  // the ground, in the large list
        b.insert(4, kSameBlock, 5, 5);
        Broadphase::Watch w = b.watch(self.expanded(1));
        EXPECT_FALSE(b.changedSince(w, 0));
        c.change(b);
        EXPECT_EQ(b.changedSince(w, 0), c.changed);
    }
}

}  // namespace
}  // namespace eng::phys
