# shellcheck shell=bash
# The set-up the walks on a virtual X display with a window manager share: a temporary folder
# with a profile and data folder of their own, the X server and the window manager (openbox),
# and their end. Sourced by a script whose variable `program` names the built tavolt, with the
# X tools it needs beyond the common ones as arguments:
#     source "$here/session.sh" xprop xwininfo
#     start_display 1280x1024
# It exits 77 (skipped) when a tool is missing or the X server cannot start. The program is
# started by the script, which keeps its process id in PROGRAM_PID (waits.sh); whatever is still
# running at the end is ended, and TAVO_KEEP_SCREENSHOTS=<folder> keeps the screenshots.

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
        mkdir -p "$TAVO_KEEP_SCREENSHOTS" && cp "$work"/*.png "$TAVO_KEEP_SCREENSHOTS"/ 2> /dev/null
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
shot() { import -window root "$work/$1.png"; }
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

# The X server has named its display: the number is written whole once its line has ended;
# a server that ended writes none.
display_written() {
    (($(wc -l < "$work/display") > 0)) || ! kill -0 "$server" 2> /dev/null
}
# start_display WIDTHxHEIGHT: the X server on a free display of that size, with the window
# manager on it; DISPLAY names it.
# The server picks the display and names it once it takes clients. It does not start over when
# its last client leaves: the searches for a window come and go before the window manager and
# the program have connected, and a server starting over drops a client connecting meanwhile
# ("could not connect to display"). The display named answers, at its size, before the window
# manager and the program are started on it.
start_display() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 "$1x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    server=$!
    exec 3>&-
    wait_until 120 display_written
    if ! grep -qx '[0-9][0-9]*' "$work/display" || ! kill -0 "$server" 2> /dev/null ||
        [[ "$(DISPLAY=":$(head -1 "$work/display")" xdotool getdisplaygeometry 2> /dev/null)" != \
            "${1/x/ }" ]]; then
        echo "skipped: Xvfb could not start"
        cat "$work/xvfb.log"
        exit 77
    fi
    export DISPLAY=":$(head -1 "$work/display")"
    openbox > "$work/openbox.log" 2>&1 &
    wm=$!
}
