#!/bin/sh
# Checks of what ships: the man page, cmake --install and the .deb.
#   install_test.sh man|install|package SOURCE_DIR BUILD_DIR
set -eu
what=$1 source=$2 build=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumpjack-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

case $what in
man)
    # Any warning at all fails: groff -ww turns them all on.
    groff -man -ww -z "$source/lumpjack.1" 2>"$scratch/warnings" || fail "groff failed"
    [ ! -s "$scratch/warnings" ] || { cat "$scratch/warnings" >&2; fail "groff warned"; }
    groff -man -Tutf8 -P-cbou "$source/lumpjack.1" >"$scratch/page" 2>&1
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
        grep -q "^$section" "$scratch/page" || fail "no $section section"
    done
    ;;
install)
    for prefix in /usr /opt/lumpjack; do
        DESTDIR="$scratch/root" cmake --install "$build" --prefix "$prefix" >/dev/null
        root="$scratch/root$prefix"
        for file in bin/lumpjack share/man/man1/lumpjack.1 share/doc/lumpjack/lumpjack.txt share/doc/lumpjack/README.md; do
            [ -f "$root/$file" ] || fail "$prefix/$file not installed"
        done
        cmp -s "$root/share/doc/lumpjack/lumpjack.txt" "$source/lumpjack.txt" || fail "guide differs"
        status=0
        "$root/bin/lumpjack" >"$scratch/usage" || status=$?
        [ "$status" -eq 0 ] || fail "installed program ended with $status"
        grep -q "Usage: LUMPJACK <inputfile> <option>" "$scratch/usage" || fail "installed program shows no usage"
        cp "$build/sample.wad" "$scratch/sample.wad"
        "$root/bin/lumpjack" "$scratch/sample.wad" -l </dev/null >"$scratch/listing" || fail "installed -l failed"
        grep -q "Number of Directory entries: 30" "$scratch/listing" || fail "installed -l listed nothing"
        rm -rf "$scratch/root"
    done
    ;;
package)
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
    deb=$(ls "$scratch"/out/lumpjack_*.deb)
    dpkg-deb --info "$deb" >"$scratch/info"
    # The package carries the version the program itself shows in its banner.
    version=$("$build/lumpjack" | sed -n 's/.*LumpJack v\([0-9.]*\) .*/\1/p')
    [ -n "$version" ] || fail "no version in the banner"
    grep -q "^ Package: lumpjack$" "$scratch/info" || fail "wrong package name"
    grep -q "^ Version: $version$" "$scratch/info" || fail "version is not $version"
    grep -q "^ Depends: .*libc6" "$scratch/info" || fail "no computed dependencies"
    grep -q "^ Description: list, extract and create lumps" "$scratch/info" || fail "no description"
    dpkg-deb --contents "$deb" >"$scratch/contents"
    for file in ./usr/bin/lumpjack ./usr/share/man/man1/lumpjack.1 ./usr/share/doc/lumpjack/lumpjack.txt; do
        grep -q " $file$" "$scratch/contents" || fail "$file not in the package"
    done
    dpkg-deb --extract "$deb" "$scratch/unpacked"
    "$scratch/unpacked/usr/bin/lumpjack" >/dev/null || fail "packaged program does not run"
    ;;
*)
    fail "unknown check $what"
    ;;
esac
echo "ok: $what"
