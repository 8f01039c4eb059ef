# Sourced by the checks of what ships: build_twice TARGET FOLDER_VARIABLE
# runs `make TARGET` from two copies of the source tree ($source) in
# different folders of $scratch, seconds apart, under different umasks and
# time zones, with FOLDER_VARIABLE naming each copy's build folder:
# $scratch/one/build and $scratch/two/deeper/build. Without git (the
# copies have none) the time stamps are the changelog's. Calls fail() when
# a build fails.
build_twice() {
    target=$1 folder_variable=$2
    unset MAKEFLAGS MAKELEVEL MFLAGS SOURCE_DATE_EPOCH
    case ${build:-} in "$source"/*) inside="./${build#"$source"/}" ;; *) inside=./build ;; esac
    for side in one two/deeper; do
        mkdir -p "$scratch/$side/src"
        (cd "$source" && tar --exclude=./.git --exclude=./build --exclude='./build-*' --exclude="$inside" -cf - .) |
            (cd "$scratch/$side/src" && tar -xf -)
    done
    (umask 022 && TZ=UTC make -C "$scratch/one/src" "$folder_variable=$scratch/one/build" "$target") \
        >"$scratch/one.log" 2>&1 || { cat "$scratch/one.log" >&2; fail "make $target failed"; }
    sleep 1
    (umask 002 && TZ=Pacific/Kiritimati make -C "$scratch/two/deeper/src" \
        "$folder_variable=$scratch/two/deeper/build" "$target") \
        >"$scratch/two.log" 2>&1 || { cat "$scratch/two.log" >&2; fail "make $target failed"; }
}
