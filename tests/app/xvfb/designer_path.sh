#!/usr/bin/env bash
# One whole path of a lens designer through the built program on a virtual X display with a
# window manager (openbox), at 1600 x 1000: a lens opened from the File menu through its file
# dialog, listed, a radius of the surface sheet changed by keys only, the sheet closed with its
# OK button, the lens saved with Ctrl+S and the program ended by "exit" with status 0. The saved
# file must hold the new radius. Profile, data folder and lens live in a temporary folder.
# Usage: designer_path.sh <built tavolt>. Exit 77 (skipped) when the X tools are missing or the
# X server cannot start. TAVO_KEEP_SCREENSHOTS=<folder> keeps the screenshots.
set -uo pipefail
program="$1"
source "$(cd "$(dirname "$0")" && pwd)/session.sh" python3
mkdir -p "$work/lenses"
lens="$work/lenses/path.len"
cat > "$lens" <<'LENS'
// TAVO 5.40 0 0 0
LEN NEW "Designer path" 0 3
EBR 5
NXT
RD 50
TH 5
GLA N-BK7
NXT
RD -50
TH 95
NXT
END 3
LENS

start_display 1600x1000

# The id of the visible window whose name matches, once it shows, or failure.
window() {
    local id
    id="$(wait_window "$1" 120)"
    [[ -n "$id" ]] || fail "no window named '$1'"
    echo "$id"
}
# A message box (titled as the program, where the frame adds the lens) means a step failed.
no_message_box() {
    if [[ -n "$(xdotool search --onlyvisible --name '^TAVO LT$' 2> /dev/null)" ]]; then
        fail "a message box is open"
    fi
}

"$program" > "$work/program.out" 2>&1 &
PROGRAM_PID=$!
# The frame's caption names the program and what it holds; message boxes name the program
# alone, the start-up picture its file.
frame="$(window '^TAVO LT - ')"
xdotool windowactivate --sync "$frame" 2> /dev/null || true
past_start_picture 120 || fail "the program did not come to rest after its start"
shot started

step "open the lens from the File menu"
xdotool key --window "$frame" --clearmodifiers alt+f
at_rest "with its File menu open"
shot file_menu
xdotool key --clearmodifiers o
dialog="$(window '^Open')"
# The file dialog takes the keys once it is the active window.
xdotool windowactivate --sync "$dialog" 2> /dev/null || true
at_rest "with its file dialog open"
shot open_dialog
xdotool type --delay 20 "$lens"
xdotool key Return
wait_for '[[ -z "$(xdotool search --onlyvisible --name "^Open" 2> /dev/null)" ]]' \
    "the file dialog stayed open"
# Found again by its caption: the frame's window is not kept by its id across the opening.
wait_for '[[ -n "$(xdotool search --onlyvisible --name "Designer path" 2> /dev/null)" ]]' \
    "the frame does not name the opened lens"

step "list it"
at_rest "with the lens opened"
xdotool type --delay 30 "list_radii"
xdotool key Return
at_rest "after listing"
shot listed
no_message_box

step "change the radius of surface 1 in the sheet by keys"
xdotool type --delay 30 "surface_sheet"
xdotool key Return
at_rest "with the sheet open"
shot sheet
no_message_box
# The sheet starts on its first cell, the beam radius; Down goes to the wavelength's button,
# then to the thicknesses of surfaces 0 and 1; Left twice passes the radius's button to the
# radius of surface 1, whose value the command line then offers selected.
xdotool key Down Down Down Left Left
at_rest "at the radius"
xdotool type --delay 30 "62.5"
xdotool key Return
at_rest "after the radius"
shot edited
no_message_box

step "OK in the sheet's strip"
click_ok_button
at_rest "after OK"
shot after_ok

step "save with Ctrl+S"
xdotool key --clearmodifiers ctrl+s
wait_for 'grep -Eq "^RD +62\.5\b" "$lens"' "the saved lens does not hold the new radius"
shot saved

step "exit"
at_rest "after saving"
xdotool type --delay 30 "exit"
xdotool key Return
program_status 120
status=$?
[[ $status -eq 124 ]] && fail "the program did not end"
PROGRAM_PID=""
[[ $status -eq 0 ]] || fail "the program ended with status $status"
grep -Eq "^RD +62\.5$" "$lens" || { cat "$lens"; fail "surface 1's radius is not 62.5 in the file"; }
grep -Eq "^RD +-50\.0$" "$lens" || { cat "$lens"; fail "surface 2's radius changed"; }
grep -Eq "^TH +5\.0$" "$lens" || { cat "$lens"; fail "surface 1's thickness changed"; }
echo "passed"
