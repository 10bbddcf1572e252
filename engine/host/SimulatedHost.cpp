/*
 * Plays the phone host by turning game calls into queued answers. call() records and logs the
 * call, then may post an answer, add a pending video or notify the overlay. Pending videos leave
 * the list through update() when their time comes, or through completeVideo() and cancelVideo().
 * Due times count from the last update() time, so that has to advance for timed videos to finish.
 */
#include "engine/host/SimulatedHost.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "engine/log/Log.h"

namespace eng {

namespace {

// Calls the phone host accepts without answering.
constexpr std::array<std::string_view, 5> kSilentMethods = {"KeFu", "MoreGame", "KroToAndroidExit", "YinSiXieYi",
                                                            "LJOPPO"};

std::string describe(const std::string& method, const std::vector<std::string>& args) {
    std::string text = "host: " + method + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += args[i];
    }
    return text + ")";
}

}  // namespace

SimulatedHost::SimulatedHost() = default;

SimulatedHost::SimulatedHost(Config config) : config_(std::move(config)) {}

void SimulatedHost::call(const std::string& method, const std::vector<std::string>& args) {
    calls_.push_back(Call{method, args, now_});
    Log::info(describe(method, args));

    if (method == "GameVideo1") {
        // With now_ at 1.5 and a delay of 2.0 the video is due at 3.5; a later setConfig() does
        // not move it.
        const double due = config_.manualVideos ? std::numeric_limits<double>::infinity() : now_ + config_.videoDelay;
        pending_.push_back(PendingVideo{args.empty() ? std::string() : args.front(), due});
        // The video is already pending here, so the callback may complete or cancel it straight
        // away.
        if (onOverlay) {
            onOverlay(method);
        }
    } else if (method == "Version") {
        post(HostMessage{"SetVersion", config_.channel});
    } else if (method == "ChaPing" || method == "BtnChaPing") {
        if (onOverlay) {
            onOverlay(method);
        }
    } else if (std::find(kSilentMethods.begin(), kSilentMethods.end(), method) == kSilentMethods.end()) {
        Log::warning("host: unknown method " + method);
    }
}

void SimulatedHost::update(double unscaledTime) {
    now_ = unscaledTime;
    // Stable, so videos due at the same moment answer in the order they were asked for.
    auto firstDue = std::stable_partition(pending_.begin(), pending_.end(),
                                          [&](const PendingVideo& video) { return video.due > now_; });
    // The partition left waiting videos in front and due ones behind; the due ones are moved out
    // before their emptied slots are erased.
    std::vector<PendingVideo> due(std::make_move_iterator(firstDue), std::make_move_iterator(pending_.end()));
    pending_.erase(firstDue, pending_.end());
    // A delay changed between calls can make a later request due first, so answers go by due time.
    std::stable_sort(due.begin(), due.end(),
                     [](const PendingVideo& a, const PendingVideo& b) { return a.due < b.due; });
    // With videosComplete off, due videos are dropped without an answer.
    if (config_.videosComplete) {
        for (PendingVideo& video : due) {
            post(HostMessage{"AdSuccessCallBack", std::move(video.id)});
        }
    }
}

bool SimulatedHost::removePending(const std::string& id) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingVideo& video) { return video.id == id; });
    if (it == pending_.end()) {
        Log::warning("host: no pending video " + id);
        return false;
    }
    pending_.erase(it);
    return true;
}

void SimulatedHost::completeVideo(const std::string& id) {
    if (removePending(id)) {
        post(HostMessage{"AdSuccessCallBack", id});
    }
}

void SimulatedHost::cancelVideo(const std::string& id) { removePending(id); }

}  // namespace eng
