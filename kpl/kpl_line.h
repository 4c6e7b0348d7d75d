// Running command lines: a line typed or delivered at the top level, a line run from inside a
// handler (nested, behind the code of the enclosing runs, optionally kept for running again), a
// numeric cell's expression, and the installation of the compiler and interpreter into command
// dispatch and parameter handling.
#pragma once

#include <vector>

#include "kpl/kpl_compiler.h"
#include "kpl/kpl_operators.h"
#include "runtime/dispatch.h"

inline constexpr int kKplNestedLineLimit = 30;
inline constexpr int kKplSavedBaseLimit = 20;
inline constexpr int kKplKeptLineLimit = 16;
inline constexpr int kKplKeptNameSize = 25;  // 24 characters and the terminator
inline constexpr int kRunStateRunForLevel = 107;

// Installs the line runners, the expression evaluator of parameter answers, the call trace and
// the work areas; binds the on-error line. 0 or -10.
int kpl_install();

// Compiles and runs one line at the top level: 0, the interpreter's error word, or -9999 after
// a compile error (which is shown with its location). While the grid edits a cell, the user's
// line (not one run from inside the program through run_command_string) is the cell's entry
// instead, through the cell-entry hooks.
int run_line(const char* text);
// The same with the mode and flags of run_command_string.
int run_top_line(const char* text, int mode, int flags);
// A line run from inside running code. slot: null, or the kept-line entry: -1 asks to keep the
// code (the entry's number is stored), a number with the text "$$$" runs the kept code again.
// lines: 0 for one line, else the count of lines of a text that runs as one program. 0, or
// -9999 after a failure that was reported; -10 when the nesting is too deep.
int run_compiled_line(int mode, const char* text, KplValue* result, int* slot, int lines = 0);
// Frees the kept lines (no line may be running).
void release_kept_lines();
// The kept entry (from 1) whose name is name without regard to case, or 0.
int find_kept_line(const char* name);
// A mark of the kept entries; the release of every entry kept since a mark, whose code must
// not be running.
std::size_t kept_lines_mark();
void release_kept_lines_to(std::size_t mark);

// Clears the per-line compile state; places the code base behind all enclosing runs.
void reset_compile_state();
void reset_code_buffer();

// The value a line run through run_command_string hands back (type 0 when it had none).
KplValue& kpl_run_result();

// A numeric cell entry: the text as one expression. A double cell takes any value (an int
// widened); an int cell only an int within -99..999 when narrower than 5 characters, else
// -9999..99999 (accepted false leaves the cell unchanged). 0 or a message number.
int run_cell_expression(const char* text, bool double_cell, int width, KplValue* value,
                        bool* accepted);

// A numeric cell's expression as run_cell_expression takes it, with the details of a compile
// failure left in compiled (its error 0 when the text compiled).
int cell_expression(const char* text, bool double_cell, int width, KplValue* value, bool* accepted,
                    KplCompileResult* compiled);
// Shows a compile failure with its location, as a failed top-level line does.
void show_compile_error(const KplCompileResult& r);
// Whether the text compiles as a command line (it is compiled, not run).
bool line_compiles_as_command(const char* text);
// 0 when the text compiles as a command line (it is compiled, not run); else its failure shown
// as a failed typed line shows it, and -9999 (nothing more to show), as a line run gives it;
// kMsgOutOfMemory when no line can be compiled.
int refuse_line_not_compiling(const char* text);
// Whether the text, typed alone, compiles as a line whose first statement gives a command a value
// ("ebr -3", "ebr -ebr", "fanr +(2)"; not "2*ebr" nor "(ebr)-3").
bool line_gives_command_a_value(const char* text);
// The one rule by which a question's answer and a sheet's number cell tell a command line from a
// value: a command's name alone (names_a_command_alone) or a line that gives a command a value
// (line_gives_command_a_value) is the command line it is, never a value.
bool line_is_command_not_value(const char* text);
// Whether the text, blanks around it aside, is a name alone that calls a command or a
// procedure ("exit", "list_radii", "plr"), not a variable's.
bool names_a_command_alone(const char* text);
// Whether a typed line would run as a command line: a word alone when it names a command or a
// procedure (names_a_command_alone), any other line when it compiles as one. The rule of every
// question's answers (platform's is_no_answer) asks it.
bool line_runs_as_command(const char* text);

// The spreadsheet grid, which sits above the command language, takes the user's line while it
// edits a cell: in_edit tells whether it does, run takes the line, and leaves_to_commands names
// a line the grid leaves to run as a command even then. Null entries: no grid.
struct CellEntryHooks {
    bool (*in_edit)() = nullptr;
    int (*run)(const char* text) = nullptr;
    bool (*leaves_to_commands)(const char* text) = nullptr;
};
void set_cell_entry_hooks(const CellEntryHooks& hooks);

// The run state of the main loop (107: the line is handed to a command level), asked when a line
// shows its value; null means 0.
// Where the answer to a question that d describes joins the typed line in the history: placed
// (where its argument stands, *place), unplaced (a question of the line's own command whose
// argument has no place in the text typed), or nested (a question of a procedure, a script
// entry or a line some command runs, which the typed line asks again when it runs again).
enum class TypedAnswer { placed, unplaced, nested };
TypedAnswer typed_answer_place(const ParamDescriptor& d, KplArgumentPlace* place);
// The arguments the typed line left out at the same place before the one at place (its end, or
// its closing bracket), in order: where an answer joins the line after them, they stand there
// as '*' so that it lands in its own argument.
std::vector<KplArgumentPlace> left_out_before(const KplArgumentPlace& place);

void set_kpl_run_state_source(int (*source)());
// Counts source lines (a command file being run) for compile-error locations; null stops it.
void set_kpl_line_source(const char* name);
