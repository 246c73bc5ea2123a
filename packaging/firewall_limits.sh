# Time limits for the firewall tools a maintainer script calls, written into
# prerm and postrm when the package is built (debian_package.cmake).
# Removing a package must end, and end well, whatever the firewall does: a
# firewall-cmd waits 25 s for a D-Bus that does not answer, and does so at
# every call; an image build or an unattended upgrade then hangs. So every
# call runs under a limit of its own, a tool that ran out of time is not
# called again, the whole clean-up has a deadline, and whatever goes wrong
# leaves one line on stderr and the script's status 0.
#
# How long: a call takes under a second when its tool answers (0.25 to 0.5 s
# measured for firewall-cmd, firewall-offline-cmd and ufw), so 10 s is ample
# on a slow machine and still well under the D-Bus wait. prerm gets 30 s and
# postrm 15 s (apt-get purge runs both); as no call starts after the
# deadline and a call that ignores SIGTERM gets 2 s more before SIGKILL,
# the two end within 49 s: a removal costs under a minute.
per_call_seconds=10

# limit_firewall_calls SCRIPT SECONDS CHECK: starts the clock: the calls of
# SCRIPT (its name in messages) end within SECONDS; CHECK names what the
# administrator should check when one fails.
limit_firewall_calls() {
    script_name=$1 total_seconds=$2 what_to_check=$3
    deadline=$(($(date +%s) + total_seconds))
    given_up=" "   # the tools not to run again: " tool tool "
    complained=" " # the tools a line was written for
    scratch=$(mktemp -d) || {
        echo "quorvel $script_name: no temporary folder for the firewall tools' answers; check $what_to_check" >&2
        exit 0
    }
    trap 'rm -rf "$scratch"' EXIT
}

# complain TOOL PROBLEM: one line on stderr for TOOL, the first time only.
complain() {
    case $complained in *" $1 "*) return 0 ;; esac
    complained="$complained$1 "
    echo "quorvel $script_name: $1 $2; check $what_to_check" >&2
}

# limited TOOL ARG...: runs TOOL within its limit, its output into
# $scratch/out and its errors into $scratch/err; its status, 124 when it ran
# out of time (or was not run: the deadline has passed or it hung before).
# timeout runs it in a process group of its own and signals all of it, so a
# child the tool started does not outlive it either.
limited() {
    case $given_up in *" $1 "*) return 124 ;; esac
    seconds=$((deadline - $(date +%s)))
    if [ "$seconds" -le 0 ]; then
        given_up="$given_up$1 "
        complain "$1" "was not run: the ${total_seconds} s for the firewall clean-up were up"
        return 124
    fi
    [ "$seconds" -le "$per_call_seconds" ] || seconds=$per_call_seconds
    status=0
    timeout -k 2 "$seconds" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
    case $status in
    124 | 137) # 137: it ignored SIGTERM, and SIGKILL ended it 2 s later
        given_up="$given_up$1 "
        complain "$1" "did not answer within $seconds s"
        return 124 ;;
    esac
    return "$status"
}

# call TOOL ARG...: limited, with the line for a call that failed; its
# status 0 when the call succeeded, 1 otherwise.
call() {
    result=0
    limited "$@" || result=$?
    [ $result -eq 0 ] && return 0
    [ $result -eq 124 ] || failed "$1" $result
    return 1
}

# failed TOOL STATUS: the line for a call of TOOL that ended with an error
# (STATUS), with the last line the tool wrote about it.
failed() {
    error=$(tail -n 1 "$scratch/err")
    complain "$1" "failed with status $2${error:+: $error}"
}
