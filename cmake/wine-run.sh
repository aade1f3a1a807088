#!/bin/sh
# Runs a Windows program under 32-bit Wine in a throw-away prefix:
#   wine-run.sh <prefix directory> <program.exe> [arguments...]
# The prefix is made on first use (32-bit, no Mono or Gecko prompts) and
# shared by every later run; a lock keeps parallel first runs from racing.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 <prefix directory> <program> [arguments...]" >&2
  exit 2
fi
prefix=$1
shift

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
# Headless: no window of wineboot's or of a crash dialog waits for anyone.
unset DISPLAY WAYLAND_DISPLAY
# Tests may add overrides of their own (powrprof=n selects our test double).
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

if [ ! -f "$prefix/.dezodi-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.dezodi-ready" ]; then
      rm -rf "$prefix"
      wineboot -i >/dev/null 2>&1
      # The prefix's registry files are complete once its server has gone.
      wineserver -w
      touch "$prefix/.dezodi-ready"
    fi
  ) 9>"$prefix.lock"
fi

exec wine "$@"
