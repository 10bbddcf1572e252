/*
 * Wraps another host so that its traffic can be counted, logged and added to. Calls are logged
 * before they go inward; answers are pulled from the inner queue in update(), logged and posted to
 * this recorder's own queue. Staged messages join that same queue through deliver().
 */
#include "engine/host/HostRecorder.h"

#include <ostream>

#include <nlohmann/json.hpp>

namespace eng {

namespace {

nlohmann::json stamped(const HostRecorder::Stamp& stamp) {
    // Without a stamp function each line carries frame 0 and time 0.
    auto [frame, time] = stamp ? stamp() : std::pair<int64_t, double>{0, 0.0};
    return {{"frame", frame}, {"time", time}};
}

}  // namespace

HostRecorder::HostRecorder(std::unique_ptr<HostActivity> inner) : inner_(std::move(inner)) {}

void HostRecorder::setSink(std::ostream* out, Stamp stamp) {
    out_ = out;
    stamp_ = std::move(stamp);
}

void HostRecorder::call(const std::string& method, const std::vector<std::string>& args) {
    ++counts_[method];
    if (out_) {
        nlohmann::json line = stamped(stamp_);
        line["call"] = method;
        line["args"] = args;
        *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        out_->flush();
    }
    inner_->call(method, args);
}

void HostRecorder::update(double unscaledTime) {
    inner_->update(unscaledTime);
    // takeMessages() is not virtual and reads only the outer queue, so inner answers have to be
    // moved across.
    for (HostMessage& m : inner_->takeMessages()) {
        logAnswer(m, false);
        post(std::move(m));
    }
}

void HostRecorder::deliver(HostMessage message) {
    logAnswer(message, true);
    post(std::move(message));
}

void HostRecorder::logAnswer(const HostMessage& m, bool staged) {
    if (!out_) return;
    nlohmann::json line = stamped(stamp_);
    line["answer"] = m.method;
    line["argument"] = m.argument;
    if (staged) line["staged"] = true;
    *out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out_->flush();
}

}  // namespace eng
