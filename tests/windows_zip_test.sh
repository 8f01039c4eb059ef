#!/bin/sh
# Checks of the Windows zip, made by make zip from two copies of the
# source tree in different folders, under different umasks and time zones:
# the two are the same bytes; the zip unpacks to one folder holding the
# program, README.txt, the guide, LICENSE.txt and the sample, the texts
# with "\r\n" line ends; the program carries its version resource and
# manifest and needs no DLL beyond the system's; the guide makes no POSIX
# claim; and, under Wine, README.txt's quick start runs as printed in cmd
# and the program lists and extracts as the Linux build does.
#   windows_zip_test.sh SOURCE_DIR LINUX_BUILD WINDOWS_BUILD
# The Windows build lends its Wine prefix.
set -eu
source=$1 linux=$2 windows=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumpjack-zip-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

version=$("$linux/lumpjack" | sed -n 's/.*LumpJack v\([0-9.]*\) .*/\1/p')
[ -n "$version" ] || fail "no version in the banner"
folder=lumpjack-$version-win64

# make zip twice: the two zips must be the same bytes.
. "$(dirname "$0")/build_twice.sh"
build_twice zip WINDOWS_BUILD
zip="$scratch/one/build/$folder.zip"
[ -f "$zip" ] || fail "no $folder.zip"
! grep -qi wine "$scratch/one.log" || fail "make zip ran Wine"
sha256sum "$zip" "$scratch/two/deeper/build/$folder.zip"
cmp "$zip" "$scratch/two/deeper/build/$folder.zip" || fail "two builds of one source differ"
epoch=$(dpkg-parsechangelog -l "$source/packaging/changelog" -STimestamp)
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
TZ=UTC unzip -l "$zip" | grep -c " $stamp  *$folder/" | grep -qx 6 || { unzip -l "$zip" >&2; fail "members not dated $stamp"; }

# Exactly these members, in this order.
printf '%s\n' "$folder/" "$folder/lumpjack.exe" "$folder/README.txt" "$folder/lumpjack.txt" "$folder/LICENSE.txt" \
    "$folder/sample.wad" >"$scratch/expected"
unzip -Z1 "$zip" | cmp -s - "$scratch/expected" || { unzip -Z1 "$zip" >&2; fail "the zip does not hold exactly the five files"; }
unzip -q "$zip" -d "$scratch/unpacked"
unpacked="$scratch/unpacked/$folder"

# The texts: every line ended by "\r\n", no other "\r".
for text in README.txt lumpjack.txt LICENSE.txt; do
    lines=$(tr -cd '\n' <"$unpacked/$text" | wc -c)
    [ "$lines" -gt 0 ] && [ "$(tr -cd '\r' <"$unpacked/$text" | wc -c)" -eq "$lines" ] &&
        [ "$(grep -c "$(printf '\r')\$" "$unpacked/$text")" -eq "$lines" ] || fail "$text: not every line ends in \\r\\n"
done
tr -d '\r' <"$unpacked/LICENSE.txt" | cmp -s - "$source/LICENSE" || fail "LICENSE.txt differs from LICENSE"
cmp -s "$unpacked/sample.wad" "$linux/sample.wad" || fail "sample.wad differs from the Linux build's"
tr -d '\r' <"$unpacked/lumpjack.txt" >"$scratch/guide"
tr -d '\r' <"$unpacked/README.txt" >"$scratch/readme"

# The guide: the Linux guide's sections, with Windows's in place of the
# POSIX one, and none of what is so on POSIX systems only.
grep -qx '8. ON WINDOWS' "$scratch/guide" || fail "the guide has no section for Windows"
! grep -q 'ON POSIX SYSTEMS' "$scratch/guide" || fail "the guide still has the POSIX section"
for heading in $(grep -E '^[0-9]+\. [A-Z]' "$source/lumpjack.txt" | grep -v '^8\.' | cut -d. -f1); do
    grep -Eq "^$heading\. [A-Z]" "$scratch/guide" || fail "the guide lost section $heading"
done
for claim in '$ ' '/dev/' 'head -c' 'SIGPIPE' '4095' 'grep' 'printf' ' dd'; do
    ! grep -nF -- "$claim" "$scratch/guide" >&2 || fail "the guide says \"$claim\", which is not so on Windows"
done
# Sections 1 and 2 are the Linux guide's, word for word.
sed -n '1,/^3\. /p' "$source/lumpjack.txt" | sed '/^See section 8/d' >"$scratch/shared.linux"
sed -n '1,/^3\. /p' "$scratch/guide" | sed '/^See section 8/d' | cmp -s - "$scratch/shared.linux" ||
    fail "the guide's first sections differ from the Linux guide's"
grep -qx "LumpJack $version for Windows" "$scratch/readme" || fail "README.txt is not the Windows one of $version"

# The program: its version resource and manifest, read back by windres.
objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$scratch/one/build/CMakeCache.txt")
"${objdump%objdump}windres" -i "$unpacked/lumpjack.exe" -O rc >"$scratch/resources" || fail "windres cannot read the program's resources"
for value in "\"FileVersion\", \"$version\"" "\"ProductVersion\", \"$version\"" '"ProductName", "LumpJack"' \
    '"OriginalFilename", "lumpjack.exe"' '"LegalCopyright", "(c) 2026 The LumpJack developers"'; do
    grep -qF "VALUE $value" "$scratch/resources" || fail "the version resource has no $value"
done
grep -q 'RT_MANIFEST' "$scratch/resources" || fail "the program has no manifest"
grep -q 'longPathAware.*true' "$scratch/resources" || fail "the manifest does not declare long paths"
grep -q '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' "$scratch/resources" || fail "the manifest names no Windows 10"

# The program's header is dated as the zip's members are, by strip: the
# same from the same sources.
header_date=$(TZ=UTC "$objdump" -p "$unpacked/lumpjack.exe" | sed -n 's/^Time\/Date[[:space:]]*//p')
[ "$header_date" = "$(TZ=UTC date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')" ] ||
    fail "the program's header is dated $header_date, not SOURCE_DATE_EPOCH"

# Only DLLs that every Windows has.
"$objdump" -p "$unpacked/lumpjack.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' >"$scratch/dlls"
grep -qix 'KERNEL32.dll' "$scratch/dlls" || fail "no imports found"
if grep -vix -e KERNEL32.dll -e msvcrt.dll -e ADVAPI32.dll -e SHELL32.dll "$scratch/dlls" >&2; then
    fail "the program needs the DLLs above"
fi

# Wine in the Windows build's own prefix.
sh "$source/cmake/wineprefix.sh" "$windows/wineprefix"
WINEPREFIX=$windows/wineprefix
. "$source/cmake/wine-env.sh"

# README.txt's quick start, as printed, in cmd in the unpacked folder: the
# lines at its prompt, each of which must succeed.
prompt="    ...\\$folder>"
grep -F "$prompt" "$scratch/readme" | sed "s/^ *\.\.\.\\\\$folder>//" >"$scratch/commands"
[ "$(wc -l <"$scratch/commands")" -ge 8 ] || fail "README.txt's quick start is not there"
grep -qx 'lumpjack sample.wad -l > list.txt' "$scratch/commands" || fail "the quick start lists into no file"
grep -q ' < ' "$scratch/commands" || fail "the quick start has no answer file"
while read -r command; do
    printf '%s\r\nif errorlevel 1 exit /b 1\r\n' "$command"
done <"$scratch/commands" >"$unpacked/quickstart.bat"
status=0
(cd "$unpacked" && $wine cmd /c quickstart.bat </dev/null >"$scratch/quickstart.out" 2>&1) || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/quickstart.out" >&2; fail "the quick start failed ($status)"; }

# What it made is what the Linux build makes of the same commands.
mkdir "$scratch/linux"
cd "$scratch/linux"
cp "$linux/sample.wad" .
"$linux/lumpjack" sample.wad -l >list.txt
printf 'mapinfo.txt\nmapinfo\n' | "$linux/lumpjack" sample.wad -e >/dev/null
printf 'mapinfo.wad\nmapinfo\n' | "$linux/lumpjack" mapinfo.txt -n >/dev/null
grep -q '^map MAP01' mapinfo.txt || fail "the Linux build extracted no MAPINFO"
tr -d '\r' <"$unpacked/list.txt" | cmp -s - list.txt || { diff list.txt "$unpacked/list.txt" >&2 || true; fail "list.txt differs"; }
cmp "$unpacked/mapinfo.txt" mapinfo.txt || fail "the extracted mapinfo.txt differs"
cmp "$unpacked/mapinfo.wad" mapinfo.wad || fail "the new mapinfo.wad differs"
grep -q "Listing directory of: SAMPLE.WAD" "$scratch/quickstart.out" || fail "type list.txt showed no listing"
grep -q "Listing directory of: MAPINFO.WAD" "$scratch/quickstart.out" || fail "the new PWAD was not listed"

# The usage screen, as the Linux build's, with "\r\n" line ends.
$wine "$unpacked/lumpjack.exe" </dev/null >"$scratch/usage" 2>/dev/null || fail "the usage screen failed"
"$linux/lumpjack" >usage.linux
tr -d '\r' <"$scratch/usage" | cmp -s - usage.linux || fail "the usage screen differs from the Linux build's"
echo "ok: windows_zip"
