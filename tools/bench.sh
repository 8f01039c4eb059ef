#!/bin/sh
# make bench: times the program against the floor of the same work, where
# users keep their files, and checks that its peak memory does not grow
# with the input.
#   bench.sh PROGRAM BENCH_INPUTS BENCH_PAIR [RUNS]
# Each pair is timed by BENCH_PAIR: the program and its floor in turn, RUNS
# rounds (11 unless told) after one that is not counted, the median of
# each and their ratio, against the goal. The copies of 1 GiB are timed on
# the disk the build is on, in a folder beside PROGRAM, and in memory, on
# /dev/shm; each run writes a new file, the one of the run before removed
# outside its time. The listings are of a directory of 1000000 entries with
# the numbers of a real WAD's, and are timed by the processor time they
# take; a run's fixed cost by whole runs, 40 times RUNS of them. The
# tables, in Markdown, are printed at the end, each pair judged against its
# goal; on a busy machine a ratio moves from run to run, so a missed goal
# is said, not failed. The bench fails when peak memory grows with the
# input (or, as below, when Windows misses its goal) or a command fails.
#
# With a Windows build in $WINDOWS_BUILD (build-windows unless told) and
# Wine at hand, a last table times its listing into NUL against one into
# a file, both in Wine's cmd, with hyperfine: the first may take at most
# twice as long.
set -eu
program=$(realpath "$1") inputs=$(realpath "$2") pair=$(realpath "$3") runs=${4:-11}
tools=$(cd "$(dirname "$0")" && pwd)
windows_program=${WINDOWS_BUILD:-build-windows}/lumpjack.exe
[ ! -f "$windows_program" ] || windows_program=$(realpath "$windows_program")
gib=$((1 << 30))

# A folder of the inputs on each file system: 2 GiB of them, and room for
# a copy of 1 GiB and a listing. One with less room is left out.
need_kib=$((4 << 20))
free_kib() { df -Pk "$1" | awk 'NR == 2 { print $4 }'; }
fs_type() { df -PT "$1" | awk 'NR == 2 { print $2 }'; }
disk= memory=
trap 'rm -rf "$disk" "$memory"' EXIT
# Each folder has the program as ./lumpjack, so that commands name no path
# that could hold a blank.
inputs_in() {
    "$inputs" "$1"
    ln -s "$program" "$1/lumpjack"
    printf 'out.raw\nbig\n' >"$1/extract.answers"
    printf 'out.wad\nbig\n' >"$1/create.answers"
}
if [ "$(free_kib "$(dirname "$program")")" -ge "$need_kib" ]; then
    disk=$(mktemp -d "$(dirname "$program")/bench-XXXXXX")
    inputs_in "$disk"
fi
if [ -w /dev/shm ] && [ "$(free_kib /dev/shm)" -ge "$need_kib" ]; then
    memory=$(mktemp -d /dev/shm/lumpjack-bench-XXXXXX)
    inputs_in "$memory"
fi
[ -n "$disk$memory" ] || { echo "bench.sh: no room for the inputs (4 GiB) beside the build or on /dev/shm" >&2; exit 1; }
# where FOLDER: the words for its file system in a table.
where() {
    if [ "$1" = "$memory" ]; then
        echo "in memory ($(fs_type "$1"))"
    else
        echo "onto the disk ($(fs_type "$1"))"
    fi
}

tables=$(mktemp)
trap 'rm -rf "$disk" "$memory" "$tables"' EXIT
pairs=0 missed=0
# row ARGUMENTS...: one row of a table, from bench_pair.
row() {
    status=0
    "$pair" "$@" >>"$tables" || status=$?
    pairs=$((pairs + 1))
    case $status in
    0) ;;
    3) missed=$((missed + 1)) ;;
    *) exit "$status" ;;
    esac
}
head_of_table() {
    printf '\n%s:\n\n| Case | LumpJack | Floor | Ratio | At most | |\n|:---|---:|---:|---:|---:|:---|\n' "$1" >>"$tables"
}

head_of_table "Copies of 1 GiB, each into a new file (wall-clock time, median of $runs)"
for folder in "$disk" "$memory"; do
    [ -n "$folder" ] || continue
    cd "$folder"
    row --remove out.raw "$runs" 1.05 "\`-e\` of a 1 GiB lump $(where "$folder")" \
        "lumpjack -e" "./lumpjack big.wad -e <extract.answers" \
        "dd bs=32768" "dd if=big.wad of=out.raw bs=32768 iflag=skip_bytes,count_bytes skip=12 count=$gib status=none"
    row --remove out.wad "$runs" 1.05 "\`-n\` of a 1 GiB raw file $(where "$folder")" \
        "lumpjack -n" "./lumpjack big.raw -n <create.answers" \
        "dd bs=32768" "dd if=big.raw of=out.wad bs=32768 status=none"
done

# The listing against writing its own output: the same bytes, by cat.
head_of_table "Listings of 1000000 entries, sizes of 6 digits and offsets of 8 (processor time, median of $runs)"
for folder in "$disk" "$memory"; do
    [ -n "$folder" ] || continue
    cd "$folder"
    ./lumpjack large-dir.wad -l >listed.txt
    row --cpu --remove list.txt "$runs" 1.2 "into a new file $(where "$folder")" \
        "lumpjack -l" "./lumpjack large-dir.wad -l >list.txt" "cat of its output" "cat listed.txt >list.txt"
    row --cpu "$runs" 2.5 "to /dev/null, the WAD and cat's copy $(where "$folder" | sed 's/^onto/on/')" \
        "lumpjack -l" "./lumpjack large-dir.wad -l" "cat of its output" "cat listed.txt"
done

head_of_table "A run's fixed cost (wall-clock time, median of $((40 * runs)))"
row $((40 * runs)) 1.2 "\`-l\` of a one-lump WAD, to /dev/null" \
    "lumpjack -l" "./lumpjack small.wad -l" "cat of the WAD" "cat small.wad"

# The Windows build's redirected listing: every line used to be a write
# of its own into NUL, where a file had the C library's buffer.
windows_met=true
if [ -f "$windows_program" ] && [ -x /usr/lib/wine/wine64 ] && command -v hyperfine >/dev/null; then
    WINEPREFIX=$(dirname "$windows_program")/wineprefix
    sh "$tools/../cmake/wineprefix.sh" "$WINEPREFIX"
    . "$tools/../cmake/wine-env.sh"
    "$wineserver" -p 2>/dev/null || true
    trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$disk" "$memory" "$tables"' EXIT
    exe="Z:$(printf '%s' "$windows_program" | tr / '\\')" here="Z:$(pwd | tr / '\\')"
    printf '\nThe Windows build under Wine, -l of 1000000 entries in cmd:\n\n' >>"$tables"
    hyperfine --warmup 1 --runs "$runs" --time-unit millisecond --export-markdown table.md --export-json windows.json \
        --command-name "lumpjack.exe -l > NUL" "$wine cmd /c '$exe $here\\large-dir.wad -l > NUL'" \
        --command-name "lumpjack.exe -l > file" "$wine cmd /c '$exe $here\\large-dir.wad -l > $here\\list.txt'"
    cat table.md >>"$tables"
    means=$(sed -n 's/^ *"mean": *\([0-9.e+-]*\),*$/\1/p' windows.json | tr '\n' ' ')
    verdict=$(echo "$means" | awk '{ print ($1 <= 2 * $2) ? "met" : "MISSED" }')
    [ "$verdict" = met ] || windows_met=false
    printf '\n-l > NUL within twice -l > file: %s\n' "$verdict" >>"$tables"
else
    printf '\nNo Windows build in %s (make windows), or no Wine or hyperfine: its table is left out.\n' \
        "$windows_program" >>"$tables"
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
printf '\nPeak memory, the large run within 256 KiB of the small one:\n\n' >>"$tables"
printf '| Operation | Large | Small | |\n|:---|---:|---:|:---|\n' >>"$tables"
check "-e, 1 GiB against 1 KiB lump" "$(peak extract.answers big.wad -e)" "$(peak extract.answers small.wad -e)"
check "-n, 1 GiB against 1 KiB raw file" "$(peak create.answers big.raw -n)" "$(peak create.answers small.raw -n)"
check "-l, 1000000 against 10 entries" "$(peak /dev/null large-dir.wad -l)" "$(peak /dev/null small-dir.wad -l)"

printf '\nPairs within their goal: %s of %s.\n' $((pairs - missed)) "$pairs" >>"$tables"
cat "$tables"
[ "$met" = true ] && [ "$windows_met" = true ]
