#pragma once

namespace eng {

// Ordered from chattiest to most severe, so "at least Warning" is a plain comparison.
enum class LogLevel { Debug, Info, Warning, Error };

}  // namespace eng
