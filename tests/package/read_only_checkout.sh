#!/usr/bin/env bash
# A read-only checkout configures and builds into a folder elsewhere, as a
# distribution builds from its unpacked, read-only sources: configure, build
# and tests write into the build folder only. A copy of the checkout (its
# commit, uncommitted changes and untracked files) is mounted read-only in a
# mount namespace of the test's own, configured with
# `cmake -S <copy> -B <elsewhere>` (every option at its default) and the
# program (target quorvel) built there. Anything configure or build writes
# into the source tree fails them with "Read-only file system": the test
# fails naming those paths.
# The copy is WORK/source; inside the namespace it is /mnt/source and the
# build folder /mnt/build (on a tmpfs that goes with the namespace), the same
# paths every run from every checkout, so that the compiler cache serves
# what compiled before.
# Usage: read_only_checkout.sh CHECKOUT WORK
set -euo pipefail
checkout=$(realpath "$1") work=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/not_run.sh"
. "$here/checkout_copy.sh"

# As root a mount namespace of its own; otherwise one in a user namespace,
# where this user is root.
namespace=(unshare --mount --propagation private)
[ "$(id -u)" -eq 0 ] || namespace+=(--map-root-user)
"${namespace[@]}" true 2>/dev/null || unavailable "cannot make a mount namespace to show the checkout read-only"

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
checkout_copy "$checkout" "$work/source"
status=0
"${namespace[@]}" bash -c '
    set -euo pipefail
    mount -t tmpfs read-only-checkout /mnt
    mkdir /mnt/source /mnt/build
    mount --bind "$1" /mnt/source
    mount -o remount,bind,ro /mnt/source
    if touch /mnt/source/written 2>/dev/null; then
        echo "the copy could not be made read-only"
        exit 1
    fi
    cmake -G Ninja -S /mnt/source -B /mnt/build
    cmake --build /mnt/build --target quorvel' \
    read_only_build "$work/source" >"$work/build.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || { echo "configured and built a read-only copy of $checkout elsewhere"; exit 0; }

written=$(grep -i -e 'read-only file system' -e 'problem creating' -e 'problem configuring' \
    -e 'failed to open for writing' "$work/build.log" | head -n 20) || true
if [ -n "$written" ]; then
    echo "$written"
    echo "FAIL: configure or build wrote into the source tree (/mnt/source: a copy of $checkout), above"
else
    tail -n 40 "$work/build.log"
    echo "FAIL: configure or build of the read-only checkout failed (status $status), above"
fi
exit 1
