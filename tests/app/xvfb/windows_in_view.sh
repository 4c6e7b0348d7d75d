#!/usr/bin/env bash
# The windows of the graphical program after a console session of the same installation, on a
# virtual X display of 1280 x 1024 with a window manager (openbox): the console run must leave
# the windows' places of the settings file alone, and then the edit window (at a place kept
# from a larger screen), the help window, the sliders' window and the graphics windows of the
# slider design open on the screen, title bars and borders included, and at least at the size
# they are usable at; the first text window and the sliders' window, kept from that larger
# screen too, come up on none of the windows in sight with them, and the sheet and the slider
# design's graphics windows, for which the area has no room beside them, a step below the title
# bar of a window they lie on; the help of the Open dialog stands in front of it; and
# a line typed after editwin_show, after help, after the slider design and after slider_layout
# runs, the keyboard still with the frame once the window manager has taken in each new window
# (each probe line saves the lens to a file of its own, which must appear). The places of
# the windows inside the frame are read from the settings file the program writes at its end.
# Each start of the program is a part of its own, which the suite runs beside the other, each on
# its display, both after the edit window: help (the help window, the Open dialog's help) and
# slider_design (the slider design and its windows).
# Usage: windows_in_view.sh <built tavolt> <part>. Exit 77 (skipped) when the X tools are missing
# or the X server cannot start. TAVO_KEEP_SCREENSHOTS=<folder> keeps the screenshots.
set -uo pipefail
program="$1"
part="${2:-}"
case "$part" in
help | slider_design) ;;
*)
    echo "FAILED: no part '$part': help or slider_design"
    exit 1
    ;;
esac
source "$(cd "$(dirname "$0")" && pwd)/session.sh" xprop xwininfo
# An empty folder is the program's PATH: no browser, the program shows its help itself.
mkdir -p "$work/nobrowser"
lens="$work/double_gauss.len"
cp "$(dirname "$program")/public/len/double_gauss.len" "$lens" || { echo "FAILED: no lens"; exit 1; }
printf 'first line\nsecond line\n' > "$work/data/e.txt"

console_session 'edit_file "e.txt"\nexit\n'
grep -q '^Window_geometry_5=0 0 0 0$' "$work/data/tavo.ini" ||
    fail "the console run kept a place for the edit window: $(grep Window_geometry_5 "$work/data/tavo.ini")"
# The edit window's place as a larger screen left it: it opens on this one, title bar and
# borders included, and leaves the sliders room beside it. The first text window, the sheet and
# the sliders' window kept from that screen too: each comes up beside the windows in sight, not
# at the edge where the others would come up on it.
sed -i -e 's/^Window_geometry_5=.*/Window_geometry_5=2000 1500 640 480/' \
    -e 's/^Window_geometry_1=.*/Window_geometry_1=1900 1100 664 285/' \
    -e 's/^Window_geometry_3=.*/Window_geometry_3=2000 1200 700 400/' \
    -e 's/^Window_geometry_6=.*/Window_geometry_6=2200 1300 400 150/' "$work/data/tavo.ini"

start_display 1280x1024

# The id of the visible window whose name matches, once it shows, in the variable named. A
# search that meets a window going away fails: it is made again.
wait_window() {
    local id=""
    for _ in $(seq 1 $((${3:-60} * 5))); do
        id="$(xdotool search --onlyvisible --name "$2" 2> /dev/null | head -1)"
        [[ -n "$id" ]] && break
        pause 0.2
    done
    [[ -n "$id" ]] || fail "no window named '$2'"
    printf -v "$1" '%s' "$id"
}
wait_managed() {
    wait_for "managed $1" "the window manager did not take in $2"
}
# Keys, once the program is at rest.
keys() {
    at_rest
    xdotool key --delay 60 "$@"
}
# The window's outer place on the screen: x y width height.
place_of() {
    local X=-1 Y=-1 WIDTH=0 HEIGHT=0
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}
# x y width height inside the screen and at least the least width and height.
in_view() {
    local what="$1" x="$2" y="$3" w="$4" h="$5" least_w="$6" least_h="$7" screen_h="${8:-1024}"
    echo "   $what: $w x $h at $x,$y"
    ((x >= 0 && y >= 0 && x + w <= 1280 && y + h <= screen_h)) || fail "$what is not whole in view"
    ((w >= least_w && h >= least_h)) || fail "$what is $w x $h, below $least_w x $least_h"
}

PATH="$work/nobrowser" "$program" "$lens" > "$work/program.out" 2>&1 &
PROGRAM_PID=$!
# The frame names the lens once the start has opened it, after the splash; the splash (named
# as the program) would take the first key while it shows. A program that ended meanwhile
# fails the walk at once, with what it said.
frame_shown() {
    ! kill -0 "$PROGRAM_PID" 2> /dev/null ||
        [[ -n "$(xdotool search --onlyvisible --name '^TAVO LT - .*double_gauss\.len' 2> /dev/null)" ]]
}
wait_for frame_shown "no frame named after the lens"
kill -0 "$PROGRAM_PID" 2> /dev/null || fail "the program ended at its start"
wait_window frame '^TAVO LT - .*double_gauss\.len'
wait_managed "$frame" "the frame"
wait_for '[[ -z "$(xdotool search --onlyvisible --name "^tavolt$" 2> /dev/null)" ]]' \
    "the splash stayed"
xdotool windowactivate --sync "$frame" 2> /dev/null || true
shot started

step "the edit window"
type_line 'edit_file "e.txt"'
wait_window editor '^e\.txt'
wait_managed "$editor" "the edit window"
# Its window frame is known once it is drawn; the program has placed it when it is at rest.
at_rest
read -r ex ey ew eh <<< "$(outer_place_of "$editor")"
in_view "edit window" "$ex" "$ey" "$ew" "$eh" 480 300
runs_next_line "edit_file"
type_line 'editwin_show'
runs_next_line "editwin_show"
shot editor

help_windows() {
    step "the help window"
    type_line 'help 1 10737'
    wait_window help '^tavo help'
    wait_managed "$help" "the help window"
    at_rest
    read -r hx hy hw hh <<< "$(outer_place_of "$help")"
    in_view "help window" "$hx" "$hy" "$hw" "$hh" 600 400
    shot help
    runs_next_line "help"
    xdotool windowminimize --sync "$help" 2> /dev/null || true
    xdotool windowactivate --sync "$frame" 2> /dev/null || true

    step "the Open dialog's Help"
    xdotool key --clearmodifiers ctrl+o
    wait_window dialog '^Open'
    # The Help button at the dialog's bottom right corner, clicked.
    read -r dx dy dw dh <<< "$(place_of "$dialog")"
    xdotool mousemove --sync $((dx + dw - 50)) $((dy + dh - 44)) click 1
    # The help stands in front of the dialog: later in the window manager's stacking order.
    stacked() {
        xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | tr ' ' '\n' | grep '^0x' |
            while read -r w; do printf '%d\n' "$w"; done
    }
    wait_for '[[ -n "$(xdotool search --onlyvisible --name "^tavo help" 2> /dev/null)" ]]' \
        "the Open dialog's Help showed no help"
    help="$(xdotool search --onlyvisible --name '^tavo help' | head -1)"
    order="$(stacked)"
    help_at="$(grep -n -x "$help" <<< "$order" | cut -d: -f1)"
    dialog_at="$(grep -n -x "$dialog" <<< "$order" | cut -d: -f1)"
    frame_at="$(grep -n -x "$frame" <<< "$order" | cut -d: -f1)"
    shot dialog_help
    [[ -n "$help_at" && -n "$dialog_at" && -n "$frame_at" ]] || fail "a window is not stacked"
    ((help_at > dialog_at && help_at > frame_at)) || fail "the help is behind the dialog or the frame"
    xdotool windowminimize --sync "$help" 2> /dev/null || true
    xdotool windowactivate --sync "$dialog" 2> /dev/null || true
    xdotool key --clearmodifiers Escape
    wait_for '[[ -z "$(xdotool search --onlyvisible --name "^Open" 2> /dev/null)" ]]' \
        "the Open dialog stayed open"
    # A box telling of the cancelled dialog may follow.
    box="$(xdotool search --onlyvisible --name '^TAVO LT$' 2> /dev/null | head -1)"
    [[ -n "$box" ]] && xdotool windowactivate --sync "$box" key Return
    xdotool windowactivate --sync "$frame" 2> /dev/null || true
    runs_next_line "the Open dialog"
}

slider_design() {
    step "the slider design: surface 7's curvature, half range 0.005, spot diagram"
    type_line 'slider_design'
    # In its sheet by keys: Tab goes from cell to cell, a value and Enter take it.
    keys Tab Tab Tab Tab Tab Tab shift+Tab
    type_line 7
    keys shift+Tab
    type_line 0.005
    keys Tab Tab Tab Tab Tab Tab Tab Return
    at_rest
    shot slider_sheet
    type_line 'exit_levels'
    runs_next_line "the slider design"
    shot sliders
    type_line 'slider_layout'
    runs_next_line "slider_layout"
    type_line 'editwin_show'
    runs_next_line "editwin_show after the sliders"
    shot sliders_again
}

if [[ "$part" == help ]]; then
    help_windows
else
    slider_design
fi

step "exit"
exit_program

step "the places the program kept"
read -r fx fy fw fh <<< "$(kept_place 0)"
# The frame's window area below its bars (a maximised frame keeps zeros: the whole screen).
area_h=1024
((fh > 0)) && area_h=$fh
read -r ex ey ew eh <<< "$(kept_place 5)"
in_view "edit window (kept)" "$ex" "$ey" "$ew" "$eh" 480 300
# The slider design's windows: only its part opens them (the other keeps the places put in
# the settings file before).
if [[ "$part" == slider_design ]]; then
    read -r sx sy sw sh <<< "$(kept_place 6)"
    in_view "sliders" "$sx" "$sy" "$sw" "$sh" 400 50 "$area_h"
    for n in 13 14; do
        read -r gx gy gw gh <<< "$(kept_place $n)"
        in_view "graphics $((n - 6))" "$gx" "$gy" "$gw" "$gh" 328 228 "$area_h"
        # The sliders cover no graphics window of the design.
        if ((sx < gx + gw && gx < sx + sw && sy < gy + gh && gy < sy + sh)); then
            fail "the sliders cover graphics $((n - 6))"
        fi
    done
fi
# Windows in sight together lie on none of the others while the area has room for them: the
# first text window and graphics window 1 from the start, and the sliders with them and the
# design's graphics windows at the end. The sheet and the design's graphics windows find no
# such room beside the edit window: one that lies on another lies at least a step lower, below
# the other's title bar (its top 20 pixels, where its buttons are), and in front of it, as the
# later of the two.
names=([1]="text window 1" [3]="the sheet" [6]="sliders" [7]="graphics 1" [13]="graphics 7"
    [14]="graphics 8")
apart() {
    local ax ay aw ah bx by bw bh
    read -r ax ay aw ah <<< "$(kept_place "$1")"
    read -r bx by bw bh <<< "$(kept_place "$2")"
    if ((ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah)); then
        fail "${names[$1]} ($ax $ay $aw $ah) lies on ${names[$2]} ($bx $by $bw $bh)"
    fi
}
off_title_bar() {
    local ax ay aw ah bx by bw bh
    read -r ax ay aw ah <<< "$(kept_place "$1")"
    read -r bx by bw bh <<< "$(kept_place "$2")"
    if ((ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah)) &&
        ((ay - by < 20 && by - ay < 20)); then
        fail "${names[$1]} ($ax $ay $aw $ah) lies on the title bar of ${names[$2]} ($bx $by $bw $bh)"
    fi
}
read -r tx ty tw th <<< "$(kept_place 1)"
in_view "text window 1" "$tx" "$ty" "$tw" "$th" 328 150 "$area_h"
pairs=("1 7")
in_sight=(1 7)
if [[ "$part" == slider_design ]]; then
    read -r qx qy qw qh <<< "$(kept_place 3)"
    in_view "the sheet" "$qx" "$qy" "$qw" "$qh" 328 150 "$area_h"
    pairs+=("6 1" "6 7" "6 3")
    in_sight=(1 3 6 7 13 14)
fi
for pair in "${pairs[@]}"; do
    apart $pair
done
for a in "${in_sight[@]}"; do
    for b in "${in_sight[@]}"; do
        ((a < b)) && off_title_bar "$a" "$b"
    done
done
# The text window came up beside graphics window 1, at its right or below it.
read -r g1x g1y g1w g1h <<< "$(kept_place 7)"
((tx == g1x + g1w || ty == g1y + g1h)) ||
    fail "text window 1 ($tx $ty) is not beside graphics 1 ($g1x $g1y $g1w $g1h)"
echo "passed"
