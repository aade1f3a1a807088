# 32-bit Windows with the MinGW-w64 cross compiler (Debian g++-mingw-w64-i686,
# posix thread model). Programs built here run under 32-bit Wine, through
# wine-run.sh, so `ctest` runs every suite as it would run on Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DEZODI_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DEZODI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DEZODI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DEZODI_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${DEZODI_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${DEZODI_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${DEZODI_MINGW_TRIPLET}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${DEZODI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Vista is the oldest system with everything the library calls
# (LCIDToLocaleName, GetFileMUIPath, PowerReadFriendlyName).
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0600 -DWINVER=0x0600")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0600 -DWINVER=0x0600")

# The GCC runtime, libstdc++ and winpthread are linked into every program and
# into DEZODI.dll, so none of them needs a MinGW runtime DLL beside it. The
# PE headers name Vista (6.0) as the oldest system, as the calls above need.
set(dezodi_mingw_link_flags
    "-static -static-libgcc -static-libstdc++ -Wl,--major-os-version,6 -Wl,--minor-os-version,0 -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${dezodi_mingw_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${dezodi_mingw_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${dezodi_mingw_link_flags}")

# Every test program runs under Wine in a prefix of its own build tree,
# made at the first run.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
