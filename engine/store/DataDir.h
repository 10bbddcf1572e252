#pragma once

#include <filesystem>

namespace eng {

// Where the user's data (preferences, funds) lives. In order: the --data-dir
// override, the PROWL_DATA_DIR environment variable, $XDG_DATA_HOME/prowl,
// $HOME/.local/share/prowl. The folder is created when asked for.
class DataDir {
public:
    // An empty path drops the override.
    static void set(std::filesystem::path dir);
    static std::filesystem::path get();
};

}  // namespace eng
