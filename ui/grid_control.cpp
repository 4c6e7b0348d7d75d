/*
 * Drives keyboard, pointer and range selection over a grid of cells drawn in text areas, numbering
 * the header area's rows (used only while the sheet area is active) and the active main area's
 * lines as one run of linear lines. Each line's attribute bytes hold a length byte followed by
 * fixed-size entries, which are decoded into GridCell records with clamped columns, a text pointer
 * and a field code. Hit testing, arrow movement and search turn positions into cells, and
 * grid_set_current makes one current: it parses its text into a typed value, saves it for later
 * restore, scrolls it into view and reports the change. A range anchored on one field's lines
 * lives in g_control, grows by key or pointer, and is delivered by grid_post_action as an
 * activation of its upper anchor cell. The module's control state is cleared through a registered
 * StateReset.
 */
#include "ui/grid_control.h"

#include "ui/graphics_text_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/state_reset.h"
#include "runtime/command_levels.h"
#include "runtime/messages.h"
#include "runtime/run_state.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "ui/status_line.h"
#include "ui/text_area.h"

namespace {

// Module state shared by the range, queued-action, timer and key-guard code; reset_grid_control
// replaces it with a default-constructed value.
GridControl g_control;

// Caps the linear scan in grid_find_cell at 1,048,576 lines, so a very large line count still
// bounds the search.
constexpr int kMaxLinesSearched = 1 << 20;

// Hooks of the command line, which lies above this layer: its text as the grid shows it.
platform::UiBackend* grid_control_ui_or_null() {
    // May yield null; each caller below checks before using the backend.
    return platform::current_ui();
}

// Sets the text and then a zero-length selection at its end, so the caret follows the text; for ""
// both ends are 0. Without a UI backend nothing happens.
void set_command_line(const char* text) {
    if (platform::UiBackend* ui = grid_control_ui_or_null()) {
        ui->set_command_line_text(text);
        ui->set_command_line_selection(static_cast<int>(std::strlen(text)),
                                       static_cast<int>(std::strlen(text)));
    }
}

// -1 when the active area number maps to no TextArea, which makes stop_timer and the timer code in
// grid_set_current do nothing.
int active_window() {
    const TextArea* a = textarea(grid_state().active_area);
    return a != nullptr ? a->window : -1;
}

void stop_timer(int id) {
    platform::UiBackend* ui = grid_control_ui_or_null();
    const int w = active_window();
    // The timer is killed only when a backend exists and the window number is valid and still
    // open.
    if (ui != nullptr && w >= 0 && ui->window_exists(w)) ui->kill_timer(w, id);
}

// --- lines of the active grid: the header's rows first, then the main area's ---------------

struct LineRef {
    TextArea* area = nullptr;
    // Slot of the line in the area's ring buffer: first_line plus the line's offset, modulo
    // capacity.
    int ring = 0;
    int row = 0;  // header: its row; main: relative to the top line
    bool header = false;
};

TextArea* main_area() {
    return textarea(grid_state().active_area);
}

TextArea* header_area() {
    // The header takes part only for the sheet area and only when it holds lines; otherwise null,
    // so header_lines is 0 and every linear line maps to the main area.
    if (grid_state().active_area != kSheetArea) return nullptr;
    TextArea* h = textarea(kHeaderArea);
    return h != nullptr && h->line_count > 0 ? h : nullptr;
}

int header_lines() {
    const TextArea* h = header_area();
    return h != nullptr ? h->line_count : 0;
}

bool line_ref(int line, LineRef& r) {
    if (line < 0) return false;
    const int hc = header_lines();
    if (line < hc) {
        // h is non-null here, because a positive header count comes only from a non-null header
        // area.
        TextArea* h = header_area();
        r.area = h;
        r.ring = (h->first_line + line) % h->capacity;
        r.row = line;
        r.header = true;
        return true;
    }
    TextArea* a = main_area();
    if (a == nullptr || line - hc >= a->line_count) return false;
    r.area = a;
    r.ring = (a->first_line + line - hc) % a->capacity;
    r.row = line - hc - a->position_of(a->top_line);
    r.header = false;
    return true;
}

// Inverse of line_ref: a header cell gives its position in the header, a main cell gives
// header_lines plus its position; -1 when the needed area is missing.
int linear_line(const GridCell& c) {
    if (c.header != 0) {
        const TextArea* h = header_area();
        return h != nullptr ? h->position_of(c.line) : -1;
    }
    const TextArea* a = main_area();
    return a != nullptr ? header_lines() + a->position_of(c.line) : -1;
}

int entry_count(const LineRef& r) {
    const std::uint8_t* attr = r.area->line_attributes(r.ring);
    if (attr == nullptr) return 0;
    // The first attribute byte holds the length of the entry bytes. It is capped at
    // attribute_bytes - 1 so reading never passes the attribute block, and a trailing partial
    // entry is dropped by the integer division.
    return std::min<int>(attr[0], r.area->attribute_bytes - 1) / kGridEntrySize;
}

GridCellEntry entry_of(const LineRef& r, int k) {
    // Entries start after the length byte; callers keep k below entry_count(r).
    return decode_grid_entry(r.area->line_attributes(r.ring) + 1 + k * kGridEntrySize);
}

// Builds a cell from a decoded entry, clamping its columns to the area width so the width is never
// negative: with 80 columns, an entry spanning 78..90 becomes 78..80 with width 2. Value type and
// edit flag are reset; the value itself is parsed later by grid_parse_edit_text.
void fill_cell(GridCell& cell, const LineRef& r, const GridCellEntry& e, int caret) {
    const int columns = r.area->columns;
    const int first = std::min<int>(e.first_column, columns);
    const int end = std::clamp<int>(e.end_column, first, columns);
    cell.field_code = e.field_code;
    cell.field_index = e.field_index;
    cell.line = r.ring;
    cell.row = r.row;
    cell.first_column = first;
    cell.end_column = end;
    cell.width = end - first;
    cell.caret_column = caret;
    // Points into the line's own text, so the cell text is not terminated at the cell's end;
    // readers bound it by width.
    cell.text = r.area->text_slot(r.ring) + first;
    cell.header = r.header ? 1 : 0;
    cell.value_type = kGridValueNone;
    cell.edited = 0;
}

// The record's row from its line, after the area scrolled.
void refresh_row(GridCell& c) {
    // Header rows do not scroll and an empty cell has no line, so both keep their row.
    if (c.text == nullptr || c.header != 0) return;
    if (const TextArea* a = main_area())
        c.row = a->position_of(c.line) - a->position_of(a->top_line);
}

bool typeless_kind(int kind) {
    // Radio buttons, labels and any kind from button upward carry no value; grid_parse_edit_text
    // leaves their value type at none.
    return kind == kGridKindRadioOff || kind == kGridKindRadioOn || kind == kGridKindLabel ||
           kind >= kGridKindButton;
}

bool row_selector(const GridCell& c) {
    const int kind = grid_entry_kind(c.field_code);
    // A label in column 0 also counts as a row selector, the same test grid_row_action applies to
    // the first cell of a line.
    return kind == kGridKindRowSelector || (kind == kGridKindLabel && c.first_column == 0);
}

// Scrolls the main area so that a row becomes visible (no limit applies: the grid moves).
void scroll_into_view(GridCell& c) {
    TextArea* a = main_area();
    if (a == nullptr || c.text == nullptr || c.header != 0) return;
    refresh_row(c);
    // The scroll calls act on the selected area, so the caller's area is remembered here and
    // selected again at the end.
    const int keep = current_textarea_number();
    textarea_select_area(grid_state().active_area);
    // A negative row lies above the view and scrolls up by that many lines; row 12 with 10 visible
    // lines scrolls down 3, which makes it the last visible row.
    if (c.row < 0) textarea_scroll_up(-c.row);
    if (c.row >= a->visible_lines) textarea_scroll_down(c.row - a->visible_lines + 1);
    textarea_update_scrollbar(grid_state().active_area);
    textarea_select_area(keep);
    // The top line changed, so the row is measured again.
    refresh_row(c);
}

// --- the range selection --------------------------------------------------------------------

bool line_has_field(int line, int code, int* index) {
    LineRef r;
    if (!line_ref(line, r)) return false;
    for (int k = 0; k < entry_count(r); ++k) {
        const GridCellEntry e = entry_of(r, k);
        // The disabled bit is masked on both sides, so a disabled cell of the field still marks
        // the line. Only the first match's index is written.
        if ((e.field_code & ~kGridDisabledBit) == (code & ~kGridDisabledBit)) {
            if (index != nullptr) *index = e.field_index;
            return true;
        }
    }
    return false;
}

// The next line in a direction that carries the anchor's field, or -1.
int next_field_line(int from, int direction) {
    const int total = grid_line_total();
    for (int l = from + direction; l >= 0 && l < total; l += direction) {
        if (line_has_field(l, g_control.range.anchor_code, nullptr)) return l;
        LineRef r;
        // A line of another field's cells ends the anchor field's lines.
        if (line_ref(l, r) && entry_count(r) > 0 &&
            grid_entry_kind(entry_of(r, 0).field_code) == kGridKindRowSelector) {
            continue;
        }
    }
    return -1;
}

// The continuation lines of a multi-line field below a line: lines with cells but without a
// row selector of their own.
int continuation_rows(int line) {
    if (grid_entry_kind(g_control.range.anchor_code) != kGridKindRowSelector) return 0;
    int n = 0;
    for (int l = line + 1; l < grid_line_total(); ++l) {
        LineRef r;
        if (!line_ref(l, r) || entry_count(r) == 0) break;
        if (line_has_field(l, g_control.range.anchor_code, nullptr)) break;
        bool selector = false;
        for (int k = 0; k < entry_count(r); ++k) {
            if (grid_entry_kind(entry_of(r, k).field_code) == kGridKindRowSelector) selector = true;
        }
        if (selector) break;
        ++n;
    }
    return n;
}

// Steps |extent| anchor-field lines from the anchor in the extent's direction; at the grid's edge
// it stops early and returns the last line found. Extent -2 lands on the second such line above
// the anchor.
int range_end_line() {
    int line = g_control.range.anchor_line;
    const int steps = std::abs(g_control.range.extent);
    const int direction = g_control.range.extent < 0 ? -1 : 1;
    for (int k = 0; k < steps; ++k) {
        const int next = next_field_line(line, direction);
        if (next < 0) break;
        line = next;
    }
    return line;
}

void fill_range(GridEvent& e) {
    const GridRange& r = g_control.range;
    int first = 0;
    int last = -1;
    // If the anchor line lacks the field, first stays 0 and the first index is taken from 0.
    line_has_field(r.anchor_line, r.anchor_code, &first);
    // The last index becomes -1 when the end line carries no anchor field; range_rows keeps the
    // signed extent, so a negative value marks an upward range.
    if (!line_has_field(range_end_line(), r.anchor_code, &last)) last = -1;
    e.field = grid_entry_field(r.anchor_code);
    e.first_index = grid_entry_item(first);
    e.last_index = last >= 0 ? grid_entry_item(last) : -1;
    e.argument_group = -1;
    e.range_rows = r.extent;
}

void start_range(const GridCell& c) {
    GridRange& r = g_control.range;
    // Starts from a default range so width and continuation rows from an earlier selection cannot
    // survive.
    r = GridRange{};
    r.anchor_code = c.field_code;
    r.anchor_index = c.field_index;
    r.anchor_line = linear_line(c);
    r.extent = 0;
    r.first_column = c.first_column;
    LineRef ref;
    if (line_ref(r.anchor_line, ref)) {
        // The width runs from the anchor's first column to the end of the line text and is at
        // least 1: a 40-character line with the cell at column 12 gives 28.
        r.width = std::max(
            1, static_cast<int>(std::strlen(ref.area->line_text(ref.ring))) - c.first_column);
    }
    r.extra_rows = continuation_rows(r.anchor_line);
    set_state_flag(kFlagRangeSelected);
    // The frame is drawn with false once the range is set; code that changes the range calls it
    // with true first and with false afterwards.
    grid_draw_range_frame(false);
}

}  // namespace

void grid_fill_range_event(GridEvent& e) {
    fill_range(e);
}

void grid_start_range() {
    // The current cell becomes the anchor, even when its text pointer is null; the anchor line is
    // then -1 and line_ref fails.
    start_range(grid_state().current);
}

bool grid_line_carries_field(const GridCell& c, int code, int* index) {
    return line_has_field(linear_line(c), code, index);
}

bool grid_range_contains(const GridCell& c) {
    const int line = linear_line(c);
    const int a = g_control.range.anchor_line;
    const int b = range_end_line();
    const int top = std::min(a, b);
    const int bottom = std::max(a, b) + g_control.range.extra_rows;
    return line >= top && line <= bottom;
}

void grid_extend_range_to(const GridCell& c) {
    const int target = linear_line(c);
    GridRange& r = g_control.range;
    grid_draw_range_frame(true);
    // The extent counts the lines of the anchor's field between anchor and target.
    int extent = 0;
    const int d = target >= r.anchor_line ? 1 : -1;
    for (int l = r.anchor_line; l != target;) {
        const int next = next_field_line(l, d);
        if (next < 0 || (d > 0 ? next > target : next < target)) break;
        l = next;
        extent += d;
    }
    r.extent = extent;
    // Continuation rows follow the lower of end and anchor, matching the bottom used by
    // grid_range_contains.
    r.extra_rows = continuation_rows(std::max(range_end_line(), r.anchor_line));
    grid_draw_range_frame(false);
    grid_dispatch_event(kLevelEventCellChanged);
}

int grid_range_line(int which) {
    // 0 selects the anchor line; any other value gives the current end line.
    return which == 0 ? g_control.range.anchor_line : range_end_line();
}

GridCommandLineHooks& grid_command_line_hooks() {
    // One hook set for the process; its function pointers stay null until the command-line layer
    // fills them, and each wrapper below checks for null before calling.
    static GridCommandLineHooks hooks;
    return hooks;
}

bool question_or_prompt_open() {
    const GridCommandLineHooks& h = grid_command_line_hooks();
    return h.prompt_open != nullptr && h.prompt_open();
}

void escape_prompt() {
    if (grid_command_line_hooks().escape != nullptr) grid_command_line_hooks().escape();
}

void commit_command_line() {
    if (grid_command_line_hooks().commit != nullptr) grid_command_line_hooks().commit();
}

bool grid_owns_line() {
    // The grid holds the command line while its current cell is selected or in an edit state at or
    // above kGridSelected, or while a range is selected.
    return (grid_state().current.text != nullptr && grid_state().edit_state >= kGridSelected) ||
           test_state_flag(kFlagRangeSelected) != 0;
}

GridControl& grid_control() {
    return g_control;
}

void reset_grid_control() {
    g_control = GridControl{};
}

// --- cells -----------------------------------------------------------------------------------

int grid_line_total() {
    // Header rows count only while header_area is non-null, which requires the sheet area to be
    // active.
    const TextArea* a = main_area();
    return header_lines() + (a != nullptr ? a->line_count : 0);
}

int grid_find_cell(GridCell& cell) {
    // A field code of 0, disabled bit aside, names no cell and is never searched.
    if ((cell.field_code & ~kGridDisabledBit) == 0) return 0;
    const int total = std::min(grid_line_total(), kMaxLinesSearched);
    // Takes the first entry, top line first, whose code matches apart from the disabled bit and
    // whose index equals the wanted index cut to 16 bits. The caret goes to the cell's first
    // column.
    for (int l = 0; l < total; ++l) {
        LineRef r;
        if (!line_ref(l, r)) continue;
        for (int k = 0; k < entry_count(r); ++k) {
            const GridCellEntry e = entry_of(r, k);
            if ((e.field_code & ~kGridDisabledBit) == (cell.field_code & ~kGridDisabledBit) &&
                e.field_index == static_cast<std::uint16_t>(cell.field_index)) {
                fill_cell(cell, r, e, e.first_column);
                return 1;
            }
        }
    }
    return 0;
}

// Direction 0 takes the enabled entry whose span contains the column, with the caret on that
// column. A positive direction takes the first enabled entry, in stored order, that starts at or
// after the column; a negative one scans backward for an entry ending at or before it. Disabled
// entries are skipped, and a hit returns 1.
int grid_entry_at_column(GridCell& cell, int line, int column, int direction) {
    LineRef r;
    if (!line_ref(line, r)) return 0;
    const int n = entry_count(r);
    if (direction == 0) {
        for (int k = 0; k < n; ++k) {
            const GridCellEntry e = entry_of(r, k);
            if (grid_entry_disabled(e.field_code)) continue;
            if (e.first_column <= column && column < e.end_column) {
                fill_cell(cell, r, e, column);
                return 1;
            }
        }
        return 0;
    }
    if (direction > 0) {
        for (int k = 0; k < n; ++k) {
            const GridCellEntry e = entry_of(r, k);
            if (!grid_entry_disabled(e.field_code) && e.first_column >= column) {
                fill_cell(cell, r, e, e.first_column);
                return 1;
            }
        }
        return 0;
    }
    for (int k = n - 1; k >= 0; --k) {
        const GridCellEntry e = entry_of(r, k);
        if (!grid_entry_disabled(e.field_code) && e.end_column <= column) {
            fill_cell(cell, r, e, e.first_column);
            return 1;
        }
    }
    return 0;
}

// Converts pixel coordinates to a cell. Inside the header band a y of 37, with a top margin of 4
// and a line height of 16, gives row 2 and 1 pixel into it. Otherwise the row is counted from the
// main area's top visible line, and rows past the visible lines or past the last line miss.
int grid_hit_test(int x, int y, GridCell& cell) {
    TextArea* a = main_area();
    if (a == nullptr || a->char_width <= 0 || a->line_height <= 0) return 0;
    const int hc = header_lines();
    const TextArea* h = header_area();
    int line = 0;
    int y_in_row = 0;
    if (hc > 0 && y >= h->top_margin && y < h->top_margin + hc * h->line_height) {
        const int row = (y - h->top_margin) / h->line_height;
        line = row;
        y_in_row = y - h->top_margin - row * h->line_height;
    } else {
        if (y < a->top_margin) return 0;
        const int row = (y - a->top_margin) / a->line_height;
        if (row >= a->visible_lines) return 0;
        line = hc + a->position_of(a->top_line) + row;
        if (line >= grid_line_total()) return 0;
        y_in_row = y - a->top_margin - row * a->line_height;
    }
    // Below the characters of a row (more than 2 pixels under the cell) nothing is hit.
    if (y_in_row > a->char_height + 2) return 0;
    // Character columns are offset by the horizontal scroll; the division happens before the
    // margin test, and the test rejects x left of the margin.
    const int column = (x - a->left_margin) / a->char_width + a->horizontal_offset;
    if (x < a->left_margin) return 0;
    if (grid_entry_at_column(cell, line, column, 0) != 0) return 1;
    // A miss beside a plain or text cell is taken by the next cell to the right in the same
    // segment, unless the level asks for exact hits.
    const CommandLevel* level = top_level();
    if (level != nullptr && level->option != 0) return 0;
    GridCell next;
    // Only a cell lying to the right on the same line is considered, and only when its kind is one
    // of the text or value kinds listed next.
    if (grid_entry_at_column(next, line, column, 1) == 0) return 0;
    const int kind = grid_entry_kind(next.field_code);
    const bool plain_kind = kind == kGridKindPlain || kind == kGridKindText ||
                            kind == kGridKindValueList || kind == kGridKindTextNoCommand ||
                            kind == kGridKindSelectable || kind == kGridKindSelectableText;
    if (!plain_kind) return 0;
    LineRef r;
    line_ref(line, r);
    const char* text = r.area->line_text(r.ring);
    const int length = static_cast<int>(std::strlen(text));
    // Scans the line text from the pointer's column to the found cell's start, never past the text
    // end; a '|' between them rejects the hit.
    for (int c = std::max(0, column); c < next.first_column && c < length; ++c) {
        if (text[c] == '|') return 0;
    }
    cell = next;
    cell.caret_column = next.first_column;
    return 1;
}

// Picks the cell the key leads to and leaves it in g.activated, returning 1, without changing the
// current cell. The total is 0 when no area has lines.
int grid_move_selection(int key) {
    GridState& g = grid_state();
    GridCell& out = g.activated;
    const int total = grid_line_total();
    if (total == 0) return 0;
    const TextArea* a = main_area();
    if (g.current.text == nullptr) {
        const int hc = header_lines();
        if (key == platform::key_right || key == platform::key_down) {
            const int top = hc > 0 ? 0 : (a != nullptr ? a->position_of(a->top_line) : 0);
            for (int l = top; l < total; ++l) {
                if (grid_entry_at_column(out, l, 0, 1)) return 1;
            }
            return 0;
        }
        if (key == platform::key_left || key == platform::key_up) {
            // Left and up search upward from the last visible line, or the last line if earlier;
            // column 1 << 16 stands for the far right, so the last enabled entry of each line that
            // ends at or before it qualifies.
            int bottom = total - 1;
            if (a != nullptr) {
                bottom =
                    std::min(total - 1, hc + a->position_of(a->top_line) + a->visible_lines - 1);
            }
            for (int l = bottom; l >= 0; --l) {
                if (grid_entry_at_column(out, l, 1 << 16, -1)) return 1;
            }
        }
        return 0;
    }
    const int line = linear_line(g.current);
    if (key == platform::key_left || key == platform::key_right) {
        const int d = key == platform::key_right ? 1 : -1;
        // Sideways moves stay on the line first: right looks from the current end column, left
        // from the current first column; otherwise they continue line by line from the far edge in
        // the key's direction.
        if (d > 0 && grid_entry_at_column(out, line, g.current.end_column, 1)) return 1;
        if (d < 0 && grid_entry_at_column(out, line, g.current.first_column, -1)) return 1;
        for (int l = line + d; l >= 0 && l < total; l += d) {
            if (grid_entry_at_column(out, l, d > 0 ? 0 : 1 << 16, d)) return 1;
        }
        return 0;
    }
    if (key != platform::key_up && key != platform::key_down) return 0;
    const int d = key == platform::key_down ? 1 : -1;
    // Vertical moves aim at the middle of the current cell: columns 10 to 16 (end exclusive) give
    // (10 + 15) / 2 = 12.
    const int middle = (g.current.first_column + g.current.end_column - 1) / 2;
    for (int l = line + d; l >= 0 && l < total; l += d) {
        if (grid_entry_at_column(out, l, middle, 0)) return 1;
        // A direct hit one line further wins over a sideways pick on the nearer line, so a line
        // whose cells lie off the middle column is stepped over.
        const int further = l + d;
        if (further >= 0 && further < total) {
            GridCell probe;
            if (grid_entry_at_column(probe, further, middle, 0)) {
                out = probe;
                return 1;
            }
        }
        GridCell before;
        GridCell after;
        const bool b = grid_entry_at_column(before, l, middle, -1) != 0;
        const bool f = grid_entry_at_column(after, l, middle, 1) != 0;
        if (b && f) {
            // The gaps are middle minus the last column of the left cell and the right cell's
            // first column minus middle; a tie goes to the left cell.
            out = middle - (before.end_column - 1) <= after.first_column - middle ? before : after;
            return 1;
        }
        if (b || f) {
            out = b ? before : after;
            return 1;
        }
    }
    return 0;
}

// Sets value_type from the current cell's text. Text kinds stay text; other valued kinds become a
// number only when the trimmed text is an optional sign, digits with at most one point, and an
// optional exponent letter with an optional sign and at least one digit. " -12 " gives int -12;
// "3.250" a double with 3 decimals in fixed style; "1.5e+03" a double with 1 decimal in exponent
// style; "12a", "." and "1e" stay text.
void grid_parse_edit_text() {
    GridCell& c = grid_state().current;
    c.value_type = kGridValueNone;
    // The value is zeroed before any early return, so a typeless or text cell never keeps an
    // earlier number.
    c.value.d = 0.0;
    if (c.text == nullptr) return;
    const int kind = grid_entry_kind(c.field_code);
    if (typeless_kind(kind)) return;
    c.value_type = kGridValueText;
    if (kind == kGridKindText || kind == kGridKindTextNoCommand || kind == kGridKindSelectableText)
        return;
    // strnlen stops at the cell width, because the text pointer runs on into the rest of the line.
    std::string text(c.text, strnlen(c.text, static_cast<std::size_t>(c.width)));
    const std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return;
    const std::size_t to = text.find_last_not_of(' ');
    const std::string s = text.substr(from, to - from + 1);
    std::size_t i = 0;
    if (s[i] == '-' || s[i] == '+') ++i;
    int digits = 0;
    int decimals = -1;
    bool exponent = false;
    int exponent_digits = 0;
    for (; i < s.size(); ++i) {
        const char ch = s[i];
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            if (exponent) {
                ++exponent_digits;
            } else {
                ++digits;
                if (decimals >= 0) ++decimals;
            }
        } else if (ch == '.' && decimals < 0 && !exponent) {
            decimals = 0;
        } else if ((ch == 'e' || ch == 'E') && !exponent && digits > 0) {
            exponent = true;
            if (i + 1 < s.size() && (s[i + 1] == '-' || s[i + 1] == '+')) ++i;
        } else {
            return;  // anything else: a text
        }
    }
    if (digits == 0 || (exponent && exponent_digits == 0)) return;
    if (decimals < 0 && !exponent) {
        c.value_type = kGridValueInt;
        // The string was checked to hold only a sign and digits; strtol's long result is narrowed
        // to 32 bits.
        c.value.i = static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10));
        return;
    }
    c.value_type = kGridValueDouble;
    c.value.d = std::strtod(s.c_str(), nullptr);
    c.decimals = decimals < 0 ? 0 : decimals;
    c.number_style = exponent ? 1 : kGridStyleFixed;
}

// The old current cell is first redrawn as idle. The new cell's parsed value and text are saved
// here as the copies grid_set_edit_mode restores from, and the cell is scrolled into view before
// it is drawn as selected with an empty edit buffer.
void grid_set_current(const GridCell& cell, bool report) {
    GridState& g = grid_state();
    if (g.current.text != nullptr) {
        g.edit_state = kGridIdle;
        grid_draw_current();
    }
    g.current = cell;
    grid_parse_edit_text();
    g.current.saved_value = g.current.value;
    grid_save_cell_text();
    g.current.edited = 0;
    scroll_into_view(g.current);
    g.edit_state = kGridSelected;
    g.edit_scroll = 0;
    g.edit_text[0] = '\0';
    grid_draw_current();
    if (!report) return;
    if (question_or_prompt_open()) {
        // The level hears of the change once the question or prompt is answered.
        const int w = active_window();
        if (platform::UiBackend* ui = platform::current_ui(); ui != nullptr && w >= 0) {
            // The report waits on a timer, and cell_change_waiting records it; with no UI or no
            // window the change goes unreported.
            ui->set_timer(w, kGridTimerCellChange, kGridRepeatFirstMs);
            g_control.cell_change_waiting = true;
        }
        return;
    }
    grid_dispatch_event(kLevelEventCellChanged);
}

void grid_drop_current() {
    GridState& g = grid_state();
    if (g.current.text != nullptr) {
        g.edit_state = kGridIdle;
        grid_draw_current();
    }
    // Clearing the cell leaves the text pointer null, which is the "no current cell" test used
    // throughout.
    g.current = GridCell{};
    g.edit_state = kGridIdle;
}

// --- editing ---------------------------------------------------------------------------------

void grid_set_edit_mode(int mode) {
    // First drops any unconfirmed change: a text value gets the saved text back and a number its
    // saved value. A positive mode then picks value-list edit for value-list cells, number edit
    // only when coming from kGridSelected with a numeric value, and kGridSelected otherwise, so a
    // positive mode during number edit returns to plain selection. Zero or negative modes are kept
    // as given.
    GridState& g = grid_state();
    GridCell& c = g.current;
    if (c.text == nullptr) return;
    const int before = g.edit_state;
    if (c.value_type == kGridValueText) {
        grid_set_cell_text(g.saved_text);
    } else {
        c.value = c.saved_value;
    }
    c.edited = 0;
    int state = mode;
    if (mode > 0) {
        if (grid_entry_kind(c.field_code) == kGridKindValueList) {
            state = kGridEditValueList;
        } else if (before == kGridSelected &&
                   (c.value_type == kGridValueInt || c.value_type == kGridValueDouble)) {
            state = kGridEditNumber;
        } else {
            state = kGridSelected;
        }
    }
    g.edit_state = state;
    const bool entering = state > 0 && before <= 0;
    const bool leaving = state <= 0 && before > 0;
    // Entering an edit state from an idle one empties the command line; leaving one hands the edit
    // buffer back to it.
    if (entering) set_command_line("");
    if (leaving) set_command_line(g.edit_text);
    // The value is reformatted with true only on the step into number edit.
    grid_format_edit_value(state == kGridEditNumber && before != kGridEditNumber);
    grid_draw_current();
    if (state == kGridEditValueList && before != kGridEditValueList) grid_dispatch_event(11);
}

// Up adds and down subtracts one unit of the digit under the caret; 0 means the key was refused.
// For an int, the step is 10 to the power of the number of digits right of the caret: with "
// 1234" and the caret on '2', two digits follow, so up turns 1234 into 1334.
int grid_spin_value(int key) {
    GridState& g = grid_state();
    GridCell& c = g.current;
    if (c.text == nullptr || (key != platform::key_up && key != platform::key_down)) return 0;
    const int sign = key == platform::key_up ? 1 : -1;
    const int caret = c.caret_column - c.first_column;
    if (caret < 0 || caret >= c.width) return 0;
    const std::string text(c.text, static_cast<std::size_t>(c.width));
    if (c.value_type == kGridValueInt) {
        int right = 0;
        for (int k = caret + 1; k < c.width; ++k) {
            if (std::isdigit(static_cast<unsigned char>(text[k]))) ++right;
        }
        long long step = 1;
        for (int k = 0; k < right; ++k) step *= 10;
        const long long next = static_cast<long long>(c.value.i) + sign * step;
        // Cells 5 or more wide allow -9999 to 99999, narrower ones -99 to 999; a step that would
        // leave the range is refused and leaves the value unchanged.
        const long long lo = c.width >= 5 ? -9999 : -99;
        const long long hi = c.width >= 5 ? 99999 : 999;
        if (next < lo || next > hi) return 0;
        c.value.i = static_cast<std::int32_t>(next);
        c.edited = 1;
        grid_format_edit_value();
        grid_draw_current();
        return 1;
    }
    if (c.value_type != kGridValueDouble) return 0;
    const std::size_t e = text.find_first_of("eE");
    double v = c.value.d;
    // With the caret on or after the exponent letter the value is multiplied or divided by 10.
    if (e != std::string::npos && static_cast<std::size_t>(caret) >= e) {
        v = sign > 0 ? v * 10.0 : v * 0.1;
    } else {
        const char ch = text[static_cast<std::size_t>(caret)];
        if (ch == '.' || ch == '-' || ch == '+') return 0;
        std::size_t point = text.find('.');
        const std::size_t mantissa_end = e != std::string::npos ? e : text.size();
        if (point == std::string::npos || point > mantissa_end) point = mantissa_end;
        // The digit's power comes from its distance to the point, or to the mantissa end when
        // there is no point: in "12.345" the caret on '1' gives 10^1 and on '4' gives 10^-2. In
        // "1.50e+02" the caret on '5' gives a power of -1, which the exponent raises to a step of
        // 10.
        const int power = static_cast<std::size_t>(caret) < point
                              ? static_cast<int>(point) - caret - 1
                              : -(caret - static_cast<int>(point));
        int exponent = 0;
        if (e != std::string::npos) exponent = std::atoi(text.c_str() + e + 1);
        const double step = std::pow(10.0, power + exponent);
        if (step == 0.0) return 0;
        // The step counts in the direction of the value's sign as the digit shows it.
        v += sign * step;
    }
    // Magnitudes below 1e-64 become 0 and those at 1e64 or more are held at ±1e64.
    if (std::fabs(v) < 1e-64) v = 0.0;
    if (std::fabs(v) >= 1e64) v = v < 0 ? -1e64 : 1e64;
    c.value.d = v;
    c.edited = 1;
    if (c.number_style == kGridStyleFixed && std::fabs(v) >= 999.999999) {
        // Too large for the fixed form: exponent form, the caret after the point.
        c.number_style = 1;
        // Decimals are capped at width minus 7 and never below 0: a 10-wide cell keeps at most 3.
        if (c.decimals > c.width - 7) c.decimals = std::max(0, c.width - 7);
        grid_edit_decimal_jump();
        return 1;
    }
    grid_format_edit_value();
    grid_draw_current();
    return 1;
}

void grid_edit_decimal_jump() {
    GridCell& c = grid_state().current;
    if (c.value_type != kGridValueDouble) return;
    // Only doubles with a magnitude of 999.999999 or more are reformatted here; smaller values and
    // non-doubles are left alone.
    if (c.value.d > -999.999999 && c.value.d < 999.999999) return;
    grid_format_edit_value(true);
    grid_draw_current();
}

void grid_edit_caret_key(int key) {
    GridControl& k = g_control;
    // Guards against nested calls: a call made while a key is being handled returns at once. The
    // flag is cleared again on every path out.
    if (k.caret_key_running) return;
    k.caret_key_running = true;
    GridState& g = grid_state();
    GridCell& c = g.current;
    const bool vertical = key == platform::key_up || key == platform::key_down;
    if (test_state_flag(kFlagRangeSelected) != 0 && vertical) {
        // Up and down extend or shrink the selected range.
        grid_key_navigate(key, active_window());
        k.caret_key_running = false;
        return;
    }
    // Without a current cell a key takes the first (or last) cell of the view.
    const int state = c.text == nullptr ? kGridSelected : g.edit_state;
    if (vertical && g.active_area == kGridTextArea && state != kGridEditNumber &&
        state != kGridEditValueList) {
        // Window 16's grid leaves up and down to its selection list; the owner hears of the
        // line once the keys rest.
        list_step_selection(key == platform::key_down ? 1 : -1);
        k.caret_key_running = false;
        return;
    }
    switch (state) {
        case kGridEditNumber:
            if (key == platform::key_left || key == platform::key_right) {
                const int d = key == platform::key_right ? 1 : -1;
                int col = c.caret_column + d;
                // The decimal point and the exponent letter are stepped over.
                while (col >= c.first_column && col < c.end_column &&
                       (c.text[col - c.first_column] == '.' ||
                        c.text[col - c.first_column] == 'e' ||
                        c.text[col - c.first_column] == 'E')) {
                    col += d;
                }
                // When stepping would leave the cell the caret stays where it was; the cell is
                // redrawn either way.
                if (col >= c.first_column && col < c.end_column) c.caret_column = col;
                grid_draw_current();
            } else if (key == platform::key_up || key == platform::key_down) {
                grid_spin_value(key);
            }
            break;
        case kGridEditValueList:
            // In value-list edit, up and down only dispatch their own event codes.
            if (key == platform::key_up) grid_dispatch_event(10);
            if (key == platform::key_down) grid_dispatch_event(9);
            break;
        case kGridSelected:
            if (grid_move_selection(key) != 0) {
                // g.activated serves as the output of grid_move_selection, so it is cleared before
                // the found cell becomes current and the change is reported.
                const GridCell next = g.activated;
                g.activated = GridCell{};
                grid_set_current(next, true);
            } else {
                // When no cell lies in the key's direction, the key scrolls the view instead.
                grid_key_navigate(key, active_window());
            }
            break;
        default:
            break;
    }
    k.caret_key_running = false;
}

void grid_key_navigate(int key, int window) {
    GridState& g = grid_state();
    if (window == platform::kWindowText1 || window == platform::kWindowText2) {
        // A text window scrolls by a line or a page.
        TextArea* t = textarea(window);
        // Text windows scroll only when they hold more lines than they show; they scroll by a line
        // or a page with no limit from the current cell.
        if (t == nullptr || t->line_count <= t->visible_lines) return;
        const int keep = current_textarea_number();
        textarea_select_area(window);
        if (key == platform::key_page_down) textarea_scroll_down(t->visible_lines);
        if (key == platform::key_page_up) textarea_scroll_up(t->visible_lines);
        if (key == platform::key_down) textarea_scroll_down(1);
        if (key == platform::key_up) textarea_scroll_up(1);
        textarea_update_scrollbar(window);
        textarea_select_area(keep);
        return;
    }
    TextArea* a = main_area();
    if (a == nullptr) return;
    // With a range selected, up and down move its end by one anchor-field line and recompute the
    // continuation rows. Nothing changes when no such line exists in that direction.
    if (test_state_flag(kFlagRangeSelected) != 0 &&
        (key == platform::key_up || key == platform::key_down)) {
        const int d = key == platform::key_down ? 1 : -1;
        const int end = range_end_line();
        const int next = next_field_line(end, d);
        if (next < 0) return;
        grid_draw_range_frame(true);
        g_control.range.extent += d;
        g_control.range.extra_rows = continuation_rows(std::max(next, g_control.range.anchor_line));
        // The new end of the range stays in view.
        LineRef r;
        if (line_ref(next, r) && !r.header) {
            const int keep = current_textarea_number();
            textarea_select_area(g.active_area);
            if (r.row < 0) textarea_scroll_up(-r.row);
            if (r.row >= a->visible_lines) textarea_scroll_down(r.row - a->visible_lines + 1);
            textarea_select_area(keep);
            refresh_row(g.current);
        }
        grid_draw_range_frame(false);
        grid_dispatch_event(kLevelEventCellChanged);
        return;
    }
    // A main area that fits in its view does not scroll; otherwise the request is passed through
    // grid_limit_scroll first.
    if (a->line_count <= a->visible_lines) return;
    const int keep = current_textarea_number();
    textarea_select_area(g.active_area);
    int lines = 0;
    if (key == platform::key_page_down) lines = a->visible_lines;
    if (key == platform::key_page_up) lines = -a->visible_lines;
    if (key == platform::key_down) lines = 1;
    if (key == platform::key_up) lines = -1;
    lines = grid_limit_scroll(lines);
    if (lines > 0) textarea_scroll_down(lines);
    if (lines < 0) textarea_scroll_up(-lines);
    textarea_update_scrollbar(g.active_area);
    textarea_select_area(keep);
    refresh_row(g.current);
    grid_draw_current();
}

// Returns how many lines the view may actually scroll. It returns 0 while the display is held, an
// event is dispatching or a level handler runs. The request is first clipped to the area: with 100
// lines, 20 visible and the top at 75, a request of +20 becomes 5. A header cell, or no current
// cell at all, leaves the clipped move alone.
int grid_limit_scroll(int lines) {
    GridState& g = grid_state();
    TextArea* a = main_area();
    if (a == nullptr || lines == 0) return lines;
    if (g_control.display_held || g_control.dispatching || level_handler_running()) return 0;
    if (g.current.text == nullptr || g.current.header != 0) return lines;
    refresh_row(g.current);
    const int top = a->position_of(a->top_line);
    const int last_top = std::max(0, a->line_count - a->visible_lines);
    const int moved = lines > 0 ? std::min(lines, last_top - top) : -std::min(-lines, top);
    const int row_after = g.current.row - moved;
    // A current cell that stays on screen after the move allows it unchanged.
    if (row_after >= 0 && row_after < a->visible_lines) return moved;
    if (g.edit_state == kGridSelected && g.current.edited == 0) {
        // A selected cell goes along with the view, one move at a time.
        const int key = moved > 0 ? platform::key_down : platform::key_up;
        g.edit_state = kGridIdle;
        grid_draw_current();
        GridCell c = g.current;
        // Each step moves the selection one cell in the scroll direction until the cell would be
        // visible after the scroll. The loop stops at line_count steps, or when no cell follows or
        // the next one lies in the header.
        for (int k = 0; k < a->line_count; ++k) {
            const int row = c.row - moved;
            if (row >= 0 && row < a->visible_lines) break;
            g.current = c;
            if (grid_move_selection(key) == 0 || g.activated.header != 0) break;
            c = g.activated;
        }
        g.activated = GridCell{};
        g.current = c;
        // The carried cell gets its value and text saved without scrolling or reporting, since the
        // caller scrolls next.
        grid_parse_edit_text();
        g.current.saved_value = g.current.value;
        grid_save_cell_text();
        g.edit_state = kGridSelected;
        return moved;
    }
    // A cell being edited stops the view at the edge.
    if (moved > 0) return std::max(0, g.current.row);
    return -std::max(0, a->visible_lines - 1 - g.current.row);
}

// --- activation and events -------------------------------------------------------------------

void grid_activate_cell(int argument) {
    GridState& g = grid_state();
    // With a range selected, a non-zero argument posts action code 1 and a zero argument does
    // nothing.
    if (test_state_flag(kFlagRangeSelected) != 0) {
        if (argument != 0) grid_post_action(1, argument);
        return;
    }
    // Stops both timers and clears the delayed cell-change flag set by grid_set_current, and drops
    // any edit state back to plain selection before the current cell, with its argument, is copied
    // to g.activated.
    stop_timer(kGridTimerRepeat);
    stop_timer(kGridTimerCellChange);
    g_control.cell_change_waiting = false;
    g_control.repeat_key = 0;
    if (g.edit_state > kGridSelected) g.edit_state = kGridSelected;
    g.current.argument = argument;
    g.activated = g.current;
    g_control.press_activated = true;
    set_run_state(kRunStateLevelLine);
}

void grid_return_to_cell(int clear_status) {
    GridState& g = grid_state();
    if (clear_status != 0) clear_status_text(0);
    // Makes the activated cell current again without reporting the change; nothing happens when no
    // cell was activated.
    if (g.activated.text == nullptr) return;
    const GridCell back = g.activated;
    g.activated = GridCell{};
    grid_set_current(back, false);
}

void grid_clear_selection() {
    // Besides removing the frame and the flag, this drops any queued action.
    if (test_state_flag(kFlagRangeSelected) == 0) return;
    grid_draw_range_frame(true);
    clear_state_flag(kFlagRangeSelected);
    g_control.queued_code = 0;
    g_control.queued_argument = 0;
}

int grid_row_action(int code, int argument) {
    GridState& g = grid_state();
    if (test_state_flag(kFlagRangeSelected) != 0) {
        grid_post_action(code, argument);
        return 1;
    }
    // Without a range, the action goes to the row selector, which must be the first enabled cell
    // of the current main-area line. The edit ends and the selector becomes current silently
    // before the action is posted.
    if (g.current.text == nullptr || g.current.header != 0) return 0;
    // The row selector stands first in its line.
    GridCell selector;
    const int line = linear_line(g.current);
    if (line < 0 || grid_entry_at_column(selector, line, 0, 1) == 0) return 0;
    const int kind = grid_entry_kind(selector.field_code);
    const bool is_selector =
        kind == kGridKindRowSelector || (kind == kGridKindLabel && selector.first_column == 0);
    if (!is_selector) return 0;
    grid_end_edit();
    grid_set_current(selector, false);
    grid_post_action(code, argument);
    return 1;
}

void grid_post_action(int code, int argument) {
    GridControl& k = g_control;
    GridState& g = grid_state();
    // A non-zero code only queues the action and switches the run state, and a later call with
    // code 0 delivers it.
    if (code != 0) {
        k.queued_code = code;
        k.queued_argument = argument;
        set_run_state(kRunStateGridAction);
        return;
    }
    if (test_state_flag(kFlagRangeSelected) == 0) {
        // Without a range the action waits for the next activation of a row selector.
        if (g.current.text != nullptr && row_selector(g.current) && k.queued_code != 0) {
            g.activated = g.current;
            grid_dispatch_event(kGridActivate);
        }
        return;
    }
    grid_draw_range_frame(true);
    clear_state_flag(kFlagRangeSelected);
    GridRange& r = k.range;
    // An upward range is turned so that its upper line becomes the anchor and its extent positive:
    // an anchor on 10 whose end lies 3 field lines above becomes an anchor on the upper line with
    // extent 3.
    if (r.extent < 0) {
        // An upward range starts at its upper row.
        const int upper = range_end_line();
        int index = 0;
        line_has_field(upper, r.anchor_code, &index);
        r.anchor_line = upper;
        r.anchor_index = index;
        r.extent = -r.extent;
    }
    GridCell anchor;
    anchor.field_code = r.anchor_code;
    anchor.field_index = r.anchor_index;
    // The anchor cell is looked up again by field code and index; when it no longer exists, the
    // queued action is dropped.
    if (grid_find_cell(anchor) == 0) {
        k.queued_code = 0;
        return;
    }
    g.current = anchor;
    g.current.argument = 0;
    g.activated = anchor;
    g.edit_state = kGridSelected;
    // range_delivery is true only while the activation event is dispatched.
    k.range_delivery = true;
    grid_dispatch_event(kGridActivate);
    k.range_delivery = false;
}

namespace {
// Registers reset_grid_control with the ui reset layer, so g_control returns to its defaults when
// that layer is reset.
const platform::StateReset grid_control_state_reset{"ui/grid_control", reset_grid_control,
                                                    platform::ResetLayer::ui};
}  // namespace
