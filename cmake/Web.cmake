# The WebAssembly build (preset "web", Debian's emscripten): what the top level needs before
# it defines the engine and the game. Included only when the toolchain is emscripten's.
#
# The header-only libraries the code uses come from the build machine's own packages. Only
# their folders are put on the include path (through links in the build folder), never
# /usr/include itself, whose C library headers are not the WebAssembly ones.

foreach(_pkg nlohmann CLI stb)
    find_path(_prowl_${_pkg}_parent "${_pkg}" PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT _prowl_${_pkg}_parent)
        message(FATAL_ERROR "web build: /usr/include/${_pkg} not found (nlohmann-json3-dev, libcli11-dev, libstb-dev)")
    endif()
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/web-include")
    file(CREATE_LINK "${_prowl_${_pkg}_parent}/${_pkg}" "${CMAKE_BINARY_DIR}/web-include/${_pkg}" SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/web-include")
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/web-include")
# The GL layer's font baking (stb_truetype, compiled into app/render/Font.cpp).
set(PROWL_STB_INCLUDE_DIR "${CMAKE_BINARY_DIR}/web-include/stb" CACHE PATH "stb's headers for the web build" FORCE)
# The game runs on the page's one thread.
add_library(Threads::Threads INTERFACE IMPORTED)

# <coroutine> for a standard library that has only <experimental/coroutine>. The compiler
# says, at every coroutine, that it will stop taking the experimental types in a later
# version; this toolchain is the one version the build uses, so that notice is turned off.
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/app/web/compat")
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The stores and the data loaders report damaged files by exception.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# emcc's JavaScript optimizer runs on the machine's node and needs Debian's acorn (node-acorn),
# which sits outside that node's own module folders: every link gets NODE_PATH pointed at it.
find_path(PROWL_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT PROWL_NODE_MODULES)
    message(FATAL_ERROR "web build: Debian's acorn not found (tools/install-deps.sh @web installs node-acorn)")
endif()
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env "NODE_PATH=${PROWL_NODE_MODULES}")
