#!/usr/bin/env bash
# close_under_wine.sh ZIP REFERENCE SEND-CLOSE [RUNS]
# A benchmark: figures only; it fails only when it could not measure. How
# soon a close request frees port 7080 under Wine: the real quorvel.exe from
# the zip against REFERENCE (winsock_window_port.exe: a window and the same
# two bound sockets, no threads, no toolkit; what Wine itself takes), each
# started RUNS times (15 unless given), in turns, in the same run. Each
# start: the window shown and both wildcard sockets bound, then a window
# manager's close request (SEND-CLOSE, send_close_request) to its window;
# from just before the request, the time until a program could bind the
# port on both wildcard addresses again, and until the process has ended
# (port_freed.py, looking every millisecond). Prints the medians and
# quorvel.exe's over the reference's as ratios. Run by ctest in a Wine lab
# (tests/windows/wine_lab.sh), with its Wine prefix.
set -euo pipefail
zip=$1 reference=$2 send_close=$3 runs=${4:-15}
wine=/usr/lib/wine/wine64
here=$(dirname "$0")

. "$here/../../tests/support/x_lab.sh"
start_work
mkdir "$work/app"
unzip -q "$zip" -d "$work/app"
cp "$reference" "$work/app/"
start_xvfb 800x700  # first: the Wine desktop keeps the display it started with
$wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# close_once PROGRAM.exe TITLE: starts the program, closes its window once
# both sockets are bound and appends "port-ms exit-ms" to $work/PROGRAM.times.
close_once() {
    local program=$1 title=$2 pid window ports
    (cd "$work/app" && exec $wine "./$program") >>"$work/$program.log" 2>&1 &
    pid=$!
    pids+=($pid)
    window=$(window_shown 90 "^$title\$") || fail "$program showed no window"
    for _ in $(seq 100); do
        ports=$(ss -H -uln 'sport = :7080')
        grep -q '0\.0\.0\.0:7080 ' <<<"$ports" && grep -q '\[::\]:7080 ' <<<"$ports" && break
        sleep 0.1
    done
    sleep 1  # the first paint, and the program at rest
    /usr/bin/python3 "$here/port_freed.py" "$pid" 7080 "$send_close" "$window" >>"$work/$program.times" ||
        fail "$program: no close to measure"
    wait_for_exit "$pid" 30
    [ "$status" = 0 ] || fail "$program: exit status $status after the close request"
}

for _ in $(seq "$runs"); do
    close_once quorvel.exe Quorvel
    close_once "$(basename "$reference")" 'Winsock port'
done

# median FILE COLUMN: the median of a column of numbers ("none" fails).
median() {
    awk -v c="$2" '$c == "none" { exit 1 } { print $c }' "$1" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.1f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
times=$work/quorvel.exe.times reference_times=$work/$(basename "$reference").times
ours_port=$(median "$times" 1) || fail "quorvel.exe kept the port for 30 s after a close request"
ours_exit=$(median "$times" 2) || fail "quorvel.exe ran on for 30 s after a close request"
plain_port=$(median "$reference_times" 1) || fail "the reference kept the port for 30 s after a close request"
plain_exit=$(median "$reference_times" 2) || fail "the reference ran on for 30 s after a close request"
echo "close request to port 7080 free (both wildcard addresses) and to the process ended, under Wine, median of $runs each:"
printf '  %-46s %8s ms port free, %8s ms ended (each run: %s)\n' \
    "quorvel.exe" "$ours_port" "$ours_exit" "$(awk '{ printf "%s%s/%s", (NR > 1 ? " " : ""), $1, $2 }' "$times")"
printf '  %-46s %8s ms port free, %8s ms ended (each run: %s)\n' \
    "a plain Winsock window ($(basename "$reference"))" "$plain_port" "$plain_exit" \
    "$(awk '{ printf "%s%s/%s", (NR > 1 ? " " : ""), $1, $2 }' "$reference_times")"
echo "quorvel.exe / the plain Winsock window: port free $(ratio "$ours_port" "$plain_port")," \
    "ended $(ratio "$ours_exit" "$plain_exit") (aim: port free within 500 ms)"
