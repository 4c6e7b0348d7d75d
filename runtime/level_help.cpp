/*
 * Prints the help of the saved level's command. After the command's head, each saved argument gets
 * a line with its parameter name and value, followed by that argument's own help entry when it has
 * one. It also keeps the spreadsheet's title and help topic. The first caller of sheet_set_title
 * sets them, and later calls change nothing until they are reset or taken. take_sheet_title and
 * restore_sheet_title let a caller set the present title aside and put it back later, and the
 * window title is updated only when the spreadsheet window exists.
 */
#include "runtime/level_help.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/command_levels.h"
#include "runtime/definitions.h"
#include "runtime/parameters.h"
#include "runtime/table_help.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"

namespace {

// These are keys for the help-table lookups below. Entry i under kHelpLevelKey is the help of
// argument i.
constexpr int kHelpLevelKey = 93;
constexpr int kHelpLevelHead = 92;
constexpr int kHelpFormHead = 91;

// The spreadsheet's title and help topic, set by the first level that shows in it.
struct SheetTitleState {
    // While the topic is kHelpTopicUnset, no level has titled the sheet yet.
    int topic = kHelpTopicUnset;
    std::string title;
};

SheetTitleState& sheet_title_state() {
    static SheetTitleState state;
    return state;
}

// A double goes through format_number, an int is printed in decimal, and non-empty text is copied.
// Anything else prints the byte value of its single character, so 'A' gives "65". Output is cut
// off at 299 characters.
std::string field_value(const ArgCell& c) {
    char text[300];
    if (c.type == kArgDouble) {
        std::snprintf(text, sizeof text, "%s", format_number(c.value.d, 2, 0));
    } else if (c.type == kArgInt) {
        std::snprintf(text, sizeof text, "%d", c.value.i);
    } else if (c.text_length > 0 && c.value.text != nullptr) {
        std::snprintf(text, sizeof text, "%s", c.value.text);
    } else {
        std::snprintf(text, sizeof text, "%d", static_cast<unsigned char>(c.value.c));
    }
    return text;
}

}  // namespace

void print_level_help() {
    // Nothing is printed without a level, with a negative command, or when the command's help
    // fails to load.
    if (level_count() == 0) return;
    const int command = saved_level_command();
    if (command < 0 || load_command_help(command) < 0) return;
    print_help_text(kHelpLevelKey, kHelpLevelHead, 0);
    for (int i = 0; i < saved_level_arg_count(); ++i) {
        const ArgCell* cell = saved_level_cell(i);
        // Printing stops at the first argument that has no cell.
        if (cell == nullptr) break;
        std::string line;
        const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, i));
        // The name appears only when a descriptor is found. The trailing spaces let the argument's
        // help follow on the same line.
        if (d != nullptr) line = std::string(param_display_name(*d)) + " ";
        line += field_value(*cell) + " ";
        text_out(line.c_str());
        if (ctable_find_text(kHelpLevelKey, i) != nullptr) {
            print_help_text(kHelpLevelKey, i, 0);
        } else {
            // An argument with no help entry still ends its line here.
            text_newline();
        }
    }
}

void sheet_set_title(int topic, int title_message) {
    SheetTitleState& s = sheet_title_state();
    // The first title set stays until reset_sheet_title or take_sheet_title clears it.
    if (s.topic != kHelpTopicUnset) return;
    if (title_message < 0) {
        s.title = msg_text(title_message);
    } else {
        // A form is titled by the head of its command's help, as the user reads it, and only
        // without one by the command's name.
        const int command = saved_level_command() >= 0 ? saved_level_command() : current_command();
        const char* head = load_command_help(command) >= 0
                               ? ctable_find_text(kHelpFormHead, kHelpLevelKey)
                               : nullptr;
        const char* name = symbol_name(command);
        if (head != nullptr && head[0] != '\0') {
            const std::string text = head;
            s.title = text.substr(0, text.find('\n'));
        } else {
            s.title = name != nullptr ? name : "";
        }
    }
    // A negative topic is stored as its absolute value and 0 as kNoHelpTopic. Any positive topic
    // becomes 0, so 7 is stored as 0.
    s.topic = topic < 0 ? -topic : (topic == 0 ? kNoHelpTopic : 0);
    platform::UiBackend* ui = platform::current_ui();
    // Without the window, the title is only stored, where sheet_title can read it.
    if (ui != nullptr && ui->window_exists(platform::kWindowSpreadsheet)) {
        ui->set_window_title(platform::kWindowSpreadsheet, s.title);
    }
}

int sheet_help_topic() {
    return sheet_title_state().topic;
}

const char* sheet_title() {
    return sheet_title_state().title.c_str();
}

void reset_sheet_title() {
    sheet_title_state() = SheetTitleState{};
}

void take_sheet_title(std::string* title, int* topic) {
    SheetTitleState& s = sheet_title_state();
    *title = std::move(s.title);
    *topic = s.topic;
    // This leaves the title unset, so the next level can title the sheet until restore_sheet_title
    // puts this one back.
    s = SheetTitleState{};
}

void restore_sheet_title(const std::string& title, int topic) {
    SheetTitleState& s = sheet_title_state();
    s.title = title;
    s.topic = topic;
    platform::UiBackend* ui = platform::current_ui();
    // An unset topic is restored without touching the window title.
    if (topic != kHelpTopicUnset && ui != nullptr &&
        ui->window_exists(platform::kWindowSpreadsheet)) {
        ui->set_window_title(platform::kWindowSpreadsheet, s.title);
    }
}

namespace {
// This registers reset_sheet_title with the runtime reset layer.
const platform::StateReset level_help_state_reset{"runtime/level_help", reset_sheet_title,
                                                  platform::ResetLayer::runtime};
}  // namespace
