# The web build (build/web/site, made by tools/web-build.sh, which ./test runs) in node and
# headless Chromium: web_runner plays the runner module against this build's runner
# (tests/web/web.test.js), web_game plays the game's page with fingers, mouse and keyboard
# (tests/web/game.test.js). Each reports itself skipped when the web build, the browser or
# its driver is missing.
find_program(PROWL_NODE node)
find_program(PROWL_CHROMIUM NAMES chromium chromium-browser)
if(PROWL_NODE)
    add_test(NAME web_runner COMMAND "${PROWL_NODE}" "${CMAKE_CURRENT_LIST_DIR}/web.test.js")
    set(_web_env
        "PROWL_NATIVE=$<TARGET_FILE:prowl>"
        "PROWL_WEB_SITE=${PROJECT_SOURCE_DIR}/build/web/site"
        "PROWL_WEB_SHOTS=${PROJECT_BINARY_DIR}/web-shots")
    if(PROWL_CHROMIUM)
        list(APPEND _web_env "PROWL_CHROMIUM=${PROWL_CHROMIUM}")
    endif()
    set_tests_properties(web_runner PROPERTIES
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        ENVIRONMENT "${_web_env}"
        SKIP_RETURN_CODE 77
        TIMEOUT 600
        LABELS "web;slow")
    add_test(NAME web_game COMMAND "${PROWL_NODE}" "${CMAKE_CURRENT_LIST_DIR}/game.test.js")
    set_tests_properties(web_game PROPERTIES
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        ENVIRONMENT "${_web_env}"
        SKIP_RETURN_CODE 77
        TIMEOUT 600
        LABELS "web;slow")
else()
    foreach(_test web_runner web_game)
        add_test(NAME ${_test} COMMAND sh -c "echo '${_test} skipped: node is missing (tools/install-deps.sh @web installs it)'; exit 77")
        set_tests_properties(${_test} PROPERTIES LABELS "web" SKIP_RETURN_CODE 77)
    endforeach()
endif()
