# shellcheck shell=bash
# The set-up the walks on a virtual X display with a window manager share: a temporary folder
# with a profile and data folder of their own, the X server and the window manager (openbox),
# and their end. Sourced by a script whose variable `program` names the built tavolt, with the
# X tools it needs beyond the common ones as arguments:
#     source "$here/session.sh" xprop xwininfo
#     start_display 1280x1024
# It exits 77 (skipped) when a tool is missing or the X server cannot start. The program is
# started by the script, which keeps its process id in PROGRAM_PID (waits.sh); whatever is still
# running at the end is ended, and TAVO_KEEP_SCREENSHOTS=<folder> keeps the screenshots (a part
# of a walk, named in `part`, in a folder of its own inside).

[[ -x "$program" ]] || { echo "FAILED: no program $program"; exit 1; }
for tool in Xvfb openbox xdotool import timeout "$@"; do
    command -v "$tool" > /dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
source "$(dirname "${BASH_SOURCE[0]}")/waits.sh"

work="$(mktemp -d)"
server=""
wm=""
PROGRAM_PID=""
finish() {
    [[ -n "$PROGRAM_PID" ]] && kill "$PROGRAM_PID" 2> /dev/null
    [[ -n "$wm" ]] && kill "$wm" 2> /dev/null
    [[ -n "$server" ]] && kill "$server" 2> /dev/null
    if [[ -n "${TAVO_KEEP_SCREENSHOTS:-}" ]]; then
        # A part of a walk (`part`) keeps its own beside the other parts' of the same names.
        local keep="$TAVO_KEEP_SCREENSHOTS${part:+/$(basename "$0" .sh).$part}"
        mkdir -p "$keep" && cp "$work"/*.png "$keep"/ 2> /dev/null
    fi
    rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/data"
printf '[TAVO LT 5.40]\nTVDATA=%s\n' "$work/data" > "$work/profile.ini"
export TAVO_PROFILE="$work/profile.ini"
unset TAVO_UI QT_QPA_PLATFORM

step() { echo "-- $*"; }
# A failed step leaves its screen, where the keyboard was and what the program last said.
fail() {
    echo "FAILED: $*"
    if [[ -n "$server" ]]; then
        import -window root "$work/failed.png" 2> /dev/null
        echo "the keyboard is with: $(xdotool getwindowfocus getwindowname 2> /dev/null)"
    fi
    tail -30 "$work/program.out" 2> /dev/null
    exit 1
}
# Until a condition holds (within two minutes): the program answers when it is ready.
wait_for() {
    wait_until 120 eval "$1" || fail "$2"
}
# A screenshot is for a person to look at: a run that keeps none (TAVO_KEEP_SCREENSHOTS) takes
# none, as each took a third of a second of processor.
shot() {
    [[ -z "${TAVO_KEEP_SCREENSHOTS:-}" ]] || import -window root "$work/$1.png"
}
# The OK picture's green tick in a sheet's strip, found on the screen (a sheet is a window inside
# the frame, which the X tools do not see): the middle of its pixels (green above 100, red and blue
# below 60), or nothing when no sheet shows. The screenshot's bytes are sifted whole, three masks
# of a channel each anded as one number: a text line of every pixel, read line by line, cost
# seconds of processor. The screen's bytes go straight to the sifting (a picture file written and
# read back by convert cost more than the sifting). Taken with the program at rest; needs python3.
ok_button() {
    import -window root -depth 8 rgb:- | python3 -c '
import sys
width = int(sys.argv[1])
data = sys.stdin.buffer.read()
below_60 = bytes(1 if v < 60 else 0 for v in range(256))
above_100 = bytes(1 if v > 100 else 0 for v in range(256))
mask = (int.from_bytes(data[0::3].translate(below_60), "big")
        & int.from_bytes(data[1::3].translate(above_100), "big")
        & int.from_bytes(data[2::3].translate(below_60), "big"))
hits = mask.to_bytes(len(data) // 3, "big")
x = y = n = 0
at = hits.find(1)
while at >= 0:
    x, y, n = x + at % width, y + at // width, n + 1
    at = hits.find(1, at + 1)
if n > 10:
    print(x // n, y // n)
' "$screen_width"
}
# The sheet's OK tick clicked with the mouse, as a user clicks it; fails when no sheet shows one.
click_ok_button() {
    local ok ok_x ok_y
    ok="$(ok_button)"
    [[ -n "$ok" ]] || fail "no OK button on the screen"
    read -r ok_x ok_y <<< "$ok"
    xdotool mousemove --sync "$ok_x" "$ok_y" click 1
}
# The program waits for input again after what it was sent.
at_rest() {
    program_at_rest 120 || fail "the program did not come to rest${1:+ $1}"
}
# The window manager has taken the window in: it is in the manager's list of windows, which the
# manager sets once it has framed, shown and (or not) focused it.
managed() {
    xprop -root _NET_CLIENT_LIST 2> /dev/null | tr -d ',' | tr ' ' '\n' | grep '^0x' |
        while read -r w; do printf '%d\n' "$w"; done | grep -qx "$1"
}
# The window's outer place with the window manager's border and title bar: x y width height.
# (xdotool's position of a framed window is off by the frame's offset.)
outer_place_of() {
    local x y w h left right top bottom
    read -r x y w h < <(xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
        /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print x, y, w, h }')
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *//p' | tr -d ',')
    echo "$((x - ${left:-0})) $((y - ${top:-0})) $((w + ${left:-0} + ${right:-0}))" \
        "$((h + ${top:-0} + ${bottom:-0}))"
}

# area_origin FRAME WIDTH HEIGHT: the screen place of the top left corner of the frame's window
# area, whose places the settings file keeps, from the frame's window and the area's size (the
# program's client_width and client_height): the area fills the frame's inside below its bars.
area_origin() {
    local x y w h
    read -r x y w h < <(xwininfo -id "$1" | awk -F: '
        /Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
        /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { print x, y, w, h }')
    echo "$((x + w - $2)) $((y + h - $3))"
}
# overlap AX AY AW AH BX BY BW BH: the two places share a pixel.
overlap() {
    (($1 < $5 + $7 && $5 < $1 + $3 && $2 < $6 + $8 && $6 < $2 + $4))
}

# start_display WIDTHxHEIGHT: the X server on a free display of that size (waits.sh), with the
# window manager on it; DISPLAY names it.
screen_width=""
start_display() {
    start_x_server "$1" || exit 77
    screen_width="${1%x*}"
    openbox > "$work/openbox.log" 2>&1 &
    wm=$!
}

# The keyboard is with the frame, whose command line has it.
keyboard_with_frame() {
    [[ "$(xdotool getwindowfocus 2> /dev/null)" == "$frame" ]]
}
# Keys pressed where the keyboard is, once the program is at rest, with no key held down from
# before (a modifier the window manager saw last) taken into them.
keys() {
    at_rest
    xdotool key --clearmodifiers --delay 60 "$@"
}
# A line typed into the command line, which has the keyboard, once the program is at rest.
type_line() {
    at_rest
    wait_for keyboard_with_frame "the keyboard is not with the frame"
    xdotool type --delay 20 "$1"
    xdotool key Return
}
# A line that saves the lens to a file of its own: it runs only when the line typed before it
# has run and the keyboard is with the command line again.
probe=0
runs_next_line() {
    probe=$((probe + 1))
    type_line "save_as . \"$work/probe$probe\""
    wait_for '[[ -s "$work/probe$probe.len" ]]' "a line typed after $1 did not run"
}

# start_program LENS NAME: the program started on the lens, its process id in PROGRAM_PID, and
# `frame` its window once that is named after the lens (NAME, a pattern): the splash (named as
# the program) would take the first key while it shows. A program that ended meanwhile fails the
# walk at once, with what it said.
frame_name=""
frame_shown() {
    ! kill -0 "$PROGRAM_PID" 2> /dev/null ||
        [[ -n "$(xdotool search --onlyvisible --name "$frame_name" 2> /dev/null)" ]]
}
start_program() {
    PATH="$work" "$program" "$1" > "$work/program.out" 2>&1 &
    PROGRAM_PID=$!
    frame_name="$2"
    wait_for frame_shown "no frame named after the lens"
    kill -0 "$PROGRAM_PID" 2> /dev/null || fail "the program ended at its start"
    frame="$(xdotool search --onlyvisible --name "$2" | head -1)"
    wait_for "managed $frame" "the window manager did not take in the frame"
    wait_for '[[ -z "$(xdotool search --onlyvisible --name "^tavolt$" 2> /dev/null)" ]]' \
        "the splash stayed"
    xdotool windowactivate --sync "$frame" 2> /dev/null || true
}

# The size of the frame's window area in area_w and area_h, as the program gives it
# (client_width, client_height, printed to a file), and its top left corner on the screen in ox
# and oy.
read_window_area() {
    type_line 'print client_width, client_height'
    type_line "print_text 1 \"$work/area.txt\" 1"
    wait_for '[[ -s "$work/area.txt" ]]' "text window 1 was not written"
    read -r area_w area_h < <(grep -E '^ *[0-9]+ +[0-9]+ *$' "$work/area.txt" | tail -1)
    ((${area_w:-0} > 0 && ${area_h:-0} > 0)) ||
        fail "no size of the window area: $(cat "$work/area.txt")"
    read -r ox oy <<< "$(area_origin "$frame" "$area_w" "$area_h")"
    echo "   window area: $area_w x $area_h at $ox,$oy"
}

# `exit` typed; a question about changes not saved is answered No. The program must end, with
# status 0.
exit_program() {
    type_line 'exit'
    local status=124 box left
    for _ in $(seq 1 150); do
        if ! kill -0 "$PROGRAM_PID" 2> /dev/null; then
            wait "$PROGRAM_PID"
            status=$?
            break
        fi
        box="$(xdotool search --onlyvisible --name '^TAVO LT$' 2> /dev/null | head -1)"
        [[ -n "$box" ]] && xdotool windowactivate --sync "$box" key --clearmodifiers alt+n
        pause 0.2
    done
    left="$PROGRAM_PID"
    PROGRAM_PID=""
    if ((status == 124)); then
        kill "$left" 2> /dev/null
        fail "the program did not end"
    fi
    ((status == 0)) || fail "the program ended with status $status"
}

# The installation's Cooke triplet copied into the temporary folder, its path in `lens`: the walk
# opens and changes the copy, never the file the installation keeps.
copy_triplet() {
    lens="$work/cooke_triplet.len"
    cp "$(dirname "$program")/public/len/cooke_triplet.len" "$lens" || fail "no lens"
}

# console_session LINES: a console session of the same installation first, the lines typed
# (printf's format); it ends as typed and writes the settings file the graphical start reads.
console_session() {
    step "a console session of the same installation"
    # shellcheck disable=SC2059
    printf "$1" | TAVO_UI=console "$program" > "$work/console.out" 2>&1 ||
        fail "the console run ended with status $?"
    [[ -s "$work/data/tavo.ini" ]] || fail "the console run wrote no settings file"
}

# shown_window NAME WHAT: once the window named NAME (a pattern) shows, the window manager has
# taken it in and the program is at rest, its id in `shown` and its outer place in `shown_place`
# (x y width height), said; WHAT names it.
shown_window() {
    wait_for "[[ -n \"\$(xdotool search --onlyvisible --name '$1' 2> /dev/null)\" ]]" "no $2"
    shown="$(xdotool search --onlyvisible --name "$1" | head -1)"
    wait_for "managed $shown" "the window manager did not take in the $2"
    at_rest
    shown_place="$(outer_place_of "$shown")"
    local x y w h
    read -r x y w h <<< "$shown_place"
    echo "   $2: $w x $h at $x,$y"
}

# The slider design left by exit_levels: with no range given it says in a box that it has no
# slider to show, which is closed; the line typed next runs.
leave_slider_design() {
    type_line 'exit_levels'
    at_rest
    local box
    box="$(xdotool search --onlyvisible --name '^TAVO LT$' 2> /dev/null | head -1)"
    [[ -n "$box" ]] && xdotool windowactivate --sync "$box" key --clearmodifiers Return
    xdotool windowactivate --sync "$frame" 2> /dev/null || true
    runs_next_line "the slider design"
}

# keep_places N PLACE [N PLACE]...: the settings file keeps PLACE ("x y width height" inside the
# frame's window area) for window N, as the program keeps it at its end, for the start after.
keep_places() {
    while (($# >= 2)); do
        grep -q "^Window_geometry_$1=" "$work/data/tavo.ini" || fail "no place of window $1 to keep"
        sed -i "s/^Window_geometry_$1=.*/Window_geometry_$1=$2/" "$work/data/tavo.ini"
        shift 2
    done
}

# kept_place N: the place the program kept for window N in the settings file it wrote at its
# end, inside the frame's window area: x y width height.
kept_place() {
    grep "^Window_geometry_$1=" "$work/data/tavo.ini" | cut -d= -f2
}
