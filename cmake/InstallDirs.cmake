# Where an installation puts things, shared by the library, its data and the
# host. The library finds its data files beside itself, so on POSIX it lives
# in a directory of its own below the library directory (reached by the
# host's RUNPATH and the flags the package files give a consumer); on Windows
# the DLL, its data and dezodi.exe lie together at the top, as a host that
# unpacks them beside itself has them.
include(GNUInstallDirs)

if(WIN32)
  set(DEZODI_INSTALL_LIBRARY_DIR .)
  set(DEZODI_INSTALL_TOOL_DIR .)
  set(DEZODI_INSTALL_SAMPLES_DIR registry)
else()
  set(DEZODI_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/dezodi)
  set(DEZODI_INSTALL_TOOL_DIR ${CMAKE_INSTALL_BINDIR})
  set(DEZODI_INSTALL_SAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/dezodi/registry)
endif()
set(DEZODI_INSTALL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dezodi)
set(DEZODI_INSTALL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
