#!/usr/bin/env bash
# The Choices window and the forms over the windows of a usual start, on a virtual X display of
# 1280 x 1024 with a window manager (openbox), after a console session of the same
# installation: the Choices window of the special data (gto 7, specialspr) comes up whole on
# the screen, and it and the Lens drawing form (Ctrl+D) with graphics window 2 open come up on
# none of the windows in sight (graphics windows 1 and 2, text window 1), while the screen and
# the area have room beside them, so that no title bar, button or tool of theirs is under them.
# Started again on the places kept: the Choices window asked again with the Hologram sheet open
# (specialspr, 27, specialspr) lies on none of the sheet; and the slider design shown in the
# surface sheet (Ctrl+E) after a file opened in the edit window is placed again as it grows into
# the form: off text window 1's title bar, its own title bar and strip not under the edit window.
# Started again with graphics windows 2 and 3 open: the Lens drawing form, placed as it shows and
# widened to its lines, lies on none of the windows in sight, the area having room below text
# window 1.
# Keys go to the program only when it waits for them. The places of the windows inside the frame
# are read from the settings file the program writes at its end, and put on the screen by the
# place of the frame's window area; the Choices window's from the window manager.
# Each start is a part of its own, which the suite runs beside the others, each on its display:
# first_start, choices_over_sheet, slider_design_grown and drawing_beside_three. A part that
# starts again on the places kept starts on those the start before it keeps (as the program
# writes them at its end, taken from a walk of the starts in a row), put into the settings file
# after the console session.
# Usage: forms_in_view.sh <built tavolt> <part>. Exit 77 (skipped) when the X tools are missing
# or the X server cannot start. TAVO_KEEP_SCREENSHOTS=<folder> keeps the screenshots.
set -uo pipefail
program="$1"
part="${2:-}"
case "$part" in
first_start | choices_over_sheet | slider_design_grown | drawing_beside_three) ;;
*)
    echo "FAILED: no part '$part': first_start, choices_over_sheet, slider_design_grown or" \
        "drawing_beside_three"
    exit 1
    ;;
esac
source "$(cd "$(dirname "$0")" && pwd)/session.sh" xprop xwininfo
copy_triplet

console_session 'exit\n'

# The places kept before the part's start, inside the frame's window area (x y width height):
# text window 1 (1), the sheet or form (3), the Choices window (4), the edit window (5) and
# graphics windows 1 and 2 (7, 8), the first three where the first start leaves them.
first_kept=(1 "5 360 664 285" 7 "0 0 480 360" 8 "480 0 480 360")
case "$part" in
choices_over_sheet)
    # The Lens drawing form right of text window 1 and below graphics window 2, the Choices
    # window on the form's place, where it showed whole on the screen.
    keep_places "${first_kept[@]}" 3 "669 360 605 270" 4 "670 417 369 301"
    ;;
slider_design_grown)
    # The Hologram sheet where the form was, the Choices window above it.
    keep_places "${first_kept[@]}" 3 "669 360 592 375" 4 "670 217 355 245" 5 "41 132 652 581"
    ;;
drawing_beside_three)
    # The slider design at the top right, the edit window below it.
    keep_places "${first_kept[@]}" 3 "661 0 619 354" 4 "670 217 355 245" 5 "669 463 611 561"
    ;;
esac

start_display 1280x1024

names=([1]="text window 1" [3]="the Lens drawing form" [7]="graphics 1" [8]="graphics 2"
    [9]="graphics 3")

first_start() {
    start_program "$lens" '^TAVO LT - .*cooke_triplet\.len'

    step "the size of the frame's window area"
    read_window_area

    step "the Choices window of surface 7's special data"
    type_line 'gto 7'
    type_line 'specialspr'
    shown_window '^Choices$' "Choices window"
    choices="$shown"
    read -r cx cy cw ch <<< "$shown_place"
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
    # The Choices window lay on none of the windows in sight with it (text window 1 below graphics
    # window 1): the screen had room beside them.
    for n in 1 7; do
        read -r x y w h <<< "$(kept_place $n)"
        # The area's place, read from the frame's outer size, can lie a pixel above the area's
        # own (its border): the window is taken a pixel lower at its top, as the Choices window
        # may end right above.
        if overlap "$cx" "$cy" "$cw" "$ch" $((ox + x)) $((oy + y + 1)) "$w" $((h - 1)); then
            fail "the Choices window ($cx $cy $cw $ch) lies on ${names[$n]} ($((ox + x)) $((oy + y)) $w $h)"
        fi
    done
    for n in 1 3 7 8; do
        read -r x y w h <<< "$(kept_place $n)"
        echo "   ${names[$n]}: $w x $h at $x,$y"
        ((w > 0 && h > 0)) || fail "no place kept for ${names[$n]}"
    done
    # The form lies on none of the others: the area has room for it beside them.
    read -r fx fy fw fh <<< "$(kept_place 3)"
    for n in 1 7 8; do
        read -r x y w h <<< "$(kept_place $n)"
        if ((fx < x + w && x < fx + fw && fy < y + h && y < fy + fh)); then
            fail "the Lens drawing form ($fx $fy $fw $fh) lies on ${names[$n]} ($x $y $w $h)"
        fi
    done
}

choices_over_sheet() {
    # Started again on the places kept: the Choices window asked again with the Hologram sheet
    # open at the top right comes up on none of the sheet (its cells, buttons and scroll bars),
    # the screen having room below it.
    start_program "$lens" '^TAVO LT - .*cooke_triplet\.len'
    step "the Choices window over the Hologram sheet"
    read_window_area
    type_line 'gto 7'
    type_line 'specialspr'
    wait_for '[[ -n "$(xdotool search --onlyvisible --name "^Choices$" 2> /dev/null)" ]]' \
        "no Choices window"
    type_line '27'
    wait_for '[[ -z "$(xdotool search --onlyvisible --name "^Choices$" 2> /dev/null)" ]]' \
        "the Choices window stayed after 27"
    type_line 'specialspr'
    shown_window '^Choices$' "Choices window over the sheet"
    choices="$shown"
    read -r cx cy cw ch <<< "$shown_place"
    shot choices_over_sheet
    xdotool windowactivate --sync "$choices" 2> /dev/null || true
    keys Escape
    wait_for '[[ -z "$(xdotool search --onlyvisible --name "^Choices$" 2> /dev/null)" ]]' \
        "the Choices window stayed"
    xdotool windowactivate --sync "$frame" 2> /dev/null || true
    runs_next_line "the Choices window over the sheet"
    exit_program
    read -r x y w h <<< "$(kept_place 3)"
    echo "   the Hologram sheet: $w x $h at $x,$y"
    ((w > 0 && h > 0)) || fail "no place kept for the Hologram sheet"
    # The area's place, read from the frame's outer size, can lie a pixel above the area's own
    # (its border): the sheet is taken a pixel lower at its top, as the Choices window may end
    # right above.
    if overlap "$cx" "$cy" "$cw" "$ch" $((ox + x)) $((oy + y + 1)) "$w" $((h - 1)); then
        fail "the Choices window ($cx $cy $cw $ch) lies on the Hologram sheet ($((ox + x)) $((oy + y)) $w $h)"
    fi
}

slider_design_grown() {
    # Started again: the surface sheet (Ctrl+E), a file in the edit window, then the slider design
    # shown in the sheet, which grows into it: placed again as it shows as the form, it lies on
    # neither text window 1's title bar and buttons nor under the edit window by its own.
    printf 'line 1\nline 2\n' > "$work/notes.txt"
    start_program "$lens" '^TAVO LT - .*cooke_triplet\.len'
    step "the slider design grown from the surface sheet beside the edit window"
    read_window_area
    keys ctrl+e
    type_line "edit_file \"$work/notes.txt\""
    shown_window 'notes\.txt' "edit window"
    editor="$shown"
    xdotool windowactivate --sync "$frame" 2> /dev/null || true
    type_line 'slider_design'
    runs_next_line "slider_design"
    read -r ex ey ew eh <<< "$(outer_place_of "$editor")"
    echo "   edit window: $ew x $eh at $ex,$ey"
    shot slider_design_grown
    leave_slider_design
    exit_program
    read -r sx sy sw sh <<< "$(kept_place 3)"
    read -r tx ty tw th <<< "$(kept_place 1)"
    echo "   the slider design: $sw x $sh at $sx,$sy; text window 1: $tw x $th at $tx,$ty"
    # Text window 1's title bar and buttons, and the sheet's own with its strip of OK and Cancel.
    if overlap "$sx" "$sy" "$sw" "$sh" "$tx" "$ty" "$tw" 20; then
        fail "the slider design ($sx $sy $sw $sh) lies on text window 1's title bar ($tx $ty $tw)"
    fi
    if overlap "$ex" "$ey" "$ew" "$eh" $((ox + sx)) $((oy + sy)) "$sw" 50; then
        fail "the edit window ($ex $ey $ew $eh) lies on the slider design's title bar ($((ox + sx)) $((oy + sy)) $sw)"
    fi
}

drawing_beside_three() {
    start_program "$lens" '^TAVO LT - .*cooke_triplet\.len'
    step "the Lens drawing form with graphics windows 2 and 3 open"
    read_window_area
    type_line 'graphwin_open 2'
    type_line 'graphwin_open 3'
    runs_next_line "graphwin_open 3"
    keys ctrl+d
    at_rest
    shot lens_drawing_beside_three
    type_line 'exit_levels'
    runs_next_line "the Lens drawing form beside graphics window 3"
    exit_program
    read -r fx fy fw fh <<< "$(kept_place 3)"
    echo "   the Lens drawing form: $fw x $fh at $fx,$fy"
    ((fw > 0 && fh > 0)) || fail "no place kept for the Lens drawing form"
    for n in 1 7 8 9; do
        read -r x y w h <<< "$(kept_place $n)"
        echo "   ${names[$n]}: $w x $h at $x,$y"
        ((w > 0 && h > 0)) || fail "no place kept for ${names[$n]}"
        if overlap "$fx" "$fy" "$fw" "$fh" "$x" "$y" "$w" "$h"; then
            fail "the Lens drawing form ($fx $fy $fw $fh) lies on ${names[$n]} ($x $y $w $h)"
        fi
    done
}

"$part"
echo "passed"
