#pragma once
// The level journal: what a level started from and the input applied since, kept in the
// data folder so that a game killed in the middle of a mission can be resumed on the exact
// frame, and in memory so that the last seconds before a death can be played again.
//
// A run is deterministic: the same start and the same input give the same "stateHash". The
// journal's header is the moment the level's scene became live: the stores' contents, the
// random generator, the clock, the input layers, the kept class statics, the objects kept
// across scene loads, the host's settings, the content version and the frame time. Its
// records are the feed's recording (the input-script lines every front end's InputFeed
// writes, whatever events it knows) in chunks, each closed by a check line:
//
//   f2041 axis Vertical 1            input applied before frame 2041 (input-script format)
//   @dt 2041 0x1.111112p-6           frame time of frame 2041 and on (variable-dt front ends)
//   @screen 2041 1600 900            the window's size from frame 2041 on (the HUD reads it)
//   @host 2050 complete 1            the desktop's advert screen finished video "1"
//   @end 2160 1234567890123456789    the chunk reaches the end of frame 2160, with this stateHash
//   @pending touch Fire2 t0x1.24p+5  a release a tap or hold still owes (InputFeed::PendingRelease)
//
// A chunk is appended and synced at least every 2 simulated seconds, when the game pauses
// (time scale 0) and when the front end says so (focus lost, quit). Leaving the level (the
// success panel's next mission, a restart, the main menu, another level) removes the file:
// only an unfinished level is offered for resuming. The file is JournalFile-framed
// (engine/store/Journal.h) and never grows beyond JournalFile::kMaxBytes; past that the
// level goes on unjournaled and is resumable up to the last chunk that fitted.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/InputScript.h"
#include "engine/store/FileOps.h"
#include "engine/store/Journal.h"

namespace eng {
class World;
}

namespace prowl::headless {

// The journal's own format, and the game's rules: a journal of another format or of other
// rules (this number goes up whenever a change moves the stateHash of a documented run) is
// refused.
constexpr int kJournalFormat = 1;
constexpr int kRulesVersion = 1;
// Name of the journal in the data folder.
constexpr const char* kJournalFileName = "level.journal";

// The stateHash of a moment of play: the active scene, the frame count and every live
// object's transform, active flag and health, the coin balance and the stored "Level".
uint64_t stateHash(const eng::World& w, int64_t frames);

// A hash (16 hex digits) over the names and bytes of every file under the content folder,
// so that a journal is only replayed on the content it was played on.
std::string contentVersion(const std::filesystem::path& root);

// A scene with a mission controller is a level.
bool isLevel(const eng::World& w);

// Front-end settings a journal records beside the moment of play.
struct JournalSettings {
    std::string contentVersion;
    uint64_t seed = 1;
    float fixedDt = 0;                                      // 0: every frame's time is written (@dt)
    nlohmann::json host = nlohmann::json::object();         // SimulatedHost::Config as data
    eng::Durability durability = eng::Durability::Durable;  // Temporary: a folder removed after the run
};

// A journal as it was written: header and chunk payloads.
struct JournalText {
    std::string header;
    std::vector<std::string> records;
    std::string open;  // input since the last chunk, in memory only (no check line yet)
};

struct JournalData;

// Writes the journal of whichever level is running. The front end feeds it every frame.
class JournalRecorder {
public:
    // `file` empty: memory only (nothing reaches the disk, the death replay still works).
    JournalRecorder(std::filesystem::path file, JournalSettings settings, eng::FileOps& ops = eng::systemFileOps());
    ~JournalRecorder();
    JournalRecorder(const JournalRecorder&) = delete;
    JournalRecorder& operator=(const JournalRecorder&) = delete;

    // Follows the scene loads of the world the front end plays in (before its first scene
    // loads): every load is seen between the scene going and the next one waking.
    void attach(eng::World& w);

    // Before each world frame: its number and time (written when the time changes and no
    // fixed time was set), and the screen size (written when it changes).
    void beforeFrame(int64_t frame, float dt);
    // Input the feed recorded for the coming frame, or a journal line of the front end's
    // ("@host ..."): kept in order for the chunk under way.
    void add(const std::string& text);
    // After each world frame, and with frame 0 after the first scene loaded before any
    // frame ran. `frontEnd` is the front end's own state for a header, asked for only when
    // a level starts (may be empty).
    void afterFrame(eng::World& w, int64_t frame, const InputFeed& feed,
                    const std::function<nlohmann::json()>& frontEnd = {});
    // Appends what is under way now (focus lost, quit, pause).
    void flush(const eng::World& w, int64_t frame, const InputFeed& feed);

    // Carries on a journal that was replayed up to its end: its header and records are
    // written again (a torn tail gone) and kept open for what follows.
    bool resume(const eng::World& w, const JournalData& data, std::string& error);

    bool open() const { return open_; }
    int64_t startFrame() const { return startFrame_; }
    int mission() const { return mission_; }
    // The open journal as far as it goes, the input since the last chunk included.
    JournalText text() const;
    const std::filesystem::path& file() const { return file_; }
    // Appends and removals that failed since the recorder was made (logged once each kind).
    int writeErrors() const { return writeErrors_; }

private:
    void start(eng::World& w, int64_t frame, const std::function<nlohmann::json()>& frontEnd);
    void sceneGoing(const eng::World& w);
    class LoadWatch;
    void close();

    std::filesystem::path file_;
    JournalSettings settings_;
    eng::FileOps& ops_;
    std::unique_ptr<eng::JournalFile::Writer> writer_;
    bool open_ = false;
    bool full_ = false;  // past the size limit: memory and disk stop at the last chunk that fitted
    int sceneId_ = -1;
    int64_t startFrame_ = 0;
    int64_t lastFrame_ = 0;
    int mission_ = 0;
    nlohmann::json beforeLoad_;
    std::string header_;
    std::vector<std::string> records_;
    size_t recordBytes_ = 0;
    std::string chunk_;
    bool chunkHasFrames_ = false;
    double flushedAt_ = 0;
    bool paused_ = false;
    bool writeDt_ = false;
    float lastDt_ = 0;
    int screenW_ = 0, screenH_ = 0;
    int writeErrors_ = 0;
};

// A journal read back and taken apart, ready to be replayed.
struct JournalData {
    nlohmann::json header;
    std::vector<TimedEvent> events;                  // the feed's lines, f-stamped
    std::map<int64_t, float> frameTimes;             // frame -> time from that frame on (@dt)
    std::map<int64_t, std::pair<int, int>> screens;  // frame -> screen size from that frame on
    struct HostAction {
        int64_t frame;
        bool complete;  // else cancel
        std::string id;
    };
    std::vector<HostAction> host;
    struct Check {
        int64_t frame;
        uint64_t hash;
    };
    std::vector<Check> checks;
    std::vector<InputFeed::PendingRelease> pendingAtEnd;  // after the last check
    int64_t startFrame = 0;
    int64_t endFrame = 0;  // the last frame the journal holds input for
    int mission = 0;
    std::string scene;
    JournalText text;  // what it was parsed from (the checked part)

    // Takes a journal apart; false with `error` naming the record and line. `open` input
    // (memory only) may follow the last chunk: it runs to `openEnd`.
    static bool parse(const JournalText& text, JournalData& out, std::string& error, int64_t openEnd = 0);
    // The frame time of a frame.
    float dtOf(int64_t frame) const;
    // Unscaled seconds at the end of a frame, counted from the journal's start.
    double secondsTo(int64_t frame) const;
};

// What reading the data folder's journal found.
struct OpenJournal {
    enum class Status { None, Usable, Refused };
    Status status = Status::None;
    JournalData data;
    bool tornTail = false;
    std::string reason;  // why it is refused
};
// Reads and checks the journal in `file` against this game and content; never moves it.
OpenJournal readJournal(eng::FileOps& ops, const std::filesystem::path& file, const std::string& contentVersion);
// Moves a refused journal aside ("<name>.refused", ".refused.1", ...) with a warning naming
// the reason; returns the warning.
std::string setJournalAside(eng::FileOps& ops, const std::filesystem::path& file, const std::string& reason);

}  // namespace prowl::headless
