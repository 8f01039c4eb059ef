#!/bin/sh
# Makes the Wine prefix that the Windows build runs its programs in (the
# build's own tools, the checks), unless it is there already:
#   wineprefix.sh PREFIX
# It is made alone, before anything else runs in it: first runs racing to
# make a prefix can fail. A program that crashes in it just ends, instead
# of filling standard output with the debugger's report.
set -eu
WINEPREFIX=$1
. "$(dirname "$0")/wine-env.sh"

exec 9>"$WINEPREFIX.lock"
flock 9
[ ! -f "$WINEPREFIX/system.reg" ] || exit 0
$wine wineboot -i >/dev/null 2>&1
$wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
"$wineserver" -w
