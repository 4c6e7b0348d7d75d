/*
 * Drives six small per-surface sheets of the lens editor: coordinates (decentres, tilts, pickup,
 * bend and coordinate return), the surface note, conic and toric section, surface options, grating
 * and perfect lens. Each sheet has a print function that writes its grid for
 * lens_data().current_surface and a SheetEvents table whose opening, cell_text, edited, activated,
 * typed and closing handlers read and change that surface. Each public *_sheet_event function
 * stores the sheet's printer in its SheetKit and hands the event to sheet_dispatch. All six kits
 * and toric_mode live in one SmallSurfaceSheetsState, which reset_small_surface_sheets clears as a
 * feature-layer state reset. Handlers that change data end in sheet_after_change, which writes the
 * sheet again; each returns 0 or the nonzero code it got.
 */
#include "entry/small_surface_sheets.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "entry/sheet_values.h"
#include "entry/special_sheets.h"
#include "entry/surface_sheet.h"
#include "lens/lens_data.h"
#include "lens/surface_groups.h"
#include "lens/surface_setters.h"
#include "numeric/memory.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/text_output.h"
#include "trace/lens_setup.h"
#include "ui/grid_cells.h"

namespace {

// ORed into a hotspot or cell id in place of a kind bit (kGridKindButton for buttons, 0 for int
// cells) so the cell is written as not active.
constexpr int kSmallSurfaceSheetsInactive = 0x8000;
// The curvature_kind at which the conic sheet makes every section radio but the one that is on
// inactive, along with the toric curvature cell.
constexpr int kCurvatureKindSpecial = 6;

// Shared by all six sheets: one SheetKit each, plus toric_mode, which keeps the toric radio chosen
// across redraws even while x_curvature is still 0.
SmallSurfaceSheetsState g_small_surface_sheets_sheets;

// reset_small_surface_sheets is registered under this name at the feature layer of the platform
// reset.
const platform::StateReset small_surface_sheets_state_reset{
    "entry/small_surface_sheets", reset_small_surface_sheets, platform::ResetLayer::feature};

// Read fresh on every call, so if the current surface changes between events, every handler and
// printer follows it.
int small_surface_sheets_current_index() {
    return lens_data().current_surface;
}

SurfaceRecord& small_surface_sheets_current() {
    return surface(small_surface_sheets_current_index());
}

// Role 0 means the surface is not a member, even when group_kind says nonsequential.
bool in_nonsequential_group(const SurfaceRecord& s) {
    return s.group_kind == kGroupNonSequential && s.group_role != 0;
}

// The members after the first: these get neither a decentre pickup nor an alternate surface
// intersection.
bool later_group_member(const SurfaceRecord& s) {
    return in_nonsequential_group(s) && s.group_role != kRoleFirst;
}

// The field part of the event's id, without the kind or inactive bits that were ORed in when the
// cell was written; every switch below compares against this.
int small_surface_sheets_field_of(const GridEvent& event) {
    return grid_entry_field(event.field);
}

// An int value is widened to double. For any other value_type, d is read, so callers first check
// small_surface_sheets_event_is_number.
double small_surface_sheets_event_number(const GridEvent& event) {
    return event.value_type == kGridValueInt ? event.value.i : event.value.d;
}

bool small_surface_sheets_event_is_number(const GridEvent& event) {
    return event.value_type == kGridValueInt || event.value_type == kGridValueDouble;
}

void newline() {
    text_newline();
}

// An inactive button's id carries the inactive bit instead of kGridKindButton, so it is not a
// button kind.
void button(int field, int index, bool active) {
    text_hotspot((active ? kGridKindButton : kSmallSurfaceSheetsInactive) | field, index);
}

// The same value is written either as an editable number cell or as an inactive number.
void number_cell(int field, int index, double value, bool active) {
    if (active) {
        sheet_number_cell(field, index, value);
    } else {
        sheet_inactive_number(field, index, value);
    }
}

// A line typed into one of these sheets: the set-up and the sheet written again come first;
// then the level ends when the line took away what the sheet shows (gone may be null). A line
// that replaced the lens leaves the sheet to be left as it is.
int typed_line(SheetKit& kit, const GridEvent& event, bool (*gone)()) {
    // special_sheet_run_line fills rc. When it returns false, that rc goes back unchanged and
    // nothing is redrawn.
    int rc = 0;
    if (!special_sheet_run_line(kit, event, rc)) return rc;
    rc = sheet_after_change(kit);
    // gone is asked only after a redraw that returned 0. A nonzero rc from sheet_after_change wins
    // over a vanished record.
    return rc == 0 && gone != nullptr && gone() ? special_sheet_record_gone() : rc;
}

// --- coordinates ----------------------------------------------------------------------------

bool picked_up(const DecentreRecord& d) {
    // A decentre counts as picked up when it has a source surface or pickup_negated is -1. Its
    // numbers are then shown as plain text, and edits are refused in coordinates_edited.
    return d.pickup_source != 0 || d.pickup_negated == -1;
}

// Writes " | a | b | c |" using field ids first_field, first_field+1 and first_field+2 on the
// current surface, then a blank line. The ids kCmdDcxL through kCmdTlcL must be consecutive, as
// coordinates_value also indexes by field - kCmdDcxL.
void decentre_row(const DecentreRecord& d, int first_field, const double* values) {
    const int n = small_surface_sheets_current_index();
    sheet_text(" | ");
    for (int k = 0; k < 3; ++k) {
        if (k > 0) sheet_text(" | ");
        if (picked_up(d)) {
            text_number(values[k]);
        } else {
            sheet_number_cell(first_field + k, n, values[k]);
        }
    }
    sheet_text(" |");
    newline();
    newline();
}

// The coordinates' values: the shifts, tilts and their order, the pickup, the bend and a return.
const SpecialRecordKind kCoordinatesKind{
    [](const SurfaceRecord& s) { return s.decentre != nullptr; },
    [](const SurfaceRecord& s, std::vector<double>& out) {
        const DecentreRecord& d = *s.decentre;
        // Twelve numbers in a fixed order. The last two are 1 and the return's source surface when
        // a return record exists, else 0 and 0.
        out = {d.dcx,
               d.dcy,
               d.dcz,
               d.tla,
               d.tlb,
               d.tlc,
               static_cast<double>(d.tilt_mode),
               static_cast<double>(d.pickup_source),
               static_cast<double>(d.pickup_negated),
               static_cast<double>(s.bend),
               s.return_coordinates != nullptr ? 1.0 : 0.0,
               s.return_coordinates != nullptr ? s.return_coordinates->pickup_source : 0.0};
    },
    [](int n) { drop_empty_decentre(n, false); },
    nullptr,
    nullptr,
    nullptr,
    [](const SurfaceRecord&) { return true; },
    special_record_held<&SurfaceRecord::decentre>,
};

// Every case but the return button sets coordinates.changed before acting. The delete and pickup
// buttons run a command string and return its result.
int coordinates_button(int field) {
    SurfaceRecord& s = small_surface_sheets_current();
    switch (field) {
        case kFieldCoordinatesDelete:
            g_small_surface_sheets_sheets.coordinates.changed = true;
            return run_command_string("TDD", 0);
        case kFieldDecentrePickup:
            g_small_surface_sheets_sheets.coordinates.changed = true;
            return run_command_string("TDCPKPOPT", 0);
        case kFieldBend:
            g_small_surface_sheets_sheets.coordinates.changed = true;
            // Toggles bend between 0 and 1 without checking whether a bend is allowed. The next
            // print clears it where it is not.
            s.bend = s.bend != 0 ? 0 : 1;
            return 0;
        case kCmdDtL:
            g_small_surface_sheets_sheets.coordinates.changed = true;
            // Flips the order: a negative tilt_mode becomes 1, anything else becomes -1. With no
            // decentre nothing changes, but changed is still set.
            if (s.decentre != nullptr) s.decentre->tilt_mode = s.decentre->tilt_mode < 0 ? 1 : -1;
            return 0;
        case kCmdRcoL:
            // With no return record this runs "RCO", otherwise "RCD". Unlike the other buttons, it
            // leaves changed unset.
            return run_command_string(s.return_coordinates == nullptr ? "RCO" : "RCD", 0);
        default:
            return 0;
    }
}

// Ignores events when there is no decentre or the value is not a number. Otherwise it marks the
// sheet changed and writes the value into the field it names.
int coordinates_value(const GridEvent& event) {
    SurfaceRecord& s = small_surface_sheets_current();
    if (s.decentre == nullptr || !small_surface_sheets_event_is_number(event)) return 0;
    DecentreRecord& d = *s.decentre;
    const int field = small_surface_sheets_field_of(event);
    const double v = small_surface_sheets_event_number(event);
    // Indexed by field - kCmdDcxL: for example, kCmdDcxL+4 writes tlb.
    double* values[6] = {&d.dcx, &d.dcy, &d.dcz, &d.tla, &d.tlb, &d.tlc};
    g_small_surface_sheets_sheets.coordinates.changed = true;
    if (field == kCmdDtL) {
        // A typed order of 0 or more gives 1 and a negative one gives -1; for example, -2.5 gives
        // -1.
        d.tilt_mode = v >= 0 ? 1 : -1;
    } else if (field >= kCmdDcxL && field <= kCmdTlcL) {
        *values[field - kCmdDcxL] = v;
    } else if (field == kCmdRcoL) {
        // The return surface is set through the command "RCO n" with v truncated, so 3.7 runs "RCO
        // 3". 32 bytes hold any int.
        char line[32];
        std::snprintf(line, sizeof line, "RCO %d", static_cast<int>(v));
        return run_command_string(line, 0);
    }
    return 0;
}

// After a button, a value or a typed line: the level ends when the decentre is gone.
int coordinates_after_change(int rc) {
    // An error from the step passes straight through. A decentre removed by the step ends the
    // level before any redraw, since the printer would show only the heading.
    if (rc != 0) return rc;
    if (small_surface_sheets_current().decentre == nullptr) return special_sheet_record_gone();
    return sheet_after_change(g_small_surface_sheets_sheets.coordinates);
}

// --- surface note ---------------------------------------------------------------------------

void free_note() {
    // Nulling the pointer after mem_free lets later checks see that the surface has no note.
    SurfaceRecord& s = small_surface_sheets_current();
    mem_free(s.note);
    s.note = nullptr;
}

int set_note(const char* text) {
    // The new note is had before the old one goes, so that a shortage loses nothing.
    auto* note = static_cast<char*>(alloc_array(1, kNoteLength + 1));
    if (note == nullptr) return set_error_msg(kMsgNoSpecialDataMemory);
    // The buffer is zeroed and has one byte beyond kNoteLength, so longer text is cut at
    // kNoteLength and still ends in a terminator, which strncpy alone would not write.
    std::memset(note, 0, kNoteLength + 1);
    std::strncpy(note, text, kNoteLength);
    free_note();
    small_surface_sheets_current().note = note;
    return 0;
}

// --- conic and toric ------------------------------------------------------------------------

int asphere_kind(const SurfaceRecord& s) {
    // -1 stands for a surface with no asphere record.
    return s.asphere != nullptr ? s.asphere->kind : -1;
}

bool toric_asphere(const SurfaceRecord& s) {
    const int k = asphere_kind(s);
    return k == kAsphereToricX || k == kAsphereToricY || k == kAsphereBiconic;
}

// Only toric-x, toric-y and biconic aspheres are freed; other kinds stay. Freeing one sets
// lens_flags().bounds_stale.
void free_toric_asphere(SurfaceRecord& s) {
    if (!toric_asphere(s)) return;
    mem_free(s.asphere);
    s.asphere = nullptr;
    lens_flags().bounds_stale = 1;
}

int conic_form_message(double k) {
    if (k < -1.0) return kMsgConicHyperboloid;
    if (k == -1.0) return kMsgConicParaboloid;
    if (k < 0.0) return kMsgConicProlate;
    if (k == 0.0) return kMsgConicSphere;
    return kMsgConicOblate;
}

// Which of the three section radios is on: 0 rotational, 1 cylinder, 2 toric.
int section_choice(const SurfaceRecord& s) {
    // A surface with toric 0 but a special base shape falls through to 2, the toric radio.
    if (s.toric == 0 && s.shape != kShapeSpecialBase) return 0;
    // With toric set and x_curvature 0, toric_mode decides: off shows the cylinder, on shows
    // toric. This is how a toric choice stays shown before a curvature is typed.
    if (s.toric != 0 && s.x_curvature == 0.0 && !g_small_surface_sheets_sheets.toric_mode) return 1;
    return 2;
}

// --- surface options ------------------------------------------------------------------------

// A surface of a kind this program does not make (user-defined or eikonal): its options are
// not offered.
bool foreign_surface(const SurfaceRecord& s) {
    // Any one of the three unsupported record slots being set is enough.
    return s.unsupported_records[0] != nullptr || s.unsupported_records[1] != nullptr ||
           s.unsupported_records[2] != nullptr;
}

// Surface 0, the object, and the image surface.
bool end_surface(int n) {
    return n == 0 || n == lens_data().image_surface;
}

// Governs the Fresnel, TIR and rod rows and their buttons.
bool fresnel_active(int n) {
    return !end_surface(n) && !foreign_surface(surface(n));
}

// drawing_mode 1 to 3 map to off, aperture and on. Mode 0 and any other value show the automatic
// message.
int drawing_message(int mode) {
    switch (mode) {
        case 1:
            return kMsgDrawingControlOff;
        case 2:
            return kMsgDrawingControlAperture;
        case 3:
            return kMsgDrawingControlOn;
        default:
            return kMsgDrawingControlAuto;
    }
}

// Prints label if it is given, otherwise message. An inactive row gets the inactive mark before
// its label, and its button carries the inactive bit.
void switch_row(const char* label, int message, int field, bool active, bool on) {
    const int n = small_surface_sheets_current_index();
    if (!active) special_sheet_inactive_mark();
    if (label != nullptr) {
        sheet_text(label);
    } else {
        sheet_label(message);
    }
    button(field, n, active);
    special_sheet_yes_no(on);
    newline();
}

// Offers the surface's current mode as the parameter's default. A nonzero result from the prompt
// is returned as is.
int drawing_control_prompt() {
    SurfaceRecord& s = small_surface_sheets_current();
    const ArgCell offered = int_cell(s.drawing_mode);
    set_param_default(kParamDrawingControl, &offered);
    ArgCell answer{};
    if (const int rc = prompt_param(kParamDrawingControl, &answer); rc != 0) return rc;
    const int mode = int_in_cell(answer);
    // A value outside 0 to 3 is reported and leaves the mode unchanged. The 0 returned lets
    // options_button redraw as usual.
    if (mode < 0 || mode > 3) {
        status_msg(kMsgDrawingControlRefused, mode);
        return 0;
    }
    s.drawing_mode = static_cast<std::uint8_t>(mode);
    // A drawing reaches the image surface only when the drawing conditions say so.
    if (small_surface_sheets_current_index() == lens_data().image_surface && mode == 3 &&
        lens_data().drawing_conditions != nullptr) {
        // Only mode 3 on the image surface touches dlrs; other modes leave the drawing conditions
        // as they are.
        lens_data().drawing_conditions->dlrs = 3;
    }
    return 0;
}

// --- perfect lens ---------------------------------------------------------------------------

void drop_perfect_lens(int n) {
    // Takes a surface number, so kPerfectLensKind can drop the record from any surface, not just
    // the current one.
    SurfaceRecord& s = surface(n);
    mem_free(s.perfect_lens);
    s.perfect_lens = nullptr;
}

void free_perfect_lens() {
    drop_perfect_lens(small_surface_sheets_current_index());
}

// Its snapshot is the focal length and then the magnification.
const SpecialRecordKind kPerfectLensKind{
    [](const SurfaceRecord& s) { return s.perfect_lens != nullptr; },
    [](const SurfaceRecord& s, std::vector<double>& out) {
        out = {s.perfect_lens->focal_length, s.perfect_lens->magnification};
    },
    drop_perfect_lens,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    special_record_held<&SurfaceRecord::perfect_lens>,
};

}  // namespace

SmallSurfaceSheetsState& small_surface_sheets_state() {
    return g_small_surface_sheets_sheets;
}

// Each kit goes through sheet_release_copy before the whole state, toric_mode and print pointers
// included, is set back to its defaults.
void reset_small_surface_sheets() {
    for (SheetKit* kit :
         {&g_small_surface_sheets_sheets.coordinates, &g_small_surface_sheets_sheets.note,
          &g_small_surface_sheets_sheets.conic, &g_small_surface_sheets_sheets.options,
          &g_small_surface_sheets_sheets.grating, &g_small_surface_sheets_sheets.perfect_lens}) {
        sheet_release_copy(*kit, 0);
    }
    g_small_surface_sheets_sheets = SmallSurfaceSheetsState{};
}

// --- coordinates ----------------------------------------------------------------------------

void print_coordinates_sheet() {
    // The title and heading are printed even when the surface has no decentre. The sheet then
    // shows nothing else.
    const int n = small_surface_sheets_current_index();
    SurfaceRecord& s = small_surface_sheets_current();
    sheet_set_title(-kHelpTopicCoordinatesSheet, kMsgCoordinatesTitle);
    print_sheet_surface_heading();
    if (s.decentre == nullptr) return;
    DecentreRecord& d = *s.decentre;

    sheet_label(kMsgTiltModeLabel);
    // A negative tilt_mode means tilts first, anything else decentres first.
    const int mode = d.tilt_mode < 0 ? kMsgTiltModeTiltsFirst : kMsgTiltModeDecentresFirst;
    // A picked-up decentre shows its order as a plain label, so the order cannot be switched.
    if (!picked_up(d)) {
        sheet_button_msg(kGridKindButton | kCmdDtL, n, mode);
    } else {
        sheet_label(mode);
    }
    newline();

    sheet_label(kMsgDecentresLabel);
    newline();
    const double shifts[3] = {d.dcx, d.dcy, d.dcz};
    decentre_row(d, kCmdDcxL, shifts);
    sheet_label(kMsgTiltsLabel);
    newline();
    const double tilts[3] = {d.tla, d.tlb, d.tlc};
    decentre_row(d, kCmdTlaL, tilts);

    sheet_label(kMsgDecentrePickupLabel);
    text_spaces(5);
    // Surface 0 and later nonsequential group members cannot pick up. Printing clears their pickup
    // fields, so the print itself changes the data.
    const bool no_pickup_here = n == 0 || later_group_member(s);
    if (no_pickup_here) {
        d.pickup_negated = 0;
        d.pickup_source = 0;
    } else {
        button(kFieldDecentrePickup, n, true);
    }
    // pickup_negated below 0 is tested first, so a negated pickup with a source reads as negated,
    // not plain.
    sheet_label(d.pickup_negated < 0 ? kMsgDecentrePickupNegated
                : picked_up(d)       ? kMsgDecentrePickupPlain
                                     : kMsgDecentrePickupNone);
    if (picked_up(d)) {
        sheet_label(kMsgDecentrePickupSource);
        text_printf("%3d", static_cast<int>(d.pickup_source));
    }
    newline();

    sheet_label(kMsgBendLabel);
    text_spaces(3);
    // A bend needs a surface from 2 up to just before the image surface, outside a nonsequential
    // group, decentres first and no coordinate return. For example, surface 1 never gets one.
    const bool bend_allowed = n >= 2 && n < lens_data().image_surface &&
                              !in_nonsequential_group(s) && d.tilt_mode > 0 &&
                              s.return_coordinates == nullptr;
    // The print clears a bend wherever it is not allowed, including one set by the bend button.
    if (!bend_allowed) s.bend = 0;
    if (bend_allowed) button(kFieldBend, n, true);
    special_sheet_yes_no(s.bend != 0);
    newline();

    const bool group_ok = !in_nonsequential_group(s) || s.group_role == kRoleLast;
    // A return needs no bend, a surface from 1 up to the image surface's neighbour, and, in a
    // nonsequential group, the last member only.
    const bool return_allowed = group_ok && s.bend == 0 && n >= 1 && n != lens_data().image_surface;
    if (!return_allowed) {
        // Where a return is not allowed, the print frees any existing return record.
        mem_free(s.return_coordinates);
        s.return_coordinates = nullptr;
        special_sheet_inactive_mark();
    }
    text_printf("%s ", "Coordinate return:");
    // The return button uses index 0, while its number cell below uses the surface number.
    button(kCmdRcoL, 0, return_allowed);
    if (s.return_coordinates != nullptr) {
        const int back_to = s.return_coordinates->pickup_source;
        text_printf(" %s ", "Yes");
        text_printf("   %s  ", "Return to surface:");
        sheet_int_cell(kCmdRcoL, n, back_to, 3);
        // A return to the surface itself is labelled as untilted coordinates.
        if (back_to == n) text_printf(" %s", "(untilted coordinates)");
    } else {
        text_printf(" %s ", " No");
    }
    newline();

    sheet_button_msg(kGridKindButton | kFieldCoordinatesDelete, 0, kMsgCoordinatesDelete);
    newline();
}

namespace {

// A false from special_sheet_begin ends the opening quietly. The kind is marked before
// ensure_decentre_record makes any missing record, and its nonzero result is returned before lens
// set-up.
int coordinates_opening() {
    SheetKit& kit = g_small_surface_sheets_sheets.coordinates;
    if (!special_sheet_begin(kit, small_surface_sheets_current().decentre != nullptr)) return 0;
    special_sheet_mark(kit, kCoordinatesKind);
    if (const int made = ensure_decentre_record(small_surface_sheets_current_index()); made != 0)
        return made;
    lens_setup_or_error();
    special_sheet_offered(kit);
    return 0;
}

// The return cell gets text only on the current surface's row. Shift and tilt cells take
// get_lens_value for the row the event names.
int coordinates_cell_text(GridEvent& event) {
    const int n = small_surface_sheets_current_index();
    const int field = small_surface_sheets_field_of(event);
    if (field == kCmdRcoL && event.first_index == n) {
        char t[16];
        std::snprintf(t, sizeof t, "%d", get_lens_int_value(kCmdRcoL, n));
        sheet_edit_text(event, t);
    } else if (field >= kCmdDcxL && field <= kCmdTlcL) {
        special_sheet_number_text(event, get_lens_value(field, event.first_index));
    }
    return 0;
}

// While the decentre is picked up, edits are refused with a message box and nothing changes.
int coordinates_edited(const GridEvent& event) {
    const DecentreRecord* d = small_surface_sheets_current().decentre;
    if (d != nullptr && picked_up(*d)) {
        msg_box(kMsgDecentrePickedUp);
        return 0;
    }
    return coordinates_after_change(coordinates_value(event));
}

const SheetEvents kCoordinatesEvents = special_sheet_events({
    .opening = coordinates_opening,
    .cell_text = coordinates_cell_text,
    .edited = coordinates_edited,
    .activated =
        [](const GridEvent& event) {
            return coordinates_after_change(
                coordinates_button(small_surface_sheets_field_of(event)));
        },
    .typed =
        [](const char*, const GridEvent& event) {
            return typed_line(g_small_surface_sheets_sheets.coordinates, event,
                              [] { return small_surface_sheets_current().decentre == nullptr; });
        },
    .closing =
        [](int end_mode) {
            return special_sheet_end(g_small_surface_sheets_sheets.coordinates, end_mode);
        },
});

}  // namespace

// The printer is stored on every event before dispatch, so the kit always prints this sheet.
int coordinates_sheet_event(GridEvent& event) {
    g_small_surface_sheets_sheets.coordinates.print = print_coordinates_sheet;
    return sheet_dispatch(g_small_surface_sheets_sheets.coordinates, kCoordinatesEvents, event);
}

// --- surface note ---------------------------------------------------------------------------

void print_surface_note_sheet() {
    // The note is written left-justified in a field of 80, cut at 80 and at the buffer's
    // kNoteLength. A missing note shows as blanks.
    const SurfaceRecord& s = small_surface_sheets_current();
    sheet_set_title(-kHelpTopicSurfaceNoteSheet, kMsgSurfaceNoteTitle);
    print_sheet_surface_heading();
    sheet_label(kMsgSurfaceNoteLabel);
    newline();
    text_hotspot(kGridKindText | kCmdNotL, small_surface_sheets_current_index());
    char padded[kNoteLength + 1];
    std::snprintf(padded, sizeof padded, "%-80.80s", s.note != nullptr ? s.note : "");
    sheet_text(padded);
    newline();
    sheet_button_msg(kGridKindButton | kFieldNoteDelete, 0, kMsgSurfaceNoteDelete);
    newline();
}

namespace {

// Only the note cell counts. A failed set_note returns its code without marking the sheet changed.
int note_edited(const GridEvent& event) {
    if (small_surface_sheets_field_of(event) != kCmdNotL) return 0;
    if (const int set = set_note(sheet_event_text(event)); set != 0) return set;
    g_small_surface_sheets_sheets.note.changed = true;
    return sheet_after_change(g_small_surface_sheets_sheets.note);
}

// An emptied note goes as the sheet is left, whatever the end.
int note_closing(int end_mode) {
    const SurfaceRecord& s = small_surface_sheets_current();
    // An emptied note is freed as the sheet closes, whatever the end mode, unless the lens itself
    // is gone.
    if (s.note != nullptr && s.note[0] == '\0' && !special_sheet_lens_gone()) free_note();
    return sheet_close(g_small_surface_sheets_sheets.note, end_mode);
}

const SheetEvents kNoteEvents = special_sheet_events({
    .opening =
        [] {
            // The result of special_sheet_begin is not used here; the sheet opens whether or not a
            // note exists.
            if (!special_sheet_follow_surface(g_small_surface_sheets_sheets.note)) return 0;
            special_sheet_begin(g_small_surface_sheets_sheets.note,
                                small_surface_sheets_current().note != nullptr);
            return 0;
        },
    .cell_text =
        [](GridEvent& event) {
            // With no note, the event's text is left as it is.
            if (small_surface_sheets_field_of(event) == kCmdNotL &&
                small_surface_sheets_current().note != nullptr) {
                sheet_edit_text(event, small_surface_sheets_current().note);
            }
            return 0;
        },
    .edited = note_edited,
    .activated =
        [](const GridEvent& event) {
            // Any other activation is ignored. Delete frees the note, marks the sheet changed and
            // ends the level.
            if (small_surface_sheets_field_of(event) != kFieldNoteDelete) return 0;
            free_note();
            g_small_surface_sheets_sheets.note.changed = true;
            return special_sheet_record_gone();
        },
    .typed =
        [](const char*, const GridEvent& event) {
            return typed_line(g_small_surface_sheets_sheets.note, event, nullptr);
        },
    .closing = note_closing,
});

}  // namespace

int surface_note_sheet_event(GridEvent& event) {
    g_small_surface_sheets_sheets.note.print = print_surface_note_sheet;
    return sheet_dispatch(g_small_surface_sheets_sheets.note, kNoteEvents, event);
}

// --- conic and toric ------------------------------------------------------------------------

void print_conic_toric_sheet() {
    const int n = small_surface_sheets_current_index();
    const SurfaceRecord& s = small_surface_sheets_current();
    sheet_set_title(-kHelpTopicConicToricSheet, kMsgConicToricTitle);
    print_sheet_surface_heading();
    text_printf("%s  ", "Conic constant:    ");
    sheet_number_cell(kCmdCcL, n, s.conic);
    newline();
    sheet_label(kMsgConicFormLabel);
    // The form label follows the constant, for example prolate for -0.5.
    sheet_label(conic_form_message(s.conic));
    newline();
    newline();

    sheet_label(kMsgSectionLabel);
    const int on = section_choice(s);
    const bool special_curvature = s.curvature_kind == kCurvatureKindSpecial;
    const int toric_label =
        asphere_kind(s) == kAsphereBiconic ? kMsgSectionBiconic : kMsgSectionToric;
    const struct {
        int field;
        int message;
    } radios[3] = {{kFieldSectionRotational, kMsgSectionRotational},
                   {kFieldSectionCylinder, kMsgSectionCylinder},
                   {kFieldSectionToric, toric_label}};
    for (int k = 0; k < 3; ++k) {
        // With the special curvature kind, every radio but the one that is on is written inactive.
        const int inactive = k != on && special_curvature ? kSmallSurfaceSheetsInactive : 0;
        sheet_radio(radios[k].field | inactive, k == on, radios[k].message, n);
        text_spaces(2);
    }
    newline();
    const int kind = asphere_kind(s);
    // The X-Z label is used for toric-x and biconic aspheres; every other kind gets the toric
    // curvature label.
    text_printf("%s  ", kind == kAsphereToricX || kind == kAsphereBiconic ? "X-Z curvature:     "
                                                                          : "Toric curvature:   ");
    // Editable only when the toric radio is on and the curvature kind is not special.
    number_cell(kCmdCvxL, n, s.x_curvature, on == 2 && !special_curvature);
    newline();
}

namespace {

int conic_opening() {
    SheetKit& kit = g_small_surface_sheets_sheets.conic;
    if (!special_sheet_follow_surface(kit)) return 0;
    const SurfaceRecord& s = small_surface_sheets_current();
    // toric_mode is worked out again only when the kit is not kept, so a kept sheet keeps the
    // user's choice. For example, toric 1 with x_curvature 0 and a biconic asphere gives true.
    if (!kit.kept)
        g_small_surface_sheets_sheets.toric_mode =
            s.toric != 0 && (s.x_curvature != 0.0 || toric_asphere(s));
    return 0;
}

// Rotational removes the toric and any toric asphere. Cylinder sets the toric curvature to 0 and
// drops a toric asphere. Toric zeroes the curvature only when switching from another radio, then
// sets toric_mode so section_choice keeps returning 2.
int conic_radio(const GridEvent& event) {
    const int n = small_surface_sheets_current_index();
    SurfaceRecord& s = small_surface_sheets_current();
    switch (small_surface_sheets_field_of(event)) {
        case kFieldSectionRotational:
            remove_toric(n);
            g_small_surface_sheets_sheets.toric_mode = false;
            free_toric_asphere(s);
            break;
        case kFieldSectionCylinder:
            set_toric_curvature(n, 0.0);
            g_small_surface_sheets_sheets.toric_mode = false;
            free_toric_asphere(s);
            break;
        case kFieldSectionToric:
            if (!g_small_surface_sheets_sheets.toric_mode) set_toric_curvature(n, 0.0);
            g_small_surface_sheets_sheets.toric_mode = true;
            break;
        default:
            return 0;
    }
    return sheet_after_change(g_small_surface_sheets_sheets.conic);
}

// Non-number values are ignored. A setter's nonzero code is returned without a redraw.
int conic_edited(const GridEvent& event) {
    const int n = small_surface_sheets_current_index();
    if (!small_surface_sheets_event_is_number(event)) return 0;
    if (small_surface_sheets_field_of(event) == kCmdCcL) {
        if (const int rc = set_conic_constant(n, small_surface_sheets_event_number(event)); rc != 0)
            return rc;
    } else if (small_surface_sheets_field_of(event) == kCmdCvxL) {
        if (const int rc = set_toric_curvature(n, small_surface_sheets_event_number(event));
            rc != 0)
            return rc;
    } else {
        return 0;
    }
    return sheet_after_change(g_small_surface_sheets_sheets.conic);
}

const SheetEvents kConicEvents = special_sheet_events({
    .opening = conic_opening,
    .cell_text =
        [](GridEvent& event) {
            const int field = small_surface_sheets_field_of(event);
            if (field == kCmdCcL || field == kCmdCvxL) {
                special_sheet_number_text(event, get_lens_value(field, event.first_index));
            }
            return 0;
        },
    .edited = conic_edited,
    .activated = conic_radio,
    .typed =
        [](const char*, const GridEvent& event) {
            return typed_line(g_small_surface_sheets_sheets.conic, event, nullptr);
        },
});

}  // namespace

int conic_toric_sheet_event(GridEvent& event) {
    g_small_surface_sheets_sheets.conic.print = print_conic_toric_sheet;
    return sheet_dispatch(g_small_surface_sheets_sheets.conic, kConicEvents, event);
}

// --- surface options ------------------------------------------------------------------------

void print_surface_options_sheet() {
    // Base curvature and base conic are editable only when the Fresnel row is offered and Fresnel
    // is on.
    const int n = small_surface_sheets_current_index();
    const SurfaceRecord& s = small_surface_sheets_current();
    sheet_set_title(-kHelpTopicSurfaceOptionsSheet, kMsgSurfaceOptionsTitle);
    print_sheet_surface_heading();
    const bool foreign = foreign_surface(s);
    const bool fresnel = fresnel_active(n);
    switch_row("Fresnel surface:    ", 0, kCmdFrnL, fresnel, s.fresnel != 0);

    const bool base = fresnel && s.fresnel != 0;
    if (!base) special_sheet_inactive_mark();
    text_printf("  %s ", " Base curvature: ");
    number_cell(kCmdFcvL, n, s.fresnel_curvature, base);
    text_printf("  %s ", " Base conic constant: ");
    number_cell(kCmdFccL, n, s.fresnel_conic, base);
    newline();

    // Offered on any surface but 0 that is neither foreign nor a later group member; the image
    // surface counts.
    switch_row("Alternate surface intersection:      ", 0, kCmdAsiL,
               !later_group_member(s) && !foreign && n != 0, s.alternate_intersection != 0);
    switch_row(nullptr, kMsgTirLabel, kCmdTirL, fresnel, s.tir_only != 0);
    // A rod also needs the surface to have no grin record.
    switch_row(nullptr, kMsgRodLabel, kCmdRodL, fresnel && s.grin == nullptr, s.rod != 0);

    sheet_label(kMsgDrawingControlLabel);
    sheet_button_msg(kGridKindButton | kCmdDrwL, 0, drawing_message(s.drawing_mode));
    newline();

    sheet_label(kMsgExpansionLabel);
    sheet_number_cell(kCmdTceL, n, s.medium_tce);
    sheet_label(kMsgExpansionUnit);
    newline();
}

namespace {

// The three number cells read get_lens_value on the current surface. Any other non-button cell on
// the current row gets integer text from get_lens_int_value.
int options_cell_text(GridEvent& event) {
    const int n = small_surface_sheets_current_index();
    const int field = small_surface_sheets_field_of(event);
    if (field == kCmdTceL || field == kCmdFcvL || field == kCmdFccL) {
        special_sheet_number_text(event, get_lens_value(field, n));
    } else if (event.first_index == n && grid_entry_kind(event.field) != kGridKindButton) {
        char t[16];
        std::snprintf(t, sizeof t, "%d", get_lens_int_value(field, n));
        sheet_edit_text(event, t);
    }
    return 0;
}

// Each toggle repeats the print's active test, so a click on an inactive button changes nothing
// but still redraws.
int options_button(const GridEvent& event) {
    const int n = small_surface_sheets_current_index();
    SurfaceRecord& s = small_surface_sheets_current();
    const bool fresnel = fresnel_active(n);
    switch (small_surface_sheets_field_of(event)) {
        case kCmdFrnL:
            if (fresnel) s.fresnel = s.fresnel != 0 ? 0 : 1;
            break;
        case kCmdAsiL:
            if (!later_group_member(s) && !foreign_surface(s) && n != 0) {
                s.alternate_intersection = s.alternate_intersection != 0 ? 0 : 1;
            }
            break;
        case kCmdTirL:
            if (fresnel) s.tir_only = s.tir_only != 0 ? 0 : 1;
            break;
        case kCmdRodL:
            if (fresnel && s.grin == nullptr) s.rod = s.rod != 0 ? 0 : 1;
            break;
        case kCmdDrwL:
            // A nonzero prompt result is returned without a redraw.
            if (const int asked = drawing_control_prompt(); asked != 0) return asked;
            break;
        default:
            return 0;
    }
    return sheet_after_change(g_small_surface_sheets_sheets.options);
}

// The expansion coefficient goes through set_medium_tce. The Fresnel base values are stored
// directly, even when Fresnel is off.
int options_edited(const GridEvent& event) {
    SurfaceRecord& s = small_surface_sheets_current();
    if (!small_surface_sheets_event_is_number(event)) return 0;
    const double v = small_surface_sheets_event_number(event);
    switch (small_surface_sheets_field_of(event)) {
        case kCmdTceL:
            if (const int rc = set_medium_tce(small_surface_sheets_current_index(), v); rc != 0)
                return rc;
            break;
        case kCmdFcvL:
            s.fresnel_curvature = v;
            break;
        case kCmdFccL:
            s.fresnel_conic = v;
            break;
        default:
            return 0;
    }
    return sheet_after_change(g_small_surface_sheets_sheets.options);
}

const SheetEvents kOptionsEvents = special_sheet_events({
    .opening =
        [] {
            special_sheet_follow_surface(g_small_surface_sheets_sheets.options);
            return 0;
        },
    .cell_text = options_cell_text,
    .edited = options_edited,
    .activated = options_button,
    .typed =
        [](const char*, const GridEvent& event) {
            return typed_line(g_small_surface_sheets_sheets.options, event, nullptr);
        },
});

}  // namespace

int surface_options_sheet_event(GridEvent& event) {
    g_small_surface_sheets_sheets.options.print = print_surface_options_sheet;
    return sheet_dispatch(g_small_surface_sheets_sheets.options, kOptionsEvents, event);
}

// --- grating --------------------------------------------------------------------------------

void print_grating_sheet() {
    const int n = small_surface_sheets_current_index();
    const SurfaceRecord& s = small_surface_sheets_current();
    // On the image surface both grating cells are inactive.
    const bool active = n != lens_data().image_surface;
    sheet_set_title(-kHelpTopicGratingSheet, kMsgGratingTitle);
    print_sheet_surface_heading();
    text_printf("%s          ", "Grating order:  ");
    sheet_int_cell((active ? 0 : kSmallSurfaceSheetsInactive) | kCmdGorL, n, s.diffraction_order,
                   3);
    newline();
    text_printf("%s  ", "Grating spacing:");
    number_cell(kCmdGspL, n, s.grating_spacing, active);
    newline();
}

namespace {

// Spacing text comes straight from the record. Order text is given only on the current surface's
// row.
int grating_cell_text(GridEvent& event) {
    const int n = small_surface_sheets_current_index();
    if (small_surface_sheets_field_of(event) == kCmdGspL) {
        special_sheet_number_text(event, small_surface_sheets_current().grating_spacing);
    } else if (small_surface_sheets_field_of(event) == kCmdGorL && event.first_index == n) {
        char t[16];
        std::snprintf(t, sizeof t, "%d", get_lens_int_value(kCmdGorL, n));
        sheet_edit_text(event, t);
    }
    return 0;
}

int grating_edited(const GridEvent& event) {
    SurfaceRecord& s = small_surface_sheets_current();
    // Edits on the image surface are ignored, matching the inactive cells the print writes there.
    if (!small_surface_sheets_event_is_number(event) ||
        small_surface_sheets_current_index() == lens_data().image_surface)
        return 0;
    if (small_surface_sheets_field_of(event) == kCmdGorL) {
        // The cast truncates toward zero: 2.9 gives 2 and -1.5 gives -1.
        s.diffraction_order = static_cast<std::int32_t>(small_surface_sheets_event_number(event));
    } else if (small_surface_sheets_field_of(event) == kCmdGspL) {
        s.grating_spacing = small_surface_sheets_event_number(event);
    } else {
        return 0;
    }
    return sheet_after_change(g_small_surface_sheets_sheets.grating);
}

// The table has no activated handler; the grating sheet writes no buttons.
const SheetEvents kGratingEvents = special_sheet_events({
    .opening =
        [] {
            special_sheet_follow_surface(g_small_surface_sheets_sheets.grating);
            return 0;
        },
    .cell_text = grating_cell_text,
    .edited = grating_edited,
    .typed =
        [](const char*, const GridEvent& event) {
            return typed_line(g_small_surface_sheets_sheets.grating, event, nullptr);
        },
});

}  // namespace

int grating_sheet_event(GridEvent& event) {
    g_small_surface_sheets_sheets.grating.print = print_grating_sheet;
    return sheet_dispatch(g_small_surface_sheets_sheets.grating, kGratingEvents, event);
}

// --- perfect lens ---------------------------------------------------------------------------

void print_perfect_lens_sheet() {
    const int n = small_surface_sheets_current_index();
    const SurfaceRecord& s = small_surface_sheets_current();
    sheet_set_title(-kHelpTopicPerfectLensSheet, kMsgPerfectLensTitle);
    print_sheet_surface_heading();
    // With no record, only the title and heading appear.
    if (s.perfect_lens == nullptr) return;
    sheet_label(kMsgPerfectLensFocal);
    sheet_number_cell(kCmdPflL, n, s.perfect_lens->focal_length);
    newline();
    sheet_label(kMsgPerfectLensMagnification);
    sheet_number_cell(kCmdPfmL, n, s.perfect_lens->magnification);
    newline();
    newline();
    sheet_button_msg(kGridKindButton | kFieldPerfectLensDelete, 0, kMsgPerfectLensDelete);
    newline();
}

namespace {

int perfect_lens_opening() {
    SheetKit& kit = g_small_surface_sheets_sheets.perfect_lens;
    // Shown again, the sheet may go back to the surface its record is on: the surface is taken
    // after.
    if (!special_sheet_begin(kit, small_surface_sheets_current().perfect_lens != nullptr)) return 0;
    SurfaceRecord& s = small_surface_sheets_current();
    special_sheet_mark(kit, kPerfectLensKind);
    // A missing record is made zeroed, the surface's curvature data is set with zero arguments,
    // and the lens is set up again. Failure to allocate returns kMsgOutOfMemory before anything
    // changes.
    if (s.perfect_lens == nullptr) {
        auto* p = alloc_array_of<PerfectLensRecord>(1);
        if (p == nullptr) return kMsgOutOfMemory;
        *p = {};
        s.perfect_lens = p;
        set_curvature_data(small_surface_sheets_current_index(), 0, 0, 0.0, 0.0);
        lens_setup_or_error();
    }
    special_sheet_offered(kit);
    return 0;
}

int perfect_lens_cell_text(GridEvent& event) {
    const SurfaceRecord& s = small_surface_sheets_current();
    const int field = small_surface_sheets_field_of(event);
    // Both cells get text only while the record exists.
    if ((field == kCmdPflL || field == kCmdPfmL) && s.perfect_lens != nullptr) {
        special_sheet_number_text(event, field == kCmdPflL ? s.perfect_lens->focal_length
                                                           : s.perfect_lens->magnification);
    }
    return 0;
}

int perfect_lens_edited(const GridEvent& event) {
    SurfaceRecord& s = small_surface_sheets_current();
    // Values are written straight into the record, with no range check.
    if (s.perfect_lens == nullptr || !small_surface_sheets_event_is_number(event)) return 0;
    if (small_surface_sheets_field_of(event) == kCmdPflL) {
        s.perfect_lens->focal_length = small_surface_sheets_event_number(event);
    } else if (small_surface_sheets_field_of(event) == kCmdPfmL) {
        s.perfect_lens->magnification = small_surface_sheets_event_number(event);
    } else {
        return 0;
    }
    return sheet_after_change(g_small_surface_sheets_sheets.perfect_lens);
}

const SheetEvents kPerfectLensEvents = special_sheet_events({
    .opening = perfect_lens_opening,
    .cell_text = perfect_lens_cell_text,
    .edited = perfect_lens_edited,
    .activated =
        [](const GridEvent&) {
            // The field is not checked here, since the delete button is the only button this sheet
            // writes.
            free_perfect_lens();
            return special_sheet_record_gone();
        },
    .typed =
        [](const char*, const GridEvent& event) {
            // A typed line that removes the perfect-lens record ends the level, like the delete
            // button.
            return typed_line(g_small_surface_sheets_sheets.perfect_lens, event, [] {
                return small_surface_sheets_current().perfect_lens == nullptr;
            });
        },
    .closing =
        [](int end_mode) {
            return special_sheet_end(g_small_surface_sheets_sheets.perfect_lens, end_mode);
        },
});

}  // namespace

// Stores the printer and then dispatches, as the other sheets do.
int perfect_lens_sheet_event(GridEvent& event) {
    g_small_surface_sheets_sheets.perfect_lens.print = print_perfect_lens_sheet;
    return sheet_dispatch(g_small_surface_sheets_sheets.perfect_lens, kPerfectLensEvents, event);
}
