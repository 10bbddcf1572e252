#pragma once
// Number texts of the level's displays.

#include <cstdio>
#include <string>

namespace prowl {

// Decimal text in general format with at most seven significant digits (0.3 * 100 -> "30").
inline std::string generalText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

}  // namespace prowl
