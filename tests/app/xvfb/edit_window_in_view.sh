#!/usr/bin/env bash
# The edit window opened with the slider design's sheet open, at a usual start after a console
# session of the same installation, on a virtual X display of 1280 x 1024 with a window manager
# (openbox). Graphics window 1, text window 1 below it and the sheet at the top right leave the
# edit window no room at its own size off their title bars and buttons: it comes up smaller,
# whole on the screen and still usable (400 x 300 at least), on none of them (so on no title bar,
# button, tool or field of theirs), and a line typed after it runs. The places of the windows
# inside the frame are read from the settings file the program writes at its end, and put on the
# screen by the place of the frame's window area; the edit window's from the window manager.
# Started again in a frame made smaller (1000 x 760) on the places kept, the edit window opened
# on a file comes up off the title bars of text window 1 and graphics window 1.
# Usage: edit_window_in_view.sh <built tavolt>. Exit 77 (skipped) when the X tools are missing or
# the X server cannot start. TAVO_KEEP_SCREENSHOTS=<folder> keeps the screenshots.
set -uo pipefail
program="$1"
source "$(cd "$(dirname "$0")" && pwd)/session.sh" xprop xwininfo
lens="$work/double_gauss.len"
cp "$(dirname "$program")/public/len/double_gauss.len" "$lens" || { echo "FAILED: no lens"; exit 1; }

console_session 'exit\n'

start_display 1280x1024


start_program "$lens" '^TAVO LT - .*double_gauss\.len'

step "the size of the frame's window area"
read_window_area

step "the slider design's sheet, then the edit window"
type_line 'slider_design'
runs_next_line "slider_design"
type_line 'editwin_show'
shown_window '^Edit window$' "edit window"
read -r ex ey ew eh <<< "$shown_place"
((ex >= 0 && ey >= 0 && ex + ew <= 1280 && ey + eh <= 1024)) ||
    fail "the edit window is not whole in view"
((ew >= 400 && eh >= 300)) || fail "the edit window is $ew x $eh, below 400 x 300"
shot edit_window
runs_next_line "editwin_show"
leave_slider_design

step "exit"
exit_program

step "the places the program kept"
names=([1]="text window 1" [3]="the slider design's sheet" [7]="graphics 1")
for n in 1 3 7; do
    read -r x y w h <<< "$(kept_place "$n")"
    echo "   ${names[$n]}: $w x $h at $x,$y"
    ((w > 0 && h > 0)) || fail "no place kept for ${names[$n]}"
    if overlap "$ex" "$ey" "$ew" "$eh" $((ox + x)) $((oy + y)) "$w" "$h"; then
        fail "the edit window ($ex $ey $ew $eh) lies on ${names[$n]} ($((ox + x)) $((oy + y)) $w $h)"
    fi
done

# Started again on the places kept, in a frame made 1000 x 760: the edit window opened on a file
# finds no room at its kept size off the title bars in the smaller area, and comes up smaller
# where it hides neither text window 1's title bar and buttons nor graphics window 1's.
sed -i 's/^Window_geometry_0=.*/Window_geometry_0=0 0 1000 760/' "$work/data/tavo.ini"
printf 'line 1\nline 2\n' > "$work/notes.txt"
start_program "$lens" '^TAVO LT - .*double_gauss\.len'
step "the edit window in a frame of 1000 x 760"
read_window_area
type_line "edit_file \"$work/notes.txt\""
shown_window 'notes\.txt' "edit window"
read -r ex ey ew eh <<< "$shown_place"
shot edit_window_small_frame
xdotool windowactivate --sync "$frame" 2> /dev/null || true
runs_next_line "edit_file"
exit_program
for n in 1 7; do
    read -r x y w h <<< "$(kept_place "$n")"
    echo "   ${names[$n]}: $w x $h at $x,$y"
    # The title bar and buttons: the top of the window, a title bar high.
    if overlap "$ex" "$ey" "$ew" "$eh" $((ox + x)) $((oy + y)) "$w" 24; then
        fail "the edit window ($ex $ey $ew $eh) lies on the title bar of ${names[$n]} ($((ox + x)) $((oy + y)) $w)"
    fi
done
echo "passed"
