#!/usr/bin/env bash
# Builds the 32-bit Windows DEZODI.dll and its tests with MinGW-w64 and runs
# them under 32-bit Wine (ctest --preset win32). Installs what is missing
# first and says what: the i386 architecture for Wine, then the Debian
# packages g++-mingw-w64-i686 (and its binutils and headers), googletest (the
# sources the cross build compiles), wine and wine32:i386, cmake and ninja-build.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$DEZODI_ROOT"

ensure_packages cmake ninja-build
ensure_win32_packages

echo "== win32: configure and build (build/win32)"
configure_and_build win32
echo "== win32: test under Wine (a 32-bit prefix in build/win32/wineprefix)"
ctest --preset win32 -j "$JOBS"
