#pragma once

#include <filesystem>
#include <string>

namespace eng {

// Where the user's data (preferences, funds) lives. In order: the --data-dir
// override, the PROWL_DATA_DIR environment variable, $XDG_DATA_HOME/prowl,
// $HOME/.local/share/prowl. The folder is created when asked for.
class DataDir {
public:
    // An empty path drops the override.
    static void set(std::filesystem::path dir);
    static std::filesystem::path get();

    // A new folder "<prefix>XXXXXX" in $TMPDIR when it is set, else in memory (/dev/shm)
    // where there is one, else in the system's temp folder, made by mkdtemp: an
    // unpredictable name, never a folder that existed before, readable by its owner only.
    // Empty with `error` set when it cannot be made.
    static std::filesystem::path makeTemporary(const std::string& prefix, std::string& error);
    // Removes a folder and everything in it without following a link anywhere: a link
    // inside is removed itself, never what it points to, and a link given as `folder`
    // is refused. False with `error` set when something could not be removed.
    static bool removeTree(const std::filesystem::path& folder, std::string& error);
};

}  // namespace eng
