# The environment every Wine command of the Windows build runs in. Sourced,
# with WINEPREFIX naming the build's own prefix; sets `wine` (to be used
# unquoted) and `wineserver`.
WINEPREFIX=$(mkdir -p "$WINEPREFIX" && cd "$WINEPREFIX" && pwd)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes the command line's bytes as UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8
# Every Wine command on a prefix must find the same wineserver, whose
# socket lives under TMPDIR (/tmp when it is not set): TMPDIR is kept as it
# is, the same for every command that sources this, so that the server's
# files stay in the folder the user gave for temporary files.
# Without address space randomization: with it, about one Wine start in
# three thousand fails before the program runs ("failed to map the shared
# user data"), with status 1 and no output; 21000 starts without it never
# did.
wine="setarch -R /usr/lib/wine/wine64"
wineserver=/usr/lib/wine/wineserver64
