// Command levels: a command keeps control after it has returned, through a level handler that
// the main loop feeds with the user's events, up to 16 levels deep. The first interactive level
// keeps a copy of the argument cells of the command that opened it, so that the level edits the
// command's arguments; its output goes to its own window while it is open.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/arg_cells.h"
#include "runtime/lens_entry_state.h"
#include "runtime/level_help.h"
#include "tables/table_names.h"

inline constexpr int kLevelLimit = 16;
inline constexpr int kLevelSavedCells = 24;
inline constexpr int kLevelPromptSize = 48;  // 47 characters and the terminator

// Event codes a level handler receives.
enum LevelEventCode : int {
    kLevelEventRowAction = 1,    // a row selector was activated, or the queued action 1
    kLevelEventCellChanged = 3,  // the current cell changed (the value points to an edit buffer)
    kLevelEventActivate = 4,     // a cell was activated, or a field of a form changed
    kLevelEventEdited = 5,       // a cell's value was changed by editing
    kLevelEventChange = 7,       // the level changes: argument 1 pushed over, 0 left, -1 re-run
    kLevelEventShown = 8,        // the level's display has been built
    kLevelEventTypedText = 6,    // the command-line text was committed for the level
    kLevelEventListDown = 9,     // value-list state: step down, up, nearest
    kLevelEventListUp = 10,
    kLevelEventListStart = 11,
    kLevelEventCommand = 19,   // the command text composed from the level is about to run
    kLevelEventMayClose = 22,  // may the level close? 0 or 1 yes, -9999 keeps it
    kLevelEventTypedLine = 106,
    kLevelEventRerun = 107,
};
// The grid's actions that change a sheet's rows reach the level with these codes.
inline constexpr int kLevelEventRowsCut = 13;
inline constexpr int kLevelEventRowsPasted = 15;

// The record a level handler receives (and may change).
struct GridEvent {
    std::int32_t field = 0;
    std::int32_t first_index = -1;
    std::int32_t last_index = -1;
    std::int32_t argument_group = -1;
    std::int32_t value_type = 0;
    std::int32_t argument = 0;
    std::int32_t range_rows = 0;
    std::int32_t code = 0;
    ArgValue value{};
    char* text = nullptr;  // the event's text buffer (code 19: the command text, 256 bytes)
    double pick_x = 0;     // a pick of the interactive window, in its world coordinates
    double pick_y = 0;
    // A text cell's text typed in quotes: the cell's text, which no handler runs as a command.
    bool quoted = false;
    // A row command given with no row picked (no window to pick one in): its rows are the level's
    // current row, which no cell of the grid stands for.
    bool unpicked = false;
};

using LevelHandler = int (*)(GridEvent& event);

struct LevelChoice {
    std::int32_t a;
    std::int32_t b;
};

struct CommandLevel {
    LevelHandler handler = nullptr;
    std::int32_t selection[2] = {};
    int rows = 0;
    int size_mode = 0;
    int header_rows = 0;
    int option = 0;
    LevelChoice choices[4] = {};
    int choice_count = 0;
    int cursor_field = 0;
    int cursor_index = 0;
    int cleared[2] = {};
    char prompt[kLevelPromptSize] = {};
    char button_text[kLevelPromptSize] = {};  // one button of the level's strip, when any
    int button_id = 0;
    // The spreadsheet's title and help topic of this level while a level pushed over it is open.
    std::string sheet_title;
    int sheet_topic = kHelpTopicUnset;
    // What the status line showed when the level was asked for: given back when it is left over
    // a level below that has no prompt of its own, so that its text goes with it.
    std::string status_before;
    // A level that edits one lens (a surface's special data) holds the stamp of that lens, which
    // the layers above compare with the lens in memory; -1 for a level bound to none.
    std::int64_t lens_stamp = -1;
    // The lens-entry state the level was opened in, given back when it is left, whichever way:
    // what a sheet switches for its edits (update mode, the L context) ends with it.
    LensEntryState entry_before;
    // The user did something in the level since it opened (a cell or field edited or chosen,
    // rows cut or pasted, a line typed that changed what the level shows): END leaves it as OK
    // then, else as Cancel.
    bool touched = false;
    // What the level says against being accepted as it stands (0: nothing): a refused OK keeps
    // the level open with all that was entered in it, the reason shown.
    int (*ok_refusal)() = nullptr;
    // A level that reads END as a line of lens entry (the surface sheet): END there sets the
    // image surface as it does at a block's end, and the level stays open, as after IMS.
    bool end_is_entry = false;
    // The row a row command (insert, paste, ...) works on where no row can be picked, as in the
    // console, which shows no sheet to pick one in; null for a level whose rows only a pick
    // chooses.
    int (*current_row)() = nullptr;
};

// Open levels (0..16) and the top level's record (null without levels). A pushed level counts
// once the main loop has built it.
int level_count();
CommandLevel* top_level();
CommandLevel* level_record(int n);  // 0 the first level

// Asks for a new level on top: 0, or -3991 when 16 levels are open (the asker is told).
int push_command_level(LevelHandler handler, int rows, int size_mode);
// The main loop's half of a push (run state 108): the level counts from now on.
void commit_pushed_level();
bool level_push_pending();
// The top level's own prompt shown again (none clears the prompt), as after a question asked
// while the level is open.
void show_top_level_prompt();
// Closes the top level and gives back the lens-entry state it was opened in. A level pushed
// meanwhile and not yet built takes the closed level's place, so that it still opens.
void pop_command_level(bool by_escape);
// Hands the event to the top level's handler. A line that begins with END is one way out for
// every level but one that reads END as lens entry, whatever its handler: with a lens block open
// (begun in the level or before it) it goes on to end that block, as the same line does typed
// outside; else it leaves the level, as Cancel does when the user did nothing there and as OK does
// after a change. END n names the image surface there first, as it does at a block's end (refused,
// the level stays), and the statements after END run once the level is left.
int run_command_level(GridEvent& event);
// A line read as the END statement: END (any case, blanks and comments before it) with what it
// is given up to the statement's ';' (comments left out), and the statements after that ';'
// ("END 8 // c" gives 8, "END ; print 5" the rest print 5). Not found for a name that only begins
// with END ("ENDX"), an assignment to one (end = 5) or a text in quotes ("end").
struct EndStatement {
    bool found = false;
    std::string statement;  // END and what it is given, without comments
    std::string argument;
    std::string rest;  // empty when nothing but blanks and comments follows
};
EndStatement read_end_statement(const char* line);
// The top level left as END leaves it, when nothing else has been asked for meanwhile: as OK
// after a change (changed, or one made there before), else as Cancel. A level that reads END as
// lens entry stays.
void leave_top_level_by_end(bool changed);
// A line that begins with the END statement: the one way out of every level, never an entry for
// a cell or a field of it, on every way a line reaches a level (typed, in a cell, in a sheet).
bool is_end_line(const char* line);
// A LEN block ends (END, or a lens that replaced its own) while levels opened inside it are
// still open: they are left into the state after the block, with the contexts the block began
// with (before_block), not into the block. A block is the user's to end, in a sheet or not.
void lens_block_ended_under_levels(const CommandContextStack& before_block);
// True while a level handler runs (events asked for meanwhile are not delivered).
bool level_handler_running();
void build_level_display();
void end_command_level();
// The top level is left as Escape leaves it (asked first whether it may close, then cancelled).
void escape_command_level();
// Handler kSlotExitLevels.
int cmd_exit_levels();

void set_level_rows(int rows);
// The level being pushed (else the top level) reads END as a line of lens entry, not as its way
// out (CommandLevel::end_is_entry).
void set_level_end_is_entry();
// The row a row command of the level being pushed (else the top level) works on without a pick.
void set_level_current_row(int (*row)());
// Hands a row command to the top level's handler at once, also while that handler runs: the line
// it runs asked for it, and is to hear its result.
int run_top_level_row_command(GridEvent& event);
void set_level_header_rows(int n, int a, int b);
void set_level_option();
void set_level_cursor(int field, int index, int flag);
void set_level_choices(int count, const LevelChoice* pairs);
void set_level_prompt(const char* text);
void set_level_button(const char* text, int id);
// Binds the level being pushed (else the top level) to the lens of that stamp.
void set_level_lens_stamp(std::int64_t stamp);
// The refusal of OK of the level being pushed (else the top level), and the top level's
// refusal of OK as it now stands: 0 when it may be accepted.
void set_level_ok_refusal(int (*refusal)());
int top_level_ok_refusal();

// The saved call of the form level nearest the top: each level opened by an interactive handler
// (a form) keeps its own call, so that a form opened over another, or over a sheet, edits and
// runs its own command, and the one below is found as it was when the form over it closes.
// Levels pushed over a form without a call of their own (a sheet the form opens) see the form's.
int saved_level_command();
int saved_level_arg_count();
ArgCell* saved_level_cell(int i);
void store_level_field_value(int field, const ArgCell& value);
// The interactive-call word that the open levels stand for: 0 without a form, else -2 when the
// top level is the nearest form, one less for each level above it.
int level_interactive_word();
void level_command_text(const char* text);
// The line is the command an accepted form composed, waiting to run: a command, never an entry
// for a cell of the level that the form's closing shows again.
bool is_level_command_line(const char* text);
// With a text, the graphics code makes the text and the rebuilt command the current graphics
// window's redraw text (the window code lies above: app/ installs it; null does nothing).
using LevelGraphicsText = void (*)(const char* text, const char* command);
void set_level_graphics_text(LevelGraphicsText hook);
// The running command with its arguments as the history's line for the line typed; lead, when
// given, stands before it (statements that set what the command reads of the lens).
void record_command_text(const char* lead = nullptr);

// Output of the level's window.
int begin_level_output();
// The window code above this layer prepares the level's window for new output (emptied, its
// header rows set, output directed there) and answers the window, or 0 to leave the output
// where it is. Without one the output stays in the current window.
void set_level_output_preparer(int (*prepare)());
int end_level_output();
int level_output_mode();
// The grid above this layer refreshes the level's sheet once its output has ended: the cursor
// set by set_level_cursor, or the cell that was current, is made current and shown; a sheet of
// size mode 1 without either gets its first data cell.
void set_level_refresh_hook(void (*refresh)());
// The grid above this layer delivers the level changes (n = 2 pushed over, 1 left, 0 left by
// Escape or re-run: event 7 with argument n - 1); without it they go to the handler directly.
void set_level_change_sender(int (*sender)(int n));
void request_listing_stop();
void clear_listing_stop();

void reset_command_levels();

// What the user's analyses have traced (the field point with its reference ray, the spot
// diagram) is theirs, whatever a level does with it: the code above keeps it as a level opens
// (opened, with the level's number from 0), gives it back after each event the level handles
// (event_handled) and once the level is left and the one below it shown again, whichever way it
// was left (closed). app/ installs it; without one nothing is kept.
struct LevelTraceKeeper {
    void (*opened)(int level) = nullptr;
    void (*event_handled)() = nullptr;
    void (*closed)(int level) = nullptr;
    // A line the user typed in a level has run, before the level sets the lens up and shows
    // itself again after it: what it traced is the user's, which that set-up leaves stale.
    void (*line_ran)() = nullptr;
};
void set_level_trace_keeper(const LevelTraceKeeper& keeper);
void level_line_ran();

// What a line typed in a level may change there, as a text the code above gives (the lens as
// its file would hold it): a line after which it, and the fields of the level's form, read as
// before has done nothing in the level. app/ installs it; without one every line typed counts.
using LevelStateProbe = std::string (*)();
void set_level_state_probe(LevelStateProbe probe);

// Called when the last level has closed, to put its window away (the window code lies above:
// app/ installs it; null does nothing).
void set_level_window_closer(void (*close)());

// The prompt field of the command line, which shows the current level's prompt (null clears
// it); the command line above this layer installs it.
void set_level_prompt_display(void (*show)(const char* text));
