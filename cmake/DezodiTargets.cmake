# The warnings every target of ours is built with: link it privately.
add_library(dezodi_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(dezodi_warnings INTERFACE -Wall -Wextra)
endif()

# Settings shared by every target of the library's own code.
function(dezodi_configure_target target)
  target_include_directories(${target} PUBLIC ${DEZODI_SRC_DIR} ${DEZODI_INCLUDE_DIR})
  target_compile_definitions(${target} PRIVATE DEZODI_BUILDING_LIBRARY)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE dezodi_warnings)
endfunction()

# A static library of every .cc file in `dir` (relative to src/).
function(dezodi_static_library target dir)
  file(GLOB sources CONFIGURE_DEPENDS ${DEZODI_SRC_DIR}/${dir}/*.cc)
  add_library(${target} STATIC ${sources})
  dezodi_configure_target(${target})
endfunction()

# A test executable of every *_test.cc in tests/`dir`.
function(dezodi_test_executable target dir)
  # Contract suites (name_contract.cc: TEST_Ps over a factory) are shared by
  # the files that instantiate them.
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*_test.cc
       ${CMAKE_SOURCE_DIR}/tests/${dir}/*_contract.cc)
  # Backend-specific suites (name_posix_test.cc, name_win32_test.cc) build
  # only for their own platform.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix_test\\.cc$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32_test\\.cc$")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main
                        dezodi_warnings)
  # One CTest entry per executable keeps the number of processes small
  # (Wine's start-up costs seconds per process).
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1
           WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>)
endfunction()
