// The fixed history ring: oldest first, the oldest written over once full, and no new
// storage after the first record (a slot's string keeps its buffer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Ring.h"

using namespace eng;

TEST(Ring, KeepsTheLastRecordsOldestFirstAndReusesItsSlots) {
    Ring<std::string, 3> ring;
    EXPECT_TRUE(ring.empty());
    const std::string longName(40, 'x');  // beyond a string's inline room
    const struct {
        int pushed;
        std::vector<std::string> held;
    } cases[] = {
        {1, {"0"}},
        {3, {"0", "1", "2"}},
        {4, {"1", "2", "3"}},
        {8, {"5", "6", "7"}},
    };
    int pushed = 0;
    for (const auto& c : cases) {
        for (; pushed < c.pushed; ++pushed) ring.push(std::to_string(pushed));
        std::vector<std::string> held(ring.begin(), ring.end());
        EXPECT_EQ(held, c.held) << "after " << c.pushed;
        EXPECT_EQ(ring.front(), c.held.front());
        EXPECT_EQ(ring.back(), c.held.back());
        EXPECT_EQ(ring[1 % ring.size()], c.held[1 % c.held.size()]);
    }
    // Writing in place: once every slot has held a long name, later ones reuse the buffers.
    for (int i = 0; i < 3; ++i) ring.next() = longName;
    const char* buffers[] = {ring[0].data(), ring[1].data(), ring[2].data()};
    for (int i = 0; i < 3; ++i) {
        const std::string name(longName.size(), char('a' + i));
        ring.next() = name;  // copied into the slot, as the players record a clip's name
    }
    EXPECT_EQ(ring[0].data(), buffers[0]);
    EXPECT_EQ(ring[2].data(), buffers[2]);
    EXPECT_EQ(ring.back(), std::string(40, 'c'));
    ring.clear();
    EXPECT_EQ(ring.size(), 0u);
}
