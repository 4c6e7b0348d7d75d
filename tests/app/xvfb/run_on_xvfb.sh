#!/usr/bin/env bash
# The program as a user starts it: the built program on a virtual X display (no window manager)
# with a temporary profile and data folder. It runs the program already built, never ./run.sh,
# which would rebuild the build folder while other tests run from it. The frame must show something (its screenshot is not one
# colour), "2*3", "mtff" and then "exit" typed on the command line, each with Enter and nothing
# cleared between them, must end it with status 0 (a line that ran leaves the box empty, a
# mistyped one is given back selected, so that the next line replaces it), and the settings file
# "tavo.ini" must be written into the data folder.
# Usage: run_on_xvfb.sh <built tavolt>. Exit 77 (skipped) when the X tools are missing.
set -uo pipefail
program="$1"
[[ -x "$program" ]] || { echo "FAILED: no program $program"; exit 1; }
for tool in Xvfb xdotool import convert; do
    command -v "$tool" > /dev/null 2>&1 || { echo "missing $tool"; exit 77; }
done
work="$(mktemp -d)"
server=""
trap '[[ -n "$server" ]] && kill "$server" 2> /dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/data"
printf '[TAVO LT 5.40]\nTVDATA=%s\n' "$work/data" > "$work/profile.ini"
export TAVO_PROFILE="$work/profile.ini"
unset TAVO_UI QT_QPA_PLATFORM

cat > "$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -uo pipefail
source "$HERE/waits.sh"
"$PROGRAM" > "$WORK/program.out" 2>&1 &
PROGRAM_PID=$!
frame="$(wait_window '^TAVO LT' 120)"
if [[ -z "$frame" ]]; then
    echo "no frame window appeared"
    kill "$PROGRAM_PID" 2> /dev/null
    exit 1
fi
# Without a window manager nobody gives the frame the keyboard: the script does.
xdotool windowfocus --sync "$frame" 2> /dev/null || true
if ! past_start_picture 120; then
    echo "the program did not come to rest after its start"
    kill "$PROGRAM_PID" 2> /dev/null
    exit 1
fi
import -window root "$WORK/screen.png"
eval "$(xdotool getwindowgeometry --shell "$frame")"
# The frame's inside, below its menu bar: one flat colour would mean nothing was drawn.
deviation="$(convert "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" \
    -colorspace Gray -format '%[fx:standard_deviation]' info:)"
echo "frame ${WIDTH}x${HEIGHT}+${X}+${Y}, grey deviation $deviation"
# A click on the command line gives it the keyboard, as it would for a user. Each line is typed
# once the program is at rest after the one before.
xdotool mousemove --sync $((X + 60)) $((Y + 72)) click 1
for line in "2*3" "mtff" "exit"; do
    program_at_rest 120 || { echo "the program did not come to rest before '$line'"; break; }
    # The screen as typed, for a person to look at: taken only where it is kept.
    [[ $line == exit && -n "${TAVO_KEEP_SCREENSHOT:-}" ]] && import -window root "$WORK/typed.png"
    xdotool type --delay 50 "$line"
    xdotool key Return
done
program_status 120
status=$?
[[ $status -eq 124 ]] && kill "$PROGRAM_PID" 2> /dev/null
echo "program status $status"
awk -v d="$deviation" 'BEGIN { exit !(d > 0.01) }' || { echo "the frame is one colour"; exit 1; }
exit "$status"
SESSION
chmod +x "$work/session.sh"
source "$(dirname "$0")/waits.sh"
start_x_server 1280x1024 || exit 77
HERE="$(cd "$(dirname "$0")" && pwd)" PROGRAM="$program" WORK="$work" "$work/session.sh"
status=$?
if [[ -n "${TAVO_KEEP_SCREENSHOT:-}" ]]; then
    cp "$work/screen.png" "$TAVO_KEEP_SCREENSHOT" 2> /dev/null
    cp "$work/typed.png" "${TAVO_KEEP_SCREENSHOT%.png}-typed.png" 2> /dev/null
fi
if [[ $status -ne 0 ]]; then
    cat "$work/program.out" 2> /dev/null | tail -20
    echo "FAILED: status $status"
    exit 1
fi
if [[ ! -s "$work/data/tavo.ini" ]]; then
    echo "FAILED: tavo.ini was not written into the data folder"
    exit 1
fi
echo "passed"
