#!/usr/bin/env bash
# close_under_wine.sh ZIP REFERENCE SEND-CLOSE SIMULATOR [RUNS]
# A benchmark: figures only; it fails only when it could not measure. How
# soon a close request frees port 7080 under Wine: the real quorvel.exe from
# the zip against REFERENCE (winsock_window_port.exe: a window and the same
# two bound sockets, no threads, no toolkit; what Wine itself takes), each
# started RUNS times (9 unless given), in turns, in the same run; once
# quiet and once while three devices (SIMULATOR, quorvel-sim, in the device
# namespace) each send a reply every 10 ms, which quorvel.exe lists (the
# reference leaves them queued). Each start: the window shown and both
# wildcard sockets bound, then a window manager's close request
# (SEND-CLOSE, send_close_request) to its window; from just before the
# request, the time until a program could bind the port on both wildcard
# addresses again, and until the process has ended (port_freed.py, looking
# every millisecond). Prints the medians and quorvel.exe's over the
# reference's as ratios. Run by ctest in a Wine lab
# (tests/support/windows/wine_lab.sh: 10.77.0.1 on a link to the device namespace),
# with its Wine prefix.
set -euo pipefail
zip=$1 reference=$2 send_close=$3 sim=$4 runs=${5:-9}
devices=$QUORVEL_DEVICE_NAMESPACE
wine=/usr/lib/wine/wine64
here=$(dirname "$0")
reference_name=$(basename "$reference")

. "$here/../../tests/support/x_lab.sh"
start_work
mkdir "$work/app"
unzip -q "$zip" -d "$work/app"
cp "$reference" "$work/app/"
start_xvfb 800x700  # first: the Wine desktop keeps the display it started with
$wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# close_once PROGRAM.exe TITLE TIMES: starts the program, closes its window
# once both sockets are bound and appends "port-ms exit-ms" to TIMES.
close_once() {
    local program=$1 title=$2 times=$3 pid window ports
    (cd "$work/app" && exec $wine "./$program") >>"$work/$program.log" 2>&1 &
    pid=$!
    pids+=($pid)
    window=$(window_shown 90 "^$title\$") || fail "$program showed no window"
    for _ in $(seq 100); do
        ports=$(ss -H -uln 'sport = :7080')
        grep -q '0\.0\.0\.0:7080 ' <<<"$ports" && grep -q '\[::\]:7080 ' <<<"$ports" && break
        sleep 0.1
    done
    sleep 1  # the first paint, and the program at rest (or listing the stream)
    /usr/bin/python3 "$here/port_freed.py" "$pid" 7080 "$send_close" "$window" >>"$times" ||
        fail "$program: no close to measure"
    wait_for_exit "$pid" 30
    [ "$status" = 0 ] || fail "$program: exit status $status after the close request"
}

# measure PHASE: RUNS closes of each program, in turns, into PHASE.ours and
# PHASE.plain.
measure() {
    for _ in $(seq "$runs"); do
        close_once quorvel.exe Quorvel "$work/$1.ours"
        close_once "$reference_name" 'Winsock port' "$work/$1.plain"
    done
}

# median FILE COLUMN: the median of a column of numbers ("none" fails).
median() {
    awk -v c="$2" '$c == "none" { exit 1 } { print $c }' "$1" | sort -g |
        awk '{ v[NR] = $1 } END { printf "%.1f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
each_run() { awk '{ printf "%s%s/%s", (NR > 1 ? " " : ""), $1, $2 }' "$1"; }

# report PHASE WHAT: the medians of both programs and their ratios.
report() {
    local ours_port ours_exit plain_port plain_exit
    ours_port=$(median "$work/$1.ours" 1) || fail "quorvel.exe kept the port for 30 s after a close request ($2)"
    ours_exit=$(median "$work/$1.ours" 2) || fail "quorvel.exe ran on for 30 s after a close request ($2)"
    plain_port=$(median "$work/$1.plain" 1) || fail "the reference kept the port for 30 s after a close request ($2)"
    plain_exit=$(median "$work/$1.plain" 2) || fail "the reference ran on for 30 s after a close request ($2)"
    echo "$2, median of $runs each (each run: port/ended):"
    printf '  %-48s %7s ms port free, %7s ms ended (%s)\n' quorvel.exe "$ours_port" "$ours_exit" \
        "$(each_run "$work/$1.ours")"
    printf '  %-48s %7s ms port free, %7s ms ended (%s)\n' "a plain Winsock window ($reference_name)" \
        "$plain_port" "$plain_exit" "$(each_run "$work/$1.plain")"
    echo "  quorvel.exe / the plain Winsock window: port free $(ratio "$ours_port" "$plain_port")," \
        "ended $(ratio "$ours_exit" "$plain_exit") (aim: port free within 500 ms)"
}

measure quiet
ip netns exec "$devices" "$sim" --send-to 10.77.0.1 --from 10.77.0.2 --count 0 --interval-ms 10 --timeout 900 \
    --name "Seq A" --device --name "Seq B" --device --name "Seq C" >"$work/stream.log" 2>&1 &
pids+=($!)
measure stream
echo "close request to port 7080 free (0.0.0.0 and [::]) and to the process ended, under Wine:"
report quiet "quiet"
report stream "while three devices each send a reply every 10 ms"
