/*
 * Steps a world frame by frame and checks how textshow types a briefing. The fixture fills
 * textComp with texts that already hold their full wording; a test then stores a mission number,
 * and the component retypes the chosen text from its first character. The number has to be stored
 * before the first step, because that step already shows one character.
 */
#include "level/textshow.h"

#include <gtest/gtest.h>

#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

struct Briefing {
    eng::test::TestWorld tw;
    textshow* ts = nullptr;
    std::vector<eng::Text*> texts;

    explicit Briefing(std::vector<std::string> briefings) {
        ts = &tw.object("Briefing").addComponent<textshow>();
        for (size_t k = 0; k < briefings.size(); ++k) {
            eng::Text& t = tw.object("Text" + std::to_string(k)).addComponent<eng::Text>();
            t.text = briefings[k];
            texts.push_back(&t);
            ts->textComp.push_back(&t);
        }
    }
};

TEST(textshowTest, TypesTheCurrentMissionLetterByLetter) {
    Briefing b({"first", "abcdefghij"});
    eng::prefs().setInt(keys::Level, 2);
    b.tw.step();
    EXPECT_EQ(b.ts->message, "abcdefghij");
    EXPECT_EQ(b.texts[1]->text, "a");
    EXPECT_EQ(b.texts[0]->text, "first");

    // Each letter waits one frame and then 0.2 s (12 frames): 13 frames per letter.
    b.tw.step(13 * 9 - 2);
    // Letter n appears at frame 1 + 13 * (n - 1), so the ninth comes at 105 and the tenth at 118.
    // This is frame 116; three more steps reach 119.
    EXPECT_EQ(b.texts[1]->text, "abcdefghi");
    b.tw.step(3);
    EXPECT_EQ(b.texts[1]->text, "abcdefghij");
    b.tw.step(100);
    EXPECT_EQ(b.texts[1]->text, "abcdefghij");  // typed once
}

TEST(textshowTest, TypesWholeCharactersOfAChineseBriefing) {
    Briefing b({"狼来了"});
    eng::prefs().setInt(keys::Level, 1);
    b.tw.step();
    // Each of these characters takes three bytes in UTF-8, so typing byte by byte would show a
    // broken one here.
    EXPECT_EQ(b.texts[0]->text, "狼");
    b.tw.step(13);
    EXPECT_EQ(b.texts[0]->text, "狼来");
}

TEST(textshowTest, BriefingNumberComesFromLevelThenCurrentLevel) {
    struct Case {
        int level;
        int currentLevel;
        int typedEntry;  // -1: nothing is typed
    };
    // The entry is the number minus one. CurrentLevel counts when Level is 0, and 3 lies past the
    // two texts.
    const Case cases[] = {{0, 0, -1}, {1, 0, 0}, {2, 1, 1}, {0, 2, 1}, {3, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.currentLevel));
        Briefing b({"one", "two"});
        eng::prefs().setInt(keys::Level, c.level);
        eng::prefs().setInt(keys::CurrentLevel, c.currentLevel);
        b.tw.step();
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(b.texts[static_cast<size_t>(k)]->text.size(), k == c.typedEntry ? 1u : 3u);
        EXPECT_EQ(b.ts->i, c.typedEntry >= 0 ? 1 : 0);
    }
}

}  // namespace
}  // namespace prowl
