/*
 * Queues advert screens and settles each video, with the simulated host or through its own reward,
 * when its screen closes. attach routes the host's overlay calls into show, while showVideo queues
 * videos that bypass the host. Time runs for the front screen alone, so a waiting video starts
 * from zero when it gets there. The host holds a callback that captures this object, so detach
 * must run before either of the two is destroyed.
 */
#include "app/desktop/HostOverlay.h"

#include "engine/log/Log.h"

namespace desk {

void HostOverlay::attach(eng::SimulatedHost& host, float videoSeconds, bool showInterstitials) {
    host_ = &host;
    videoSeconds_ = videoSeconds;
    showInterstitials_ = showInterstitials;
    auto cfg = host.config();
    cfg.manualVideos = true;
    host.setConfig(cfg);
    host.onOverlay = [this](const std::string& method) { show(method); };
}

void HostOverlay::detach() {
    if (host_) host_->onOverlay = nullptr;
    host_ = nullptr;
    queue_.clear();
}

void HostOverlay::show(const std::string& method) {
    Screen s;
    if (method != "GameVideo1" && !showInterstitials_) {
        ++skipped_;
        eng::Log::info("desktop: interstitial advert (" + method + ") not shown; --show-interstitials shows it");
        return;
    }
    if (method == "GameVideo1") {
        s.kind = Kind::Video;
        // The host records the call before it tells us, so its last call is this one.
        if (host_ && !host_->calls().empty() && !host_->calls().back().args.empty())
            s.id = host_->calls().back().args.front();
    }
    queue_.push_back(std::move(s));
}

void HostOverlay::showVideo(std::function<void()> reward) {
    Screen s;
    s.kind = Kind::Video;
    s.reward = std::move(reward);
    queue_.push_back(std::move(s));
}

bool HostOverlay::watched() const {
    const Screen* s = current();
    return s && s->kind == Kind::Video && s->elapsed >= videoSeconds_;
}

void HostOverlay::update(float dt) {
    if (!queue_.empty()) queue_.front().elapsed += dt;
}

void HostOverlay::close() {
    if (queue_.empty()) return;
    Screen s = queue_.front();
    // Asked before the pop because watched() reads the front of the queue. The copy in s outlives
    // the pop, so a reward that calls showVideo finds the closed screen already gone.
    bool paid = watched();
    queue_.pop_front();
    if (s.kind != Kind::Video) return;
    if (s.reward) {
        if (paid) s.reward();
        return;
    }
    if (!host_) return;
    if (paid) host_->completeVideo(s.id);
    else host_->cancelVideo(s.id);
    if (onAnswer) onAnswer(s.id, paid);
}

}  // namespace desk
