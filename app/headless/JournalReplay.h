#pragma once
// Playing a level again from its journal (LevelJournal.h): the moment it started built
// again in a fresh world, then frame by frame with the journal's input, every chunk's
// stateHash checked on the way. A resume keeps the world it built; a death replay builds
// one beside the live game's and puts everything of the live game back afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/headless/InputScript.h"
#include "app/headless/LevelJournal.h"
#include "engine/core/Ref.h"
#include "engine/core/Statics.h"
#include "engine/gui/Gui.h"
#include "engine/host/SimulatedHost.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"

namespace eng {
class World;
class PrefsStore;
class FundsStore;
class HostActivity;
}  // namespace eng

namespace prowl {
class StatusC;
}

namespace prowl::headless {

// A world for the game: the engine's systems and the content's scene loader.
std::unique_ptr<eng::World> newGameWorld();

// The simulated host the game talks to, behind a recorder or not; null when the host is
// another kind.
eng::SimulatedHost* simulatedHost();
// What makes the host a rebuilt level talks to, from the settings its journal recorded.
using MakeHost = std::function<void(const eng::SimulatedHost::Config&)>;

// What a scene about to load starts from, taken when the scene before it is gone and
// before anything of the new one wakes (awake draws random numbers): the generator, the
// clock, the input layers, the kept class statics, the objects kept across loads and the
// stores' contents.
nlohmann::json captureBeforeLoad(const eng::World& w);
// The header of a level's journal: that, the level's scene, which became live at the end
// of frame `frame`, the stateHash after it, and the journal's settings.
nlohmann::json levelHeader(const eng::World& w, int64_t frame, const nlohmann::json& beforeLoad,
                           const JournalSettings& settings, const nlohmann::json& frontEnd);
// Builds that moment again in `w`, a fresh world with the content installed: the stores
// that are installed take the header's contents, a new simulated host is made with the
// header's settings (by `makeHost`, or put in place as it is), the generator, clock, input
// layers and named statics are set, the objects kept across loads are made, and the level's
// scene is loaded. False with `error` set when the header cannot be used or the stateHash of
// the result is not the one the header recorded.
bool rebuildLevelStart(eng::World& w, const nlohmann::json& header, const MakeHost& makeHost, std::string& error);

class JournalReplay {
public:
    explicit JournalReplay(const JournalData& data);

    bool begin(eng::World& w, const MakeHost& makeHost, std::string& error) {
        return rebuildLevelStart(w, data_.header, makeHost, error);
    }
    // Runs the next frame with the journal's input through `feed`, then `after` (the front
    // end's own bookkeeping); false with `error` set when the frame ends a chunk whose
    // stateHash is not the one recorded.
    bool step(eng::World& w, InputFeed& feed, std::string& error, const std::function<void()>& after = {});

    bool done() const { return frame_ >= data_.endFrame; }
    int64_t frame() const { return frame_; }
    const JournalData& data() const { return data_; }

private:
    const JournalData& data_;
    std::vector<TimedEvent> events_;
    int64_t frame_;
    size_t nextEvent_ = 0, nextHost_ = 0, nextCheck_ = 0;
};

// Carries on a level from its journal in `w`, a fresh world with the content installed
// that `feed` feeds: the journal is replayed on stores of the replay's own and every chunk
// checked, then the frame count. Only when all of it went through do the saved stores take
// the replayed state (and are saved), the feed the releases it still owes and `recorder`
// the journal, to carry on from its last frame; otherwise the saved stores are as they
// were, and `error` says why. `afterFrame` runs after each replayed frame (the front end's
// own bookkeeping and progress).
bool resumeLevel(eng::World& w, InputFeed& feed, JournalRecorder& recorder, const JournalData& data,
                 const MakeHost& makeHost, const std::function<void(const JournalReplay&)>& afterFrame,
                 std::string& error);

// Everything of the live game that is not its world, set aside for as long as this lives,
// so that a second world (a replay) plays on stores, a host, input layers, a generator
// and kept statics of its own and leaves the live game's exactly as they were: the kept
// statics are copied and put back, the stores and the host are exchanged for others.
class LiveGameAside {
public:
    LiveGameAside();
    ~LiveGameAside();
    LiveGameAside(const LiveGameAside&) = delete;
    LiveGameAside& operator=(const LiveGameAside&) = delete;

private:
    eng::Statics::Snapshot statics_;
    eng::InputSource touch_, keys_;
    int64_t inputFrame_;
    eng::Random random_;
    std::unique_ptr<eng::PrefsStore> prefs_;
    std::unique_ptr<eng::FundsStore> funds_;
    std::unique_ptr<eng::HostActivity> host_;
    float volume_;
    eng::CursorLock cursor_;
    int screenW_, screenH_;
};

// Follows the status of the animal the player plays (found through the "Player" tag) and
// counts its deaths (its status turning dead: a blow, the bog, the thorns) and revives (back
// to life); a new animal (a new level) starts from its own state without counting.
class DeathWatch {
public:
    // After each frame; true on the frame the animal died.
    bool update(const eng::World& w, int64_t frame);
    int deaths() const { return deaths_; }
    int revives() const { return revives_; }
    int64_t deathFrame() const { return deathFrame_; }
    const StatusC* status() const { return status_.get(); }
    // For a journal header and back (a resumed game carries on counting).
    nlohmann::json state() const {
        return {{"dead", dead_}, {"deaths", deaths_}, {"revives", revives_}, {"deathFrame", deathFrame_}};
    }
    void setState(const nlohmann::json& j);

private:
    eng::Ref<StatusC> status_;
    bool dead_ = false;
    int deaths_ = 0, revives_ = 0;
    int64_t deathFrame_ = 0;
};

// The last seconds before a death, played again from the level's journal in a world of
// its own beside the live one (which is left as it was).
class DeathReplay {
public:
    static constexpr double kSeconds = 10;

    DeathReplay(JournalData data, int64_t deathFrame, double seconds = kSeconds);
    ~DeathReplay();
    DeathReplay(const DeathReplay&) = delete;
    DeathReplay& operator=(const DeathReplay&) = delete;

    // Sets the live game aside, builds the level's start and plays on to just before the
    // first frame to show; `progress` hears how far (0..1) along the way.
    bool begin(std::string& error, const std::function<void(double)>& progress = {});
    // The next frame to show; false once the death frame has been shown (or on an error).
    bool next(std::string& error);

    eng::World& world() { return *world_; }
    const eng::World& world() const { return *world_; }
    int64_t frame() const { return replay_ ? replay_->frame() : 0; }
    int64_t firstFrame() const { return first_; }
    int64_t lastFrame() const { return last_; }
    float dtOf(int64_t frame) const { return data_.dtOf(frame); }

private:
    JournalData data_;
    int64_t first_, last_;
    std::unique_ptr<LiveGameAside> aside_;
    std::unique_ptr<eng::World> world_;
    std::unique_ptr<InputFeed> feed_;
    std::unique_ptr<JournalReplay> replay_;
};

}  // namespace prowl::headless
