# cpp-httplib from Debian (libcpp-httplib-dev): the header and a shared
# library of the build machine's own architecture. Found once for the
# tool and its tests, whichever comes first.
include_guard(GLOBAL)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(DEZODI_HTTPLIB QUIET IMPORTED_TARGET GLOBAL cpp-httplib)
  endif()
endif()
