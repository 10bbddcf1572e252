/*
 * Records the level being played as a header plus chunks of input, and turns such a journal back
 * into checked data for a replay. Each frame goes through beforeFrame(), add() for its input, and
 * afterFrame(), which starts, flushes or drops the journal. Lines gather in chunk_ until flush()
 * closes them with a stateHash and moves them to records_ and, when there is a file, to the
 * writer. attach() has to come before the scene load that begins a level, because the header needs
 * the state captured as the previous scene goes. On the way back, readJournal() refuses foreign or
 * damaged files and leaves the line-by-line work to JournalData::parse(), whose result resume()
 * can carry on.
 */
#include "app/headless/LevelJournal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/headless/JournalReplay.h"
#include "engine/core/World.h"
#include "engine/gui/Gui.h"
#include "engine/log/Log.h"
#include "engine/store/JsonFile.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "level/StatusC.h"
#include "level/gameplay.h"

namespace prowl::headless {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kFlushEvery = 2.0;  // simulated seconds between appends at most

std::string hexFloat(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// A whole number of the line, or nothing.
std::optional<int64_t> readInt(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number. Text left over after the digits, as in "12x", is refused through end.
    errno = 0;
    long long v = std::strtoll(word.c_str(), &end, 10);
    if (errno || *end) return std::nullopt;
    return v;
}

std::optional<double> readReal(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // strtod accepts "inf" and "nan" and turns an overflow into infinity; isfinite() refuses all
    // three.
    if (*end || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<uint64_t> readHash(const std::string& word) {
    // Checked before converting because strtoull would take a minus sign and wrap "-1" to the
    // largest value. With digits alone let through, no end pointer is needed.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    errno = 0;
    unsigned long long v = std::strtoull(word.c_str(), nullptr, 10);
    if (errno) return std::nullopt;
    return v;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

uint64_t stateHash(const eng::World& w, int64_t frames) {
    // FNV-1a over each value's eight bytes, lowest first. A zero byte only multiplies by the
    // prime, so the high zero bytes of a value are folded into one multiplication by a power.
    constexpr uint64_t prime = 1099511628211ull;
    // Entry n is the prime to the power n, modulo 2^64, worked out at compile time.
    static constexpr auto primePowers = [] {
        std::array<uint64_t, 9> p{1};
        for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * prime;
        return p;
    }();
    uint64_t h = 1469598103934665603ull;
    auto mixBits = [&](uint64_t v) {
        int i = 0;
        // Stops at the last non-zero byte. For 0x0102 it folds in 02, then 01, and leaves with i =
        // 2, so the six zero bytes above become one multiplication by primePowers[6]. Zero bytes
        // below a non-zero one still go round the loop. Testing i < 8 first keeps the shift under
        // 64.
        for (; i < 8 && (v >> (i * 8)) != 0; ++i) h = (h ^ ((v >> (i * 8)) & 0xff)) * prime;
        h *= primePowers[8 - i];
    };
    // Hashes the bit pattern, not the number, so the smallest difference in a float shows, and 0
    // and -0 count as different.
    auto mix = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mixBits(bits);
    };
    for (char ch : w.activeScene().name) mixBits(static_cast<unsigned char>(ch));
    mixBits(static_cast<uint64_t>(frames));
    // The hash depends on order: the same objects listed in another sequence give another value.
    // Objects that are live but inactive are included, with their flag mixed in as 0.
    for (const auto& o : w.objects()) {
        if (!o->isLive()) continue;
        const eng::Transform& t = o->transform();
        eng::Vec3 p = t.position();
        eng::Quat q = t.rotation();
        mix(p.x), mix(p.y), mix(p.z);
        mix(q.x), mix(q.y), mix(q.z), mix(q.w);
        mixBits(o->activeInHierarchy());
        if (auto* s = o->getComponent<StatusC>()) mixBits(static_cast<uint64_t>(s->health));
    }
    mixBits(static_cast<uint64_t>(eng::funds().balance(keys::Coins)));
    mixBits(static_cast<uint64_t>(eng::prefs().getInt(keys::Level, 0)));
    return h;
}

std::string contentVersion(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Directory iteration has no fixed order, so without sorting the same content could hash
    // differently from one machine to the next.
    std::sort(files.begin(), files.end());
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::string_view bytes) {
        for (char ch : bytes) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    };
    std::string buffer(1 << 16, '\0');
    for (const fs::path& f : files) {
        // The path is taken relative to root and with forward slashes, so neither where the folder
        // lies nor the platform's separator affects the hash.
        mix(f.lexically_relative(root).generic_string());
        // The zero byte marks where the name ends. Without it, a file "a" holding "bc" would hash
        // like a file "ab" holding "c".
        mix(std::string_view("\0", 1));
        std::ifstream in(f, std::ios::binary);
        // The last, short read sets the stream's fail state yet still delivers bytes, which is why
        // gcount() is asked too. The read after that yields 0 and ends the loop.
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            mix(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
        mix(std::string_view("\0", 1));
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

bool isLevel(const eng::World& w) { return !w.objectsOfType(std::type_index(typeid(gameplay))).empty(); }

// --- recording -------------------------------------------------------------------------

JournalRecorder::JournalRecorder(fs::path file, JournalSettings settings, eng::FileOps& ops)
    : file_(std::move(file)), settings_(std::move(settings)), ops_(ops) {
    // What a crash left of a journal being put in place.
    if (!file_.empty()) eng::JsonFile::removeTemporaries(ops_, file_);
}

// close() is deliberately not called here, since it deletes the file of a level still under way.
JournalRecorder::~JournalRecorder() = default;

// Passes the world's unload event on to the recorder. The world owns this object but it holds a
// plain reference, so the recorder must outlive any scene unload in that world.
class JournalRecorder::LoadWatch final : public eng::WorldSystem {
public:
    explicit LoadWatch(JournalRecorder& r) : r_(r) {}
    void onSceneUnloaded(eng::World& w) override { r_.sceneGoing(w); }

private:
    JournalRecorder& r_;
};

void JournalRecorder::attach(eng::World& w) {
    w.addSystem(std::make_unique<LoadWatch>(*this));
    sceneId_ = -1;  // scene numbers count anew in every world
}

// Taken at every unload, as nothing here tells whether the next scene will be a level. start()
// uses the latest capture.
void JournalRecorder::sceneGoing(const eng::World& w) { beforeLoad_ = captureBeforeLoad(w); }

void JournalRecorder::beforeFrame(int64_t frame, float dt) {
    if (!open_) return;
    // The comparison is exact, as any change of bits could alter the simulation. The line names
    // the coming frame, and dtOf() applies the value from there until the next change.
    if (writeDt_ && dt != lastDt_) {
        lastDt_ = dt;
        chunk_ += "@dt " + std::to_string(frame) + " " + hexFloat(dt) + "\n";
    }
    if (eng::screen::width() != screenW_ || eng::screen::height() != screenH_) {
        screenW_ = eng::screen::width();
        screenH_ = eng::screen::height();
        chunk_ +=
            "@screen " + std::to_string(frame) + " " + std::to_string(screenW_) + " " + std::to_string(screenH_) + "\n";
    }
}

void JournalRecorder::add(const std::string& text) {
    // Input that arrives while no level is being recorded is dropped.
    if (open_) chunk_ += text;
}

void JournalRecorder::afterFrame(eng::World& w, int64_t frame, const InputFeed& feed,
                                 const std::function<json()>& frontEnd) {
    if (w.activeScene().id != sceneId_) {
        // The frame ended with a scene switch: what it applied belonged to the scene before.
        sceneId_ = w.activeScene().id;
        // Has to run before start(): both work on file_, so in the other order the journal just
        // created would be the one removed.
        close();
        if (isLevel(w)) start(w, frame, frontEnd);
        return;
    }
    if (!open_) return;
    chunkHasFrames_ = true;
    lastFrame_ = frame;
    const bool paused = w.time().timeScale == 0.f;
    // True just on the frame where the time scale drops to 0. Testing paused alone would flush on
    // every frame of a pause.
    const bool pausedNow = paused && !paused_;
    paused_ = paused;
    // The small allowance covers rounding in the summed clock: 120 frames of 1/60 s may add up to
    // a hair under 2.0, and the flush would then slip to frame 121.
    if (pausedNow || w.time().unscaledTime - flushedAt_ >= kFlushEvery - 1e-9) flush(w, frame, feed);
}

namespace {

template <class Int>
void appendNumber(std::string& out, Int v) {
    // Enough for any 64-bit integer, which takes at most 20 characters with its sign. to_chars
    // adds no terminator, so the end pointer it returns sets the length.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The lines that close a chunk: its last frame with the stateHash after it, then the
// releases still pending. Appended in place, so a chunk's record is built in one string.
void appendChunkEnd(std::string& out, const eng::World& w, int64_t frame, const InputFeed& feed) {
    out += "@end ";
    appendNumber(out, frame);
    out += ' ';
    appendNumber(out, stateHash(w, frame));
    out += '\n';
    for (const InputFeed::PendingRelease& p : feed.pending()) {
        out += "@pending ";
        out += p.key ? "key " : "touch ";
        out += p.name;
        out += ' ';
        // A release is due either at a time or at a frame, and a negative seconds selects the
        // frame. 36.5 seconds is written t0x1.24p+5, frame 2200 is written f2200; parse() tells
        // them apart by the first letter.
        if (p.seconds >= 0) {
            out += 't';
            out += hexFloat(p.seconds);
        } else {
            out += 'f';
            appendNumber(out, p.frame);
        }
        out += '\n';
    }
}

constexpr size_t kChunkEndRoom = 64;  // "@end <frame> <hash>" with room to spare

}  // namespace

void JournalRecorder::flush(const eng::World& w, int64_t frame, const InputFeed& feed) {
    // A chunk needs at least one finished frame, because parse() refuses an @end that is not after
    // the previous one. A second flush on the same frame therefore writes nothing, and input
    // already added for the next frame stays in chunk_.
    if (!open_ || !chunkHasFrames_ || full_) return;
    std::string record;
    record.reserve(chunk_.size() + kChunkEndRoom);
    record += chunk_;
    appendChunkEnd(record, w, frame, feed);
    chunk_.clear();
    chunkHasFrames_ = false;
    flushedAt_ = w.time().unscaledTime;
    // The 2 stands for the header and the new record, which are framed like the records held. With
    // 3 records in place, 5 frames are counted.
    if (eng::JournalFile::kFrameBytes * (records_.size() + 2) + header_.size() + recordBytes_ + record.size() +
            sizeof eng::JournalFile::kMagic >
        eng::JournalFile::kMaxBytes) {
        // Stays set until the next start() or resume(). If a smaller chunk were let in later, it
        // would follow a gap in the input and could not be replayed.
        full_ = true;
        eng::Log::warning("journal: the level's journal reached its limit of " +
                          std::to_string(eng::JournalFile::kMaxBytes) + " bytes at frame " + std::to_string(frame) +
                          "; it can be resumed up to frame " +
                          std::to_string(records_.empty() ? startFrame_ : lastFrame_ - 1) + " only");
        return;
    }
    recordBytes_ += record.size();
    records_.push_back(std::move(record));
    // The record is in memory by now, so text() stays complete even when the disk fails. A writer
    // that has failed gets no further appends, which also keeps the error from being logged at
    // each flush.
    if (writer_ && !writer_->failed()) {
        std::string error;
        if (!writer_->append(records_.back(), error)) {
            ++writeErrors_;
            eng::Log::error("journal: " + error + "; the level can be resumed up to the last record written");
        }
    }
}

void JournalRecorder::start(eng::World& w, int64_t frame, const std::function<json()>& frontEnd) {
    // No unload was seen, so there is nothing to build the header from. open_ stays false and the
    // level is played unrecorded.
    if (beforeLoad_.is_null()) {
        eng::Log::error("journal: the level's scene loaded unseen (the recorder is not attached to its world)");
        return;
    }
    json header = levelHeader(w, frame, beforeLoad_, settings_, frontEnd ? frontEnd() : json::object());
    header_ = header.dump();
    records_.clear();
    recordBytes_ = 0;
    chunk_.clear();
    chunkHasFrames_ = false;
    full_ = false;
    open_ = true;
    paused_ = w.time().timeScale == 0.f;
    flushedAt_ = w.time().unscaledTime;
    // A variable frame time is written from the first frame on.
    writeDt_ = settings_.fixedDt <= 0;
    // When times are written this is 0 or less, so the first frame's positive dt differs from it
    // and gets its @dt line.
    lastDt_ = settings_.fixedDt;
    screenW_ = eng::screen::width();
    screenH_ = eng::screen::height();
    startFrame_ = lastFrame_ = frame;
    mission_ = header.value("mission", 0);
    // Everything needed for recording in memory is set by now; without a file the journal simply
    // has no writer.
    if (file_.empty()) return;
    std::string error;
    writer_ = eng::JournalFile::Writer::create(ops_, file_, header_, {}, error, settings_.durability);
    // A failed create leaves open_ true, so the level is still recorded in memory.
    if (!writer_) {
        ++writeErrors_;
        eng::Log::error("journal: cannot start " + file_.string() + ": " + error +
                        "; this level cannot be resumed after a crash");
    }
}

bool JournalRecorder::resume(const eng::World& w, const JournalData& data, std::string& error) {
    header_ = data.text.header;
    records_ = data.text.records;
    recordBytes_ = 0;
    // Counted afresh so that the size limit in flush() includes the records taken over.
    for (const std::string& r : records_) recordBytes_ += r.size();
    chunk_.clear();
    chunkHasFrames_ = false;
    full_ = false;
    open_ = true;
    // Without this the next afterFrame() would see a scene switch, remove the journal and start a
    // new one in mid-level.
    sceneId_ = w.activeScene().id;
    paused_ = w.time().timeScale == 0.f;
    flushedAt_ = w.time().unscaledTime;
    // Carried on at whatever frame time the front end runs at now, written where it differs.
    writeDt_ = true;
    // The time in force at the last replayed frame. beforeFrame() then writes an @dt line only if
    // the front end now runs at another one.
    lastDt_ = data.dtOf(data.endFrame);
    screenW_ = eng::screen::width();
    screenH_ = eng::screen::height();
    startFrame_ = data.startFrame;
    lastFrame_ = data.endFrame;
    mission_ = data.mission;
    if (file_.empty()) return true;
    writer_ = eng::JournalFile::Writer::create(ops_, file_, header_, records_, error, settings_.durability);
    if (!writer_) ++writeErrors_;
    // False means just that the file could not be written; recording goes on in memory.
    return writer_ != nullptr;
}

void JournalRecorder::close() {
    if (!open_) return;
    open_ = false;
    header_.clear();
    records_.clear();
    chunk_.clear();
    if (!writer_) return;
    std::string error;
    if (!writer_->remove(error)) {
        ++writeErrors_;
        eng::Log::error("journal: " + error);
    }
    writer_.reset();
}

JournalText JournalRecorder::text() const {
    if (!open_) return {};
    // Once full, a chunk has been discarded between the last record and chunk_, so the open part
    // no longer joins on and is left out.
    return {header_, records_, full_ ? std::string() : chunk_};
}

// --- reading ---------------------------------------------------------------------------

float JournalData::dtOf(int64_t frame) const {
    // upper_bound finds the first change after the frame, and the entry before it is the one in
    // force. With changes at 100 and 200, frame 150 finds 200 and steps back to 100; frame 200
    // finds the end and uses 200.
    auto it = frameTimes.upper_bound(frame);
    if (it != frameTimes.begin()) return std::prev(it)->second;
    return header.value("dt", 1.f / 60);
}

double JournalData::secondsTo(int64_t frame) const {
    double t = 0;
    // Starts one past startFrame, which was already over when the journal began: from 100 to 103
    // it adds the times of 101, 102 and 103.
    for (int64_t f = startFrame + 1; f <= frame; ++f) t += dtOf(f);
    return t;
}

bool JournalData::parse(const JournalText& text, JournalData& out, std::string& error, int64_t openEnd) {
    // Clears the result first, so text must not be a reference to out.text. After a failure, out
    // may be partly filled.
    out = JournalData{};
    // With exceptions off, bad JSON gives a discarded value, which the object test below also
    // catches.
    out.header = json::parse(text.header, nullptr, false);
    if (!out.header.is_object()) {
        error = "its header is not a JSON object";
        return false;
    }
    try {
        out.startFrame = out.header.at("frame").get<int64_t>();
        out.mission = out.header.at("mission").get<int>();
        out.scene = out.header.at("scene").get<std::string>();
        // A null dt means the frame times come from @dt lines alone.
        if (!out.header.at("dt").is_null()) out.frameTimes[out.startFrame] = out.header.at("dt").get<float>();
    } catch (const json::exception& e) {
        error = std::string("its header lacks what a level start needs (") + e.what() + ")";
        return false;
    }
    out.endFrame = out.startFrame;
    std::string inputLines;
    // Reads one chunk. Journal lines go straight into out, while input lines are collected and
    // parsed together after the last chunk.
    auto take = [&](const std::string& record, const std::string& label, bool needsEnd) {
        std::istringstream lines(record);
        std::string line;
        int lineNo = 0;
        bool ended = false;
        std::vector<InputFeed::PendingRelease> pending;
        auto fail = [&](const std::string& why) {
            error = label + ", line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        while (std::getline(lines, line)) {
            ++lineNo;
            if (line.empty()) continue;
            if (line[0] != '@') {
                if (ended) return fail("input after the chunk's end");
                inputLines += line + "\n";
                continue;
            }
            std::vector<std::string> w = wordsOf(line);
            // For @pending the second word is "touch" or "key", so this is empty and goes unused.
            std::optional<int64_t> frame = w.size() > 1 ? readInt(w[1]) : std::nullopt;
            if (w[0] == "@pending") {
                if (w.size() != 4 || (w[1] != "touch" && w[1] != "key") || w[3].size() < 2 ||
                    (w[3][0] != 'f' && w[3][0] != 't'))
                    return fail("@pending wants touch or key, a name and f<frame> or t<seconds>");
                InputFeed::PendingRelease p;
                p.key = w[1] == "key";
                p.name = w[2];
                if (w[3][0] == 'f') {
                    auto f = readInt(w[3].substr(1));
                    if (!f) return fail("bad frame in @pending");
                    p.frame = *f;
                } else {
                    auto t = readReal(w[3].substr(1));
                    if (!t || *t < 0) return fail("bad time in @pending");
                    p.seconds = *t;
                }
                pending.push_back(p);
                continue;
            }
            // endFrame is still the end of the previous chunk here, as only @end moves it. After
            // "@end 2160", a line for frame 2160 is refused and one for 2161 is accepted.
            if (!frame || *frame <= out.endFrame) return fail("'" + line + "' is not after the frames before it");
            if (ended) return fail("'" + w[0] + "' after the chunk's end");
            if (w[0] == "@dt" && w.size() == 3) {
                auto dt = readReal(w[2]);
                if (!dt || *dt <= 0 || *dt > 1) return fail("bad frame time '" + w[2] + "'");
                // The time was a float widened for printing, so narrowing it again loses nothing.
                out.frameTimes[*frame] = static_cast<float>(*dt);
            } else if (w[0] == "@screen" && w.size() == 4) {
                auto sw = readInt(w[2]), sh = readInt(w[3]);
                if (!sw || !sh || *sw < 1 || *sh < 1 || *sw > 65536 || *sh > 65536)
                    return fail("bad screen size in '" + line + "'");
                out.screens[*frame] = {static_cast<int>(*sw), static_cast<int>(*sh)};
            } else if (w[0] == "@host" && w.size() == 4 && (w[2] == "complete" || w[2] == "cancel")) {
                out.host.push_back({*frame, w[2] == "complete", w[3]});
            } else if (w[0] == "@end" && w.size() == 3) {
                std::optional<uint64_t> value = readHash(w[2]);
                if (!value) return fail("bad state hash '" + w[2] + "'");
                out.checks.push_back({*frame, *value});
                out.endFrame = *frame;
                ended = true;
            } else {
                return fail("unknown journal line '" + line + "'");
            }
        }
        if (needsEnd && !ended) return fail("the chunk has no @end line");
        // Each closed chunk replaces the list, so what remains is what was owed at the last check.
        // Open input without an @end leaves it untouched.
        if (ended) out.pendingAtEnd = std::move(pending);
        return true;
    };
    for (size_t i = 0; i < text.records.size(); ++i) {
        if (!take(text.records[i], "record " + std::to_string(i + 1), true)) return false;
    }
    // Runs for an empty open part too when openEnd lies further on, since frames may have passed
    // without any input.
    if (!text.open.empty() || openEnd > out.endFrame) {
        if (!take(text.open, "the input under way", false)) return false;
        out.endFrame = std::max(out.endFrame, openEnd);
    }
    std::istringstream input(inputLines);
    if (!parseInputScript(input, "journal", out.events, error)) return false;
    for (const TimedEvent& e : out.events) {
        // Each event must carry a frame number. The start frame itself is excluded and the end
        // frame included: a journal from 100 to 2160 may hold input for 101 to 2160.
        if (!e.frame || *e.frame <= out.startFrame || *e.frame > out.endFrame) {
            error = "journal: an input line is outside the frames it covers";
            return false;
        }
    }
    out.text = text;
    return true;
}

OpenJournal readJournal(eng::FileOps& ops, const fs::path& file, const std::string& version) {
    OpenJournal out;
    eng::JournalFile::Read read = eng::JournalFile::read(ops, file);
    if (read.status == eng::JournalFile::Status::Absent) return out;
    // Set ahead of the checks, so each early return below refuses the journal and only the end of
    // the function makes it usable.
    out.status = OpenJournal::Status::Refused;
    if (read.status == eng::JournalFile::Status::Damaged) {
        out.reason = "it is damaged: " + read.problem;
        return out;
    }
    out.tornTail = read.tornTail;
    json header = json::parse(read.header, nullptr, false);
    if (!header.is_object()) {
        out.reason = "its header is not a JSON object";
        return out;
    }
    // Comes before parse(), so that a journal of another format is reported as such and not as
    // damaged.
    if (header.value("format", 0) != kJournalFormat || header.value("rules", 0) != kRulesVersion) {
        out.reason = "it is from another version of the game (format " + std::to_string(header.value("format", 0)) +
                     ", rules " + std::to_string(header.value("rules", 0)) + "; this game writes format " +
                     std::to_string(kJournalFormat) + ", rules " + std::to_string(kRulesVersion) + ")";
        return out;
    }
    if (header.value("content", std::string()) != version) {
        out.reason = "it was played on other content (" + header.value("content", std::string("?")) +
                     "; the content here is " + version + ")";
        return out;
    }
    std::string error;
    // The open part is passed empty, because a file holds closed chunks only; every one of them
    // must then have its @end line.
    if (!JournalData::parse({read.header, read.records, {}}, out.data, error)) {
        out.reason = "it is damaged: " + error;
        return out;
    }
    out.status = OpenJournal::Status::Usable;
    return out;
}

std::string setJournalAside(eng::FileOps& ops, const fs::path& file, const std::string& reason) {
    return eng::JsonFile::moveAside(ops, file, "journal refused: " + reason, ".refused");
}

}  // namespace prowl::headless
