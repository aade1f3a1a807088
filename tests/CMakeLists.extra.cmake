# Test executables beyond the per-folder ones of tests/CMakeLists.txt.

# tests/reliability: the committed fuzz inputs replayed through their
# targets, crash safety and concurrency of the hives, hostile input.
include(${CMAKE_SOURCE_DIR}/fuzz/FuzzTargets.cmake)
dezodi_add_fuzz_target_libraries(dezodi_test_support)
dezodi_test_executable(dezodi_reliability_tests reliability dezodi_frame dezodi_test_support
                       dezodi_fuzz_parser_targets dezodi_fuzz_exports_target)
target_compile_definitions(dezodi_reliability_tests PRIVATE
  DEZODI_FUZZ_DIR="${CMAKE_SOURCE_DIR}/fuzz")
