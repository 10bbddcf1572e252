# Checks which folders the engine's sources include, so that a header cannot carry a
# dependency across floors that no link would notice:
#   engine/core, engine/math, engine/log   include only engine/core, engine/math, engine/log;
#   the rest of engine/                     includes only engine/.
# Run by the build:  cmake -DROOT=<checkout> -P tools/check-floors.cmake
if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<checkout> -P tools/check-floors.cmake")
endif()

set(_core_regex "^engine/(core|math|log)/")
set(_engine_regex "^engine/")
set(_faults "")

file(GLOB_RECURSE _files RELATIVE "${ROOT}" "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp")
foreach(_file IN LISTS _files)
    if(_file MATCHES "${_core_regex}")
        set(_allowed "${_core_regex}")
        set(_floor "the engine's core")
    else()
        set(_allowed "${_engine_regex}")
        set(_floor "the engine")
    endif()
    file(STRINGS "${ROOT}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" _included "${_line}")
        if(NOT _included MATCHES "${_allowed}")
            string(APPEND _faults "\n  ${_file} includes ${_included}, outside ${_floor}")
        endif()
    endforeach()
endforeach()

# The rules, the engine and the runner call the engine's own elementary functions
# (engine/math/Elementary.h), never the platform's, whose last bits differ between systems.
set(_platform_maths "std::(sin|cos|tan|asin|acos|atan|atan2|exp|exp2|log|log2|log10|pow|hypot|cbrt)[ \t]*\\(")
file(GLOB_RECURSE _rule_files RELATIVE "${ROOT}" "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp"
    "${ROOT}/level/*.h" "${ROOT}/level/*.cpp" "${ROOT}/player/*.h" "${ROOT}/player/*.cpp"
    "${ROOT}/survival/*.h" "${ROOT}/survival/*.cpp" "${ROOT}/ai/*.h" "${ROOT}/ai/*.cpp"
    "${ROOT}/menus/*.h" "${ROOT}/menus/*.cpp" "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp"
    "${ROOT}/effects/*.h" "${ROOT}/effects/*.cpp" "${ROOT}/app/headless/*.h" "${ROOT}/app/headless/*.cpp")
foreach(_file IN LISTS _rule_files)
    file(STRINGS "${ROOT}/${_file}" _lines REGEX "${_platform_maths}")
    foreach(_line IN LISTS _lines)
        string(STRIP "${_line}" _line)
        string(APPEND _faults "\n  ${_file} calls the platform's maths: ${_line} (use eng::mathf, engine/math/Elementary.h)")
    endforeach()
endforeach()

if(_faults)
    message(FATAL_ERROR "includes across the engine's floors or platform maths in the rules:${_faults}")
endif()
