#!/bin/sh
# The Wine servers of the test prefixes, kept up for a whole test run:
#   wine-server.sh start <prefix> [<copy>...]
#   wine-server.sh stop <prefix>...
# start makes the prefix if need be (as wine-run.sh does) and each copy of
# it that is missing or older, then starts a server for each prefix that
# stays until stop, with Wine's own background programs (services.exe,
# explorer.exe, ...) started at once. Started by a test's program instead,
# those would keep that test's output open, and CTest would wait for them
# until the server ended.
set -eu

usage() {
  echo "usage: $0 start <prefix> [<copy>...] | stop <prefix>..." >&2
  exit 2
}
[ $# -ge 2 ] || usage
action=$1
shift
here=$(dirname "$0")

stop_server() { WINEPREFIX="$1" wineserver -k </dev/null >/dev/null 2>&1 || true; }

case $action in
  start)
    prefix=$1
    shift
    sh "$here/wine-run.sh" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
    for copy in "$@"; do
      if [ ! -f "$copy/.dezodi-ready" ] || [ "$copy/.dezodi-ready" -ot "$prefix/.dezodi-ready" ]; then
        # The server writes the prefix's registry files as it ends.
        stop_server "$prefix"
        rm -rf "$copy"
        cp -a "$prefix" "$copy"
      fi
    done
    for p in "$prefix" "$@"; do
      stop_server "$p"
      WINEPREFIX="$p" wineserver -p </dev/null >/dev/null 2>&1
      sh "$here/wine-run.sh" "$p" cmd /c exit </dev/null >/dev/null 2>&1
    done
    ;;
  stop)
    for p in "$@"; do stop_server "$p"; done
    ;;
  *) usage ;;
esac
