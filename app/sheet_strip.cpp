/*
 * Builds the spreadsheet window's strip and runs its buttons: the frame toolbar, the tool row, the
 * OK, Cancel and Help picture buttons, and one text button for the top command level. g_strip
 * remembers which level button is on the strip now, so show_level_button rebuilds only on a change
 * and run_strip_command can tell a press of that button from the fixed buttons and the tool row.
 * The Help button resolves a topic from the sheet, then the command's help block, then the
 * command's own number. The state reset at the end clears g_strip.
 */
#include "app/sheet_strip.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "app/command_line.h"
#include "app/toolbar.h"
#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/command_levels.h"
#include "runtime/help_command.h"
#include "runtime/help_file.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/output_options.h"
#include "runtime/table_help.h"
#include "runtime/table_messages.h"
#include "ui/window_table.h"

namespace {

// The help block's key that holds a command's topic number when its flags leave it to the
// block: two '[' bytes.
constexpr int kTopicKey = '[';

// The negative x puts Help kSheetHelpFromRight in from the right edge, while OK and Cancel count
// from the left.
constexpr StripPictureButton kSheetButtons[] = {
    {kSheetOkCommand, "SSOK", kSheetOkX, kMsgSheetOkTip},
    {kSheetCancelCommand, "SSCancel", kSheetCancelX, kMsgSheetCancelTip},
    {kSheetHelpCommand, "SSHelp", -kSheetHelpFromRight, kMsgSheetHelpTip},
};

// The level's button the strip shows now (0: none).
struct SheetStripState {
    // level_text is kept with the id so that a change of only the label still rebuilds the button.
    int level_button = 0;
    std::string level_text;
};

SheetStripState g_strip;

// Where the level's button stands: after the last button of the tool row.
int level_button_x() {
    // The search starts at kSheetToolRowX, so a spreadsheet with no tool buttons puts the level
    // button at 58 + kToolbarGroupMargin; a last button at x 100 with width 24 gives 124 +
    // kToolbarGroupMargin.
    int x = kSheetToolRowX;
    for (const ToolbarButton& b : toolbar_buttons()) {
        if (b.window == platform::kWindowSpreadsheet) x = std::max(x, b.x + b.width);
    }
    return x + kToolbarGroupMargin;
}

}  // namespace

void build_frame_toolbar() {
    if (output_option(kOptionToolbar) == 0) return;
    // Any button already on the frame means its toolbar exists, so a second call adds nothing.
    for (const ToolbarButton& b : toolbar_buttons()) {
        if (b.window == platform::kWindowFrame) return;
    }
    create_toolbar(platform::kWindowFrame, 2, 0, kMsgMainToolbar);
}

void add_strip_picture_buttons(int window, const StripPictureButton* buttons, int count) {
    platform::UiBackend* ui = platform::current_ui();
    if (ui == nullptr) return;
    for (int k = 0; k < count; ++k) {
        const StripPictureButton& s = buttons[k];
        ToolbarBitmap bitmap;
        int width = 0;
        int height = 0;
        // A picture that cannot be loaded drops only its own button; the loop goes on with the
        // next.
        if (load_toolbar_bitmap(s.bitmap, bitmap, &width, &height) != 0) continue;
        platform::ToolButton button;
        button.id = s.id;
        button.x = s.x;
        button.width = width;
        button.height = height;
        button.pixels = std::move(bitmap.pixels);
        const char* tip = msg_text(s.tip);
        button.tooltip = tip != nullptr ? tip : "";
        ui->add_tool_button(window, button);
    }
}

int build_sheet_strip() {
    platform::UiBackend* ui = platform::current_ui();
    if (ui == nullptr || !ui->window_exists(platform::kWindowSpreadsheet)) return -1;
    if (ui->create_tool_strip(platform::kWindowSpreadsheet, kSheetStripHeight) != 0) return -1;
    // The tool row empties the strip before it fills it: the three buttons come after it.
    create_toolbar(platform::kWindowSpreadsheet, kSheetToolRowX, 3, kMsgSheetToolbar);
    add_strip_picture_buttons(platform::kWindowSpreadsheet, kSheetButtons,
                              static_cast<int>(std::size(kSheetButtons)));
    return 0;
}

int show_sheet_command_help() {
    // An unset topic and the no-topic value both refuse; 0 means the topic must be looked up.
    int topic = sheet_help_topic();
    if (topic == kHelpTopicUnset || topic == kNoHelpTopic) return kMsgHelpRefused;
    if (topic == 0) {
        // A command saved by the level (>= 0) takes precedence over the current command.
        const int symbol = saved_level_command() >= 0 ? saved_level_command() : current_command();
        const char* text =
            load_command_help(symbol) >= 0 ? ctable_find_text(kTopicKey, kTopicKey) : nullptr;
        topic = text != nullptr ? std::atoi(text) : 0;
        // A block that names no topic leaves it to the command's own, which every command has.
        if (topic <= 0 && symbol > 0) topic = kCommandHelpTopicBase + symbol;
        if (topic <= 0) return kMsgHelpRefused;
    }
    return show_help(1, topic);
}

void show_level_button() {
    const CommandLevel* level = top_level();
    const bool offered = level != nullptr && level->button_id != 0 && level->button_text[0] != 0;
    const int id = offered ? level->button_id : 0;
    const std::string text = offered ? level->button_text : "";
    // An unchanged id and label leave the strip untouched.
    if (id == g_strip.level_button && text == g_strip.level_text) return;
    platform::UiBackend* ui = platform::current_ui();
    if (ui == nullptr || !ui->window_exists(platform::kWindowSpreadsheet)) return;
    if (g_strip.level_button != 0) {
        ui->remove_tool_button(platform::kWindowSpreadsheet, g_strip.level_button);
    }
    // The state is cleared before the new button is added, so a failed add leaves no button
    // recorded and the next call tries again.
    g_strip = SheetStripState{};
    if (id == 0) return;
    platform::ToolButton button;
    button.id = id;
    button.x = level_button_x();
    button.text = text;
    button.tooltip = text;
    if (ui->add_tool_button(platform::kWindowSpreadsheet, button) != 0) return;
    g_strip.level_button = id;
    g_strip.level_text = text;
}

void run_strip_command(int window, int command) {
    // Command 0 never matches, even when no level button is shown.
    if (window == platform::kWindowSpreadsheet && command != 0 && command == g_strip.level_button) {
        const CommandLevel* level = top_level();
        // A press is ignored if the top level no longer owns that button.
        if (level == nullptr || level->button_id != command) return;
        GridEvent pressed;
        pressed.code = kLevelEventActivate;
        pressed.argument = command;
        // kStopped counts as an ordinary end, not as an error to show.
        if (const int r = run_command_level(pressed); r != 0 && r != kStopped) show_error(r);
        return;
    }
    switch (command) {
        case kSheetOkCommand:
            accept_command_level();
            break;
        case kSheetCancelCommand:
            escape_command_line();
            break;
        case kSheetHelpCommand:
            if (const int r = show_sheet_command_help(); r != 0) show_error(r);
            break;
        default:
            run_toolbar_command(window, command);
            break;
    }
}

namespace {
// Clears the record of the level button when the app layer is reset.
const platform::StateReset sheet_strip_state_reset{"app/sheet_strip", [] { g_strip = {}; },
                                                   platform::ResetLayer::app};
}  // namespace
