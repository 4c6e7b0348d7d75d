#include "runtime/parameters.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/modal_wait.h"
#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/definitions.h"
#include "runtime/dispatch.h"
#include "runtime/lens_data_guard.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_lists.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"

namespace {

// The hooks the command language installs, the prompting mode, and the texts a prompt is built
// in.
struct ParametersState {
    ParamHooks hooks;
    int prompting_word = kPromptingNone;
    // The parameter whose question waits for its answer.
    const ParamDescriptor* asking = nullptr;
    // The next prompt loop takes only its list's choices, by word or by number (prompt_param).
    bool choices_only = false;
    // A value the caller offers as the answer of the next question, in place of the
    // parameter's own default (prompt_param_offering).
    bool offering = false;
    ArgCell offered{};
    // The answer goes on to the line the history keeps (prompt_param_completing).
    bool collecting = false;
    // The question is of a file's name that its command asks itself (prompt_name_completing).
    bool asking_name = false;
    // What the command refuses of an answer the parameter takes (prompt_param_checked): the
    // refusal's code, or 0.
    AnswerCheck answer_check = nullptr;
    const void* answer_check_context = nullptr;
    // The commands' own checks of their arguments' answers (set_argument_check).
    struct ArgumentCheck {
        int command;
        int arg;
        AnswerCheck check;
        const void* context;
    };
    std::vector<ArgumentCheck> argument_checks;
    // The cell of the last answer to a question of an argument left out (answered_when_left_out).
    const ArgCell* left_out_answer = nullptr;
    // The handler asks for a value its line left out (prompt_param_left_out).
    bool asking_left_out = false;
    char answer_buffer[kArgTextSize] = {};
    char display_name[64] = {};
};

ParametersState g_params;

constexpr char kStringPreferences[] = "string_preferences";
constexpr char kStrPref[] = "str_pref";
constexpr std::size_t kStrPrefMin = 10;
constexpr std::size_t kStrPrefMax = 57;

unsigned handle_kind(std::uint16_t h) {
    return h & kHandleKindMask;
}
int handle_number(std::uint16_t h) {
    return static_cast<int>(h & kHandleNumberMask);
}
int param_type(const ParamDescriptor& d) {
    return d.type_flags & kParamTypeMask;
}
bool is_text_param(const ParamDescriptor& d) {
    return (d.type_flags & (kParamText | kParamPlainText)) != 0;
}
bool requires_list(const ParamDescriptor& d) {
    return (d.flags & kParamRequiresList) != 0;
}

void parameters_copy_text(char* out, std::size_t size, const char* text) {
    if (size == 0) return;
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// Value entry n: a double at the entry, a text kValueTextOffset bytes after it.
bool value_entry_number(int n, double* out) {
    const Definitions& d = definitions();
    if (d.values == nullptr || n < 0 || n >= d.value_count) return false;
    const std::uint8_t* p = d.values[n];
    if (p < d.value_pool || p + sizeof(double) > d.value_pool + d.value_pool_size) return false;
    std::memcpy(out, p, sizeof(double));
    return true;
}
const char* value_entry_text(int n) {
    const Definitions& d = definitions();
    if (d.values == nullptr || n < 0 || n >= d.value_count) return nullptr;
    const std::uint8_t* p = d.values[n] + kValueTextOffset;
    const std::uint8_t* end = d.value_pool + d.value_pool_size;
    if (p < d.value_pool || p >= end || std::memchr(p, 0, end - p) == nullptr) return nullptr;
    return reinterpret_cast<const char*>(p);
}

// The data address of built-in variable n (its table entry, else the lens item of that number).
void* variable_address(int n) {
    void* address =
        g_params.hooks.variable_address != nullptr ? g_params.hooks.variable_address(n) : nullptr;
    if (address == nullptr && g_params.hooks.variable_address != nullptr) {
        address = handler_table().lens_item_address(n, 0, 0);
    }
    return address;
}
const char* variable_text(int n) {
    if (n >= static_cast<int>(kVariableTextBase)) {
        return handler_table().lens_item_text(n - static_cast<int>(kVariableTextBase));
    }
    return static_cast<const char*>(variable_address(n));
}

// The settings_item_address type a parameter of this type must find: a number parameter's own
// type (int, double, or a char for a flag), a text for a text parameter.
int setting_type_for(int type, bool text) {
    return text ? kSettingItemText : type;
}

// Reads a bound through its handle as a double; false when it cannot be read.
bool read_bound(std::uint16_t h, int type, double* out) {
    const int n = handle_number(h);
    switch (handle_kind(h)) {
        case kHandleConstant: {
            const Definitions& d = definitions();
            if (d.constants == nullptr || n >= d.constant_count) return false;
            *out = d.constants[n];
            return true;
        }
        case kHandleVariable: {
            const void* a = variable_address(n);
            if (a == nullptr) return false;
            if (type == kArgDouble) {
                std::memcpy(out, a, sizeof(double));
            } else {
                std::int32_t v;
                std::memcpy(&v, a, sizeof v);
                *out = v;
            }
            return true;
        }
        case kHandleSetting: {
            int t = 0;
            const void* a = handler_table().settings_item_address(n, &t);
            if (a == nullptr || t != type) return false;
            if (t == kArgDouble) {
                std::memcpy(out, a, sizeof(double));
            } else if (t == kArgInt) {
                std::int32_t v;
                std::memcpy(&v, a, sizeof v);
                *out = v;
            } else {
                *out = *static_cast<const std::uint8_t*>(a);
            }
            return true;
        }
        default:
            return value_entry_number(n, out);
    }
}

// A double bound truncated toward zero for an int comparison, kept within 64 bits.
std::int64_t truncated(double v) {
    if (!(v == v)) return 0;
    if (v >= 9.0e18) return INT64_MAX;
    if (v <= -9.0e18) return INT64_MIN;
    return static_cast<std::int64_t>(v);
}

// A bound as the int that its message shows.
int shown_int(std::int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

bool parse_plain_number(const char* text, ArgCell* value) {
    while (*text == ' ') ++text;
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long i = std::strtoll(text, &end, 10);
    const char* rest = end;
    while (*rest == ' ') ++rest;
    if (errno == 0 && end != text && *rest == '\0' && i >= INT32_MIN && i <= INT32_MAX) {
        *value = int_cell(static_cast<std::int32_t>(i));
        return true;
    }
    errno = 0;
    const double d = std::strtod(text, &end);
    rest = end;
    while (*rest == ' ') ++rest;
    if (end == text || *rest != '\0' || errno == ERANGE) return false;
    *value = double_cell(d);
    return true;
}

int evaluate_number(const char* text, ArgCell* value) {
    if (g_params.hooks.evaluate_expression != nullptr)
        return g_params.hooks.evaluate_expression(text, value);
    return parse_plain_number(text, value) ? 0 : kMsgNoLineRunner;
}

// Without the command line, a question goes to the backend: the prompt in the status field,
// the default in the command line; an empty line takes the default, Escape or the end of input
// gives -9999.
int backend_ask_line(const char* prompt, char* answer, std::size_t size, const char* default_text,
                     int) {
    platform::UiBackend* ui = platform::current_ui();
    if (ui == nullptr) return kStopped;
    ui->set_status_text(prompt != nullptr ? prompt : "");
    ui->set_command_line_text(default_text != nullptr ? default_text : "");
    // Offered selected: a typed answer replaces the default instead of following it.
    ui->select_all_command_line();
    bool given_up = false;
    platform::modal_wait_begins(
        {platform::ModalWaitKind::prompt, ui->status_text(), [&given_up] { given_up = true; }});
    std::string line;
    while (!ui->take_command_line(line)) {
        if (given_up) return kStopped;
        if (ui->poll_escape()) return kStopped;
        if (!ui->process_one_event(true) && !ui->take_command_line(line)) return kStopped;
    }
    parameters_copy_text(answer, size,
                         line.empty() && default_text != nullptr ? default_text : line.c_str());
    return 0;
}

// The value text of list entry n converted into the cell by the parameter's type.
int read_list_entry(int n, int type, bool text, char* buffer, std::size_t size, ArgCell* cell) {
    if (n < 0 || n >= value_list_count()) return kMsgBadDefault;
    const char* second = value_list_second(n);
    std::string value =
        second != nullptr && second[0] != '\0' ? strip_value_mask(second) : std::to_string(n);
    if (text) {
        parameters_copy_text(buffer, size, value.c_str());
        cell->text_length = static_cast<std::int16_t>(std::strlen(buffer) + 1);
        return 0;
    }
    if (type == kArgDouble) {
        cell->value.d = std::strtod(value.c_str(), nullptr);
    } else if (type == kArgInt) {
        cell->value.i = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10));
    } else {
        cell->value = ArgValue{};
        cell->value.c = static_cast<char>(std::strtol(value.c_str(), nullptr, 10) & 0xFF);
    }
    return 0;
}

// Reads the default through its handle into the cell (a text into buffer); own_text gets the
// default's own text when it has one.
int read_default(const ParamDescriptor& d, char* buffer, std::size_t size, ArgCell* cell,
                 std::string* own_text) {
    const std::uint16_t h = d.default_handle;
    const int n = handle_number(h);
    const int type = param_type(d);
    const bool text = is_text_param(d);
    auto take_text = [&](const char* t) {
        if (t == nullptr) return kMsgBadDefault;
        if (text) {
            parameters_copy_text(buffer, size, t);
            cell->text_length = static_cast<std::int16_t>(std::strlen(buffer) + 1);
            *own_text = buffer;
            return 0;
        }
        // A number parameter reads the text as a number.
        ArgCell v{};
        if (!parse_plain_number(t, &v)) return kMsgBadDefault;
        const double x = v.type == kArgDouble ? v.value.d : v.value.i;
        if (type == kArgDouble) {
            cell->value.d = x;
        } else if (type == kArgInt) {
            cell->value.i = static_cast<std::int32_t>(truncated(x));
        } else {
            cell->value = ArgValue{};
            cell->value.c = static_cast<char>(truncated(x) & 0xFF);
        }
        *own_text = t;
        return 0;
    };
    auto take_number = [&](double x) {
        if (text) return kMsgBadDefault;
        if (type == kArgDouble) {
            cell->value.d = x;
        } else if (type == kArgInt) {
            cell->value.i = static_cast<std::int32_t>(truncated(x));
        } else {
            cell->value = ArgValue{};
            cell->value.c = static_cast<char>(truncated(x) & 0xFF);
        }
        return 0;
    };
    switch (handle_kind(h)) {
        case kHandleConstant: {
            const Definitions& defs = definitions();
            if (defs.constants == nullptr || n >= defs.constant_count) return kMsgBadDefault;
            return take_number(defs.constants[n]);
        }
        case kHandleMessagePlus:
            return take_text(msg_text(n));
        case kHandleMessageMinus:
            return take_text(msg_text(-n));
        case kHandleValue: {
            if (text) return take_text(value_entry_text(n));
            double x = 0;
            if (!value_entry_number(n, &x)) return kMsgBadDefault;
            return take_number(x);
        }
        case kHandleVariable: {
            if (text || n >= static_cast<int>(kVariableTextBase))
                return take_text(variable_text(n));
            const void* a = variable_address(n);
            if (a == nullptr) return kMsgBadDefault;
            if (type == kArgDouble) {
                std::memcpy(&cell->value.d, a, sizeof(double));
            } else if (type == kArgInt) {
                std::memcpy(&cell->value.i, a, sizeof(std::int32_t));
            } else {
                cell->value = ArgValue{};
                cell->value.c = *static_cast<const char*>(a);
            }
            return 0;
        }
        case kHandleListEntry: {
            const int r = read_list_entry(n, type, text, buffer, size, cell);
            if (r == 0) *own_text = list_entry_word(value_list_first(n));
            return r;
        }
        case kHandleSetting: {
            int t = 0;
            const void* a = handler_table().settings_item_address(n, &t);
            if (a == nullptr || t != setting_type_for(type, text)) return kMsgBadDefault;
            if (text) return take_text(static_cast<const char*>(a));
            if (type == kArgDouble) {
                std::memcpy(&cell->value.d, a, sizeof(double));
            } else if (type == kArgInt) {
                std::memcpy(&cell->value.i, a, sizeof(std::int32_t));
            } else {
                cell->value = ArgValue{};
                cell->value.c = *static_cast<const char*>(a);
            }
            return 0;
        }
        default:
            return kMsgBadDefault;
    }
}

// A required list value: the entry the default names (an index for numbers, a word or value
// text for texts); -1 when the list lacks it.
int default_list_entry(const ParamDescriptor& d, const ArgCell& cell, const char* buffer) {
    if (is_text_param(d)) {
        int index = -1;
        if (match_list_word(buffer, &index) != nullptr) return index;
        for (int i = 0; i < value_list_count(); ++i) {
            const char* second = value_list_second(i);
            if (second != nullptr && std::strcmp(strip_value_mask(second), buffer) == 0) return i;
        }
        return -1;
    }
    const std::int64_t v = param_type(d) == kArgDouble ? truncated(cell.value.d)
                           : param_type(d) == kArgInt  ? cell.value.i
                                                       : static_cast<unsigned char>(cell.value.c);
    return v >= 0 && v < value_list_count() ? static_cast<int>(v) : -1;
}

void format_shown_value(const ParamDescriptor& d, const ArgCell& cell, char* shown,
                        std::size_t size) {
    const int type = param_type(d);
    if (type == kArgDouble) {
        parameters_copy_text(shown, size, format_number(cell.value.d, 2, 0));
    } else if (type == kArgInt) {
        std::snprintf(shown, size, "%d", cell.value.i);
    } else {
        const unsigned char c = static_cast<unsigned char>(cell.value.c);
        if (c >= 32 && c < 127) {
            std::snprintf(shown, size, "'%c'", c);
        } else {
            std::snprintf(shown, size, "%d", c);
        }
    }
}

// "str_pref(name)" with optional blanks before "(": the name, or empty when the text is not
// of that form.
std::string str_pref_name(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length < kStrPrefMin || length > kStrPrefMax) return {};
    if (std::strncmp(text, kStrPref, sizeof kStrPref - 1) != 0) return {};
    const char* p = text + sizeof kStrPref - 1;
    while (*p == ' ') ++p;
    if (*p != '(') return {};
    ++p;
    const char* close = std::strchr(p, ')');
    if (close == nullptr || close[1] != '\0' || close == p) return {};
    return std::string(p, close);
}

int string_preference(const std::string& name, char* text, std::size_t size) {
    int list = find_list(kStringPreferences, false);
    if (list < 0) list = find_list(kStringPreferences, true);
    int index = -1;
    const char* value = list >= 0 ? match_word_in_list(list, name.c_str(), &index) : nullptr;
    int type = 0;
    const char* setting =
        value != nullptr
            ? static_cast<const char*>(handler_table().settings_item_address(
                  static_cast<int>(std::strtol(strip_value_mask(value), nullptr, 10)), &type))
            : nullptr;
    if (setting == nullptr || type != kSettingItemText) {
        return set_error_msg(kMsgUnknownPreference, name.c_str());
    }
    if (std::strlen(setting) + 1 > size) {
        return set_error_msg(kMsgTextTooLong, static_cast<int>(size - 1));
    }
    parameters_copy_text(text, size, setting);
    return 0;
}

}  // namespace

ParamHooks& param_hooks() {
    return g_params.hooks;
}
// A new session starts outside any question, as the program does: a run that ended while an
// argument was being asked for, or a call completed, leaves no prompting mode behind.
void reset_parameters() {
    g_params = ParametersState{};
}

int prompting_mode() {
    return g_params.prompting_word;
}
void set_prompting_mode(int mode) {
    g_params.prompting_word = mode;
}

ParamDescriptor* param_descriptor(int n) {
    const Definitions& d = definitions();
    if (d.descriptors == nullptr || n < 0 || n >= d.descriptor_count) return nullptr;
    return &d.descriptors[n];
}

int param_descriptor_index(int command, int arg) {
    const Definitions& d = definitions();
    if (d.commands == nullptr || command < 0 || command >= d.command_count) return -1;
    const CommandRecord& r = d.commands[command];
    if (arg < 0 || arg >= r.parameter_count) return -1;
    if (r.parameter_count < 2) return r.parameter_field;
    const int entry = r.parameter_field + arg;
    if (d.param_index == nullptr || r.parameter_field < 0 || entry >= d.param_index_count) {
        return -1;
    }
    return d.param_index[entry] & kParamIndexMask;
}

const char* param_display_name(const ParamDescriptor& p) {
    const Definitions& d = definitions();
    const char* name = "";
    if (d.param_names != nullptr && p.name_offset >= 0 &&
        static_cast<std::size_t>(p.name_offset) < d.param_names_size) {
        const char* start = d.param_names + p.name_offset;
        if (std::memchr(start, 0, d.param_names_size - p.name_offset) != nullptr) name = start;
    }
    parameters_copy_text(g_params.display_name, sizeof g_params.display_name, name);
    for (char* c = g_params.display_name; *c != '\0'; ++c) {
        if (*c == '_') *c = ' ';
    }
    return g_params.display_name;
}

namespace {

// The parameter's value list made current. asked: the user is to be asked for the value, who
// must see the choices even while code runs (a typed line, a menu's command).
int make_value_list(const ParamDescriptor& d, bool asked) {
    clear_value_list();
    const int n = handle_number(d.list_handle);
    switch (handle_kind(d.list_handle)) {
        case kHandleMessagePlus:
            select_table_value_list(n);
            return value_list_count() > 0 ? 0 : kMsgEmptyList;
        case kHandleConstant: {
            const LineRunnerHooks& line = line_runner_hooks();
            // While code runs a built list is left empty, unless the default is one of its
            // entries (its handler preset it): an omitted argument needs the list to read it.
            if (!asked && line.kpl_idle != nullptr && !line.kpl_idle() &&
                handle_kind(d.default_handle) != kHandleListEntry) {
                return 0;
            }
            start_built_list();
            const CommandHandler handler =
                n < kHandlerSlotCount ? handler_table().slots[n] : nullptr;
            const bool was_building = building_value_list();
            set_building_value_list(true);
            const int r = handler != nullptr ? handler() : 0;
            set_building_value_list(was_building);
            if (r != 0) return r;
            if (value_list_count() == 0 && requires_list(d)) return kMsgEmptyList;
            return 0;
        }
        default:
            return 0;
    }
}

// Left out where 0 or an empty text means nothing to the command (a surface, a file name): the
// user says it. A command with a form of its own, called to open it, asks there.
bool asked_when_left_out(const ParamDescriptor& d, int state) {
    return state < kPromptingNone && d.prompt_mode == kPromptAsk &&
           (d.flags & kParamAskedWhenLeftOut) != 0 && interactive_call() <= 0;
}

int make_param_list(int n, bool asked) {
    const ParamDescriptor* d = param_descriptor(n);
    const int r = d != nullptr ? make_value_list(*d, asked) : kMsgEmptyList;
    if (r != 0) clear_value_list();
    return r;
}

}  // namespace

int select_value_list(const ParamDescriptor& d) {
    return make_value_list(d, false);
}

int select_param_list(int n) {
    return make_param_list(n, false);
}

int offer_param_list(int n) {
    return make_param_list(n, true);
}

int param_choices_default_one(int choices, int argument) {
    if (select_param_list(choices) != 0) return 0;
    const ArgCell one = int_cell(1);
    set_param_default(argument, &one);
    return 0;
}

int param_choices_first_only(int choices, bool first_only) {
    if (select_param_list(choices) != 0) return 0;
    if (!first_only || value_list_count() <= 1) return 0;
    const char* first = value_list_first(0);
    const char* second = value_list_second(0);
    const std::string word = first != nullptr ? first : "";
    const std::string value = second != nullptr ? second : "";
    start_built_list();
    add_built_list_entry(word, value);
    return 0;
}

int param_value_kind(int n) {
    const ParamDescriptor* d = param_descriptor(n);
    if (d == nullptr) return 0;
    const int required = requires_list(*d) ? 1 : 0;
    switch (handle_kind(d->list_handle)) {
        case kHandleMessagePlus:
            return 1 + required;
        case kHandleConstant:
            return 3 + required;
        default:
            return 0;
    }
}

int param_upper_bound(int n) {
    const ParamDescriptor* d = param_descriptor(n);
    if (d == nullptr || d->upper_handle == 0) return 0;
    double v = 0;
    if (!read_bound(d->upper_handle, kArgInt, &v)) return 0;
    const std::int64_t t = truncated(v);
    return t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : static_cast<int>(t);
}

bool argument_int_bounds(int command, int arg, int* low, int* high) {
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, arg));
    if (d == nullptr || d->lower_handle == 0 || d->upper_handle == 0) return false;
    double lo = 0;
    double hi = 0;
    if (!read_bound(d->lower_handle, kArgInt, &lo) || !read_bound(d->upper_handle, kArgInt, &hi))
        return false;
    *low = shown_int(truncated(lo));
    *high = shown_int(truncated(hi));
    return true;
}

int refuse_non_finite(double value) {
    if (std::isfinite(value)) return 0;
    return set_error_msg(kMsgNotFinite, std::isnan(value) ? "nan" : value > 0.0 ? "inf" : "-inf");
}

int check_double_bounds(const ParamDescriptor& d, double value) {
    double bound = 0;
    if (d.upper_handle != 0) {
        if (!read_bound(d.upper_handle, kArgDouble, &bound)) return kMsgBadBound;
        if (value > bound || std::isnan(value)) return set_error_msg(kMsgAboveDoubleBound, bound);
    }
    if (d.lower_handle != 0) {
        if (!read_bound(d.lower_handle, kArgDouble, &bound)) return kMsgBadBound;
        if (value < bound || std::isnan(value)) return set_error_msg(kMsgBelowDoubleBound, bound);
    }
    return 0;
}

namespace {

// A count against the descriptor's bounds read as the given type: the message of the bound it
// passes, with that bound.
int check_against_bounds(const ParamDescriptor& d, std::int64_t value, int bound_type,
                         int above_message, int below_message) {
    double bound = 0;
    if (d.upper_handle != 0) {
        if (!read_bound(d.upper_handle, bound_type, &bound)) return kMsgBadBound;
        const std::int64_t b = truncated(bound);
        if (value > b) return set_error_msg(above_message, shown_int(b));
    }
    if (d.lower_handle != 0) {
        if (!read_bound(d.lower_handle, bound_type, &bound)) return kMsgBadBound;
        const std::int64_t b = truncated(bound);
        if (value < b) return set_error_msg(below_message, shown_int(b));
    }
    return 0;
}

}  // namespace

int check_int_bounds(const ParamDescriptor& d, std::int64_t value) {
    const int type = param_type(d) == kArgChar ? kArgChar : kArgInt;
    return check_against_bounds(d, value, type, kMsgAboveIntBound, kMsgBelowIntBound);
}

int check_text_bounds(const ParamDescriptor& d, const char* text) {
    return check_text_length_bounds(d, text != nullptr ? std::strlen(text) : 0);
}

int check_text_length_bounds(const ParamDescriptor& d, std::size_t length) {
    return check_against_bounds(d, static_cast<std::int64_t>(length), kArgInt, kMsgTextTooLong,
                                kMsgTextTooShort);
}

int store_param_value(const ParamDescriptor* d, const ArgCell& value, ArgCell* cell) {
    cell->text_length = 0;
    const bool is_text_value = value.type == kArgChar && value.text_length > 0;
    const int value_type = value.type == kArgChar ? int{kArgInt} : int{value.type};
    const int type = d != nullptr ? param_type(*d) : value_type;
    if (d == nullptr && is_text_value) return kMsgDoubleForInt;
    const std::int64_t int_value = value.type == kArgInt ? value.value.i
                                   : value.type == kArgChar
                                       ? static_cast<unsigned char>(value.value.c)
                                       : 0;
    switch (type) {
        case kArgNone:
            // A parameter of any type keeps the argument's own type.
            if (value.type == kArgNone) return kMsgDoubleForInt;
            *cell = value;
            return 0;
        case kArgDouble: {
            if (is_text_value) return kMsgDoubleForInt;
            const double v =
                value.type == kArgDouble ? value.value.d : static_cast<double>(int_value);
            // An infinity or a NaN is named as such, not as the bound it fails.
            if (d != nullptr && (d->upper_handle != 0 || d->lower_handle != 0) &&
                !takes_any_number(*d)) {
                if (const int rc = refuse_non_finite_argument(v); rc != 0) return rc;
            }
            cell->type = kArgDouble;
            cell->value.d = v;
            return d != nullptr ? check_double_bounds(*d, v) : 0;
        }
        case kArgInt:
            // An infinity or a NaN is named as such rather than as no whole number.
            if (value.type == kArgDouble && d != nullptr && !takes_any_number(*d)) {
                if (const int rc = refuse_non_finite_argument(value.value.d); rc != 0) return rc;
            }
            // A whole number written as a real (1e5, 3e9) that lies outside the parameter's
            // range is named by the range it misses: no whole number would be taken there.
            if (value.type == kArgDouble && d != nullptr && std::isfinite(value.value.d) &&
                std::trunc(value.value.d) == value.value.d) {
                const int rc = check_int_bounds(*d, truncated(value.value.d));
                if (rc != 0 && rc != kMsgBadBound) return rc;
            }
            // A whole number past the integers (2147483648 is read as a real) is beyond every
            // whole-number parameter: named by the end of the integers it passes, where no
            // bound of the parameter's own caught it.
            if (value.type == kArgDouble && std::isfinite(value.value.d)) {
                if (value.value.d > INT32_MAX) return set_error_msg(kMsgAboveIntBound, INT32_MAX);
                if (value.value.d < INT32_MIN) return set_error_msg(kMsgBelowIntBound, INT32_MIN);
            }
            if (value.type == kArgDouble || is_text_value) return kMsgDoubleForInt;
            cell->type = kArgInt;
            cell->value.i = static_cast<std::int32_t>(int_value);
            return d != nullptr ? check_int_bounds(*d, int_value) : 0;
        case kArgChar:
            // A character that takes any number hands a number to its command as it is, to be
            // refused there by what the command takes (a switch setting by its two states).
            if (d != nullptr && takes_any_number(*d) && !is_text_value &&
                (value.type == kArgDouble || value.type == kArgInt)) {
                *cell = value;
                cell->text_length = 0;
                return 0;
            }
            if (value.type == kArgDouble || is_text_value) return kMsgBadChar;
            if (int_value < 0 || int_value > 255) return kMsgBadChar;
            cell->type = kArgChar;
            cell->value = ArgValue{};
            cell->value.c = static_cast<char>(int_value & 0xFF);
            return d != nullptr ? check_int_bounds(*d, int_value) : 0;
        default:
            return kMsgDoubleForInt;
    }
}

int store_entered_value(const ParamDescriptor* d, const ArgCell& value, ArgCell* cell) {
    ArgCell whole = value;
    const int type = d != nullptr ? param_type(*d) : kArgNone;
    const bool whole_wanted = type == kArgInt || type == kArgChar;
    if (whole_wanted && value.type == kArgDouble && value.text_length == 0) {
        const double v = value.value.d;
        if (std::isfinite(v) && std::trunc(v) == v && v >= INT32_MIN && v <= INT32_MAX) {
            whole.type = kArgInt;
            whole.value = ArgValue{};
            whole.value.i = static_cast<std::int32_t>(v);
        }
    }
    return store_param_value(d, whole, cell);
}

int evaluate_default(const ParamDescriptor& d, char* buffer, std::size_t size, ArgCell* cell,
                     char* shown, std::size_t shown_size) {
    parameters_copy_text(shown, shown_size, "");
    int mode = d.prompt_mode;
    const int state = g_params.prompting_word;
    if (mode == kPromptAsk && state >= kPromptingNone) return kPromptAsk;
    bool has_default = mode != kPromptAsk && d.default_handle != 0;

    // Reduce the mode to take or show.
    if (asked_when_left_out(d, state)) return kPromptAsk;
    if (state < kPromptingNone) {
        // Any other omitted argument is never asked for: it takes its default, whether given
        // arguments follow it or not, as '*' does.
        mode = kPromptTakeDefault;
    } else if (state > kPromptingNone) {
        // The argument is asked for: offer the default, except that a parameter meant to take
        // its default still takes it when the '?' mark asks for it.
        if (mode != kPromptTakeDefault) {
            mode = kPromptShowDefault;
        } else if (state >= kPromptingDirect) {
            if (!has_default) return kPromptAsk;
            mode = kPromptShowDefault;
        }
    } else {
        if (mode == kPromptDefaultUnlessAsked || mode == kPromptDefaultUnlessMarked)
            mode = kPromptTakeDefault;
        if (interactive_call() > 0) {
            // The interactive handler asks for what it needs itself.
            mode = kPromptTakeDefault;
        } else if (mode == kPromptTakeDefaultIfEnabled) {
            mode = check_enable_condition(d.enable_condition) == 0 ? kPromptTakeDefault
                                                                   : kPromptShowDefault;
        }
    }

    const int type = param_type(d);
    const bool text = is_text_param(d);
    cell->text_flag = 0;
    cell->type = static_cast<std::uint16_t>(type);
    cell->value = ArgValue{};
    if (text) {
        cell->text_length = 1;
        cell->text_flag = (d.type_flags & kParamPlainText) != 0 ? 1 : 0;
        if (size > 0) buffer[0] = '\0';
        if (type == kArgChar) cell->value.text = buffer;
    } else {
        cell->text_length = 0;
    }

    if (has_default) {
        std::string own_text;
        const int r = read_default(d, buffer, size, cell, &own_text);
        if (r != 0) return r;
        if (requires_list(d)) {
            const int entry = default_list_entry(d, *cell, buffer);
            if (entry < 0) return kMsgBadDefault;
            own_text = list_entry_word(value_list_first(entry));
        }
        if (mode == kPromptShowDefault) {
            if (!own_text.empty()) {
                parameters_copy_text(shown, shown_size, own_text.c_str());
            } else if (text) {
                parameters_copy_text(shown, shown_size, buffer);
            } else {
                format_shown_value(d, *cell, shown, shown_size);
            }
            return kPromptShowDefault;
        }
        return kPromptTakeDefault;
    }

    if (!text) parameters_copy_text(buffer, size, "0");
    if (mode == kPromptShowDefault) {
        parameters_copy_text(shown, shown_size, text ? "" : "0");
        return kPromptShowDefault;
    }
    return kPromptTakeDefault;
}

namespace {

// The number that names entry `entry` of the current list at a question of d, as its word does:
// the whole number the entry stands for (its place in the list when it carries no value), or ""
// when none does (a heading, a question of text or of a number that is itself the value, or of
// the list's words only).
std::string choice_number(const ParamDescriptor& d, int entry) {
    const int type = param_type(d);
    const bool coded = (d.type_flags & kParamCodedChoice) != 0;
    if ((type != kArgInt && type != kArgChar && type != kArgDouble) ||
        (is_text_param(d) && !coded) || requires_list(d) || entry < 0 ||
        entry >= value_list_count()) {
        return {};
    }
    const char* second = value_list_second(entry);
    if (second != nullptr && second[0] == '$') return {};
    const std::string value = second != nullptr ? strip_value_mask(second) : "";
    if (value.empty()) return std::to_string(entry);
    char* end = nullptr;
    if (type == kArgDouble) {
        // A number of any kind: the value typed is the value the entry gives.
        std::strtod(value.c_str(), &end);
        return end != value.c_str() && *end == '\0' ? value : std::string();
    }
    const long number = std::strtol(value.c_str(), &end, 10);
    return end != value.c_str() && *end == '\0' ? std::to_string(number) : std::string();
}

// Whether every entry of the current list that can be chosen has a number of d's that names it.
bool numbered_choices(const ParamDescriptor& d) {
    // A number of a question of any number is itself the value, not the name of a choice; a
    // text's code goes to its command, which says what it makes of it.
    if (param_type(d) == kArgDouble || is_text_param(d)) return false;
    bool any = false;
    for (int i = 0; i < value_list_count(); ++i) {
        const char* first = value_list_first(i);
        const char* second = value_list_second(i);
        if ((i == 0 && first != nullptr && first[0] == '@') ||
            (second != nullptr && second[0] == '$'))
            continue;
        if (choice_number(d, i).empty()) return false;
        any = true;
    }
    return any;
}

// The numbers that name the choices of the current list at a question of d.
std::vector<std::string> choice_numbers(const ParamDescriptor& d) {
    std::vector<std::string> numbers;
    for (int i = 0; i < value_list_count(); ++i) {
        std::string number = choice_number(d, i);
        if (!number.empty()) numbers.push_back(std::move(number));
    }
    return numbers;
}

// A number answered at a question that takes its list's choices alone: the message when it
// names none of them, else 0.
int refuse_unlisted_number(const std::vector<std::string>& numbers, const char* answer,
                           const ArgCell& cell) {
    const double typed = cell.type == kArgDouble ? cell.value.d : int_in_cell(cell);
    std::string choices;
    for (const std::string& number : numbers) {
        if (std::strtod(number.c_str(), nullptr) == typed) return 0;
        if (!choices.empty()) choices += ", ";
        choices += number;
    }
    return set_error_msg(kMsgNotAChoiceOf, answer, choices.c_str());
}

// A code or word answered at a question of a coded choice (a text that names one of its list's
// choices, such as a sheet option's): the choices of the current list as the refusal names them
// ("7 free, 1 pk_th, ...") when it names none of them, else "". Refused at the question, which
// asks again, rather than by the command after the question is over.
std::string choices_not_named(const ParamDescriptor& d, const char* answer) {
    int entry = -1;
    if (match_list_word(answer, &entry) != nullptr) return {};
    // A code written as a real (5.0, 1e1) names the choice of that code.
    long typed = 0;
    const bool numeric = whole_number_text(answer, &typed);
    std::string choices;
    for (int i = 0; i < value_list_count(); ++i) {
        const char* first = value_list_first(i);
        const std::string number = choice_number(d, i);
        if (number.empty() || first == nullptr || first[0] == '@') continue;
        if (numeric && std::strtol(number.c_str(), nullptr, 10) == typed) return {};
        if (!choices.empty()) choices += ", ";
        choices += number + " " + list_entry_word(first);
    }
    // Nothing to name: the command says what it makes of the answer.
    return choices;
}

// The entries of the current list, kept to offer them again when an answer refused as a value
// has dropped the list.
struct KeptList {
    std::vector<std::pair<std::string, std::string>> entries;
    KeptList() {
        for (int i = 0; i < value_list_count(); ++i) {
            const char* first = value_list_first(i);
            const char* second = value_list_second(i);
            entries.emplace_back(first != nullptr ? first : "", second != nullptr ? second : "");
        }
    }
    void offer_again() const {
        if (entries.empty() || value_list_count() > 0) return;
        start_built_list();
        for (const auto& [first, second] : entries) add_built_list_entry(first, second);
    }
};

// The choices a typed word stands beside, each by its number (else its text), when it names
// more than one of them; empty otherwise.
std::string choices_showing(const ParamDescriptor& d, const char* typed) {
    const std::vector<int> showing = list_entries_showing(typed);
    if (showing.size() < 2) return {};
    std::string named;
    for (const int entry : showing) {
        std::string one = choice_number(d, entry);
        if (one.empty()) one = list_entry_word(value_list_first(entry));
        named += (named.empty() ? "" : ", ") + one;
    }
    return named;
}

// A choice word or code as a line takes it unquoted: letters, digits and '_' only, starting with
// a letter or a digit.
bool plain_choice_word(const char* text) {
    if (text == nullptr || std::isalnum(static_cast<unsigned char>(text[0])) == 0) return false;
    for (const char* c = text; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) == 0 && *c != '_') return false;
    }
    return true;
}

// How an answer stands in the command line the history keeps for the command: a text written
// in quotes (with its quotes and backslashes escaped), so that the line gives the command the
// same text again, blanks and all; a number with blanks, or one that opens with a bracket, in
// brackets, which make it one argument (after a command word "(2)+1" would read as the command's
// bracketed argument list and "+1" after it); anything else as typed.
std::string recorded_answer(const ParamDescriptor& d, const char* answer, const ArgCell& cell) {
    if (is_text_param(d)) {
        const char* text =
            cell.type == kArgChar && cell.text_length > 0 && cell.value.text != nullptr
                ? cell.value.text
                : answer;
        // A choice of a coded list is written as the user types it on the line ("thkopt py 7"):
        // a word or a code, which the line reads back as the same choice.
        if ((d.type_flags & kParamCodedChoice) != 0) {
            if (plain_choice_word(text)) return text;
            // A code written as a real ("5.0") is kept as the code it stands for.
            if (long code = 0; whole_number_text(text, &code)) return std::to_string(code);
        }
        std::string out = "\"";
        for (const char* c = text; *c != '\0'; ++c) {
            if (*c == '"' || *c == '\\') out += '\\';
            out += *c;
        }
        return out + "\"";
    }
    std::string typed(answer);
    const std::size_t first = typed.find_first_not_of(" \t");
    if (first == std::string::npos) return typed;
    typed = typed.substr(first, typed.find_last_not_of(" \t") + 1 - first);
    if (typed.front() == '(' || typed.find_first_of(" \t") != std::string::npos)
        return "(" + typed + ")";
    return typed;
}

// A value the caller offers (prompt_param_offering) stands as the default shown; taken as it
// is, it is the answer.
void offer_callers_value(const ParamDescriptor& d, char* buffer, std::size_t size, ArgCell* cell,
                         char* shown, std::size_t shown_size) {
    g_params.offering = false;
    if (is_text_param(d)) {
        // A text is the buffer's own copy, which the cell keeps pointing at.
        const char* offered = g_params.offered.value.text;
        parameters_copy_text(buffer, size, offered != nullptr ? offered : "");
        cell->value.text = buffer;
        cell->text_length = static_cast<std::int16_t>(std::strlen(buffer) + 1);
        parameters_copy_text(shown, shown_size, buffer);
        return;
    }
    const std::int16_t status = cell->status;
    *cell = g_params.offered;
    cell->status = status;
    format_shown_value(d, *cell, shown, shown_size);
}

// The question's own text (d's prompt), else the standard one that names the parameter.
std::string question_text(const ParamDescriptor& d) {
    const int n = handle_number(d.prompt_handle);
    const char* own = nullptr;
    switch (d.prompt_handle == 0 ? 0u : handle_kind(d.prompt_handle)) {
        case kHandleValue:
            own = value_entry_text(n);
            break;
        case kHandleMessagePlus:
            own = msg_text(n);
            break;
        case kHandleMessageMinus:
            own = msg_text(-n);
            break;
        case kHandleVariable:
            own = variable_text(n);
            break;
        default:
            break;
    }
    if (own != nullptr) return own;
    const int message =
        value_list_count() > 0 && requires_list(d) ? kMsgListPrompt : kMsgStandardPrompt;
    const FormatArg name[] = {FormatArg(param_display_name(d))};
    return format_message(message, name);
}

// One question of a parameter, asked again until it takes an answer or goes without one.
class Question {
public:
    Question(const ParamDescriptor& d, char* buffer, std::size_t size, ArgCell* cell, int state,
             const char* shown)
        : d_(d),
          buffer_(buffer),
          size_(size),
          cell_(cell),
          state_(state),
          shown_(shown),
          prompt_(question_text(d)),
          quoted_((d.flags & kParamQuoteAnswer) != 0),
          choices_only_(std::exchange(g_params.choices_only, false)),
          asking_name_(std::exchange(g_params.asking_name, false)) {}

    int ask() {
        const auto ask_line =
            g_params.hooks.ask_line != nullptr ? g_params.hooks.ask_line : backend_ask_line;
        for (;;) {
            char answer[kArgTextSize];
            const int asked = ask_line(prompt_.c_str(), answer, sizeof answer,
                                       shown_ != nullptr ? shown_ : "", d_.flags);
            if (asked == kStopped)
                return asking_name_ ? name_given_up() : question_given_up(prompt_.c_str());
            if (asked != 0) return asked;
            const Step step = take(answer);
            if (!step.again) return step.result;
            offered_list_.offer_again();
        }
    }

private:
    // What one typed line did: the question ends with its result, or is asked again.
    struct Step {
        bool again;
        int result;
    };
    static Step again() { return {true, 0}; }
    static Step done(int result) { return {false, result}; }

    Step take(const char* answer) {
        if (shown_ != nullptr && std::strcmp(answer, shown_) == 0) return taken_as_offered();
        // The line as typed; the answer is the name it holds, without the quotes and blanks
        // around it ("my lens2.len", "  3  "). A word of the question's list is taken as the
        // list has it (a pick from the list window, blanks and all).
        const std::string typed = answer;
        int index = -1;
        const bool list_word =
            value_list_count() > 0 && match_list_word(typed.c_str(), &index) != nullptr;
        const std::string name = list_word ? typed : platform::typed_name(typed);
        if (!list_word) {
            const char sign = platform::answer_sign(typed);
            if (sign != '\0' && (!is_text_param(d_) || coded_choice())) return sign_of_value(sign);
            if (sign != '\0' && names_a_file()) return sign_as_name(sign);
            if (is_text_param(d_) && !requires_list(d_) &&
                (value_list_count() == 0 || match_list_word(name.c_str(), &index) == nullptr) &&
                no_answer(typed)) {
                // Any text answers but a line that is no answer (a word of the question's list
                // stays its answer): a blank line, a comment, a line the command language would
                // run. A name given as "" goes to the command, which refuses it as it refuses ""
                // typed on its line: it names no file, and nothing is read or written.
                if (names_a_file() && quotes_nothing(typed)) return value(typed, name);
                return cancelled(typed);
            }
        }
        return value(typed, name);
    }

    // At a question of a value or a choice, '?' asks it again with its choices and '*' takes
    // what it offers, as on a command line: neither is a line to run instead.
    Step sign_of_value(char sign) {
        if (sign == '?') return again();
        if (shown_ != nullptr) return taken_as_offered();
        show_error(set_error_msg(kMsgNoDefaultAnswer, prompt_.c_str()));
        return again();
    }

    // A file's or an entry's name is asked with nothing to offer or list again: '?' and '*' name
    // nothing there, and never become a file "?" or "*". A text elsewhere keeps them.
    Step sign_as_name(char sign) {
        const platform::UiBackend* ui = platform::current_ui();
        if (ui == nullptr || !ui->answers_from_script()) {
            show_error(set_error_msg(kMsgSignIsNoName, sign, prompt_.c_str()));
            return again();
        }
        // A script's sign was its answer, refused: run as a line it would say only that it is
        // no statement. The refusal is the one thing said, and the command is cancelled.
        msg_box(kMsgSignNoNameCancelled, sign, prompt_.c_str());
        return done(question_unanswered());
    }

    Step value(const std::string& typed, const std::string& name) {
        // What the question offers, put back when the answer is refused: '*' or Enter after a
        // refusal takes the value offered, never the one refused.
        const ArgCell offered = *cell_;
        const std::string offered_text(buffer_, strnlen(buffer_, size_));
        char answer[kArgTextSize];
        parameters_copy_text(answer, sizeof answer, name.c_str());
        parameters_copy_text(buffer_, size_, answer);
        bool not_an_answer = false;
        int entry = -1;
        const bool typed_number = choices_only_ && match_list_word(answer, &entry) == nullptr;
        const std::vector<std::string> numbers =
            typed_number ? choice_numbers(d_) : std::vector<std::string>();
        // Read before the answer is evaluated, which may drop the list.
        const std::string not_named =
            coded_choice() && is_text_param(d_) ? choices_not_named(d_, answer) : std::string();
        int result = evaluate_answer(d_, buffer_, size_, cell_, &not_an_answer);
        if (result == 0 && typed_number) result = refuse_unlisted_number(numbers, answer, *cell_);
        if (result == 0 && !not_named.empty()) {
            result = set_error_msg(kMsgNotAChoiceOf, answer[0] != '\0' ? answer : "\"\"",
                                   not_named.c_str());
        }
        if (result == 0 && g_params.answer_check != nullptr)
            result = g_params.answer_check(*cell_, g_params.answer_check_context);
        if (result == 0) {
            record(quoted_ ? name.c_str() : recorded_answer(d_, name.c_str(), *cell_).c_str());
            if (asked_when_left_out(d_, state_)) g_params.left_out_answer = cell_;
            forgive_typed_line_errors(refusals_from_);
            return done(0);
        }
        *cell_ = offered;
        parameters_copy_text(buffer_, size_, offered_text.c_str());
        if (result == kStopped || result == kMsgOutOfMemory || running_flag() == 0) {
            return done(result);
        }
        // A line that is no value and one the command language would run (or a blank line with
        // nothing offered) is no answer: the command is cancelled and the line runs next.
        if (not_an_answer && no_answer(typed)) return cancelled(typed);
        // A refused value was meant as the answer: the question comes again. Any other line
        // may be a script's next command, which says itself what is wrong with it when it runs.
        platform::UiBackend* ui = platform::current_ui();
        if (!(not_an_answer && ui != nullptr && ui->answers_from_script())) show_error(result);
        if (not_an_answer && !platform::ask_again_after(typed)) {
            // No value: the command is cancelled as by Escape, and the line runs next.
            msg_box(kMsgPromptNotAnswered, prompt_.c_str());
            return done(question_unanswered());
        }
        return again();
    }

    Step taken_as_offered() {
        record(quoted_ ? shown_ : recorded_answer(d_, shown_, ArgCell{}).c_str());
        forgive_typed_line_errors(refusals_from_);
        return done(0);
    }

    // The name of a file its command asks for itself is a file question, and goes as a file
    // dialog goes: only a blank line typed is said to leave it unanswered; at the end of the
    // input the command is cancelled, and says so as a cancelled Save dialog's does.
    static int name_given_up() {
        const platform::UiBackend* ui = platform::current_ui();
        if (ui != nullptr && ui->input_ended()) msg_box(kMsgCancelledDialog);
        return question_unanswered();
    }

    // The question is cancelled, as by Escape, and the line runs as the command it is.
    Step cancelled(const std::string& typed) {
        platform::give_back_unanswered(typed, platform::current_ui());
        msg_box(kMsgPromptNotAnswered, prompt_.c_str());
        return done(question_unanswered());
    }

    static bool quotes_nothing(const std::string& typed) {
        return typed.find('"') != std::string::npos && !platform::holds_stray_quote(typed) &&
               platform::typed_name(typed).find_first_not_of(" \t") == std::string::npos;
    }
    static bool no_answer(const std::string& typed) {
        const platform::UiBackend* ui = platform::current_ui();
        return ui != nullptr && ui->is_no_answer(typed);
    }
    bool coded_choice() const { return (d_.type_flags & kParamCodedChoice) != 0; }
    bool names_a_file() const {
        return is_text_param(d_) && !coded_choice() &&
               ((d_.flags & kParamAskedWhenLeftOut) != 0 || asking_name_);
    }
    void record(const char* answer) const {
        if (g_params.hooks.collect_answer != nullptr)
            g_params.hooks.collect_answer(answer, quoted_, d_);
    }

    const ParamDescriptor& d_;
    char* const buffer_;
    const std::size_t size_;
    ArgCell* const cell_;
    const int state_;
    const char* const shown_;  // the value offered, or null
    const std::string prompt_;
    const bool quoted_;
    const bool choices_only_;
    const bool asking_name_;
    const KeptList offered_list_;
    // Refusals shown while the question asks again are forgiven once it takes an answer.
    const int refusals_from_ = typed_line_errors_mark();
};

}  // namespace

int question_given_up(const char* prompt) {
    const platform::UiBackend* ui = platform::current_ui();
    if (ui != nullptr && ui->input_ended()) msg_box(kMsgPromptNotAnswered, prompt);
    return question_unanswered();
}

int prompt_loop(const ParamDescriptor& d, char* buffer, std::size_t size, ArgCell* cell) {
    char shown[kArgTextSize];
    const int state = g_params.prompting_word;
    int r = evaluate_default(d, buffer, size, cell, shown, sizeof shown);
    if (g_params.offering && (r == kPromptAsk || r == kPromptShowDefault)) {
        offer_callers_value(d, buffer, size, cell, shown, sizeof shown);
        r = kPromptShowDefault;
    }
    if (r == kPromptTakeDefault) {
        cell->status = state < kPromptingNone ? kArgDefaultForced : kArgDefaultTaken;
        g_params.prompting_word = kPromptingNone;
        return 0;
    }
    if (r != kPromptAsk && r != kPromptShowDefault) {
        g_params.prompting_word = kPromptingNone;
        return r;
    }
    if (in_lens_data_scope()) {
        // Nobody answers a line of lens data: a missing value takes its default or fails.
        g_params.prompting_word = kPromptingNone;
        // A value the line leaves out is named as such: the line is no command of another kind.
        if (r == kPromptAsk || d.default_handle == 0)
            return state < kPromptingNone || g_params.asking_left_out ? kMsgValueLeftOutInLensData
                                                                      : kMsgRefusedInLensData;
        cell->status = kArgDefaultTaken;
        return 0;
    }
    if (interactive_call() > 0) set_interactive_call(0);

    const ParamDescriptor* const asked_before = std::exchange(g_params.asking, &d);
    Question question(d, buffer, size, cell, state, r == kPromptShowDefault ? shown : nullptr);
    const int result = question.ask();
    g_params.asking = asked_before;
    g_params.prompting_word = kPromptingNone;
    if (g_params.hooks.close_prompt != nullptr) g_params.hooks.close_prompt();
    return result;
}

int evaluate_answer(const ParamDescriptor& d, char* text, std::size_t size, ArgCell* cell,
                    bool* not_an_answer) {
    bool ignored = false;
    bool& none = not_an_answer != nullptr ? *not_an_answer : ignored;
    none = false;
    const bool text_param = is_text_param(d);
    if (value_list_count() > 0) {
        int index = -1;
        const char* value = match_list_word(text, &index);
        // The word of a choice the list leaves out in the present state stands for its value,
        // which is refused as that number typed is, with the choices there are.
        if (value == nullptr && !text_param) value = match_unoffered_word(text, &index);
        if (value == nullptr) {
            // A word that several choices show was meant as one of them: the question asks again.
            if (const std::string several = choices_showing(d, text); !several.empty()) {
                return set_error_msg(kMsgChoiceWordAmbiguous, text, several.c_str());
            }
            if (requires_list(d)) {
                set_pending_name(text);
                none = true;
                return kMsgNotInList;
            }
            clear_value_list();
        } else if (text_param) {
            const std::string word = list_entry_word(value_list_first(index));
            parameters_copy_text(text, size, word.c_str());
        } else {
            // The value the word stands for, as on a command line (the entry's place when it
            // carries none).
            const char* number = strip_value_mask(value);
            if (*number != '\0') {
                parameters_copy_text(text, size, number);
            } else {
                std::snprintf(text, size, "%d", index);
            }
        }
    }

    if (text_param) {
        const std::string name = str_pref_name(text);
        if (!name.empty()) {
            const int r = string_preference(name, text, size);
            if (r != 0) return r;
        }
        cell->type = kArgChar;
        cell->value.text = text;
        const std::size_t length = std::strlen(text) + 1;
        cell->text_length = static_cast<std::int16_t>(length < 0x7FFF ? length : 0x7FFF);
        cell->text_flag = (d.type_flags & kParamPlainText) != 0 ? 1 : 0;
        return check_text_bounds(d, text);
    }

    ArgCell value{};
    const int r = evaluate_number(text, &value);
    if (r != 0) {
        none = true;
        return r;
    }
    if (value.type == kArgDouble) {
        if (const int rc = refuse_non_finite(value.value.d); rc != 0) return rc;
    }
    return store_entered_value(&d, value, cell);
}

bool answered_when_left_out(const ArgCell* cell) {
    return cell != nullptr && cell == g_params.left_out_answer;
}

void forget_left_out_answer() {
    g_params.left_out_answer = nullptr;
}

namespace {

// The command's own check of the answer at the question of descriptor n, where it has one: a
// surface it cannot name is asked again, as a number outside the parameter's bounds is.
void take_argument_check(int n) {
    for (const ParametersState::ArgumentCheck& c : g_params.argument_checks) {
        // The handlers install their checks before the tables are read: the descriptor is
        // looked up as the question comes.
        if (param_descriptor_index(c.command, c.arg) != n) continue;
        g_params.answer_check = c.check;
        g_params.answer_check_context = c.context;
    }
}

}  // namespace

int prompt_param(int n, ArgCell* cell) {
    const ParamDescriptor* d = param_descriptor(n);
    if (d == nullptr) return kStopped;
    const int r = make_param_list(n, true);
    if (r != 0) return r;
    // A handler that asks for its own argument itself refuses what the interpreter's question
    // of it refuses, unless it brings a check of its own.
    const auto saved_check = std::make_pair(g_params.answer_check, g_params.answer_check_context);
    if (g_params.answer_check == nullptr) take_argument_check(n);
    g_params.prompting_word = kPromptingDirect;
    cell->status = kArgGiven;
    const LineRunnerHooks& line = line_runner_hooks();
    if (!g_params.collecting && line.stop_answer_collection != nullptr)
        line.stop_answer_collection();
    // A handler that offers a number's choices acts on them alone: a number that names none
    // is refused at the question, which is asked again.
    g_params.choices_only = numbered_choices(*d);
    const int result = prompt_loop(*d, g_params.answer_buffer, sizeof g_params.answer_buffer, cell);
    g_params.choices_only = false;
    g_params.answer_check = saved_check.first;
    g_params.answer_check_context = saved_check.second;
    return result;
}

int prompt_param_left_out(int n, ArgCell* cell) {
    const bool before = std::exchange(g_params.asking_left_out, true);
    const int asked = prompt_param(n, cell);
    g_params.asking_left_out = before;
    // Named as the interpreter names an argument it finds left out ("radius: ...").
    MessageLocation& at = message_location();
    if (asked == kMsgValueLeftOutInLensData && at.argument_number < 0) {
        if (const ParamDescriptor* d = param_descriptor(n); d != nullptr) {
            at.argument_number = 0;
            at.parameter_name = param_display_name(*d);
        }
    }
    return asked;
}

int prompt_param_offering(int n, const ArgCell& offered, ArgCell* cell) {
    g_params.offering = true;
    g_params.offered = offered;
    const int asked = prompt_param(n, cell);
    g_params.offering = false;
    return asked;
}

int prompt_param_completing(int n, const ArgCell* offered, ArgCell* cell) {
    g_params.offering = offered != nullptr;
    if (offered != nullptr) g_params.offered = *offered;
    g_params.collecting = true;
    const int asked = prompt_param(n, cell);
    g_params.collecting = false;
    g_params.offering = false;
    return asked;
}

namespace {

// The command's refusal of answers its parameter takes, for the one question asked while it lives.
struct AnswerCheckScope {
    AnswerCheckScope(AnswerCheck check, const void* context) {
        g_params.answer_check = check;
        g_params.answer_check_context = context;
    }
    ~AnswerCheckScope() {
        g_params.answer_check = nullptr;
        g_params.answer_check_context = nullptr;
    }
    AnswerCheckScope(const AnswerCheckScope&) = delete;
    AnswerCheckScope& operator=(const AnswerCheckScope&) = delete;
};

}  // namespace

int prompt_param_checked(int n, const ArgCell* offered, ArgCell* cell, AnswerCheck check,
                         const void* context) {
    const AnswerCheckScope refusing(check, context);
    return prompt_param_completing(n, offered, cell);
}

int prompt_param_refusing(int n, ArgCell* cell, AnswerCheck check, const void* context) {
    const AnswerCheckScope refusing(check, context);
    return prompt_param(n, cell);
}

void set_argument_check(int command, int arg, AnswerCheck check, const void* context) {
    auto& checks = g_params.argument_checks;
    checks.erase(std::remove_if(checks.begin(), checks.end(),
                                [command, arg](const ParametersState::ArgumentCheck& c) {
                                    return c.command == command && c.arg == arg;
                                }),
                 checks.end());
    if (check != nullptr) checks.push_back({command, arg, check, context});
}

int prompt_name_completing(int n, ArgCell* cell) {
    g_params.asking_name = true;
    const int asked = prompt_param_completing(n, nullptr, cell);
    g_params.asking_name = false;
    return asked;
}

int optional_word_numbered(const ParamDescriptor& d, long number) {
    if ((d.flags & kParamOptionalWord) == 0 || param_type(d) != kArgInt ||
        handle_kind(d.list_handle) != kHandleMessagePlus || select_value_list(d) != 0) {
        return -1;
    }
    double fallback = 0;
    if (d.default_handle == 0 || !read_bound(d.default_handle, kArgInt, &fallback)) return -1;
    bool alternatives = false;
    int named = -1;
    for (int i = 0; i < value_list_count(); ++i) {
        const std::string choice = choice_number(d, i);
        if (choice.empty()) continue;
        const long value = std::strtol(choice.c_str(), nullptr, 10);
        if (value == truncated(fallback)) alternatives = true;
        if (value == number && named < 0) named = i;
    }
    return alternatives ? named : -1;
}

int masked_choice_numbered(const ParamDescriptor& d, long number) {
    const unsigned kind = d.list_handle == 0 ? 0u : handle_kind(d.list_handle);
    if ((d.flags & kParamOptionalWord) != 0 || param_type(d) != kArgInt ||
        (kind != kHandleMessagePlus && kind != kHandleConstant) || select_value_list(d) != 0) {
        return -1;
    }
    // The value a choice stands for, also where only its word is taken at a question (a pickup's
    // kind): the number is the choice, and leaves out what its word leaves out.
    for (int i = 0; i < value_list_count(); ++i) {
        const char* second = value_list_second(i);
        if (second == nullptr || second[0] != kValueMaskMark) continue;
        const char* value = strip_value_mask(second);
        char* end = nullptr;
        const long stands_for = std::strtol(value, &end, 10);
        if (end != value && *end == '\0' && stands_for == number) return i;
    }
    return -1;
}

std::string prompt_choice_number(int entry) {
    const ParamDescriptor* d = g_params.asking;
    if (d == nullptr) return {};
    std::string number = choice_number(*d, entry);
    // An entry that shows its value already (a standard line with its wavelength) is not
    // numbered twice.
    const char* first = value_list_first(entry);
    if (param_type(*d) == kArgDouble && !number.empty() && first != nullptr &&
        std::strstr(first, number.c_str()) != nullptr) {
        return {};
    }
    return number;
}

int prompt_argument(const ParamDescriptor& d, int mode, char* buffer, std::size_t size,
                    ArgCell* cell) {
    if (param_type(d) == kArgNone && mode < kPromptingNone) {
        // A value of any type that was left out: nothing to ask, and the handler counts only
        // the values given.
        *cell = int_cell(0);
        cell->status = kArgDefaultTaken;
        return 0;
    }
    // An argument marked with '?' is asked for whatever runs it.
    const int r = make_value_list(d, mode == kPromptingMarked || asked_when_left_out(d, mode));
    if (r != 0) {
        clear_value_list();
        g_params.prompting_word = kPromptingNone;
        return r;
    }
    g_params.prompting_word = mode;
    // The command's own check of the answer, where it has one: a surface it cannot name is
    // asked again, as a number outside the parameter's bounds is.
    const auto saved_check = std::make_pair(g_params.answer_check, g_params.answer_check_context);
    const Definitions& defs = definitions();
    if (defs.descriptors != nullptr && &d >= defs.descriptors &&
        &d < defs.descriptors + defs.descriptor_count) {
        take_argument_check(static_cast<int>(&d - defs.descriptors));
    }
    const int result = prompt_loop(d, buffer, size, cell);
    g_params.answer_check = saved_check.first;
    g_params.answer_check_context = saved_check.second;
    g_params.prompting_word = kPromptingNone;
    return result;
}

void set_param_default(int n, const ArgCell* cell) {
    ParamDescriptor* d = param_descriptor(n);
    if (d == nullptr || cell == nullptr) return;
    if (!building_value_list() && select_value_list(*d) != 0) return;
    const int count = value_list_count();
    if (count == 0) return;
    int index = 0;
    const bool text = cell->type == kArgChar && cell->text_length > 0;
    for (int i = 0; i < count; ++i) {
        const char* second = value_list_second(i);
        const std::string value = second != nullptr && second[0] != '\0'
                                      ? std::string(strip_value_mask(second))
                                      : std::to_string(i);
        bool same = false;
        if (text) {
            same = cell->value.text != nullptr &&
                   (value == cell->value.text ||
                    std::strcmp(list_entry_word(value_list_first(i)), cell->value.text) == 0);
        } else {
            const double v = cell->type == kArgDouble ? cell->value.d
                             : cell->type == kArgInt  ? cell->value.i
                                                      : static_cast<unsigned char>(cell->value.c);
            char* end = nullptr;
            const double x = std::strtod(value.c_str(), &end);
            same = end != value.c_str() && x == v;
        }
        if (same) {
            index = i;
            break;
        }
    }
    if (d->prompt_mode == kPromptAsk) d->prompt_mode = kPromptShowDefault;
    d->default_handle = static_cast<std::uint16_t>(kHandleListEntry | index);
}

int evaluate_level_field(int command, int arg, const ArgCell& edited, ArgCell* cell, char* buffer,
                         std::size_t size) {
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, arg));
    if (d == nullptr) return kMsgBadDefault;
    cell->status = kArgGiven;
    if (edited.type == kArgDouble) {
        if (const int rc = refuse_non_finite(edited.value.d); rc != 0) return rc;
    }
    if (edited.type == kArgInt || edited.type == kArgDouble) {
        return store_entered_value(d, edited, cell);
    }
    parameters_copy_text(buffer, size, edited.text_length > 0 ? edited.value.text : "");
    const int r = select_value_list(*d);
    if (r != 0) return r;
    return evaluate_answer(*d, buffer, size, cell);
}

namespace {
const platform::StateReset parameters_state_reset{"runtime/parameters", reset_parameters,
                                                  platform::ResetLayer::runtime};
}  // namespace
