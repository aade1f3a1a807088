# The settings page (dezodi ui): its rules and its server in process, over
# the tool run by RunTool; then the page in a real browser (headless
# Chromium through chromium-driver and python3-selenium).
include(${CMAKE_SOURCE_DIR}/tools/dezodi/ui/find_httplib.cmake)
if(DEZODI_BUILD_TOOLS AND TARGET PkgConfig::DEZODI_HTTPLIB AND NOT WIN32)
  file(GLOB ui_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cc)
  add_executable(dezodi_ui_tests ${ui_test_sources})
  target_include_directories(dezodi_ui_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(dezodi_ui_tests PRIVATE DEZODI_TOOL_IN_PROCESS
    DEZODI_CLI="$<TARGET_FILE:dezodi_cli>"
    DEZODI_UI_HELPER="$<TARGET_FILE:dezodi_ui_helper>"
    DEZODI_PROJECT_VERSION="${PROJECT_VERSION}"
    DEZODI_LIBRARY_FILE="$<TARGET_FILE:dezodi>"
    DEZODI_LIBRARY_SONAME="$<TARGET_SONAME_FILE_NAME:dezodi>"
    DEZODI_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples"
    DEZODI_CONFORMANCE_DIR="${DEZODI_CONFORMANCE_DIR}")
  # As the other in-process tool tests: beside the library, which then
  # finds its data beside the program.
  set_target_properties(dezodi_ui_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:dezodi>)
  target_link_libraries(dezodi_ui_tests PRIVATE dezodi_cli_lib dezodi_frame dezodi_registry
                        dezodi_test_support dezodi_platform dezodi_regfile GTest::gtest
                        GTest::gmock GTest::gtest_main dezodi_warnings)
  add_dependencies(dezodi_ui_tests dezodi_cli dezodi_samples)
  add_test(NAME dezodi_ui_tests COMMAND dezodi_ui_tests --gtest_brief=1
           WORKING_DIRECTORY $<TARGET_FILE_DIR:dezodi_ui_tests>)

  # Debian's own Python: python3-selenium is installed for it, not for
  # another Python earlier on the PATH.
  find_program(DEZODI_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(DEZODI_SYSTEM_PYTHON)
    add_test(NAME dezodi_ui_browser
             COMMAND ${DEZODI_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/ui_browser_test.py
                     --dezodi $<TARGET_FILE:dezodi_cli>
                     --samples ${CMAKE_SOURCE_DIR}/samples
                     --screenshots ${CMAKE_BINARY_DIR}/ui-screenshots)
    set_tests_properties(dezodi_ui_browser PROPERTIES TIMEOUT 300 COST 17)
  endif()
endif()
