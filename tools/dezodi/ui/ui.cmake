# The settings page (dezodi ui). Its server is cpp-httplib from Debian
# (libcpp-httplib-dev), whose code is a shared library of the build
# machine's own architecture; a build without it (the Windows cross build)
# has a ui command that says so.
#
# Where the page is served, it lives in a helper program of its own,
# dezodi-ui: the whole tool with the server. The dezodi program has only
# the ui command's options and hands its command line to the helper, so
# that no other command loads the server's libraries (OpenSSL among them,
# set up by the library's static initialiser).
set(ui_dir ${CMAKE_CURRENT_SOURCE_DIR}/ui)
include(${ui_dir}/find_httplib.cmake)
if(TARGET PkgConfig::DEZODI_HTTPLIB)
  find_package(Threads REQUIRED)
  set(ui_helper_dir ${CMAKE_INSTALL_LIBEXECDIR}/dezodi)
  file(GLOB ui_sources CONFIGURE_DEPENDS ${ui_dir}/*.cc)
  list(FILTER ui_sources EXCLUDE REGEX "/ui_unavailable\\.cc$|/ui_launch_posix\\.cc$")
  # The page's files become string literals in the helper.
  file(GLOB ui_page_files CONFIGURE_DEPENDS ${ui_dir}/page/*)
  set(ui_assets)
  foreach(file ${ui_page_files})
    get_filename_component(name ${file} NAME)
    list(APPEND ui_assets "${name}=${file}")
  endforeach()
  list(JOIN ui_assets "|" ui_assets_arg)
  set(ui_assets_source ${CMAKE_CURRENT_BINARY_DIR}/ui_assets.cc)
  add_custom_command(OUTPUT ${ui_assets_source}
                     COMMAND ${CMAKE_COMMAND} -DOUTPUT=${ui_assets_source} "-DASSETS=${ui_assets_arg}"
                             -P ${ui_dir}/embed_assets.cmake
                     DEPENDS ${ui_page_files} ${ui_dir}/embed_assets.cmake VERBATIM)
  # The tool that serves the page: the helper's, the in-process tests' and
  # the benchmarks'.
  add_library(dezodi_cli_lib STATIC ${ui_sources} ${ui_assets_source})
  target_link_libraries(dezodi_cli_lib PUBLIC dezodi_cli_base PkgConfig::DEZODI_HTTPLIB
                        Threads::Threads PRIVATE dezodi_warnings)
  dezodi_samples_hint(dezodi_cli_lib ${ui_helper_dir})

  # The program: its ui command starts the helper.
  target_sources(dezodi_cli PRIVATE ${ui_dir}/ui_command.cc ${ui_dir}/ui_launch_posix.cc)
  target_link_libraries(dezodi_cli PRIVATE dezodi_cli_base)
  dezodi_samples_hint(dezodi_cli ${DEZODI_INSTALL_TOOL_DIR})
  file(RELATIVE_PATH tool_to_helper /${DEZODI_INSTALL_TOOL_DIR} /${ui_helper_dir})
  target_compile_definitions(dezodi_cli PRIVATE DEZODI_UI_HELPER_FROM_TOOL="${tool_to_helper}")

  # The helper, beside the program in the build tree; installed where
  # Debian keeps a package's private programs.
  add_executable(dezodi_ui_helper ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cc)
  set_target_properties(dezodi_ui_helper PROPERTIES OUTPUT_NAME dezodi-ui)
  target_link_libraries(dezodi_ui_helper PRIVATE dezodi_cli_lib dezodi dezodi_warnings)
  add_dependencies(dezodi_cli dezodi_ui_helper)
  if(NOT DEZODI_SYSTEM_LAYOUT)
    file(RELATIVE_PATH helper_to_library /${ui_helper_dir} /${DEZODI_INSTALL_LIBRARY_DIR})
    set_target_properties(dezodi_ui_helper PROPERTIES INSTALL_RPATH "$ORIGIN/${helper_to_library}")
  endif()
  install(TARGETS dezodi_ui_helper RUNTIME DESTINATION ${ui_helper_dir} COMPONENT tool)
else()
  add_library(dezodi_cli_lib STATIC ${ui_dir}/ui_unavailable.cc)
  target_link_libraries(dezodi_cli_lib PUBLIC dezodi_cli_base PRIVATE dezodi_warnings)
  dezodi_samples_hint(dezodi_cli_lib ${DEZODI_INSTALL_TOOL_DIR})
  target_link_libraries(dezodi_cli PRIVATE dezodi_cli_lib)
endif()
