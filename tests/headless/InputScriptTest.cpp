/*
 * Checks the text form of input from both ends: reading scripts into timed events, and applying
 * them to a world while writing down what was applied. Parsing tests cover accepted lines and the
 * message for each refused one. Path tests cover how objects with the same name are told apart.
 * The feed test joins these parts: it drives a world frame by frame, compares the recording word
 * for word and parses it again, so a change to the event format has to keep reader and recorder in
 * step.
 */
#include "app/headless/InputScript.h"

#include <sstream>

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/ui/UI.h"
#include "tests/support/TestWorld.h"

namespace prowl::headless {
namespace {

using Kind = InputEvent::Kind;

TEST(InputScriptTest, ParsesEveryEventAndTiming) {
    std::istringstream in(R"(# a comment
f1 axis Mouse X -0.5
f1 press Fire3      # trailing comment
t0.5 tap Jump
t0.5 hold Fire2 1.25
f40 key p down
f41 release Fire3
f42 click LevelCore/Canvas/Pause Panel/Resume[1]
f43 down Canvas/Eat
f44 up Canvas/Eat
)");
    std::vector<TimedEvent> events;
    std::string error;
    ASSERT_TRUE(parseInputScript(in, "s.txt", events, error)) << error;
    // Ten lines, of which the first is only a comment, leave nine events.
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(*events[0].frame, 1);
    EXPECT_EQ(events[0].event.kind, Kind::Axis);
    // The axis name holds a space, so only the last word of the line is the number.
    EXPECT_EQ(events[0].event.name, "Mouse X");
    EXPECT_EQ(events[0].event.value, -0.5f);
    // An event timed in seconds leaves frame empty, so code must test it before using it.
    EXPECT_FALSE(events[2].frame);
    EXPECT_EQ(events[2].seconds, 0.5);
    EXPECT_EQ(events[3].event.kind, Kind::Hold);
    // For a hold, value is the length in seconds.
    EXPECT_EQ(events[3].event.value, 1.25f);
    EXPECT_EQ(events[4].event.kind, Kind::KeyDown);
    EXPECT_EQ(events[6].event.kind, Kind::Click);
    EXPECT_EQ(events[6].event.name, "LevelCore/Canvas/Pause Panel/Resume[1]");
    EXPECT_EQ(events[8].event.kind, Kind::PointerUp);
}

TEST(InputScriptTest, BadLinesAreNamed) {
    // Messages are matched in part. Numbers are tested at the edges of their types: 1e999 is too
    // large for a double, 1e39 fits a double but not a float. The byte cases are an encoded
    // surrogate, a sequence cut short and an overlong form.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"f0 press Fire3", "s.txt:1: frame numbers start at 1"},
        {"x5 press Fire3", "s.txt:1: expected f<frame>"},
        {"f2x press Fire3", "expected f<frame>"},
        {"f1 jump", "unknown event 'jump'"},
        {"f1 axis Horizontal", "axis wants a name and a number"},
        {"f1 axis Horizontal fast", "axis wants a number"},
        {"f1 hold Fire3 -1", "non-negative"},
        {"f1 press", "press wants a name"},
        {"f1 key p sideways", "key wants a name and down or up"},
        {"\n\nf9 press Fire3\nf3 release Fire3", "s.txt:4: events must be in time order"},
        // A bad time is an error on its line, never an event at time 0.
        {"f1 tap Jump\nx tap Jump", "s.txt:2: expected f<frame> or t<seconds>, got 'x'"},
        {"f tap Jump", "expected f<frame>"},
        {"t tap Jump", "expected f<frame>"},
        {"f+5 tap Jump", "expected f<frame>"},
        {"f99999999999999999999 tap Jump", "expected f<frame>"},
        {"tnan tap Jump", "expected f<frame>"},
        {"tinf tap Jump", "expected f<frame>"},
        {"t1e999 tap Jump", "expected f<frame>"},
        {"t0x10 tap Jump", "expected f<frame>"},
        {"t-1 tap Jump", "time must not be negative"},
        {"f1 axis Horizontal nan", "axis wants a number, got 'nan'"},
        {"f1 axis Horizontal 1e39", "axis wants a number"},
        {"f1 hold Fire2 0x1p3", "hold wants a number"},
        // Names and values reach traces and recordings, which are UTF-8 text.
        {"f1 press Fire3\nf2 host AdSuccessCallBack \xed\xa0\x80", "s.txt:2: not UTF-8 text"},
        {"f1 press \xc3", "s.txt:1: not UTF-8 text"},
        {"f1 press \xc0\xaf", "not UTF-8 text"},
        {"f1 host AdSuccessCallBack a\x01b", "s.txt:1: holds a control character"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        std::vector<TimedEvent> events;
        std::string error;
        EXPECT_FALSE(parseInputScript(in, "s.txt", events, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(InputScriptTest, PathsNameSiblingsOfTheSameNameByIndex) {
    eng::test::TestWorld tw;
    eng::GameObject& a = tw.object("Canvas");
    eng::GameObject& b = tw.object("Canvas");
    eng::GameObject& b0 = tw.object("Button");
    eng::GameObject& b1 = tw.object("Button");
    b0.transform().setParent(&b.transform(), false);
    b1.transform().setParent(&b.transform(), false);
    EXPECT_EQ(objectPath(a), "Canvas");
    // The first of several siblings has no index and the second gets [1], at each level of the
    // path.
    EXPECT_EQ(objectPath(b1), "Canvas[1]/Button[1]");
    for (eng::GameObject* o : {&a, &b, &b0, &b1}) EXPECT_EQ(resolvePath(tw.world(), objectPath(*o)), o);
    EXPECT_EQ(resolvePath(tw.world(), "Canvas[2]"), nullptr);
    // Without an index "Canvas" means the first one, which has no children; the buttons are under
    // the second.
    EXPECT_EQ(resolvePath(tw.world(), "Canvas/Button"), nullptr);
}

// What a feed applies reaches the game, and its recording, read back, applies the same.
TEST(InputScriptTest, FeedRecordsWhatItAppliedAndTheRecordingReplays) {
    eng::test::TestWorld tw;
    int clicks = 0;
    // Counts through a pointer to the test's own variable, so the count can be read without
    // finding the component again.
    struct Counter : eng::Component {
        int* n = nullptr;
        void onPointerDown() override { ++*n; }
    };
    eng::GameObject& control = tw.object("Eat");
    control.addComponent<Counter>().n = &clicks;

    std::ostringstream rec;
    InputFeed feed(tw.world());
    feed.setRecording(&rec);
    // Holds a repeated axis value, a tap, a pointer press, and a hold timed in seconds, each of
    // which the recording has to treat in its own way.
    std::istringstream in("f1 axis Vertical 1\nf1 axis Vertical 1\nf1 tap Fire3\nf2 down Eat\nt0.05 hold Jump 0.05\n");
    std::vector<TimedEvent> script;
    std::string error;
    ASSERT_TRUE(parseInputScript(in, "s", script, error)) << error;
    // applyDue() moves this index past the events it has used, so it must live across the frames.
    size_t next = 0;
    bool firePressedOnFrame1 = false, fireReleasedOnFrame2 = false;
    for (int64_t f = 1; f <= 8; ++f) {
        // The order matters: the feed learns the frame and time, then applies what is due, and
        // only then does the world step, so the game sees the input in that same frame.
        feed.beginFrame(f, tw.world().time().unscaledTime);
        feed.applyDue(script, next);
        tw.step();
        // Pressed and released are true for a single frame, so they are read inside the loop.
        if (f == 1) firePressedOnFrame1 = eng::touch().buttonDown("Fire3");
        if (f == 2) fireReleasedOnFrame2 = eng::touch().buttonUp("Fire3");
    }
    EXPECT_TRUE(firePressedOnFrame1);
    EXPECT_TRUE(fireReleasedOnFrame2);
    EXPECT_EQ(clicks, 1);
    // The second "Vertical 1" changes nothing and is left out. The tap becomes a press and a
    // release one frame later, and the hold at 0.05 s becomes a press in frame 4 and a release in
    // frame 7, so a replay depends on frames alone.
    EXPECT_EQ(rec.str(), "f1 axis Vertical 1\nf1 press Fire3\nf2 release Fire3\nf2 down Eat\n"
                         "f4 press Jump\nf7 release Jump\n");

    std::istringstream back(rec.str());
    std::vector<TimedEvent> replay;
    ASSERT_TRUE(parseInputScript(back, "rec", replay, error)) << error;
    EXPECT_EQ(replay.size(), 6u);
}

// A '#' starts a comment only outside a quoted value, so a recorded host answer that holds one
// reads back whole.
TEST(InputScriptTest, QuotedTextKeepsItsHash) {
    // The first hash is inside quotes and stays; the second starts a comment, and the next line is
    // nothing but a comment, so one event is left.
    std::istringstream in("f1 host AdSuccessCallBack \"a # b\"  # the answer\n# f2 tap Jump\n");
    std::vector<TimedEvent> script;
    std::string error;
    ASSERT_TRUE(parseInputScript(in, "s", script, error)) << error;
    ASSERT_EQ(script.size(), 1u);
    EXPECT_EQ(script[0].event.text, "a # b");
}

}  // namespace
}  // namespace prowl::headless
