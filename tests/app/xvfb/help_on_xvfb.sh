#!/usr/bin/env bash
# Help > Contents in the graphical program on a virtual X display: chosen from the keyboard
# (Alt+H, C), it starts the desktop's opener with the installed help file. A stand-in
# "xdg-open" first on PATH records what it is given. Like run_on_xvfb.sh it runs the program
# already built, with a temporary profile and data folder.
# Usage: help_on_xvfb.sh <built tavolt>. Exit 77 (skipped) when the X tools are missing.
set -uo pipefail
program="$1"
[[ -x "$program" ]] || { echo "FAILED: no program $program"; exit 1; }
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null 2>&1 || { echo "missing $tool"; exit 77; }
done
help_file="$(cd "$(dirname "$program")" && pwd)/hlp/tavolt.html"
[[ -f "$help_file" ]] || { echo "FAILED: no help file $help_file"; exit 1; }
work="$(mktemp -d)"
server=""
trap '[[ -n "$server" ]] && kill "$server" 2> /dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/bin"
printf '[TAVO LT 5.40]\nTVDATA=%s\n' "$work/data" > "$work/profile.ini"
export TAVO_PROFILE="$work/profile.ini"
unset TAVO_UI QT_QPA_PLATFORM
printf '#!/bin/sh\nprintf "%%s\\n" "$*" > "%s/opened.txt"\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

cat > "$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -uo pipefail
source "$HERE/waits.sh"
PATH="$WORK/bin:$PATH" "$PROGRAM" > "$WORK/program.out" 2>&1 &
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
eval "$(xdotool getwindowgeometry --shell "$frame")"
# A click on the command line gives it the keyboard; the menu takes the key that follows its
# opening key.
xdotool mousemove --sync $((X + 60)) $((Y + 72)) click 1
xdotool key alt+h c
wait_until 120 test -s "$WORK/opened.txt" || echo "the opener was not started"
program_at_rest 120 || echo "the program did not come to rest after the help"
# The pointer is still there: a move to where it is would never be reported.
xdotool click 1
xdotool type --delay 50 "exit"
xdotool key Return
program_status 120 > /dev/null || kill "$PROGRAM_PID" 2> /dev/null
exit 0
SESSION
chmod +x "$work/session.sh"
source "$(dirname "$0")/waits.sh"
start_x_server 1280x1024 || exit 77
HERE="$(cd "$(dirname "$0")" && pwd)" PROGRAM="$program" WORK="$work" "$work/session.sh"
opened="$(cat "$work/opened.txt" 2> /dev/null)"
if [[ "$opened" != "$help_file" ]]; then
    tail -20 "$work/program.out" 2> /dev/null
    echo "FAILED: the opener was given '$opened', not '$help_file'"
    exit 1
fi
echo "passed"
