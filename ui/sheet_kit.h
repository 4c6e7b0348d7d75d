// The steps every spreadsheet of the lens shares: a sheet is a command level with one event
// procedure, and most of what that procedure does on opening, on closing, after a change and
// when a line is typed into it is the same for all of them. A sheet keeps one SheetKit record
// beside its own state and calls these for those events; the writers put its cells into the
// level's output the same way in every sheet.
//
// While a sheet holds a revert copy of the lens the lens is a temporary one; state flag 43 says
// so as long as any sheet holds one (a sheet opened over another that holds one leaves it set).
#pragma once

#include <string>

#include "lens/lens_file_format.h"
#include "runtime/command_levels.h"

struct SheetKit {
    int revert_message = 0;     // names the sheet's revert copy; 0: the sheet takes none
    void (*print)() = nullptr;  // writes the whole sheet into the current output
    bool kept = false;          // left with end mode 1 after it was shown: the copy stays
    bool changed = false;       // the sheet changed what it edits (the sheet sets it)
    bool shown = false;         // shown since it was opened
    bool holds_copy = false;    // its revert copy exists
    bool context_pushed = false;
    int state_flag = 0;  // set while the sheet is open (0: none); cleared when it is left for good
    // The level's row count, set before every writing (null: the count it was pushed with).
    int (*rows)() = nullptr;
    // The lens the sheet was opened on (its copy's), and as the sheet first showed it, with what
    // its opening made (an empty record to fill in): leaving it so is no change the user made.
    LensSums opened_on_sums{};
    std::string opened_on_text{};  // that lens's file text, empty when it cannot be written
    LensSums shown_sums{};
    bool shown_sums_known = false;
    // The opening's record is an empty one to fill in (a surface's special data): left so, the
    // sheet gives back the lens it was opened on at any end, OK too.
    bool undoes_untouched_opening = false;
    // The record the opening made traces as the surface without it (the sheet sets it before it
    // is first shown): what the user traces while the lens is as the sheet first showed it holds
    // for the lens it was opened on, and the other way round.
    bool opening_traces_alike = false;
};

// What the kit keeps for all sheets: the number of sheets that hold a revert copy.
struct SheetKitGlobals {
    int copies_held = 0;
};
SheetKitGlobals& sheet_kit_globals();
// A fresh process's state; the sheets' own records are reset by their owners.
void reset_sheet_kit();

// A sheet that edits the lens it was opened on (a surface's special data) is bound to that
// lens: once another lens has replaced it (a new lens, a lens file read or imported), the sheet
// has nothing left to edit and the main loop leaves it. Binds the level being pushed (else the
// top level) to the lens in memory.
void bind_level_to_lens();
// The level is bound to a lens that another has replaced since (false for none).
bool level_outlived_lens(const CommandLevel* level);

// Pushes a sheet's level (rows lines, sized by them) with the level option, and shows the
// status message: 0 or the push's failure.
int sheet_push(LevelHandler handler, int rows, int status_message);

// Takes the sheet's revert copy unless it is kept or already held, and counts it.
void sheet_take_copy(SheetKit& kit);
// Lets the copy go: mode 1 reads the lens back from it, 0 deletes it. 0 or the reader's failure.
int sheet_release_copy(SheetKit& kit, int mode);

// Event 8: the copy (sheet_take_copy), state flag 17, command context 'L' (once per opening),
// the sheet written; end_level_output's result. The level gives the lens-entry state back when
// the sheet is left.
int sheet_open(SheetKit& kit);
// Event 22: 1 without a copy, or when the lens is as the sheet first showed it; else
// revert_copy_unchanged of the sheet's copy.
int sheet_may_close(const SheetKit& kit);
// A sheet that undoes an untouched opening, whose opening changed the lens (made a record to fill
// in), has changed nothing since and finds the lens as it first showed it.
bool sheet_as_opened(const SheetKit& kit);
// Event 7 with its end mode: 1 keeps the copy (once the sheet has been shown), -1 restores the
// lens from it, anything else deletes it, except that a sheet left as it was opened
// (sheet_as_opened) restores the lens it was opened on at any end. The context pushed on opening
// is taken off. 0 or the restore's failure.
int sheet_close(SheetKit& kit, int end_mode);
// Event 6: the typed line run in mode 1 (sheet_run_typed); its result.
int sheet_run_line(const GridEvent& event);
// Whether a line typed into a sheet that reads lens-entry commands (context 'L' on top) is one
// that only the command outside a lens block reads: one that names its surface ("rd -40 3",
// "gla 2 N-SF6"), for which the block's command has no room. Such a line is still a command
// line (the sheet refuses it), never a cell's text or a name asked for.
bool sheet_line_reads_only_outside(const char* line);
// The one way a line typed into a sheet is read, run with run_command_string's mode: in a sheet
// that reads lens-entry commands as a lens block reads it, a line the block refuses refused alike
// (a refused whole-surface line steps on as in a block). A sheet whose L an END with no block
// open took off reads lens entry still; a line that opened or left a sheet set the letters
// itself. Its result.
int sheet_run_typed(const char* line, int mode);
// After a line typed into a sheet ran with result rc: whether the sheet is still there to be
// written again; not when the line failed, ended the run or asked to leave the sheet.
bool sheet_shown_after_line(int rc);
// After a change: the lens set-up (a failure: its message with the failing surface in the
// error text, -9998, the sheet still rewritten), then the sheet written again.
int sheet_after_change(SheetKit& kit);
// The sheet written again without a set-up: begin_level_output, print, end_level_output.
int sheet_rewrite(const SheetKit& kit);

// The rows a row action selects, within lo..hi: from the anchor's item to the item at the
// range's end (the anchor's line count further on when the end holds none). False: none left.
bool sheet_selected_rows(const GridEvent& event, int lo, int hi, int* first, int* last);

// A line run as a command in update mode, as an edited cell runs its command; at surface s when
// s is a surface of the lens (the current surface comes back after it); read as every typed line
// is (sheet_run_typed). The command's result.
int sheet_run_update(const char* line, int s = -1);

// What a sheet does of its own beside the kit's steps; every entry may be null.
struct SheetEvents {
    // Event 8: before the kit's opening (a failure is returned and nothing more done); with
    // opens_itself the hook is the whole opening (a sheet whose entry mode owns its letter), and
    // leaving clears none of the kit's flags.
    int (*opening)() = nullptr;
    bool opens_itself = false;
    // Event 7 with an end other than 1 (the sheet is left for good): before the copy goes, and
    // after the kit's close. The update mode and the context the opening switched on are the
    // level's to give back (command_levels.h), whichever way the sheet is left.
    void (*leaving)(int end_mode) = nullptr;
    void (*left)(int end_mode) = nullptr;
    int (*cell_text)(GridEvent& event) = nullptr;        // event 3: the cell's edit text
    int (*edited)(const GridEvent& event) = nullptr;     // event 5: a cell's value was entered
    int (*activated)(const GridEvent& event) = nullptr;  // event 4: a button, radio or pick
    // Events 6 and 106 with a line (an empty one only writes the sheet again).
    int (*typed)(const char* line, const GridEvent& event) = nullptr;
    // Row actions cut, copy and paste: the selected rows within row_limits are copied, cut also
    // clears them; paste has the event. The sheet is written again after each unless it failed.
    void (*row_limits)(int* lo, int* hi) = nullptr;
    int (*copy_rows)(int first, int last) = nullptr;
    int (*clear_rows)(int first, int last) = nullptr;
    int (*paste_rows)(const GridEvent& event) = nullptr;
    // Any other event; without it the sheet is written again, or 0 with quiet_otherwise.
    int (*other)(GridEvent& event) = nullptr;
    bool quiet_otherwise = false;
    // An empty typed line goes to typed as well (a sheet that runs every line it is handed).
    bool types_empty_lines = false;
    // leaving hears end mode 1 as well (a sheet that lets go of things whenever a level is
    // pushed over it).
    bool leaving_always = false;
    // The whole answer to the close question (event 22), in place of the kit's: for a sheet that
    // keeps its revert copy and its flags its own way.
    int (*may_close)() = nullptr;
    // Event 7 whole, in place of the kit's close (a sheet that keeps its copy, context and
    // flags itself, as one that opens itself does); its result.
    int (*closing)(int end_mode) = nullptr;
    // The close question asks of the sheet's copy even when the kit took none (a copy under the
    // sheet's name may also be written by a new lens).
    bool asks_of_any_copy = false;
};

// The one event procedure of a sheet: the kit's steps for opening (8), the close question (22)
// and closing (7), the sheet's own entries for the rest.
int sheet_dispatch(SheetKit& kit, const SheetEvents& events, GridEvent& event);

// The text of a text cell or a typed line: the event's text buffer, else a text value.
const char* sheet_event_text(const GridEvent& event);
// Puts text into the edit-text buffer of event 3 (nothing without one).
void sheet_edit_text(GridEvent& event, const char* text);

// Line k (0-based) of a message of several lines ("" past its last).
std::string sheet_message_line(int message, int k);

// Cell writers. A number cell shows the value as text_number does, an int cell "%d" in width
// columns (0: as it comes).
void sheet_number_cell(int code, int index, double value);
void sheet_int_cell(int code, int index, int value, int width);
// A button: " m " with the mark m on its face.
void sheet_button(int code, int index, char mark);
// A button whose face is a message text.
void sheet_button_msg(int code, int index, int message);
// A radio of the row `index` with its label (a message text up to its first line break): the
// circle is drawn in the two blanks that open the cell, so that the label shows whole. id may
// carry kInactive.
void sheet_radio(int id, bool on, int message, int index = 0);
// A message text up to its first line break, and plain text.
void sheet_label(int message);
void sheet_text(const char* text);
// A number shown greyed (a cell that cannot be edited).
void sheet_inactive_number(int id, int index, double value);
// " m " without a cell.
void sheet_mark(char mark);
// n marks centred in a field of 4 columns.
void sheet_marks_field(const std::string& marks);
