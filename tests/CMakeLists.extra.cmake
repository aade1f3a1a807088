# The dezodi host, run as a user runs it: one process per call, with its
# output and exit status, on a fresh registry directory per test.
if(DEZODI_BUILD_TOOLS)
  dezodi_test_executable(dezodi_tools_tests tools)
  if(TARGET dezodi_tools_tests)
    find_package(nlohmann_json CONFIG REQUIRED)
    target_link_libraries(dezodi_tools_tests PRIVATE nlohmann_json::nlohmann_json)
    target_compile_definitions(dezodi_tools_tests PRIVATE
      DEZODI_CLI="$<TARGET_FILE:dezodi_cli>"
      DEZODI_PROJECT_VERSION="${PROJECT_VERSION}"
      DEZODI_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples"
      DEZODI_CONFORMANCE_DIR="${DEZODI_CONFORMANCE_DIR}")
    # The tool, its library and the sample data beside it.
    add_dependencies(dezodi_tools_tests dezodi_cli dezodi_samples)
  endif()
endif()

# tests/reliability: the committed fuzz inputs replayed through their
# targets, crash safety and concurrency of the hives, hostile input.
include(${CMAKE_SOURCE_DIR}/fuzz/FuzzTargets.cmake)
dezodi_add_fuzz_target_libraries(dezodi_test_support)
dezodi_test_executable(dezodi_reliability_tests reliability dezodi_frame dezodi_test_support
                       dezodi_fuzz_parser_targets dezodi_fuzz_exports_target)
target_compile_definitions(dezodi_reliability_tests PRIVATE
  DEZODI_FUZZ_DIR="${CMAKE_SOURCE_DIR}/fuzz")

# What `cmake --install` lays out, and a project built against it; also
# from a tree configured without the host, which must still install the
# library, its header and package files.
if(NOT WIN32)
  set(install_check_arguments
      -DCONSUMER_SRC=${CMAKE_CURRENT_SOURCE_DIR}/tools/install_consumer
      -DLIBRARY_DIR=${DEZODI_INSTALL_LIBRARY_DIR}
      -DLIBRARY_VERSION=${PROJECT_VERSION} -DLIBRARY_SOVERSION=${PROJECT_VERSION_MAJOR}
      # The host is built as the library was (sanitizers too).
      "-DCONSUMER_CXX=${CMAKE_CXX_COMPILER}"
      "-DCONSUMER_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
      "-DCONSUMER_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}")
  if(DEZODI_BUILD_TOOLS)
    add_test(NAME dezodi_install
             COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                     -DWORK_DIR=${CMAKE_BINARY_DIR}/install-check ${install_check_arguments}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/install_check.cmake)
  endif()
  add_test(NAME dezodi_install_without_tools
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/install-check-without-tools
                   ${install_check_arguments}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/install_check.cmake)
endif()
