#!/usr/bin/env bash
# The Debian package is reproducible: built again from the same commit
# (and uncommitted changes) elsewhere and otherwise, it has the same bytes.
# PACKAGE is the package build's (package_build: this checkout's build
# folder, packaged under umask 002). The second build is a copy of the
# checkout in a temporary folder (another path), configured, built and
# packaged with the package presets, minutes later, under umask 022, in the
# time zone Pacific/Kiritimati (UTC+14, another date than UTC for fourteen
# hours a day) and, for configuring and packaging, the POSIX locale with LANG unset;
# without SOURCE_DATE_EPOCH in its environment: the commit's time must be
# what the package carries. On a difference the test names the first
# differing file and prints diffoscope's first lines on what differs.
# Compiling takes the first build's locale: the compiler cache (ccache) keys
# on it, and on the preprocessed source and the command line with paths
# relative to the checkout, so it serves what the first build compiled; a
# compiler gives the same object for the same input, which two builds
# without the cache show (docs/development.md).
# Usage: reproducible_package.sh CHECKOUT PACKAGE.deb
set -euo pipefail
checkout=$(realpath "$1") first=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/not_run.sh"
. "$here/checkout_copy.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/elsewhere/quorvel
mkdir -p "$(dirname "$copy")"
checkout_copy "$checkout" "$copy"

# in_other_ways COMMAND...: COMMAND in the copy, as the second build.
in_other_ways() {
    (
        cd "$copy"
        umask 022
        unset SOURCE_DATE_EPOCH
        export TZ=Pacific/Kiritimati
        "$@"
    ) >>"$work/second.log" 2>&1
}
# Locale variables unset, but for LC_ALL: POSIX.
in_another_locale() {
    in_other_ways env -u LANG -u LANGUAGE -u LC_CTYPE -u LC_MESSAGES LC_ALL=POSIX "$@"
}
built() {
    in_another_locale cmake --preset package &&
        in_other_ways cmake --build --preset package &&
        in_another_locale cpack --preset package
}
if ! built; then
    tail -n 40 "$work/second.log"
    echo "FAIL: the second build failed"
    exit 1
fi
second=$copy/build-package/packages/$(basename "$first")
[ -f "$second" ] || { ls "$copy/build-package/packages"; echo "FAIL: the second build wrote no $(basename "$first")"; exit 1; }

if cmp -s "$first" "$second"; then
    echo "the same $(stat -c %s "$first") bytes, built in $checkout and $copy"
    exit 0
fi
# The first file whose contents differ; else the archives' own records do
# (an entry's time, mode or owner, their order).
for build in first second; do
    mkdir "$work/$build"
    dpkg-deb -R "${!build}" "$work/$build"
done
differing=$(diff -rq "$work/first" "$work/second" | head -n 1 |
    sed -e "s|^Files $work/first/\(.*\) and $work/second/.* differ\$|/\1|" -e "s|$work/||g") || true
if command -v diffoscope >/dev/null; then
    diffoscope --no-progress --text - "$first" "$second" | head -n 60 || true
fi
echo "FAIL: the two builds differ: ${differing:-in the archives' records of their files (times, modes, owners, order), not in a file's contents}"
exit 1
