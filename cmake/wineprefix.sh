#!/bin/sh
# Makes the Wine prefix that the Windows build runs its programs in (the
# build's own tools, the checks), unless it is there already:
#   wineprefix.sh PREFIX
# It is made alone, before anything else runs in it: first runs racing to
# make a prefix can fail. A program that crashes in it just ends, instead
# of filling standard output with the debugger's report.
set -eu
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Every Wine command on a prefix must find the same wineserver, whose
# socket lives under TMPDIR.
unset TMPDIR
wine=/usr/lib/wine/wine64

exec 9>"$WINEPREFIX.lock"
flock 9
[ ! -f "$WINEPREFIX/system.reg" ] || exit 0
"$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d '' /f >/dev/null 2>&1
/usr/lib/wine/wineserver64 -w
