# The settings page (dezodi ui). Its server is cpp-httplib from Debian
# (libcpp-httplib-dev), whose code is a shared library of the build
# machine's own architecture; a build without it (the Windows cross build)
# has a ui command that says so.
set(ui_dir ${CMAKE_CURRENT_SOURCE_DIR}/ui)
include(${ui_dir}/find_httplib.cmake)
if(TARGET PkgConfig::DEZODI_HTTPLIB)
  find_package(Threads REQUIRED)
  file(GLOB ui_sources CONFIGURE_DEPENDS ${ui_dir}/*.cc)
  list(FILTER ui_sources EXCLUDE REGEX "/ui_unavailable\\.cc$")
  # The page's files become string literals in the tool.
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
  target_sources(dezodi_cli_lib PRIVATE ${ui_sources} ${ui_assets_source})
  target_link_libraries(dezodi_cli_lib PUBLIC PkgConfig::DEZODI_HTTPLIB Threads::Threads)
else()
  target_sources(dezodi_cli_lib PRIVATE ${ui_dir}/ui_unavailable.cc)
endif()
