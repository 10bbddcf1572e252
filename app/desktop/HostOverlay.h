#pragma once
// The adverts of the simulated host as the desktop shows them: a rewarded video is a
// screen with a progress bar that pays only when it has run to the end (closing it early
// abandons the video, and the game hears nothing, as with a skipped video on a phone).
// Interstitials are logged and skipped unless asked for; shown, one is a short screen over
// the game with a close button. A reward the game grants without asking the host (a
// button named for a watched video) gets the same video screen: its reward runs when the
// video is closed after its end. While a screen is up the game is held.

#include <deque>
#include <functional>
#include <string>

#include "engine/host/SimulatedHost.h"

namespace desk {

class HostOverlay {
public:
    static constexpr float kVideoSeconds = 5.f;

    enum class Kind { Interstitial, Video };
    struct Screen {
        Kind kind = Kind::Interstitial;
        std::string id;  // the video's request id
        float elapsed = 0;
        std::function<void()> reward;  // a video of the desktop's own: what watching it pays
    };

    // Makes `host` wait for this overlay before it reports a watched video.
    void attach(eng::SimulatedHost& host, float videoSeconds = kVideoSeconds, bool showInterstitials = false);
    void detach();

    // A rewarded video for a reward the game pays without the host: `reward` runs when the
    // video is closed after its end, never when it is closed early.
    void showVideo(std::function<void()> reward);
    // Interstitials the host was asked for and that were not shown.
    int skippedInterstitials() const { return skipped_; }

    bool active() const { return !queue_.empty(); }
    const Screen* current() const { return queue_.empty() ? nullptr : &queue_.front(); }
    float videoSeconds() const { return videoSeconds_; }
    // The video on screen has played to its end (its close button now pays).
    bool watched() const;

    // Real seconds pass for the screen on top.
    void update(float dt);
    // The close button of the screen on top.
    void close();

    // Told the answer a video's screen gave the host when it closed (watched to the end or
    // not), for the level journal: the game hears of it at its next frame.
    std::function<void(const std::string& id, bool complete)> onAnswer;

private:
    void show(const std::string& method);

    eng::SimulatedHost* host_ = nullptr;
    float videoSeconds_ = kVideoSeconds;
    bool showInterstitials_ = false;
    int skipped_ = 0;
    std::deque<Screen> queue_;
};

}  // namespace desk
