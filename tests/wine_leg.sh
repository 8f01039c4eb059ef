#!/bin/sh
# The Windows leg of make test: the suite of the Linux build, run against
# the Windows build under Wine.
#   wine_leg.sh LINUX_BUILD WINDOWS_BUILD [JOBS]
#
# Wine gets a prefix of its own inside the Windows build, made once, and
# one persistent wineserver for the whole leg, so that a run of the program
# costs tens of milliseconds instead of a Wine start-up. The tests that
# look inside the Linux build (the block copy in-process) or at what ships
# from it are not the Windows program's and are left to the Linux legs;
# every other test runs, and a POSIX-only one says why it is skipped.
set -eu
linux_build=$(cd "$1" && pwd)
windows_build=$(cd "$2" && pwd)
jobs=${3:-2}

WINEPREFIX="$windows_build/wineprefix"
. "$(dirname "$0")/../cmake/wine-env.sh"
export LUMPJACK_PROGRAM="$windows_build/lumpjack.exe"
export LUMPJACK_LAUNCHER="$wine"
export LUMPJACK_WINESERVER="$wineserver"

[ -f "$LUMPJACK_PROGRAM" ] || { echo "wine_leg.sh: no $LUMPJACK_PROGRAM; run make windows" >&2; exit 1; }

# The Windows build's own prefix, made before anything runs in it.
sh "$(dirname "$0")/../cmake/wineprefix.sh" "$WINEPREFIX"

"$wineserver" -p 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# The first run starts Wine's background services, which keep the standard
# error they were started with open for as long as the server lives: here
# that is /dev/null, not a test's pipe.
$wine "$LUMPJACK_PROGRAM" >/dev/null 2>&1 </dev/null || true

cd "$linux_build"
# BlockCopy, Choices, Dialogue, Lumps, Tab and Utf8Rule call the Linux build's own code
# in the test process; they say nothing of the Windows build.
# Every test has a time limit (the suite's own, or 300 seconds), so that a
# run that hangs under Wine fails the leg instead of stalling it.
ctest --output-on-failure -j "$jobs" --timeout 300 -E '^(BlockCopy|Choices|Dialogue|Lumps|Tab|Utf8Rule|Ships)\.'
