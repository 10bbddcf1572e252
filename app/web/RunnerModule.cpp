// The headless runner as a WebAssembly module: the same Session, bot, input scripts and
// command line as the native runner, driven a batch of frames at a time by JavaScript
// (app/web/runner-api.js), so a page can draw between batches. Every function answers with
// one JSON text, which stays valid until the next call.
//
//   prowl_start(argsJson)  the runner's command line as a JSON array of words: opens the data
//                          folder and its stores, loads the content and the first scene
//   prowl_run(frames)      plays up to that many frames, fewer when the run finishes
//   prowl_save()           writes every pending store change now (the page is going away)
//   prowl_finish()         saves, prints nothing, and answers with the summary and exit status
//
// Log lines at or above the runner's echo level come back in each answer ("log"), with the
// level, for the page to show on its console; "storeWrites" counts the files the open stores
// wrote, so the page knows when to copy the data folder to the browser's storage (after a
// save or the finish it copies it anyway).

#include <emscripten/emscripten.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/headless/Session.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/log/LogCapture.h"
#include "engine/store/DataDir.h"
#include "engine/store/DataLock.h"
#include "engine/store/Stores.h"

namespace {

using nlohmann::json;
using prowl::headless::Options;
using prowl::headless::Session;
namespace fs = std::filesystem;

// The native runner's exit statuses (app/headless/Runner.h).
constexpr int kExitOptions = 2;  // also a bad input script or watch list, or a scripted event that failed
constexpr int kExitContent = 3;
constexpr int kExitSaveFailed = 4;
constexpr int kExitDataFolder = 5;

// Simulated seconds between progress lines, as the native runner prints them.
constexpr double kProgressEvery = 10;

struct Run {
    Options opt;
    fs::path data;
    bool tempData = false;
    std::unique_ptr<eng::DataLock> lock;
    std::unique_ptr<Session> session;
    std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    double nextProgress = kProgressEvery;
};

std::unique_ptr<Run> gRun;
std::string gAnswer;

// Holds the log's lines between calls; while it lives nothing goes to stderr.
eng::LogCapture& logLines() {
    static eng::LogCapture* const capture = new eng::LogCapture;
    return *capture;
}

const char* levelName(eng::LogLevel level) {
    switch (level) {
        case eng::LogLevel::Debug: return "debug";
        case eng::LogLevel::Info: return "info";
        case eng::LogLevel::Warning: return "warn";
        case eng::LogLevel::Error: return "error";
    }
    return "error";
}

int storeWrites() { return eng::prefs().writesToDisk() + eng::funds().writesToDisk(); }

// The answer: `body` plus the log lines since the last answer and the store writes.
const char* answer(json body) {
    json log = json::array();
    for (const eng::LogLine& line : logLines().lines())
        if (eng::Log::echoEnabled() && line.level >= eng::Log::echoMinimum())
            log.push_back({{"level", levelName(line.level)}, {"text", line.text}});
    logLines().clear();
    body["log"] = std::move(log);
    body["storeWrites"] = storeWrites();
    gAnswer = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return gAnswer.c_str();
}

const char* refuse(int status, const std::string& error) { return answer({{"status", status}, {"error", error}}); }

// Closes the stores, lets go of the folder and removes it when it was a temporary one.
void endRun() {
    if (!gRun) return;
    gRun->session.reset();
    eng::closeStores();
    gRun->lock.reset();
    std::string error;
    if (gRun->tempData && !eng::DataDir::removeTree(gRun->data, error)) eng::Log::error(error);
    gRun.reset();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* prowl_start(const char* argsJson) {
    logLines();
    endRun();
    std::vector<std::string> words{"prowl"};
    json args = json::parse(argsJson ? argsJson : "", nullptr, false);
    if (!args.is_array()) return refuse(kExitOptions, "the arguments must be a JSON array of strings");
    for (const json& word : args) {
        if (!word.is_string()) return refuse(kExitOptions, "the arguments must be a JSON array of strings");
        words.push_back(word.get<std::string>());
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());

    auto run = std::make_unique<Run>();
    std::string error;
    bool help = false;
    if (!prowl::headless::parseOptions(static_cast<int>(argv.size()), argv.data(), run->opt, error, help))
        return refuse(kExitOptions, error);
    if (help) return answer({{"status", 0}, {"help", prowl::headless::helpText()}});

    run->tempData = run->opt.dataDir.empty();
    run->data = run->opt.dataDir;
    if (run->tempData) {
        run->data = eng::DataDir::makeTemporary("prowl-run-", error);
        if (run->data.empty()) return refuse(kExitDataFolder, error);
    } else {
        std::error_code ec;
        fs::create_directories(run->data, ec);
        if (ec) return refuse(kExitOptions, "cannot use data folder " + run->data.string() + ": " + ec.message());
    }
    gRun = std::move(run);
    gRun->lock = eng::DataLock::acquire(gRun->data, error);
    if (!gRun->lock) {
        endRun();
        return refuse(kExitDataFolder, error);
    }
    eng::DataDir::set(gRun->data);
    eng::openStores(gRun->data, 0);
    prowl::headless::seedStores(gRun->opt);
    eng::Log::setEcho(eng::LogLevel::Warning);

    gRun->session = std::make_unique<Session>(gRun->opt);
    if (!gRun->session->start(error)) {
        const int status = gRun->session->inputRefused() ? kExitOptions : kExitContent;
        endRun();
        return refuse(status, error);
    }
    return answer({{"status", 0}, {"dataDir", gRun->data.string()}});
}

EMSCRIPTEN_KEEPALIVE const char* prowl_run(int frames) {
    if (!gRun) return refuse(kExitOptions, "no run: call prowl_start first");
    Session& s = *gRun->session;
    json progress = json::array();
    int played = 0;
    while (played < frames && !s.finished()) {
        s.frame();
        ++played;
        if (!gRun->opt.quiet && s.world().time().unscaledTime >= gRun->nextProgress - 1e-6) {
            progress.push_back(s.progressLine());
            gRun->nextProgress += kProgressEvery;
        }
    }
    return answer({{"played", played},
                   {"frames", s.frames()},
                   {"simSeconds", s.world().time().unscaledTime},
                   {"finished", s.finished()},
                   {"progress", std::move(progress)},
                   {"line", s.progressLine()}});
}

EMSCRIPTEN_KEEPALIVE const char* prowl_save() {
    bool saved = !gRun || eng::saveStores();
    return answer({{"saved", saved}});
}

EMSCRIPTEN_KEEPALIVE const char* prowl_finish() {
    if (!gRun) return refuse(kExitOptions, "no run: call prowl_start first");
    Session& s = *gRun->session;
    const bool saved = eng::saveStores();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - gRun->wallStart).count();
    json body = {{"status", 0}, {"summary", s.summary(wall)}};
    if (!s.dataError().empty()) {
        body["status"] = kExitContent;
        body["error"] = s.dataError();
    } else if (!s.scriptError().empty()) {
        body["status"] = kExitOptions;
        body["error"] = s.scriptError();
    } else if (eng::storeSaveErrors() > 0) {
        body["status"] = kExitSaveFailed;
        body["error"] = std::to_string(eng::storeSaveErrors()) + " saves failed in " + gRun->data.string() + "; " +
                        (saved ? "the last one succeeded" : "the run's last state is not saved");
    }
    endRun();
    return answer(std::move(body));
}

}  // extern "C"
