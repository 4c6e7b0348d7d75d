#!/usr/bin/env bash
# Forms and questions placed clear of the windows in sight, on a virtual X display of 1280 x 1024
# with a window manager (openbox), after a console session of the same installation, with
# graphics windows 2 and 3 open beside graphics window 1 and text window 1:
# - the spot diagram settings form shown again after the tall sheet of a surface's special data
#   was placed over graphics window 2 comes up again on none of the windows in sight, where the
#   area has room for it, not where the taller sheet stood;
# - the editor's "Go to line:" question (edit_goto, with a file in the edit window) comes up below
#   the command line and the status line and on none of the windows; a command line typed there
#   is refused in a box that lies whole on the screen and off the question, and an answer that
#   names no line ("2 3") is refused on the status line, which the question asked again leaves
#   in sight; the file-name question of delete_file_dialog and the yes/no question of exit with
#   the lens changed come up below the bars too, on no title bar or scroll bar of the windows in
#   sight (on no window at all where it has room);
# and each time a line typed after runs. The places of the windows inside the frame are read
# from the settings file the program writes at its end and put on the screen by the place of the
# frame's window area; the questions' places from the window manager while they show.
# Each start of the program is a part of its own, which the suite runs beside the others, each on
# its display: spot_settings (the form after the sheet), go_to_line (the Go to Line question, its
# refusals) and file_and_exit_questions (the file-name and yes/no questions).
# Usage: questions_in_view.sh <built tavolt> <part>. Exit 77 (skipped) when the X tools are
# missing or the X server cannot start. TAVO_KEEP_SCREENSHOTS=<folder> keeps the screenshots.
set -uo pipefail
program="$1"
part="${2:-}"
case "$part" in
spot_settings | go_to_line | file_and_exit_questions) ;;
*)
    echo "FAILED: no part '$part': spot_settings, go_to_line or file_and_exit_questions"
    exit 1
    ;;
esac
source "$(cd "$(dirname "$0")" && pwd)/session.sh" xprop xwininfo
copy_triplet
printf 'line 1\nline 2\nline 3\n' > "$work/notes.txt"

console_session 'exit\n'

start_display 1280x1024

# The question named NAME (a pattern) that the program now waits on, its id in `shown`, its outer
# place in `shown_place`; WHAT names it. The keys go to it.
question() {
    shown_window "$1" "$2"
    xdotool windowactivate --sync "$shown" 2> /dev/null || true
}
# The question's place, said as WHAT, lies whole on the screen, below the frame's bars (the
# command line and the status line) and inside the window area.
below_the_bars() {
    local what="$1" x y w h
    read -r x y w h <<< "$2"
    ((x >= ox && y >= oy && x + w <= ox + area_w && y + h <= oy + area_h && y + h <= 1024)) ||
        fail "$what ($x $y $w $h) does not lie inside the window area ($ox $oy $area_w $area_h)"
}
questions=()
# A question's place kept, to be checked against the windows' places once they are known.
keep_question() {
    questions+=("$1|$2|$3")
}

start_program "$lens" '^TAVO LT - .*cooke_triplet\.len'

step "the size of the frame's window area"
read_window_area

step "graphics windows 2 and 3 open"
type_line 'graphwin_open 2'
type_line 'graphwin_open 3'
runs_next_line "graphwin_open 3"

spot_settings() {
    step "the spot diagram settings form, shown again after the special data's sheet"
    type_line 'spot_settings'
    at_rest
    shot spot_settings_first
    type_line 'exit_levels'
    runs_next_line "the spot diagram settings"
    type_line 'special_data_sheet 3 28'
    at_rest
    shot special_data_sheet
    type_line 'exit_levels'
    runs_next_line "the special data's sheet"
    type_line 'spot_settings'
    at_rest
    shot spot_settings_again
    type_line 'exit_levels'
    runs_next_line "the spot diagram settings shown again"
}

# The questions are asked with a file in the edit window, which is one of the windows in sight.
editor=""
open_editor() {
    step "a file in the edit window"
    type_line "edit_file \"$work/notes.txt\""
    shown_window 'notes\.txt' "edit window"
    editor="$shown"
    read -r ex ey ew eh <<< "$shown_place"
    xdotool windowactivate --sync "$frame" 2> /dev/null || true
}

go_to_line() {
    step "the Go to Line question"
    type_line 'edit_goto'
    question '^Go to Line$' "Go to Line question"
    goto="$shown"
    goto_place="$shown_place"
    below_the_bars "the Go to Line question" "$goto_place"
    keep_question "the Go to Line question" all "$goto_place"
    shot go_to_line

    step "a command line typed at the Go to Line question"
    xdotool type --delay 20 'list_radii'
    xdotool key Return
    wait_for "[[ \$(xdotool search --onlyvisible --name '^Go to Line$' 2> /dev/null | wc -l) -ge 2 ]]" \
        "no refusal of list_radii"
    refusal=""
    for id in $(xdotool search --onlyvisible --name '^Go to Line$'); do
        [[ "$id" != "$goto" ]] && refusal="$id"
    done
    wait_for "managed $refusal" "the window manager did not take in the refusal"
    at_rest
    refusal_place="$(outer_place_of "$refusal")"
    read -r rx ry rw rh <<< "$refusal_place"
    read -r gx gy gw gh <<< "$(outer_place_of "$goto")"
    echo "   the refusal: $rw x $rh at $rx,$ry; the question: $gw x $gh at $gx,$gy"
    shot command_line_refused
    ((rx >= 0 && ry >= 0 && rx + rw <= 1280 && ry + rh <= 1024)) ||
        fail "the refusal ($refusal_place) is not whole on the screen"
    overlap "$rx" "$ry" "$rw" "$rh" "$gx" "$gy" "$gw" "$gh" &&
        fail "the refusal ($refusal_place) lies on the Go to Line question ($gx $gy $gw $gh)"
    below_the_bars "the refusal" "$refusal_place"
    keep_question "the refusal" all "$refusal_place"
    xdotool windowactivate --sync "$refusal" 2> /dev/null || true
    keys Return
    wait_for "[[ \$(xdotool search --onlyvisible --name '^Go to Line$' 2> /dev/null | wc -l) -eq 1 ]]" \
        "the refusal stayed"

    step "an answer that names no line"
    # The question keeps list_radii, selected: what is typed replaces it.
    xdotool windowactivate --sync "$goto" 2> /dev/null || true
    at_rest
    xdotool type --delay 20 '2 3'
    xdotool key Return
    # Refused on the status line, the question asked again.
    wait_for "[[ -z \"\$(xdotool search --onlyvisible --name '^Go to Line$' 2> /dev/null | grep -x '$goto')\" ]]" \
        "the Go to Line question was not asked again"
    question '^Go to Line$' "Go to Line question asked again"
    again_place="$shown_place"
    below_the_bars "the Go to Line question asked again" "$again_place"
    keep_question "the Go to Line question asked again" all "$again_place"
    shot go_to_line_again
    xdotool type --delay 20 '2'
    xdotool key Return
    wait_for '[[ -z "$(xdotool search --onlyvisible --name "^Go to Line$" 2> /dev/null)" ]]' \
        "the Go to Line question stayed after 2"
    xdotool windowactivate --sync "$frame" 2> /dev/null || true
    runs_next_line "the Go to Line question"
}

file_and_exit_questions() {
    step "the file-name question of delete_file_dialog"
    type_line 'delete_file_dialog'
    question '^Delete' "file-name question"
    below_the_bars "the file-name question" "$shown_place"
    keep_question "the file-name question" controls "$shown_place"
    shot file_name_question
    keys Escape
    wait_for '[[ -z "$(xdotool search --onlyvisible --name "^Delete" 2> /dev/null)" ]]' \
        "the file-name question stayed"
    xdotool windowactivate --sync "$frame" 2> /dev/null || true
    runs_next_line "the file-name question"

    step "the yes/no question of exit with the lens changed"
    type_line 'gto 2'
    type_line 'RD 50'
    type_line 'exit'
    question '^TAVO LT$' "question of the changed lens"
    below_the_bars "the question of the changed lens" "$shown_place"
    keep_question "the question of the changed lens" all "$shown_place"
    shot yes_no_question
    keys Escape
    wait_for '[[ -z "$(xdotool search --onlyvisible --name "^TAVO LT$" 2> /dev/null)" ]]' \
        "the question of the changed lens stayed"
    kill -0 "$PROGRAM_PID" 2> /dev/null || fail "the program ended though the question was cancelled"
    xdotool windowactivate --sync "$frame" 2> /dev/null || true
    runs_next_line "the question of the changed lens"
}

case "$part" in
spot_settings) spot_settings ;;
go_to_line) open_editor && go_to_line ;;
file_and_exit_questions) open_editor && file_and_exit_questions ;;
esac

step "exit"
exit_program

step "the places the program kept"
names=([1]="text window 1" [3]="the spot diagram settings" [7]="graphics 1" [8]="graphics 2"
    [9]="graphics 3")
if [[ "$part" == spot_settings ]]; then
    read -r fx fy fw fh <<< "$(kept_place 3)"
    echo "   the spot diagram settings: $fw x $fh at $fx,$fy"
    ((fw > 0 && fh > 0)) || fail "no place kept for the spot diagram settings"
fi
windows=()
for n in 1 7 8 9; do
    read -r x y w h <<< "$(kept_place $n)"
    echo "   ${names[$n]}: $w x $h at $x,$y"
    ((w > 0 && h > 0)) || fail "no place kept for ${names[$n]}"
    # The form, placed again as it shows, lies on none of the others: the area has room for it
    # below text window 1, left of graphics window 3.
    if [[ "$part" == spot_settings ]] && overlap "$fx" "$fy" "$fw" "$fh" "$x" "$y" "$w" "$h"; then
        fail "the spot diagram settings ($fx $fy $fw $fh) shown again lie on ${names[$n]} ($x $y $w $h)"
    fi
    # Text window 1 has scroll bars; the graphics windows have none.
    windows+=("${names[$n]}|$((n == 1 ? 1 : 0))|$((ox + x)) $((oy + y)) $w $h")
done
[[ -n "$editor" ]] && windows+=("the edit window|1|$ex $ey $ew $eh")
# Each question lies on none of the windows (`all`), or at least on none of their title bars
# (the top 24 pixels of a window, its buttons and tools) and scroll bars (its right and bottom
# 20 pixels); the area's place, read from the frame's outer size, can lie a pixel above the
# area's own, so a window is taken a pixel lower at its top.
for q in ${questions[@]+"${questions[@]}"}; do
    IFS='|' read -r what how place <<< "$q"
    read -r qx qy qw qh <<< "$place"
    for entry in "${windows[@]}"; do
        IFS='|' read -r name bars wplace <<< "$entry"
        read -r x y w h <<< "$wplace"
        if [[ "$how" == all ]]; then
            overlap "$qx" "$qy" "$qw" "$qh" "$x" $((y + 1)) "$w" $((h - 1)) &&
                fail "$what ($place) lies on $name ($wplace)"
        else
            overlap "$qx" "$qy" "$qw" "$qh" "$x" $((y + 1)) "$w" 23 &&
                fail "$what ($place) lies on the title bar of $name ($wplace)"
            ((bars == 1)) &&
                { overlap "$qx" "$qy" "$qw" "$qh" $((x + w - 20)) $((y + 1)) 20 $((h - 1)) ||
                    overlap "$qx" "$qy" "$qw" "$qh" "$x" $((y + h - 20)) "$w" 20; } &&
                fail "$what ($place) lies on the scroll bars of $name ($wplace)"
        fi
    done
done
echo "passed"
