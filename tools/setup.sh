#!/bin/sh
# Makes sure the Debian packages that a make target needs are installed:
#   setup.sh run|test|bench|deb|windows|zip
# As root, what is missing is installed quietly (and nothing is done when
# all is there). Otherwise the exact apt-get line is printed and the make
# stops, so that no part of the suite is ever skipped in silence.
set -eu

missing=""
need() {  # need PACKAGE TEST...: PACKAGE unless the test succeeds
    package=$1
    shift
    "$@" >/dev/null 2>&1 || missing="$missing $package"
}
have() { command -v "$1"; }

# Every target: the Linux build, whose line editor is libedit's.
need cmake have cmake
need make have make
need g++ have g++
need libedit-dev test -f /usr/include/histedit.h

windows() {  # the cross compiler; the sample's generator is built with g++
    need g++-mingw-w64-x86-64-posix have x86_64-w64-mingw32-g++-posix
}

case ${1:-run} in
run) ;;
deb)
    need dpkg-dev have dpkg-shlibdeps
    ;;
windows)
    windows
    ;;
zip)
    windows
    need zip have zip
    ;;
test)
    need libgtest-dev test -f /usr/include/gtest/gtest.h
    # The sanitizer leg, the fault injection, the man page and the packages.
    need clang have clang++
    need strace have strace
    need groff-base have groff
    need dpkg-dev have dpkg-shlibdeps
    need lintian have lintian
    need unzip have unzip
    # The guide's own commands, run as printed: a listing through less.
    need less have less
    # A locale of two bytes a character (GBK), made by the tests with localedef.
    need locales test -f /usr/share/i18n/locales/zh_CN
    # The Windows leg, and the zip that is checked under Wine.
    windows
    need zip have zip
    need wine64 test -x /usr/lib/wine/wine64
    # A console window of the program's own, on a screen of its own.
    need xvfb test -x /usr/bin/Xvfb
    need xdotool have xdotool
    ;;
bench)
    need hyperfine have hyperfine
    need time test -x /usr/bin/time
    ;;
*)
    echo "usage: setup.sh run|test|bench|deb|windows|zip" >&2
    exit 2
    ;;
esac

[ -n "$missing" ] || exit 0
if [ "$(id -u)" -eq 0 ]; then
    echo "Installing:$missing"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
else
    echo "These Debian packages are missing. Install them, then run make again:" >&2
    echo "  sudo apt-get update && sudo apt-get install --no-install-recommends$missing" >&2
    exit 1
fi
