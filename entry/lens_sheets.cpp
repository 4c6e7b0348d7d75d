/*
 * Builds and runs two grid sheets over the lens data: one row per lens note, and a system-data
 * page of buttons, radios and number cells. The print functions lay the cells out, and each cell
 * carries the command number of its item (or-ed with a grid kind) and an index. sheet_dispatch
 * passes each grid event through a SheetEvents table. The table's handlers read or change
 * LensData, then either rerun the lens set-up (sheet_after_change) or only write the sheet again.
 * Both SheetKits live in one file-wide state, which reset_lens_sheets releases and clears.
 * install_lens_sheets registers the two openers as aux-sheet procedures.
 */
#include "entry/lens_sheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "entry/aux_sheets.h"
#include "entry/special_sheets.h"
#include "lens/lens_data.h"
#include "lens/lens_value_ranges.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/text_output.h"
#include "trace/lens_setup.h"
#include "ui/grid_cells.h"
#include "ui/sheet_kit.h"

namespace {

// Or-ed into an item in place of its grid kind for a cell shown while its setting has no effect:
// wavefront reference when afocal, SASD for aim modes 2 and up, XABA for any aim mode but 4.
constexpr int kInactive = 0x8000;
// XABA accepts 1 to 180 inclusive; a typed value outside is reported on the status line and not
// stored.
constexpr double kXabaLowest = 1.0;
constexpr double kXabaHighest = 180.0;
// Aim modes run 0 to 5: aiming_message and the aiming button both test against this count.
constexpr int kAimingModes = 6;

// The buttons and radios of the system-data sheet: the numbers of the commands they stand for.
constexpr int kSheetItemUnits = kCmdUni;
constexpr int kSheetItemTemperature = kCmdTem;
constexpr int kSheetItemPressure = kCmdPre;
constexpr int kSheetItemGcs = kCmdGcs;
constexpr int kSheetItemAfocalMode = kCmdAmo;
constexpr int kSheetItemAfocal = kCmdAfo;
constexpr int kSheetItemDesigner = kCmdDes;
constexpr int kSheetItemNotes = kCmdSno_;
constexpr int kSheetItemWavefrontReference = kCmdWrsp;
constexpr int kSheetItemAiming = kCmdRaim;
constexpr int kSheetItemOpdw = kCmdOpdw;
constexpr int kSheetItemApertureCheck = kCmdApck;
constexpr int kSheetItemEpxy = kCmdEpxy;
constexpr int kSheetItemZrxr = kCmdZrxr;
constexpr int kSheetItemSasd = kCmdSasd;
constexpr int kSheetItemXaba = kCmdXaba;

// A lens-unit factor and the word the sheet shows for it; a factor that matches none of these is
// shown as a plain number.
struct Unit {
    double factor;
    const char* name;
};
constexpr Unit kUnits[] = {{1.0, "mm"}, {10.0, "cm"}, {25.4, "in"}, {0.001, "mu"}, {1000.0, "m"}};

// The notes and system SheetKits, shared by the print, event and reset functions below.
LensSheetsState g_lens_sheets_sheets;

// Registers reset_lens_sheets at the feature layer, so a state reset releases the sheets' copies
// and clears them.
const platform::StateReset lens_sheets_state_reset{"entry/lens_sheets", reset_lens_sheets,
                                                   platform::ResetLayer::feature};

// Matches within kTiny, not exactly, so a stored 25.4 found after arithmetic still reads as "in";
// returns null when no entry is that close.
const Unit* unit_of(double factor) {
    for (const Unit& u : kUnits) {
        if (std::fabs(u.factor - factor) < kTiny) return &u;
    }
    return nullptr;
}

int field_of(const GridEvent& event) {
    return grid_entry_field(event.field);
}

bool event_is_number(const GridEvent& event) {
    return event.value_type == kGridValueInt || event.value_type == kGridValueDouble;
}

double event_number(const GridEvent& event) {
    // An integer value is widened to double so callers handle both grid value types alike.
    return event.value_type == kGridValueInt ? event.value.i : event.value.d;
}

// Any cell type other than double is read through its integer member.
double cell_number(const ArgCell& c) {
    return c.type == kArgDouble ? c.value.d : c.value.i;
}

// Asks parameter param with the offered value: 0 with the answer, or the prompt's code.
int ask(int param, const ArgCell& offered, double* answer) {
    // The current setting is made the prompt's default, so accepting the prompt as offered leaves
    // the value as it was.
    set_param_default(param, &offered);
    ArgCell cell{};
    if (const int rc = prompt_param(param, &cell); rc != 0) return rc;
    *answer = cell_number(cell);
    return 0;
}

// The two radios of a switch: the first on while the switch is off. Their indices say which
// was clicked.
void switch_radios(int item, bool on, int off_message, int on_message) {
    sheet_radio(item, !on, off_message, 0);
    text_spaces(1);
    sheet_radio(item, on, on_message, 1);
}

// --- lens notes -----------------------------------------------------------------------------

int set_lens_note(int index, const char* text) {
    if (index < 0 || index >= kLensNotesShown) return 0;  // a cell of no note
    char* note = lens_data().notes[index];
    // Text longer than kNoteLength is cut to kNoteLength characters.
    const std::size_t n = std::min<std::size_t>(std::strlen(text), kNoteLength);
    std::memcpy(note, text, n);
    note[n] = '\0';
    // Past the terminator the buffer is filled with blanks up to index kNoteLength, so the note's
    // storage holds no stale characters after a shorter note.
    for (std::size_t i = n + 1; i < kNoteLength + 1; ++i) note[i] = ' ';
    return 0;
}

// --- system data ----------------------------------------------------------------------------

int afocal_message(int mode) {
    // Mode 0 shows transverse and 1 angular; any other value shows as uncorrected, matching the
    // clamp the afocal-mode button applies.
    switch (mode) {
        case 0:
            return kMsgAfocalModeTransverse;
        case 1:
            return kMsgAfocalModeAngular;
        default:
            return kMsgAfocalModeUncorrected;
    }
}

// Reference 1 shows exit pupil and 2 best sphere; 0 or any other value shows as infinity.
int wavefront_message(int reference) {
    switch (reference) {
        case 1:
            return kMsgWavefrontReferenceExitPupil;
        case 2:
            return kMsgWavefrontReferenceBestSphere;
        default:
            return kMsgWavefrontReferenceInfinity;
    }
}

int aiming_message(int mode) {
    constexpr int kMessages[kAimingModes] = {kMsgAimingEntrancePupil, kMsgAimingChiefRay,
                                             kMsgAimingRimRays,       kMsgAimingWideAngle,
                                             kMsgAimingExtended,      kMsgAimingTelecentric};
    // A mode outside 0 to 5 is labelled as chief-ray aiming rather than indexing past the table.
    return mode >= 0 && mode < kAimingModes ? kMessages[mode] : kMsgAimingChiefRay;
}

int aperture_check_message(const LensData& l) {
    // Three states: checking off, on, or on with grck; the aperture-check button prompts with the
    // same 0, 1, 2 order.
    if (l.apck == 0) return kMsgApertureCheckOff;
    return l.grck != 0 ? kMsgApertureCheckGrck : kMsgApertureCheckOn;
}

void set_units(double factor) {
    if (factor <= 0.0) {
        // Every conversion of lens units divides by them.
        status_msg(kMsgUnitsNotPositive, factor);
        return;
    }
    // Only a positive factor is stored; the button and typed paths both come through here.
    lens_data().units = factor;
}

// A button: 0 with *setup telling whether the lens set-up is to run, or a refused prompt's code.
int system_button(int item, int index, bool* setup) {
    // Every button but the afocal mode and unknown items asks for the set-up; a refused prompt
    // returns its code before anything changes.
    LensData& l = lens_data();
    double answer = 0.0;
    *setup = true;
    switch (item) {
        case kSheetItemUnits: {
            const Unit* u = unit_of(l.units);
            if (const int rc =
                    ask(kParamLensUnits, double_cell(u != nullptr ? u->factor : 1.0), &answer);
                rc != 0) {
                return rc;
            }
            set_units(answer);
            return 0;
        }
        case kSheetItemAfocalMode:
            if (const int rc = ask(kParamAfocalMode, int_cell(l.afocal_mode), &answer); rc != 0)
                return rc;
            // Any answer but 0 or 1 becomes 2: an answer of 5 is stored as mode 2 (uncorrected).
            l.afocal_mode = static_cast<std::uint8_t>(answer == 0 ? 0 : answer == 1 ? 1 : 2);
            *setup = false;
            return 0;
        case kSheetItemAfocal:
            // A toggle, not a prompt; the two lines after it keep the mode consistent with the
            // switch.
            l.afocal = l.afocal != 0 ? 0 : 1;
            // Turning afocal off moves angular mode (1) to transverse (0); turning it on moves 0
            // to 1. Mode 2 is left as it is either way.
            if (l.afocal == 0 && l.afocal_mode == 1) l.afocal_mode = 0;
            if (l.afocal != 0 && l.afocal_mode == 0) l.afocal_mode = 1;
            return 0;
        case kSheetItemWavefrontReference:
            if (const int rc = ask(kParamWavefrontReference, int_cell(l.wrsp), &answer); rc != 0)
                return rc;
            // 0 and 2 are kept; every other answer becomes 1 (exit pupil).
            l.wrsp = static_cast<std::uint8_t>(answer == 0 ? 0 : answer == 2 ? 2 : 1);
            return 0;
        case kSheetItemAiming: {
            if (const int rc = ask(kParamAimingMode, int_cell(l.aim_mode), &answer); rc != 0)
                return rc;
            const int mode = static_cast<int>(answer);
            // An answer outside 0 to 5 keeps the old mode, but the aim state and the extended and
            // telecentric values are cleared after any accepted answer.
            l.aim_mode = mode >= 0 && mode < kAimingModes ? mode : l.aim_mode;
            l.aim_state = l.aim_extended = l.aim_telecentric = 0;
            return 0;
        }
        case kSheetItemOpdw:
            // switch_radios puts the on radio at index 1, so the clicked index is the new switch
            // state.
            l.opdw = index == 1 ? 1 : 0;
            return 0;
        case kSheetItemEpxy:
            l.epxy = index == 1 ? 1 : 0;
            return 0;
        case kSheetItemZrxr:
            l.zrxr = index == 1 ? 1 : 0;
            return 0;
        case kSheetItemApertureCheck: {
            // Encodes the two flags as one choice: 0 off, 1 on, 2 on with grck. An answer of 2
            // sets both flags and 1 sets apck alone.
            const int now = l.apck == 0 ? 0 : l.grck != 0 ? 2 : 1;
            if (const int rc = ask(kParamApertureCheck, int_cell(now), &answer); rc != 0) return rc;
            l.apck = answer != 0 ? 1 : 0;
            l.grck = answer == 2 ? 1 : 0;
            return 0;
        }
        default:
            *setup = false;
            return 0;
    }
}

// A value typed into a cell: 0 with *setup telling whether the lens set-up is to run.
int system_value(const GridEvent& event, bool* setup) {
    // Designer text comes first because it is the one text cell; any other event not carrying a
    // number changes nothing and asks for no set-up.
    LensData& l = lens_data();
    const int item = field_of(event);
    *setup = false;
    if (item == kSheetItemDesigner) {
        const char* text = sheet_event_text(event);
        // snprintf cuts the text to kDesignerLength characters; the copy is kept in step with the
        // stored name.
        std::snprintf(l.designer, sizeof l.designer, "%.*s", kDesignerLength, text);
        std::memcpy(l.designer_copy, l.designer, sizeof l.designer_copy);
        return 0;
    }
    if (!event_is_number(event)) return 0;
    const double v = event_number(event);
    switch (item) {
        case kSheetItemUnits:
            set_units(v);
            *setup = true;
            return 0;
        case kSheetItemTemperature:
            // The old temperature becomes the reference before the new one is stored, thermal
            // expansion is switched on, and materials are marked changed.
            if (const int rc = refuse_temperature(v); rc != 0) return rc;
            l.reference_temperature = l.temperature;
            l.thermal_expansion = 1;
            lens_flags().materials_changed = 1;
            l.temperature = v;
            *setup = true;
            return 0;
        case kSheetItemSasd:
            l.sasd = v;
            *setup = true;
            return 0;
        case kSheetItemPressure:
            // The range typed PRE keeps, said as this sheet says a value out of range.
            if (refuse_pressure(v) != 0) {
                status_msg(kMsgPressureNegative, v);
                return 0;
            }
            l.pressure = v;
            lens_flags().materials_changed = 1;
            *setup = true;
            return 0;
        case kSheetItemGcs: {
            // n != v refuses fractions: 2.5 truncates to 2 and is refused. Out-of-range values are
            // reported and 0 returned, so the sheet is still written again.
            const int n = static_cast<int>(v);
            if (n < 1 || n > l.image_surface || n != v) {
                status_msg(kMsgGcsOutside, l.image_surface, n);
                return 0;
            }
            l.global_coordinate_surface = n;
            return 0;
        }
        case kSheetItemXaba:
            if (v < kXabaLowest || v > kXabaHighest) {
                status_msg(kMsgXabaOutside, v);
                return 0;
            }
            l.xaba = v;
            return 0;
        default:
            return 0;
    }
}

// The end of an event that may have changed the lens: the set-up when asked for, the sheet
// written again, the tolerance listings told that the lens changed.
int system_after(bool setup) {
    // tolerance_results is set after every event, including those that changed nothing.
    SheetKit& kit = g_lens_sheets_sheets.system;
    const int rc = setup ? sheet_after_change(kit) : sheet_rewrite(kit);
    lens_data().tolerance_results = 1;
    return rc;
}

// --- the two sheets' events -----------------------------------------------------------------

int notes_cell_text(GridEvent& event) {
    // Only the notes column within kLensNotesShown rows supplies text to edit; other cells are
    // left as they are.
    if (field_of(event) == kSheetItemNotes && event.first_index >= 0 &&
        event.first_index < kLensNotesShown) {
        sheet_edit_text(event, lens_data().notes[event.first_index]);
    }
    return 0;
}

int notes_edited(const GridEvent& event) {
    // Only a text value in the notes column is stored; set_lens_note ignores a row index outside
    // the shown notes.
    if (field_of(event) != kSheetItemNotes || event.value_type != kGridValueText) return 0;
    set_lens_note(event.first_index, sheet_event_text(event));
    return sheet_after_change(g_lens_sheets_sheets.notes);
}

int notes_typed(const char*, const GridEvent& event) {
    // The typed line's own code wins; the sheet is refreshed only after it ran without error.
    const int rc = sheet_run_line(event);
    return rc != 0 ? rc : sheet_after_change(g_lens_sheets_sheets.notes);
}

// The notes sheet handles cell text, edits and typed lines; it sets no activated or other handler.
const SheetEvents kNotesEvents{
    .cell_text = notes_cell_text,
    .edited = notes_edited,
    .typed = notes_typed,
    .quiet_otherwise = true,
    .types_empty_lines = true,
};

int system_cell_text(GridEvent& event) {
    const LensData& l = lens_data();
    // Holds the text a cell starts editing with; items not listed in the switch return before
    // editing.
    char t[32] = {};
    switch (field_of(event)) {
        case kSheetItemUnits:
            // A unit in the table is edited by its word, any other factor by its shortest number
            // text.
            if (const Unit* u = unit_of(l.units)) {
                std::snprintf(t, sizeof t, "%s", u->name);
            } else {
                std::snprintf(t, sizeof t, "%s", shortest_number_text(l.units));
            }
            break;
        case kSheetItemTemperature:
            std::snprintf(t, sizeof t, "%s", shortest_number_text(l.temperature));
            break;
        case kSheetItemPressure:
            std::snprintf(t, sizeof t, "%s", shortest_number_text(l.pressure));
            break;
        case kSheetItemSasd:
            std::snprintf(t, sizeof t, "%s", shortest_number_text(l.sasd));
            break;
        case kSheetItemXaba:
            std::snprintf(t, sizeof t, "%s", shortest_number_text(l.xaba));
            break;
        case kSheetItemGcs:
            std::snprintf(t, sizeof t, "%d", l.global_coordinate_surface);
            break;
        case kSheetItemDesigner:
            std::snprintf(t, sizeof t, "%s", l.designer);
            break;
        default:
            return 0;
    }
    sheet_edit_text(event, t);
    return 0;
}

// first_index says which radio of a pair was clicked; it is passed on for the switch items.
int system_activated(const GridEvent& event) {
    bool setup = false;
    if (const int rc = system_button(field_of(event), event.first_index, &setup); rc != 0)
        return rc;
    return system_after(setup);
}

int system_edited(const GridEvent& event) {
    bool setup = false;
    if (const int rc = system_value(event, &setup); rc != 0) return rc;
    return system_after(setup);
}

// Typed lines run through sheet_run_typed and never ask for the set-up themselves.
int system_typed(const char* line, const GridEvent&) {
    if (const int rc = sheet_run_typed(line, 0); rc != 0) return rc;
    return system_after(false);
}

// Other events only write the sheet again.
int system_other(GridEvent&) {
    return system_after(false);
}

// The system sheet has an other handler, so any further event still rewrites the sheet.
const SheetEvents kSystemEvents{
    .cell_text = system_cell_text,
    .edited = system_edited,
    .activated = system_activated,
    .typed = system_typed,
    .other = system_other,
    .types_empty_lines = true,
};

}  // namespace

LensSheetsState& lens_sheets_state() {
    return g_lens_sheets_sheets;
}

// Each kit's copy is released before the whole state is replaced by defaults.
void reset_lens_sheets() {
    sheet_release_copy(g_lens_sheets_sheets.notes, 0);
    sheet_release_copy(g_lens_sheets_sheets.system, 0);
    g_lens_sheets_sheets = LensSheetsState{};
}

int open_lens_notes_sheet() {
    // The status line is written only once the command level was pushed.
    if (const int rc = push_command_level(lens_notes_sheet_event, kLensNotesRows, 0); rc != 0)
        return rc;
    status_msg(kMsgLensNotesStatus);
    return 0;
}

int open_system_data_sheet() {
    if (const int rc = push_command_level(system_data_sheet_event, kSystemDataRows, 0); rc != 0)
        return rc;
    // Unlike the notes sheet, this level also sets the level option.
    set_level_option();
    status_msg(kMsgSystemDataStatus);
    return 0;
}

void print_lens_notes_sheet() {
    const LensData& l = lens_data();
    sheet_set_title(-kHelpTopicLensNotesSheet, kMsgLensNotesTitle);
    sheet_label(kMsgLensNotesLabel);
    text_newline();
    // Each row is a text hotspot whose index is the note's row, which notes_cell_text and
    // notes_edited read back as first_index.
    for (int i = 0; i < kLensNotesShown; ++i) {
        char padded[kNoteLength + 1];
        std::snprintf(padded, sizeof padded, "%-80.80s", l.notes[i]);
        text_hotspot(kGridKindText | kSheetItemNotes, i);
        sheet_text(padded);
        text_newline();
    }
}

int lens_notes_sheet_event(GridEvent& event) {
    return sheet_dispatch(g_lens_sheets_sheets.notes, kNotesEvents, event);
}

void print_system_data_sheet() {
    LensData& l = lens_data();
    char t[64];
    sheet_set_title(-kHelpTopicSystemDataSheet, kMsgSystemDataTitle);

    sheet_label(kMsgAfocalModeLabel);
    sheet_button_msg(kGridKindButton | kSheetItemAfocalMode, 0, afocal_message(l.afocal_mode));
    sheet_text("|");
    sheet_label(kMsgAfocalLabel);
    sheet_button_msg(kGridKindButton | kSheetItemAfocal, 0,
                     l.afocal != 0 ? kMsgAfocalOn : kMsgAfocalOff);
    text_newline();

    sheet_label(kMsgDesignerLabel);
    text_hotspot(kGridKindText | kSheetItemDesigner, 0);
    text_field(l.designer, kDesignerLength, true);
    sheet_text("|");
    sheet_label(kMsgUnitsLabel);
    // A tabled unit is a button that prompts for the unit; any other factor is a selectable number
    // cell showing the value itself.
    if (const Unit* u = unit_of(l.units)) {
        text_spaces(7);
        text_hotspot(kGridKindButton | kSheetItemUnits, 0);
        // Metres are printed as "  m " so the cell keeps the four-character width of " mm ", " cm
        // " and the rest.
        if (u->factor == 1000.0) {
            std::snprintf(t, sizeof t, "  %c ", 'm');
        } else {
            std::snprintf(t, sizeof t, " %s ", u->name);
        }
        sheet_text(t);
    } else {
        sheet_number_cell(kGridKindSelectable | kSheetItemUnits, 0, l.units);
    }
    text_newline();

    sheet_label(kMsgTemperatureLabel);
    sheet_number_cell(kSheetItemTemperature, 0, l.temperature);
    sheet_label(kMsgPressureLabel);
    sheet_number_cell(kSheetItemPressure, 0, l.pressure);
    sheet_text("|");
    text_newline();

    // The inactive mark is written before the label, and the button loses its button kind, so the
    // wavefront reference cannot be clicked while afocal.
    const bool afocal = l.afocal != 0;
    if (afocal) special_sheet_inactive_mark();
    sheet_label(kMsgWavefrontReferenceLabel);
    sheet_button_msg((afocal ? kInactive : kGridKindButton) | kSheetItemWavefrontReference, 0,
                     wavefront_message(l.wrsp));
    sheet_text("|");
    sheet_label(kMsgOpdOutputLabel);
    switch_radios(kSheetItemOpdw, l.opdw != 0, kMsgZoeOff, kMsgZoeOn);
    text_newline();

    sheet_label(kMsgApertureCheckLabel);
    sheet_button_msg(kGridKindButton | kSheetItemApertureCheck, 0, aperture_check_message(l));
    sheet_text("|");
    text_newline();

    sheet_label(kMsgExitPupilLabel);
    switch_radios(kSheetItemEpxy, l.epxy != 0, kMsgExitPupilOff, kMsgExitPupilOn);
    sheet_text("|");
    // SASD is live only for aim modes 0 and 1.
    const bool sasd_active = l.aim_mode < 2;
    if (!sasd_active) special_sheet_inactive_mark();
    sheet_label(kMsgSasdLabel);
    sheet_number_cell((sasd_active ? 0 : kInactive) | kSheetItemSasd, 0, l.sasd);
    text_newline();

    sheet_label(kMsgAimingLabel);
    sheet_button_msg(kGridKindButton | kSheetItemAiming, 0, aiming_message(l.aim_mode));
    sheet_text("|");
    const bool xaba_active = l.aim_mode == 4;
    if (!xaba_active) special_sheet_inactive_mark();
    sheet_label(kMsgXabaLabel);
    sheet_number_cell((xaba_active ? 0 : kInactive) | kSheetItemXaba, 0, l.xaba);
    text_newline();

    sheet_label(kMsgZernikeRxLabel);
    switch_radios(kSheetItemZrxr, l.zrxr != 0, kMsgZernikeRxOff, kMsgZernikeRxOn);
    sheet_text("|");
    sheet_label(kMsgGcsLabel);
    // The GCS hotspot carries no grid kind bits; its value is printed three wide between blanks.
    text_hotspot(kSheetItemGcs, 0);
    std::snprintf(t, sizeof t, " %3d ", l.global_coordinate_surface);
    sheet_text(t);
    text_newline();
}

int system_data_sheet_event(GridEvent& event) {
    return sheet_dispatch(g_lens_sheets_sheets.system, kSystemEvents, event);
}

// Makes the two sheets reachable by their aux-sheet numbers.
void install_lens_sheets() {
    set_aux_sheet_procedure(kAuxSheetLensNotes, open_lens_notes_sheet);
    set_aux_sheet_procedure(kAuxSheetSystemData, open_system_data_sheet);
}
