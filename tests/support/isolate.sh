# shellcheck shell=bash
# Sourced by the shell tests and labs that run themselves again in
# namespaces of their own (x_lab.sh, windows/wine_lab.sh, the package and
# tooling tests).

. "$(dirname "${BASH_SOURCE[0]}")/not_run.sh"

# isolate KINDS "TOOL..." [--through COMMAND... --] [ARGUMENT...]: runs the
# calling script again, with the ARGUMENTs, in fresh namespaces of the
# KINDS ("net mount" or "mount"), after checking that the tools
# (space-separated) are installed and that such namespaces can be made;
# the script then ends with the copy's exit status, its EXIT trap run.
# With --through, COMMAND gets the copy's command line as its arguments and
# runs it, from outside the namespaces (install_package.sh holds dpkg's
# locks around it).
# In the copy, the same call returns at once, so what follows it runs only
# there. With a network namespace, namespaces added there with `ip netns
# add` live in a private /run/netns and go with the script, even when it is
# killed. QUORVEL_ISOLATED marks the copy, and only it: a script that the
# copy runs starts its own isolation afresh.
isolate() {
    local kinds=$1 tools=$2 kind tool through=() options=()
    shift 2
    if [ "${QUORVEL_ISOLATED:-}" = 1 ]; then
        unset QUORVEL_ISOLATED
        if [[ " $kinds " = *" net "* ]]; then mount -t tmpfs quorvel-netns /run/netns; fi
        return
    fi
    if [ "${1:-}" = --through ]; then
        shift
        while [ "$1" != -- ]; do through+=("$1"); shift; done
        shift
    fi
    for tool in unshare $tools; do
        command -v "$tool" >/dev/null || unavailable "$tool is not installed"
    done
    for kind in $kinds; do options+=("--$kind"); done
    if [[ " $kinds " = *" net "* ]]; then
        unshare "${options[@]}" --propagation private true 2>/dev/null || unavailable "cannot make network namespaces"
        mkdir -p /run/netns
    else
        unshare "${options[@]}" --propagation private true 2>/dev/null || unavailable "cannot make mount namespaces"
    fi
    local status=0
    "${through[@]}" unshare "${options[@]}" --propagation private env QUORVEL_ISOLATED=1 bash "$0" "$@" || status=$?
    exit "$status"
}
