/*
 * Drives the tolerance spreadsheet, a grid level with one row for each surface from 1 to the image
 * surface, followed by the test wavelength and notes. Each surface is printed on one line, or
 * split over two when the head text is wider than the window. A SheetKit and a table of event
 * handlers route grid events through sheet_dispatch. Cell status offers a value for editing and
 * says whether it was given, held or defaulted. Edits and typed lines are rerun as update commands
 * before the sheet is rewritten. Copy, cut and paste move whole SurfaceTolerances records through
 * a clipboard held in the sheet's state, and cutting or pasting a surface clears its tolerance
 * results.
 */
#include "optimise/tolerance_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/lens_items.h"
#include "optimise/tolerance_items.h"
#include "optimise/tolerance_table.h"
#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/dispatch.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "ui/grid_cells.h"
#include "ui/grid_control.h"
#include "ui/sheet_kit.h"
#include "ui/text_area.h"

namespace {

// Head lines in the one-line layout; the two-line layout uses twice this.
constexpr int kToleranceSheetHeaderRows = 1;
constexpr int kToleranceSheetRowsBesideSurfaces = 7;

int tolerance_sheet_level_rows();

// The kit ties the sheet to its revert message, printer, state flag and row count, and the layout
// flag decides both the rows and the printing.
struct ToleranceSheetState {
    SheetKit kit{.revert_message = kMsgToleranceSheetRevertCopy,
                 .print = fill_tolerance_sheet,
                 .state_flag = kFlagToleranceSheet,
                 .rows = tolerance_sheet_level_rows};
    std::vector<SurfaceTolerances> clipboard;  // whole records, values and switches
    bool two_lines = false;  // two lines a surface (chosen on tolerance_sheet_opening)
};

ToleranceSheetState& tolerance_sheet_state() {
    static ToleranceSheetState s;
    return s;
}

const platform::StateReset tolerance_sheet_state_reset{
    "optimise/tolerance_sheet", reset_tolerance_sheet, platform::ResetLayer::feature};

// The image surface is the last row of the sheet and also the upper bound of every surface range
// checked here.
int tolerance_sheet_image_surface() {
    return lens_data().image_surface;
}

// The one-line layout where the sheet's lines hold a surface's line whole (the writer cuts
// lines at the window's line width, the sheet's text area at its columns), else two lines a
// surface. A sheet shown again after a level above it keeps its layout.
bool wants_two_lines() {
    int width = text_window_width(platform::kWindowSpreadsheet);
    if (const TextArea* area = textarea(kSheetArea); area != nullptr) {
        width = std::min(width, area->columns);
    }
    const char* head = msg_text(kMsgToleranceSheetHead);
    const std::size_t needed = head != nullptr ? std::strlen(head) : 0;
    // For example, a window 120 wide with a text area of 100 columns and a 110-character head
    // gives 100 < 110, so two lines are used. A negative width counts as 0, and a missing head
    // never forces two lines.
    return static_cast<std::size_t>(std::max(width, 0)) < needed;
}

// Beside the surfaces' lines: the head (a line more in two lines), the test wavelength, the
// notes below.
int rows_for(bool two_lines) {
    // For example, image surface 10 gives 2·10+7+1 = 28 rows in two lines and 10+7 = 17 on one.
    if (two_lines)
        return 2 * tolerance_sheet_image_surface() + kToleranceSheetRowsBesideSurfaces + 1;
    return tolerance_sheet_image_surface() + kToleranceSheetRowsBesideSurfaces;
}

int tolerance_sheet_level_rows() {
    // Follows the layout fixed on opening, not the window's present width.
    return rows_for(tolerance_sheet_state().two_lines);
}

void separator() {
    write_output_text("|", false);
}

void tolerance_sheet_cell(int command, int s, bool may_default, const std::string& text) {
    // Marks the text that follows as a grid hotspot for this command and surface; may_default adds
    // the selectable bit to the command.
    text_hotspot(command | (may_default ? kGridKindSelectable : 0), s);
    write_output_text(text.c_str(), false);
}

void plain(const std::string& text) {
    write_output_text(text.c_str(), false);
}

// The sheet's columns after the surface number, in the printed table's order.
enum class Column {
    Radius,
    Rdt,
    Spt,
    Irt,
    Thick,
    Tht,
    Medium,
    Rnt,
    Dct,
    Tlt,
    Conic,
    Cct,
    Dzt,
    Vnt,
    Dxt,
    Tbt
};

constexpr Column kOneLine[] = {Column::Radius, Column::Rdt, Column::Spt,    Column::Irt,
                               Column::Thick,  Column::Tht, Column::Medium, Column::Rnt,
                               Column::Dct,    Column::Tlt, Column::Conic,  Column::Cct,
                               Column::Dzt,    Column::Vnt, Column::Dxt,    Column::Tbt};
// Two lines a surface keep the sheet within its window: the surface's shape, thickness and
// medium with their tolerances, then the conic, the positional tolerances and VNT.
constexpr Column kFirstLine[] = {Column::Radius, Column::Rdt, Column::Spt,    Column::Irt,
                                 Column::Thick,  Column::Tht, Column::Medium, Column::Rnt};
constexpr Column kSecondLine[] = {Column::Conic, Column::Cct, Column::Dzt, Column::Dct,
                                  Column::Dxt,   Column::Tlt, Column::Tbt, Column::Vnt};

struct RowData {
    int s;
    bool image;
    const SurfaceRecord& record;
    SurfaceTolerances shown;
    int angle_decimals;
};

// Writes one field. Radius, thickness, medium and conic are plain text. Tolerances are hotspots
// tied to their command and surface; RDT, CCT and DZT are the ones not marked selectable. Tilt
// fields use the sheet's angle decimals.
void column(const RowData& r, Column c) {
    const int s = r.s;
    const double* v = r.shown.values;
    const std::string blank(7, ' ');
    switch (c) {
        case Column::Radius:
            return plain(tolerance_field_text(
                r.record.curvature != 0.0 ? 1.0 / r.record.curvature : 0.0, 9, 4));
        case Column::Rdt:
            return tolerance_sheet_cell(kCmdRdtL, s, false, tolerance_field_text(v[kTolRdt], 6, 4));
        case Column::Spt:
            return tolerance_sheet_cell(
                kCmdSptL, s, true,
                tolerance_fringe_text(v[kTolSpt], tolerance_fringe_mark(s, kTolSpt, r.shown)));
        case Column::Irt:
            return tolerance_sheet_cell(
                kCmdIrtL, s, true,
                tolerance_fringe_text(v[kTolIrt], tolerance_fringe_mark(s, kTolIrt, r.shown)));
        case Column::Thick:
            return plain(tolerance_field_text(r.record.thickness, 8, 4));
        case Column::Tht:
            return tolerance_sheet_cell(kCmdThtL, s, true, tolerance_field_text(v[kTolTht], 6, 4));
        case Column::Medium:
            // On the image surface, medium, RNT, DZT and VNT print as blanks of the field's width
            // so the later columns stay aligned.
            return plain(r.image ? std::string(10, ' ') : tolerance_medium_text(s));
        case Column::Rnt:
            if (r.image) return plain(blank);
            return tolerance_sheet_cell(kCmdRntL, s, true, tolerance_field_text(v[kTolRnt], 6, 4));
        case Column::Dct:
            return tolerance_sheet_cell(kCmdDctL, s, true, tolerance_field_text(v[kTolDct], 6, 4));
        case Column::Tlt:
            return tolerance_sheet_cell(kCmdTltL, s, true,
                                        tolerance_field_text(v[kTolTlt], 6, r.angle_decimals));
        case Column::Conic:
            return plain(tolerance_field_text(r.record.conic, 9, 4));
        case Column::Cct:
            return tolerance_sheet_cell(kCmdCctL, s, false, tolerance_field_text(v[kTolCct], 6, 4));
        case Column::Dzt:
            if (r.image) return plain(blank);
            return tolerance_sheet_cell(kCmdDztL, s, false, tolerance_field_text(v[kTolDzt], 6, 4));
        case Column::Vnt:
            if (r.image) return plain(blank);
            return tolerance_sheet_cell(kCmdVntL, s, true, tolerance_field_text(v[kTolVnt], 6, 4));
        case Column::Dxt:
            return tolerance_sheet_cell(kCmdDxtL, s, true, tolerance_field_text(v[kTolDxt], 6, 4));
        case Column::Tbt:
            return tolerance_sheet_cell(kCmdTbtL, s, true,
                                        tolerance_field_text(v[kTolTbt], 6, r.angle_decimals));
    }
}

template <std::size_t N>
void columns(const RowData& r, const Column (&line)[N]) {
    for (const Column c : line) {
        separator();
        column(r, c);
    }
    text_newline();
}

void tolerance_sheet_surface_row(int s, const int* marks) {
    // record refers to the surface in place, while shown is a copy of the tolerances as displayed
    // under the given element marks.
    const RowData r{s, s == tolerance_sheet_image_surface(), surface(s),
                    surface_tolerances_shown(s, marks), tolerance_angle_decimals()};
    char number[16];
    // " %3d " always gives five characters for surfaces up to 999, for example "  12 ", which the
    // five spaces before the second line match.
    std::snprintf(number, sizeof number, " %3d ", s);
    text_hotspot(kGridKindRowSelector, s);
    write_output_text(number, false);
    if (!tolerance_sheet_state().two_lines) return columns(r, kOneLine);
    columns(r, kFirstLine);
    plain(std::string(5, ' '));
    columns(r, kSecondLine);
}

void tolerance_sheet_row_limits(int* lo, int* hi) {
    *lo = 1;
    *hi = tolerance_sheet_image_surface();
}

void clear_results(int s) {
    // Clears the result of every tolerance value at s, since any changed record invalidates all of
    // that surface's results.
    for (int k = 0; k < kToleranceCount; ++k) clear_tolerance_result(k, s);
}

// Copy keeps whole records, values and switches.
int tolerance_sheet_copy_rows(int first, int last) {
    // Copies go into a local vector first, so a failure midway returns kMsgOutOfMemory and leaves
    // the previous clipboard untouched.
    std::vector<SurfaceTolerances> copied;
    for (int s = first; s <= last; ++s) {
        SurfaceTolerances* t = ensure_surface_tolerances(s);
        if (t == nullptr) return kMsgOutOfMemory;
        copied.push_back(*t);
    }
    tolerance_sheet_state().clipboard = std::move(copied);
    return 0;
}

// Cut leaves the surfaces with reset records; every surface changed loses its results.
int tolerance_sheet_clear_rows(int first, int last) {
    for (int s = first; s <= last; ++s) {
        reset_surface_tolerances(s);
        clear_results(s);
    }
    return 0;
}

// Paste writes the records from the first selected surface on.
int tolerance_sheet_paste_rows(const GridEvent& event) {
    const std::vector<SurfaceTolerances>& clip = tolerance_sheet_state().clipboard;
    int first = 0;
    int last = 0;
    // Only the first selected row counts: a clipboard of 3 records pasted at surface 9 of 10
    // writes surfaces 9 and 10 and drops the third record. With no selected row, nothing happens.
    if (!sheet_selected_rows(event, 1, tolerance_sheet_image_surface(), &first, &last)) return 0;
    for (std::size_t i = 0; i < clip.size(); ++i) {
        const int s = first + static_cast<int>(i);
        if (s > tolerance_sheet_image_surface()) break;
        SurfaceTolerances* t = ensure_surface_tolerances(s);
        if (t == nullptr) return kMsgOutOfMemory;
        *t = clip[i];
        clear_results(s);
    }
    return 0;
}

int tolerance_sheet_cell_status(GridEvent& event) {
    const int command = event.field & kGridFieldIdMask;
    const int s = event.first_index;
    // The test wavelength field is offered with two decimals and no status message.
    if (command == kCmdTwlL) {
        char text[40];
        std::snprintf(text, sizeof text, "%s", format_number(lens_data().test_wavelength, 2, 0));
        sheet_edit_text(event, text);
        return 0;
    }
    const int k = tolerance_value_of_command(command);
    // Fields that are not tolerance commands, or surfaces outside 1..image, get no edit text.
    if (k < 0 || s < 1 || s > tolerance_sheet_image_surface()) return 0;
    const std::vector<int> marks = lens_element_marks();
    const SurfaceTolerances* own = surface(s).tolerances;
    // The value is the one shown after element marks, while the switch comes from the surface's
    // own record and is 0 when it has none.
    tolerance_cell_status(event, surface_tolerances_shown(s, marks.data()).values[k],
                          own != nullptr ? own->switches[k] : 0);
    return 0;
}

int tolerance_sheet_value_entered(const GridEvent& event) {
    const int command = event.field & kGridFieldIdMask;
    // Integer entries are widened to double, so both kinds go through the same command text.
    const double value = event.value_type == kArgInt ? event.value.i : event.value.d;
    const int s = event.first_index;
    const bool tolerance =
        tolerance_value_of_command(command) >= 0 && s >= 1 && s <= tolerance_sheet_image_surface();
    // An edit on any other field is dropped, and the sheet is simply redrawn.
    if (command != kCmdTwlL && !tolerance) return sheet_rewrite(tolerance_sheet_state().kit);
    // The test wavelength runs at surface 0; a failing command returns its code and skips the
    // redraw.
    const int rc = run_tolerance_command(command, command == kCmdTwlL ? 0 : s, value);
    if (rc != 0) return rc;
    return sheet_rewrite(tolerance_sheet_state().kit);
}

// A line typed into the sheet runs at the surface of the tolerance_sheet_cell it was typed into
// (the current surface without one), in update mode like a tolerance_sheet_cell's edit.
int tolerance_sheet_line_typed(const char* line, const GridEvent& event) {
    if (const int rc = sheet_run_update(line, event.first_index); rc != 0) return rc;
    return sheet_rewrite(tolerance_sheet_state().kit);
}

int tolerance_sheet_opening() {
    ToleranceSheetState& st = tolerance_sheet_state();
    // A kept kit reopens with the layout and clipboard it had; otherwise both are chosen afresh.
    if (!st.kit.kept) {
        st.clipboard.clear();
        st.two_lines = wants_two_lines();
    }
    // Every surface gets a tolerance record here, so a shortage of memory shows on opening rather
    // than midway through printing.
    for (int s = 1; s <= tolerance_sheet_image_surface(); ++s) {
        if (ensure_surface_tolerances(s) == nullptr) return kMsgOutOfMemory;
    }
    set_level_header_rows(st.two_lines ? 2 * kToleranceSheetHeaderRows : kToleranceSheetHeaderRows,
                          0, 0);
    return 0;
}

const SheetEvents kToleranceSheetEvents{
    .opening = tolerance_sheet_opening,
    .cell_text = tolerance_sheet_cell_status,
    .edited = tolerance_sheet_value_entered,
    .typed = tolerance_sheet_line_typed,
    .row_limits = tolerance_sheet_row_limits,
    .copy_rows = tolerance_sheet_copy_rows,
    .clear_rows = tolerance_sheet_clear_rows,
    .paste_rows = tolerance_sheet_paste_rows,
};

}  // namespace

int tolerance_value_of_command(int command) {
    // Relies on the commands from kCmdThtL to kCmdCabL running in the same order as the items from
    // kItemToleranceTht. For example, kCmdThtL+2 maps to item kItemToleranceTht+2, and anything
    // outside that range gives -1.
    if (command < kCmdThtL || command > kCmdCabL) return -1;
    return tolerance_value_of_item(kItemToleranceTht + (command - kCmdThtL));
}

int run_tolerance_command(int command, int s, double value) {
    char line[80];
    // Builds the same "keyword number" line a user could type, so a grid edit takes the ordinary
    // command path in update mode.
    std::snprintf(line, sizeof line, "%s %s", symbol_keyword(command), shortest_number_text(value));
    return sheet_run_update(line, s);
}

void tolerance_cell_status(GridEvent& event, double value, int switch_value) {
    char text[40];
    std::snprintf(text, sizeof text, "%s", shortest_number_text(value));
    sheet_edit_text(event, text);
    // A switch of 1 reports given, 2 reports held, and any other value reports default.
    status_msg(switch_value == 1   ? kMsgToleranceStatusGiven
               : switch_value == 2 ? kMsgToleranceStatusHeld
                                   : kMsgToleranceStatusDefault);
}

int cmd_open_tolerance_sheet() {
    // The initial row count uses the window at push time; opening then fixes the layout that the
    // level's rows follow.
    return sheet_push(tolerance_sheet_callback, rows_for(wants_two_lines()),
                      kMsgToleranceSheetStatus);
}

int tolerance_sheet_callback(GridEvent& event) {
    return sheet_dispatch(tolerance_sheet_state().kit, kToleranceSheetEvents, event);
}

void fill_tolerance_sheet() {
    sheet_set_title(-kHelpTopicToleranceSheet, kMsgToleranceSheetTitle);
    if (tolerance_sheet_state().two_lines) {
        for (int k = 0; k < 2; ++k) {
            plain(sheet_message_line(kMsgToleranceSheetHeadTwoLines, k));
            text_newline();
        }
    } else {
        sheet_label(kMsgToleranceSheetHead);
        text_newline();
    }
    // The marks are taken once, so every row and the class notes are worked out from the same
    // element marking.
    const std::vector<int> marks = lens_element_marks();
    bool class2 = false;
    bool class3 = false;
    for (int s = 1; s <= tolerance_sheet_image_surface(); ++s) {
        tolerance_sheet_surface_row(s, marks.data());
        const SurfaceTolerances t = surface_tolerances_shown(s, marks.data());
        for (const int k : {kTolSpt, kTolIrt}) {
            const char mark = tolerance_fringe_mark(s, k, t);
            // A note for a fringe class is printed only when some SPT or IRT field on the sheet
            // carries that class's mark.
            class2 = class2 || mark == '*';
            class3 = class3 || mark == '#';
        }
    }
    text_newline();
    sheet_label(kMsgToleranceSheetTestWavelength);
    // The wavelength cell sits at surface 0 and is not marked selectable.
    tolerance_sheet_cell(kCmdTwlL, 0, false, format_number(lens_data().test_wavelength, 2, 0));
    text_newline();
    if (class2) print_msg(kMsgToleranceMarkerClass2);
    if (class3) print_msg(kMsgToleranceMarkerClass3);
    print_tolerance_angle_note();
}

const std::vector<SurfaceTolerances>& tolerance_sheet_clipboard() {
    return tolerance_sheet_state().clipboard;
}

void reset_tolerance_sheet() {
    ToleranceSheetState& st = tolerance_sheet_state();
    // A fresh run holds no copy: the one this sheet counted goes.
    sheet_release_copy(st.kit, 0);
    // Replacing the whole state empties the clipboard and returns the layout to one line until the
    // next opening.
    st = ToleranceSheetState{};
}
