// Frame order, lifecycle and object references of the engine core.
#include <gtest/gtest.h>

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "tests/support/CoreTestWorld.h"

using namespace eng;

namespace {

// One shared log for components and systems, so their relative order can be compared. Tests clear
// it before the part they look at.
std::vector<std::string> gEvents;

// Writes each lifecycle call to the shared log under its label, and starts an endless sequence
// from start to show where in the frame sequences resume.
class Recorder : public Component {
public:
    // Read at the time of each call. On a live object awake and enable run inside addComponent,
    // before the caller can change the label, so they are logged as "r".
    std::string label = "r";
    void awake() override { gEvents.push_back(label + ".awake"); }
    void onEnable() override { gEvents.push_back(label + ".enable"); }
    void start() override {
        gEvents.push_back(label + ".start");
        startRoutine(seq());
    }
    void fixedUpdate() override { gEvents.push_back(label + ".fixed"); }
    void update() override { gEvents.push_back(label + ".update"); }
    void lateUpdate() override { gEvents.push_back(label + ".late"); }
    void onGUI() override { gEvents.push_back(label + ".gui"); }
    void onDisable() override { gEvents.push_back(label + ".disable"); }
    void onDestroy() override { gEvents.push_back(label + ".destroy"); }
    // Waits before it logs, so the frame that starts it shows no entry. It has no end of its own
    // and runs until its object goes.
    Routine seq() {
        for (;;) {
            co_await NextFrame();
            gEvents.push_back(label + ".seq");
        }
    }
};

// Refers to an object and to a component, the two kinds of reference that cloning and destruction
// have to handle.
class Holder : public Component {
public:
    Ref<GameObject> other;
    Ref<Holder> peer;
    int value = 3;
};

// Counts how far its sequence has come: 1 on starting, then one more after each second of waiting.
class Waiter : public Component {
public:
    int steps = 0;
    void start() override { startRoutine(run()); }
    Routine run() {
        ++steps;
        co_await Seconds(1.f);
        ++steps;
        co_await Seconds(1.f);
        ++steps;
    }
};

}  // namespace

PROWL_COMPONENT(Recorder) { r.field<&Recorder::label>("label"); }
PROWL_COMPONENT(Holder) {
    r.field<&Holder::other>("other");
    r.field<&Holder::peer>("peer");
    r.field<&Holder::value>("value");
}
PROWL_COMPONENT(Waiter) {}

TEST(Lifecycle, FrameOrderFromAwakeToDestroy) {
    // The frame lasts exactly one fixed step, so each frame has a single fixed update.
    test::CoreTestWorld tw(0.02f);
    gEvents.clear();
    GameObject& o = tw.object("a");
    o.addComponent<Recorder>();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r.awake", "r.enable"}));
    gEvents.clear();
    tw.step();
    // Start, one fixed step (0.02 s), update, the new sequence waits for the next frame,
    // late, GUI.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r.start", "r.fixed", "r.update", "r.late", "r.gui"}));
    gEvents.clear();
    tw.step();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r.fixed", "r.update", "r.seq", "r.late", "r.gui"}));
    gEvents.clear();
    // Destruction waits for the end of the frame: the object still gets a complete frame, sequence
    // included, before disable and destroy.
    destroy(&o);
    tw.step();
    EXPECT_EQ(gEvents,
              (std::vector<std::string>{"r.fixed", "r.update", "r.seq", "r.late", "r.gui", "r.disable", "r.destroy"}));
}

// A system stands for the engine's services: a bare world runs only the ones it is given,
// each at its point of the frame, after every fixed step for the physics step.
class RecordingSystem final : public WorldSystem {
public:
    void beginFrame(World&) override { gEvents.push_back("sys.begin"); }
    // to_string prints six decimals, so the log shows the step length of 0.02 and not the frame's
    // 0.04.
    void physicsStep(World&, float dt) override { gEvents.push_back("sys.step " + std::to_string(dt)); }
    void beforeUpdate(World&) override { gEvents.push_back("sys.input"); }
    void beforeGui(World&) override { gEvents.push_back("sys.gui"); }
    void endFrame(World&) override { gEvents.push_back("sys.end"); }
    void onSceneUnloaded(World&) override { gEvents.push_back("sys.unloaded"); }
};

TEST(Lifecycle, InstalledSystemsRunAtTheirPointsOfTheFrame) {
    // A frame of 0.04 s holds two fixed steps of 0.02 s, which shows the physics step following
    // each fixed update rather than running once per frame.
    test::CoreTestWorld tw(0.04f);
    tw.world().addSystem(std::make_unique<RecordingSystem>());
    tw.object("a").addComponent<Recorder>();
    // Drops awake and enable, which were logged while the component was being added.
    gEvents.clear();
    tw.step();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"sys.begin", "r.start", "r.fixed", "sys.step 0.020000", "r.fixed",
                                                 "sys.step 0.020000", "sys.input", "r.update", "r.late", "sys.gui",
                                                 "r.gui", "sys.end"}));
    gEvents.clear();
    // Changing the scene needs no further step. Objects are disabled and destroyed first, so a
    // system hears of the unloading once they are gone.
    tw.world().newScene("Next");
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r.disable", "r.destroy", "sys.unloaded"}));
}

TEST(Lifecycle, SpawnedDuringUpdateStartsNextFrame) {
    test::CoreTestWorld tw;
    gEvents.clear();
    struct Spawner : Component {
        bool done = false;
        void update() override {
            // Without this flag every frame would spawn another object.
            if (done) return;
            done = true;
            GameObject& n = world().createObject("late");
            // Awake and enable have already run when the label is set; only the later calls carry
            // "n".
            n.addComponent<Recorder>().label = "n";
        }
    };
    tw.object("s").addComponent<Spawner>();
    tw.step();
    // Awake/enable at once with the default label, nothing else in the frame it was made.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"r.awake", "r.enable"}));
    gEvents.clear();
    tw.step();
    ASSERT_GE(gEvents.size(), 2u);
    // The label is in place by now, and start comes ahead of the new object's first fixed update.
    EXPECT_EQ(gEvents[0], "n.start");
    EXPECT_EQ(gEvents[1], "n.fixed");
}

TEST(Lifecycle, WeakReferencesReadEmptyAfterDestroyAtEndOfFrame) {
    test::CoreTestWorld tw;
    GameObject& a = tw.object("a");
    Holder& h = a.addComponent<Holder>();
    // Refs taken from outside: neither keeps its target alive, and the component's goes empty
    // together with its object's.
    Ref<GameObject> ra(&a);
    Ref<Holder> rh(&h);
    destroy(&a);
    EXPECT_TRUE(ra);  // still there until the frame ends
    EXPECT_EQ(find("a"), &a);
    tw.step();
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rh);
    EXPECT_EQ(find("a"), nullptr);
}

TEST(Lifecycle, DelayedDestroyUsesScaledTime) {
    test::CoreTestWorld tw(0.1f);
    GameObject& a = tw.object("a");
    Ref<GameObject> ra(&a);
    // Four steps of 0.1 s make 0.4 s, short of the delay. The 20 steps at time scale 0 add
    // nothing, and two more at normal scale pass 0.5 s.
    destroy(&a, 0.5f);
    tw.step(4);
    EXPECT_TRUE(ra);
    world().time().timeScale = 0;
    tw.step(20);
    EXPECT_TRUE(ra);
    world().time().timeScale = 1;
    tw.step(2);
    EXPECT_FALSE(ra);
}

TEST(Lifecycle, CloneRemapsInternalReferencesAndKeepsOutsideOnes) {
    test::CoreTestWorld tw;
    GameObject& outside = tw.object("outside");
    // Inert objects serve as the template: they are not live, and a look-up by name does not
    // return them.
    GameObject& root = world().createInert("T");
    GameObject& child = world().createInert("Child");
    child.transform().setParent(&root.transform());
    Holder& hr = root.addComponent<Holder>();
    Holder& hc = child.addComponent<Holder>();
    // Two references stay inside the template, one to an object and one to a component, and the
    // third points outside it. Only the first two may change in the copy.
    hr.other = &child;
    hr.peer = &hc;
    hc.other = &outside;
    hc.value = 7;
    GameObject* copy = world().instantiate(root, {1, 2, 3}, Quat::identity());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isLive());
    EXPECT_FALSE(root.isLive());
    auto* ch = copy->transform().find("Child");
    ASSERT_TRUE(ch);
    auto* chr = copy->getComponent<Holder>();
    // The copy must point to its own child; a reference to the template's child would tie the two
    // together.
    EXPECT_EQ(chr->other.get(), &ch->gameObject());
    EXPECT_EQ(chr->peer.get(), ch->gameObject().getComponent<Holder>());
    EXPECT_EQ(ch->gameObject().getComponent<Holder>()->other.get(), &outside);
    EXPECT_EQ(ch->gameObject().getComponent<Holder>()->value, 7);
    EXPECT_EQ(copy->transform().position(), Vec3(1, 2, 3));
    // Templates are never found.
    EXPECT_EQ(find("T"), copy);
}

TEST(Lifecycle, SequencesHoldAtTimeScaleZeroAndEndOnDeactivation) {
    test::CoreTestWorld tw(0.1f);
    GameObject& a = tw.object("a");
    Waiter& w = a.addComponent<Waiter>();
    tw.step();
    // start ran the sequence as far as its first wait.
    EXPECT_EQ(w.steps, 1);
    world().time().timeScale = 0;
    tw.step(30);
    EXPECT_EQ(w.steps, 1);
    world().time().timeScale = 1;
    // 10 steps of 0.1 s cover the first wait of 1 s but not the second.
    tw.step(10);
    EXPECT_EQ(w.steps, 2);
    // Disabling the component alone does not end it.
    w.setEnabled(false);
    tw.step(10);
    EXPECT_EQ(w.steps, 3);

    GameObject& b = tw.object("b");
    Waiter& wb = b.addComponent<Waiter>();
    tw.step();
    EXPECT_EQ(wb.steps, 1);
    // Switching off the object ends the sequence, unlike disabling the component. start does not
    // run a second time either, so 3 s later the count is still 1.
    b.setActive(false);
    b.setActive(true);  // reactivating does not revive the old sequence
    tw.step(30);
    EXPECT_EQ(wb.steps, 1);
}

TEST(Lifecycle, FindByTagAndTypeSkipInactive) {
    test::CoreTestWorld tw;
    GameObject& a = tw.object("a");
    GameObject& b = tw.object("b");
    a.setTag("Enemy");
    b.setTag("Enemy");
    b.addComponent<Holder>();
    // Both match and the first one made is returned; once it is inactive the search passes on to
    // the next.
    EXPECT_EQ(findWithTag("Enemy"), &a);
    a.setActive(false);
    EXPECT_EQ(findWithTag("Enemy"), &b);
    std::vector<GameObject*> all;
    findAllWithTag("Enemy", all);
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(findObjectOfType<Holder>(), b.getComponent<Holder>());
    b.setActive(false);
    // A component on an inactive object is not found, just like the object itself.
    EXPECT_EQ(findObjectOfType<Holder>(), nullptr);
}

TEST(Lifecycle, ActivatingAParentWakesInactiveChildrenOnlyWhenTheyAreActive) {
    test::CoreTestWorld tw;
    gEvents.clear();
    // Built inert, so the label can be set before awake runs and the events read "c".
    GameObject& p = world().createInert("p");
    GameObject& c = world().createInert("c");
    c.transform().setParent(&p.transform());
    c.addComponent<Recorder>().label = "c";
    // Done before commit: the child is active itself, but an inactive parent keeps it from waking
    // when both become live.
    p.setActive(false);
    world().commit(p);
    EXPECT_TRUE(gEvents.empty());
    p.setActive(true);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"c.awake", "c.enable"}));
    gEvents.clear();
    p.setActive(false);
    // Only the parent was switched, yet the child is disabled with it. It is not destroyed, and
    // awake is not repeated.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"c.disable"}));
}

TEST(Lifecycle, SendMessageReachesEveryComponentWithTheMethod) {
    test::CoreTestWorld tw;
    struct Hit : Component {
        int got = 0;
        void Flinch(Vec3 d) { got += static_cast<int>(d.x); }
    };
    // A static initializer runs once per process, so the type is registered a single time even if
    // the test is repeated.
    static bool reg = [] {
        TypeBuilder<Hit>(registerComponentType<Hit>("TestHit")).method<&Hit::Flinch>("Flinch");
        return true;
    }();
    (void)reg;
    GameObject& a = tw.object("a");
    Hit& h1 = a.addComponent<Hit>();
    Hit& h2 = a.addComponent<Hit>();
    a.addComponent<Holder>();
    // Returns how many components took the message: the two Hits, while Holder has no such method.
    // Each adds the 2 from x, making 4 together.
    EXPECT_EQ(a.sendMessage("Flinch", Vec3{2, 0, 0}), 2);
    EXPECT_EQ(h1.got + h2.got, 4);
    EXPECT_EQ(a.sendMessage("Nobody"), 0);
}

namespace {

// Starts a stepping sequence from the hook it is told to, and records the frame of each step.
class Stepper : public Component {
public:
    // Outside means the test starts the sequence itself between frames; Sequence means it is
    // started by another sequence.
    enum class From { Update, LateUpdate, Outside, Sequence };
    From from = From::Update;
    bool zeroSeconds = false;  // waits Seconds(0) instead of NextFrame
    bool armed = false;
    std::vector<int64_t> frames;
    Component* victim = nullptr;  // its sequences are stopped by this one's first step

    void update() override { fire(From::Update); }
    void lateUpdate() override { fire(From::LateUpdate); }
    void fire(From at) {
        // A sequence that starts another is itself started from update.
        if (!armed || from == From::Outside || at != (from == From::LateUpdate ? From::LateUpdate : From::Update))
            return;
        // Cleared before starting, so later frames do not start a second sequence.
        armed = false;
        startRoutine(from == From::Sequence ? outer() : steps());
    }
    // Passes one frame before starting the steps, which is why they begin one frame later than in
    // the other cases.
    Routine outer() {
        co_await NextFrame();
        startRoutine(steps());
    }
    // The first step runs within startRoutine itself, up to the first wait, so its frame is
    // recorded at once.
    Routine steps() {
        for (int k = 0; k < 3; ++k) {
            frames.push_back(time().frameCount);
            // Repeated at each step once a victim is set; stopping a component that has no
            // sequences left changes nothing.
            if (victim) victim->stopAllRoutines();
            if (zeroSeconds) co_await Seconds(0);
            else co_await NextFrame();
        }
    }
};

}  // namespace

PROWL_COMPONENT(Stepper) {}

TEST(Lifecycle, SequencesResumeTheFrameAfterTheyWaitWhereverTheyStart) {
    using From = Stepper::From;
    // Two ways of waiting times four starting places. Seconds(0) must behave like NextFrame and
    // not resume within the same frame.
    for (bool zero : {false, true}) {
        for (From from : {From::Update, From::LateUpdate, From::Outside, From::Sequence}) {
            SCOPED_TRACE(testing::Message() << "from " << int(from) << (zero ? ", Seconds(0)" : ", NextFrame"));
            test::CoreTestWorld tw;
            Stepper& s = tw.object("s").addComponent<Stepper>();
            s.from = from;
            s.zeroSeconds = zero;
            // Brings the frame count to 3 before anything starts, which is the base for the
            // expected numbers.
            tw.step(3);
            s.armed = true;
            if (from == From::Outside) s.startRoutine(s.steps());
            tw.step(5);
            // Started in frame 4 (outside a frame: after frame 3), or one frame later from a sequence.
            const int64_t first = from == From::Outside ? 3 : from == From::Sequence ? 5 : 4;
            // Steps come in consecutive frames wherever the sequence began: from update 4, 5, 6
            // and from another sequence 5, 6, 7. One started in late update must not skip a frame
            // or run twice in one.
            EXPECT_EQ(s.frames, (std::vector<int64_t>{first, first + 1, first + 2}));
        }
    }
}

TEST(Lifecycle, SequenceStoppedEarlierInTheSamePassDoesNotResume) {
    test::CoreTestWorld tw;
    Stepper& stopper = tw.object("stopper").addComponent<Stepper>();
    Stepper& victim = tw.object("victim").addComponent<Stepper>();
    tw.step();
    // The order matters: this sequence has to come before the victim's. Its first step runs here,
    // while no victim is set, so nothing is stopped yet.
    stopper.startRoutine(stopper.steps());  // first in the list
    stopper.victim = &victim;
    victim.startRoutine(victim.steps());
    // The victim has taken its first step and is waiting for the next frame.
    ASSERT_EQ(victim.frames.size(), 1u);
    tw.step(3);  // the stopper's next step stops the victim's, due in the same pass
    // Still one step: being due in that pass is not enough once it has been stopped. The stopper
    // itself goes on to finish all three.
    EXPECT_EQ(victim.frames.size(), 1u);
    EXPECT_EQ(stopper.frames.size(), 3u);
}
