#include "runtime/run_as.h"

#include <cstring>

#include "runtime/command_levels.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/table_format.h"

namespace {

// Null: the history's own recorder.
void (*g_recorder)() = nullptr;

// The value a line that writes '*' for argument arg of command gives it, into cell; false when
// the parameter has no default that can be read without asking.
bool left_out_value(int command, int arg, ArgCell* cell, char* buffer, std::size_t size) {
    const int n = param_descriptor_index(command, arg);
    const ParamDescriptor* d = param_descriptor(n);
    if (d == nullptr) return false;
    if ((d->flags & kParamRequiresList) != 0 && select_param_list(n) != 0) return false;
    const int saved = prompting_mode();
    set_prompting_mode(kPromptingCompleting);
    char shown[kArgTextSize];
    const int r = evaluate_default(*d, buffer, size, cell, shown, sizeof shown);
    set_prompting_mode(saved);
    return r == kPromptTakeDefault;
}

bool is_text(const ArgCell& c) {
    return c.type == kArgChar && c.text_length > 0;
}

double number_of(const ArgCell& c) {
    if (c.type == kArgDouble) return c.value.d;
    if (c.type == kArgChar) return static_cast<unsigned char>(c.value.c);
    return c.value.i;
}

bool same_value(const ArgCell& a, const ArgCell& b) {
    if (is_text(a) || is_text(b)) {
        return is_text(a) && is_text(b) && a.value.text != nullptr && b.value.text != nullptr &&
               std::strcmp(a.value.text, b.value.text) == 0;
    }
    return number_of(a) == number_of(b);
}

// A cell the caller left to its default keeps that mark only while its value is the one the
// command's own default gives: the recorded line writes '*' for it, and '*' must give the value
// the handler ran with. Any other value counts as given, and the line writes it out.
void mark_given_values(int command, ArgCell* cells, int count) {
    char buffer[kArgTextSize];
    for (int k = 0; k < count; ++k) {
        ArgCell& c = cells[k];
        if (c.status == kArgGiven) continue;
        ArgCell left_out{};
        if (!left_out_value(command, k, &left_out, buffer, sizeof buffer) ||
            !same_value(c, left_out)) {
            c.status = kArgGiven;
        }
    }
}

}  // namespace

void set_run_as_recorder(void (*recorder)()) {
    g_recorder = recorder;
}

int run_as_command(int command, int (*handler)(), ArgCell* cells, int count, const char* lead) {
    ArgCell* pointers[kScratchCellCount];
    if (count > kScratchCellCount) count = kScratchCellCount;
    mark_given_values(command, cells, count);
    for (int k = 0; k < count; ++k) pointers[k] = &cells[k];
    const int saved_command = current_command();
    ArgCell** const saved_vector = arg_vector();
    const int saved_count = arg_count();
    set_arg_vector(pointers, count);
    set_current_command(command);
    const int result = handler();
    if (g_recorder != nullptr) {
        g_recorder();
    } else {
        record_command_text(lead);
    }
    set_arg_vector(saved_vector, saved_count);
    set_current_command(saved_command);
    // A failure is the command's that ran: its report names that command, as the line the
    // history keeps for it does, not the selector.
    MessageLocation& at = message_location();
    if (result != 0 && at.builtin_command == saved_command) {
        at.builtin_command = command;
        at.builtin_plain_word = false;
        at.builtin_name = -1;
    }
    return result;
}
