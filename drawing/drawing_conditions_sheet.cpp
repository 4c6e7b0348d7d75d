/*
 * Shows the current lens's drawing conditions as a grid and turns every edit into a DL command
 * line, which it runs before showing the sheet again. drawing_conditions_event hands each grid
 * event to sheet_dispatch with kEvents. cell_text offers a cell's value for editing, value_entered
 * checks a typed value and builds the command, picked handles the toggles and choices, and typed
 * runs a line as given. The sheet's only state is a SheetKit held in a function-local static,
 * which reset_drawing_conditions_sheet replaces when the registered state reset runs. Every
 * handler first checks that the lens has drawing conditions and, when it has none, only shows the
 * sheet again.
 */
#include "drawing/drawing_conditions_sheet.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "lens/lens_data.h"
#include "platform/state_reset.h"
#include "runtime/dispatch.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "ui/grid_cells.h"
#include "ui/sheet_kit.h"

namespace {

// The cells carry the numbers of the commands that set them; the ray-set toggles are 10 and 11.
constexpr int kCellFanAlongY = 10;
constexpr int kCellFanAlongX = 11;
// The cell number sits in the low twelve bits of an event's field; any higher bits, such as the
// kind bit that choice adds, are masked off before a cell is matched.
constexpr int kItemBits = 0x0fff;
// The rows above the ray-set rows: opening freezes this many header rows, and
// open_drawing_conditions_sheet adds them to the ray-set count when it sizes the level.
constexpr int kHeaderRows = 8;
// value_entered refuses rings or spokes outside -100 to 100 with a message naming both bounds.
constexpr int kRingLimit = 100;  // rings and spokes of the model, either sign

void print_sheet() {
    drawing_conditions_layout();
}

// kit is built with the revert-copy message and with print_sheet as the function that lays the
// sheet out again.
struct DrawingConditionsSheetState {
    SheetKit kit{kMsgDrawingConditionsRevertCopy, print_sheet};
};

DrawingConditionsSheetState& drawing_conditions_sheet_state() {
    static DrawingConditionsSheetState s;
    return s;
}

void reset_state() {
    reset_drawing_conditions_sheet();
}

const platform::StateReset drawing_conditions_sheet_state_reset{
    "drawing/drawing_conditions_sheet", reset_state, platform::ResetLayer::feature};

// This is null when the lens holds no drawing conditions.
DrawingConditions* drawing_conditions_sheet_conditions() {
    return lens_data().drawing_conditions;
}

void label(int message) {
    sheet_label(message);
}

// snprintf cuts the text to the 32-byte buffer rather than overrunning it.
void int_field(int cell, int index, int value, const char* format) {
    text_hotspot(cell, index);
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    write_output_text(text, false);
}

// " %2d ", "%3d " from 100, "%4d" from 1000.
void count_field(int cell, int index, int value) {
    // Each format is four characters wide for values below 10000, so the ray-set columns stay
    // aligned: 7 gives "  7 ", 250 gives "250 " and 1234 gives "1234".
    const char* format = value >= 1000 ? "%4d" : value >= 100 ? "%3d " : " %2d ";
    int_field(cell, index, value, format);
}

void end_line() {
    text_newline();
}

void choice(int cell, int shown) {
    text_hotspot(cell | kGridKindValueList, 0);
    sheet_label(shown);
}

// Index 0 is Off and index 1 is On, and only the one that matches the value is marked; picked
// reads index 1 as On.
void toggles(int cell, std::uint8_t value) {
    text_hotspot_msg(cell, 0, value == 0 ? 1 : 0, kMsgDrawingSheetOff);
    write_output_text(" ", false);
    text_hotspot_msg(cell, 1, value != 0 ? 1 : 0, kMsgDrawingSheetOn);
}

// Runs a DL command line with the sheet's update mode (no echo), then shows the sheet again.
int run_line(const std::string& line) {
    // A failed command is returned without a redraw, so the sheet keeps its old text.
    if (const int rc = sheet_run_update(line.c_str()); rc != 0) return rc;
    return sheet_rewrite(drawing_conditions_sheet_state().kit);
}

std::string number_text(double value) {
    return shortest_number_text(value);
}

// An unknown cell gets the empty string, which value_entered treats as a cell that cannot be
// edited.
std::string command_name(int cell) {
    switch (cell) {
        case kCmdDlidL:
            return "DLID";
        case kCmdDlfdL:
            return "DLFD";
        case kCmdDlxsL:
            return "DLXS";
        case kCmdDlysL:
            return "DLYS";
        case kCmdDlfsL:
            return "DLFS";
        case kCmdDllsL:
            return "DLLS";
        case kCmdDlvaL:
            return "DLVA";
        case kCmdDlhaL:
            return "DLHA";
        case kCmdDlapL:
            return "DLAP";
        case kCmdDlriL:
            return "DLRI";
        case kCmdDlnfL:
            return "DLNF";
        case kCmdDlspL:
            return "DLSP";
        case kCmdDlrsL:
            return "DLRS";
        case kCmdDlfpL:
            return "DLFP";
        case kCmdDlxfL:
            return "DLXF";
        case kCmdDlmnL:
            return "DLMN";
        case kCmdDlmxL:
            return "DLMX";
        case kCmdDlosL:
            return "DLOS";
        case kCmdDlnrL:
            return "DLNR";
        case kCmdDlwnL:
            return "DLWN";
        case kCmdDlasL:
            return "DLAS";
        case kCmdDlhrL:
            return "DLHR";
        case kCmdDlcvL:
            return "DLCV";
        default:
            return "";
    }
}

// Ray-set cells take the row number before the value. The range check depends on the cell numbers
// from DLFP to DLNR being consecutive.
bool row_cell(int cell) {
    return (cell >= kCmdDlfpL && cell <= kCmdDlnrL) || cell == kCmdDlwnL;
}

// A value typed into a cell: refused with a message where it cannot be what the cell holds,
// else the cell's command run with it.
int value_entered(const GridEvent& event) {
    const int cell = event.field & kItemBits;
    const std::string name = command_name(cell);
    const DrawingConditions* c = drawing_conditions_sheet_conditions();
    // Any other value is dropped by showing the sheet again.
    if (name.empty() || c == nullptr) return sheet_rewrite(drawing_conditions_sheet_state().kit);
    const bool integer = event.value_type == kArgInt;
    const double value = integer ? event.value.i : event.value.d;
    if (!std::isfinite(value)) return sheet_rewrite(drawing_conditions_sheet_state().kit);
    // The value is clamped to the int range before the cast so that the cast cannot overflow. For
    // example, 3e10 becomes 2147483647, which the bounded cells below then refuse.
    const int n = static_cast<int>(std::fmax(std::fmin(value, 2147483647.0), -2147483648.0));
    const int image = lens_data().image_surface;
    // For example, with image surface 12, an entry of 12 is refused with a message that names 11
    // as the highest allowed.
    if ((cell == kCmdDlfsL || cell == kCmdDllsL) && (n < 0 || n >= image)) {
        return set_error_msg(kMsgDrawingSheetSurface, n, image - 1);
    }
    // Zero up to the wavelength setting's maximum is allowed.
    if (cell == kCmdDlwnL && (n < 0 || n > get_setting_int(kSetMaxWavelengths, 0, 0))) {
        return set_error_msg(kMsgDrawingSheetWavelength, n,
                             get_setting_int(kSetMaxWavelengths, 0, 0));
    }
    if ((cell == kCmdDlriL || cell == kCmdDlspL) && (n < -kRingLimit || n > kRingLimit)) {
        return set_error_msg(kMsgDrawingSheetMesh, n, kRingLimit, kRingLimit);
    }
    if (cell == kCmdDlnfL && n < 0) return set_error_msg(kMsgBelowIntBound, 0);
    // Whole-number cells send n, so 2.7 is cut to 2. The other cells send the shortest text of the
    // value as typed.
    const bool whole = cell == kCmdDlfsL || cell == kCmdDllsL || cell == kCmdDlvaL ||
                       cell == kCmdDlhaL || cell == kCmdDlriL || cell == kCmdDlnfL ||
                       cell == kCmdDlspL || cell == kCmdDlnrL || cell == kCmdDlwnL;
    std::string line = name;
    if (row_cell(cell)) {
        const int row = event.first_index;
        // A row outside the current ray-set count is ignored.
        if (row < 0 || row >= c->row_count)
            return sheet_rewrite(drawing_conditions_sheet_state().kit);
        line += " " + std::to_string(row);
    }
    // For example, typing 11 into row 2's ray-count cell runs "DLNR 2 11".
    line += " " + (whole ? std::to_string(n) : number_text(value));
    return run_line(line);
}

// A toggle or a choice picked: the command that sets it.
int picked(const GridEvent& event) {
    const int cell = event.field & kItemBits;
    const int index = event.first_index;
    const DrawingConditions* c = drawing_conditions_sheet_conditions();
    if (c == nullptr) return sheet_rewrite(drawing_conditions_sheet_state().kit);
    switch (cell) {
        case kCmdDlasL:
        case kCmdDlhrL:
            return run_line(command_name(cell) + (index == 1 ? " On" : " Off"));
        case kCellFanAlongY:
        case kCellFanAlongX: {
            // Both fan cells send DLYF for the row, On from the along-Y cell and Off from the
            // along-X cell. The layout marks the Y cell when row.drawn is nonzero, so exactly one
            // cell per row is marked.
            const int row = index;
            if (row < 0 || row >= c->row_count)
                return sheet_rewrite(drawing_conditions_sheet_state().kit);
            const bool along_y = cell == kCellFanAlongY;
            return run_line("DLYF " + std::to_string(row) + (along_y ? " On" : " Off"));
        }
        case kCmdDlapL:
        case kCmdDlrsL:
        case kCmdDlcvL:
            // A choice sends the index of the picked entry as its value. A negative index means
            // nothing was picked, so only a redraw follows.
            if (index >= 0) return run_line(command_name(cell) + " " + std::to_string(index));
            return sheet_rewrite(drawing_conditions_sheet_state().kit);
        default:
            return sheet_rewrite(drawing_conditions_sheet_state().kit);
    }
}

int typed(const char* line, const GridEvent&) {
    return run_line(line);
}

// The text a cell offers for editing: its value.
int cell_text(GridEvent& event) {
    const int cell = event.field & kItemBits;
    const DrawingConditions* c = drawing_conditions_sheet_conditions();
    if (c == nullptr || event.text == nullptr) return 0;
    const int row = event.first_index;
    const DrawingRaySet* r = row >= 0 && row < c->row_count ? &c->rows[row] : nullptr;
    char text[40] = "";
    auto number = [&](double v) { std::snprintf(text, sizeof text, "%s", number_text(v).c_str()); };
    auto whole = [&](int v) { std::snprintf(text, sizeof text, "%d", v); };
    switch (cell) {
        case kCmdDlidL:
        case kCmdDlfdL:
        case kCmdDlxsL:
        case kCmdDlysL:
            // This relies on DLID, DLFD, DLXS and DLYS being consecutive cell numbers that match
            // view[0] to view[3], the same order the layout shows.
            number(c->view[cell - kCmdDlidL]);
            break;
        case kCmdDlfsL:
            whole(c->first_surface);
            break;
        case kCmdDllsL:
            whole(c->last_surface);
            break;
        case kCmdDlvaL:
            whole(c->view_angle1);
            break;
        case kCmdDlhaL:
            whole(c->view_angle2);
            break;
        case kCmdDlriL:
            whole(c->dlri);
            break;
        case kCmdDlspL:
            whole(c->dlsp);
            break;
        case kCmdDlnfL:
            whole(c->row_count);
            break;
        case kCmdDlfpL:
            if (r != nullptr) number(r->field_fraction);
            break;
        case kCmdDlxfL:
            if (r != nullptr) number(r->x_field_fraction);
            break;
        case kCmdDlmnL:
            if (r != nullptr) number(r->pupil_min);
            break;
        case kCmdDlmxL:
            if (r != nullptr) number(r->pupil_max);
            break;
        case kCmdDlosL:
            if (r != nullptr) number(r->offset);
            break;
        case kCmdDlnrL:
            if (r != nullptr) whole(r->ray_count);
            break;
        case kCmdDlwnL:
            if (r != nullptr) whole(r->wavelength);
            break;
        default:
            return 0;
    }
    sheet_edit_text(event, text);
    return 0;
}

int opening() {
    // Freezes the header rows so that they stay in view while the ray-set rows scroll.
    set_level_header_rows(kHeaderRows, 0, 0);
    return 0;
}

// The sheet handles only these events; sheet_dispatch deals with the rest.
const SheetEvents kEvents{
    .opening = opening,
    .cell_text = cell_text,
    .edited = value_entered,
    .activated = picked,
    .typed = typed,
};

}  // namespace

int drawing_conditions_event(GridEvent& event) {
    return sheet_dispatch(drawing_conditions_sheet_state().kit, kEvents, event);
}

// Each cell is placed with the number of the command that sets it, so an edit can be mapped
// straight back to that command.
void drawing_conditions_layout() {
    sheet_set_title(-kHelpTopicDrawingConditionsSheet, kMsgDrawingSheetTitle);
    const DrawingConditions* c = drawing_conditions_sheet_conditions();
    if (c == nullptr) return;
    label(kMsgDrawingSheetObjectStub);
    sheet_number_cell(kCmdDlidL, 0, c->view[0]);
    label(kMsgDrawingSheetImageStub);
    sheet_number_cell(kCmdDlfdL, 0, c->view[1]);
    end_line();
    label(kMsgDrawingSheetHorizontal);
    int_field(kCmdDlhaL, 0, c->view_angle2, " %3d ");
    label(kMsgDrawingSheetVertical);
    int_field(kCmdDlvaL, 0, c->view_angle1, " %3d ");
    end_line();
    label(kMsgDrawingSheetFirst);
    int_field(kCmdDlfsL, 0, c->first_surface, " %3d ");
    sheet_text("    ");
    label(kMsgDrawingSheetLast);
    int_field(kCmdDllsL, 0, c->last_surface, " %3d ");
    end_line();
    label(kMsgDrawingSheetShiftX);
    sheet_number_cell(kCmdDlxsL, 0, c->view[2]);
    label(kMsgDrawingSheetShiftY);
    sheet_number_cell(kCmdDlysL, 0, c->view[3]);
    end_line();
    label(kMsgDrawingSheetCad);
    choice(kCmdDlcvL, c->dlcv == 1   ? kMsgDrawingSheetCadTurned
                      : c->dlcv == 2 ? kMsgDrawingSheetCadFlat
                                     : kMsgDrawingSheetCadLens);
    end_line();
    label(kMsgDrawingSheetRims);
    choice(kCmdDlapL, c->dlap == 1   ? kMsgDrawingSheetRimsHalf
                      : c->dlap == 2 ? kMsgDrawingSheetRimsTurned
                      : c->dlap == 3 ? kMsgDrawingSheetRimsFull
                                     : kMsgDrawingSheetRimsThreeQuarters);
    end_line();
    const char* mesh = " %-2d";
    label(kMsgDrawingSheetRings);
    // Rings and spokes below 100 are written left-justified in two places, and from 100 on in
    // three.
    int_field(kCmdDlriL, 0, c->dlri, c->dlri >= 100 ? "%3d" : mesh);
    label(kMsgDrawingSheetSpokes);
    int_field(kCmdDlspL, 0, c->dlsp, c->dlsp >= 100 ? "%3d" : mesh);
    end_line();
    label(kMsgDrawingSheetRayEnds);
    choice(kCmdDlrsL, c->dlrs == 1   ? kMsgDrawingSheetRayEndsWavefront
                      : c->dlrs == 2 ? kMsgDrawingSheetRayEndsSurface
                      : c->dlrs == 3 ? kMsgDrawingSheetRayEndsImage
                                     : kMsgDrawingSheetRayEndsPlane);
    end_line();
    label(kMsgDrawingSheetStopMark);
    toggles(kCmdDlasL, c->dlas);
    sheet_text("        ");
    label(kMsgDrawingSheetHatching);
    toggles(kCmdDlhrL, c->dlhr);
    end_line();
    label(kMsgDrawingSheetRaySets);
    int_field(kCmdDlnfL, 0, c->row_count, " %d ");
    end_line();
    // Without ray sets, the header of the set columns and the set rows are left out.
    if (c->row_count <= 0 || c->rows == nullptr) return;
    sheet_label(kMsgDrawingSheetColumns);
    end_line();
    for (int r = 0; r < c->row_count; ++r) {
        const DrawingRaySet& row = c->rows[r];
        sheet_number_cell(kCmdDlfpL, r, row.field_fraction);
        sheet_text("  ");
        sheet_number_cell(kCmdDlxfL, r, row.x_field_fraction);
        sheet_text("  ");
        count_field(kCmdDlnrL, r, row.ray_count);
        sheet_text("  ");
        sheet_number_cell(kCmdDlmnL, r, row.pupil_min);
        sheet_text("  ");
        sheet_number_cell(kCmdDlmxL, r, row.pupil_max);
        sheet_text("  ");
        sheet_number_cell(kCmdDlosL, r, row.offset);
        sheet_text(" ");
        text_hotspot_msg(kCellFanAlongY, r, row.drawn != 0 ? 1 : 0, 0);
        sheet_text(" ");
        // This mark is the complement of the along-Y mark above it, so each row shows one fan
        // direction.
        text_hotspot_msg(kCellFanAlongX, r, row.drawn == 0 ? 1 : 0, 0);
        sheet_text(" ");
        count_field(kCmdDlwnL, r, row.wavelength);
        end_line();
    }
}

int drawing_conditions_rows() {
    const DrawingConditions* c = drawing_conditions_sheet_conditions();
    return c != nullptr ? c->row_count : 0;
}

int open_drawing_conditions_sheet() {
    const int rc =
        push_command_level(drawing_conditions_event, drawing_conditions_rows() + kHeaderRows, 0);
    // The level option is set only when the push succeeded.
    if (rc == 0) set_level_option();
    return rc;
}

void reset_drawing_conditions_sheet() {
    DrawingConditionsSheetState& s = drawing_conditions_sheet_state();
    // A fresh run holds no copy: the one this sheet counted goes.
    sheet_release_copy(s.kit, 0);
    s = DrawingConditionsSheetState{};
}
