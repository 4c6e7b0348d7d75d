/*
 * Keeps one process-wide record of the running command: its number, the argument vector with its
 * count and optional shapes, the value handed back, and a mark for stored answers. Readers reach
 * cells only through arg_cell, which checks the index against the count, and convert each cell's
 * tagged value to an int, a double or a string. ScratchCallScope saves this state, hands out the
 * fixed scratch vector, and puts everything back in its destructor, including scratch cell
 * contents a nested call overwrote.
 */
#include "runtime/arg_cells.h"
#include "platform/state_reset.h"

#include <string_view>

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The command that runs with its argument cells and their shapes, the value it hands back, and
// the scratch cells a command the program calls itself is given.
struct ArgCellsState {
    int command = -1;
    ArgCell** vector = nullptr;
    int count = 0;
    const ArgShape* shapes = nullptr;
    CommandResult result = {};
    bool answer_stored = false;  // a question stored its answer since the mark was last taken
    ArgCell scratch_cells[kScratchCellCount] = {};
    ArgCell* scratch_vector[kScratchCellCount] = {};
};

ArgCellsState g_args;

}  // namespace

int current_command() {
    return g_args.command;
}
void set_current_command(int n) {
    g_args.command = n;
}
ArgCell** arg_vector() {
    return g_args.vector;
}
int arg_count() {
    return g_args.count;
}
void set_arg_vector(ArgCell** v, int n) {
    g_args.vector = v;
    // A null vector or a negative count leaves the count at 0, so arg_cell refuses every index.
    g_args.count = v == nullptr || n < 0 ? 0 : n;
    g_args.shapes = nullptr;
}
void set_arg_shapes(const ArgShape* s) {
    g_args.shapes = g_args.vector != nullptr ? s : nullptr;
}
const ArgShape* arg_shapes() {
    return g_args.shapes;
}
const ArgShape* arg_shape(int i) {
    if (g_args.shapes == nullptr || arg_cell(i) == nullptr) return nullptr;
    // An all-zero entry (dim1 0, type kArgNone) yields null, so the shapes array needs an entry
    // for every cell below the count.
    return g_args.shapes[i].dim1 > 0 || g_args.shapes[i].type != kArgNone ? &g_args.shapes[i]
                                                                          : nullptr;
}
int arg_text_capacity(int i) {
    const ArgCell* c = arg_cell(i);
    if (c == nullptr || c->type != kArgChar || c->value.text == nullptr) return 0;
    return c->text_length > 0 ? c->text_length : 0;
}
ArgCell* arg_cell(int i) {
    return g_args.vector != nullptr && i >= 0 && i < g_args.count ? g_args.vector[i] : nullptr;
}

bool arg_left_out(int i) {
    const ArgCell* c = arg_cell(i);
    return c == nullptr || c->status != kArgGiven || c->type == kArgNone;
}

std::int32_t arg_int(int i) {
    const ArgCell* c = arg_cell(i);
    return c != nullptr ? int_in_cell(*c) : 0;
}

std::int32_t int_in_cell(const ArgCell& c) {
    switch (c.type) {
        case kArgInt:
            return c.value.i;
        case kArgDouble:
            // Only a value that fits is converted (NaN fails the comparison).
            return std::fabs(c.value.d) < 2147483648.0 ? static_cast<std::int32_t>(c.value.d) : 0;
        case kArgChar:
            // The char is read unsigned, so byte 0xE9 gives 233, not -23; a text cell gives 0
            // rather than anything taken from its pointer.
            return c.text_length == 0 ? static_cast<unsigned char>(c.value.c) : 0;
        default:
            return 0;
    }
}

std::string arg_string(int i) {
    const ArgCell* c = arg_cell(i);
    if (c == nullptr || c->type != kArgChar || c->text_length <= 0 || c->value.text == nullptr) {
        return {};
    }
    // The view is bounded by text_length, so a text without a NUL is never read past its capacity;
    // with length 8 holding "ab" and a NUL, substr yields "ab".
    const std::string_view view(c->value.text, static_cast<std::size_t>(c->text_length));
    return std::string(view.substr(0, view.find('\0')));
}

double arg_double(int i) {
    const ArgCell* c = arg_cell(i);
    if (c == nullptr) return 0.0;
    if (c->type == kArgDouble) return c->value.d;
    // Unlike int_in_cell, a char cell of either kind gives 0 here.
    if (c->type == kArgInt) return c->value.i;
    return 0.0;
}

ArgCell** new_arg_vector() {
    // Each call points every slot at its own cell again but leaves the cells' contents as they
    // were.
    for (int i = 0; i < kScratchCellCount; ++i) g_args.scratch_vector[i] = &g_args.scratch_cells[i];
    return g_args.scratch_vector;
}

ScratchCallScope::ScratchCallScope()
    : saved_command_(current_command()),
      saved_vector_(arg_vector()),
      saved_count_(arg_count()),
      saved_shapes_(arg_shapes()),
      scratch_(new_arg_vector()),
      caller_uses_scratch_(saved_vector_ == scratch_) {
    // Only when the caller already reads the scratch cells are their contents saved; otherwise the
    // callee may overwrite them freely.
    if (caller_uses_scratch_) {
        for (int i = 0; i < kScratchCellCount; ++i) saved_cells_[i] = *scratch_[i];
    }
}

ScratchCallScope::~ScratchCallScope() {
    if (caller_uses_scratch_) {
        for (int i = 0; i < kScratchCellCount; ++i) *scratch_[i] = saved_cells_[i];
    }
    // Vector before shapes: set_arg_vector forgets the shapes, and set_arg_shapes refuses them
    // without a vector, so the reverse order would lose them.
    set_arg_vector(saved_vector_, saved_count_);
    set_arg_shapes(saved_shapes_);
    set_current_command(saved_command_);
}

CommandResult& command_result() {
    return g_args.result;
}
void clear_command_result() {
    g_args.result = CommandResult{};
}
void set_int_result(std::int32_t value) {
    g_args.result.value.i = value;
    g_args.result.type = kArgInt;
}
void set_double_result(double value) {
    g_args.result.value.d = value;
    g_args.result.type = kArgDouble;
}
void set_double_result_words(std::uint32_t low, std::uint32_t high) {
    // High 0x3FF00000 with low 0 gives the bits of 1.0; memcpy reinterprets them without breaking
    // aliasing rules.
    const std::uint64_t bits = (std::uint64_t{high} << 32) | low;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    set_double_result(value);
}
void note_answer_stored() {
    g_args.answer_stored = true;
}
bool take_answer_stored() {
    // Reads the mark and clears it in one step, so each stored answer is reported once.
    return std::exchange(g_args.answer_stored, false);
}
void set_char_result(char value) {
    // Clearing all eight bytes first keeps bytes of an earlier double from lingering after the
    // char.
    g_args.result.value = ArgValue{};
    g_args.result.value.c = value;
    g_args.result.type = kArgChar;
}

ArgCell int_cell(std::int32_t value) {
    ArgCell c{};
    c.value.i = value;
    c.type = kArgInt;
    return c;
}
ArgCell double_cell(double value) {
    ArgCell c{};
    c.value.d = value;
    c.type = kArgDouble;
    return c;
}
ArgCell char_cell(char value) {
    ArgCell c{};
    c.value.c = value;
    c.type = kArgChar;
    return c;
}
ArgCell text_cell(char* text) {
    ArgCell c{};
    c.value.text = text;
    c.type = kArgChar;
    const std::size_t length = text == nullptr ? 1 : std::strlen(text) + 1;
    // The length counts the NUL and is capped at 0x7FFF, the int16 maximum; a null text still gets
    // length 1, yet arg_string and arg_text_capacity return nothing for it.
    c.text_length = static_cast<std::int16_t>(length < 0x7FFF ? length : 0x7FFF);
    return c;
}

namespace {
void reset_arg_cells() {
    g_args = ArgCellsState{};
}
const platform::StateReset arg_cells_state_reset{"runtime/arg_cells", reset_arg_cells,
                                                 platform::ResetLayer::runtime};
}  // namespace
