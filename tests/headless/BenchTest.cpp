// The runner as a test bench, run the way a person runs it (command line in, output and exit
// status out) on a small scene: every staging event and watch form, the errors, the logs, and
// the example scripts of docs/examples on the game's own content.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/headless/Runner.h"
#include "engine/components/Animator.h"
#include "engine/components/AudioSource.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "engine/gui/Gui.h"
#include "engine/host/HostActivity.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"

namespace prowl::headless {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A component with one field, method and static of each kind the bench handles; it shows
// what reached it through its fields, the keyboard it reads and a label it draws. On the
// object "AndroidObj" it takes the host's advert answers, as the game's bridge does.
class BenchProbe : public eng::Component, public eng::HostReceiver {
public:
    // Shared by the three probes in the scene, unlike the fields below, which each probe holds for
    // itself.
    static inline int hits = 0;

    int count = 0;
    std::string note;
    eng::Vec3 spot{};
    std::string lastHost;
    int keyPresses = 0;
    float zoom = 0;

    void update() override {
        // Counts the frame in which the key goes down, not the frames it is held, so a tap adds
        // one.
        if (eng::keys().keyDown("p")) ++keyPresses;
        zoom = eng::keys().axis("Zoom");
        // Staged values move the object, so the run's "stateHash" sees them.
        transform().setLocalPosition(transform().localPosition() + eng::Vec3{0.001f * float(count + hits), 0, 0});
    }
    // Puts the key count on screen as text, which lets the test check that the "gui" watch reports
    // drawn labels with their rectangle.
    void onGUI() override { eng::gui::label({10, 20, 100, 30}, "keys " + std::to_string(keyPresses)); }

    void Add(int n) { count += n; }
    void Aim(eng::Vec3 v) { spot = v; }
    // Works only on an object that also has an AudioSource, which in the bench scene is
    // AndroidObj. The log line and the sound come from one call, so the log and the audio trace
    // can both be checked at the same frame.
    void Beep() {
        eng::Log::info("probe beep");
        getComponent<eng::AudioSource>()->playOneShot(getComponent<eng::AudioSource>()->clip);
    }
    // Asks for a video through the host; when the host answers, the answer comes back through
    // AdSuccessCallBack and lands in lastHost.
    void AskVideo() { eng::host().call("GameVideo1", {"1"}); }
    void AdSuccessCallBack(std::string id) { lastHost = id; }
    // Names the single host message this receiver takes. Staged answers and the host's own answers
    // both arrive this way.
    bool acceptsHostMessage(std::string_view method) const override { return method == "AdSuccessCallBack"; }
    // Needs an Animator on the same object, so scripts call it on Model. It sets the "go"
    // parameter that the Idle to Walk transition waits for.
    void Go() { getComponent<eng::Animator>()->setBool("go", true); }
    // A negative amount takes coins away, which is how the summary test produces spending.
    void Pay(int coins) { eng::funds().add("coins", coins); }
};

// The strings are the names scripts and watch lists use. Their order matters too: the error tests
// expect lists that begin "fields: count, note" and "methods: Add, Aim", so new entries belong
// after these.
PROWL_COMPONENT(BenchProbe) {
    r.field<&BenchProbe::count>("count");
    r.field<&BenchProbe::note>("note");
    r.field<&BenchProbe::spot>("spot");
    r.field<&BenchProbe::lastHost>("lastHost");
    r.field<&BenchProbe::keyPresses>("keyPresses");
    r.field<&BenchProbe::zoom>("zoom");
    r.method<&BenchProbe::Add>("Add");
    r.method<&BenchProbe::Aim>("Aim");
    r.method<&BenchProbe::Beep>("Beep");
    r.method<&BenchProbe::AskVideo>("AskVideo");
    r.method<&BenchProbe::AdSuccessCallBack>("AdSuccessCallBack");
    r.method<&BenchProbe::Go>("Go");
    r.method<&BenchProbe::Pay>("Pay");
}
PROWL_STATIC(BenchProbe, hits);
// A static outlives the components of a run, and some tests start several runs in one process, so
// the bench needs a way to put hits back to 0.
PROWL_STATICS_RESET(BenchProbe, { BenchProbe::hits = 0; });

// Builds a small content folder for each test and runs the command line against it in this
// process. Each call of run() replaces errText and summary, so a test that compares two runs has
// to copy the first result before it starts the second.
class BenchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("prowl-bench-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id, or a test that was cut short, may have
        // left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "content" / "scenes");
        std::ofstream(dir_ / "content" / "build.json") << R"({"scenes": ["Bench"]})";
        // One half-second sound and a two-state machine. Idle leaves for Walk only when "go" is
        // true, so the state in the trace shows whether a staged call reached the Animator.
        std::ofstream(dir_ / "content" / "resources.json") << R"({
  "sounds": [{"name": "beep", "length": 0.5}],
  "stateMachines": {"Steps": {
    "params": [{"name": "go", "type": "bool"}],
    "layers": [{"name": "Base", "states": [
      {"name": "Idle", "length": 1, "transitions": [{"to": "Walk", "when": [["go", "true"]]}]},
      {"name": "Walk", "length": 2}]}]}}})";
        // Three objects carry a probe, each beside the component its calls need. Coin3 starts
        // inactive to tell "count" from "active", Panel gives a nested path, Menu has the quit
        // control, and Hero is the tagged player whose deaths are counted.
        std::ofstream(dir_ / "content" / "scenes" / "Bench.json") << R"({"objects": [
  {"name": "Probe", "components": [{"type": "BenchProbe"}, {"type": "CharacterController"}]},
  {"name": "AndroidObj", "components": [{"type": "BenchProbe"}, {"type": "AudioSource", "clip": "beep", "volume": 0.5}]},
  {"name": "Model", "components": [{"type": "BenchProbe"}, {"type": "Animator", "controller": "Steps"}]},
  {"name": "Coin1"}, {"name": "Coin2"}, {"name": "Coin3", "active": false},
  {"name": "Canvas", "components": [{"type": "Canvas"}],
   "children": [{"name": "Panel", "components": [{"type": "UIRect", "position": [10, 20], "size": [200, 100]}]}]},
  {"name": "Menu", "components": [{"type": "guimenu"}]},
  {"name": "Hero", "tag": "Player", "components": [{"type": "StatusC"}]}]})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    // Writes to the same script.txt each time, so a second call replaces the first script. The
    // error tests rely on this file name, since messages start with "script.txt:" and the line.
    std::string script(const std::string& text) const {
        std::ofstream(dir_ / "script.txt") << text;
        return file("script.txt");
    }
    // The runner on the bench scene; the summary line is parsed when there is one.
    int run(std::vector<std::string> args) {
        // The common options go in front of the test's own. Two simulated seconds is the upper
        // limit for a script that never quits, about 120 frames at 60 a second.
        args.insert(args.begin(), {"--content", file("content"), "--quiet", "--max-seconds", "2"});
        std::ostringstream out, err;
        int rc = runProwl(args, out, err);
        errText = err.str();
        std::string text = out.str();
        summary = lastLine(text);
        return rc;
    }
    // The summary: the last line of the output, when there is one.
    static Json lastLine(const std::string& out) {
        // No output means the runner printed no summary; the null Json returned here is what the
        // tests check with is_null().
        if (out.empty()) return Json();
        // The search starts before the closing newline, so that newline is not taken for the start
        // of the last line. For "a\nb\n" it starts at index 2, finds the newline at 1 and parses
        // "b". With no earlier newline the whole text is parsed.
        size_t start = out.rfind('\n', out.size() - 2);
        return Json::parse(out.substr(start == std::string::npos ? 0 : start + 1));
    }
    // Reads a file that holds one JSON value per line, the form of the trace and of the host log.
    static std::vector<Json> lines(const std::string& path) {
        std::vector<Json> out;
        std::ifstream in(path);
        for (std::string l; std::getline(in, l);) out.push_back(Json::parse(l));
        return out;
    }
    static std::string text(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
    std::string errText;
    Json summary;
};

// One item of each watch form: component fields, object properties, a static, name patterns,
// Animator and UIRect properties, and the whole-frame lists audio, gui and ui.
constexpr const char* kWatch =
    "Probe.BenchProbe.count,Probe.BenchProbe.note,Probe.BenchProbe.spot,Probe.BenchProbe.enabled,"
    "Probe.object.tag,Probe.object.position,Probe.object.rotation,Coin3.object.active,static.BenchProbe.hits,"
    "count.Coin*,active.Coin?,AndroidObj.BenchProbe.lastHost,AndroidObj.BenchProbe.keyPresses,"
    "AndroidObj.BenchProbe.zoom,Model.Animator.state,Model.Animator.normalizedTime,Model.Animator.parameters,"
    "Model.Animator.layerWeights,Canvas/Panel.UIRect.canvasRect,audio,gui,ui";

// Every event kind in one run: what each did shows in the trace, the host log and the log,
// and the recording of the run, played again, ends in the same state.
TEST_F(BenchTest, EveryEventKindShowsInTheTracesAndTheRecordingReplaysIt) {
    // The events are spread over frames so that each effect can be seen against the frame before
    // it. Frame-timed and second-timed lines are mixed, and the note holds a space to check that a
    // value may run to the end of the line.
    std::string input = script(R"(f2 set Probe BenchProbe.count 5
f2 set Probe BenchProbe.note hello world
f3 call Probe BenchProbe.Add 2
f3 call Probe BenchProbe.Aim 1 2 3
f4 static BenchProbe.hits 9
f4 place Probe 4 0 6 90
f5 set Coin3 object.active true
f5 set Probe object.tag Hero
f6 host AdSuccessCallBack "staged"
f7 key p
f7 keyaxis Zoom 0.5
f8 call Model BenchProbe.Go
f9 call AndroidObj BenchProbe.Beep
f9 call AndroidObj BenchProbe.AskVideo
t0.2 tap Fire1
t0.3 axis Vertical 1
f30 set Probe BenchProbe.enabled false
f40 quit
)");
    // ASSERT, because the files read below exist only if the run worked.
    ASSERT_EQ(run({"--input", input, "--record", file("rec.txt"), "--trace", file("t.jsonl"), "--watch", kWatch,
                   "--host-log", file("host.jsonl"), "--log", file("game.log"), "--video-seconds", "0.1"}),
              0)
        << errText;
    EXPECT_EQ(summary["frames"], 39);  // the run ends before frame 40
    EXPECT_EQ(summary["hostCalls"], Json({{"GameVideo1", 1}}));

    std::vector<Json> t = lines(file("t.jsonl"));
    // The trace has one line per frame, so frame n is at index n - 1. The size is asserted first
    // because at() does no range check of its own.
    ASSERT_EQ(t.size(), 39u);
    auto at = [&](int frame, const char* item) { return t[size_t(frame - 1)][item]; };
    EXPECT_EQ(at(1, "Probe.BenchProbe.count"), 0);
    EXPECT_EQ(at(2, "Probe.BenchProbe.count"), 5);
    EXPECT_EQ(at(2, "Probe.BenchProbe.note"), "hello world");
    // The value 5 set in frame 2 plus the 2 added in frame 3.
    EXPECT_EQ(at(3, "Probe.BenchProbe.count"), 7);
    EXPECT_EQ(at(3, "Probe.BenchProbe.spot"), Json({1.0, 2.0, 3.0}));
    EXPECT_EQ(at(4, "static.BenchProbe.hits"), 9);
    // The position is an x, y, z array, so index 2 is the z of "place Probe 4 0 6 90", and the
    // final 90 is the yaw, found at index 1 of the rotation.
    EXPECT_NEAR(at(4, "Probe.object.position")[2].get<double>(), 6.0, 1e-5);
    EXPECT_NEAR(at(4, "Probe.object.rotation")[1].get<double>(), 90.0, 1e-3);
    EXPECT_EQ(at(4, "Coin3.object.active"), nullptr);  // an inactive object is not found by name
    EXPECT_EQ(at(5, "Coin3.object.active"), true);
    // Coin3 is still inactive at frame 4, so two coins are active; setting it active in frame 5
    // makes three. The "count" form below includes it from frame 1.
    EXPECT_EQ(at(4, "active.Coin?"), 2);
    EXPECT_EQ(at(5, "active.Coin?"), 3);
    EXPECT_EQ(at(1, "count.Coin*"), 3);
    EXPECT_EQ(at(5, "Probe.object.tag"), "Hero");
    EXPECT_EQ(at(6, "AndroidObj.BenchProbe.lastHost"), "staged");
    EXPECT_EQ(at(7, "AndroidObj.BenchProbe.keyPresses"), 1);
    EXPECT_EQ(at(8, "AndroidObj.BenchProbe.keyPresses"), 1);  // a tap is one press
    EXPECT_EQ(at(7, "AndroidObj.BenchProbe.zoom"), 0.5);
    // The call to Go comes in frame 8: the parameter is true in that frame's trace, and the state
    // has changed to Walk by frame 9.
    EXPECT_EQ(at(7, "Model.Animator.state"), "Idle");
    EXPECT_EQ(at(8, "Model.Animator.parameters"), Json({{"go", true}}));
    EXPECT_EQ(at(9, "Model.Animator.state"), "Walk");
    EXPECT_EQ(at(9, "Model.Animator.layerWeights"), Json({1.0}));
    // Compared while the model stays in Idle, because a change of state would start the time
    // again.
    EXPECT_GT(at(7, "Model.Animator.normalizedTime").get<double>(), at(6, "Model.Animator.normalizedTime"));
    // The audio item lists sounds in the frame they start. The clip lasts half a second, yet frame
    // 10 is empty again.
    EXPECT_EQ(at(8, "audio"), Json::array());
    EXPECT_EQ(at(9, "audio"),
              Json::array({{{"source", "AndroidObj"}, {"clip", "beep"}, {"volume", 0.5}, {"oneShot", true}}}));
    EXPECT_EQ(at(10, "audio"), Json::array());
    // Searches the dumped text for one entry because each probe in the scene draws its own label,
    // so the list holds more than this one.
    EXPECT_NE(at(7, "gui").dump().find(R"({"label":"keys 1","rect":[10.0,20.0,100.0,30.0]})"), std::string::npos)
        << at(7, "gui");
    // The same rectangle read in two ways, as a property of one component and from the list of the
    // whole interface.
    EXPECT_EQ(at(1, "Canvas/Panel.UIRect.canvasRect"), at(1, "ui")["Canvas/Panel"]);
    // The set event is due in frame 30, and that frame's own trace line already shows it: events
    // apply before the frame is traced.
    EXPECT_EQ(at(29, "Probe.BenchProbe.enabled"), true);
    EXPECT_EQ(at(30, "Probe.BenchProbe.enabled"), false);
    // The video asked for at frame 9 pays 0.1 s later, through the same receiver.
    EXPECT_EQ(at(20, "AndroidObj.BenchProbe.lastHost"), "1");

    std::vector<Json> host = lines(file("host.jsonl"));
    // The staged answer, the video request, and the host's own answer to it, in that order.
    ASSERT_EQ(host.size(), 3u);
    // The time is removed so that the rest of the entry can be compared exactly, including the
    // "staged" mark.
    host[0].erase("time");
    EXPECT_EQ(host[0], Json::parse(R"({"answer":"AdSuccessCallBack","argument":"staged","frame":6,"staged":true})"));
    EXPECT_EQ(host[1]["call"], "GameVideo1");
    EXPECT_EQ(host[1]["args"], Json({"1"}));
    EXPECT_EQ(host[1]["frame"], 9);
    EXPECT_EQ(host[2]["answer"], "AdSuccessCallBack");
    // The tolerance is a little over one frame of 1/60 s, since an answer can only arrive on a
    // frame.
    EXPECT_NEAR(host[2]["time"].get<double>() - host[1]["time"].get<double>(), 0.1, 0.02);
    // Frame 9 begins after eight frames, and 8/60 s is the 0.133 in the log line.
    EXPECT_NE(text(file("game.log")).find("f9 t0.133 [info] probe beep"), std::string::npos) << text(file("game.log"));

    // The recording holds what was applied, not the script's words: the tap of "p" becomes a down
    // in frame 7 and an up in frame 8, tap Fire1 becomes a press, and the note comes back in
    // quotes.
    std::string rec = text(file("rec.txt"));
    for (const char* verb : {" set Probe BenchProbe.note \"hello world\"", " call Probe BenchProbe.Aim 1 2 3",
                             " static ", " place Probe 4 0 6 90", " host AdSuccessCallBack \"staged\"", "f7 key p down",
                             "f8 key p up", " keyaxis Zoom 0.5", " press Fire1", " axis Vertical 1", "f40 quit"})
        EXPECT_NE(rec.find(verb), std::string::npos) << verb << " in\n" << rec;
    // The next run() overwrites summary, so the first one is copied here.
    Json first = summary;
    // The video delay is an option, not an event in the script, so the replay has to be given the
    // same value.
    ASSERT_EQ(run({"--input", file("rec.txt"), "--video-seconds", "0.1"}), 0) << errText;
    // The probes move by their count and hits on each update, so a staged value that was lost or
    // came in another frame would change this hash.
    EXPECT_EQ(summary["stateHash"], first["stateHash"]);
    EXPECT_EQ(summary["frames"], first["frames"]);
}

// The game's own quit control ends a headless run after that frame, with the summary.
TEST_F(BenchTest, TheGamesQuitControlEndsTheRun) {
    ASSERT_EQ(run({"--input", script("f5 call Menu guimenu.YesPress\n")}), 0) << errText;
    // The two-second limit would allow far more frames, so stopping at 5 can only come from the
    // quit control.
    EXPECT_EQ(summary["frames"], 5);
}

TEST_F(BenchTest, TheSummaryCountsThePlayersDeathsAndRevivesAndTheCoins) {
    ASSERT_EQ(run({"--coins", "50", "--input", script(R"(f3 call Probe BenchProbe.Pay 100
f4 call Probe BenchProbe.Pay -30
f5 set Hero StatusC.dead true
f7 set Hero StatusC.dead false
f9 set Hero StatusC.dead true
)")}),
              0)
        << errText;
    // The starting 50 plus 100 earned minus 30 spent.
    EXPECT_EQ(summary["coins"], 120);
    EXPECT_EQ(summary["coinsEarned"], 100);  // the starting balance is not earned
    EXPECT_EQ(summary["coinsSpent"], 30);
    // Counts changes of the flag, not frames spent dead: it turns true in frames 5 and 9 and false
    // once between them, in frame 7.
    EXPECT_EQ(summary["deaths"], 2);
    EXPECT_EQ(summary["revives"], 1);
}

TEST_F(BenchTest, VideoResultDecidesWhetherTheHostAnswers) {
    for (const char* result : {"complete", "skip", "fail"}) {
        // The three runs share one host log path, so "skip" passes only if its run does not keep
        // the lines "complete" wrote. The half-second delay ends well within the two-second limit,
        // so a missing answer is not just a late one.
        ASSERT_EQ(run({"--input", script("f2 call AndroidObj BenchProbe.AskVideo\n"), "--video-result", result,
                       "--video-seconds", "0.5", "--host-log", file("host.jsonl")}),
                  0)
            << errText;
        bool paid = text(file("host.jsonl")).find("AdSuccessCallBack") != std::string::npos;
        EXPECT_EQ(paid, std::string(result) == "complete") << result;
    }
}

// Mistakes in a script or watch list stop the runner before the run with status 2 and a
// message that names what is wrong; objects are looked up when the event is due, and a
// missing one ends the run there, also with status 2.
TEST_F(BenchTest, MistakesAreNamedAndRefused) {
    // In the arguments, "S:" marks text to be written to the script file, and a lone "T" stands
    // for a trace path in the test's folder. Messages are matched in part, so wording around them
    // may change.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } before[] = {
        {{"--input", "S:f1 set Probe NoSuch.count 1"}, "script.txt:1: set Probe NoSuch.count: unknown component type"},
        {{"--input", "S:f1 set Probe BenchProbe.nope 1"}, "BenchProbe has no field 'nope' (fields: count, note"},
        {{"--input", "S:f1 set Probe BenchProbe.count many"}, "set Probe BenchProbe.count: expected an integer"},
        {{"--input", "S:f1 set Probe BenchProbe.spot [1, 2]"}, "expected [x, y, z], got [1, 2]"},
        {{"--input", "S:f1 set Probe object.colour 1"}, "object has no field 'colour'"},
        {{"--input", "S:f1 set Probe BenchProbe.count"}, "set Probe BenchProbe.count: wants a value"},
        {{"--input", "S:f1 call Probe BenchProbe.Nope"}, "BenchProbe has no method 'Nope' (methods: Add, Aim"},
        {{"--input", "S:f1 call Probe BenchProbe.Add two"}, "call Probe BenchProbe.Add: wants an integer, got 'two'"},
        {{"--input", "S:f1 call Probe BenchProbe.Add"}, "wants an integer, got ''"},
        {{"--input", "S:f1 call Probe BenchProbe.Beep 3"}, "takes no argument"},
        {{"--input", "S:f1 call Probe BenchProbe.Aim 1 x 3"}, "wants a vector x y z"},
        {{"--input", "S:f1 static BenchProbe.misses 1"}, "no static 'BenchProbe.misses' (BenchProbe has: hits)"},
        {{"--input", "S:f1 static BenchProbe.hits lots"}, "static BenchProbe.hits: expected an integer"},
        {{"--input", "S:f1 place Probe 1 2"}, "wants x y z and an optional yaw"},
        {{"--input", "S:f1 place \"Probe 1 2 3"}, "a quoted name is not closed"},
        {{"--input", "S:f1 host"}, "host wants a callback name"},
        {{"--input", "S:f1 quit now"}, "quit takes no arguments"},
        {{"--trace", "T", "--watch", "Probe.NoSuch.x"}, "--watch Probe.NoSuch.x: unknown component type"},
        {{"--trace", "T", "--watch", "Probe.BenchProbe.nope"}, "BenchProbe has no field or property 'nope'"},
        {{"--trace", "T", "--watch", "Probe.object.colour"}, "an object has tag, layer"},
        {{"--trace", "T", "--watch", "static.BenchProbe.misses"}, "no such static (BenchProbe has: hits)"},
        {{"--trace", "T", "--watch", "count."}, "wants a name pattern"},
        {{"--video-result", "maybe"}, "--video-result must be complete, skip or fail, got 'maybe'"},
        {{"--log-level", "loud"}, "--log-level must be debug, info, warning or error, got 'loud'"},
        {{"--log", "/no/such/folder/x.log"}, "cannot write log file /no/such/folder/x.log"},
    };
    for (const auto& c : before) {
        std::vector<std::string> args;
        // Placeholders are filled in here because the folder exists only while the test runs, not
        // when the table is written.
        for (const std::string& a : c.args)
            args.push_back(a.rfind("S:", 0) == 0 ? script(a.substr(2)) : a == "T" ? file("t.jsonl") : a);
        EXPECT_EQ(run(args), 2) << c.message;
        // EXPECT lets the remaining cases run after a mismatch, and the output names the case by
        // its message.
        EXPECT_NE(errText.find(c.message), std::string::npos) << c.message << "\n got: " << errText;
        EXPECT_TRUE(summary.is_null()) << c.message;  // the run never started
    }

    // These scripts pass the checks made before the run, since names of objects are not resolved
    // there. The frames column is one less than the frame of the failing event: an event due in
    // frame 5 leaves 4 finished frames.
    const struct {
        const char* script;
        const char* message;
        int frames;
    } during[] = {
        {"f5 set Nowhere BenchProbe.count 1",
         "script.txt:1: set Nowhere BenchProbe.count 1: no object at 'Nowhere' "
         "(frame 5)",
         4},
        {"f3 call Coin1 BenchProbe.Add 1", "no BenchProbe on 'Coin1' (frame 3)", 2},
        {"f2 set Probe BenchProbe.count 1\nf4 click Canvas/Gone", "script.txt:2: no object at 'Canvas/Gone' (frame 4)",
         3},
    };
    for (const auto& c : during) {
        EXPECT_EQ(run({"--input", script(c.script)}), 2) << c.script;
        EXPECT_NE(errText.find(c.message), std::string::npos) << c.message << "\n got: " << errText;
        // A summary is still printed for a run that stopped midway, unlike the cases above.
        EXPECT_EQ(summary["frames"], c.frames) << c.script;
    }
}

// The scripts of docs/examples, run as their first "# prowl" line says, on the game's content.
class ExampleTest : public BenchTest {
protected:
    // Takes the options from the example itself, so its documented command line is what gets
    // tested. The bench folder's --content and time limit are not added here, and the relative
    // path needs the checkout as working directory.
    int runExample(const std::string& name) {
        std::ifstream in("docs/examples/" + name);  // tests run from the checkout
        std::string line;
        while (std::getline(in, line) && line.rfind("# prowl ", 0) != 0) {}
        // Skips the 8 characters of "# prowl ". The rest is split at white space, so quotes in the
        // line do not join words.
        std::istringstream words(line.substr(8));
        std::vector<std::string> args;
        for (std::string w; words >> w;) {
            // Files the example writes go to the test's folder.
            if (!args.empty() && (args.back() == "--trace" || args.back() == "--log" || args.back() == "--host-log"))
                w = file(w);
            args.push_back(w);
        }
        EXPECT_FALSE(args.empty()) << name << " has no '# prowl' line";
        // Added after the example's own options to keep the summary as the output that lastLine()
        // reads.
        args.push_back("--quiet");
        std::ostringstream out, err;
        int rc = runProwl(args, out, err);
        errText = err.str();
        summary = lastLine(out.str());
        return rc;
    }
};

TEST_F(ExampleTest, TwoEnemyDeathsInOneFrame) {
    ASSERT_EQ(runExample("two-deaths-one-frame.txt"), 0) << errText;
    std::vector<Json> t = lines(file("deaths.jsonl"));
    // Finds the first traced frame with no jackal left.
    auto died = std::find_if(t.begin(), t.end(), [](const Json& l) { return l["count.Jackal?"] == 0; });
    // The check on the row before needs one to exist, and the match itself must not be the end;
    // both are asserted before died is used.
    ASSERT_NE(died, t.begin());
    ASSERT_NE(died, t.end());
    EXPECT_EQ((died - 1)->at("count.Jackal?"), 2);  // both in the same frame
    // Both bodies have to be there in the very frame the jackals are gone.
    EXPECT_EQ(died->at("count.*Body"), 2);
}

TEST_F(ExampleTest, EachBadAdvertAnswerIsReportedAndPaysNothing) {
    ASSERT_EQ(runExample("bad-advert-answers.txt"), 0) << errText;
    std::string log = text(file("adverts.log"));
    // Each bad answer has its own message, so one check that catches several kinds of mistake
    // would not be enough.
    for (const char* m : {"'' is not a request id", "'abc' is not a request id", "no request with id 7",
                          "此委托没有数据None", "此委托没有数据VideoClick"})
        EXPECT_NE(log.find(m), std::string::npos) << m;
    EXPECT_EQ(summary["coinsEarned"], 0);
    std::vector<Json> host = lines(file("host.jsonl"));
    // Counts the host log entries that carry a "staged" key, which shows that the six answers were
    // delivered and the coins stayed at 0 in spite of them.
    EXPECT_EQ(std::count_if(host.begin(), host.end(), [](const Json& l) { return l.contains("staged"); }), 6);
}

TEST_F(ExampleTest, TheAnimationStateOfACombo) {
    ASSERT_EQ(runExample("combo-animation.txt"), 0) << errText;
    const std::string state = "LevelCore/Animals/Snake/Model.Animator.state";
    std::string states, last;  // each state once per stretch it lasts
    for (const Json& l : lines(file("combo.jsonl"))) {
        // The value is not a string in frames where the Animator cannot be read, so those count as
        // an empty state instead of making get() throw.
        std::string now = l[state].is_string() ? l[state].get<std::string>() : "";
        // Frames reading Idle, Idle, SnakeAttack1 give "Idle SnakeAttack1 ". An empty state adds
        // one more space.
        if (now != last) states += now + " ";
        last = now;
    }
    // The search needs the names side by side, so another state or an unreadable frame between two
    // attacks fails the test.
    EXPECT_NE(states.find("Idle SnakeAttack1 SnakeAttack2 SnakeAttack3 SnakeAttack1"), std::string::npos) << states;
}

}  // namespace
}  // namespace prowl::headless
