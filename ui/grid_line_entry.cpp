#include "ui/grid_line_entry.h"

#include <cstdio>
#include <string>

#include "kpl/kpl_line.h"
#include "runtime/command_history.h"
#include "runtime/command_levels.h"
#include "runtime/definitions.h"
#include "runtime/dispatch.h"
#include "runtime/list_words.h"
#include "runtime/menu_store.h"
#include "runtime/messages.h"
#include "runtime/run_state.h"
#include "runtime/state_flags.h"
#include "tables/table_names.h"
#include "ui/grid_cells.h"
#include "ui/sheet_kit.h"

namespace {

// The line goes to the current command level uncompiled: kept for its event 107.
int hand_line_to_level(const char* text) {
    GridState& grid = grid_state();
    std::snprintf(grid.handed_line, sizeof grid.handed_line, "%s", text);
    set_run_state(kRunStateRunForLevel);
    return 0;
}

// The cell took its entry: shown in the cell's format, marked changed, and editing ends.
void cell_entry_taken() {
    grid_format_edit_value();
    grid_state().current.edited = 1;
    grid_end_edit();
}

// level_open: a line that is no expression goes to the level instead of failing as one.
int enter_cell_number(const char* text, bool level_open) {
    GridCell& cell = grid_state().current;
    KplValue v{};
    bool accepted = false;
    KplCompileResult compiled;
    const int rc = cell_expression(text, cell.value_type == kGridValueDouble, cell.width, &v,
                                   &accepted, &compiled);
    if (compiled.error != 0 && level_open) return hand_line_to_level(text);
    if (compiled.error != 0) {
        show_compile_error(compiled);
        return kStopped;
    }
    if (rc != 0) {
        message_location().pending_error = rc;
        return rc;
    }
    if (!accepted) return 0;  // out of the cell's range: the cell keeps its value
    if (cell.value_type == kGridValueDouble) {
        cell.value.d = v.v.d;
    } else {
        cell.value.i = v.v.i;
    }
    cell_entry_taken();
    return 0;
}

// A text that begins with '"' is stored without its quotes (the closing one is optional), as the
// command line reads a quoted text; any other text is stored as typed. A sheet's text cell holds
// what its width does; a form's field holds its whole text, which goes on to the form, whose
// parameter has the say over its length, and shows what its width holds.
int store_cell_text(const char* text) {
    GridState& grid = grid_state();
    GridCell& cell = grid.current;
    std::string work = text;
    const std::string stored = text[0] == '"' ? trim_and_unquote(work.data()) : work;
    const std::size_t width = cell.width > 0 ? static_cast<std::size_t>(cell.width) : 0;
    const bool field = grid_entry_argument_group(cell.field_index) >= 0;
    grid.entered_whole = field;
    grid.entered_quoted = text[0] == '"';
    grid.entered_code = cell.field_code;
    grid.entered_index = cell.field_index;
    int rc = 0;
    if (field) {
        std::snprintf(grid.entered_text, sizeof grid.entered_text, "%s", stored.c_str());
        if (stored.size() >= sizeof grid.entered_text) rc = kMsgCellTextTooLong;
    } else if (stored.size() > width) {
        rc = kMsgCellTextTooLong;
    }
    grid_set_cell_text(stored.c_str());
    cell_entry_taken();
    message_location().pending_error = rc;
    return rc;
}

// A text cell takes a text; a command typed into it goes to the level, unless the cell forbids
// commands. An empty entry empties the cell (it would otherwise compile as the empty command).
int enter_cell_text(const char* text) {
    while (*text == ' ') ++text;
    const GridCell& cell = grid_state().current;
    const bool as_typed = text[0] == '"' || text[0] == '\0' ||
                          grid_entry_kind(cell.field_code) == kGridKindTextNoCommand;
    // A command that only the command outside a lens block reads ("rd -40 3") is a command too,
    // which the sheet refuses as a block does, not a text.
    if (!as_typed && (line_compiles_as_command(text) || sheet_line_reads_only_outside(text))) {
        return hand_line_to_level(text);
    }
    return store_cell_text(text);
}

// A command given to open its form (from a menu, or typed) is no cell's entry: it opens the form
// over the level, as it does without one. Nor is the command a form composed, which runs when
// the form closes and the level below shows again.
bool opens_form(const char* text) {
    if (interactive_call() <= 0 && !is_level_command_line(text)) return false;
    const int symbol = lookup_symbol(text);
    const Definitions& d = definitions();
    return symbol >= 0 && d.commands != nullptr && symbol < d.command_count &&
           d.commands[symbol].interactive_slot >= 0;
}

// A line typed while the grid edits a cell. A range selection (state flag 3) owns the line, and
// so does a cell without a value; END alone is the level's whatever the cell; a numeric cell takes
// a numeric expression (with a level open it hands any other line to the level); a text cell
// takes a text and hands on a command.
int enter_cell_line(const char* text) {
    const GridCell& cell = grid_state().current;
    if (test_state_flag(kFlagRangeSelected) != 0) return hand_line_to_level(text);
    // END alone leaves the level (or ends the lens block open in it) from any cell: a text cell
    // that took it would keep "end" as its text, saved with the lens, and the sheet stays open.
    if (level_count() > 0 && is_end_line(text)) return hand_line_to_level(text);
    switch (cell.value_type) {
        case kGridValueInt:
        case kGridValueDouble: {
            // In a level's sheet only a numeric expression is the cell's value; the level gets
            // every other line as it was typed. Without a level nobody else could take it.
            // A line that is a command, by the rule a question's answer is read by ("ebr -3",
            // "ebr" alone), is never the cell's value.
            const bool level_open = level_count() > 0;
            if (line_is_command_not_value(text)) {
                if (level_open) return hand_line_to_level(text);
                set_pending_name(text);
                show_error(kMsgCommandNotValue);
                return kStopped;
            }
            return enter_cell_number(text, level_open);
        }
        case kGridValueText:
            return enter_cell_text(text);
        default:
            return hand_line_to_level(text);
    }
}

}  // namespace

int run_cell_entry(const char* text) {
    const int rc = enter_cell_line(text);
    // A value for a cell is no command: the history keeps only lines that run again as they
    // did. A line the cell hands on to its level is the level's to keep or not.
    if (run_state() != kRunStateRunForLevel) forget_history_line();
    return rc;
}

void install_grid_line_entry() {
    CellEntryHooks hooks;
    hooks.in_edit = grid_cell_in_edit;
    hooks.run = run_cell_entry;
    hooks.leaves_to_commands = opens_form;
    set_cell_entry_hooks(hooks);
}
