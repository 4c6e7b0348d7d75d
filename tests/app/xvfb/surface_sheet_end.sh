#!/usr/bin/env bash
# Lines typed into the surface sheet of the Cooke triplet, on a virtual X display of 1600 x 1000
# with a window manager (openbox): the sheet opened by Ctrl+E and surface 3's radius chosen by
# keys; `TH 5 1` (a surface named, as a lens block refuses it) is refused and changes nothing;
# `SRF 21.48 3 N-SK16X 10` (a glass no catalogue holds) enters surface 3 with air and steps to
# surface 4, which the next line, `RD 30`, changes; `END 5` (the stop would be the image surface)
# is refused; `END 6` makes surface 6 the image surface and `END` alone changes nothing, the sheet
# staying open after each; its OK button then closes it and the lens keeps what was entered.
# After each line the lens is saved to a file of the temporary folder by a line typed next, which
# also shows the line before has run, and the sheet is looked for on the screen by its OK button.
# Each start of the program is a part of its own, which the suite runs beside the others, each on
# its display and on the triplet as shipped: refusals (`TH 5 1` and `END 5`), srf_steps (the SRF
# and `RD 30`) and end_and_ok (`END 6`, `END` and OK).
# Usage: surface_sheet_end.sh <built tavolt> <part>. Exit 77 (skipped) when the X tools are missing
# or the X server cannot start. TAVO_KEEP_SCREENSHOTS=<folder> keeps the screenshots.
set -uo pipefail
program="$1"
part="${2:-}"
case "$part" in
refusals | srf_steps | end_and_ok) ;;
*)
    echo "FAILED: no part '$part': refusals, srf_steps or end_and_ok"
    exit 1
    ;;
esac
source "$(cd "$(dirname "$0")" && pwd)/session.sh" xprop python3
copy_triplet

start_display 1600x1000
start_program "$lens" '^TAVO LT - .*cooke_triplet\.len'

# A line typed into the sheet's command line, and the screen once the program has run it.
typed() {
    type_line "$1"
    at_rest "after $1"
    shot "$2"
}
# The lens the line before left, saved by a line typed next (which runs once the line before has
# run): its lines in `saved`. The sheet still shows.
lens_now() {
    runs_next_line "$1"
    saved="$(cat "$work/probe$probe.len")"
    at_rest "after $1"
    [[ -n "$(ok_button)" ]] || fail "the sheet is gone after $1"
}
# The lines of surface N of the lens saved, from its NXT line to the next (or to END).
surface_lines() {
    awk -v n="$1" '/^NXT/ { s++; next } /^END/ { exit } s == n { print }' <<< "$saved"
}
expect_surface() {
    local lines
    lines="$(surface_lines "$1")"
    grep -Eq -- "$2" <<< "$lines" || fail "after $3, surface $1 is not '$2':"$'\n'"$lines"
}
image_surface() {
    sed -n 's/^END *\([0-9]*\).*/\1/p' <<< "$saved"
}

step "the surface sheet by Ctrl+E, surface 3's radius chosen by keys"
keys ctrl+e
# The sheet starts on the beam radius; Down goes to the wavelength's button, then to the
# thicknesses of surfaces 0 to 3; Left twice passes the radius's button to surface 3's radius.
keys Down Down Down Down Down Left Left
at_rest "at surface 3's radius"
shot sheet_open
lens_now "Ctrl+E"
opened="$saved"

refusals() {
    step "TH 5 1: refused, nothing changes"
    typed 'TH 5 1' th_refused
    lens_now "TH 5 1"
    [[ "$saved" == "$opened" ]] || fail "TH 5 1 changed the lens:"$'\n'"$saved"
    expect_surface 3 '^TH +2\.5$' "TH 5 1"

    step "END 5: refused while the stop is surface 5"
    typed 'END 5' end_5
    lens_now "END 5"
    [[ "$saved" == "$opened" ]] || fail "END 5 changed the lens:"$'\n'"$saved"
}

srf_steps() {
    step "SRF with a glass no catalogue holds: surface 3 is air, and the sheet goes on to surface 4"
    typed 'SRF 21.48 3 N-SK16X 10' srf_air
    typed 'RD 30' rd_30
    lens_now "RD 30"
    expect_surface 3 '^RD +21\.48$' "SRF"
    expect_surface 3 '^TH +3\.0$' "SRF"
    expect_surface 3 '^AIR' "SRF"
    expect_surface 3 '^AP +10\.0$' "SRF"
    expect_surface 4 '^RD +30\.0$' "RD 30"
    expect_surface 5 '^AST' "RD 30"
    [[ "$(image_surface)" == 8 ]] || fail "the image surface is $(image_surface) after RD 30"
}

end_and_ok() {
    step "END 6: surface 6 is the image surface, the sheet stays"
    typed 'END 6' end_6
    lens_now "END 6"
    [[ "$(image_surface)" == 6 ]] || fail "the image surface is $(image_surface) after END 6"
    expect_surface 4 '^RD +36\.4$' "END 6"
    expect_surface 6 '^RD +204\.52$' "END 6"
    ended="$saved"

    step "END: nothing changes, the sheet stays"
    typed 'END' end
    lens_now "END"
    [[ "$saved" == "$ended" ]] || fail "END changed the lens:"$'\n'"$saved"

    step "OK in the sheet's strip"
    at_rest "before OK"
    click_ok_button
    at_rest "after OK"
    [[ -z "$(ok_button)" ]] || fail "the sheet still shows after OK"
    shot after_ok
    runs_next_line "OK"
    saved="$(cat "$work/probe$probe.len")"
    [[ "$saved" == "$ended" ]] || fail "OK did not keep the lens entered:"$'\n'"$saved"
}

case "$part" in
refusals) refusals ;;
srf_steps) srf_steps ;;
end_and_ok) end_and_ok ;;
esac

step "exit"
exit_program
echo "passed"
