# The fuzz target bodies as two libraries, shared by the libFuzzer binaries
# (fuzz/CMakeLists.txt) and the GoogleTest replay of the committed inputs
# (tests/reliability): dezodi_fuzz_parser_targets needs only the core and the
# in-memory platform; dezodi_fuzz_exports_target compiles the exports in.
# `support` names the library that provides tests/support's fakes.
function(dezodi_add_fuzz_target_libraries support)
  if(TARGET dezodi_fuzz_parser_targets)
    return()
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/fuzz/targets)
  file(GLOB parser_sources CONFIGURE_DEPENDS ${dir}/*_target.cc)
  list(FILTER parser_sources EXCLUDE REGEX "exports_target\\.cc$")
  add_library(dezodi_fuzz_platform STATIC ${dir}/fuzz_platform.cc)
  target_include_directories(dezodi_fuzz_platform PUBLIC ${dir} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(dezodi_fuzz_platform PUBLIC dezodi_core dezodi_regfile ${support})

  add_library(dezodi_fuzz_parser_targets STATIC ${parser_sources})
  target_link_libraries(dezodi_fuzz_parser_targets PUBLIC dezodi_fuzz_platform)

  add_library(dezodi_fuzz_exports_target STATIC ${dir}/exports_target.cc)
  target_link_libraries(dezodi_fuzz_exports_target PUBLIC dezodi_frame dezodi_fuzz_platform)

  foreach(t dezodi_fuzz_platform dezodi_fuzz_parser_targets dezodi_fuzz_exports_target)
    target_link_libraries(${t} PRIVATE dezodi_warnings)
  endforeach()
endfunction()
