#pragma once
// The logs the shared options ask for, for either front end: --log FILE (from --log-level
// on) and --host-log FILE, for which the host is put behind a recorder. Everything is closed
// when the RunLogs goes, and the log file is closed before the host it may stamp.

#include <fstream>
#include <memory>
#include <string>

#include "app/common/CommandLine.h"
#include "engine/host/HostRecorder.h"

namespace prowl::cli {

class RunLogs {
public:
    RunLogs() = default;
    ~RunLogs();
    RunLogs(const RunLogs&) = delete;
    RunLogs& operator=(const RunLogs&) = delete;

    // The frame number and unscaled time that log lines carry.
    using Stamp = eng::HostRecorder::Stamp;

    // Opens the --log and --host-log files; --log-level without --log sets the lowest level
    // the console shows. False with `error` when a file cannot be written.
    bool open(const SharedOptions& o, Stamp stamp, std::string& error);
    // Makes `host` the process's host behind a recorder, which writes the host log once one is
    // open (before or after). The recorder lives as long as the host does.
    eng::HostRecorder& installHost(std::unique_ptr<eng::HostActivity> host);

private:
    Stamp stamp_;
    std::ofstream hostLog_;
    eng::HostRecorder* recorder_ = nullptr;
    bool logOpen_ = false;
};

}  // namespace prowl::cli
