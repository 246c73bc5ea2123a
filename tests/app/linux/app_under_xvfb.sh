#!/usr/bin/env bash
# The real program under a real X server (Xvfb) with three simulated devices,
# everything inside network namespaces that this script makes and that vanish
# with it; nothing runs in the machine's own network namespace. The window
# keeps its designed client size, 383 x 480, until step 3.
#   1. With the third device's cable down, a real pointer click on the
#      refresh picture lists the other two. The selected entry's highlight
#      spans the list's whole 347-pixel viewport, inside the frame's line
#      and a padding pixel on each side.
#   2. With the cable up again, a click lists all three: the highlight is
#      331 wide, 16 narrower, beside a 16-wide scroll bar along the padding;
#      scrolled to its end, the last entry ends at the viewport's bottom,
#      276 pixels below its top, where the scroll bar ends too.
#   3. Made 200 x 300, smaller than its content, the window keeps that size
#      and its scroll box scrolls with the wheel both ways; a click where
#      the refresh picture then shows scans again.
#   4. A second copy, while the first holds UDP port 7080, shows
#      "Application Error" instead of a window and exits with status 1.
#   5. Closing the window ends the first copy with status 0.
# Usage: app_under_xvfb.sh QUORVEL QUORVEL-SIM SEND-CLOSE-REQUEST
# With QUORVEL_SCREENSHOT=FILE.png the window with its three entries is saved.
set -euo pipefail
app=$1 sim=$2 closer=$3

. "$(dirname "$0")/../../support/x_lab.sh"
isolate_in_namespaces "Xvfb xdotool import ip unshare" "$@"
start_work

start_three_devices "$sim"
start_xvfb 640x800

# The list's field in the client area: its frame's line at x 16 and 366,
# y 184 and 463; the padding inside it; the viewport from (18, 186).
list_left=16 list_right=366 viewport_x=18 viewport_y=186
highlight='#(CCE8FF|99D1FF)'  # the selected entry's fill and border

answers() { grep -c answered "$work/sim$1.log" || true; }
# answered_again I COUNT: device I answers a request beyond its COUNT so far.
answered_again() {
    timeout 10 bash -c "until [ \"\$(grep -c answered '$work/sim$1.log')\" -gt $2 ]; do sleep 0.1; done" ||
        fail "device $1 got no request"
}
screenshot() { import -window "$window" "$work/window.png" 2>/dev/null; }
# The hex colours of the screenshot's pixels in GEOMETRY (WxH+X+Y, one row
# or one column), one a line.
colours() { "$convert" "$work/window.png" -crop "$1" +repage -alpha off -depth 8 txt:- | awk 'NR > 1 { print $3 }'; }
# span GEOMETRY PATTERN: the first and last offset, within the strip, of the
# pixels whose colour matches PATTERN; nothing if none does.
span() { colours "$1" | grep -nE "^$2\$" | sed -n '1p;$p' | cut -d: -f1 | awk '{ print $1 - 1 }' | paste -sd' '; }
# An entry's blue device picture, centred 20 from the viewport's left and 64
# below the entry's top (Y, in the client area).
picture_at() {
    read -r red blue <<<"$("$convert" "$work/window.png" -format "%[fx:int(255*p{$((viewport_x + 20)),$(($1 + 64))}.r)] %[fx:int(255*p{$((viewport_x + 20)),$(($1 + 64))}.b)]" info:)"
    [ "$blue" -gt 120 ] && [ "$red" -lt 100 ]
}
not() { ! "$@"; }
# until_shown TRIES COMMAND...: a fresh screenshot until COMMAND holds for it.
until_shown() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        screenshot && "$@" && return 0
        sleep 0.2
    done
    return 1
}
has_highlight() { [ -n "$(span "$1" "$highlight")" ]; }
# pixel_is X Y COLOUR
pixel_is() { [ "$(colours "1x1+$1+$2")" = "$3" ]; }
two_listed() { picture_at "$viewport_y" && picture_at $((viewport_y + 128)); }
# select_entry TOP: a click on the entry at TOP, beside its lines.
select_entry() { xdotool mousemove --window "$window" 200 $(($1 + 30)) click 1; }

echo "-- first copy at its designed size, the third device cut off"
ip link set host3 down
"$app" >"$work/app1.log" 2>&1 &
app1=$!
pids+=("$app1")
window=$(window_shown 60 '^Quorvel$') || fail "no window"
sleep 0.5
# The band is 351 x 104 at (16, 60) of the client area; click its centre.
xdotool mousemove --window "$window" 191 112 click 1
answered_again 1 0
answered_again 2 0
until_shown 50 two_listed || fail "the two devices are not listed"
select_entry "$viewport_y"
row="351x1+$list_left+$((viewport_y + 1))"
until_shown 20 has_highlight "$row" || fail "the entry is not selected"
read -r first last <<<"$(span "$row" "$highlight")"
echo "two entries: the highlight spans x $((list_left + first)) to $((list_left + last))"
[ $((list_left + first)) = $viewport_x ] && [ $((last - first + 1)) = 347 ] ||
    fail "two entries: the viewport is not 347 wide from x $viewport_x"

echo "-- all three devices"
ip link set host3 up
xdotool mousemove --window "$window" 191 112 click 1
answered_again 3 0
for i in 1 2; do answered_again "$i" 1; done
# Only a third entry brings the scroll bar, beside the second entry's blank.
until_shown 50 not pixel_is $((list_right - 9)) $((viewport_y + 150)) '#FFFFFF' || fail "the three devices are not listed"
select_entry "$viewport_y"
until_shown 20 has_highlight "$row" || fail "the entry is not selected"
[ -n "${QUORVEL_SCREENSHOT:-}" ] && cp "$work/window.png" "$QUORVEL_SCREENSHOT"
read -r first last <<<"$(span "$row" "$highlight")"
# The scroll bar: the columns between the highlight and the padding pixel
# inside the frame's line, none of them the list's white.
bar_row="$((list_right - 1 - (list_left + last + 1)))x1+$((list_left + last + 1))+$((viewport_y + 1))"
bar_white=$(colours "$bar_row" | grep -c '^#FFFFFF$' || true)
padding=$(colours "1x1+$((list_right - 1))+$((viewport_y + 1))")
echo "three entries: the highlight spans x $((list_left + first)) to $((list_left + last)), the scroll bar x $((list_left + last + 1)) to $((list_right - 2))"
[ $((last - first + 1)) = 331 ] || fail "three entries: the entries are not 331 wide"
[ $((list_right - 1 - (list_left + last + 1))) = 16 ] && [ "$bar_white" = 0 ] && [ "$padding" = '#FFFFFF' ] ||
    fail "three entries: no 16-wide scroll bar beside them"
# One notch scrolls one entry, more than the list's 108 pixels of range.
xdotool mousemove --window "$window" 200 300 click 5
last_top=$((viewport_y + 276 - 128))
until_shown 20 picture_at "$last_top" || fail "the list did not scroll to its end"
select_entry "$last_top"
# The viewport's height and the padding pixel below it.
column="1x277+$((viewport_x + 200))+$viewport_y"
until_shown 20 has_highlight "$column" || fail "the last entry is not selected"
read -r top bottom <<<"$(span "$column" "$highlight")"
read -r bar_top bar_bottom <<<"$(span "1x277+$((list_right - 9))+$viewport_y" '#([0-9A-E].....|F[0-9A-E]....)')"
echo "scrolled to the end: the last entry spans y $((viewport_y + top)) to $((viewport_y + bottom)), the scroll bar y $((viewport_y + bar_top)) to $((viewport_y + bar_bottom))"
[ "$top" = $((276 - 128)) ] && [ "$bottom" = 275 ] || fail "the viewport is not 276 high"
[ "$bar_top" = 0 ] && [ "$bar_bottom" = 275 ] || fail "the scroll bar is not as high as the viewport"

echo "-- smaller than its content"
xdotool windowsize "$window" 200 300
timeout 10 bash -c "until xdotool getwindowgeometry '$window' | grep -q 'Geometry: 200x300'; do sleep 0.1; done" ||
    fail "the window did not take 200 x 300: $(xdotool getwindowgeometry "$window")"
# The content is 250 x 332; the viewport 184 x 284 beside and above the two
# 16-wide scroll bars. Turned far enough both ways, the wheel over the title
# scrolls the content by (66, 48): the panel's top line, y 56, moves to y 8.
until_shown 20 pixel_is 100 56 '#CCCCCC' || fail "the panel is not where the design puts it"
xdotool mousemove --window "$window" 100 20 click --repeat 4 --delay 50 5 click --repeat 4 --delay 50 7
until_shown 20 pixel_is 100 8 '#CCCCCC' || fail "the scroll box did not scroll down"
until_shown 20 pixel_is $((list_left + 218 - 1 - 66)) 250 '#B9B9B9' ||
    fail "the scroll box did not scroll right to the list's right edge"
echo "scrolled: the panel's top line at y 8, the list's right edge at x $((list_left + 218 - 1 - 66))"
# The band is now at (-50, 12), 218 x 104: a click at (100, 60) is on it.
before=$(answers 1)
xdotool mousemove --window "$window" 100 60 click 1
answered_again 1 "$before"
echo "a click on the scrolled refresh picture scanned"

echo "-- second copy while the first holds port 7080"
"$app" >"$work/app2.log" 2>&1 &
app2=$!
pids+=("$app2")
box=$(window_shown 60 '^Application Error$') || fail "no error box"
[ "$(xdotool search --onlyvisible --name '^Quorvel$' | wc -l)" -eq 1 ] || fail "the second copy showed a window"
closed_with "$closer" "$box" "$app2" 1 10 "second copy"
echo "second copy: Application Error, exit status 1"

echo "-- close the first copy"
closed_with "$closer" "$window" "$app1" 0 10 "first copy"
echo "first copy: closed, exit status 0"
