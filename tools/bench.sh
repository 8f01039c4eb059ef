#!/bin/sh
# make bench: times the program's copies with hyperfine against dd and cat
# doing the same work, and its listings, then checks that its peak memory
# does not grow with the input.
#   bench.sh PROGRAM BENCH_INPUTS [RUNS]
# The inputs are made by BENCH_INPUTS in a fresh folder on /dev/shm, which
# is memory-backed, so that the disk is out of the figures (in $TMPDIR or
# /tmp when /dev/shm has less than 5 GiB free). Each figure is over RUNS
# runs (11 unless told) after a warm-up run. The tables, in Markdown as
# hyperfine exports them, are printed at the end.
#
# With a Windows build in $WINDOWS_BUILD (build-windows unless told) and
# Wine at hand, a last table times its listing into NUL against one into
# a file, both in Wine's cmd: the first may take at most twice as long.
set -eu
program=$(realpath "$1") inputs=$(realpath "$2") runs=${3:-11}
tools=$(cd "$(dirname "$0")" && pwd)
windows_program=${WINDOWS_BUILD:-build-windows}/lumpjack.exe
[ ! -f "$windows_program" ] || windows_program=$(realpath "$windows_program")

base=/dev/shm
if [ ! -w "$base" ] || [ "$(df -Pk "$base" | awk 'NR == 2 { print $4 }')" -lt $((5 << 20)) ]; then
    base=${TMPDIR:-/tmp}
fi
folder=$(mktemp -d "$base/lumpjack-bench-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cd "$folder"
"$inputs" .
printf 'out.raw\nbig\n' >extract.answers
printf 'out.wad\nbig\n' >create.answers
printf '/dev/null\nbig\n' >null.answers
gib=$((1 << 30))

# bench TITLE [--command-name NAME COMMAND]...: one hyperfine table. Every
# run starts without the output file of the run before it.
tables=$folder/tables.md
: >"$tables"
bench() {
    printf '%s:\n\n' "$1" >>"$tables"
    shift
    hyperfine --warmup 1 --runs "$runs" --time-unit millisecond \
        --prepare 'rm -f out.raw out.wad' --export-markdown table.md "$@"
    cat table.md >>"$tables"
    printf '\n' >>"$tables"
}

bench "Copying out a 1 GiB lump (-e) into a file" \
    --command-name "lumpjack -e" "'$program' big.wad -e <extract.answers" \
    --command-name "dd bs=32768, the same byte range" \
    "dd if=big.wad of=out.raw bs=32768 iflag=skip_bytes,count_bytes skip=12 count=$gib status=none" \
    --command-name "cat, a 1 GiB file" "cat big.raw >out.raw"
bench "Wrapping a 1 GiB raw file as a PWAD (-n)" \
    --command-name "lumpjack -n" "'$program' big.raw -n <create.answers" \
    --command-name "dd bs=32768, the same file" "dd if=big.raw of=out.wad bs=32768 status=none" \
    --command-name "cat, the same file" "cat big.raw >out.wad"
bench "Copying out the 1 GiB lump to /dev/null" \
    --command-name "lumpjack -e" "'$program' big.wad -e <null.answers" \
    --command-name "dd bs=32768, the same byte range" \
    "dd if=big.wad of=/dev/null bs=32768 iflag=skip_bytes,count_bytes skip=12 count=$gib status=none"
bench "Wrapping the 1 GiB raw file to /dev/null" \
    --command-name "lumpjack -n" "'$program' big.raw -n <null.answers" \
    --command-name "dd bs=32768, the same file" "dd if=big.raw of=/dev/null bs=32768 status=none"
# The listing against writing its own output: the same bytes, by cat.
"$program" large-dir.wad -l >listed.txt
bench "Listings into a file, and small copies" \
    --command-name "lumpjack -l, 100000 entries" "'$program' large-dir.wad -l >list.txt" \
    --command-name "cat of that listing" "cat listed.txt >list.txt" \
    --command-name "lumpjack -l, 10 entries" "'$program' small-dir.wad -l >list.txt" \
    --command-name "lumpjack -e, 1 KiB lump" "'$program' small.wad -e <extract.answers" \
    --command-name "lumpjack -n, 1 KiB raw file" "'$program' small.raw -n <create.answers"

# The Windows build's redirected listing: every line used to be a write
# of its own into NUL, where a file had the C library's buffer.
windows_met=true
if [ -f "$windows_program" ] && [ -x /usr/lib/wine/wine64 ]; then
    WINEPREFIX=$(dirname "$windows_program")/wineprefix
    sh "$tools/../cmake/wineprefix.sh" "$WINEPREFIX"
    . "$tools/../cmake/wine-env.sh"
    "$wineserver" -p 2>/dev/null || true
    trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$folder"' EXIT
    exe="Z:$(printf '%s' "$windows_program" | tr / '\\')" here="Z:$(pwd | tr / '\\')"
    printf 'The Windows build under Wine, -l of 100000 entries in cmd:\n\n' >>"$tables"
    hyperfine --warmup 1 --runs "$runs" --time-unit millisecond --export-markdown table.md --export-json windows.json \
        --command-name "lumpjack.exe -l > NUL" "$wine cmd /c '$exe $here\\large-dir.wad -l > NUL'" \
        --command-name "lumpjack.exe -l > file" "$wine cmd /c '$exe $here\\large-dir.wad -l > $here\\list.txt'"
    cat table.md >>"$tables"
    means=$(sed -n 's/^ *"mean": *\([0-9.e+-]*\),*$/\1/p' windows.json | tr '\n' ' ')
    verdict=$(echo "$means" | awk '{ print ($1 <= 2 * $2) ? "met" : "MISSED" }')
    [ "$verdict" = met ] || windows_met=false
    printf '\n-l > NUL within twice -l > file: %s\n\n' "$verdict" >>"$tables"
else
    printf 'No Windows build in %s (make windows) or no Wine: its table is left out.\n\n' "$windows_program" >>"$tables"
fi

# Peak resident memory (GNU time's %M, in KiB) of a large and a small run of
# each operation: the large one may take at most 256 KiB more.
#   peak STDIN ARGUMENTS...
peak() {
    rm -f out.raw out.wad
    answers=$1
    shift
    /usr/bin/time -f %M -o peak.txt "$program" "$@" <"$answers" >list.txt
    cat peak.txt
}
# check WHAT LARGE SMALL: a row of the memory table.
met=true
check() {
    verdict=met
    [ "$2" -le $(($3 + 256)) ] || { verdict=MISSED; met=false; }
    printf '| %s | %s KiB | %s KiB | %s |\n' "$1" "$2" "$3" "$verdict" >>"$tables"
}
printf 'Peak memory, the large run within 256 KiB of the small one:\n\n' >>"$tables"
printf '| Operation | Large | Small | |\n|:---|---:|---:|:---|\n' >>"$tables"
check "-e, 1 GiB against 1 KiB lump" "$(peak extract.answers big.wad -e)" "$(peak extract.answers small.wad -e)"
check "-n, 1 GiB against 1 KiB raw file" "$(peak create.answers big.raw -n)" "$(peak create.answers small.raw -n)"
check "-l, 100000 against 10 entries" "$(peak /dev/null large-dir.wad -l)" "$(peak /dev/null small-dir.wad -l)"

printf '\n'
cat "$tables"
[ "$met" = true ] && [ "$windows_met" = true ]
