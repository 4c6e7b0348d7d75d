#include "kpl/kpl_interp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "kpl/kpl_lexer.h"
#include "kpl/kpl_opcodes.h"
#include "kpl/kpl_sysvars.h"
#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/command_history.h"
#include "runtime/definitions.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/help_command.h"
#include "runtime/lens_command_hooks.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_code.h"
#include "runtime/table_lists.h"
#include "tables/table_names.h"

namespace {

constexpr int kTopCallArguments = 64;

// The length of a text array as the procedures and commands it is handed to read it: up to its
// terminator; one without a terminator is copied for them, so read as its first characters, as
// many as an argument's text holds (or the array's size, when smaller).
std::size_t text_length_read(const std::uint8_t* data, std::size_t capacity) {
    const auto* end = std::memchr(data, 0, capacity);
    if (end != nullptr)
        return static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - data);
    return std::min(capacity, kKplArgTextSize - 1);
}

// What the interpreter keeps: the running state, the hook the line entry installs at start, the
// buffers of its own it takes when the definitions table has no work areas, where each loaded
// procedure's code stands, the argument cells and texts of the built-in commands it calls, and
// the count of backward jumps between two Escape polls.
struct InterpreterState {
    KplState run;
    KplLineValueHook line_value_hook = nullptr;
    std::vector<std::uint8_t> own_code;
    std::vector<std::uint8_t> own_data;
    std::vector<void*> own_slots;
    std::vector<std::int32_t> procedure_position;  // loaded position per procedure, -1 when not
    ArgCell cell_pool[kKplArgCellPool] = {};
    ArgCell* cell_pointers[kKplArgCellPool] = {};
    ArgShape cell_shapes[kKplArgCellPool] = {};
    char text_pool[kKplArgTextPool][kKplArgTextSize] = {};
    unsigned backward_jumps = 0;
    // The command that a line running alone calls straight now, and where the code of each of
    // its arguments begins (from the line's code base).
    int top_call_symbol = -1;
    int top_call_count = 0;
    std::uint32_t top_call_args[kTopCallArguments] = {};
};

InterpreterState g_interp;
constexpr unsigned kEscapePollInterval = 256;  // backward jumps between two Escape polls

int fail(int code) {
    if (g_interp.run.error == 0) g_interp.run.error = code;
    return code;
}

int fetch(std::uint8_t& b) {
    if (g_interp.run.pc >= g_interp.run.end) return fail(kMsgBadCode);
    b = *g_interp.run.pc++;
    return 0;
}

int fetch16(unsigned& v) {
    if (g_interp.run.end - g_interp.run.pc < 2) return fail(kMsgBadCode);
    v = be16_at(g_interp.run.pc);
    g_interp.run.pc += 2;
    return 0;
}

int expect_terminator() {
    std::uint8_t b = 0;
    if (fetch(b) != 0) return g_interp.run.error;
    return b == kOp_terminator ? 0 : fail(kMsgBadCode);
}

int element_size(int type) {
    return type == kKplDouble ? 8 : type == kKplInt ? 4 : 1;
}

// Whether a real cut to its whole part is an int: -2147483648 is one, as written whole.
bool truncates_to_int(double v) {
    return v > -2147483649.0 && v < 2147483648.0;
}

KplValue read_value(const std::uint8_t* address, int type) {
    KplValue v{};
    v.type = static_cast<std::uint8_t>(type);
    if (type == kKplDouble) {
        std::memcpy(&v.v.d, address, 8);
    } else if (type == kKplInt) {
        std::memcpy(&v.v.i, address, 4);
    } else {
        v.v.i = *address;
    }
    return v;
}

// Escape stops runaway loops; straight-line code never polls.
int poll_escape_now() {
    if (++g_interp.backward_jumps % kEscapePollInterval != 0) return 0;
    platform::UiBackend* ui = platform::current_ui();
    if (ui != nullptr && ui->poll_escape()) {
        // Escape stops the whole run, not only the line whose command it comes after.
        forget_unanswered_question();
        return fail(kStopped);
    }
    return 0;
}

int jump_to(unsigned target) {
    if (static_cast<std::ptrdiff_t>(target) >= g_interp.run.end - g_interp.run.base)
        return fail(kMsgBadCode);
    const std::uint8_t* to = g_interp.run.base + target;
    if (to <= g_interp.run.pc && poll_escape_now() != 0) return g_interp.run.error;
    g_interp.run.pc = to;
    return 0;
}

// Where a variable reference leads.
struct Target {
    std::uint8_t* data = nullptr;    // scalar, or the first element of an array
    std::uint8_t* header = nullptr;  // the array header of a local or global array
    int type = 0;
    int dim1 = 0;  // 0 for a scalar
    int dim2 = 0;
    int sysvar = -1;  // a built-in variable's number
};

void* lens_item(int n, int i, int j) {
    return handler_table().lens_item_address(n, i, j);
}

// Reads the reference's number and finds the variable (without indices).
int resolve_target(std::uint8_t ref, Target& t) {
    t = Target{};
    t.type = ref & kRefTypeMask;
    if (t.type == kKplNone) return fail(kMsgBadCode);
    unsigned n = 0;
    if ((ref & kRefBuiltin) != 0) {
        if (fetch16(n) != 0) return g_interp.run.error;
        const KplSysVar* v = kpl_sysvar(static_cast<int>(n));
        if (v == nullptr) return fail(kMsgBadCode);
        t.sysvar = static_cast<int>(n);
        t.data = static_cast<std::uint8_t*>(v->address);
        t.dim1 = v->dim1;
        t.dim2 = v->dim2;
        return 0;
    }
    std::uint8_t* address = nullptr;
    if ((ref & kRefGlobal) != 0) {
        if (fetch16(n) != 0) return g_interp.run.error;
        address = static_cast<std::uint8_t*>(kpl_global_address(static_cast<int>(n)));
    } else {
        std::uint8_t slot = 0;
        if (fetch(slot) != 0) return g_interp.run.error;
        const int s = g_interp.run.frame_base + slot;
        if (s >= g_interp.run.slot_limit) return fail(kMsgVariableSpace);
        address = static_cast<std::uint8_t*>(g_interp.run.slots[s]);
        if (address == kpl_skipped_declaration()) return fail(kMsgVariableNotDeclared);
    }
    if (address == nullptr) return fail(kMsgBadCode);
    if ((ref & kRefIndexed) == 0) {
        t.data = address;
        return 0;
    }
    t.header = address;
    const int d1 = static_cast<int>(be16_at(address));
    const int d2 = static_cast<int>(be16_at(address + 2));
    if (d1 == kKplAliasDimension) {
        const KplSysVar* v = kpl_sysvar(d2);
        if (v == nullptr) return fail(kMsgBadCode);
        t.sysvar = d2;
        t.data = static_cast<std::uint8_t*>(v->address);
        t.dim1 = v->dim1;
        t.dim2 = v->dim2;
        if (v->type != kKplNone) t.type = v->type;
        return 0;
    }
    // The elements must lie in the area that holds the header (the variable space, or the code
    // for a text written into it): damaged code never reaches past it.
    const std::size_t bytes = static_cast<std::size_t>(d1) *
                              static_cast<std::size_t>(d2 > 0 ? d2 : 1) *
                              static_cast<std::size_t>(element_size(t.type));
    const std::size_t whole = kKplArrayHeaderSize + bytes;
    const bool in_vars = address >= g_interp.run.vars &&
                         address + whole <= g_interp.run.vars + g_interp.run.var_size;
    const bool in_code = address >= g_interp.run.code &&
                         address + whole <= g_interp.run.code + g_interp.run.code_size;
    if (d1 == 0 || (!in_vars && !in_code)) return fail(kMsgBadCode);
    t.data = address + kKplArrayHeaderSize;
    t.dim1 = d1;
    t.dim2 = d2;
    return 0;
}

// Evaluates the index expressions of an indexed reference and gives the element's address;
// the indices as evaluated go to lens_i and lens_j when given (a store needs them again).
int element_address(const Target& t, std::uint8_t*& out, int* lens_i = nullptr,
                    int* lens_j = nullptr) {
    if (t.dim1 <= 0) return fail(kMsgBadCode);
    KplValue v{};
    int i = 0, j = 0;
    // A lens item names one surface, wavelength or entry: th[5.5] is no surface at all, where an
    // array of the language's own takes its index cut to the whole number.
    const KplSysVar* bound = t.sysvar >= 0 ? kpl_sysvar(t.sysvar) : nullptr;
    const bool lens_index = t.data == nullptr || (bound != nullptr && bound->lens_data);
    auto index_of = [&](int size, int* index) {
        if (eval_expression(&v, 0) != 0 || expect_terminator() != 0) return g_interp.run.error;
        if (lens_index && v.type == kKplDouble && std::isfinite(v.v.d) &&
            std::trunc(v.v.d) != v.v.d) {
            return fail(kMsgDoubleForInt);
        }
        return check_index(v, size, index) != 0 ? fail(kMsgIndexRange) : 0;
    };
    if (index_of(t.dim1, &i) != 0) return g_interp.run.error;
    if (t.dim2 > 0 && index_of(t.dim2, &j) != 0) return g_interp.run.error;
    if (t.data == nullptr) {
        // The lens checks item indices against the lens as it is now.
        if (lens_i != nullptr) *lens_i = i;
        if (lens_j != nullptr) *lens_j = j;
        out = static_cast<std::uint8_t*>(lens_item(t.sysvar, i, j));
        return out != nullptr ? 0 : fail(kMsgIndexRange);
    }
    const long index = t.dim2 > 0 ? static_cast<long>(i) * t.dim2 + j : i;
    out = t.data + index * element_size(t.type);
    return 0;
}

int step_variable(std::uint8_t* address, int type, int delta) {
    KplValue v = read_value(address, type);
    if (type == kKplDouble) {
        v.v.d += delta;
    } else if (type == kKplChar) {
        const int x = v.v.i + delta;
        if (x < 0 || x > 255) return fail(kMsgCharRange);
        v.v.i = x;
    } else {
        v.v.i = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.v.i) +
                                          static_cast<std::uint32_t>(delta));
    }
    return store_variable(address, type, v);
}

// The lens item a variable stands for (item -1: none) and its indices: a number stored into it
// must be one the lens takes.
struct LensItemRef {
    int item = -1;
    int i = 0;
    int j = 0;
};
int operate_on_variable(std::uint8_t* address, int type, KplValue* out,
                        const LensItemRef& lens_item = {});

bool modifies_variable(std::uint8_t b) {
    return b == kOp_pre_increment || b == kOp_pre_decrement || b == kOp_post_increment ||
           b == kOp_post_decrement || kpl_is_assignment(b);
}

LensItemUndo undo_before(void* address, int type) {
    LensItemUndo undo;
    const int size = element_size(type);
    if (address == nullptr || size <= 0 || size > static_cast<int>(sizeof undo.before)) return undo;
    undo.address = address;
    undo.size = size;
    std::memcpy(undo.before, address, static_cast<std::size_t>(size));
    return undo;
}

// The lens hears of the store; one it cannot take (its set-up fails with it) is refused as the
// item's command is, the element put back.
int stored_or_refused(int item, int i, int j, LensItemUndo undo) {
    if (undo.address != nullptr) {
        std::memcpy(undo.after, undo.address, static_cast<std::size_t>(undo.size));
    }
    handler_table().lens_item_stored(item, i, j);
    const int rc = lens_item_set_up(item, i, j, undo);
    return rc != 0 ? fail(rc) : 0;
}

int variable_operand(std::uint8_t ref, KplValue* out) {
    Target t;
    if (resolve_target(ref, t) != 0) return g_interp.run.error;
    std::uint8_t* address = t.data;
    const bool in_lens = address == nullptr;
    int lens_i = 0, lens_j = 0;
    if ((ref & kRefIndexed) != 0) {
        if (element_address(t, address, &lens_i, &lens_j) != 0) return g_interp.run.error;
    } else if (address == nullptr) {
        address = static_cast<std::uint8_t*>(lens_item(t.sysvar, 0, 0));
        if (address == nullptr) return fail(kMsgLensItemMissing);
    } else if (t.dim1 > 0 && t.sysvar >= 0) {
        return fail(kMsgBadCode);  // a built-in array read as a scalar
    }
    const int type = ref & kRefTypeMask;
    const bool modifies =
        modifies_variable(g_interp.run.pc < g_interp.run.end ? *g_interp.run.pc : 0);
    if (!in_lens || !modifies) {
        const KplSysVar* bound = t.sysvar >= 0 ? kpl_sysvar(t.sysvar) : nullptr;
        const bool lens_field = bound != nullptr && bound->lens_data;
        const LensItemRef item = lens_field ? LensItemRef{t.sysvar, lens_i, lens_j} : LensItemRef{};
        const LensItemUndo undo =
            lens_field && modifies ? undo_before(address, type) : LensItemUndo{};
        const int rc = operate_on_variable(address, type, out, item);
        // A lens field bound to its variable hears of a store as every lens item does.
        if (rc == 0 && lens_field && modifies) {
            return stored_or_refused(t.sysvar, lens_i, lens_j, undo);
        }
        return rc;
    }
    // A store into lens data: the lens decides where it goes, and hears of it afterwards.
    void* target = nullptr;
    if (const int rc = handler_table().lens_item_store_address(t.sysvar, lens_i, lens_j, &target);
        rc != 0) {
        return fail(rc);
    }
    if (target == nullptr) return fail(kMsgLensItemMissing);
    const LensItemUndo undo = undo_before(target, type);
    const int rc = operate_on_variable(static_cast<std::uint8_t*>(target), type, out,
                                       LensItemRef{t.sysvar, lens_i, lens_j});
    if (rc != 0) {
        // Nothing was stored: the lens lets go of what it held for the store, and is not set
        // up (nor its command's code run) for a value it never took.
        handler_table().lens_item_stored(t.sysvar, lens_i, lens_j);
        return rc;
    }
    return stored_or_refused(t.sysvar, lens_i, lens_j, undo);
}

// Reads the variable at address, with the increments and the assignment that follow it.
int operate_on_variable(std::uint8_t* address, int type, KplValue* out,
                        const LensItemRef& lens_item) {
    // A lens item takes only a value the lens takes, a step as well as an assignment: a
    // whole-number item as its typed command takes it, a fraction or a number past the
    // integers refused rather than cut.
    auto check = [&](double v) {
        if (lens_item.item < 0) return 0;
        const int r = handler_table().lens_item_check(lens_item.item, lens_item.i, lens_item.j, v);
        return r != 0 ? fail(r) : 0;
    };
    auto step = [&](int delta) {
        const KplValue now = read_value(address, type);
        const double v = (type == kKplDouble ? now.v.d : static_cast<double>(now.v.i)) + delta;
        if (check(v) != 0) return g_interp.run.error;
        return step_variable(address, type, delta);
    };
    std::uint8_t b = g_interp.run.pc < g_interp.run.end ? *g_interp.run.pc : 0;
    if (b == kOp_pre_increment || b == kOp_pre_decrement) {
        ++g_interp.run.pc;
        if (step(b == kOp_pre_increment ? 1 : -1) != 0) return g_interp.run.error;
    }
    *out = read_value(address, type);
    b = g_interp.run.pc < g_interp.run.end ? *g_interp.run.pc : 0;
    if (b == kOp_post_increment || b == kOp_post_decrement) {
        ++g_interp.run.pc;
        return step(b == kOp_post_increment ? 1 : -1);
    }
    if (kpl_is_assignment(b)) {
        ++g_interp.run.pc;
        KplValue right{};
        if (eval_expression(&right, 0) != 0) return g_interp.run.error;
        const std::uint8_t op = b & kAssignOperatorMask;
        KplValue result = right;
        if (op != kPlainAssign) {
            result = *out;
            result.op = op;
            const int r = apply_binary_op(result, right);
            if (r != 0) return fail(r);
        }
        if (check(result.type == kKplDouble ? result.v.d : result.v.i) != 0) {
            return g_interp.run.error;
        }
        if (store_variable(address, type, result) != 0) return g_interp.run.error;
        *out = result;
    }
    return 0;
}

// The message of a call refused by its enable condition (0: the call goes ahead regardless).
int condition_failure(int condition) {
    const Definitions& d = definitions();
    if (d.conditions == nullptr || condition < 0 || condition >= d.condition_count) {
        return kMsgCallRefused;
    }
    const unsigned offset = le16_at(d.conditions + 2 * condition);
    if (offset + kConditionHeaderSize > d.conditions_size) return kMsgCallRefused;
    const std::uint8_t* e = d.conditions + offset;
    const int c = kpl_condition_message(e[1], e[2]);
    if (c == 0) return 0;
    return c == 1 || c < 0 ? kMsgCallRefused : -c;
}

struct ProcedureInfo {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    int descriptor_field = 0;
    int param_count = 0;
    bool from_private = false;
    int result_type = 0;
    int condition = kNoCondition;
};

bool procedure_info(int q, ProcedureInfo& p) {
    const Definitions& d = definitions();
    if (d.procedures == nullptr || q < 0 || q >= d.procedure_count) return false;
    const ProcedureRecord& r = d.procedures[q];
    p.offset = r.code_offset;
    p.length = le16_at(r.interpreter_bytes);
    p.descriptor_field = procedure_parameter_field(r);
    p.param_count = procedure_parameter_count(r);
    p.from_private = procedure_code_is_private(r);
    p.result_type = r.flags & kRecordResultMask;
    p.condition = r.enable_condition;
    return true;
}

const ParamDescriptor* procedure_param(const ProcedureInfo& p, int arg) {
    if (p.param_count < 2) return param_descriptor(p.descriptor_field);
    const Definitions& d = definitions();
    const int k = p.descriptor_field + arg;
    if (p.descriptor_field < 0 || k >= d.param_index_count) return nullptr;
    return param_descriptor(d.param_index[k] & kParamIndexMask);
}

int type_of(const ParamDescriptor* d, int fallback) {
    if (d == nullptr) return fallback;
    const int t = d->type_flags & kParamTypeMask;
    return t != 0 ? t : fallback;
}

// Stores an argument into a fresh variable of the parameter's type.
int assign_to_parameter(const ParamDescriptor* d, const KplValue& value, void** slot) {
    const int type = type_of(d, value.type == kKplDouble ? kKplDouble : kKplInt);
    if (type == kKplInt && value.type == kKplDouble) return fail(kMsgDoubleForInt);
    if (type == kKplChar && (value.type == kKplDouble || value.v.i < 0 || value.v.i > 255)) {
        return fail(kMsgBadChar);
    }
    if (d != nullptr) {
        const int r = type == kKplDouble ? check_double_bounds(
                                               *d, value.type == kKplDouble ? value.v.d : value.v.i)
                                         : check_int_bounds(*d, value.v.i);
        if (r != 0) return fail(r);
    }
    std::uint8_t* p = alloc_variable(type, 0, 0);
    if (p == nullptr) return fail(kMsgVariableSpace);
    KplValue v = value;
    if (store_variable(p, type, v) != 0) return g_interp.run.error;
    *slot = p;
    return 0;
}

bool is_text_parameter(const ParamDescriptor* d) {
    return d != nullptr && (d->type_flags & (kParamText | kParamPlainText)) != 0;
}

// A text parameter's own text: a char array holding a copy of text, at least as large as a
// command's text argument so that an answer asked into it fits whole. Its slot holds the
// header, as the procedure's code reads the parameter as an array.
int own_text_parameter(const char* text, std::size_t length, void** slot) {
    const std::size_t capacity = std::max(kKplArgTextSize, length + 1);
    if (capacity > static_cast<std::size_t>(kKplDimensionMax)) return fail(kMsgVariableSpace);
    std::uint8_t* p = alloc_variable(kKplChar, static_cast<int>(capacity), 0);
    if (p == nullptr) return fail(kMsgVariableSpace);
    std::memcpy(p + kKplArrayHeaderSize, text, length);
    p[kKplArrayHeaderSize + length] = 0;
    *slot = p;
    return 0;
}

// A text held in the code (kOp_inline_text after kOp_reference_arg): the header is the array
// header of a char array; a first dimension of 0 names a string preference by its list index.
int inline_text_target(Target& t, std::uint8_t* scratch, std::size_t scratch_size) {
    if (g_interp.run.end - g_interp.run.pc < static_cast<std::ptrdiff_t>(kKplArrayHeaderSize))
        return fail(kMsgBadCode);
    std::uint8_t* header = const_cast<std::uint8_t*>(g_interp.run.pc);
    const unsigned d1 = be16_at(g_interp.run.pc), d2 = be16_at(g_interp.run.pc + 2);
    g_interp.run.pc += kKplArrayHeaderSize;
    t = Target{};
    t.type = kKplChar;
    if (d1 > 0) {
        if (static_cast<std::ptrdiff_t>(d1) > g_interp.run.end - g_interp.run.pc ||
            g_interp.run.pc[d1 - 1] != 0) {
            return fail(kMsgBadCode);
        }
        t.header = header;
        t.data = header + kKplArrayHeaderSize;
        t.dim1 = static_cast<int>(d1);
        g_interp.run.pc += d1;
        return 0;
    }
    // A string preference: the list entry's value is a setting id, whose text is the value.
    const int list = find_list("string_preferences", false);
    if (list < 0) return fail(kMsgNotInList);
    select_list(list);
    const char* id = current_list_second(static_cast<int>(d2));
    int type = 0;
    const char* text = nullptr;
    if (id != nullptr) {
        text =
            static_cast<const char*>(handler_table().settings_item_address(std::atoi(id), &type));
    }
    if (text == nullptr || type != kSettingItemText) return fail(kMsgNotInList);
    std::snprintf(reinterpret_cast<char*>(scratch), scratch_size, "%s", text);
    t.data = scratch;
    t.dim1 = static_cast<int>(std::strlen(text) + 1);
    return 0;
}

// The target of a reference argument (after kOp_reference_arg).
int reference_target(Target& t, std::uint8_t* scratch, std::size_t scratch_size) {
    std::uint8_t ref = 0;
    if (fetch(ref) != 0) return g_interp.run.error;
    if (ref == kOp_inline_text) return inline_text_target(t, scratch, scratch_size);
    if (ref >= kCallBit) return fail(kMsgBadCode);
    if (resolve_target(ref, t) != 0) return g_interp.run.error;
    if (t.data == nullptr && t.dim1 == 0 && t.sysvar >= 0) {
        t.data = static_cast<std::uint8_t*>(lens_item(t.sysvar, 0, 0));
        if (t.data == nullptr) return fail(kMsgLensItemMissing);
    }
    return 0;
}

int call_user_function(std::uint8_t code, KplValue* out) {
    unsigned symbol = 0;
    if (fetch16(symbol) != 0) return g_interp.run.error;
    const int q = static_cast<int>(symbol) - kUserSymbolBase;
    ProcedureInfo p;
    if (!procedure_info(q, p)) return fail(kMsgBadCode);
    if (push_call_frame(p.condition) != 0) return g_interp.run.error;
    g_interp.run.call_symbols[g_interp.run.call_depth] = static_cast<int>(symbol);
    const int first = g_interp.run.next_slot;
    const std::size_t fill = g_interp.run.var_fill;
    // An argument the procedure refuses is headed by the call and named by its parameter, as
    // a built-in command's is; its body's own failures are not the call's.
    MessageLocation& at = message_location();
    const MessageLocation saved_at = at;
    at.builtin_command = static_cast<int>(symbol);
    at.builtin_context = 0;
    at.builtin_plain_word = false;
    at.builtin_name = -1;
    at.argument_number = -1;
    at.parameter_name = nullptr;
    int r = 0;
    for (int i = 0; i < p.param_count && r == 0; ++i) {
        const ParamDescriptor* d = procedure_param(p, i);
        at.argument_number = i;
        at.parameter_name = d != nullptr ? param_display_name(*d) : nullptr;
        const int s = first + i;
        if (s >= g_interp.run.slot_limit) {
            r = fail(kMsgVariableSpace);
            break;
        }
        g_interp.run.next_slot = s + 1;
        std::uint8_t b = 0;
        if (fetch(b) != 0) break;
        if (b == kOp_terminator || b == kOp_ask_arg || b == kOp_skipped_arg) {
            if (b != kOp_terminator && expect_terminator() != 0) break;
            // The parameter's default (or the user's answer) through the argument checking.
            ArgCell cell{};
            char buffer[kKplArgTextSize] = {};
            ParamDescriptor none{};
            const std::uint8_t* const asked_before = std::exchange(
                g_interp.run.asked_arg, g_interp.run.pc - (b == kOp_terminator ? 1 : 2));
            const int a =
                prompt_argument(d != nullptr ? *d : none,
                                b == kOp_ask_arg ? kPromptingMarked : kPromptingCompleting, buffer,
                                sizeof buffer, &cell);
            g_interp.run.asked_arg = asked_before;
            if (a != 0) {
                r = fail(a);
                break;
            }
            if (is_text_parameter(d)) {
                // The cell points at the default or the answer; the parameter gets a copy.
                const char* text =
                    cell.type == kArgChar && cell.text_length > 0 && cell.value.text != nullptr
                        ? cell.value.text
                        : "";
                // A text left out is held to the length bounds as a given one is: the
                // procedure may count on them, as on an int's.
                if (d != nullptr) {
                    if (const int c = check_text_length_bounds(*d, std::strlen(text)); c != 0) {
                        r = fail(c);
                        break;
                    }
                }
                r = own_text_parameter(text, std::strlen(text), &g_interp.run.slots[s]);
                continue;
            }
            KplValue v = cell.type == kArgDouble ? kpl_double(cell.value.d) : kpl_int(cell.value.i);
            if (cell.type == kArgChar) v.v.i = static_cast<unsigned char>(cell.value.c);
            r = assign_to_parameter(d, v, &g_interp.run.slots[s]);
            continue;
        }
        if (b == kOp_reference_arg) {
            Target t;
            std::uint8_t* scratch = alloc_variable(kKplChar, kKplArgTextSize, 0);
            if (scratch == nullptr) {
                r = fail(kMsgVariableSpace);
                break;
            }
            if (reference_target(t, scratch + kKplArrayHeaderSize, kKplArgTextSize) != 0) break;
            // A text given is held to the parameter's length bounds as an answer to its
            // question is, whether written in the call, held in a variable or a preference.
            if (is_text_parameter(d) && t.type == kKplChar && t.dim1 > 0 && t.data != nullptr) {
                const std::size_t capacity =
                    static_cast<std::size_t>(t.dim1) * (t.dim2 > 0 ? t.dim2 : 1);
                const std::size_t length = text_length_read(t.data, capacity);
                if (const int c = check_text_length_bounds(*d, length); c != 0) {
                    r = fail(c);
                    break;
                }
            }
            const bool in_code = t.header != nullptr && t.header >= g_interp.run.code &&
                                 t.header < g_interp.run.code + g_interp.run.code_size;
            if (t.dim1 > 0 && t.header == nullptr && t.sysvar >= 0) {
                // A built-in array is handed over as an alias header.
                scratch[0] = kKplAliasDimension >> 8;
                scratch[1] = kKplAliasDimension & 0xFF;
                scratch[2] = static_cast<std::uint8_t>(t.sysvar >> 8);
                scratch[3] = static_cast<std::uint8_t>(t.sysvar);
                g_interp.run.slots[s] = scratch;
            } else if (t.dim1 > 0 && t.header == nullptr) {
                // A preference's text, copied into the scratch text: the parameter owns it.
                g_interp.run.slots[s] = scratch;
            } else if (in_code) {
                // A text written in the code is the parameter's own copy: what the procedure
                // writes into it (an answer it asks for) must not change the code, and may be
                // longer than the text written.
                const char* text = reinterpret_cast<const char*>(t.data);
                const std::size_t length = std::strlen(text);
                if (length < kKplArgTextSize) {
                    std::memcpy(scratch + kKplArrayHeaderSize, text, length + 1);
                    g_interp.run.slots[s] = scratch;
                } else if (own_text_parameter(text, length, &g_interp.run.slots[s]) != 0) {
                    break;
                }
            } else {
                g_interp.run.slots[s] = t.header != nullptr ? t.header : t.data;
            }
            if (expect_terminator() != 0) break;
            continue;
        }
        --g_interp.run.pc;
        KplValue v{};
        if (eval_expression(&v, 0) != 0 || expect_terminator() != 0) break;
        r = assign_to_parameter(d, v, &g_interp.run.slots[s]);
    }
    if (r == 0 && g_interp.run.error == 0) {
        at.argument_number = -1;
        at.parameter_name = nullptr;
        if (load_function_code(q) != 0) fail(kMsgProcedureLoad);
    }
    if (g_interp.run.error != 0) {
        g_interp.run.next_slot = first;
        g_interp.run.var_fill = fill;
        --g_interp.run.call_depth;
        return g_interp.run.error;
    }
    at = saved_at;

    // The caller's position survives as an offset: its code may be reloaded elsewhere.
    const int caller = g_interp.run.procedure;
    std::uint8_t* const caller_base = g_interp.run.base;
    const std::ptrdiff_t offset = g_interp.run.pc - g_interp.run.base;
    const std::ptrdiff_t caller_length = g_interp.run.end - g_interp.run.base;
    const int caller_frame = g_interp.run.frame_base;
    g_interp.run.frame_base = first;
    g_interp.run.next_slot = first + p.param_count;
    g_interp.run.procedure = q;
    g_interp.run.base =
        g_interp.run.code + g_interp.procedure_position[static_cast<std::size_t>(q)];
    g_interp.run.pc = g_interp.run.base;
    g_interp.run.end = g_interp.run.base + p.length;
    KplValue result = kpl_int(0);
    // The procedure's lines are marked apart from its caller's: a cancelled line of the
    // procedure goes on with the procedure's next line, and the caller's line keeps its own.
    const unsigned caller_next_line = std::exchange(g_interp.run.next_line, 0u);
    const LineEntryMark caller_line_entry = g_interp.run.line_entry;
    int rc = 0;
    while ((rc = exec_statements(&result)) != 0 && kpl_go_on_after_cancelled_line()) {
    }
    g_interp.run.next_line = caller_next_line;
    g_interp.run.line_entry = caller_line_entry;
    g_interp.run.procedure = caller;
    if (caller >= 0) {
        if (g_interp.procedure_position[static_cast<std::size_t>(caller)] < 0 &&
            load_function_code(caller) != 0) {
            fail(kMsgProcedureLoad);
        }
        g_interp.run.base =
            g_interp.run.code + g_interp.procedure_position[static_cast<std::size_t>(caller)];
    } else {
        g_interp.run.base = caller_base;  // command lines never move
    }
    g_interp.run.pc = g_interp.run.base + offset;
    g_interp.run.end = g_interp.run.base + caller_length;
    g_interp.run.frame_base = caller_frame;
    g_interp.run.next_slot = first;
    g_interp.run.var_fill = fill;
    --g_interp.run.call_depth;
    if (rc != 0 || g_interp.run.error != 0)
        return g_interp.run.error != 0 ? g_interp.run.error : fail(rc);
    *out = result;
    if ((code & kCallResultMask) == 0) *out = kpl_int(0);
    return 0;
}

// Converts a value into an argument cell for a parameter.
ArgCell value_cell(const KplValue& v) {
    if (v.type == kKplDouble) return double_cell(v.v.d);
    return int_cell(v.v.i);
}

// A reference argument whose variable takes the cell's value back after the call.
struct WriteBack {
    int cell;
    Target target;
};

struct WriteBacks {
    WriteBack items[kScratchCellCount];
    int count = 0;
};

// An argument left out (kOp_terminator), asked for (kOp_ask_arg) or made irrelevant by an
// earlier list choice (kOp_skipped_arg): its parameter prompts for it or takes its default.
// Argument i of count.
int omitted_argument(std::uint8_t b, const ParamDescriptor* d, int i, int count, ArgCell* cell) {
    if (b != kOp_terminator && expect_terminator() != 0) return g_interp.run.error;
    // An omitted argument followed by a given one is only omitted; the trailing ones complete
    // the call with their defaults.
    bool rest_omitted = true;
    for (const std::uint8_t* p = g_interp.run.pc;
         p < g_interp.run.end && p < g_interp.run.pc + (count - i - 1); ++p) {
        if (*p != kOp_terminator) rest_omitted = false;
    }
    // A value of any type left out takes no text: it needs no buffer of the pool, so calls
    // with many such parameters can nest (script entries within each other).
    char unused[1] = {'\0'};
    char* buffer = unused;
    std::size_t buffer_size = sizeof unused;
    if (d == nullptr || (d->type_flags & kParamTypeMask) != 0 || b == kOp_ask_arg) {
        if (g_interp.run.texts_used >= kKplArgTextPool) return fail(kMsgOutOfMemory);
        buffer = g_interp.text_pool[g_interp.run.texts_used++];
        buffer_size = kKplArgTextSize;
    }
    buffer[0] = '\0';
    const int state = b == kOp_ask_arg ? kPromptingMarked
                      : rest_omitted   ? kPromptingCompleting
                                       : kPromptingOmitted;
    const ParamDescriptor none{};
    return prompt_argument(d != nullptr ? *d : none, state, buffer, buffer_size, cell);
}

// A built-in array of the lens handed over whole: only where its elements lie in one block.
int whole_lens_array(Target& t) {
    auto* first = static_cast<std::uint8_t*>(lens_item(t.sysvar, 0, 0));
    const int rows = t.dim2 > 0 ? t.dim1 : 1;
    const int columns = t.dim2 > 0 ? t.dim2 : t.dim1;
    auto* last = static_cast<std::uint8_t*>(t.dim2 > 0 ? lens_item(t.sysvar, rows - 1, columns - 1)
                                                       : lens_item(t.sysvar, columns - 1, 0));
    const long span = (static_cast<long>(rows) * columns - 1) * element_size(t.type);
    if (first == nullptr || last != first + span) return fail(kMsgLensItemMissing);
    t.data = first;
    return 0;
}

// The cell of a variable passed by reference: a text as its own bytes or a copy, a whole
// array, or a scalar's value; the variable is noted for the write-back after the call.
int reference_argument(const ParamDescriptor* d, int cell_index, WriteBacks& write_backs) {
    ArgCell* cell = &g_interp.cell_pool[cell_index];
    ArgShape& shape = g_interp.cell_shapes[cell_index];
    if (g_interp.run.texts_used >= kKplArgTextPool) return fail(kMsgOutOfMemory);
    char* buffer = g_interp.text_pool[g_interp.run.texts_used++];
    Target t;
    if (reference_target(t, reinterpret_cast<std::uint8_t*>(buffer), kKplArgTextSize) != 0) {
        return g_interp.run.error;
    }
    if (expect_terminator() != 0) return g_interp.run.error;
    if (t.dim1 > 0 && t.data == nullptr && t.sysvar >= 0) {
        if (const int r = whole_lens_array(t); r != 0) return r;
    }
    shape.type = t.type;
    shape.dim1 = t.dim1;
    shape.dim2 = t.dim2;
    const std::size_t capacity = static_cast<std::size_t>(t.dim1) * (t.dim2 > 0 ? t.dim2 : 1);
    const bool in_code =
        t.data >= g_interp.run.code && t.data < g_interp.run.code + g_interp.run.code_size;
    const bool own_bytes = (t.header != nullptr || t.sysvar >= 0) && !in_code &&
                           t.data != nullptr && reinterpret_cast<char*>(t.data) != buffer;
    int r = 0;
    if (t.type == kKplChar && t.dim1 > 0 && own_bytes && capacity < 0x7FFF &&
        std::memchr(t.data, 0, capacity) != nullptr) {
        // A text variable is handed over as its own bytes with its capacity, so that a handler
        // can fill all of it and nothing is cut at an argument buffer's size.
        *cell = text_cell(reinterpret_cast<char*>(t.data));
        cell->text_length = static_cast<std::int16_t>(capacity);
        cell->text_flag = d != nullptr && (d->type_flags & kParamPlainText) ? 1 : 0;
        if (d != nullptr) r = check_text_bounds(*d, reinterpret_cast<char*>(t.data));
    } else if (t.type == kKplChar && t.dim1 > 0) {
        // A text: copied into the argument's own buffer, at most its array's size.
        if (t.data == nullptr) return fail(kMsgBadCode);
        if (reinterpret_cast<char*>(t.data) != buffer) {
            const std::size_t n = std::min(text_length_read(t.data, capacity), kKplArgTextSize - 1);
            std::memcpy(buffer, t.data, n);
            buffer[n] = '\0';
        }
        *cell = text_cell(buffer);
        cell->text_flag = d != nullptr && (d->type_flags & kParamPlainText) ? 1 : 0;
        if (d != nullptr) r = check_text_bounds(*d, buffer);
    } else if (t.dim1 > 0) {
        cell->type = static_cast<std::uint16_t>(t.type);
        cell->value.text = reinterpret_cast<char*>(t.data);
    } else {
        *cell = value_cell(read_value(t.data, t.type));
        if (t.type == kKplChar) *cell = char_cell(static_cast<char>(*t.data));
    }
    if (r == 0 && write_backs.count < kScratchCellCount && (t.header != nullptr || t.dim1 == 0)) {
        write_backs.items[write_backs.count++] = {cell_index, t};
    }
    return r;
}

// Argument i of the command's count into its cell of the pool: omitted or asked, by
// reference, or an expression's value.
int fill_argument(int symbol, int i, int count, int cell_index, WriteBacks& write_backs) {
    ArgCell* cell = &g_interp.cell_pool[cell_index];
    *cell = ArgCell{};
    g_interp.cell_pointers[cell_index] = cell;
    g_interp.cell_shapes[cell_index] = ArgShape{};
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(symbol, i));
    MessageLocation& at = message_location();
    at.argument_number = i;
    at.parameter_name = d != nullptr ? param_display_name(*d) : nullptr;
    std::uint8_t b = 0;
    if (fetch(b) != 0) return g_interp.run.error;
    if (b == kOp_terminator || b == kOp_ask_arg || b == kOp_skipped_arg) {
        const std::uint8_t* const asked_before =
            std::exchange(g_interp.run.asked_arg, g_interp.run.pc - 1);
        const int r = omitted_argument(b, d, i, count, cell);
        g_interp.run.asked_arg = asked_before;
        return r;
    }
    if (b == kOp_reference_arg) return reference_argument(d, cell_index, write_backs);
    --g_interp.run.pc;
    KplValue v{};
    if (eval_expression(&v, 0) != 0 || expect_terminator() != 0) return g_interp.run.error;
    return store_entered_value(d, value_cell(v), cell);
}

// Runs the command on the count cells from first_cell, in place of the arguments of the
// command that calls it, and takes its result of the type code asks for into out.
int run_with_arguments(const CommandRecord& record, int symbol, int first_cell, int count,
                       std::uint8_t code, KplValue* out) {
    const int saved_command = current_command();
    ArgCell** const saved_vector = arg_vector();
    const int saved_count = arg_count();
    set_arg_vector(g_interp.cell_pointers + first_cell, count);
    const ArgShape* const saved_shapes = arg_shapes();
    set_arg_shapes(g_interp.cell_shapes + first_cell);
    clear_command_result();
    // The help command goes straight to the help viewer: no dialog, no on-error line.
    const int r = record.plain_slot == kSlotHelp ? cmd_help() : run_command(symbol);
    const CommandResult result = command_result();
    set_arg_vector(saved_vector, saved_count);
    set_arg_shapes(saved_shapes);
    set_current_command(saved_command);
    if (r != 0) return r;
    const int result_type = code & kCallResultMask;
    if (result_type != 0 && result.type != result_type) {
        return result.type == kArgNone ? kMsgNoResult : kMsgResultType;
    }
    if (result_type == kKplDouble) {
        *out = kpl_double(result.value.d);
    } else if (result_type == kKplChar) {
        *out = kpl_int(static_cast<unsigned char>(result.value.c));
        out->type = kKplChar;
    } else if (result_type == kKplInt) {
        *out = kpl_int(result.value.i);
    } else {
        *out = kpl_int(0);
    }
    return 0;
}

// The values the command left in the cells of reference arguments, back into their variables.
int write_back_references(const WriteBacks& write_backs) {
    for (int k = 0; k < write_backs.count; ++k) {
        const ArgCell& c = g_interp.cell_pool[write_backs.items[k].cell];
        const Target& t = write_backs.items[k].target;
        if (t.type == kKplChar && t.dim1 > 0) {
            const std::size_t size = static_cast<std::size_t>(t.dim1) * (t.dim2 > 0 ? t.dim2 : 1);
            // A text the command only read is left as it is: one that fills its array has no
            // terminator, which a copy back would put over its last character.
            const std::size_t read =
                t.data != nullptr ? std::min(text_length_read(t.data, size), kKplArgTextSize - 1)
                                  : 0;
            const bool unchanged = c.value.text != nullptr && t.data != nullptr &&
                                   std::strlen(c.value.text) == read &&
                                   std::memcmp(c.value.text, t.data, read) == 0;
            if (c.value.text != nullptr && t.data != nullptr && c.text_length > 0 &&
                c.value.text != reinterpret_cast<const char*>(t.data) && !unchanged) {
                std::size_t n = 0;
                for (; n + 1 < size && c.value.text[n] != '\0'; ++n) t.data[n] = c.value.text[n];
                t.data[n] = 0;
            }
        } else if (t.dim1 == 0 && t.data != nullptr) {
            KplValue v = c.type == kArgDouble ? kpl_double(c.value.d) : kpl_int(c.value.i);
            if (c.type == kArgChar) v.v.i = static_cast<unsigned char>(c.value.c);
            if (store_variable(t.data, t.type, v) != 0) return g_interp.run.error;
        }
    }
    return 0;
}

// A call of a built-in command: its arguments into cells of the pool, the command run on them,
// its result taken, and the reference arguments written back.
int call_builtin_command(std::uint8_t code, KplValue* out) {
    unsigned symbol = 0;
    if (fetch16(symbol) != 0) return g_interp.run.error;
    const bool by_plain_word = (symbol & kCallByPlainWord) != 0;
    std::uint8_t by_name = 0;
    if ((symbol & kCallByName) != 0 && fetch(by_name) != 0) return g_interp.run.error;
    symbol &= kCallSymbolMask;
    const Definitions& defs = definitions();
    if (defs.commands == nullptr || static_cast<int>(symbol) >= defs.command_count) {
        return fail(kMsgBadCode);
    }
    const CommandRecord& record = defs.commands[symbol];
    if (push_call_frame(record.enable_condition) != 0) return g_interp.run.error;
    g_interp.run.call_symbols[g_interp.run.call_depth] = static_cast<int>(symbol);
    const int count = record.parameter_count;
    const int first_cell = g_interp.run.cells_used;
    const int first_text = g_interp.run.texts_used;
    MessageLocation& at = message_location();
    const MessageLocation saved_at = at;
    auto finish = [&](int rc) {
        g_interp.run.cells_used = first_cell;
        g_interp.run.texts_used = first_text;
        forget_left_out_answer();
        --g_interp.run.call_depth;
        if (rc == 0) at = saved_at;
        return rc;
    };
    if (first_cell + count > kKplArgCellPool) return finish(fail(kMsgOutOfMemory));
    g_interp.run.cells_used += count;
    WriteBacks write_backs;
    at.builtin_command = static_cast<int>(symbol);
    at.builtin_context = command_context_letter();
    at.builtin_plain_word = by_plain_word;
    at.builtin_name = by_name;
    const bool top =
        g_interp.run.running == 1 && g_interp.run.procedure < 0 && g_interp.run.call_depth == 1;
    if (top) {
        g_interp.top_call_symbol = static_cast<int>(symbol);
        g_interp.top_call_count = std::min(count, kTopCallArguments);
    }
    for (int i = 0; i < count; ++i) {
        if (top && i < kTopCallArguments) {
            g_interp.top_call_args[i] =
                static_cast<std::uint32_t>(g_interp.run.pc - g_interp.run.base);
        }
        const int r =
            fill_argument(static_cast<int>(symbol), i, count, first_cell + i, write_backs);
        if (r != 0) return finish(fail(r));
    }
    at.argument_number = -1;
    at.parameter_name = nullptr;
    if (const int r =
            run_with_arguments(record, static_cast<int>(symbol), first_cell, count, code, out);
        r != 0) {
        return finish(fail(r));
    }
    return finish(write_back_references(write_backs));
}

int declare_variables() {
    std::uint8_t flags = 0, slot = 0;
    if (fetch(flags) != 0 || fetch(slot) != 0) return g_interp.run.error;
    const int s = g_interp.run.frame_base + slot;
    if (s >= g_interp.run.slot_limit) return fail(kMsgVariableSpace);
    if (s >= g_interp.run.next_slot) g_interp.run.next_slot = s + 1;
    const int type = flags & kDeclareTypeMask;
    if (type == 0) return fail(kMsgBadCode);
    int d1 = 0, d2 = 0;
    if ((flags & kDeclareArray) != 0) {
        KplValue v{};
        int dims[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            if (k == 1 && g_interp.run.pc < g_interp.run.end &&
                *g_interp.run.pc == kOp_terminator) {
                ++g_interp.run.pc;
                break;
            }
            if (eval_expression(&v, 0) != 0 || expect_terminator() != 0) return g_interp.run.error;
            const double x = v.type == kKplDouble ? std::trunc(v.v.d) : v.v.i;
            if (!(x >= 1 && x <= kKplDimensionMax)) return fail(kMsgBadFftSize);
            dims[k] = static_cast<int>(x);
        }
        d1 = dims[0];
        d2 = dims[1];
        if (static_cast<long>(d1) * (d2 > 0 ? d2 : 1) > kKplDimensionMax) {
            return fail(kMsgBadFftSize);
        }
    }
    std::uint8_t* p = alloc_variable(type, d1, d2);
    if (p == nullptr) return fail(kMsgVariableSpace);
    g_interp.run.slots[s] = p;
    return 0;
}

int store_return_value(KplValue v, KplValue* out) {
    const int type = g_interp.run.procedure >= 0 ? [&] {
        ProcedureInfo p;
        return procedure_info(g_interp.run.procedure, p) ? p.result_type : 0;
    }() : 0;
    if (type == kKplDouble) {
        if (v.type != kKplDouble) v = kpl_double(v.v.i);
    } else if (type == kKplInt || type == kKplChar) {
        if (v.type == kKplDouble) {
            // A result that does not fit the procedure's int is refused, as a store of it is.
            if (!truncates_to_int(v.v.d)) return fail(kMsgIntRange);
            v = kpl_int(static_cast<std::int32_t>(std::trunc(v.v.d)));
        }
        if (type == kKplChar) {
            if (v.v.i < 0 || v.v.i > 255) return fail(kMsgCharRange);
            v.type = kKplChar;
        } else {
            v.type = kKplInt;
        }
    }
    *out = v;
    return 0;
}

}  // namespace

KplState& kpl_state() {
    return g_interp.run;
}

long kpl_typed_argument_code(const ParamDescriptor& d, const std::uint8_t* top_base) {
    const KplState& s = g_interp.run;
    if (top_base == nullptr || s.running != 1 || s.procedure >= 0 || s.base != top_base ||
        s.call_depth != 1) {
        return kKplQuestionNested;
    }
    if (s.asked_arg != nullptr) return static_cast<long>(s.asked_arg - s.base);
    // A question the command asks itself, of one of its own arguments.
    for (int k = 0; k < g_interp.top_call_count; ++k) {
        if (param_descriptor(param_descriptor_index(g_interp.top_call_symbol, k)) == &d) {
            return static_cast<long>(g_interp.top_call_args[k]);
        }
    }
    return kKplArgumentUnknown;
}

bool kpl_go_on_after_cancelled_line() {
    KplState& s = g_interp.run;
    if (s.error != kStopped || s.next_line == 0 ||
        static_cast<std::ptrdiff_t>(s.next_line) >= s.end - s.base || !question_went_unanswered() ||
        running_flag() == 0) {
        return false;
    }
    forget_unanswered_question();
    // The declarations skipped with the rest of the line leave their variables without a place,
    // never one a run before them left behind.
    for (int k = s.next_slot; k < s.slot_limit; ++k) s.slots[k] = kpl_skipped_declaration();
    s.error = 0;
    s.pc = s.base + s.next_line;
    s.next_line = 0;
    MessageLocation& at = message_location();
    at.builtin_command = -1;
    at.argument_number = -1;
    at.parameter_name = nullptr;
    at.pending_error = 0;
    // What the rest of the line would have switched back or ended is, before the next line.
    const char* typed = pending_line();
    end_line_cut_short(s.line_entry, typed != nullptr ? typed : "");
    // Lines run alone (the edit window's) kept as one command line would end at the cut line
    // when typed again, where these went on: not kept.
    if (s.running == 1 && s.procedure < 0 && s.call_depth == 0) forget_history_line();
    return true;
}

void* kpl_skipped_declaration() {
    static std::uint8_t mark = 0;
    return &mark;
}

void set_kpl_line_value_hook(KplLineValueHook hook) {
    g_interp.line_value_hook = hook;
}

int kpl_setup_work_areas() {
    const Definitions& d = definitions();
    // The table's work area serves when procedures fit behind the line area.
    if (d.code_work != nullptr && d.code_work_size > kKplLineArea) {
        g_interp.run.code = d.code_work;
        g_interp.run.code_size = d.code_work_size;
    } else {
        g_interp.own_code.assign(kKplFallbackCodeSize, 0);
        g_interp.run.code = g_interp.own_code.data();
        g_interp.run.code_size = g_interp.own_code.size();
    }
    if (d.data_area != nullptr && d.data_pointers != nullptr && d.data_pointer_count > 0) {
        g_interp.run.vars = d.data_area;
        g_interp.run.var_size = d.data_area_size;
        g_interp.run.slots = d.data_pointers;
        g_interp.run.slot_limit = d.data_pointer_count;
    } else {
        g_interp.own_data.assign(kKplFallbackDataSize, 0);
        g_interp.own_slots.assign(kKplFallbackDataSize / kDataAreaBytesPerSlot, nullptr);
        g_interp.run.vars = g_interp.own_data.data();
        g_interp.run.var_size = g_interp.own_data.size();
        g_interp.run.slots = g_interp.own_slots.data();
        g_interp.run.slot_limit = static_cast<int>(g_interp.own_slots.size());
    }
    kpl_forget_procedures();
    return 0;
}

void kpl_forget_procedures() {
    const Definitions& d = definitions();
    g_interp.procedure_position.assign(
        static_cast<std::size_t>(d.procedures != nullptr ? d.procedure_count : 0), -1);
    g_interp.run.procedure_fill = kKplLineArea;
}

int check_index(const KplValue& value, int size, int* index) {
    double x = value.type == kKplDouble ? std::trunc(value.v.d) : value.v.i;
    if (!(x >= 0 && x < size)) return kMsgIndexRange;
    *index = static_cast<int>(x);
    return 0;
}

std::uint8_t* alloc_variable(int type, int dim1, int dim2) {
    const std::size_t size = static_cast<std::size_t>(element_size(type));
    std::size_t at = g_interp.run.var_fill;
    std::size_t bytes = size;
    if (dim1 > 0) {
        // The header stands just before elements aligned to their size.
        const std::size_t elements = static_cast<std::size_t>(dim1) * (dim2 > 0 ? dim2 : 1);
        std::size_t data = (at + kKplArrayHeaderSize + size - 1) / size * size;
        at = data - kKplArrayHeaderSize;
        bytes = kKplArrayHeaderSize + elements * size;
    } else {
        at = (at + size - 1) / size * size;
    }
    if (at + bytes >= g_interp.run.var_size) return nullptr;
    std::uint8_t* p = g_interp.run.vars + at;
    std::memset(p, 0, bytes);
    if (dim1 > 0) {
        p[0] = static_cast<std::uint8_t>(dim1 >> 8);
        p[1] = static_cast<std::uint8_t>(dim1);
        p[2] = static_cast<std::uint8_t>(dim2 >> 8);
        p[3] = static_cast<std::uint8_t>(dim2);
    }
    g_interp.run.var_fill = at + bytes;
    return p;
}

int store_variable(void* address, int type, KplValue& value) {
    auto* p = static_cast<std::uint8_t*>(address);
    if (type == kKplDouble) {
        const double d = value.type == kKplDouble ? value.v.d : value.v.i;
        std::memcpy(p, &d, 8);
        value = kpl_double(d);
        return 0;
    }
    std::int32_t i = value.v.i;
    if (value.type == kKplDouble) {
        if (!truncates_to_int(value.v.d)) return fail(kMsgIntRange);
        i = static_cast<std::int32_t>(value.v.d);
    }
    if (type == kKplChar) {
        if (i < 0 || i > 255) return fail(kMsgCharRange);
        *p = static_cast<std::uint8_t>(i);
        value = kpl_int(i);
        value.type = kKplChar;
        return 0;
    }
    std::memcpy(p, &i, 4);
    value = kpl_int(i);
    return 0;
}

int push_call_frame(int condition) {
    ++g_interp.run.call_depth;
    if (g_interp.run.call_depth > kKplCallDepthLimit) {
        --g_interp.run.call_depth;
        return fail(kMsgCallDepth);
    }
    if (condition != kNoCondition && check_enable_condition(condition) != 0) {
        const int r = condition_failure(condition);
        if (r != 0) {
            --g_interp.run.call_depth;
            return fail(r);
        }
    }
    return 0;
}

int load_function_code(int q) {
    ProcedureInfo p;
    if (!procedure_info(q, p) ||
        static_cast<std::size_t>(q) >= g_interp.procedure_position.size()) {
        return kMsgProcedureLoad;
    }
    if (g_interp.procedure_position[static_cast<std::size_t>(q)] >= 0) return 0;
    const std::size_t area =
        g_interp.run.code_size > kKplLineArea ? g_interp.run.code_size - kKplLineArea : 0;
    // Code larger than the whole procedure area is refused, never copied past the buffer.
    if (p.length == 0 || p.length > area) return kMsgProcedureLoad;
    if (p.length >= g_interp.run.code_size - g_interp.run.procedure_fill) {
        for (std::int32_t& pos : g_interp.procedure_position) pos = -1;
        g_interp.run.procedure_fill = kKplLineArea;
    }
    if (load_code_block(p.offset, p.length, p.from_private, g_interp.run.code,
                        g_interp.run.code_size, g_interp.run.procedure_fill) != 0) {
        return kMsgProcedureLoad;
    }
    g_interp.procedure_position[static_cast<std::size_t>(q)] =
        static_cast<std::int32_t>(g_interp.run.procedure_fill);
    g_interp.run.procedure_fill += p.length;
    return 0;
}

std::uint8_t* kpl_procedure_code(int q) {
    if (q < 0 || static_cast<std::size_t>(q) >= g_interp.procedure_position.size() ||
        g_interp.procedure_position[static_cast<std::size_t>(q)] < 0) {
        return nullptr;
    }
    return g_interp.run.code + g_interp.procedure_position[static_cast<std::size_t>(q)];
}

unsigned switch_target(const KplValue& value, unsigned table) {
    const std::uint8_t* t = g_interp.run.base + table;
    const std::ptrdiff_t code_size = g_interp.run.end - g_interp.run.base;
    if (static_cast<std::ptrdiff_t>(table + kKplSwitchHeaderSize) > code_size) return kKplNoTarget;
    const unsigned n = be16_at(t);
    const unsigned fallback = be16_at(t + 2);
    long v = 0;
    if (value.type == kKplDouble) {
        if (!(value.v.d >= -kKplCaseValueMax && value.v.d <= kKplCaseValueMax)) return fallback;
        v = static_cast<long>(value.v.d);
    } else {
        if (value.v.i < -kKplCaseValueMax || value.v.i > kKplCaseValueMax) return fallback;
        v = value.v.i;
    }
    const std::uint8_t* cases = t + kKplSwitchHeaderSize;
    if (static_cast<std::ptrdiff_t>(table + kKplSwitchHeaderSize + kKplSwitchEntrySize * n) >
        code_size) {
        return kKplNoTarget;
    }
    // Case values are held as 16-bit two's complement.
    const unsigned wanted = static_cast<unsigned>(static_cast<std::uint16_t>(v));
    for (unsigned k = 0; k < n; ++k) {
        const std::uint8_t* entry = cases + kKplSwitchEntrySize * k;
        if (be16_at(entry) == wanted) return be16_at(entry + 2);
    }
    return fallback;
}

int eval_expression(KplValue* out, int precedence) {
    std::uint8_t b = 0;
    if (fetch(b) != 0) return g_interp.run.error;
    std::uint8_t prefix = 0;
    if (b == kOp_negate || b == kOp_logical_not || b == kOp_complement) {
        prefix = b;
        if (fetch(b) != 0) return g_interp.run.error;
    }
    if (b == kOp_constant) {
        std::uint8_t type = 0;
        if (fetch(type) != 0) return g_interp.run.error;
        const std::ptrdiff_t n = type == kKplInt ? 4 : type == kKplDouble ? 8 : 0;
        if (n == 0 || g_interp.run.end - g_interp.run.pc < n) return fail(kMsgBadCode);
        *out = KplValue{};
        out->type = type;
        std::memcpy(out->v.bytes, g_interp.run.pc, static_cast<std::size_t>(n));
        g_interp.run.pc += n;
    } else if (b == kOp_group) {
        if (eval_expression(out, 0) != 0) return g_interp.run.error;
        if (fetch(b) != 0) return g_interp.run.error;
        if (b != kOp_group_end) return fail(kMsgBadCode);
    } else if (b >= kCallBit && b <= kLastCallByte) {
        const int r =
            (b & kCallBuiltin) != 0 ? call_builtin_command(b, out) : call_user_function(b, out);
        if (r != 0) return g_interp.run.error != 0 ? g_interp.run.error : fail(r);
        if (poll_escape_now() != 0) return g_interp.run.error;
    } else if (b < kCallBit) {
        if (variable_operand(b, out) != 0) return g_interp.run.error;
    } else {
        return fail(kMsgBadCode);
    }
    if (prefix == kOp_negate) {
        if (out->type == kKplDouble) {
            out->v.d = -out->v.d;
        } else {
            out->v.i = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(out->v.i));
            out->type = kKplInt;
        }
    } else if (prefix == kOp_logical_not) {
        *out = kpl_int(kpl_truth(*out) ? 0 : 1);
    } else if (prefix == kOp_complement) {
        if (out->type == kKplDouble) return fail(kMsgNotForDouble);
        *out = kpl_int(~out->v.i);
    }
    for (;;) {
        const std::uint8_t op = g_interp.run.pc < g_interp.run.end ? *g_interp.run.pc : 0;
        const int p = kpl_precedence(op);
        if (p <= precedence) return 0;
        ++g_interp.run.pc;
        KplValue right{};
        if (eval_expression(&right, p) != 0) return g_interp.run.error;
        out->op = op;
        const int r = apply_binary_op(*out, right);
        if (r != 0) return fail(r);
    }
}

int exec_statements(KplValue* out) {
    for (;;) {
        if (g_interp.run.error != 0) return g_interp.run.error;
        std::uint8_t b = 0;
        unsigned target = 0;
        KplValue v{};
        if (fetch(b) != 0) return g_interp.run.error;
        switch (b) {
            case kOp_expression:
                take_answer_stored();
                if (eval_expression(&v, 0) != 0 || expect_terminator() != 0)
                    return g_interp.run.error;
                g_interp.run.last_value = v;
                g_interp.run.last_value_answered = take_answer_stored();
                break;
            case kOp_declare:
                if (declare_variables() != 0) return g_interp.run.error;
                break;
            case kOp_jump_false:
            case kOp_jump_true:
                if (fetch16(target) != 0 || eval_expression(&v, 0) != 0) return g_interp.run.error;
                if (kpl_truth(v) == (b == kOp_jump_true)) {
                    if (jump_to(target) != 0) return g_interp.run.error;
                } else if (expect_terminator() != 0) {
                    return g_interp.run.error;
                }
                break;
            case kOp_jump:
            case kOp_switch_end:
                if (fetch16(target) != 0 || jump_to(target) != 0) return g_interp.run.error;
                break;
            case kOp_switch_:
                if (fetch16(target) != 0 || eval_expression(&v, 0) != 0) return g_interp.run.error;
                if (jump_to(switch_target(v, target)) != 0) return g_interp.run.error;
                break;
            case kOp_return_:
                return 0;
            case kOp_return_value:
                if (eval_expression(&v, 0) != 0) return g_interp.run.error;
                return store_return_value(v, out);
            case kOp_line_start:
                if (fetch16(target) != 0) return g_interp.run.error;
                g_interp.run.next_line = target;
                g_interp.run.line_entry = line_entry_mark();
                forget_unanswered_question();
                break;
            case kOp_line_value:
                if (g_interp.line_value_hook != nullptr) {
                    const int r = g_interp.line_value_hook(g_interp.run.last_value);
                    if (r != 0) return fail(r);
                }
                break;
            default:
                return fail(kMsgBadCode);
        }
    }
}

namespace {
// A new session looks as at start-up: the hook installed at start stays; the work areas, when
// they were taken, are taken afresh from the definitions table as start-up takes them, and every
// loaded procedure is forgotten.
void reset_interpreter() {
    const bool areas_taken = g_interp.run.code != nullptr;
    const KplLineValueHook hook = g_interp.line_value_hook;
    g_interp = InterpreterState{};
    g_interp.line_value_hook = hook;
    if (areas_taken) kpl_setup_work_areas();
}
const platform::StateReset kpl_interp_state_reset{"kpl/kpl_interp", reset_interpreter,
                                                  platform::ResetLayer::kpl};
}  // namespace
