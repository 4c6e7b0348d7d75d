/*
 * Builds and handles the grid sheets on which the current surface's special data is edited: the
 * standard asphere's four terms, the other asphere kinds, a spline profile, and a diffractive or
 * Zernike phase record. Each sheet has a print function that lays out its labels and cells, and a
 * table of handlers made with special_sheet_events. It also has a public event entry that stores
 * the print function in the sheet's kit before passing the event to sheet_dispatch. All of them
 * act on lens_data().current_surface and keep their state in the one CoefficientSheetsState, which
 * the registered state reset clears. The SpecialRecordKind tables tell the shared special-sheet
 * helpers how to test, copy, free, take off and put back each record, so a record that was set
 * aside or replaced can be given back when the sheet ends.
 */
#include "entry/coefficient_sheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "entry/asphere_entry.h"
#include "entry/special_sheets.h"
#include "entry/surface_sheet.h"
#include "lens/lens_data.h"
#include "lens/lens_reset.h"
#include "lens/surface_groups.h"
#include "lens/surface_pickups.h"
#include "lens/surface_setters.h"
#include "numeric/memory.h"
#include "platform/state_reset.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/lens_setup.h"
#include "ui/grid_cells.h"

namespace {

// A standard asphere keeps the terms of orders 4, 6, 8 and 10 in entries 2 to 5.
constexpr int kFirstTermEntry = 2;
// With kFirstTermEntry the four terms sit in entries 2 to 5: k = 3 reads entry 5, the term of
// order 10.
constexpr int kTermCount = 4;

// Holds one kit for each sheet in this file; the print functions, handlers and open functions all
// share it.
CoefficientSheetsState g_sheets;

// Registered in the feature layer, so a platform state reset calls reset_coefficient_sheets.
const platform::StateReset coefficient_sheets_state_reset{
    "entry/coefficient_sheets", reset_coefficient_sheets, platform::ResetLayer::feature};

// Every sheet here works on the current surface; no handler takes the surface from the event.
int current_index() {
    return lens_data().current_surface;
}

SurfaceRecord& current() {
    return surface(current_index());
}

// Only kAsphereEven counts as standard; records of any other kind are shown on the general asphere
// sheet.
bool standard_asphere(const SurfaceRecord& s) {
    return s.asphere != nullptr && s.asphere->kind == kAsphereEven;
}

// The term of order 4 + 2k (0 where the record holds fewer entries).
double term(const SurfaceRecord& s, int k) {
    // Any other kind, or a record without entered values, reads as 0. With entered_count 4, k = 2
    // asks for entry 4, which is past the end, so it also reads 0.
    if (!standard_asphere(s) || s.asphere->entered == nullptr) return 0.0;
    const int entry = kFirstTermEntry + k;
    return entry < s.asphere->entered_count ? s.asphere->entered[entry] : 0.0;
}

// Frees the asphere record and sets bounds_stale in the lens flags, since the surface has lost its
// shape data.
void drop_asphere(int n) {
    SurfaceRecord& s = surface(n);
    mem_free(s.asphere);
    s.asphere = nullptr;
    lens_flags().bounds_stale = 1;
}

void free_asphere() {
    drop_asphere(current_index());
}

// An asphere's values are its coefficients, whatever its kind: a cone a typed term turned into a
// standard asphere, its term typed back to 0, holds nothing the user entered.
const SpecialRecordKind kAsphereKind{
    [](const SurfaceRecord& s) { return s.asphere != nullptr; },
    [](const SurfaceRecord& s, std::vector<double>& out) {
        // A negative entered_count is clamped to 0, so the copy is then empty.
        const AsphereRecord& a = *s.asphere;
        if (a.entered != nullptr)
            out.assign(a.entered, a.entered + std::max<int>(0, a.entered_count));
    },
    drop_asphere,
    special_record_take<&SurfaceRecord::asphere>,
    special_record_put<&SurfaceRecord::asphere>,
    mem_free,
    [](const SurfaceRecord&) { return true; },
    special_record_held<&SurfaceRecord::asphere>,
};

// The term a cell stands for: 0..3, or -1.
int term_of(int field) {
    // Assumes the four term commands are consecutive: kCmdAdL + 2 gives 2, the term of order 8.
    // Any other field gives -1 and is ignored by the callers.
    return field >= kCmdAdL && field <= kCmdAgL ? field - kCmdAdL : -1;
}

}  // namespace

// Gives other code direct access to the shared sheet state.
CoefficientSheetsState& coefficient_sheets_state() {
    return g_sheets;
}

void reset_coefficient_sheets() {
    // The standard sheet's held copy is released before the state is replaced, rather than being
    // dropped along with the old kit.
    sheet_release_copy(g_sheets.standard_asphere, 0);
    g_sheets = CoefficientSheetsState{};
}

void print_standard_asphere_sheet() {
    // The surface number n becomes the index of each term cell, so all four cells name the surface
    // they belong to.
    const int n = current_index();
    const SurfaceRecord& s = current();
    sheet_set_title(-kHelpTopicStandardAsphereSheet, kMsgStandardAsphereTitle);
    print_sheet_surface_heading();
    for (int k = 0; k < kTermCount; ++k) {
        const int order = 4 + 2 * k;
        // Orders 4, 6 and 8 get a leading space so that their labels line up with the two-digit 10
        // of the last row.
        text_printf(k < 3 ? " %d%s  " : "%d%s  ", order, "th order deformation coefficient:");
        sheet_number_cell(kCmdAdL + k, n, term(s, k));
        text_newline();
        // A blank line follows each of the first three rows; after the order-10 row only the line
        // ends.
        if (k < 3) text_newline();
    }
    // The delete button's activation reaches the .activated handler below, which frees the record.
    sheet_button_msg(kGridKindButton | kFieldAsphereDelete, 0, kMsgStandardAsphereDelete);
    text_newline();
}

namespace {

// Declared ahead because its definition needs kSplineKind, which is defined further down.
void set_spline_aside(SheetKit& kit);

int standard_opening() {
    // Shown again, the sheet may go back to the surface its record is on: the surface is taken
    // after.
    if (!special_sheet_begin(g_sheets.standard_asphere, standard_asphere(current()))) return 0;
    // The surface index and record are read only after special_sheet_begin, so that a sheet shown
    // again uses the surface it returned to.
    const int n = current_index();
    SurfaceRecord& s = current();
    // The mark is taken before anything on the surface is changed, so that the end of the sheet
    // can compare against it or give it back.
    special_sheet_mark(g_sheets.standard_asphere, kAsphereKind);
    // The asphere's terms are the surface's own: a picked-up curvature becomes plain.
    end_curvature_pickup(n);
    if (!standard_asphere(s)) {
        // An asphere of another kind, or the profile the user let go, waits aside: the new one
        // left empty gives it back.
        special_sheet_set_aside(g_sheets.standard_asphere, kAsphereKind);
        set_spline_aside(g_sheets.standard_asphere);
        // Makes a fresh even asphere with order 0. If that fails, the mark just taken is removed
        // so the sheet does not keep a mark for a sheet that never opened.
        if (const int rc = alloc_asphere_record(n, kAsphereEven, 0); rc != 0) {
            special_sheet_unmark(g_sheets.standard_asphere);
            return rc;
        }
        // Runs only when a record was just made, so the lens reflects the new asphere before the
        // sheet is shown.
        lens_setup_or_error();
    }
    special_sheet_offered(g_sheets.standard_asphere);
    return 0;
}

int standard_cell_text(GridEvent& event) {
    // Only the four term cells get text. Other cells leave the event as it came, and the function
    // returns 0 either way.
    if (const int k = term_of(grid_entry_field(event.field)); k >= 0) {
        special_sheet_number_text(event, term(current(), k));
    }
    return 0;
}

int standard_edited(const GridEvent& event) {
    const int k = term_of(grid_entry_field(event.field));
    // Values that are neither int nor double, and fields that are not term cells, change nothing.
    if (k < 0 || (event.value_type != kGridValueDouble && event.value_type != kGridValueInt))
        return 0;
    const double v = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    // k maps back to the term's order: k = 1 sets the term of order 6. A failure code is returned
    // before the kit is marked changed.
    if (const int rc = set_polynomial_asphere_term(current_index(), 4 + 2 * k, v); rc != 0)
        return rc;
    // Marked changed before sheet_after_change, which runs after the edit is stored.
    g_sheets.standard_asphere.changed = true;
    return sheet_after_change(g_sheets.standard_asphere);
}

const SheetEvents kStandardAsphereEvents = special_sheet_events({
    .opening = standard_opening,
    .cell_text = standard_cell_text,
    .edited = standard_edited,
    .activated =
        [](const GridEvent&) {
            // Drops the current asphere whatever its kind, then reports the record gone so the
            // sheet closes.
            free_asphere();
            return special_sheet_record_gone();
        },
    // A typed line that took the asphere away (or made another kind) ends the sheet.
    .typed =
        [](const char*, const GridEvent& event) {
            // The predicate checks, after the line has run, whether the surface still holds a
            // standard asphere.
            return special_sheet_typed(g_sheets.standard_asphere, event,
                                       [](int n) { return standard_asphere(surface(n)); });
        },
    .closing = [](int end_mode) { return special_sheet_end(g_sheets.standard_asphere, end_mode); },
});

}  // namespace

int standard_asphere_sheet_event(GridEvent& event) {
    // The print function is stored on every event, before dispatch, so the kit prints this sheet
    // even after a state reset has cleared it.
    g_sheets.standard_asphere.print = print_standard_asphere_sheet;
    return sheet_dispatch(g_sheets.standard_asphere, kStandardAsphereEvents, event);
}

// --- the other aspheres -------------------------------------------------------------------

namespace {

constexpr int kAsphereTitle = -583;
constexpr int kEvenAsphereTitle = -3748;
constexpr int kRadialAsphereTitle = -3747;
constexpr int kOddAsphereTitle = -3746;
constexpr int kConeTitle = -3745;
constexpr int kZernikeAsphereTitle = -3744;
constexpr int kAsphereHelp = -kHelpTopicPolynomialAsphereSheet;
constexpr int kZernikeNote = -942;
constexpr int kHighestPowerNote = -903;
constexpr int kConeConstant = -574;
constexpr int kConeConstantX = -575;
constexpr int kConeConstantY = -576;
constexpr int kEvenTermLabel = -406;
constexpr int kRadialTermLabel = -1021;
constexpr int kOddTermLabel = -569;
constexpr int kZernikeTermLabel = -899;
constexpr int kAsphereDelete = -408;
constexpr int kSplineTitle = -802;
constexpr int kSplineHelp = -kHelpTopicSplineProfileSheet;
constexpr int kSplinePointsLabel = -1077;
constexpr int kSplinePointLabel = -804;
constexpr int kSplineHeightLabel = -805;
constexpr int kSplineSagLabel = -806;
constexpr int kSplineDelete = -803;
// Coefficients are laid out five to a row group. A new spline profile is given four points.
constexpr int kGroupSize = 5;
constexpr int kNewSplinePoints = 4;

// The kind and order each of the choices 11 to 22 makes.
struct AsphereChoice {
    int kind;
    int order;
};
// Indexed by choice minus kFirstAsphereChoice: choice 11 gives a series asphere of order 10,
// choice 21 a Zernike asphere of order 5, and choice 22 an xy Zernike asphere of order 16.
constexpr AsphereChoice kAsphereChoices[12] = {
    {kAsphereSeries, 10}, {kAsphereXy, 10},           {kAsphereRadial, 10}, {kAsphereAbsXy, 10},
    {kAsphereOdd, 10},    {kAsphereToricX, 10},       {kAsphereToricY, 10}, {kAsphereBiconic, 10},
    {kAsphereCone, 10},   {kAsphereEllipticCone, 10}, {kAsphereZernike, 5}, {kAsphereZernikeXy, 16},
};
constexpr int kFirstAsphereChoice = 11;

// The kinds whose records the allocator sizes by an order.
bool kind_has_order(int kind) {
    // The open function passes alloc_asphere_record only for these kinds; for the rest no record
    // is made.
    return kind == kAsphereSeries || kind == kAsphereOdd || kind == kAsphereCone ||
           kind == kAsphereZernike || kind == kAsphereRadial;
}

int coefficient_count(const SurfaceRecord& s) {
    // Gives 0 when there is no record or no entered array, so loops over the coefficients then do
    // nothing.
    return s.asphere != nullptr && s.asphere->entered != nullptr
               ? std::max<int>(0, s.asphere->entered_count)
               : 0;
}

// The order as the order row shows it and the order cell takes it.
int shown_order(const AsphereRecord& a) {
    // Turns the entered count into the order shown. For a series asphere 6 entries give 2*6-2 =
    // 10; for an odd asphere 8 entries give 10; for a cone 9 entries give 10, and a single entry
    // gives 0. Zernike and radial kinds show count - 1.
    const int c = a.entered_count;
    switch (a.kind) {
        case kAsphereSeries:
            return 2 * c - 2;
        case kAsphereOdd:
            return c + 2;
        case kAsphereCone:
            return c > 1 ? c + 1 : 0;
        case kAsphereZernike:
            return c - 1;
        case kAsphereRadial:
            return c - 1;
        default:
            return 0;
    }
}

// The label of coefficient i with its blanks, as its kind writes it (nothing for kinds without
// labels).
void coefficient_label(int kind, int i) {
    switch (kind) {
        case kAsphereSeries:
            // Padding depends on the printed power. At i = 4 the power is 8, a single digit, so
            // four spaces go before the label and three after.
            text_spaces(2 * i < 10 ? 4 : 3);
            print_msg(kEvenTermLabel, i, 2 * i);
            text_spaces(2 * i < 20 ? 3 : 2);
            return;
        case kAsphereRadial:
            text_spaces(2 * i < 20 ? 4 : 3);
            // The radial label prints i twice; its padding switches at 2*i < 20, as the series
            // padding does.
            print_msg(kRadialTermLabel, i, i);
            text_spaces(2 * i < 20 ? 3 : 2);
            return;
        case kAsphereOdd:
            text_spaces(i + 3 < 10 ? 3 : 2);
            // Odd asphere labels start at power 3, so coefficient 0 is labelled 3.
            print_msg(kOddTermLabel, i + 3, i + 3);
            text_spaces(i + 3 < 10 ? 3 : 2);
            return;
        case kAsphereCone:
            text_spaces(i + 2 < 10 ? 3 : 2);
            // A cone's coefficients are labelled from i + 2. Entry 0 is the cone constant printed
            // by cone_rows, so the block starts at entry 1, whose label reads 3.
            print_msg(kOddTermLabel, i + 2, i + 2);
            text_spaces(i + 2 < 10 ? 3 : 2);
            return;
        case kAsphereZernike:
        case kAsphereZernikeXy:
            text_spaces(6);
            print_msg(kZernikeTermLabel, i);
            text_spaces(2 * i < 20 ? 6 : 5);
            return;
        default:
            return;
    }
}

bool labelled(int kind) {
    // Only these kinds print a separator between the labels of a group.
    return kind == kAsphereSeries || kind == kAsphereRadial || kind == kAsphereOdd ||
           kind == kAsphereCone || kind == kAsphereZernike || kind == kAsphereZernikeXy;
}

// Coefficients first..c-1 in groups of five: a label line, a line of cells, a blank line.
void coefficient_block(const AsphereRecord& a, int first, int c) {
    // With first 0 and c = 12 the groups are 0–4, 5–9 and 10–11. Each group takes three lines,
    // which the row counts below depend on.
    for (int group = first; group < c; group += kGroupSize) {
        const int end = std::min(c, group + kGroupSize);
        for (int i = group; i < end; ++i) {
            coefficient_label(a.kind, i);
            if (labelled(a.kind) && i - group < kGroupSize - 1) sheet_text("|");
        }
        text_newline();
        for (int i = group; i < end; ++i) {
            if (i > group) sheet_text("|");
            text_spaces(2);
            // The cell's index is the coefficient's position in entered, which the edit handler
            // checks against the count.
            sheet_number_cell(kFieldAsphereCoefficient, i, a.entered[i]);
            text_spaces(2);
        }
        text_newline();
        text_newline();
    }
}

// Prints the cone constant header and its cell. An elliptic cone adds X and Y columns, filled from
// entries 2 and 1 in that order.
void cone_rows(const AsphereRecord& a) {
    text_spaces(7);
    sheet_label(kConeConstant);
    text_spaces(5);
    sheet_text("|");
    if (a.kind == kAsphereEllipticCone) {
        text_spaces(7);
        sheet_label(kConeConstantX);
        text_spaces(5);
        sheet_text("|");
        text_spaces(7);
        sheet_label(kConeConstantY);
        text_spaces(5);
        sheet_text("|");
    }
    text_newline();
    const int c = a.entered_count;
    text_spaces(2);
    // The cell is printed only when the record has an entry 0. The separator after it is printed
    // either way.
    if (c > 0) sheet_number_cell(kFieldAsphereCoefficient, 0, a.entered[0]);
    sheet_text("  |  ");
    // The X and Y cells appear only when the record holds at least three entries.
    if (a.kind == kAsphereEllipticCone && c > 2) {
        sheet_number_cell(kFieldAsphereCoefficient, 2, a.entered[2]);
        sheet_text("  |  ");
        sheet_number_cell(kFieldAsphereCoefficient, 1, a.entered[1]);
        sheet_text("  |");
    }
    text_newline();
    text_newline();
}

void drop_toric_data(SurfaceRecord& s) {
    // Reads the kind before the record is freed, which is why the delete handler calls this ahead
    // of free_asphere.
    const int k = s.asphere != nullptr ? s.asphere->kind : -1;
    if (k == kAsphereToricX || k == kAsphereToricY || k == kAsphereBiconic) {
        s.x_curvature = 0.0;
        s.x_conic = 0.0;
        // For toric and biconic kinds the surface's x curvature, x conic and toric flag are
        // cleared along with the record.
        s.toric = 0;
    }
}

// --- spline profile ---------------------------------------------------------------------------

// A profile's values are its points' heights and sags; its points at 0 are no profile.
const SpecialRecordKind kSplineKind{
    [](const SurfaceRecord& s) { return s.spline != nullptr; },
    [](const SurfaceRecord& s, std::vector<double>& out) {
        // Values come in pairs, height then sag, for each point. A missing array gives 0 for its
        // half of the pair.
        const SplineRecord& p = *s.spline;
        for (int i = 0; i < p.count; ++i) {
            out.push_back(p.radius != nullptr ? p.radius[i] : 0.0);
            out.push_back(p.slope != nullptr ? p.slope[i] : 0.0);
        }
    },
    free_surface_spline,
    special_record_take<&SurfaceRecord::spline>,
    special_record_put<&SurfaceRecord::spline>,
    [](void* record) { free_spline(static_cast<SplineRecord*>(record)); },
    [](const SurfaceRecord&) { return true; },
    special_record_held<&SurfaceRecord::spline>,
};

// A profile an asphere replaces; a sheet shown again, which keeps no mark, lets it go.
void set_spline_aside(SheetKit& kit) {
    // After the profile has been set aside, whatever is still on the surface is freed so the new
    // asphere replaces it.
    special_sheet_set_aside(kit, kSplineKind);
    if (current().spline != nullptr) free_surface_spline(current_index());
}

int point_count(const SurfaceRecord& s) {
    return s.spline != nullptr ? std::max(0, s.spline->count) : 0;
}

// Prints the points from first to last, at most two, side by side: a label line, a heading line
// and a line of values, followed by a blank line.
void spline_pair(const SplineRecord& p, int first, int last) {
    for (int i = first; i <= last; ++i) {
        if (i < 10) sheet_text(" ");
        print_msg(kSplinePointLabel, i);
        if (i % 2 == 0 && i < last) sheet_text("|");
    }
    text_newline();
    for (int i = first; i <= last; ++i) {
        sheet_label(kSplineHeightLabel);
        sheet_text("|");
        sheet_label(kSplineSagLabel);
        if (i == first && i < last) sheet_text("|");
    }
    text_newline();
    for (int i = first; i <= last; ++i) {
        text_spaces(4);
        if (i == 0) {
            // Point 0's height is printed as plain text, not as a cell; spline_edited likewise
            // accepts heights only from point 1.
            text_number(p.radius[i]);
        } else {
            sheet_number_cell(kFieldSplineHeight, i, p.radius[i]);
        }
        sheet_text("    |    ");
        sheet_number_cell(kFieldSplineSag, i, p.slope[i]);
        if (i == first && i < last) sheet_text("    |");
    }
    text_newline();
    text_newline();
}

}  // namespace

int asphere_sheet_rows(int kind, int count) {
    // Rows to reserve, three for each group of five plus fixed lines. A cone with 9 entries needs
    // (9-2)/5*3+10 = 13 rows, an elliptic cone with 4 entries needs 10, and any other kind with 6
    // entries needs (6-1)/5*3+7 = 10.
    if (kind == kAsphereCone) return (count - 2) / 5 * 3 + 10;
    if (kind == kAsphereEllipticCone) return (count - 4) / 5 * 3 + 10;
    return (count - 1) / 5 * 3 + 7;
}

int spline_sheet_rows(int points) {
    // Four lines for each pair of points plus three: 5 points make 3 pairs, so 3*4+3 = 15 rows.
    return (points / 2 + points % 2) * 4 + 3;
}

int open_asphere_sheet(int choice) {
    const int index = choice - kFirstAsphereChoice;
    // Choices outside 11 to 22 open nothing and return 0.
    if (index < 0 || index >= 12) return 0;
    const AsphereChoice c = kAsphereChoices[index];
    const SurfaceRecord& s = current();
    // An asphere of any kind but the standard one is kept; with no record, or a standard one, the
    // flag passed as !kept_as_it_is is true.
    const bool kept_as_it_is = s.asphere != nullptr && s.asphere->kind != kAsphereEven;
    // A kind without an order is made by its commands only: the sheet opens on one, never
    // makes it.
    const SpecialRecordMaker maker{[](int n) { return surface(n).asphere != nullptr; },
                                   kind_has_order(c.kind) ? alloc_asphere_record : nullptr,
                                   c.kind,
                                   c.order,
                                   &kAsphereKind,
                                   &kSplineKind};
    // The row-count function reads r.asphere->kind, so it depends on a record being on the surface
    // when it is called.
    return special_sheet_open_on(g_sheets.asphere, !kept_as_it_is, maker, asphere_sheet_event, [] {
        const SurfaceRecord& r = current();
        return asphere_sheet_rows(r.asphere->kind, coefficient_count(r));
    });
}

int open_spline_sheet() {
    const int n = current_index();
    SurfaceRecord& s = current();
    SheetKit& kit = g_sheets.spline;
    // The copy and the mark are taken before the asphere gives way: Cancel, or the profile left
    // unfilled, gives it back.
    if (!special_sheet_begin(kit, s.spline != nullptr)) return 0;
    special_sheet_mark(kit, kSplineKind);
    if (s.asphere != nullptr) {
        // Any non-zero answer leaves the asphere in place: the copy and mark just taken are
        // released and no level is pushed.
        if (ask_msg(kMsgSplineReplacesAsphere, n) != 0) {
            sheet_release_copy(kit, 0);
            special_sheet_unmark(kit);
            return 0;
        }
        special_sheet_set_aside(kit, kAsphereKind);
        // Setting the record aside may already have taken it off the surface, so it is freed only
        // if it is still there.
        if (s.asphere != nullptr) free_asphere();
    }
    if (s.spline == nullptr) {
        // A new profile has its points still at 0, which the set-up refuses: it runs when the
        // points have been typed and the sheet is left.
        if (const int rc = alloc_spline_record(n, kNewSplinePoints); rc != 0) {
            sheet_release_copy(kit, 0);
            special_sheet_unmark(kit);
            return rc;
        }
    }
    special_sheet_offered(kit);
    // The sheet's level is sized from the point count: a new profile of 4 points gives 2 pairs and
    // 11 rows.
    return push_command_level(spline_sheet_event, spline_sheet_rows(point_count(s)), 0);
}

namespace {

// The sheet is titled by the kind it shows, as the special-data list names it; a kind that
// list does not offer is a polynomial asphere.
int asphere_sheet_title(const SurfaceRecord& s) {
    // With no record the switch gets -1 and the default title is used.
    switch (s.asphere != nullptr ? s.asphere->kind : -1) {
        case kAsphereSeries:
            return kEvenAsphereTitle;
        case kAsphereRadial:
            return kRadialAsphereTitle;
        case kAsphereOdd:
            return kOddAsphereTitle;
        case kAsphereCone:
            return kConeTitle;
        case kAsphereZernike:
            return kZernikeAsphereTitle;
        default:
            return kAsphereTitle;
    }
}

}  // namespace

void print_asphere_sheet() {
    const int n = current_index();
    const SurfaceRecord& s = current();
    sheet_set_title(kAsphereHelp, asphere_sheet_title(s));
    print_sheet_surface_heading();
    // Without a record or its entered values, only the title and the surface heading are printed.
    if (s.asphere == nullptr || s.asphere->entered == nullptr) return;
    const AsphereRecord& a = *s.asphere;
    if (a.kind == kAsphereZernike || a.kind == kAsphereZernikeXy) {
        sheet_label(kZernikeNote);
        text_newline();
    }
    // A kind with an empty keyword has no order row, and so no order hotspot.
    if (const char* keyword = asphere_kind_keyword(a.kind); keyword[0] != '\0') {
        text_printf("%s ", keyword);
        text_hotspot(kFieldAsphereOrder, n);
        char t[16];
        // Shows the order from the entered count, the same value that the order cell's edit text
        // gives.
        std::snprintf(t, sizeof t, " %3d ", shown_order(a));
        sheet_text(t);
        if (a.kind == kAsphereOdd || a.kind == kAsphereCone || a.kind == kAsphereRadial) {
            text_spaces(3);
            sheet_label(kHighestPowerNote);
        }
        text_newline();
    }
    const int c = coefficient_count(s);
    if (a.kind == kAsphereCone || a.kind == kAsphereEllipticCone) {
        cone_rows(a);
        // A cone's block starts after the cone constant; an elliptic cone's starts after its three
        // cone entries.
        coefficient_block(a, a.kind == kAsphereCone ? 1 : 3, c);
    } else {
        coefficient_block(a, 0, c);
    }
    sheet_button_msg(kGridKindButton | kFieldPolynomialDelete, 0, kAsphereDelete);
    text_newline();
}

namespace {

int asphere_cell_text(GridEvent& event) {
    const SurfaceRecord& s = current();
    if (s.asphere == nullptr) return 0;
    const int field = grid_entry_field(event.field);
    // The order cell is edited as text of the shown order, not as the raw entry count.
    if (field == kFieldAsphereOrder) {
        char t[16];
        std::snprintf(t, sizeof t, "%d", shown_order(*s.asphere));
        sheet_edit_text(event, t);
    } else if (field == kFieldAsphereCoefficient && event.first_index >= 0 &&
               event.first_index < coefficient_count(s)) {
        special_sheet_number_text(event, s.asphere->entered[event.first_index]);
    }
    return 0;
}

int asphere_edited(const GridEvent& event) {
    const int n = current_index();
    SurfaceRecord& s = current();
    if (s.asphere == nullptr) return 0;
    if (event.value_type != kGridValueDouble && event.value_type != kGridValueInt) return 0;
    const double v = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    const int field = grid_entry_field(event.field);
    if (field == kFieldAsphereOrder) {
        // Only a non-negative whole order is taken: 10.0 passes, while 10.5 or -2 change nothing
        // and return 0.
        if (v < 0 || v != static_cast<int>(v)) return 0;
        // The record is re-allocated at the typed order, which the allocator takes in the same
        // terms as shown_order.
        if (const int rc = alloc_asphere_record(n, s.asphere->kind, static_cast<int>(v)); rc != 0) {
            return rc;
        }
    } else if (field == kFieldAsphereCoefficient) {
        // A cell of a coefficient the record no longer has changes nothing.
        if (event.first_index < 0 || event.first_index >= coefficient_count(s)) return 0;
        // Stores the value straight into entered. Checking the record is left to
        // sheet_after_change below.
        s.asphere->entered[event.first_index] = v;
    } else {
        return 0;
    }
    // The re-allocation may leave the surface without a record. In that case the sheet reports the
    // record gone instead of calling sheet_after_change.
    if (s.asphere != nullptr) s.asphere->changed = 1;
    g_sheets.asphere.changed = true;
    if (s.asphere == nullptr) return special_sheet_record_gone();
    return sheet_after_change(g_sheets.asphere);
}

const SheetEvents kAsphereEvents = special_sheet_events({
    .opening =
        [] {
            // Opening only marks the sheet as shown again; making or keeping the record is done in
            // open_asphere_sheet before the level exists.
            special_sheet_shown_again(g_sheets.asphere);
            return 0;
        },
    .cell_text = asphere_cell_text,
    .edited = asphere_edited,
    .activated =
        [](const GridEvent&) {
            // The toric fields must be cleared while the record still holds its kind.
            drop_toric_data(current());
            free_asphere();
            return special_sheet_record_gone();
        },
    .typed =
        [](const char*, const GridEvent& event) {
            return special_sheet_typed(g_sheets.asphere, event,
                                       [](int n) { return surface(n).asphere != nullptr; });
        },
    .closing = [](int end_mode) { return special_sheet_end(g_sheets.asphere, end_mode); },
});

}  // namespace

int asphere_sheet_event(GridEvent& event) {
    // Stores the print function on every event, as the standard sheet does.
    g_sheets.asphere.print = print_asphere_sheet;
    return sheet_dispatch(g_sheets.asphere, kAsphereEvents, event);
}

void print_spline_sheet() {
    const int n = current_index();
    const SurfaceRecord& s = current();
    sheet_set_title(kSplineHelp, kSplineTitle);
    print_sheet_surface_heading();
    if (s.spline == nullptr) return;
    const int c = point_count(s);
    sheet_label(kSplinePointsLabel);
    text_hotspot(kFieldSplinePoints, n);
    char t[16];
    // The points cell shows count - 1: a profile of 4 points shows 3.
    std::snprintf(t, sizeof t, " %3d ", c - 1);
    sheet_text(t);
    text_newline();
    // Points are printed in pairs, the last one alone when the count is odd: 5 points give (0,1),
    // (2,3) and (4,4).
    for (int i = 0; i < c; i += 2) spline_pair(*s.spline, i, std::min(c - 1, i + 1));
    sheet_button_msg(kGridKindButton | kFieldSplineDelete, 0, kSplineDelete);
    text_newline();
}

namespace {

int spline_cell_text(GridEvent& event) {
    const SurfaceRecord& s = current();
    if (s.spline == nullptr) return 0;
    const int field = grid_entry_field(event.field);
    const int i = event.first_index;
    // Zeroed so the text is empty for any path that skips snprintf.
    char t[32] = {};
    if (field == kFieldSplinePoints) {
        // Shows the same count - 1 value as the printed points row.
        std::snprintf(t, sizeof t, "%d", point_count(s) - 1);
    } else if ((field == kFieldSplineHeight || field == kFieldSplineSag) && i >= 0 &&
               i < point_count(s)) {
        std::snprintf(t, sizeof t, "%s",
                      shortest_number_text(field == kFieldSplineHeight ? s.spline->radius[i]
                                                                       : s.spline->slope[i]));
    } else {
        return 0;
    }
    sheet_edit_text(event, t);
    return 0;
}

int spline_edited(const GridEvent& event) {
    const int n = current_index();
    SurfaceRecord& s = current();
    if (s.spline == nullptr) return 0;
    if (event.value_type != kGridValueDouble && event.value_type != kGridValueInt) return 0;
    const double v = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    const int field = grid_entry_field(event.field);
    const int i = event.first_index;
    if (field == kFieldSplinePoints) {
        // The typed value is checked by refuse_spline_points before the record is resized; a
        // refusal returns its code with the profile unchanged.
        if (const int rc = refuse_spline_points(v); rc != 0) return rc;
        if (const int rc = resize_spline_record(n, static_cast<int>(v)); rc != 0) return rc;
    } else if (field == kFieldSplineHeight && i >= 1 && i < point_count(s)) {
        s.spline->radius[i] = v;
    } else if (field == kFieldSplineSag && i >= 0 && i < point_count(s)) {
        s.spline->slope[i] = v;
    } else {
        return 0;
    }
    s.spline->changed = 1;
    g_sheets.spline.changed = true;
    // sheet_rewrite is used rather than sheet_after_change, so no lens set-up follows an edit
    // while points may still be 0.
    return sheet_rewrite(g_sheets.spline);
}

// A typed line is not followed by a set-up: a profile whose points are still being typed would
// fail it.
int spline_typed(const char*, const GridEvent& event) {
    int rc = 0;
    // When the line is not passed on, rc holds the result to return and the sheet is not
    // rewritten.
    if (!special_sheet_run_line(g_sheets.spline, event, rc)) return rc;
    if (current().spline == nullptr) return special_sheet_record_gone();
    return sheet_rewrite(g_sheets.spline);
}

// The set-up runs once the sheet is left for good, on the lens as it is then: a level pushed
// over the sheet finds its points perhaps not typed yet. A profile the opening made and nobody
// filled in goes: its points at 0 are no profile.
int spline_closing(int end_mode) {
    // End mode 1 ends the sheet without a set-up.
    if (end_mode == 1) return special_sheet_end(g_sheets.spline, end_mode);
    const int restored = special_sheet_end(g_sheets.spline, end_mode);
    const int setup = lens_setup_or_error();
    // The set-up runs even when restoring failed, but the restore's code takes precedence in the
    // value returned.
    return restored != 0 ? restored : setup;
}

const SheetEvents kSplineEvents = special_sheet_events({
    .opening =
        [] {
            special_sheet_shown_again(g_sheets.spline);
            return 0;
        },
    .cell_text = spline_cell_text,
    .edited = spline_edited,
    .activated =
        [](const GridEvent&) {
            // Deleting the profile frees it straight away and ends the sheet through
            // special_sheet_record_gone.
            free_surface_spline(current_index());
            return special_sheet_record_gone();
        },
    .typed = spline_typed,
    .closing = spline_closing,
});

}  // namespace

int spline_sheet_event(GridEvent& event) {
    g_sheets.spline.print = print_spline_sheet;
    return sheet_dispatch(g_sheets.spline, kSplineEvents, event);
}

// --- diffractive surfaces ---------------------------------------------------------------------

namespace {

constexpr int kDiffractiveTitle = -588;
constexpr int kZernikePhaseTitle = -678;
constexpr int kDiffractiveHelp = -kHelpTopicDiffractiveSheet;
constexpr int kZernikePhaseHelp = -kHelpTopicZernikePhaseSheet;
constexpr int kOrderLabel = -430;
constexpr int kWavelengthLabel = -431;
constexpr int kXyTermsNote = -904;
constexpr int kZernikeSwitchLabel = -1036;
constexpr int kDiffractiveEvenLabel = -427;
constexpr int kDiffractiveRadialLabel = -901;
constexpr int kDiffractiveTermLabel = -666;
constexpr int kDiffractiveDelete = -429;
constexpr int kZernikePhaseDelete = -667;
constexpr int kDesignWavelengthRefused = -3160;
// Choices 27 to 33 map in order to kinds 0 to 6.
constexpr int kFirstDiffractiveChoice = 27;
constexpr int kLastDiffractiveChoice = 33;

// Kinds 0 to 6 of a diffractive record; 4 and 5 are Zernike phase surfaces.
constexpr int kDoeEven = 0;
constexpr int kDoeXy = 1;
constexpr int kDoeRadial = 2;
constexpr int kDoeAbsXy = 3;
constexpr int kZoeRadial = 4;
constexpr int kZoeXy = 5;
constexpr int kDoeUser = 6;

struct DiffractiveChoice {
    int kind;
    int order;
};
// Indexed by choice minus 27: choice 31 gives a radial Zernike phase surface of order 5, and
// choice 32 an xy one of order 16.
constexpr DiffractiveChoice kDiffractiveChoices[7] = {
    {kDoeEven, 10},  {kDoeXy, 10}, {kDoeRadial, 10}, {kDoeAbsXy, 10},
    {kZoeRadial, 5}, {kZoeXy, 16}, {kDoeUser, 10},
};

bool zernike_kind(int kind) {
    return kind == kZoeRadial || kind == kZoeXy;
}

// The kinds whose records the allocator sizes by an order.
bool diffractive_has_order(int kind) {
    // For other kinds the open function passes no allocator, so no record is made for them.
    return kind == kDoeEven || kind == kDoeRadial || kind == kZoeRadial;
}

int diffractive_count(const SurfaceRecord& s) {
    return s.diffractive != nullptr && s.diffractive->entered != nullptr
               ? std::max<int>(0, s.diffractive->entered_count)
               : 0;
}

int shown_diffractive_order(const DiffractiveRecord& d) {
    const int f = d.entered_count;
    switch (d.kind) {
        case kDoeEven:
            return 2 * f - 2;
        case kDoeXy:
        case kDoeAbsXy:
            // The count is a triangular number, f = (o+1)(o+2)/2: 21 entries give (sqrt(169) -
            // 3)/2 = 5, and 6 entries give 2.
            return static_cast<int>((std::sqrt(8.0 * f + 1.0) - 3.0) / 2.0);
        case kDoeRadial:
            return f - 1;
        case kZoeRadial:
        case kZoeXy:
            return f - 1;
        default:
            return 0;
    }
}

const char* diffractive_keyword(int kind) {
    constexpr const char* kWords[7] = {"DOE DFR", "DOE DFX", "DOE DRA", "DOE DXA",
                                       "ZOE ZRR", "ZOE ZRX", nullptr};
    // The user kind and any out-of-range kind give nullptr, and the print function then prints no
    // keyword.
    return kind >= 0 && kind < 7 ? kWords[kind] : nullptr;
}

void diffractive_label(int kind, int i) {
    if (kind == kDoeEven) {
        // Even kinds label coefficient i with power 2i. The radial kind labels it with i, and the
        // other kinds print the general term label.
        text_spaces(2 * i < 10 ? 4 : 3);
        print_msg(kDiffractiveEvenLabel, i, 2 * i);
        text_spaces(2 * i < 20 ? 3 : 2);
    } else if (kind == kDoeRadial) {
        text_spaces(2 * i < 20 ? 4 : 3);
        print_msg(kDiffractiveRadialLabel, i, i);
        text_spaces(2 * i < 20 ? 3 : 2);
    } else {
        text_spaces(6);
        print_msg(kDiffractiveTermLabel, i);
        text_spaces(2 * i < 20 ? 6 : 5);
    }
}

void free_diffractive(SurfaceRecord& s) {
    mem_free(s.diffractive);
    s.diffractive = nullptr;
    // The order and the values a diffractive pickup copies go with the record.
    s.diffraction_order = 0;
    s.diffraction_word = 0;
    s.grating_companion = 0.0;
    // Sets bounds_stale, as the asphere's removal does.
    lens_flags().bounds_stale = 1;
}

// A diffractive record's values: its coefficients, the design wavelength, the order and the
// Zernike switch.
const SpecialRecordKind kDiffractiveKind{
    [](const SurfaceRecord& s) { return s.diffractive != nullptr; },
    [](const SurfaceRecord& s, std::vector<double>& out) {
        const DiffractiveRecord& d = *s.diffractive;
        // The values start with the wavelength, the order and the switch, then the coefficients.
        // The assignment replaces anything already in out.
        out = {d.design_wavelength, static_cast<double>(s.diffraction_order),
               static_cast<double>(d.zernike_switch)};
        if (d.entered != nullptr) {
            out.insert(out.end(), d.entered, d.entered + std::max<int>(0, d.entered_count));
        }
    },
    [](int n) { free_diffractive(surface(n)); },
    special_record_take<&SurfaceRecord::diffractive>,
    special_record_put<&SurfaceRecord::diffractive>,
    mem_free,
    // The order it sets is a grating's too.
    [](const SurfaceRecord& s) { return s.grating_spacing == 0.0; },
    special_record_held<&SurfaceRecord::diffractive>,
};

}  // namespace

int diffractive_sheet_rows(int kind, int count) {
    // Zernike kinds reserve three more lines for the note and the switch row: 6 entries give
    // (1+3)*3 = 12 rows, where other kinds need 3+8 = 11.
    if (zernike_kind(kind)) return ((count - 1) / 5 + 3) * 3;
    return (count - 1) / 5 * 3 + 8;
}

int open_diffractive_sheet(int choice) {
    // Choices outside 27 to 33 open nothing and return 0.
    if (choice < kFirstDiffractiveChoice || choice > kLastDiffractiveChoice) return 0;
    const DiffractiveChoice c = kDiffractiveChoices[choice - kFirstDiffractiveChoice];
    const SurfaceRecord& s = current();
    // A record of the choice's family stays as it is; one of the other family is replaced.
    const bool kept_as_it_is =
        s.diffractive != nullptr && zernike_kind(s.diffractive->kind) == zernike_kind(c.kind);
    // Unlike the asphere maker this one passes no spline kind, so an existing profile is not set
    // aside here.
    const SpecialRecordMaker maker{
        [](int n) { return surface(n).diffractive != nullptr; },
        diffractive_has_order(c.kind) ? alloc_diffractive_record : nullptr, c.kind, c.order,
        &kDiffractiveKind};
    return special_sheet_open_on(
        g_sheets.diffractive, !kept_as_it_is, maker, diffractive_sheet_event, [] {
            const SurfaceRecord& r = current();
            return diffractive_sheet_rows(r.diffractive->kind, diffractive_count(r));
        });
}

void print_diffractive_sheet() {
    const int n = current_index();
    const SurfaceRecord& s = current();
    const DiffractiveRecord* d = s.diffractive;
    const bool zernike = d != nullptr && zernike_kind(d->kind);
    if (zernike) {
        sheet_set_title(kZernikePhaseHelp, kZernikePhaseTitle);
    } else {
        sheet_set_title(kDiffractiveHelp, kDiffractiveTitle);
    }
    print_sheet_surface_heading();
    // With no record, only the title and the surface heading are printed.
    if (d == nullptr) return;
    if (zernike) {
        sheet_label(kZernikeNote);
        text_newline();
    }
    char t[16];
    if (const char* keyword = diffractive_keyword(d->kind)) sheet_text(keyword);
    text_spaces(1);
    text_hotspot(kFieldDiffractiveOrder, n);
    // The order hotspot shows the order worked out from the coefficient count, next to the
    // diffraction order cell and the wavelength cell.
    std::snprintf(t, sizeof t, " %3d ", shown_diffractive_order(*d));
    sheet_text(t);
    text_spaces(5);
    sheet_label(kOrderLabel);
    // The diffraction order is an integer cell three wide, indexed by the surface number.
    sheet_int_cell(kFieldDiffractionOrder, n, s.diffraction_order, 3);
    text_spaces(5);
    sheet_label(kWavelengthLabel);
    sheet_number_cell(kFieldDesignWavelength, n, d->design_wavelength);
    text_newline();
    if (d->kind == kDoeRadial || d->kind == kDoeAbsXy) {
        sheet_label(d->kind == kDoeRadial ? kHighestPowerNote : kXyTermsNote);
        text_newline();
    }
    if (zernike) {
        sheet_label(kZernikeSwitchLabel);
        text_hotspot(kGridKindButton | kFieldZernikeSwitch, n);
        // Both the text and its padding follow the switch: any non-zero value shows On.
        text_printf(d->zernike_switch != 0 ? "  %s " : " %s ",
                    d->zernike_switch != 0 ? "On" : "Off");
        text_newline();
    }
    const int c = diffractive_count(s);
    const int cell =
        zernike || d->kind == kDoeUser ? kFieldZernikeCoefficient : kFieldDiffractiveCoefficient;
    for (int group = 0; group < c; group += kGroupSize) {
        const int end = std::min(c, group + kGroupSize);
        for (int i = group; i < end; ++i) {
            diffractive_label(d->kind, i);
            // Every label in a group except the fifth is followed by a separator.
            if (i - group < kGroupSize - 1) sheet_text("|");
        }
        text_newline();
        for (int i = group; i < end; ++i) {
            if (i > group) sheet_text("|");
            text_spaces(2);
            sheet_number_cell(cell, i, d->entered[i]);
            text_spaces(2);
        }
        text_newline();
        text_newline();
    }
    sheet_button_msg(kGridKindButton | kFieldDiffractiveDelete, 0,
                     zernike ? kZernikePhaseDelete : kDiffractiveDelete);
    text_newline();
}

namespace {

int diffractive_cell_text(GridEvent& event) {
    const SurfaceRecord& s = current();
    const DiffractiveRecord* d = s.diffractive;
    if (d == nullptr) return 0;
    const int field = grid_entry_field(event.field);
    const int i = event.first_index;
    char t[32] = {};
    if (field == kFieldDiffractiveOrder) {
        // The order cell shows the value from the coefficient count, while the diffraction order
        // cell shows the stored integer.
        std::snprintf(t, sizeof t, "%d", shown_diffractive_order(*d));
    } else if (field == kFieldDiffractionOrder) {
        std::snprintf(t, sizeof t, "%d", s.diffraction_order);
    } else if (field == kFieldDesignWavelength) {
        std::snprintf(t, sizeof t, "%s", shortest_number_text(d->design_wavelength));
    } else if ((field == kFieldDiffractiveCoefficient || field == kFieldZernikeCoefficient) &&
               i >= 0 && i < diffractive_count(s)) {
        std::snprintf(t, sizeof t, "%s", shortest_number_text(d->entered[i]));
    } else {
        return 0;
    }
    sheet_edit_text(event, t);
    return 0;
}

int diffractive_edited(const GridEvent& event) {
    SheetKit& kit = g_sheets.diffractive;
    const int n = current_index();
    SurfaceRecord& s = current();
    DiffractiveRecord* d = s.diffractive;
    if (d == nullptr) return 0;
    if (event.value_type != kGridValueDouble && event.value_type != kGridValueInt) return 0;
    const double v = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    const int field = grid_entry_field(event.field);
    const int i = event.first_index;
    if (field == kFieldDiffractiveCoefficient || field == kFieldZernikeCoefficient) {
        if (i < 0 || i >= diffractive_count(s)) return 0;
        d->entered[i] = v;
    } else if (field == kFieldDesignWavelength) {
        // A design wavelength of zero or less is refused with a status message. The sheet is
        // rewritten with the old value, and neither the record nor the kit is marked changed.
        if (v <= 0.0) {
            status_msg(kDesignWavelengthRefused, v);
            return sheet_rewrite(kit);
        }
        d->design_wavelength = v;
    } else if (field == kFieldDiffractionOrder) {
        // The fraction is cut toward zero: 2.7 becomes order 2.
        s.diffraction_order = static_cast<std::int32_t>(v);
    } else if (field == kFieldDiffractiveOrder) {
        // Only a non-negative whole order re-sizes the record; other values change nothing.
        if (v < 0 || v != static_cast<int>(v)) return 0;
        if (const int rc = alloc_diffractive_record(n, d->kind, static_cast<int>(v)); rc != 0) {
            return rc;
        }
    } else {
        return 0;
    }
    // Checked after the edit because the re-allocation may leave no record.
    if (s.diffractive == nullptr) return special_sheet_record_gone();
    s.diffractive->changed = 1;
    kit.changed = true;
    return sheet_after_change(kit);
}

int diffractive_button(const GridEvent& event) {
    SurfaceRecord& s = current();
    const int field = grid_entry_field(event.field);
    if (field == kFieldZernikeSwitch) {
        if (s.diffractive == nullptr) return 0;
        // Flips the switch: any non-zero value becomes 0, and 0 becomes 1.
        s.diffractive->zernike_switch = s.diffractive->zernike_switch != 0 ? 0 : 1;
        g_sheets.diffractive.changed = true;
        return sheet_after_change(g_sheets.diffractive);
    }
    // Any other button does nothing; delete frees the record and the values a pickup copies, then
    // ends the sheet.
    if (field != kFieldDiffractiveDelete) return 0;
    free_diffractive(s);
    return special_sheet_record_gone();
}

const SheetEvents kDiffractiveEvents = special_sheet_events({
    .opening =
        [] {
            special_sheet_shown_again(g_sheets.diffractive);
            return 0;
        },
    .cell_text = diffractive_cell_text,
    .edited = diffractive_edited,
    .activated = diffractive_button,
    .typed =
        [](const char*, const GridEvent& event) {
            return special_sheet_typed(g_sheets.diffractive, event,
                                       [](int n) { return surface(n).diffractive != nullptr; });
        },
    .closing = [](int end_mode) { return special_sheet_end(g_sheets.diffractive, end_mode); },
});

}  // namespace

int diffractive_sheet_event(GridEvent& event) {
    // Stores the print function on every event before dispatch, as the other sheets do.
    g_sheets.diffractive.print = print_diffractive_sheet;
    return sheet_dispatch(g_sheets.diffractive, kDiffractiveEvents, event);
}
