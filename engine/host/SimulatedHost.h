#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/host/HostActivity.h"

namespace eng {

// Stands in for the Android activity on desktop, headless runs and tests.
// Records and logs every call ("host: Method(arg1, arg2)") and answers the
// way the phone host does: a rewarded video ("GameVideo1" {id}) reports
// "AdSuccessCallBack" {id} once videoDelay seconds of unscaled time have
// passed since the call (or, with manualVideos, when the desktop overlay says
// so), and "Version" answers "SetVersion" {channel} at the next drain.
// Interstitials, support, more-games, exit, privacy and store-rating calls
// are only recorded; unknown methods are recorded with a warning.
class SimulatedHost : public HostActivity {
public:
    struct Config {
        double videoDelay = 2.0;
        std::string channel = "Other";
        bool videosComplete = true;
        // Videos wait for completeVideo()/cancelVideo() instead of the timer.
        bool manualVideos = false;
    };

    struct Call {
        std::string method;
        std::vector<std::string> args;
        double time = 0;  // the last update() time when the call came in
    };

    SimulatedHost();
    explicit SimulatedHost(Config config);

    void call(const std::string& method, const std::vector<std::string>& args) override;
    void update(double unscaledTime) override;

    const std::vector<Call>& calls() const { return calls_; }
    void setConfig(Config config) { config_ = std::move(config); }
    const Config& config() const { return config_; }
    int pendingVideos() const { return static_cast<int>(pending_.size()); }

    // For the desktop overlay: finish or abandon the oldest pending video with this id.
    void completeVideo(const std::string& id);
    void cancelVideo(const std::string& id);

    // Told about interstitials ("ChaPing", "BtnChaPing") and videos ("GameVideo1"),
    // so the desktop front end can draw a stand-in overlay.
    std::function<void(const std::string& method)> onOverlay;

private:
    struct PendingVideo {
        std::string id;
        double due;  // infinity while waiting for the overlay
    };

    bool removePending(const std::string& id);

    Config config_;
    std::vector<Call> calls_;
    std::vector<PendingVideo> pending_;
    double now_ = 0;
};

}  // namespace eng
