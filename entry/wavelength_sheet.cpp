/*
 * Runs the wavelength sheet, a grid level listing each wavelength, its weight and a radio button
 * for the reference wavelength. cmd_open_wavelength_sheet pushes the level with
 * wavelength_sheet_event, which forwards each grid event through sheet_dispatch to the handlers in
 * kWavelengthSheetEvents. The handlers edit lens_data's wavelength table in place and keep
 * current_wavelength on the same entry across inserts, removals and reversals. A change ends in
 * after_change, which flags it and calls sheet_after_change. Cut or copied rows sit in the
 * module's clipboard. The model_glass flag, refreshed on opening and after a typed line, refuses
 * inserting, deleting, reversing and entering a wavelength.
 */
#include "entry/wavelength_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "entry/grin_prepare.h"
#include "entry/surface_sheet.h"
#include "entry/wavelength_commands.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/level_help.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "trace/lens_setup.h"
#include "ui/grid_cells.h"
#include "ui/grid_control.h"

namespace {

// The prompt's default when the row's wavelength is not in the standard list.
constexpr double kOfferedWavelength = 0.54607;
// With kHighestUsual, the bounds outside which warn_if_unusual warns; the value is still kept.
constexpr double kLowestUsual = 0.24;
constexpr double kHighestUsual = 2.4;
// Passed to set_level_header_rows on opening.
constexpr int kHeaderRows = 2;

// The clipboard, the model_glass flag and the sheet kit shared with sheet_dispatch.
WavelengthSheetState g_wavelength_sheet_sheet;

// Registers reset_wavelength_sheet with the platform's state reset at the feature layer.
const platform::StateReset wavelength_sheet_state_reset{
    "entry/wavelength_sheet", reset_wavelength_sheet, platform::ResetLayer::feature};

LensData& wavelength_sheet_lens() {
    return lens_data();
}

// 0 when the table is not allocated; a negative count also reads as 0.
int count() {
    return wavelength_sheet_lens().wavelengths != nullptr
               ? std::max(0, wavelength_sheet_lens().wavelength_count)
               : 0;
}

// The rows an event covers, clamped to the table: false when none is left.
bool rows_of(const GridEvent& event, int* first, int* last) {
    const int a = event.first_index;
    // range_rows may be negative, so the ends are ordered first. For example, first_index 4 and
    // range_rows -2 give rows 2..4 with five rows, or 2..2 with three.
    const int b = event.first_index + event.range_rows;
    *first = std::max(0, std::min(a, b));
    *last = std::min(count() - 1, std::max(a, b));
    return *first <= *last;
}

void changed() {
    lens_flags().wavelengths_changed = 1;
    mark_lens_bounds_stale();
}

void warn_if_unusual(double w) {
    if (w < kLowestUsual || w > kHighestUsual) msg_box(kMsgWavelengthOutsideRange);
}

// Inserts the entries at position at (the following ones move up); the reference wavelength
// follows its entry.
void insert_entries(int at, const std::vector<WavelengthEntry>& entries) {
    LensData& l = wavelength_sheet_lens();
    const int n = count();
    const int k = static_cast<int>(entries.size());
    // Moves from the end down so that no entry is overwritten before it moves. Callers check that
    // there is room for k more entries. For example, a reference at 2 with one entry inserted at 1
    // becomes 3.
    for (int i = n - 1; i >= at; --i) l.wavelengths[i + k] = l.wavelengths[i];
    for (int i = 0; i < k; ++i) l.wavelengths[at + i] = entries[i];
    l.wavelength_count = n + k;
    if (l.current_wavelength >= at) l.current_wavelength += k;
}

// Removes rows first..last; a removed reference makes wavelength 1 the reference, a reference
// below them keeps its entry.
void remove_rows(int first, int last) {
    LensData& l = wavelength_sheet_lens();
    // Works from the last row down so the lower indices stay valid, re-reading the count each pass
    // and clearing the freed tail slot. For example, reference 5 with rows 1..2 removed becomes 3.
    for (int i = last; i >= first; --i) {
        const int n = count();
        for (int j = i; j < n - 1; ++j) l.wavelengths[j] = l.wavelengths[j + 1];
        l.wavelengths[n - 1] = WavelengthEntry{};
        l.wavelength_count = n - 1;
        if (l.current_wavelength == i) {
            l.current_wavelength = 0;
        } else if (l.current_wavelength > i) {
            --l.current_wavelength;
        }
    }
}

int insert_row(const GridEvent& event) {
    if (g_wavelength_sheet_sheet.model_glass) {
        msg_box(kMsgModelGlassHoldsIndices);
        return 1;
    }
    if (count() >= max_wavelengths()) {
        msg_box(kMsgWavelengthTableFull, max_wavelengths());
        return 1;
    }
    int first = 0;
    int last = 0;
    int at = 0;
    if (rows_of(event, &first, &last)) {
        // With a selection, a nonzero argument inserts after it and zero inserts before it.
        // Without one, the row goes at first_index clamped to 0..count.
        at = event.argument != 0 ? last + 1 : first;
    } else {
        at = std::clamp(event.first_index, 0, count());
    }
    const double w = std::fabs(get_setting_double(kSetWavelengthDefaults, 0, 0));
    const double g = std::fabs(get_setting_double(kSetWeightDefaults, 0, 0));
    WavelengthEntry e{};
    // The defaults are taken by magnitude. A zero wavelength or one above kMaxDefaultWavelength
    // gives kInsertedWavelength, and a zero weight gives 1.
    e.wavelength = w != 0.0 && w <= kMaxDefaultWavelength ? w : kInsertedWavelength;
    e.weight = g != 0.0 ? g : 1.0;
    insert_entries(at, {e});
    return 0;
}

// Removes the rows unless none would remain: 0, or 1 after the refusal.
int delete_rows(const GridEvent& event) {
    int first = 0;
    int last = 0;
    if (!rows_of(event, &first, &last)) return 1;
    // At least one row must remain. For example, three rows with rows 0..2 selected are refused.
    if (count() - (last - first + 1) < 1) {
        msg_box(kMsgWavelengthsAllDeleted);
        return 1;
    }
    remove_rows(first, last);
    return 0;
}

void copy_rows(int first, int last) {
    // Replaces the clipboard with rows first..last inclusive.
    g_wavelength_sheet_sheet.clipboard.assign(wavelength_sheet_lens().wavelengths + first,
                                              wavelength_sheet_lens().wavelengths + last + 1);
}

int paste_rows(const GridEvent& event) {
    if (g_wavelength_sheet_sheet.clipboard.empty()) return kMsgWavelengthClipboardEmpty;
    const int n = static_cast<int>(g_wavelength_sheet_sheet.clipboard.size());
    if (count() + n > max_wavelengths())
        return set_error_msg(kMsgWavelengthTableFull, max_wavelengths());
    // Inserts at the lower end of the event's range, clamped to 0..count.
    insert_entries(
        std::clamp(std::min(event.first_index, event.first_index + event.range_rows), 0, count()),
        g_wavelength_sheet_sheet.clipboard);
    return 0;
}

void reverse_rows(const GridEvent& event) {
    int first = 0;
    int last = 0;
    if (!rows_of(event, &first, &last)) return;
    LensData& l = wavelength_sheet_lens();
    const int reference = l.current_wavelength;
    // A reference inside the range is mirrored. For example, rows 1..4 with reference 2 give 3.
    if (reference >= first && reference <= last) l.current_wavelength = first + last - reference;
    std::reverse(l.wavelengths + first, l.wavelengths + last + 1);
}

// The value list's entry the row's wavelength is, or the green line.
double offered_wavelength(double w) {
    if (select_param_list(kParamStandardWavelengths) == 0) {
        for (int i = 0; i < value_list_count(); ++i) {
            const char* v = value_list_second(i);
            // Matches each list entry's second text, read with atof, within kTiny. It returns the
            // list's own value, so the prompt default equals that entry.
            if (v != nullptr && std::fabs(std::atof(v) - w) < kTiny) return std::atof(v);
        }
    }
    return kOfferedWavelength;
}

int choose_wavelength(int row) {
    LensData& l = wavelength_sheet_lens();
    ArgCell offered = double_cell(offered_wavelength(l.wavelengths[row].wavelength));
    set_param_default(kParamStandardWavelengths, &offered);
    ArgCell answer{};
    if (const int rc = prompt_param(kParamStandardWavelengths, &answer); rc != 0) return rc;
    // An int or a double answer is taken by magnitude. 0 leaves the wavelength as it was.
    const double w = std::fabs(answer.type == kArgInt ? answer.value.i : answer.value.d);
    if (w != 0.0) {
        l.wavelengths[row].wavelength = w;
        warn_if_unusual(w);
    }
    return 0;
}

// A value wavelength_sheet_typed into a cell: 0, or 1 when nothing changed.
int wavelength_sheet_value_entered(const GridEvent& event) {
    const int field = grid_entry_field(event.field);
    const int row = event.first_index;
    if (row < 0 || row >= count()) return 1;  // a cell of a row that is gone
    if (event.value_type != kGridValueDouble && event.value_type != kGridValueInt) return 1;
    const double v = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    WavelengthEntry& e = wavelength_sheet_lens().wavelengths[row];
    // A wavelength must be above 0 and a weight at least 0. A refusal returns 1, and
    // wavelength_sheet_edited then rewrites the sheet.
    if (field == kFieldWavelengthCell) {
        if (g_wavelength_sheet_sheet.model_glass) {
            msg_box(kMsgModelGlassHoldsIndices);
            return 1;
        }
        if (v <= 0.0) {
            msg_box(kMsgWavelengthNotPositive);
            return 1;
        }
        e.wavelength = v;
        warn_if_unusual(v);
        return 0;
    }
    if (field == kFieldWeightCell) {
        if (v < 0.0) {
            msg_box(kMsgNegativeWeight);
            return 1;
        }
        e.weight = v;
        return 0;
    }
    return 1;
}

int after_change() {
    changed();
    return sheet_after_change(g_wavelength_sheet_sheet.kit);
}

// The rows cut or copied go whenever a level comes over the sheet or it ends; so do the
// gradient-index records' prepared coefficients, made again for the present wavelengths.
void leaving(int) {
    g_wavelength_sheet_sheet.clipboard.clear();
    g_wavelength_sheet_sheet.clipboard.shrink_to_fit();
    const int image = wavelength_sheet_lens().image_surface;
    for (int n = 1; n < image; ++n) {
        if (surface(n).grin != nullptr) prepare_grin_record(n);
    }
}

int wavelength_sheet_opening() {
    set_level_header_rows(kHeaderRows, 0, 0);
    // Unless the kit was kept, opening empties the clipboard.
    if (!g_wavelength_sheet_sheet.kit.kept) g_wavelength_sheet_sheet.clipboard.clear();
    g_wavelength_sheet_sheet.model_glass = model_glass_holds_indices();
    return 0;
}

int wavelength_sheet_cell_text(GridEvent& event) {
    const int field = grid_entry_field(event.field);
    if ((field == kFieldWavelengthCell || field == kFieldWeightCell) && event.first_index >= 0 &&
        event.first_index < count()) {
        const WavelengthEntry& e = wavelength_sheet_lens().wavelengths[event.first_index];
        // Editing starts from the shortest text of the stored number.
        sheet_edit_text(
            event, shortest_number_text(field == kFieldWavelengthCell ? e.wavelength : e.weight));
    }
    return 0;
}

int wavelength_sheet_edited(const GridEvent& event) {
    // A refused value rewrites the sheet without flagging a change.
    if (wavelength_sheet_value_entered(event) != 0)
        return sheet_rewrite(g_wavelength_sheet_sheet.kit);
    return after_change();
}

int wavelength_sheet_activated(const GridEvent& event) {
    const int field = grid_entry_field(event.field);
    const int row = event.first_index;
    if (row < 0 || row >= count()) return 0;
    if (field == kFieldReferenceWavelength) {
        // Moving the reference calls sheet_after_change but not changed(), so neither
        // wavelengths_changed nor stale bounds is flagged.
        wavelength_sheet_lens().current_wavelength = row;
        return sheet_after_change(g_wavelength_sheet_sheet.kit);
    }
    if (field != kFieldWavelengthCell) return 0;
    // A prompt error is returned as it is; otherwise the chosen wavelength counts as a change.
    if (const int rc = choose_wavelength(row); rc != 0) return rc;
    return after_change();
}

// The wavelengths and their weights as the sheet shows them, to tell whether a line changed them.
std::vector<double> shown_table() {
    std::vector<double> t;
    const LensData& l = wavelength_sheet_lens();
    for (int k = 0; k < count(); ++k) {
        t.push_back(l.wavelengths[k].wavelength);
        t.push_back(l.wavelengths[k].weight);
    }
    // The reference index is compared too, so a line that only moves the reference still counts as
    // a change.
    t.push_back(l.current_wavelength);
    return t;
}

int wavelength_sheet_typed(const char*, const GridEvent& event) {
    const std::vector<double> before = shown_table();
    const int rc = sheet_run_line(event);
    if (rc != 0) return rc;
    // A wavelength_sheet_typed glass may be a model glass of its own indices.
    g_wavelength_sheet_sheet.model_glass = model_glass_holds_indices();
    // A line that left the wavelengths as they were (a reference ray, a spot diagram of the
    // user's) changes none: the sheet is shown again without a set-up that would throw away what
    // the line traced.
    if (shown_table() == before) return sheet_rewrite(g_wavelength_sheet_sheet.kit);
    return after_change();
}

// A refusal keeps the sheet as it stands.
bool refused_by_model_glass() {
    if (g_wavelength_sheet_sheet.model_glass) msg_box(kMsgModelGlassHoldsIndices);
    return g_wavelength_sheet_sheet.model_glass;
}

// The row actions: the sheet's rows are the table's (rows_of), and every change goes through
// the wavelength_sheet_lens set-up.
int row_action(GridEvent& event) {
    switch (event.code) {
        case kGridActionInsert:
            // A refused insert returns 0 with the table as it was and no after_change.
            if (insert_row(event) != 0) return 0;
            return after_change();
        case kGridActionDelete:
            if (refused_by_model_glass() || delete_rows(event) != 0) return 0;
            return after_change();
        case kGridActionCut:
        case kGridActionCopy: {
            int first = 0;
            int last = 0;
            if (!rows_of(event, &first, &last)) return 0;
            // Cut refuses to take every row, as delete does. Copy alone still passes through
            // after_change.
            if (event.code == kGridActionCut && count() - (last - first + 1) < 1) {
                msg_box(kMsgWavelengthsAllDeleted);
                return 0;
            }
            copy_rows(first, last);
            if (event.code == kGridActionCut) remove_rows(first, last);
            return after_change();
        }
        case kGridActionPaste:
            // A paste error code is returned without after_change.
            if (const int rc = paste_rows(event); rc != 0) return rc;
            return after_change();
        case kGridActionReverse:
            if (refused_by_model_glass()) return 0;
            reverse_rows(event);
            return after_change();
        default:
            return 0;
    }
}

const SheetEvents kWavelengthSheetEvents{
    .opening = wavelength_sheet_opening,
    .leaving = leaving,
    .cell_text = wavelength_sheet_cell_text,
    .edited = wavelength_sheet_edited,
    .activated = wavelength_sheet_activated,
    .typed = wavelength_sheet_typed,
    .other = row_action,
    .types_empty_lines = true,
    .leaving_always = true,
};

}  // namespace

WavelengthSheetState& wavelength_sheet_state() {
    return g_wavelength_sheet_sheet;
}

void reset_wavelength_sheet() {
    // Releases the kit's copy before replacing the whole state with a fresh one.
    sheet_release_copy(g_wavelength_sheet_sheet.kit, 0);
    g_wavelength_sheet_sheet = WavelengthSheetState{};
}

int cmd_open_wavelength_sheet() {
    // The level is pushed with count() + 3 as its size argument.
    if (const int rc = push_command_level(wavelength_sheet_event, count() + 3, 1); rc != 0)
        return rc;
    status_msg(kMsgWavelengthSheetStatus);
    return 0;
}

void print_wavelength_sheet() {
    const LensData& l = wavelength_sheet_lens();
    sheet_set_title(-kHelpTopicWavelengthSheet, kMsgWavelengthSheetTitle);
    text_spaces(2);
    sheet_text(std::string(47, '-').c_str());
    text_newline();
    sheet_label(kMsgWavelengthSheetHeading);
    text_newline();
    char t[16];
    // Each row has a row-selector hotspot, its number from 1, a selectable wavelength cell, a
    // weight cell, and the reference radio, which is on for current_wavelength.
    for (int i = 0; i < count(); ++i) {
        sheet_text("  |");
        text_hotspot(kGridKindRowSelector, i);
        std::snprintf(t, sizeof t, "%3d ", i + 1);
        sheet_text(t);
        sheet_text("|   ");
        sheet_number_cell(kGridKindSelectable | kFieldWavelengthCell, i,
                          l.wavelengths[i].wavelength);
        sheet_text("  | ");
        sheet_number_cell(kFieldWeightCell, i, l.wavelengths[i].weight);
        sheet_text(" |");
        text_spaces(4);
        text_hotspot(kFieldReferenceWavelength |
                         (i == l.current_wavelength ? kGridKindRadioOn : kGridKindRadioOff),
                     i);
        sheet_text("  ");
        text_spaces(3);
        sheet_text("|");
        text_newline();
    }
}

int wavelength_sheet_event(GridEvent& event) {
    // Every grid event of the level goes through sheet_dispatch with the shared kit.
    return sheet_dispatch(g_wavelength_sheet_sheet.kit, kWavelengthSheetEvents, event);
}

void install_wavelength_sheet() {
    // Binds the open command to kSlotOpenWavelengthSheet.
    set_handler(kSlotOpenWavelengthSheet, cmd_open_wavelength_sheet);
}
