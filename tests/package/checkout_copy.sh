# shellcheck shell=bash
# Sourced, after not_run.sh, by the packages' tests that build a
# second checkout.
# checkout_copy CHECKOUT COPY: COPY becomes a checkout of CHECKOUT's commit
# (a clone sharing its objects) with CHECKOUT's uncommitted changes and
# untracked files on top: the same sources, and through git the same version
# and release time (cmake/release.cmake). Ignored files (the build folders)
# stay behind. Not a git checkout: the test cannot run (not_run.sh).
checkout_copy() {
    local checkout=$1 copy=$2
    git -C "$checkout" rev-parse -q --verify HEAD >/dev/null 2>&1 ||
        unavailable "$checkout is not a git checkout: a copy would have another version and time"
    git clone --quiet --shared --no-checkout "$checkout" "$copy"
    git -C "$copy" checkout --quiet --detach "$(git -C "$checkout" rev-parse HEAD)"
    git -C "$checkout" diff --binary HEAD | git -C "$copy" apply --binary --allow-empty
    git -C "$checkout" ls-files -z --others --exclude-standard \
        | tar -C "$checkout" --null -T - -cf - | tar -C "$copy" -xf -
}
