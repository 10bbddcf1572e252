# web_runner: the web build (build/web/site, made by tools/web-build.sh, which ./test runs)
# played in node and headless Chromium against this build's runner (tests/web/web.test.js).
# The test reports itself skipped when the web build, the browser or its driver is missing.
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
else()
    add_test(NAME web_runner COMMAND sh -c "echo 'web_runner skipped: node is missing (tools/install-deps.sh @web installs it)'; exit 77")
    set_tests_properties(web_runner PROPERTIES LABELS "web" SKIP_RETURN_CODE 77)
endif()
