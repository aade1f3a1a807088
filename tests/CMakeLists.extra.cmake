# The dezodi host, run as a user runs it: one process per call, with its
# output and exit status, on a fresh registry directory per test.
if(DEZODI_BUILD_TOOLS)
  dezodi_test_executable(dezodi_tools_tests tools)
  if(TARGET dezodi_tools_tests)
    find_package(nlohmann_json CONFIG REQUIRED)
    target_link_libraries(dezodi_tools_tests PRIVATE nlohmann_json::nlohmann_json)
    target_compile_definitions(dezodi_tools_tests PRIVATE
      DEZODI_CLI="$<TARGET_FILE:dezodi_cli>"
      DEZODI_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples"
      DEZODI_CONFORMANCE_DIR="${DEZODI_CONFORMANCE_DIR}")
    # The tool, its library and the sample data beside it.
    add_dependencies(dezodi_tools_tests dezodi_cli dezodi_samples)
  endif()
endif()
