/*
 * Shows the special apertures of the current surface as an editable sheet and writes what is
 * typed, clicked or edited in it back to the surface record. open_special_aperture_sheet takes a
 * copy of the sheet kit and, when the surface has no apertures, creates a first one through the
 * special aperture command handler. It then pushes a command level whose events pass through
 * special_aperture_event to the handlers in kSpecialApertureSheetEvents.
 * write_special_aperture_sheet prints the count, the rows of each aperture and a delete-all cell,
 * each editable value marked by a hotspot that carries its field and aperture index; edits and
 * buttons use that index to find the aperture again. Closing can free apertures left entirely
 * unset, then sets up the lens, all through the one global sheet state.
 */
#include "entry/special_aperture_sheet.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "entry/surface_sheet.h"
#include "lens/lens_data.h"
#include "lens/lens_reset.h"
#include "numeric/memory.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/lens_setup.h"
#include "ui/grid_cells.h"

namespace {

constexpr int kSpecialApertureSheetHelpTopic = -kHelpTopicSpecialApertureSheet;
constexpr int kGroupLimit = 100;
constexpr int kShapeCell = 0x638F;
constexpr int kDeleteAllCell = 0x6390;
constexpr int kActionCell = 0x6391;
constexpr int kPickupCell = 0x6395;
constexpr int kMsgShape[5] = {0, -467, -468, -463, -464};
constexpr int kMsgAction[5] = {0, -476, -477, -478, -479};

// The single sheet state: its kit holds the copy taken on opening and the print routine, and
// reset_special_aperture_sheet returns it to defaults.
SpecialApertureSheetState g_special_aperture_sheet_sheet;

SurfaceRecord& special_aperture_sheet_current() {
    return surface(lens_data().current_surface);
}

int aperture_count(const SurfaceRecord& s) {
    // A missing array or a negative count reads as zero apertures.
    return s.special_apertures != nullptr ? std::max<int>(0, s.special_aperture_count) : 0;
}

SpecialAperture* aperture_at(int index) {
    SurfaceRecord& s = special_aperture_sheet_current();
    // Cells carry the aperture's index; an index out of range after the count shrank gives null.
    return index >= 0 && index < aperture_count(s) ? &s.special_apertures[index] : nullptr;
}

bool has_pickup(const SpecialAperture& a) {
    // Surface numbers from 1 up mark a pickup; 0 means the aperture follows none.
    return a.pickup_source >= 1;
}

bool aperture_unset(const SpecialAperture& a) {
    for (int k = 0; k < 4; ++k) {
        if (a.x[k] != 0.0 || a.y[k] != 0.0) return false;
    }
    // Shape, action, group and angle are not looked at: an aperture counts as unset when all eight
    // vertex values are zero and it follows nothing.
    return !has_pickup(a) && (a.pickup_id_letter == ' ' || a.pickup_id_letter == 0);
}

void free_apertures(SurfaceRecord& s) {
    mem_free(s.special_apertures);
    s.special_apertures = nullptr;
    s.special_aperture_count = 0;
    // Freeing marks the lens bounds stale, like any change of count.
    lens_flags().bounds_stale = 1;
}

char letter(const SpecialAperture& a) {
    // Letters outside A..Z give '\0', which the buttons treat as no aperture.
    return a.id_letter >= 'A' && a.id_letter <= 'Z' ? static_cast<char>(a.id_letter) : '\0';
}

double* coordinate(SpecialAperture& a, int field) {
    if (field == kFieldApertureAngle) return &a.angle;
    // Vertex fields interleave X1, Y1, X2, Y2 and so on: field X1+3 gives k = 1 with odd parity,
    // so it selects y[1].
    const int k = (field - kFieldApertureX1) / 2;
    return (field - kFieldApertureX1) % 2 == 0 ? &a.x[k] : &a.y[k];
}

// A number written as a cell, or plainly for an aperture that follows another.
void special_aperture_sheet_value(bool cell, int field, int index, double v) {
    // A cell can be edited through its field and index; plain text cannot.
    if (cell) {
        sheet_number_cell(field, index, v);
    } else {
        text_number(v);
    }
    sheet_text("|");
}

void special_aperture_sheet_point_rows(const SpecialAperture& a, int index, int points) {
    const bool cells = !has_pickup(a);
    // The label message takes one axis letter per point, hence three or four copies of c.
    const int label = points == 3 ? -474 : -473;
    for (int axis = 0; axis < 2; ++axis) {
        const char c = axis == 0 ? 'X' : 'Y';
        // The Y row is indented to line up under the X row's label.
        if (axis == 1) text_spaces(12);
        if (points == 3) {
            print_msg(label, c, c, c);
        } else {
            print_msg(label, c, c, c, c);
        }
        text_spaces(12);
        sheet_text("|");
        for (int k = 0; k < points; ++k) {
            // Field X1 + 2k + axis matches coordinate(): point k = 2 of the Y row is field X1 + 5,
            // which maps back to y[2].
            special_aperture_sheet_value(cells, kFieldApertureX1 + 2 * k + axis, index,
                                         axis == 0 ? a.x[k] : a.y[k]);
        }
        sheet_text("|");
        text_newline();
    }
}

void aperture_rows(const SpecialAperture& a, int index) {
    char t[64];
    const bool pickup = has_pickup(a);
    std::snprintf(t, sizeof t, "Ap Id:  %c", a.id_letter);
    sheet_text(t);
    sheet_text("   |  ");
    sheet_text("Pickup Srf:  ");
    // The pickup hotspot is placed whether or not a pickup is set, so its button can both set and
    // clear the pickup.
    text_hotspot(kPickupCell, index);
    if (!pickup) {
        sheet_text(" None ");
        sheet_text("  |");
    } else {
        std::snprintf(t, sizeof t, " %3d  ", a.pickup_source);
        sheet_text(t);
        sheet_text("  |  ");
        std::snprintf(t, sizeof t, "Pickup Ap Id:  %c", a.pickup_id_letter);
        sheet_text(t);
        sheet_text("     |");
    }
    text_newline();

    text_spaces(12);
    sheet_text("|  Type:   ");
    // Shape and action can be chosen only when the aperture follows no other.
    if (!pickup) text_hotspot(kShapeCell, index);
    const bool known_shape = a.shape >= kApertureEllipse && a.shape <= kApertureQuadrilateral;
    // Shape values index kMsgShape directly; a shape outside the known range is shown as an
    // ellipse.
    sheet_label(kMsgShape[known_shape ? a.shape : static_cast<std::uint8_t>(kApertureEllipse)]);
    sheet_text(" |  Action:  ");
    if (!pickup) text_hotspot(kActionCell, index);
    // An action outside 1..4 is shown with the message of action 4.
    sheet_label(kMsgAction[a.action >= 1 && a.action <= 4 ? a.action : 4]);
    sheet_text(" | Group: ");
    // The group stays editable even for an aperture with a pickup.
    text_hotspot(kFieldApertureGroup, index);
    std::snprintf(t, sizeof t, "%2d", a.group);
    sheet_text(t);
    sheet_text(" |");
    text_newline();

    text_spaces(12);
    // Triangles and quadrilaterals list their points; every other shape gets the single row below.
    if (a.shape == kApertureTriangle || a.shape == kApertureQuadrilateral) {
        special_aperture_sheet_point_rows(a, index, a.shape == kApertureTriangle ? 3 : 4);
        return;
    }
    print_msg(-472);
    text_spaces(12);
    sheet_text("|");
    const bool cells = !pickup;
    // The cells appear as x1, x2, y1, y2, angle on screen, while their field numbers follow the
    // interleaved order that coordinate() decodes.
    special_aperture_sheet_value(cells, kFieldApertureX1, index, a.x[0]);
    special_aperture_sheet_value(cells, kFieldApertureX1 + 2, index, a.x[1]);
    special_aperture_sheet_value(cells, kFieldApertureX1 + 1, index, a.y[0]);
    special_aperture_sheet_value(cells, kFieldApertureX1 + 3, index, a.y[1]);
    special_aperture_sheet_value(cells, kFieldApertureAngle, index, a.angle);
    sheet_text("|");
    text_newline();
}

// The count typed into its cell: 1 or 2, entries made or dropped to match.
int special_aperture_sheet_set_count(int typed) {
    SurfaceRecord& s = special_aperture_sheet_current();
    const int old = aperture_count(s);
    // With no apertures, as after Delete All, a typed count is ignored.
    if (old == 0) return 0;
    const int count = std::clamp(typed, 1, kSheetApertureLimit);
    // A typed value outside the range is clamped and reported; for example, 0 becomes 1.
    if (count != typed) status_msg(kMsgApertureCountClamped, typed, count);
    if (count == old) return 0;
    // Only new entries are initialised, so apertures kept across a change of count keep their
    // data.
    auto* grown = static_cast<SpecialAperture*>(
        mem_realloc(s.special_apertures, count, sizeof(SpecialAperture)));
    // The array and count are replaced only once the reallocation succeeds.
    if (grown == nullptr) return kMsgOutOfMemory;
    s.special_apertures = grown;
    s.special_aperture_count = static_cast<std::int16_t>(count);
    for (int i = old; i < count; ++i) init_special_aperture(lens_data().current_surface, i);
    lens_flags().bounds_stale = 1;
    return 0;
}

int value_entered(const GridEvent& event) {
    const int field = grid_entry_field(event.field);
    // An integer value is widened to a double, so the same v serves the count, coordinates and
    // group.
    const double v = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    if (field == kFieldApertureCount) {
        // The count hotspot is keyed by the surface number, so a count cell from another surface
        // does nothing.
        if (event.first_index != lens_data().current_surface) return 0;
        return special_aperture_sheet_set_count(static_cast<int>(v));
    }
    SpecialAperture* a = aperture_at(event.first_index);
    if (a == nullptr) return 0;  // a stale cell
    if (field >= kFieldApertureX1 && field <= kFieldApertureAngle) {
        // Only numeric values change a coordinate, and the orientation is recomputed after each
        // change.
        if (event.value_type != kGridValueDouble && event.value_type != kGridValueInt) return 0;
        *coordinate(*a, field) = v;
        set_special_aperture_orientation(*a);
        return 0;
    }
    if (field == kFieldApertureGroup) {
        const int group = static_cast<int>(v);
        // Groups outside 0..99 are reported and leave the aperture unchanged.
        if (group < 0 || group >= kGroupLimit) {
            status_msg(kMsgApertureGroupRefused, group);
            return 0;
        }
        a->group = static_cast<std::uint8_t>(group);
    }
    return 0;
}

// A special_aperture_sheet_button: 0 and the command it composed (empty when none runs). The
// command asks for the special_aperture_sheet_value ('?'), offering the present one.
int special_aperture_sheet_button(const GridEvent& event, std::string* line) {
    const int field = grid_entry_field(event.field);
    SpecialAperture* a = aperture_at(event.first_index);
    // Nothing is done for a stale cell or for an aperture without a proper letter; line stays
    // empty.
    if (a == nullptr || letter(*a) == '\0') return 0;
    char t[16];
    switch (field) {
        case kFieldApertureShape: {
            const ArgCell shape = int_cell(a->shape);
            // The present shape is set as the parameter's default, so the question raised by '?'
            // offers it.
            set_param_default(kParamApertureShape, &shape);
            std::snprintf(t, sizeof t, "ATP %c ?", letter(*a));
            *line = t;
            return 0;
        }
        case kFieldApertureAction: {
            const ArgCell action = int_cell(a->action);
            set_param_default(kParamApertureAction, &action);
            std::snprintf(t, sizeof t, "AAC %c ?", letter(*a));
            *line = t;
            return 0;
        }
        case kFieldAperturePickup:
            // Clicking the pickup of an aperture that already follows one clears it at once, with
            // no command run.
            if (has_pickup(*a)) {
                a->pickup_source = 0;
                a->pickup_id_letter = ' ';
                return 0;
            }
            std::snprintf(t, sizeof t, "APK %c ?", letter(*a));
            *line = t;
            return 0;
        default:
            return 0;
    }
}

int close_event(int end_mode) {
    SurfaceRecord& s = special_aperture_sheet_current();
    int rc = 0;
    // Only when the sheet ends with a mode below 1 are apertures that are all unset freed, so an
    // untouched sheet leaves no data behind; a single set aperture keeps them all.
    if (aperture_count(s) > 0 && end_mode < 1) {
        bool all_empty = true;
        for (int i = 0; i < aperture_count(s); ++i)
            all_empty = all_empty && aperture_unset(s.special_apertures[i]);
        if (all_empty) free_apertures(s);
    }
    // Mode 1 skips lens setup.
    if (end_mode != 1) rc = lens_setup_or_error();
    const int restored = sheet_close(g_special_aperture_sheet_sheet.kit, end_mode);
    // A setup error takes precedence over the result of closing.
    return rc != 0 ? rc : restored;
}

int special_aperture_sheet_cell_text(GridEvent& event) {
    const int field = grid_entry_field(event.field);
    if (field == kFieldApertureCount) {
        char t[16];
        // The count cell's edit text is the current count.
        std::snprintf(t, sizeof t, "%d", aperture_count(special_aperture_sheet_current()));
        sheet_edit_text(event, t);
        return 0;
    }
    SpecialAperture* a = aperture_at(event.first_index);
    if (a == nullptr) return 0;
    if (field >= kFieldApertureX1 && field <= kFieldApertureAngle) {
        // Coordinates are offered for editing in their shortest text form.
        sheet_edit_text(event, shortest_number_text(*coordinate(*a, field)));
    } else if (field == kFieldApertureGroup) {
        char t[16];
        std::snprintf(t, sizeof t, "%d", a->group);
        sheet_edit_text(event, t);
    }
    return 0;
}

int activated(const GridEvent& event) {
    if (grid_entry_field(event.field) == kFieldApertureDeleteAll) {
        // Delete All rebuilds the display itself and returns without calling sheet_after_change.
        free_apertures(special_aperture_sheet_current());
        build_level_display();
        return 0;
    }
    std::string line;
    if (const int rc = special_aperture_sheet_button(event, &line); rc != 0) return rc;
    if (!line.empty()) {
        // The composed command runs as a command line; its error ends the event before the sheet
        // is refreshed.
        if (const int rc = run_command_string(line.c_str(), 0); rc != 0) return rc;
    }
    return sheet_after_change(g_special_aperture_sheet_sheet.kit);
}

const SheetEvents kSpecialApertureSheetEvents{
    .opening =
        [] {
            // Opening sets the print routine the kit uses to draw the sheet.
            g_special_aperture_sheet_sheet.kit.print = write_special_aperture_sheet;
            return 0;
        },
    .cell_text = special_aperture_sheet_cell_text,
    .edited =
        [](const GridEvent& event) {
            if (const int rc = value_entered(event); rc != 0) return rc;
            return sheet_after_change(g_special_aperture_sheet_sheet.kit);
        },
    .activated = activated,
    .typed =
        [](const char*, const GridEvent& event) {
            // A line typed in the sheet runs as a command, and the sheet is refreshed only when it
            // succeeds.
            const int rc = sheet_run_line(event);
            return rc != 0 ? rc : sheet_after_change(g_special_aperture_sheet_sheet.kit);
        },
    .quiet_otherwise = true,
    .types_empty_lines = true,
    .closing = close_event,
};

}  // namespace

SpecialApertureSheetState& special_aperture_sheet_state() {
    return g_special_aperture_sheet_sheet;
}

void reset_special_aperture_sheet() {
    sheet_release_copy(g_special_aperture_sheet_sheet.kit, 0);
    // The copy is released before the state is replaced.
    g_special_aperture_sheet_sheet = SpecialApertureSheetState{};
}

int open_special_aperture_sheet() {
    // If creating the first aperture fails, this copy is released again with argument 1.
    sheet_take_copy(g_special_aperture_sheet_sheet.kit);
    const SurfaceRecord& s = special_aperture_sheet_current();
    if (aperture_count(s) == 0) {
        // A surface without apertures gets one first. The registered handler runs as command
        // kCmdApnL with the single integer argument 1, held in a scratch argument vector whose
        // scope ends with the call.
        const CommandHandler handler = handler_table().slots[kSlotSpecialAperture];
        int rc = handler == nullptr ? set_error_msg(kMsgUnknownCommand, kSlotSpecialAperture) : 0;
        if (rc == 0) {
            ScratchCallScope scope;
            ArgCell** cells = scope.scratch();
            *cells[0] = int_cell(1);
            set_arg_vector(cells, 1);
            set_current_command(kCmdApnL);
            rc = handler();
        }
        if (rc != 0) {
            sheet_release_copy(g_special_aperture_sheet_sheet.kit, 1);
            return rc;
        }
    }
    // Events at the new level go to special_aperture_event.
    if (const int rc = push_command_level(special_aperture_event, kSpecialApertureRows, 0);
        rc != 0) {
        return rc;
    }
    status_msg(kMsgSpecialApertureStatus);
    return 0;
}

void write_special_aperture_sheet() {
    const int n = lens_data().current_surface;
    const SurfaceRecord& s = surface(n);
    sheet_set_title(kSpecialApertureSheetHelpTopic, kMsgSpecialApertureTitle);
    print_sheet_surface_heading();
    sheet_label(-1076);
    // The count hotspot carries the surface number, which value_entered checks against the current
    // surface.
    text_hotspot(kFieldApertureCount, n);
    char t[16];
    std::snprintf(t, sizeof t, " %2d ", aperture_count(s));
    sheet_text(t);
    text_newline();
    for (int i = 0; i < aperture_count(s); ++i) aperture_rows(s.special_apertures[i], i);
    // The delete-all cell uses index 0; activated ignores the index for it.
    text_hotspot(kDeleteAllCell, 0);
    sheet_label(-469);
}

int special_aperture_event(GridEvent& event) {
    // Events are routed through the kit to the handlers in kSpecialApertureSheetEvents.
    return sheet_dispatch(g_special_aperture_sheet_sheet.kit, kSpecialApertureSheetEvents, event);
}

namespace {
// Registering this makes a feature-level state reset run reset_special_aperture_sheet.
const platform::StateReset special_aperture_sheet_state_reset{
    "entry/special_aperture_sheet", reset_special_aperture_sheet, platform::ResetLayer::feature};
}  // namespace
