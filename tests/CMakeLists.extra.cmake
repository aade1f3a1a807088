# The dezodi host, run as a user runs it: one process per call, with its
# output and exit status, on a fresh registry directory per test.
if(DEZODI_BUILD_TOOLS)
  dezodi_test_executable(dezodi_tools_tests tools)
  if(TARGET dezodi_tools_tests)
    find_package(nlohmann_json CONFIG QUIET)
    target_link_libraries(dezodi_tools_tests PRIVATE dezodi_cli_overlay dezodi_test_support)
    # The overlay keeps the registry contract.
    target_sources(dezodi_tools_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/registry_contract.cc)
    if(TARGET nlohmann_json::nlohmann_json)
      target_link_libraries(dezodi_tools_tests PRIVATE nlohmann_json::nlohmann_json)
    else()
      target_link_libraries(dezodi_tools_tests PRIVATE dezodi_cli_deps)
    endif()
    if(WIN32)
      # Under Wine: the tool, DEZODI.dll, the data and the PowrProf.dll
      # stand-in in a directory of their own (Wine's own power library has
      # no friendly names); the programs see the build tree on drive Z:.
      set(host_dir ${CMAKE_CURRENT_BINARY_DIR}/dezodi-host)
      set(copy_data)
      foreach(data_dir data en-US de-DE ja-JP)
        list(APPEND copy_data COMMAND ${CMAKE_COMMAND} -E copy_directory
             ${CMAKE_SOURCE_DIR}/samples/${data_dir} ${host_dir}/${data_dir})
      endforeach()
      add_custom_target(dezodi_host_for_tests ALL
        COMMAND ${CMAKE_COMMAND} -E make_directory ${host_dir}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:dezodi_cli>
                $<TARGET_FILE:dezodi> $<TARGET_FILE:dezodi_test_powrprof> ${host_dir}
        ${copy_data}
        DEPENDS dezodi_cli dezodi dezodi_test_powrprof VERBATIM)
      add_dependencies(dezodi_tools_tests dezodi_host_for_tests)
      target_compile_definitions(dezodi_tools_tests PRIVATE
        DEZODI_CLI="Z:${host_dir}/dezodi.exe"
        DEZODI_SAMPLES_DIR="Z:${CMAKE_SOURCE_DIR}/samples")
    else()
      target_compile_definitions(dezodi_tools_tests PRIVATE
        DEZODI_CLI="$<TARGET_FILE:dezodi_cli>"
        DEZODI_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
      # The tool, its library and the sample data beside it.
      add_dependencies(dezodi_tools_tests dezodi_cli dezodi_samples)
    endif()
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

# What `cmake --install` lays out, and a project built against it.
if(DEZODI_BUILD_TOOLS AND NOT WIN32)
  add_test(NAME dezodi_install
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/install-check
                   -DCONSUMER_SRC=${CMAKE_CURRENT_SOURCE_DIR}/tools/install_consumer
                   # The host is built as the library was (sanitizers too).
                   "-DCONSUMER_CXX=${CMAKE_CXX_COMPILER}"
                   "-DCONSUMER_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
                   "-DCONSUMER_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/install_check.cmake)
endif()
