/*
 * Hands made-up death records to a bare FailCause, with no world behind it, and compares the title
 * it returns.
 */
#include "level/FailCause.h"

#include <gtest/gtest.h>

#include "level/StatusC.h"

namespace prowl {
namespace {

// "HoneyBadger" is split before its inner capital. A creature without a name gets a title that
// mentions none, and None reads the same as Fall.
TEST(FailCauseTest, TheTitleNamesTheCause) {
    const FailCause panel;
    const struct {
        DeathCause cause;
        const char* killer;
        const char* title;
    } cases[] = {
        {DeathCause::Creature, "Hyena", "The Hyena got you!"},
        {DeathCause::Creature, "HoneyBadger", "The Honey Badger got you!"},
        {DeathCause::Creature, "", "Beaten in a fight!"},
        {DeathCause::Hazard, "", "The thorns got you!"},
        {DeathCause::Poison, "", "Poisoned by the bog!"},
        {DeathCause::Fall, "", "You fell!"},
        {DeathCause::None, "", "You fell!"},
    };
    for (const auto& c : cases) {
        DeathRecord d;
        d.cause = c.cause;
        d.killerName = c.killer;
        EXPECT_EQ(panel.textFor(d), c.title) << c.killer;
    }
}

}  // namespace
}  // namespace prowl
