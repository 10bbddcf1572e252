#pragma once
// Input scripts: the inputs of a run as text, so a run can be replayed exactly.
//
// One event per line; '#' starts a comment; blank lines are skipped.
//
//   <when> <event> [arguments]
//
//   when     f<N>  at frame N (the first frame is 1), or  t<S>  once S simulated seconds
//            (unscaled) have passed before the frame
//   axis <Name> <value>       set a touch-layer axis ("Horizontal", "Mouse X", ...); it stays
//   press <Name>              hold a touch-layer button (or the key "LeftShift")
//   release <Name>            let it go
//   tap <Name>                press now, release on the next frame
//   hold <Name> <seconds>     press now, release once that much simulated time has passed
//   key <name> down|up        the engine's own keyboard (e.g. "p")
//   key <name>                a tap of that key: down now, up on the next frame
//   keyaxis <Name> <value>    an axis of the engine's own keyboard layer
//   click <object path>       click the UI button at that path (rest of the line)
//   down <object path>        pointer press on a UI control (the hold-to-fill buttons)
//   up <object path>          pointer release
//   set, call, static, place, host, quit   staging events (Stage.h)
//
// Object paths are names from the scene root joined by '/'; "[k]" after a name picks the
// k-th (from 0) of several siblings with that name, e.g. "Canvas/Panel/Button[1]".
// A recorded run writes only "f" lines, every event in the order it was applied (taps and
// holds as their press and release).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class GameObject;
class World;
}  // namespace eng

namespace prowl::headless {

struct InputEvent {
    enum class Kind {
        Axis,
        Press,
        Release,
        Tap,
        Hold,
        KeyDown,
        KeyUp,
        KeyTap,
        KeyAxis,
        Click,
        PointerDown,
        PointerUp,
        Set,
        Call,
        Static,
        Place,
        Host,
        Quit
    };
    Kind kind = Kind::Axis;
    std::string name;  // axis, button or key name, or an object path
    float value = 0;   // axis value, or seconds of a hold
    // Staging events: "Component.field", "Component.method", "Class.name" or a host
    // callback; the value or argument as JSON text or as written; place's numbers.
    std::string member, text;
    std::vector<float> numbers;
    std::string origin;  // "file:line" of a scripted event, for its messages
};

struct TimedEvent {
    std::optional<int64_t> frame;
    double seconds = 0;  // used when frame is empty
    InputEvent event;
};

// Parses a script; on error returns false and `error` names the line.
bool parseInputScript(std::istream& in, const std::string& label, std::vector<TimedEvent>& out, std::string& error);

// A line or word without blanks around it, and a number as scripts write it (exactly).
std::string trim(const std::string& s);
std::string formatFloat(float v);

// The path of a live object as scripts name it, and back (null when nothing matches).
std::string objectPath(const eng::GameObject& o);
eng::GameObject* resolvePath(const eng::World& w, const std::string& path);

// Applies events to the engine's input and UI, and writes what it applied to a recording.
// Both the bot and scripts feed the game through one InputFeed, so a recording holds
// exactly the inputs the game saw.
class InputFeed {
public:
    explicit InputFeed(eng::World& w) : world_(&w) {}
    // The world the feed plays into from now on (a resume builds the level in a new one).
    void setWorld(eng::World& w) { world_ = &w; }
    void setRecording(std::ostream* out) { record_ = out; }

    // Called once before each frame: `frame` is the number of the frame about to run and
    // `seconds` the unscaled time before it. Releases taps and holds that are due.
    void beginFrame(int64_t frame, double seconds);
    // False (with error() set) when a scripted event cannot be carried out: its object is not
    // there, the value does not fit what is there.
    bool apply(const InputEvent& e);

    // Scripted events due before this frame, applied in file order; stops at a failed one.
    void applyDue(std::vector<TimedEvent>& script, size_t& next);
    // The same events passed over without applying them (their frames ran elsewhere: a
    // resumed journal replayed them).
    void skipDue(const std::vector<TimedEvent>& script, size_t& next) const;

    const std::string& error() const { return error_; }
    // A script asked to end the run.
    bool quitRequested() const { return quit_; }

    // A release a tap or a hold still owes.
    struct PendingRelease {
        std::string name;
        int64_t frame = 0;    // release before this frame...
        double seconds = -1;  // ...or once this much time has passed
        bool key = false;     // on the engine's keyboard rather than the touch layer
    };
    const std::vector<PendingRelease>& pending() const { return pending_; }
    void setPending(std::vector<PendingRelease> p) { pending_ = std::move(p); }

private:
    bool due(const TimedEvent& te) const;
    void write(const char* verb, const std::string& name, const std::string& extra = {});
    bool fail(const InputEvent& e, const std::string& why);
    eng::World* world_;
    std::ostream* record_ = nullptr;
    int64_t frame_ = 0;
    double seconds_ = 0;
    std::vector<PendingRelease> pending_;
    std::string error_;
    bool quit_ = false;
};

}  // namespace prowl::headless
