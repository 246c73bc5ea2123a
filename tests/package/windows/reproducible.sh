#!/usr/bin/env bash
# reproducible.sh SOURCE QT ZIP INSTALLER
# The Windows packages are reproducible: the sources of the checkout SOURCE
# (its commit, with what the checkout changes or adds to it) built a second
# time with the windows presets, in another folder, under umask 002 (the
# stage's build: 022), another time zone and locale, minutes later, make
# the same zip and the same unsigned installer (ZIP, INSTALLER: the stage's
# build's) byte for byte. On a difference it names the files inside them
# that differ, the first one first with its first differing byte (the zip
# unpacked, the installer unpacked with 7z), and the files only one holds.
# The second build takes the same Qt for MinGW (QT) and the compiler cache,
# and builds the program only: Qt's DLLs are the same files for both builds
# (stripped and stamped anew by each), a cache hit is the object the
# compiler made from the same preprocessed source and flags, and the tests
# ship in no package. Without a cache or a shared Qt, by hand:
#     CCACHE_DISABLE=1 bash tests/package/windows/reproducible.sh ...
set -euo pipefail
source=$1 qt=$2 zip=$3 installer=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1"; exit 1; }

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../support/not_run.sh"
. "$here/../checkout_copy.sh"
checkout_copy "$source" "$work/second"

built=$work/second/build-windows/package
(
    cd "$work/second"
    umask 002
    export TZ=Pacific/Kiritimati LC_ALL=POSIX QUORVEL_QT_MINGW=$qt \
        CCACHE_DEPEND=true QUORVEL_SIGNING_CERTIFICATE=
    cmake --preset windows && cmake --build --preset windows --target quorvel && cpack --preset windows
) >"$work/second.log" 2>&1 || { tail -n 30 "$work/second.log"; fail "the second build failed"; }

# unpack PACKAGE FOLDER: the zip's or the installer's files.
unpack() {
    case $1 in
        *.zip) unzip -q "$1" -d "$2" ;;
        *) 7z x -y -o"$2" "$1" >/dev/null ;;
    esac
}
# differences FIRST SECOND: each file in the unpacked packages that differs
# or that only one holds, one a line, in the order of the first's listing.
differences() {
    comm -3 <(cd "$1" && find . -type f | sort) <(cd "$2" && find . -type f | sort) | sed 's/^\t/only in the second: /; t; s/^/only in the first: /'
    (cd "$1" && find . -type f | sort) | while read -r file; do
        [ -f "$2/$file" ] && ! cmp -s "$1/$file" "$2/$file" && echo "differs: ${file#./} ($(cmp "$1/$file" "$2/$file" | sed 's/.* differ: //'))"
    done || true
}

report=()
for first in "$zip" "$installer"; do
    name=$(basename "$first")
    second=$built/$name
    [ -f "$second" ] || fail "the second build made no $name"
    cmp -s "$first" "$second" && continue
    mkdir -p "$work/$name"
    unpack "$first" "$work/$name/first" && unpack "$second" "$work/$name/second"
    found=$(differences "$work/$name/first" "$work/$name/second")
    [ -n "$found" ] || found="no file: what the package itself stores (times, order, attributes)"
    report+=("$name differs ($(cmp "$first" "$second" | sed 's/.* differ: //')); inside it:" "$found")
done
[ ${#report[@]} = 0 ] || { printf '%s\n' "${report[@]}"; fail "the second build's packages differ"; }
echo "PASS: built again in another folder, under umask 002, in time zone Pacific/Kiritimati (UTC+14) and the POSIX locale, the zip and the installer are the same bytes ($(basename "$zip"), $(basename "$installer"))"
