#pragma once
// The adverts of the simulated host as the desktop shows them: an interstitial is a short
// screen over the game with a close button; a rewarded video is a screen with a progress
// bar that pays only when it has run to the end (closing it early abandons the video,
// and the game hears nothing, as with a skipped video on a phone). While a screen is up
// the game is held.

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
    };

    // Makes `host` wait for this overlay before it reports a watched video.
    void attach(eng::SimulatedHost& host, float videoSeconds = kVideoSeconds);
    void detach();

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
    std::deque<Screen> queue_;
};

}  // namespace desk
