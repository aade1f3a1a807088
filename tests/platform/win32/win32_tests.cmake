# The Windows build's own test pieces, included from tests/CMakeLists.txt so
# that everything lands beside the test programs (this directory's binary
# directory): the PowrProf.dll stand-in, DEZODI.dll for the programs that
# load it, the DLL artefact check and the host check.

set(win32_tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32)

# PowrProf.dll stand-in (support/win32/powrprof_double.h). Programs whose
# CTest entry carries the override below load it in place of Wine's own.
add_library(dezodi_test_powrprof SHARED
  ${CMAKE_CURRENT_SOURCE_DIR}/support/win32/powrprof_double.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/support/win32/powrprof_double.def
  ${DEZODI_SRC_DIR}/platform/coding.cc)
target_include_directories(dezodi_test_powrprof PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${DEZODI_SRC_DIR}
                           ${DEZODI_INCLUDE_DIR})
target_link_libraries(dezodi_test_powrprof PRIVATE advapi32)
set_target_properties(dezodi_test_powrprof PROPERTIES
  PREFIX "" OUTPUT_NAME PowrProf RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set(powrprof_double_override "WINEDLLOVERRIDES=powrprof=n")

# DEZODI.dll beside the test programs, where their loader and LoadLibraryW
# find it.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/DEZODI.dll
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:dezodi> ${CMAKE_CURRENT_BINARY_DIR}/DEZODI.dll
  DEPENDS dezodi
  COMMENT "Copying DEZODI.dll beside the test programs")
add_custom_target(dezodi_dll_beside_tests ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/DEZODI.dll)

# Every suite that may reach the power library gets the stand-in.
foreach(t dezodi_platform_tests dezodi_frame_tests dezodi_e2e_tests dezodi_function_tests
          dezodi_datafiles_tests dezodi_command_tests dezodi_registry_tests
          dezodi_reliability_tests dezodi_tools_tests)
  if(TARGET ${t})
    add_dependencies(${t} dezodi_test_powrprof dezodi_dll_beside_tests)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT ${powrprof_double_override})
  endif()
endforeach()

# The contract suites of the Win32 backend look strings up in the program's
# own module, which therefore carries the library's string table.
if(TARGET dezodi_platform_tests)
  target_sources(dezodi_platform_tests PRIVATE ${DEZODI_SRC_DIR}/resources/DEZODI.rc)
  target_include_directories(dezodi_platform_tests PRIVATE ${DEZODI_GENERATED_DIR})
endif()

# The built DLL as a host sees it from outside: PE32 for i386, exactly the
# exports of DEZODI.def, no MinGW runtime DLL imported.
add_test(NAME dezodi_dll_artefact
         COMMAND sh ${win32_tests_dir}/check_dll_artefact.sh ${CMAKE_OBJDUMP}
                 $<TARGET_FILE:dezodi> ${DEZODI_SRC_DIR}/resources/DEZODI.def)

# A host that knows nothing but the file: LoadLibraryW, GetProcAddress, calls;
# with a probe DLL for the CRT's order of static objects around DllMain.
# Run with Wine's own PowrProf.dll, and once more with the stand-in for the
# tests that need it.
add_library(dezodi_crt_order_probe SHARED ${win32_tests_dir}/crt_order_probe.cc)
target_include_directories(dezodi_crt_order_probe PRIVATE ${DEZODI_SRC_DIR})
set_target_properties(dezodi_crt_order_probe PROPERTIES
  PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_executable(dezodi_dll_host_tests ${win32_tests_dir}/dll_host_test.cc)
target_include_directories(dezodi_dll_host_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                           ${DEZODI_SRC_DIR} ${DEZODI_INCLUDE_DIR})
target_link_libraries(dezodi_dll_host_tests PRIVATE GTest::gtest advapi32 version dezodi_warnings)
target_compile_definitions(dezodi_dll_host_tests PRIVATE
  DEZODI_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} DEZODI_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  DEZODI_VERSION_PATCH=${PROJECT_VERSION_PATCH})
# dezodi.exe is defined later (tools/), hence the option, not the target.
if(DEZODI_BUILD_TOOLS)
  target_compile_definitions(dezodi_dll_host_tests PRIVATE DEZODI_CLI_FILE="Z:$<TARGET_FILE:dezodi_cli>")
  add_dependencies(dezodi_dll_host_tests dezodi_cli)
endif()
add_dependencies(dezodi_dll_host_tests dezodi_dll_beside_tests dezodi_test_powrprof
                 dezodi_crt_order_probe)
add_test(NAME dezodi_dll_host_tests
         COMMAND dezodi_dll_host_tests --gtest_brief=1 --gtest_filter=-*WithPowrProfDouble*
         WORKING_DIRECTORY $<TARGET_FILE_DIR:dezodi_dll_host_tests>)
add_test(NAME dezodi_dll_host_tests_powrprof_double
         COMMAND dezodi_dll_host_tests --gtest_brief=1 --gtest_filter=*WithPowrProfDouble*
         WORKING_DIRECTORY $<TARGET_FILE_DIR:dezodi_dll_host_tests>)
set_property(TEST dezodi_dll_host_tests_powrprof_double PROPERTY ENVIRONMENT
             ${powrprof_double_override})

# On Windows every suite shares one real registry (the prefix's), where the
# POSIX build gives each its own hives. Suites that write the utility's own
# keys (the end-to-end suite replaces them whole) take turns.
foreach(t dezodi_e2e_tests dezodi_frame_tests dezodi_reliability_tests dezodi_dll_host_tests
          dezodi_dll_host_tests_powrprof_double dezodi_tools_tests)
  if(TEST ${t})
    set_property(TEST ${t} APPEND PROPERTY RESOURCE_LOCK dezodi_utility_registry_keys)
  endif()
endforeach()

# The tool suite runs a program per call, most of this build's test time
# under Wine: it runs as two parts side by side, the second in a copy of the
# prefix (the suite writes the system registry, which a prefix holds), so
# that it needs no turn at the keys above. The second part is its two
# longest cases, about half the suite's time; every case runs in exactly
# one part (a renamed case runs in the first).
if(TEST dezodi_tools_tests)
  set(tools_part2_prefix ${CMAKE_BINARY_DIR}/wineprefix-tools-2)
  set(tools_part2_cases
      OddStateTest.NoReadingCommandFailsUnexpectedlyOnAnyState:CliTest.ReadingCommandsStoreNothing)
  set_property(TEST dezodi_tools_tests APPEND PROPERTY ENVIRONMENT
               GTEST_FILTER=-${tools_part2_cases})
  add_test(NAME dezodi_tools_tests_part2
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh ${tools_part2_prefix}
                   $<TARGET_FILE:dezodi_tools_tests> --gtest_brief=1
           WORKING_DIRECTORY $<TARGET_FILE_DIR:dezodi_tools_tests>)
  set_property(TEST dezodi_tools_tests_part2 PROPERTY ENVIRONMENT
               ${powrprof_double_override} GTEST_FILTER=${tools_part2_cases})
endif()

# One Wine server per prefix for the whole run (cmake/wine-server.sh says
# why), started before every test of the build and ended after them.
add_test(NAME dezodi_wine_servers_start
         COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-server.sh start ${CMAKE_BINARY_DIR}/wineprefix
                 ${tools_part2_prefix})
add_test(NAME dezodi_wine_servers_stop
         COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-server.sh stop ${CMAKE_BINARY_DIR}/wineprefix
                 ${tools_part2_prefix})
set_tests_properties(dezodi_wine_servers_start PROPERTIES FIXTURES_SETUP dezodi_wine_servers)
set_tests_properties(dezodi_wine_servers_stop PROPERTIES FIXTURES_CLEANUP dezodi_wine_servers)
get_property(win32_suites DIRECTORY PROPERTY TESTS)
list(REMOVE_ITEM win32_suites dezodi_wine_servers_start dezodi_wine_servers_stop)
set_tests_properties(${win32_suites} PROPERTIES FIXTURES_REQUIRED dezodi_wine_servers)
