#!/bin/sh
# Checks of what ships: the man page, cmake --install, the .deb, and that
# two builds of the .deb from one source are the same bytes.
#   install_test.sh man|install|package|reproducible SOURCE_DIR BUILD_DIR
set -eu
what=$1 source=$2 build=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumpjack-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The version the program itself shows in its banner.
banner_version() {
    "$1" | sed -n 's/.*LumpJack v\([0-9.]*\) .*/\1/p'
}

case $what in
man)
    # The page made for this build's prefix; any warning at all fails:
    # groff -ww turns them all on.
    page="$build/lumpjack.1"
    ! grep -nE '@[A-Za-z_]+@' "$page" || fail "unreplaced @VARIABLE@ in the man page"
    groff -man -ww -z "$page" 2>"$scratch/warnings" || fail "groff failed"
    [ ! -s "$scratch/warnings" ] || { cat "$scratch/warnings" >&2; fail "groff warned"; }
    groff -man -Tutf8 -P-cbou "$page" >"$scratch/page" 2>&1
    # The sections man-pages(7) orders so, each once; the editing keys a
    # subsection of DESCRIPTION.
    grep '^[A-Z]' "$scratch/page" | sed '1d; $d' >"$scratch/sections"
    printf '%s\n' NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "REPORTING BUGS" \
        "SEE ALSO" | cmp -s - "$scratch/sections" || { cat "$scratch/sections" >&2; fail "the sections are not those above"; }
    sed -n '/^DESCRIPTION/,/^OPTIONS/p' "$scratch/page" | grep -qx '   Editing an answer' ||
        fail "no subsection Editing an answer in DESCRIPTION"
    # Its variables: the locale's, and the terminal's type.
    sed -n '/^ENVIRONMENT/,/^FILES/p' "$scratch/page" >"$scratch/environment"
    for variable in LC_ALL LC_CTYPE LANG TERM; do
        grep -qw "$variable" "$scratch/environment" || fail "ENVIRONMENT does not name $variable"
    done
    ;;
install)
    version=$(banner_version "$build/lumpjack")
    for prefix in /usr /opt/lumpjack; do
        DESTDIR="$scratch/root" cmake --install "$build" --prefix "$prefix" >/dev/null
        root="$scratch/root$prefix" doc="$scratch/root$prefix/share/doc/lumpjack"
        for file in bin/lumpjack share/man/man1/lumpjack.1.gz share/doc/lumpjack/lumpjack.txt \
            share/doc/lumpjack/README.md share/doc/lumpjack/LICENSE share/doc/lumpjack/copyright \
            share/doc/lumpjack/changelog.gz share/doc/lumpjack/examples/sample.wad; do
            [ -f "$root/$file" ] || fail "$prefix/$file not installed"
        done
        cmp -s "$doc/lumpjack.txt" "$source/lumpjack.txt" || fail "guide differs"
        cmp -s "$doc/examples/sample.wad" "$build/sample.wad" || fail "sample differs"
        # The installed page is made for this prefix: every installed path
        # it names is there, and it names the guide and the sample.
        gzip -dc "$root/share/man/man1/lumpjack.1.gz" >"$scratch/lumpjack.1"
        grep -q "^\.TH LUMPJACK 1 .* \"LumpJack $version\"" "$scratch/lumpjack.1" || fail "page is not of version $version"
        grep -o "$prefix/[^ ]*" "$scratch/lumpjack.1" | sort -u >"$scratch/named"
        grep -qx "$prefix/share/doc/lumpjack/lumpjack.txt" "$scratch/named" || fail "page does not name the guide"
        grep -qx "$prefix/share/doc/lumpjack/examples/sample.wad" "$scratch/named" || fail "page does not name the sample"
        while read -r path; do
            [ -e "$scratch/root$path" ] || fail "page names $path, which is not installed"
        done <"$scratch/named"
        ! grep -qE '@[A-Za-z_]+@' "$scratch/lumpjack.1" || fail "unreplaced @VARIABLE@ in the installed page"
        status=0
        "$root/bin/lumpjack" >"$scratch/usage" || status=$?
        [ "$status" -eq 0 ] || fail "installed program ended with $status"
        grep -q "Usage: LUMPJACK <inputfile> <option>" "$scratch/usage" || fail "installed program shows no usage"
        # The README is the installed program's: it speaks of no build and
        # links to no file of the source tree; every installed path it
        # names is there; and its commands run as printed, with the paths
        # under the prefix taken in the staging folder.
        readme="$doc/README.md"
        ! grep -nE 'make |build/|docs/|\]\(' "$readme" >&2 || fail "the installed README speaks of the source tree"
        grep -q "^# LumpJack $version\$" "$readme" || fail "the installed README is not of version $version"
        grep -o "$prefix/[^ \`]*" "$readme" | sort -u >"$scratch/named"
        grep -qx "$prefix/share/doc/lumpjack/lumpjack.txt" "$scratch/named" || fail "the README does not name the guide"
        while read -r path; do
            [ -e "$scratch/root$path" ] || fail "the README names $path, which is not installed"
        done <"$scratch/named"
        sed -n '/^```sh$/,/^```$/p' "$readme" | sed '1d; $d' | sed "s|$prefix/|$root/|g" >"$scratch/readme.sh"
        [ "$(wc -l <"$scratch/readme.sh")" -eq 5 ] || { cat "$scratch/readme.sh" >&2; fail "the README's commands are not the five checked here"; }
        mkdir "$scratch/work"
        (cd "$scratch/work" && PATH="$root/bin:$PATH" sh -e "$scratch/readme.sh" </dev/null >readme.out 2>readme.err) ||
            { cat "$scratch/work/readme.err" >&2; fail "the README's commands failed"; }
        [ ! -s "$scratch/work/readme.err" ] || { cat "$scratch/work/readme.err" >&2; fail "the README's commands wrote to standard error"; }
        cmp -s "$scratch/work/sample.wad" "$build/sample.wad" || fail "the README's cp copied no sample"
        "$build/lumpjack" "$build/sample.wad" -l | sed 's/^Listing directory of: .*/Listing directory of: SAMPLE.WAD/' >"$scratch/listing"
        cmp -s "$scratch/work/sample.txt" "$scratch/listing" || fail "the README's listing into a file is not the sample's"
        grep -c 'Entry: ' "$scratch/work/readme.out" | grep -qx 30 || fail "the README's listing showed no 30 entries"
        grep -q '^map MAP01' "$scratch/work/mapinfo.txt" || fail "the README's -e extracted no MAPINFO"
        [ $(($(wc -c <"$scratch/work/mapinfo.wad") - $(wc -c <"$scratch/work/mapinfo.txt"))) -eq 28 ] ||
            fail "the README's -n made no one-lump PWAD"
        "$build/lumpjack" "$scratch/work/mapinfo.wad" -l | grep -q 'Entry: MAPINFO' || fail "the README's PWAD holds no MAPINFO"
        rm -rf "$scratch/work"
        # The page's examples, on the installed sample.
        mkdir "$scratch/work"
        sample="$doc/examples/sample.wad"
        (cd "$scratch/work" && "$root/bin/lumpjack" "$sample" -l </dev/null >listing) || fail "installed -l failed"
        grep -q "Number of Directory entries: 30" "$scratch/work/listing" || fail "installed -l listed nothing"
        (cd "$scratch/work" && printf 'mapinfo.txt\nmapinfo\n' | "$root/bin/lumpjack" "$sample" -e >/dev/null) ||
            fail "installed -e failed"
        grep -q '^map MAP01' "$scratch/work/mapinfo.txt" || fail "installed -e extracted no MAPINFO"
        rm -rf "$scratch/root" "$scratch/work"
    done
    ;;
package)
    (umask 022 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
    deb=$(ls "$scratch"/out/lumpjack_*.deb)
    # Debian's own checks: no error and no warning, and none of the info
    # tags that say the program lacks a hardening feature (the checked
    # functions, binding at start-up), but in the sanitizer build, which
    # leaves the checked functions out. Other info tags are left for people
    # to judge.
    status=0
    lintian --fail-on error,warning --display-info "$deb" >"$scratch/lintian" 2>&1 || status=$?
    grep -v '^running with root privileges' "$scratch/lintian" >&2 || true
    [ "$status" -eq 0 ] || fail "lintian failed with status $status"
    ! grep -q '^[EW]: ' "$scratch/lintian" || fail "lintian reported errors or warnings"
    grep -q '^LUMPJACK_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" ||
        ! grep -q '^I: .* hardening-' "$scratch/lintian" || fail "lintian found a hardening feature missing"
    dpkg-deb --info "$deb" >"$scratch/info"
    version=$(banner_version "$build/lumpjack")
    [ -n "$version" ] || fail "no version in the banner"
    grep -q "^ Package: lumpjack$" "$scratch/info" || fail "wrong package name"
    grep -q "^ Version: $version$" "$scratch/info" || fail "version is not $version"
    grep -q "^ Depends: .*libc6" "$scratch/info" || fail "no computed dependencies"
    grep -q "^ Depends: .*libedit2" "$scratch/info" || fail "no dependency on the line editor's library"
    grep -q "^ Description: list, extract and create lumps" "$scratch/info" || fail "no description"
    dpkg-deb --contents "$deb" >"$scratch/contents"
    for file in ./usr/bin/lumpjack ./usr/share/man/man1/lumpjack.1.gz ./usr/share/doc/lumpjack/lumpjack.txt \
        ./usr/share/doc/lumpjack/README.md ./usr/share/doc/lumpjack/copyright ./usr/share/doc/lumpjack/changelog.gz \
        ./usr/share/doc/lumpjack/examples/sample.wad; do
        grep -q " $file$" "$scratch/contents" || fail "$file not in the package"
    done
    dpkg-deb --extract "$deb" "$scratch/unpacked"
    doc="$scratch/unpacked/usr/share/doc/lumpjack"
    "$scratch/unpacked/usr/bin/lumpjack" >/dev/null || fail "packaged program does not run"
    grep -q "^cp /usr/share/doc/lumpjack/examples/sample.wad .$" "$doc/README.md" ||
        fail "the packaged README is not the installed program's, made for /usr"
    # The changelog's latest entry is this version, and the copyright
    # file's licence text is LICENSE's.
    gzip -dc "$doc/changelog.gz" >"$scratch/changelog"
    [ "$(dpkg-parsechangelog -l "$scratch/changelog" -SVersion)" = "$version" ] ||
        fail "the changelog's latest entry is not version $version"
    sed -n '/^License: Expat$/,$p' "$doc/copyright" | sed '1d; s/^ //; s/^\.$//' >"$scratch/licence"
    sed -n '/^Permission/,$p' "$source/LICENSE" | cmp -s - "$scratch/licence" ||
        fail "the copyright file's licence differs from LICENSE"
    ;;
reproducible)
    # make deb twice: the two .deb files must be the same bytes.
    . "$(dirname "$0")/build_twice.sh"
    build_twice deb BUILD
    one=$(ls "$scratch"/one/build/lumpjack_*.deb) two=$(ls "$scratch"/two/deeper/build/lumpjack_*.deb)
    sha256sum "$one" "$two"
    cmp "$one" "$two" || fail "two builds of one source differ"
    epoch=$(dpkg-parsechangelog -l "$source/packaging/changelog" -STimestamp)
    stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
    dpkg-deb --fsys-tarfile "$one" | TZ=UTC tar -tvf - >"$scratch/members"
    grep -q " $stamp \./usr/bin/lumpjack$" "$scratch/members" || { cat "$scratch/members" >&2; fail "files not dated $stamp"; }
    ;;
*)
    fail "unknown check $what"
    ;;
esac
echo "ok: $what"
