#!/bin/sh
# Checks of the Windows zip: it unpacks to one folder holding the program,
# the guide with "\r\n" line ends, the README and the licence, the program
# needs no DLL beyond the system's, and the one in the zip, run under Wine,
# shows the usage screen, lists the sample and extracts a lump as the Linux
# build does.
#   windows_zip_test.sh SOURCE_DIR LINUX_BUILD WINDOWS_BUILD
set -eu
source=$1 linux=$2 windows=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumpjack-zip-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

[ -f "$windows/lumpjack.exe" ] && [ -f "$windows/CPackConfig.cmake" ] ||
    fail "no Windows build in $windows: run make windows"
version=$("$linux/lumpjack" | sed -n 's/.*LumpJack v\([0-9.]*\) .*/\1/p')
[ -n "$version" ] || fail "no version in the banner"

(umask 022 && cpack -G ZIP --config "$windows/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
zip="$scratch/out/lumpjack-$version-win64.zip"
[ -f "$zip" ] || fail "no lumpjack-$version-win64.zip"
folder=lumpjack-$version-win64
unzip -Z1 "$zip" | sort >"$scratch/members"
printf '%s\n' "$folder/LICENSE" "$folder/README.md" "$folder/lumpjack.exe" "$folder/lumpjack.txt" | sort |
    cmp -s - "$scratch/members" || { cat "$scratch/members" >&2; fail "the zip does not hold exactly the four files"; }
unzip -q "$zip" -d "$scratch/unpacked"
unpacked="$scratch/unpacked/$folder"

cmp -s "$unpacked/README.md" "$source/README.md" || fail "README.md differs"
cmp -s "$unpacked/LICENSE" "$source/LICENSE" || fail "LICENSE differs"
# The guide's text, every line ended by "\r\n".
guide="$unpacked/lumpjack.txt"
tr -d '\r' <"$guide" | cmp -s - "$source/lumpjack.txt" || fail "the guide's text differs"
sed 's/$/\r/' "$source/lumpjack.txt" | cmp -s - "$guide" || fail "the guide's lines do not end in \\r\\n"

# Only DLLs that every Windows has.
objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$windows/CMakeCache.txt")
"$objdump" -p "$unpacked/lumpjack.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' >"$scratch/dlls"
grep -qix 'KERNEL32.dll' "$scratch/dlls" || fail "no imports found"
if grep -vix -e KERNEL32.dll -e msvcrt.dll -e ADVAPI32.dll -e SHELL32.dll "$scratch/dlls" >&2; then
    fail "the program needs the DLLs above"
fi

# Wine in the Windows build's own prefix.
sh "$source/cmake/wineprefix.sh" "$windows/wineprefix"
WINEPREFIX=$windows/wineprefix
. "$source/cmake/wine-env.sh"

# Text-mode output: every "\n" of the Linux build's is "\r\n", and there is
# no other "\r".
same_as_linux() {  # same_as_linux WINDOWS_OUTPUT LINUX_OUTPUT WHAT
    tr -d '\r' <"$1" | cmp -s - "$2" || { diff "$2" "$1" >&2 || true; fail "$3 differs from the Linux build's"; }
    lines=$(tr -cd '\n' <"$1" | wc -c)
    [ "$(tr -cd '\r' <"$1" | wc -c)" -eq "$lines" ] && [ "$(grep -c "$(printf '\r')\$" "$1")" -eq "$lines" ] ||
        fail "$3: not every line ends in \\r\\n"
}

# Standard error goes to files: the background services that the first run
# starts keep theirs open for as long as the wineserver lives.
mkdir "$scratch/work"
cd "$scratch/work"
status=0
$wine "$unpacked/lumpjack.exe" </dev/null >usage 2>usage.err || status=$?
[ "$status" -eq 0 ] || { cat usage.err >&2; fail "the usage screen ended with $status"; }
"$linux/lumpjack" >usage.linux
same_as_linux usage usage.linux "the usage screen"

cp "$linux/sample.wad" sample.wad
status=0
$wine "$unpacked/lumpjack.exe" sample.wad -l </dev/null >listing 2>listing.err || status=$?
[ "$status" -eq 0 ] || { cat listing.err >&2; fail "-l ended with $status"; }
[ ! -s listing.err ] || { cat listing.err >&2; fail "-l wrote to standard error"; }
"$linux/lumpjack" sample.wad -l </dev/null >listing.linux
grep -q "Number of Directory entries: 30" listing.linux || fail "the Linux build listed nothing"
same_as_linux listing listing.linux "the listing"

# Files are written byte for byte: the lump's "\n" stay as they are.
status=0
printf 'mapinfo.txt\r\nmapinfo\r\n' | $wine "$unpacked/lumpjack.exe" sample.wad -e >extraction 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat extraction >&2; fail "-e ended with $status"; }
printf 'linux.txt\nmapinfo\n' | "$linux/lumpjack" sample.wad -e >/dev/null
grep -q '^map MAP01' linux.txt || fail "the Linux build extracted no MAPINFO"
cmp mapinfo.txt linux.txt || fail "the extracted lump differs from the Linux build's"
echo "ok: windows_zip"
