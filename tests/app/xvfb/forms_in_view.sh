#!/usr/bin/env bash
# The Choices window and the forms over the windows of a usual start, on a virtual X display of
# 1280 x 1024 with a window manager (openbox), after a console session of the same
# installation: the Choices window of the special data (gto 7, specialspr) comes up whole on
# the screen, and it and the Lens drawing form (Ctrl+D) with graphics window 2 open come up on
# none of the windows in sight (graphics windows 1 and 2, text window 1), while the screen and
# the area have room beside them, so that no title bar, button or tool of theirs is under them.
# Keys go to the program only when it waits for them. The places of the windows inside the frame
# are read from the settings file the program writes at its end, and put on the screen by the
# place of the frame's window area; the Choices window's from the window manager.
# Usage: forms_in_view.sh <built tavolt>. Exit 77 (skipped) when the X tools are missing or the
# X server cannot start. TAVO_KEEP_SCREENSHOTS=<folder> keeps the screenshots.
set -uo pipefail
program="$1"
source "$(cd "$(dirname "$0")" && pwd)/session.sh" xprop xwininfo
lens="$work/cooke_triplet.len"
cp "$(dirname "$program")/public/len/cooke_triplet.len" "$lens" || { echo "FAILED: no lens"; exit 1; }

console_session 'exit\n'

start_display 1280x1024

keys() {
    at_rest
    xdotool key --clearmodifiers --delay 60 "$@"
}

start_program "$lens" '^TAVO LT - .*cooke_triplet\.len'

step "the size of the frame's window area"
read_window_area

step "the Choices window of surface 7's special data"
type_line 'gto 7'
type_line 'specialspr'
wait_for '[[ -n "$(xdotool search --onlyvisible --name "^Choices$" 2> /dev/null)" ]]' \
    "no Choices window"
choices="$(xdotool search --onlyvisible --name '^Choices$' | head -1)"
wait_for "managed $choices" "the window manager did not take in the Choices window"
at_rest
read -r cx cy cw ch <<< "$(outer_place_of "$choices")"
echo "   Choices: $cw x $ch at $cx,$cy"
((cx >= 0 && cy >= 0 && cx + cw <= 1280 && cy + ch <= 1024)) ||
    fail "the Choices window is not whole in view"
shot choices
# The question given up: the Choices window goes, and the next line runs.
xdotool windowactivate --sync "$choices" 2> /dev/null || true
keys Escape
wait_for '[[ -z "$(xdotool search --onlyvisible --name "^Choices$" 2> /dev/null)" ]]' \
    "the Choices window stayed"
xdotool windowactivate --sync "$frame" 2> /dev/null || true
runs_next_line "the Choices window"

step "the Lens drawing form with graphics window 2 open"
type_line 'graphwin_open 2'
runs_next_line "graphwin_open"
keys ctrl+d
at_rest
shot lens_drawing
type_line 'exit_levels'
runs_next_line "the Lens drawing form"

step "exit"
exit_program

step "the places the program kept"
row() {
    grep "^Window_geometry_$1=" "$work/data/tavo.ini" | cut -d= -f2
}
names=([1]="text window 1" [3]="the Lens drawing form" [7]="graphics 1" [8]="graphics 2")
# The Choices window lay on none of the windows in sight with it (text window 1 below graphics
# window 1): the screen had room beside them.
for n in 1 7; do
    read -r x y w h <<< "$(row $n)"
    if overlap "$cx" "$cy" "$cw" "$ch" $((ox + x)) $((oy + y)) "$w" "$h"; then
        fail "the Choices window ($cx $cy $cw $ch) lies on ${names[$n]} ($((ox + x)) $((oy + y)) $w $h)"
    fi
done
for n in 1 3 7 8; do
    read -r x y w h <<< "$(row $n)"
    echo "   ${names[$n]}: $w x $h at $x,$y"
    ((w > 0 && h > 0)) || fail "no place kept for ${names[$n]}"
done
# The form lies on none of the others: the area has room for it beside them.
read -r fx fy fw fh <<< "$(row 3)"
for n in 1 7 8; do
    read -r x y w h <<< "$(row $n)"
    if ((fx < x + w && x < fx + fw && fy < y + h && y < fy + fh)); then
        fail "the Lens drawing form ($fx $fy $fw $fh) lies on ${names[$n]} ($x $y $w $h)"
    fi
done
echo "passed"
