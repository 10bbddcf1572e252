/*
 * Opens the log files the shared options name and sends host calls to one of them. open() and
 * installHost() may come in either order: whichever runs second attaches the host log to the
 * recorder, with the stamp kept in stamp_.
 */
#include "app/common/RunLogs.h"

#include <cstdio>

#include "engine/log/Log.h"

namespace prowl::cli {

RunLogs::~RunLogs() {
    // The installed host owns the recorder, so recorder_ is compared with the current host first;
    // once that is replaced, the pointer may dangle.
    if (recorder_ && &eng::host() == recorder_) recorder_->setSink(nullptr, {});
    if (logOpen_) {
        eng::Log::setFileStamp({});
        eng::Log::closeFile();
    }
}

bool RunLogs::open(const SharedOptions& o, Stamp stamp, std::string& error) {
    stamp_ = std::move(stamp);
    if (!o.log.empty()) {
        if (!eng::Log::openFile(o.log, o.logLevel.value_or(eng::LogLevel::Info), error)) return false;
        logOpen_ = true;
        eng::Log::setFileStamp([stamp = stamp_] {
            auto [frame, time] = stamp ? stamp() : std::pair<int64_t, double>{0, 0.0};
            char buf[48];
            std::snprintf(buf, sizeof buf, "f%lld t%.3f ", static_cast<long long>(frame), time);
            return std::string(buf);
        });
    } else if (o.logLevel) {
        eng::Log::setEcho(*o.logLevel);
    }
    if (!o.hostLog.empty()) {
        hostLog_.open(o.hostLog, std::ios::trunc);
        if (!hostLog_) {
            error = "cannot write host log " + o.hostLog;
            return false;
        }
        if (recorder_ && &eng::host() == recorder_) recorder_->setSink(&hostLog_, stamp_);
    }
    return true;
}

eng::HostRecorder& RunLogs::installHost(std::unique_ptr<eng::HostActivity> host) {
    auto recorder = std::make_unique<eng::HostRecorder>(std::move(host));
    // Taken before the move to setHost(), which leaves `recorder` empty.
    recorder_ = recorder.get();
    if (hostLog_.is_open()) recorder_->setSink(&hostLog_, stamp_);
    eng::setHost(std::move(recorder));
    return *recorder_;
}

}  // namespace prowl::cli
