#include "runtime/settings_commands.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/arg_cells.h"
#include "runtime/command_history.h"
#include "runtime/command_text.h"
#include "runtime/definitions.h"
#include "runtime/dispatch.h"
#include "runtime/folder_lists.h"
#include "runtime/list_item_text.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/settings.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"

namespace {

TestGlassCount g_test_glass_count = nullptr;

constexpr int kCellRow = 1;
constexpr int kCellColumn = 2;
constexpr int kCellIndex = 3;
constexpr int kCellDouble = 4;
constexpr int kCellInt = 5;
constexpr int kCellText = 6;
constexpr int kCellFlag = 7;
constexpr int kFlagParameter = 7;

// Which cells index a setting: two dimensions take cells 1 and 2, one dimension (or a text
// array) cell 3, anything else none.
struct SettingIndex {
    int i = 0;
    int j = 0;
    int used = 0;  // 0 none, 1 one index, 2 row and column
};

SettingIndex choose_index(const SettingDef& d) {
    SettingIndex x;
    if (d.type == kSettingChar) {
        if (d.dim2 != 0) {
            x.i = arg_int(kCellIndex);
            x.used = 1;
        }
    } else if (d.dim2 != 0) {
        x.i = arg_int(kCellRow);
        x.j = arg_int(kCellColumn);
        x.used = 2;
    } else if (d.dim1 != 0) {
        x.i = arg_int(kCellIndex);
        x.used = 1;
    }
    return x;
}

bool settings_commands_is_flag(const SettingDef& d) {
    return d.type == kSettingChar && d.dim1 == 0;
}

// The setting of cell 0 with its index: null for an unknown id or an index outside it.
const SettingDef* addressed_setting(int* id, SettingIndex* index) {
    *id = arg_int(0);
    const SettingDef* d = setting_def(*id);
    if (d == nullptr) return nullptr;
    *index = choose_index(*d);
    if (d->type == kSettingChar) {
        if (d->dim2 != 0 && (index->i < 0 || index->i >= d->dim1)) return nullptr;
        return d;
    }
    if (!setting_index_valid(*id, index->i, index->j)) return nullptr;
    return d;
}

// The setting's name as the settings commands show it: its entry in the set command's list.
std::string setting_display_name(int id) {
    const int id_param = param_descriptor_index(kCmdSetSetting, 0);
    if (id_param >= 0 && select_param_list(id_param) == 0) return list_item_text(id);
    return std::to_string(id);
}

// The refusal of a set command: the setting by name and what it takes.
int refuse_setting_value(int id, const SettingDef& d) {
    const std::string name = setting_display_name(id);
    if (settings_commands_is_flag(d)) return set_error_msg(kMsgSettingTakesSwitch, name.c_str());
    if (d.type == kSettingChar) {
        return set_error_msg(kMsgSettingTakesText, name.c_str(), static_cast<int>(d.dim1) - 1);
    }
    const bool whole = d.type == kSettingInt;
    if (d.dim2 != 0) {
        return set_error_msg(kMsgSettingTakesRowColumnInt, name.c_str(),
                             static_cast<int>(d.dim1) - 1, static_cast<int>(d.dim2) - 1);
    }
    if (d.dim1 != 0) {
        return set_error_msg(whole ? kMsgSettingTakesIndexedInt : kMsgSettingTakesIndexedDouble,
                             name.c_str(), static_cast<int>(d.dim1) - 1);
    }
    return set_error_msg(whole ? kMsgSettingTakesInt : kMsgSettingTakesDouble, name.c_str());
}

// The refusal of a number outside the setting's range, with the range; a switch is refused
// with its two states.
int refuse_out_of_range(int id, const SettingDef& d) {
    double low = 0.0;
    double high = 0.0;
    if (settings_commands_is_flag(d) || !setting_range(id, &low, &high))
        return refuse_setting_value(id, d);
    char from[32];
    char to[32];
    std::snprintf(from, sizeof from, "%.15g", low);
    std::snprintf(to, sizeof to, "%.15g", high);
    const std::string name = setting_display_name(id);
    return set_error_msg(d.type == kSettingInt ? kMsgSettingIntRange : kMsgSettingDoubleRange,
                         name.c_str(), from, to);
}

// The number a cell carries, as a setting of its kind reads it.
double cell_number(const ArgCell& c) {
    if (c.type == kArgDouble) return c.value.d;
    if (c.type == kArgInt) return c.value.i;
    return static_cast<unsigned char>(c.value.c);
}

// Whether a number serves the setting: a switch takes any character (0 Off, any other On), a
// whole-number setting a whole number of its range (3.5 is not taken as 3), a number setting any
// number of its range.
bool serves_setting(int id, const SettingDef& d, double v) {
    if (!std::isfinite(v)) return false;
    if (settings_commands_is_flag(d)) return v >= 0 && v <= 255 && std::trunc(v) == v;
    if (d.type == kSettingInt && std::trunc(v) != v) return false;
    return setting_in_range(id, v);
}

// The cell that carries a value of the setting's type.
int value_cell_of(const SettingDef& d) {
    if (d.type == kSettingInt) return kCellInt;
    if (d.type == kSettingDouble) return kCellDouble;
    return settings_commands_is_flag(d) ? kCellFlag : kCellText;
}

// The cells that index a setting (row and column, or one index), in order.
std::vector<int> index_cells_of(const SettingDef& d) {
    if (d.type == kSettingChar)
        return d.dim2 != 0 ? std::vector<int>{kCellIndex} : std::vector<int>{};
    if (d.dim2 != 0) return {kCellRow, kCellColumn};
    if (d.dim1 != 0) return {kCellIndex};
    return {};
}

bool given(int k) {
    const ArgCell* c = arg_cell(k);
    return c != nullptr && c->status == kArgGiven;
}

// A 0, an empty text or no character: what holds a place in a line that gives every cell.
bool holds_nothing(const ArgCell& c) {
    if (c.type == kArgDouble) return c.value.d == 0;
    if (c.type == kArgInt) return c.value.i == 0;
    if (c.type != kArgChar) return false;
    if (c.text_length == 0) return c.value.c == 0;
    return c.value.text == nullptr || c.value.text[0] == '\0';
}

// Something the line gave in a cell the setting does not use ("set_setting 9 0 0 3 0 12": an
// index of Max_wavelengths, which holds one value): it would be lost, or the value asked for as
// if nothing had been typed. A 0 or an empty text there holds a place only.
bool value_given_elsewhere(const SettingDef& d) {
    const std::vector<int> used = index_cells_of(d);
    for (int k = 1; k <= kCellFlag; ++k) {
        if (k == value_cell_of(d) || std::find(used.begin(), used.end(), k) != used.end()) continue;
        const ArgCell* c = arg_cell(k);
        if (c != nullptr && c->status == kArgGiven && !holds_nothing(*c)) return true;
    }
    return false;
}

// The setting's value as it is now, offered at its question, so that Enter keeps it.
ArgCell present_value(int id, const SettingDef& d, const SettingIndex& x, std::string* text) {
    if (d.type == kSettingInt) return int_cell(get_setting_int(id, x.i, x.j));
    if (d.type == kSettingDouble) return double_cell(get_setting_double(id, x.i, x.j));
    if (settings_commands_is_flag(d)) return char_cell(static_cast<char>(get_setting_flag(id)));
    const char* now = get_setting_text(id, x.i);
    *text = now != nullptr ? now : "";
    return text_cell(text->data());
}

// Whether the line being run is this command alone, typed (its answers still go on to it): the
// history then keeps the command as a command line writes it.
bool typed_alone() {
    const char* line = pending_line();
    if (line == nullptr || answer_collection_index() < 0) return false;
    while (*line == ' ' || *line == '\t') ++line;
    const char* name = symbol_name(current_command());
    const std::size_t n = std::strlen(name);
    return strncasecmp(line, name, n) == 0 &&
           (line[n] == '\0' || line[n] == ' ' || line[n] == '(') &&
           std::strpbrk(line, ";{}\n") == nullptr;
}

// One index of a setting asked for: the cell it fills and the setting it indexes.
struct AskedIndex {
    int id;
    const SettingDef* d;
    int cell;
};

// A row, column or index past the setting's own is refused at its question, with what the
// setting takes, and asked again, as a number out of a parameter's range is.
int refuse_index_outside(const ArgCell& answer, const void* context) {
    const auto* asked = static_cast<const AskedIndex*>(context);
    const double v = answer.type == kArgDouble ? answer.value.d
                     : answer.type == kArgInt  ? answer.value.i
                                               : -1;
    const int limit = asked->cell == kCellColumn ? asked->d->dim2 : asked->d->dim1;
    if (v >= 0 && v < limit) return 0;
    // The refusal names the setting from the settings' list; the index's question has none
    // to show when it is asked again.
    const int refused = refuse_setting_value(asked->id, *asked->d);
    clear_value_list();
    return refused;
}

// A value outside the setting's range is refused at its question, with the range, and asked
// again.
int refuse_value_outside(const ArgCell& answer, const void* context) {
    const auto* asked = static_cast<const AskedIndex*>(context);
    if (serves_setting(asked->id, *asked->d, cell_number(answer))) return 0;
    const int refused = refuse_out_of_range(asked->id, *asked->d);
    clear_value_list();
    return refused;
}

// Asks for what the line left out of the setting: its index (row and column) where it has one,
// then its value, the index offered as 0 and the value as it is now, so that Enter keeps it;
// the answers complete the line the history keeps. 0, or the question's failure (-9999 when
// cancelled).
int ask_setting_value(int id, const SettingDef& d) {
    const std::vector<int> used = index_cells_of(d);
    const int value_cell = value_cell_of(d);
    for (int k = 1; k < value_cell; ++k) {
        if (given(k) || std::find(used.begin(), used.end(), k) == used.end()) continue;
        ArgCell* c = arg_cell(k);
        if (c == nullptr) return kMsgSettingRefused;
        const ArgCell first = int_cell(0);
        const int n = param_descriptor_index(kCmdSetSetting, k);
        const AskedIndex asked{id, &d, k};
        if (const int r = prompt_param_checked(n, &first, c, refuse_index_outside, &asked); r != 0)
            return r;
    }
    SettingIndex x;
    if (addressed_setting(&id, &x) == nullptr) return refuse_setting_value(id, d);
    ArgCell* value = arg_cell(value_cell);
    if (value == nullptr) return kMsgSettingRefused;
    std::string text;
    const ArgCell now = present_value(id, d, x, &text);
    const int n = param_descriptor_index(kCmdSetSetting, value_cell);
    if (d.type == kSettingInt || d.type == kSettingDouble || settings_commands_is_flag(d)) {
        const AskedIndex asked{id, &d, value_cell};
        return prompt_param_checked(n, &now, value, refuse_value_outside, &asked);
    }
    return prompt_param_completing(n, &now, value);
}

}  // namespace

int refuse_setting_text(int id) {
    const SettingDef* d = setting_def(id);
    return d != nullptr ? refuse_setting_value(id, *d) : kMsgSettingRefused;
}

void install_settings_commands() {
    set_handler(kSlotSetSetting, cmd_set_setting);
    set_handler(kSlotShowSetting, cmd_show_setting);
    set_handler(kSlotGetSettingDouble, cmd_get_setting_double);
    set_handler(kSlotGetSettingInt, cmd_get_setting_int);
    set_handler(kSlotGetSettingFlag, cmd_get_setting_flag);
}

int cmd_set_setting() {
    int id = 0;
    SettingIndex x;
    const SettingDef* d = addressed_setting(&id, &x);
    if (d == nullptr) {
        const SettingDef* known = setting_def(id);
        return known != nullptr ? refuse_setting_value(id, *known) : kMsgSettingRefused;
    }
    // A row or an index the setting does not have is refused with what it takes.
    if (value_given_elsewhere(*d)) return refuse_setting_value(id, *d);
    // A value cell left to its default would set the setting to a value nobody typed: a flag
    // turned off by "set_setting Graphics_axes 1" read with the 1 in another cell. What the
    // line left out of the setting is asked for.
    if (!given(value_cell_of(*d))) {
        const bool alone = typed_alone();
        if (const int asked = ask_setting_value(id, *d); asked != 0) return asked;
        // The answers, appended as typed, would not read back where the setting is given by
        // its number ("set_setting 9" and 7 is no "set_setting 9 7"): the setting by its word
        // and each part in its place do.
        if (alone) {
            // A whole number answered is kept as one: the cell takes any number, so that a
            // fraction is refused with the range, and "78" would be written "78.0".
            ArgCell* v = arg_cell(value_cell_of(*d));
            if (v != nullptr && v->type == kArgDouble && d->type != kSettingDouble &&
                std::trunc(v->value.d) == v->value.d && std::fabs(v->value.d) < 2147483648.0) {
                *v = int_cell(static_cast<std::int32_t>(v->value.d));
                v->status = kArgGiven;
            }
            std::string line;
            if (format_command_text(line, 0) >= 0) replace_pending_line(line.c_str());
        }
        d = addressed_setting(&id, &x);
        if (d == nullptr) return kMsgSettingRefused;
    }
    int r = kMsgSettingRefused;
    // A number the setting cannot serve with is refused now, with its range: taken, a capacity
    // would stop the next start.
    if (d->type == kSettingInt || d->type == kSettingDouble || settings_commands_is_flag(*d)) {
        const ArgCell* c = arg_cell(value_cell_of(*d));
        if (c == nullptr) return kMsgSettingRefused;
        const double v = cell_number(*c);
        if (!serves_setting(id, *d, v)) return refuse_out_of_range(id, *d);
        if (d->type == kSettingInt) {
            r = set_setting_int(id, static_cast<std::int32_t>(v), x.i, x.j);
        } else if (d->type == kSettingDouble) {
            r = set_setting_double(id, v, x.i, x.j);
        } else {
            r = set_setting_flag(id, static_cast<std::uint8_t>(v));
        }
    } else {
        const ArgCell* c = arg_cell(kCellText);
        if (c == nullptr || c->type != kArgChar || c->text_length == 0 ||
            c->value.text == nullptr) {
            return refuse_setting_value(id, *d);
        }
        const std::string value = folder_setting_value(id, c->value.text);
        if (const std::string why = folder_setting_refusal(id, value); !why.empty()) {
            return set_error_text(why);
        }
        r = set_setting_text(id, value.c_str(), x.i);
    }
    if (r == kErrorTextReady) return r;
    if (r != 0) return refuse_setting_value(id, *d);
    if (id == kSetTestGlassFile && g_test_glass_count != nullptr) {
        const int glasses = g_test_glass_count();
        if (glasses > 0)
            msg_box(kMsgTestGlassesLoaded, get_setting_text(kSetTestGlassFile, 0), glasses);
    }
    return 0;
}

int compose_setting_text(char* out, int size) {
    int id = 0;
    SettingIndex x;
    const SettingDef* d = addressed_setting(&id, &x);
    // A row or an index the setting does not have is refused with what it takes, as setting it
    // is: shown, it would be a value the setting does not hold.
    if (d == nullptr) {
        const SettingDef* known = setting_def(id);
        return known != nullptr ? refuse_setting_value(id, *known) : kMsgSettingRefused;
    }
    if (value_given_elsewhere(*d)) return refuse_setting_value(id, *d);
    std::string text = setting_display_name(id);
    char piece[64];
    if (x.used >= 1) {
        std::snprintf(piece, sizeof piece, "[%d]", x.i);
        text += piece;
    }
    if (x.used == 2) {
        std::snprintf(piece, sizeof piece, "[%d]", x.j);
        text += piece;
    }
    text += " = ";
    if (d->type == kSettingDouble) {
        text += format_number(get_setting_double(id, x.i, x.j), 2, 0);
    } else if (d->type == kSettingInt) {
        text += std::to_string(get_setting_int(id, x.i, x.j));
    } else if (settings_commands_is_flag(*d)) {
        const int flag_param = param_descriptor_index(kCmdSetSetting, kFlagParameter);
        const int value = get_setting_flag(id);
        if (flag_param >= 0 && select_param_list(flag_param) == 0) {
            text += list_item_text(value);
        } else {
            text += std::to_string(value);
        }
    } else {
        const char* t = get_setting_text(id, x.i);
        text += t != nullptr ? t : "";
    }
    std::snprintf(out, static_cast<std::size_t>(size), "%s", text.c_str());
    return 0;
}

int cmd_show_setting() {
    char text[512];
    const int r = compose_setting_text(text, sizeof text);
    if (r != 0) return r;
    msg_box(kMsgShowSetting, text);
    return 0;
}

int cmd_get_setting_double() {
    int id = 0;
    SettingIndex x;
    const SettingDef* d = addressed_setting(&id, &x);
    if (d == nullptr) return kMsgSettingRefused;
    if (d->type != kSettingDouble) return kMsgSettingType;
    set_double_result(get_setting_double(id, x.i, x.j));
    return 0;
}

int cmd_get_setting_int() {
    int id = 0;
    SettingIndex x;
    const SettingDef* d = addressed_setting(&id, &x);
    if (d == nullptr) return kMsgSettingRefused;
    if (d->type != kSettingInt) return kMsgSettingType;
    set_int_result(get_setting_int(id, x.i, x.j));
    return 0;
}

int cmd_get_setting_flag() {
    const SettingDef* d = setting_def(arg_int(0));
    if (d == nullptr) return kMsgSettingRefused;
    if (!settings_commands_is_flag(*d)) return kMsgSettingType;
    set_char_result(static_cast<char>(get_setting_flag(arg_int(0))));
    return 0;
}

void set_test_glass_count(TestGlassCount count) {
    g_test_glass_count = count;
}
