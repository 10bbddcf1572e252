#pragma once
// Shared set-up of the fuzz targets: every run starts from launch state, so a finding
// replays from its input file alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Statics.h"
#include "engine/host/HostActivity.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/Random.h"
#include "engine/store/Stores.h"

#ifndef PROWL_SOURCE_DIR
#define PROWL_SOURCE_DIR "."
#endif

namespace prowl::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Class statics, memory-only stores, the simulated host, input and the random generator as at launch.
inline void launchState() {
    eng::Statics::resetAll();
    eng::setPrefs(nullptr);
    eng::setFunds(nullptr);
    eng::setHost(nullptr);
    eng::touch().clear();
    eng::keys().clear();
    eng::Random::global().setSeed(1);
}

// The game's log is not what a fuzz run looks at.
inline void quietLog() { eng::Log::setEchoEnabled(false); }

// Stops the run as a finding when a rule of the game is broken.
inline void require(bool rule, const char* what) {
    if (!rule) {
        std::fprintf(stderr, "broken rule: %s\n", what);
        std::abort();
    }
}

}  // namespace prowl::fuzz
