# Where an installation puts things, shared by the library, its data and the
# host. Two layouts:
# - relocatable (the default): the library finds its data files beside
#   itself, so on POSIX it lives in a directory of its own below the library
#   directory (reached by the host's RUNPATH and the flags the package files
#   give a consumer); on Windows the DLL, its data and dezodi.exe lie
#   together at the top, as a host that unpacks them beside itself has them;
# - system (DEZODI_SYSTEM_LAYOUT, POSIX only, what the Debian packages use):
#   the library in the library directory itself, its data in
#   <datadir>/dezodi. The library is built knowing both full paths: loaded
#   from that library directory, it reads the data from there; loaded from
#   anywhere else (its build tree), beside itself as always.
include(GNUInstallDirs)

option(DEZODI_SYSTEM_LAYOUT
       "Install the library into the library directory and its data into <datadir>/dezodi" OFF)
if(WIN32 AND DEZODI_SYSTEM_LAYOUT)
  message(FATAL_ERROR "DEZODI_SYSTEM_LAYOUT is for POSIX installs; a DLL finds its data beside it")
endif()

if(WIN32)
  set(DEZODI_INSTALL_LIBRARY_DIR .)
  set(DEZODI_INSTALL_DATA_DIR .)
  set(DEZODI_INSTALL_TOOL_DIR .)
  set(DEZODI_INSTALL_SAMPLES_DIR registry)
elseif(DEZODI_SYSTEM_LAYOUT)
  set(DEZODI_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR})
  set(DEZODI_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/dezodi)
  set(DEZODI_INSTALL_TOOL_DIR ${CMAKE_INSTALL_BINDIR})
  set(DEZODI_INSTALL_SAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/dezodi/registry)
else()
  set(DEZODI_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/dezodi)
  set(DEZODI_INSTALL_DATA_DIR ${DEZODI_INSTALL_LIBRARY_DIR})
  set(DEZODI_INSTALL_TOOL_DIR ${CMAKE_INSTALL_BINDIR})
  set(DEZODI_INSTALL_SAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/dezodi/registry)
endif()
set(DEZODI_INSTALL_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dezodi)
set(DEZODI_INSTALL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The installed host reaches a library in a directory of its own through its
# RUNPATH; in the system layout the loader finds it without one.
if(NOT WIN32 AND NOT DEZODI_SYSTEM_LAYOUT)
  file(RELATIVE_PATH tool_to_library /${DEZODI_INSTALL_TOOL_DIR} /${DEZODI_INSTALL_LIBRARY_DIR})
  set(DEZODI_TOOL_INSTALL_RPATH "$ORIGIN/${tool_to_library}")
else()
  set(DEZODI_TOOL_INSTALL_RPATH "")
endif()
