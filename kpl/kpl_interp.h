// The interpreter of the command language: runs the byte code of command lines and compiled
// procedures, evaluates expressions into value cells, reads and writes variables (locals,
// globals, arrays and the built-in variables), calls compiled procedures in frames of their own
// and built-in commands through run_command. Every failure lands in the error word and stops
// every enclosing loop and call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kpl/kpl_operators.h"
#include "runtime/lens_entry_state.h"
#include "tables/table_names.h"

struct ParamDescriptor;

// Messages of the interpreter.
// A built-in variable whose lens item the lens cannot give (no such record, say).

inline constexpr int kKplCallDepthLimit = 40;
inline constexpr int kKplArgCellPool = 120;
inline constexpr int kKplArgTextPool = 60;
inline constexpr std::size_t kKplArgTextSize = 256;
inline constexpr int kKplDimensionMax = 32000;
inline constexpr int kKplAliasDimension = 32767;
inline constexpr std::size_t kKplFallbackCodeSize = 65536;
inline constexpr std::size_t kKplFallbackDataSize = 65536;

// The running state. Code positions are kept as offsets from the code base where they must
// survive a reload of procedure code.
struct KplState {
    std::uint8_t* code = nullptr;  // the code buffer: lines, then procedures from kKplLineArea on
    std::size_t code_size = 0;
    std::uint8_t* base = nullptr;  // code base of what runs now
    const std::uint8_t* pc = nullptr;
    const std::uint8_t* end = nullptr;  // end of the code that runs now
    std::uint8_t* vars = nullptr;       // the variable space
    std::size_t var_size = 0;
    std::size_t var_fill = 0;
    void** slots = nullptr;  // local slot addresses
    int slot_limit = 0;
    int frame_base = 0;
    int next_slot = 0;
    int call_depth = 0;
    int running = 0;  // lines being run (nested runs count)
    int error = 0;
    int procedure = -1;  // the procedure that runs (index), -1 for a command line
    std::size_t procedure_fill = 0;
    int cells_used = 0;
    int texts_used = 0;
    KplValue last_value{};             // the value of the last expression statement
    bool last_value_answered = false;  // that statement stored an answer asked of the user
    // In a text of several lines run as one (a script entry, a procedure), the offset from the
    // code base of the line after the one that runs (kOp_line_start); 0 when none is marked.
    unsigned next_line = 0;
    LineEntryMark line_entry{};  // the blocks and Output on as the line that runs found them
    const std::uint8_t* asked_arg = nullptr;        // the code of the argument being asked for
    int call_symbols[kKplCallDepthLimit + 2] = {};  // symbol of each call level, for the trace
};
KplState& kpl_state();
// After a failure of the code that runs now: when a question left unanswered cancelled a
// command on one of its marked lines (kOp_line_start), the run goes on at the next line and
// true is returned; any other failure ends the run.
bool kpl_go_on_after_cancelled_line();
// Of a question that d describes: the offset, from top_base, of the code of the argument it asks
// for, when the command or procedure it belongs to is called straight from the line at top_base
// that runs alone (a typed line), be it the interpreter's question or the command's own;
// kKplArgumentUnknown where that argument is not found, kKplQuestionNested for a question of
// anything else (a procedure's line, a script entry's, a line run by a command).
inline constexpr long kKplArgumentUnknown = -1;
inline constexpr long kKplQuestionNested = -2;
long kpl_typed_argument_code(const ParamDescriptor& d, const std::uint8_t* top_base);
// The place that a variable's slot holds when its declaration was skipped with the rest of a
// cancelled line of a script entry: using the variable fails with its own message, instead of
// reaching the place a run before it left in the slot.
void* kpl_skipped_declaration();

// Takes the work areas of the definitions table (or buffers of its own when the table has none
// or they are too small) and forgets every loaded procedure. 0 or -10.
int kpl_setup_work_areas();
// Forgets loaded procedure code (the code tables were reopened).
void kpl_forget_procedures();

int exec_statements(KplValue* out);
int eval_expression(KplValue* out, int precedence);
// The code offset the switch table at table gives for value.
unsigned switch_target(const KplValue& value, unsigned table);
int check_index(const KplValue& value, int size, int* index);
// A scalar (dim1 0) or an array placed in the variable space; null when it does not fit.
std::uint8_t* alloc_variable(int type, int dim1, int dim2);
int push_call_frame(int condition);
int load_function_code(int procedure);
// The loaded code of procedure q, or null when it is not loaded.
std::uint8_t* kpl_procedure_code(int q);
// Stores a value into a variable of the given type with the conversion rules.
int store_variable(void* address, int type, KplValue& value);

// What the interpreter does with the value of a line (kOp_line_value): the line entry installs it.
using KplLineValueHook = int (*)(const KplValue& value);
void set_kpl_line_value_hook(KplLineValueHook hook);
