/*
 * Runs two grid sheets on the current surface: one edits its hologram record, the other its
 * gradient-index record. Both keep their sheet state in g_hologram_grin_sheets_sheets, one member
 * per sheet. hologram_sheet_event and grin_sheet_event set that member's print function and pass
 * every grid event through sheet_dispatch to a SheetEvents table. Edits are written straight into
 * the surface record, which marks the sheet changed and calls sheet_after_change. Each
 * SpecialRecordKind tells the shared special-sheet code how to test for, list and free a record.
 * Leaving the gradient sheet completes the record's coefficients for the trace.
 */
#include "entry/hologram_grin_sheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "entry/grin_entry.h"
#include "entry/grin_prepare.h"
#include "entry/sheet_values.h"
#include "entry/special_sheets.h"
#include "entry/surface_sheet.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/lens_reset.h"
#include "numeric/constants.h"
#include "numeric/memory.h"
#include "platform/state_reset.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/lens_setup.h"
#include "ui/grid_cells.h"

namespace {

constexpr int kHologramTitle = -587;
constexpr int kHologramHelp = -kHelpTopicHologramSheet;
constexpr int kPointLabel = -396;
constexpr int kPointAxesLabel = -397;
constexpr int kHologramDelete = -398;

// The holder of both sheets' state; the hologram member and the grin member are each passed to the
// special-sheet calls of their own sheet.
HologramGrinSheetsState g_hologram_grin_sheets_sheets;

// Registers reset_hologram_grin_sheets so that a feature-level state reset clears both sheets.
const platform::StateReset hologram_grin_sheets_state_reset{
    "entry/hologram_grin_sheets", reset_hologram_grin_sheets, platform::ResetLayer::feature};

int hologram_grin_sheets_current_index() {
    return lens_data().current_surface;
}

SurfaceRecord& hologram_grin_sheets_current() {
    return surface(hologram_grin_sheets_current_index());
}

// The pointer is nulled after freeing, so every later `hologram != nullptr` test sees the surface
// as having no record.
void drop_hologram(int n) {
    SurfaceRecord& s = surface(n);
    mem_free(s.hologram);
    s.hologram = nullptr;
}

void free_hologram() {
    drop_hologram(hologram_grin_sheets_current_index());
}

// Every value of a hologram counts, not its construction points alone.
const SpecialRecordKind kHologramKind{
    [](const SurfaceRecord& s) { return s.hologram != nullptr; },
    [](const SurfaceRecord& s, std::vector<double>& out) {
        // The values are listed in a fixed order: order, wavelength and the two virtual flags,
        // then x, y, z of the first point and x, y, z of the second, ten in all.
        const HologramRecord& h = *s.hologram;
        out = {static_cast<double>(h.order), h.wavelength,
               static_cast<double>(h.first_point_virtual),
               static_cast<double>(h.second_point_virtual)};
        out.insert(out.end(), h.first_point, h.first_point + 3);
        out.insert(out.end(), h.second_point, h.second_point + 3);
    },
    drop_hologram,
    nullptr,
    nullptr,
    nullptr,
    [](const SurfaceRecord& s) { return s.hologram->order == 0; },
    special_record_held<&SurfaceRecord::hologram>,
};

// Prints one construction point (p is 1 or 2). First comes its real/virtual toggle button, then
// three cells whose field ids run on from first_cell, the x/y/z layout that hologram_edited relies
// on. All cells are keyed by surface n.
void point_rows(const HologramRecord& h, int p) {
    const int n = hologram_grin_sheets_current_index();
    const bool is_virtual = (p == 1 ? h.first_point_virtual : h.second_point_virtual) != 0;
    const int flag_item = p == 1 ? kCmdHv1L : kCmdHv2L;
    const int first_cell = p == 1 ? kCmdHx1L : kCmdHx2L;
    const double* point = p == 1 ? h.first_point : h.second_point;
    print_msg(kPointLabel, p);
    text_newline();
    print_message_text(" %s ", flag_item);
    text_hotspot(kGridKindButton | flag_item, n);
    text_printf("%s", is_virtual ? " Virtual " : "   Real  ");
    text_newline();
    print_msg(kPointAxesLabel, p, p, p);
    text_newline();
    sheet_text(" | ");
    for (int k = 0; k < 3; ++k) {
        sheet_number_cell(first_cell + k, n, point[k]);
        sheet_text(" | ");
    }
    text_newline();
}

}  // namespace

HologramGrinSheetsState& hologram_grin_sheets_state() {
    return g_hologram_grin_sheets_sheets;
}

// Releases the hologram sheet's copy first, then replaces the whole state, grin member included,
// with a default-built one.
void reset_hologram_grin_sheets() {
    sheet_release_copy(g_hologram_grin_sheets_sheets.hologram, 0);
    g_hologram_grin_sheets_sheets = HologramGrinSheetsState{};
}

// The title and surface heading are printed even when the surface has no hologram; the record's
// rows follow only when one exists.
void print_hologram_sheet() {
    const int n = hologram_grin_sheets_current_index();
    const SurfaceRecord& s = hologram_grin_sheets_current();
    sheet_set_title(kHologramHelp, kHologramTitle);
    print_sheet_surface_heading();
    if (s.hologram == nullptr) return;
    const HologramRecord& h = *s.hologram;
    print_message_text("%s     ", kCmdHorL);
    sheet_int_cell(kCmdHorL, n, h.order, 3);
    text_spaces(10);
    print_message_text("%s    ", kCmdHwvL);
    sheet_number_cell(kCmdHwvL, n, h.wavelength);
    text_newline();
    text_newline();
    point_rows(h, 1);
    text_newline();
    point_rows(h, 2);
    // Its field is kFieldHologramDelete, which hologram_button answers by freeing the record.
    sheet_button_msg(kGridKindButton | kFieldHologramDelete, 0, kHologramDelete);
    text_newline();
}

namespace {

int hologram_opening() {
    // Shown again, the sheet may go back to the surface its record is on: the surface is taken
    // after.
    if (!special_sheet_begin(g_hologram_grin_sheets_sheets.hologram,
                             hologram_grin_sheets_current().hologram != nullptr)) {
        return 0;
    }
    const int n = hologram_grin_sheets_current_index();
    SurfaceRecord& s = hologram_grin_sheets_current();
    special_sheet_mark(g_hologram_grin_sheets_sheets.hologram, kHologramKind);
    // The sheet makes the record if the surface lacks one. It is zeroed before being attached,
    // then reset_hologram_record fills in its starting values. A failed allocation returns the
    // memory error and attaches nothing.
    if (s.hologram == nullptr) {
        auto* h = alloc_array_of<HologramRecord>(1);
        if (h == nullptr) return set_error_msg(kMsgNoSpecialDataMemory);
        *h = {};
        s.hologram = h;
        reset_hologram_record(n);
    }
    special_sheet_offered(g_hologram_grin_sheets_sheets.hologram);
    return 0;
}

// The edit text comes from the lens value getters, not the record. The order is shown as a plain
// integer. Any field from kCmdHwvL to kCmdHz2L is shown as a number, which relies on those field
// ids being consecutive. Other fields leave the event untouched.
int hologram_cell_text(GridEvent& event) {
    const int n = hologram_grin_sheets_current_index();
    if (hologram_grin_sheets_current().hologram == nullptr) return 0;
    const int field = grid_entry_field(event.field);
    if (field == kCmdHorL) {
        char t[16];
        std::snprintf(t, sizeof t, "%d", get_lens_int_value(kCmdHorL, n));
        sheet_edit_text(event, t);
    } else if (field >= kCmdHwvL && field <= kCmdHz2L) {
        special_sheet_number_text(event, get_lens_value(field, n));
    }
    return 0;
}

// A toggle cell flips its flag between 0 and 1, and any nonzero value becomes 0. The delete button
// frees the record and hands the outcome to special_sheet_record_gone. Any other field is ignored.
int hologram_button(const GridEvent& event) {
    SurfaceRecord& s = hologram_grin_sheets_current();
    if (s.hologram == nullptr) return 0;
    const int field = grid_entry_field(event.field);
    if (field == kCmdHv1L || field == kCmdHv2L) {
        std::int8_t& flag =
            field == kCmdHv1L ? s.hologram->first_point_virtual : s.hologram->second_point_virtual;
        flag = flag != 0 ? 0 : 1;
        g_hologram_grin_sheets_sheets.hologram.changed = true;
        return sheet_after_change(g_hologram_grin_sheets_sheets.hologram);
    }
    if (field != kFieldHologramDelete) return 0;
    free_hologram();
    return special_sheet_record_gone();
}

int hologram_edited(const GridEvent& event) {
    HologramRecord* h = hologram_grin_sheets_current().hologram;
    if (h == nullptr) return 0;
    if (event.value_type != kGridValueDouble && event.value_type != kGridValueInt) return 0;
    const double v = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    const int field = grid_entry_field(event.field);
    if (field == kCmdHorL) {
        h->order = static_cast<std::int32_t>(v);
    } else if (field == kCmdHwvL) {
        h->wavelength = v;
    } else if (field >= kCmdHx1L && field <= kCmdHz1L) {
        h->first_point[field - kCmdHx1L] = v;
    } else if (field >= kCmdHx2L && field <= kCmdHz2L) {
        h->second_point[field - kCmdHx2L] = v;
    } else {
        return 0;
    }
    g_hologram_grin_sheets_sheets.hologram.changed = true;
    return sheet_after_change(g_hologram_grin_sheets_sheets.hologram);
}

const SheetEvents kHologramEvents = special_sheet_events({
    .opening = hologram_opening,
    .cell_text = hologram_cell_text,
    .edited = hologram_edited,
    .activated = hologram_button,
    .typed =
        [](const char*, const GridEvent& event) {
            // The predicate tells special_sheet_typed whether surface n holds a hologram.
            return special_sheet_typed(g_hologram_grin_sheets_sheets.hologram, event,
                                       [](int n) { return surface(n).hologram != nullptr; });
        },
    .closing =
        [](int end_mode) {
            return special_sheet_end(g_hologram_grin_sheets_sheets.hologram, end_mode);
        },
});

}  // namespace

// The print function is set again on every event before dispatch, so the state holds it even after
// a reset has wiped it.
int hologram_sheet_event(GridEvent& event) {
    g_hologram_grin_sheets_sheets.hologram.print = print_hologram_sheet;
    return sheet_dispatch(g_hologram_grin_sheets_sheets.hologram, kHologramEvents, event);
}

// --- gradient index ---------------------------------------------------------------------------

namespace {

constexpr int kGrinTitle = -589;
constexpr int kStepLabel = -443;
constexpr int kGwvLabel = -910;
constexpr int kGmzLabel = -961;
constexpr int kGozLabel = -962;
constexpr int kAxialTableLabel = -444;
constexpr int kRadialTableLabel = -445;
constexpr int kRadialColumnLabel = -446;
constexpr int kFirstAxialSeriesLabel = -963;
constexpr int kSecondAxialSeriesLabel = -964;
constexpr int kSeriesTableLabel = -911;
constexpr int kGrinDelete = -447;
constexpr int kGwvRefused = -3161;
// Menu choices 35 to 46 index kGrinChoices from 0 to 11. Anything outside that range is ignored by
// open_grin_sheet.
constexpr int kFirstGrinChoice = 35;
constexpr int kLastGrinChoice = 46;
// The first radial row (NR1) and the first axial row (NZ1) of the coefficient matrix.
constexpr int kRadialRow = 0;
constexpr int kAxialRow = 4;
// In the general kind's 28 coefficients: GRA1..4, GRB1..4, GRC1..4, GRD1..4, then GNZ0..11.
constexpr int kSeriesRows = 4;
constexpr int kAxialSeriesFirst = 16;
constexpr int kAxialSeriesCount = 12;

struct GrinChoice {
    int kind;
    int count;
};
// Each entry's kind and count are handed to set_grin_kind through open_grin_sheet's maker. Only
// kind 11 (28 coefficients) and kind 12 (a count of 10) carry a count. Choice 38, for example, is
// index 3, {11, 28}.
constexpr GrinChoice kGrinChoices[12] = {{1, 0}, {2, 0}, {10, 0}, {11, 28}, {3, 0}, {8, 0},
                                         {9, 0}, {4, 0}, {5, 0},  {6, 0},   {7, 0}, {12, 10}};

// A negative count is clamped to 0, so the per-wavelength loops then print and keep no rows.
int wavelength_count() {
    return std::max(0, lens_data().wavelength_count);
}

bool has_axial_table(int kind) {
    return kind == kGrinArg || kind == kGrinAeg || kind == kGrinSns || kind == kGrinTap;
}

bool four_radial_columns(int kind) {
    return kind == kGrinArg || kind == kGrinAeg || kind == kGrinSph || kind == kGrinSns ||
           kind == kGrinTap || kind == kGrinSel;
}

bool has_radial_table(int kind) {
    return kind != kGrinUsr && kind != kGrinGrd && kind != kGrinUserGrid;
}

// Only four kinds have a help topic of their own; every other kind, and a surface with no record
// (kind 0), gets 0.
int grin_help(int kind) {
    switch (kind) {
        case kGrinArg:
            return -kHelpTopicGrinAxialRadialSheet;
        case kGrinWod:
            return -kHelpTopicGrinWodSheet;
        case kGrinSel:
            return -kHelpTopicGrinSelSheet;
        case kGrinGrd:
            return -kHelpTopicGrinGrdSheet;
        default:
            return 0;
    }
}

// The keyword is printed padded to 18 characters; kinds without one print blanks.
const char* grin_keyword(int kind) {
    switch (kind) {
        case kGrinArg:
            return "GDT ARG";
        case kGrinWod:
            return "GDT WOD";
        case kGrinSel:
            return "GDT SEL";
        case kGrinGrd:
            return "GDT GRD";
        default:
            return "";
    }
}

// The coefficient a per-wavelength cell stands for, or null for a stale one.
double* coefficient_at(GrinRecord& g, int field, int w) {
    // w is checked against the lens's current wavelength count, so a cell left over from a removed
    // wavelength finds no coefficient.
    if (g.coefficients == nullptr || w < 0 || w >= wavelength_count()) return nullptr;
    // NR1..NR4 map to rows 0 to 3 and NZ1..NZ4 to rows 4 to 7. For example, NZ3 at w=1 is
    // coefficients[6][1].
    if (field >= kCmdNr1L && field <= kCmdNr4L)
        return &g.coefficients[kRadialRow + field - kCmdNr1L][w];
    if (field >= kCmdNz1L && field <= kCmdNz4L)
        return &g.coefficients[kAxialRow + field - kCmdNz1L][w];
    return nullptr;
}

// The general kind's coefficient a cell stands for: 617-620 row r (1..4) of the GRA..GRD
// columns, 622 GNZ index.
double* series_at(GrinRecord& g, int field, int index) {
    // GRA..GRD are laid out column by column, four rows each. GRC row 3 is grd[2*4+2] = grd[10],
    // and GNZ index 5 is grd[21].
    if (field >= kCmdGra_L && field <= kCmdGrd_L) {
        if (index < 1 || index > kSeriesRows) return nullptr;
        return &g.grd[(field - kCmdGra_L) * kSeriesRows + index - 1];
    }
    if (field == kCmdGnz_L) {
        if (index < 0 || index >= kAxialSeriesCount) return nullptr;
        return &g.grd[kAxialSeriesFirst + index];
    }
    return nullptr;
}

// The row number is 1-based; the wavelength value follows it.
void wavelength_row_start(int w) {
    char t[16];
    std::snprintf(t, sizeof t, "%3d", w + 1);
    sheet_text(t);
    sheet_text(" | ");
    text_number(lens_data().wavelengths[w].wavelength);
    sheet_text(" | ");
}

// Prints six GNZ cells starting at index first. Each cell's index is the GNZ index that series_at
// expects, so the calls with 0 and 6 cover all twelve.
void axial_series_row(const GrinRecord& g, int label, int first) {
    sheet_label(label);
    text_spaces(1);
    for (int i = first; i < first + 6; ++i) {
        sheet_text(i == first ? "|" : "| ");
        sheet_number_cell(kCmdGnz_L, i, g.grd[kAxialSeriesFirst + i]);
    }
    sheet_text("|");
    text_newline();
}

// Lists the kind and the scalars, then the fixed arrays, then count user values when present.
// After that come only the coefficient rows that are allocated, with one value per current
// wavelength.
void grin_values(const SurfaceRecord& s, std::vector<double>& out) {
    const GrinRecord& g = *s.grin;
    out = {static_cast<double>(g.kind), g.step, g.gmz, g.goz, g.gwv};
    out.insert(out.end(), g.aeg_weights, g.aeg_weights + 2);
    out.insert(out.end(), g.sns_values, g.sns_values + 3);
    out.insert(out.end(), g.tap_values, g.tap_values + 2);
    out.insert(out.end(), g.grd, g.grd + kGrinGrdCoefficients);
    if (g.user_values != nullptr) out.insert(out.end(), g.user_values, g.user_values + g.count);
    if (g.coefficients == nullptr) return;
    const int w = wavelength_count();
    for (int r = 0; r < kGrinCoefficientRows; ++r) {
        if (g.coefficients[r] != nullptr)
            out.insert(out.end(), g.coefficients[r], g.coefficients[r] + w);
    }
}

const SpecialRecordKind kGrinKind{
    [](const SurfaceRecord& s) { return s.grin != nullptr; },
    grin_values,
    free_surface_grin,
    nullptr,
    nullptr,
    nullptr,
    // A radial or axial gradient of no terms is the glass's own index; a general one as made
    // has an index and a path of its own.
    [](const SurfaceRecord& s) {
        return s.grin->kind == kGrinArg || s.grin->kind == kGrinWod || s.grin->kind == kGrinSel;
    },
    special_record_held<&SurfaceRecord::grin>,
};

}  // namespace

// Worked examples: kind 12 with count 10 gives (9)/5*3+8 = 11 rows, and count 0 gives 5. ARG with
// three wavelengths gives 14; WOD with three gives 9.
int grin_sheet_rows(int kind, int count, int wavelengths) {
    if (kind == kGrinGrd) return 18;
    if (kind == kGrinUserGrid) return count <= 0 ? 5 : (count - 1) / 5 * 3 + 8;
    if (kind == kGrinArg || kind == kGrinAeg || kind == kGrinUsr || kind == kGrinSns ||
        kind == kGrinTap) {
        return 2 * wavelengths + 8;
    }
    return wavelengths + 6;
}

// The maker bundles the record test, set_grin_kind, the chosen kind and count, and kGrinKind. The
// row-count lambda dereferences the record, so it can only run once a record exists.
int open_grin_sheet(int choice) {
    if (choice < kFirstGrinChoice || choice > kLastGrinChoice) return 0;
    const GrinChoice c = kGrinChoices[choice - kFirstGrinChoice];
    const SpecialRecordMaker maker{[](int n) { return surface(n).grin != nullptr; }, set_grin_kind,
                                   c.kind, c.count, &kGrinKind};
    return special_sheet_open_on(g_hologram_grin_sheets_sheets.grin,
                                 hologram_grin_sheets_current().grin == nullptr, maker,
                                 grin_sheet_event, [] {
                                     const GrinRecord& g = *hologram_grin_sheets_current().grin;
                                     return grin_sheet_rows(g.kind, g.count, wavelength_count());
                                 });
}

void print_grin_sheet() {
    const int n = hologram_grin_sheets_current_index();
    const SurfaceRecord& s = hologram_grin_sheets_current();
    // With no record the kind is 0, which gives the title help 0 and an empty keyword.
    const int kind = s.grin != nullptr ? s.grin->kind : 0;
    sheet_set_title(grin_help(kind), kGrinTitle);
    print_sheet_surface_heading();
    if (s.grin == nullptr) return;
    const GrinRecord& g = *s.grin;
    const int w_count = wavelength_count();
    text_printf("%-18s", grin_keyword(kind));
    text_spaces(kind == kGrinGrd ? 1 : 5);
    sheet_label(kStepLabel);
    sheet_number_cell(kCmdDthL, n, g.step);
    // The general kind shows the GWV, GMZ and GOZ cells over two lines; other kinds print two
    // blank lines in their place.
    if (kind == kGrinGrd) {
        text_spaces(5);
        sheet_label(kGwvLabel);
        sheet_number_cell(kCmdGwvL, n, g.gwv);
        text_newline();
        text_spaces(13);
        sheet_label(kGmzLabel);
        sheet_number_cell(kCmdGmzL, n, g.gmz);
        sheet_label(kGozLabel);
        sheet_number_cell(kCmdGozL, n, g.goz);
        text_newline();
    } else {
        text_newline();
        text_newline();
    }
    if (has_axial_table(kind) && g.coefficients != nullptr) {
        sheet_label(kAxialTableLabel);
        text_newline();
        for (int w = 0; w < w_count; ++w) {
            wavelength_row_start(w);
            for (int k = 0; k < 4; ++k) {
                if (k > 0) sheet_text(" | ");
                // The per-wavelength cells are keyed by the wavelength index w, not the surface.
                // grin_cell_text and grin_edited read that index back as first_index.
                sheet_number_cell(kCmdNz1L + k, w, g.coefficients[kAxialRow + k][w]);
            }
            sheet_text(" |");
            text_newline();
        }
        text_newline();
    }
    if (has_radial_table(kind) && g.coefficients != nullptr) {
        sheet_label(four_radial_columns(kind) ? kRadialTableLabel : kRadialColumnLabel);
        text_newline();
        // Six kinds show four radial columns; the others in the radial table show only NR1.
        const int columns = four_radial_columns(kind) ? 4 : 1;
        for (int w = 0; w < w_count; ++w) {
            wavelength_row_start(w);
            for (int k = 0; k < columns; ++k) {
                if (k > 0) sheet_text(" | ");
                sheet_number_cell(kCmdNr1L + k, w, g.coefficients[kRadialRow + k][w]);
            }
            sheet_text(" |");
            text_newline();
        }
    }
    if (kind == kGrinGrd) {
        axial_series_row(g, kFirstAxialSeriesLabel, 0);
        axial_series_row(g, kSecondAxialSeriesLabel, 6);
        text_newline();
        sheet_label(kSeriesTableLabel);
        text_newline();
        for (int r = 1; r <= kSeriesRows; ++r) {
            char t[16];
            text_spaces(9);
            std::snprintf(t, sizeof t, "|%2d  | ", r);
            sheet_text(t);
            for (int col = 0; col < 4; ++col) {
                if (col > 0) sheet_text(" | ");
                // Row r goes out as the cell index (1 to 4), the range series_at accepts.
                sheet_number_cell(kCmdGra_L + col, r, g.grd[col * kSeriesRows + r - 1]);
            }
            sheet_text(" |");
            text_newline();
        }
        text_newline();
    }
    sheet_button_msg(kGridKindButton | kFieldGrinDelete, 0, kGrinDelete);
    text_newline();
}

namespace {

int grin_cell_text(GridEvent& event) {
    SurfaceRecord& s = hologram_grin_sheets_current();
    if (s.grin == nullptr) return 0;
    GrinRecord& g = *s.grin;
    const int field = grid_entry_field(event.field);
    const int index = event.first_index;
    const double* v = nullptr;
    if (field == kCmdDthL) v = &g.step;
    if (field == kCmdGwvL) v = &g.gwv;
    if (field == kCmdGmzL) v = &g.gmz;
    if (field == kCmdGozL) v = &g.goz;
    // Lookup order: the scalar fields first, then the per-wavelength coefficients, then the
    // general series. The series is tried only when the record's kind is the general one. A field
    // that matches none of these leaves the event untouched.
    if (v == nullptr) v = coefficient_at(g, field, index);
    if (v == nullptr && g.kind == kGrinGeneralSeries) v = series_at(g, field, index);
    if (v != nullptr) special_sheet_number_text(event, *v);
    return 0;
}

int grin_edited(const GridEvent& event) {
    SurfaceRecord& s = hologram_grin_sheets_current();
    if (s.grin == nullptr) return 0;
    if (event.value_type != kGridValueDouble && event.value_type != kGridValueInt) return 0;
    GrinRecord& g = *s.grin;
    const double v = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    const int field = grid_entry_field(event.field);
    const int index = event.first_index;
    if (field == kCmdDthL) {
        // The step is kept as a magnitude, so -0.5 is stored as 0.5.
        g.step = std::fabs(v);
    } else if (field == kCmdGwvL) {
        // A GWV at or below kTiny is refused with a status message. The sheet is rewritten so the
        // cell shows the stored value again, and nothing is marked changed.
        if (v <= kTiny) {
            status_msg(kGwvRefused, v);
            return sheet_rewrite(g_hologram_grin_sheets_sheets.grin);
        }
        g.gwv = v;
    } else if (field == kCmdGmzL) {
        g.gmz = v;
    } else if (field == kCmdGozL) {
        g.goz = v;
    } else if (double* c = coefficient_at(g, field, index)) {
        *c = v;
    } else if (double* c = g.kind == kGrinGeneralSeries ? series_at(g, field, index) : nullptr) {
        *c = v;
    } else {
        return 0;  // a cell of a wavelength or coefficient that is gone
    }
    g_hologram_grin_sheets_sheets.grin.changed = true;
    return sheet_after_change(g_hologram_grin_sheets_sheets.grin);
}

// The medium is made ready for the trace as the sheet is left, whatever the end.
// A medium the opening made and nobody filled in goes first: what the preparation fills in
// (the rows at the other wavelengths) is no value the user typed.
int grin_closing(int end_mode) {
    // The surface number and whether the lens is gone are read before special_sheet_end. The
    // record is prepared only if the lens remains, n is not past the image, and the surface still
    // holds a gradient record after the end.
    const int n = special_sheet_surface(g_hologram_grin_sheets_sheets.grin);
    const bool gone = special_sheet_lens_gone();
    const int rc = special_sheet_end(g_hologram_grin_sheets_sheets.grin, end_mode);
    if (!gone && n <= lens_data().image_surface && surface(n).grin != nullptr) {
        prepare_grin_record(n);
    }
    return rc;
}

const SheetEvents kGrinEvents = special_sheet_events({
    .opening =
        [] {
            // No record is made here: open_grin_sheet passes set_grin_kind to
            // special_sheet_open_on in its maker.
            special_sheet_shown_again(g_hologram_grin_sheets_sheets.grin);
            return 0;
        },
    .cell_text = grin_cell_text,
    .edited = grin_edited,
    .activated =
        [](const GridEvent& event) {
            // Only the delete button acts. It frees the current surface's gradient record and lets
            // special_sheet_record_gone decide what follows.
            if (grid_entry_field(event.field) != kFieldGrinDelete) return 0;
            free_surface_grin(hologram_grin_sheets_current_index());
            return special_sheet_record_gone();
        },
    .typed =
        [](const char*, const GridEvent& event) {
            return special_sheet_typed(g_hologram_grin_sheets_sheets.grin, event,
                                       [](int n) { return surface(n).grin != nullptr; });
        },
    .closing = grin_closing,
});

}  // namespace

// As with the hologram sheet, the print function is set on every event before dispatch.
int grin_sheet_event(GridEvent& event) {
    g_hologram_grin_sheets_sheets.grin.print = print_grin_sheet;
    return sheet_dispatch(g_hologram_grin_sheets_sheets.grin, kGrinEvents, event);
}
