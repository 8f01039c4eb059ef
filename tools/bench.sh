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
set -eu
program=$(realpath "$1") inputs=$(realpath "$2") runs=${3:-11}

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
[ "$met" = true ]
