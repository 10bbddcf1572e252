/*
 * Switches, fades and times the clip states of one model. A play request resolves its name through
 * `find`, which yields the state and the name's key in `index_`; `start` then enables the state,
 * the others on its layer are halted or set fading, and `record` logs the request. Requests only
 * set up weights and fade speeds; `update` must run for time and fades to advance. Entries of
 * `index_` and `states_` are not removed one by one, so stored positions and key addresses keep
 * their meaning.
 */
#include "engine/anim/ClipPlayer.h"

#include <cmath>
#include <utility>

namespace eng {

namespace {
const std::string kEmpty;
using Wrap = AnimationClip::Wrap;
}  // namespace

void ClipPlayer::addClip(ClipRef clip) {
    if (!clip) return;
    // A new name gets the position that `emplace_back` fills next; a known name keeps its old
    // position and the size passed here is ignored.
    auto [it, added] = index_.try_emplace(clip->name, states_.size());
    if (added) states_.emplace_back();
    states_[it->second].clip = std::move(clip);
}

ClipPlayer::ClipPlayer(const ClipPlayer& o)
    : states_(o.states_), index_(o.index_), eventCount_(o.eventCount_), starts_(o.starts_) {
    for (const ClipEvent& e : o.events_) {
        ClipEvent& mine = events_.next();
        mine = e;
        // The copied view still points at the other player's key, so it is redirected to the equal
        // key in this one. The lookup succeeds because recorded names are keys of `index_`.
        mine.clip = index_.find(e.clip)->first;
    }
    if (o.lastPlayed_) lastPlayed_ = &index_.find(*o.lastPlayed_)->first;
}

ClipPlayer& ClipPlayer::operator=(const ClipPlayer& o) {
    if (this != &o) {
        // The full copy is made first, so a failed allocation leaves this player unchanged.
        ClipPlayer copy(o);
        states_ = std::move(copy.states_);
        index_ = std::move(copy.index_);  // the nodes move, so the names copy points at stay
        events_ = std::move(copy.events_);
        eventCount_ = copy.eventCount_;
        starts_ = copy.starts_;
        lastPlayed_ = copy.lastPlayed_;
    }
    return *this;
}

const std::string& ClipPlayer::lastPlayed() const {
    static const std::string none;
    return lastPlayed_ ? *lastPlayed_ : none;
}

ClipState* ClipPlayer::find(const std::string& name, const std::string*& key) {
    auto it = index_.find(name);
    if (it == index_.end()) return nullptr;
    key = &it->first;
    return &states_[it->second];
}

ClipState* ClipPlayer::state(const std::string& name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &states_[it->second];
}

const ClipState* ClipPlayer::state(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &states_[it->second];
}

bool ClipPlayer::reachedEnd(const ClipState& s) {
    return s.clip && s.clip->wrap != Wrap::Loop && s.time >= s.clip->length;
}

void ClipPlayer::start(ClipState& s, bool restart, float weight) {
    // An enabled state can sit at its end when it is ClampForever; playing it again rewinds it
    // but, without `restart`, keeps its `startOrder`.
    if (restart || !s.enabled || reachedEnd(s)) s.time = 0;
    if (!s.enabled || restart) s.startOrder = ++starts_;
    s.enabled = true;
    s.weight = weight;
}

void ClipPlayer::halt(ClipState& s) {
    s.enabled = false;
    // Target and fade speed are cleared too, so no leftover fade remains when the state is next
    // enabled.
    s.weight = s.targetWeight = s.fadeSpeed = 0;
    s.time = 0;
}

void ClipPlayer::stopOthersOnLayer(const ClipState& keep, int layer) {
    for (ClipState& s : states_)
        if (&s != &keep && s.layer == layer) halt(s);
}

void ClipPlayer::record(ClipEvent::Kind kind, const std::string& key, float fade, int layer) {
    ClipEvent& e = events_.next();
    e.kind = kind;
    // Stores a view, not a copy, so `key` must be the string held in `index_`, not the caller's
    // argument.
    e.clip = key;
    e.fade = fade;
    e.layer = layer;
    ++eventCount_;
}

void ClipPlayer::play(const std::string& name) {
    const std::string* key = nullptr;
    ClipState* s = find(name, key);
    if (!s) return;
    start(*s, false, 1);
    s->targetWeight = 1;
    s->fadeSpeed = 0;
    stopOthersOnLayer(*s, s->layer);
    lastPlayed_ = key;
    record(ClipEvent::Play, *key, 0, s->layer);
}

void ClipPlayer::crossFade(const std::string& name, float fade) {
    const std::string* key = nullptr;
    ClipState* s = find(name, key);
    if (!s) return;
    if (fade <= 0) {
        start(*s, false, 1);
        s->targetWeight = 1;
        s->fadeSpeed = 0;
        stopOthersOnLayer(*s, s->layer);
    } else {
        // Must be read before `start`, which enables the state and may rewind it. A running clip
        // fades on from its present weight, others from 0.
        bool running = s->enabled && !reachedEnd(*s);
        start(*s, false, running ? s->weight : 0.f);
        s->targetWeight = 1;
        // Both directions finish together: from weight 0.4 over 0.3 s the speed is 0.6 / 0.3 = 2
        // per second, and a clip going out from 0.6 also gets 2.
        s->fadeSpeed = (1 - s->weight) / fade;
        for (ClipState& o : states_) {
            if (&o == s || o.layer != s->layer || !o.enabled) continue;
            o.targetWeight = 0;
            o.fadeSpeed = o.weight / fade;
        }
    }
    lastPlayed_ = key;
    record(ClipEvent::CrossFade, *key, fade, s->layer);
}

void ClipPlayer::playQueuedNow(const std::string& name) {
    const std::string* key = nullptr;
    ClipState* s = find(name, key);
    if (!s) return;
    start(*s, true, 1);
    s->targetWeight = 1;
    s->fadeSpeed = 0;
    stopOthersOnLayer(*s, s->layer);
    lastPlayed_ = key;
    record(ClipEvent::PlayQueued, *key, 0, s->layer);
}

void ClipPlayer::stop(const std::string& name) {
    const std::string* key = nullptr;
    ClipState* s = find(name, key);
    if (!s) return;
    // A known clip is recorded as stopped even if it wasn't playing, whereas `stopAll` records
    // only enabled ones.
    halt(*s);
    record(ClipEvent::Stop, *key, 0, s->layer);
}

void ClipPlayer::stopAll() {
    // Walks `index_` rather than `states_` because `record` needs the stored name; the events
    // therefore come in name order.
    for (const auto& [n, i] : index_) {
        ClipState& s = states_[i];
        if (!s.enabled) continue;
        halt(s);
        record(ClipEvent::Stop, n, 0, s.layer);
    }
}

bool ClipPlayer::isPlaying(const std::string& name) const {
    const ClipState* s = state(name);
    // The second test covers a cross-fade that has just begun, whose weight is still 0 until the
    // next `update`.
    return s && s->enabled && (s->weight > 0 || s->targetWeight > s->weight);
}

bool ClipPlayer::isPlaying() const {
    for (const ClipState& s : states_)
        if (s.enabled && (s.weight > 0 || s.targetWeight > s.weight)) return true;
    return false;
}

void ClipPlayer::update(float dt) {
    for (ClipState& s : states_) {
        if (!s.enabled) continue;
        // Fades run on real time, not on the clip's speed.
        if (s.weight != s.targetWeight) {
            float step = s.fadeSpeed * dt;
            // Snaps when the rest is no more than one step, so a fade can't overshoot: at 0.95
            // with speed 2 and dt 0.05 the step is 0.1 and the weight becomes 1.
            if (s.fadeSpeed <= 0 || std::fabs(s.targetWeight - s.weight) <= step) s.weight = s.targetWeight;
            else s.weight += s.targetWeight > s.weight ? step : -step;
            // A finished fade-out is what disables the outgoing clip; until then it stays enabled
            // and its time runs on.
            if (s.weight <= 0 && s.targetWeight <= 0) {
                halt(s);
                continue;
            }
        }
        s.time += dt * s.speed;
        if (!s.clip) continue;
        float len = s.clip->length;
        switch (s.clip->wrap) {
            case Wrap::Once:
                // The test below 0 ends a clip played backwards with a negative speed.
                if (s.time >= len || s.time < 0) halt(s);
                break;
            case Wrap::ClampForever:
                // Holds the last pose and stays enabled, so `isPlaying` remains true until
                // something stops or fades the clip.
                if (s.time > len) s.time = len;
                if (s.time < 0) s.time = 0;
                break;
            case Wrap::Loop: break;
        }
    }
}

float ClipPlayer::normalizedTime(const std::string& name) const {
    const ClipState* s = state(name);
    if (!s || !s->clip || s->clip->length <= 0) return 0;
    return s->time / s->clip->length;
}

const ClipState* ClipPlayer::topState() const {
    const ClipState* best = nullptr;
    for (const ClipState& s : states_) {
        if (!s.enabled || s.weight <= 0) continue;
        // Weight is not compared: a clip at 0.1 on layer 1 wins over one at full weight on layer
        // 0.
        if (!best || s.layer > best->layer || (s.layer == best->layer && s.startOrder > best->startOrder)) best = &s;
    }
    return best;
}

const std::string& ClipPlayer::topClip() const {
    const ClipState* s = topState();
    return s && s->clip ? s->clip->name : kEmpty;
}

}  // namespace eng
