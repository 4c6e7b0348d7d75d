/*
 * Drives an editable sheet of the optimisation parameters held in the lens data: numeric rows, one
 * text row for the operand command and On/Off switch rows. Printing walks the row tables and emits
 * labels and cells tagged with command codes. Grid events come back through sheet_dispatch to
 * handlers that look up the row by that code. Numeric and switch entries become command lines run
 * through the sheet's update path, so the parameter commands make the change, while the operand
 * command text is written straight into the parameter record. Edit handlers redraw the sheet
 * unless a command returns a non-zero code.
 */
#include "optimise/optimise_params_sheet.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "lens/lens_data.h"
#include "platform/state_reset.h"
#include "runtime/definitions.h"
#include "runtime/dispatch.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "ui/grid_cells.h"
#include "ui/sheet_kit.h"

namespace {

// The command code sits in the low 12 bits of an event field, and bits above it are masked off
// before lookup, such as the grid kind added to the text cell's hotspot.
constexpr int kItemBits = 0x0fff;
constexpr int kLabelWidth = 34;
constexpr int kTextCellWidth = kOptimiseTextLength;

void print_sheet() {
    print_optimise_params_sheet();
}

struct OptimiseParamsSheetState {
    SheetKit kit{kMsgOptimiseParamsRevertCopy, print_sheet};
};

OptimiseParamsSheetState& optimise_params_sheet_state() {
    static OptimiseParamsSheetState s;
    return s;
}

OptimiseParams* optimise_params_sheet_params() {
    return lens_data().optimise_params;
}

void label(int row) {
    const std::string t = sheet_message_line(kMsgOptimiseParamsLabels, row);
    sheet_text(t.c_str());
    // Pads each label to kLabelWidth columns so that every cell starts in the same column.
    text_spaces(kLabelWidth - static_cast<int>(t.size()));
}

// The numbers in the order of their rows, with the command that sets each.
struct NumberRow {
    int command;
    double OptimiseParams::*field;
};
// Row order matters: a label's line is its position in this table, followed by the text row and
// then kSwitchRows, so the printed rows must match the lines of the label message.
constexpr NumberRow kNumberRows[] = {
    {kCmdOpdfL, &OptimiseParams::damping},
    {kCmdOpdsL, &OptimiseParams::small_damping},
    {kCmdOpdmL, &OptimiseParams::damping_reduction},
    {kCmdOpdiL, &OptimiseParams::derivative_increment},
    {kCmdOpbwL, &OptimiseParams::bound_weight},
    {kCmdOpstL, &OptimiseParams::stop_threshold},
};

struct SwitchRow {
    int command;
    std::uint8_t OptimiseParams::*field;
};
constexpr SwitchRow kSwitchRows[] = {
    {kCmdOpviL, &OptimiseParams::automatic_increments},
    {kCmdOpvdL, &OptimiseParams::variable_damping},
    {kCmdOpssL, &OptimiseParams::sum_of_squares},
};

// Linear search that returns null for codes not in the table, such as the operand command code,
// which callers handle first.
const NumberRow* number_row(int item) {
    for (const NumberRow& r : kNumberRows) {
        if (r.command == item) return &r;
    }
    return nullptr;
}

const SwitchRow* switch_row(int item) {
    for (const SwitchRow& r : kSwitchRows) {
        if (r.command == item) return &r;
    }
    return nullptr;
}

// The command's name as the user types it ("OPDF").
std::string command_word(int command) {
    std::string word = symbol_name(command);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

// Runs a parameter command line with the sheet's update mode (no echo), then shows the sheet
// again.
int run_line(const std::string& line) {
    // A non-zero code from the update skips the redraw and is passed back to the dispatcher.
    if (const int rc = sheet_run_update(line.c_str()); rc != 0) return rc;
    return sheet_rewrite(optimise_params_sheet_state().kit);
}

int number_entered(const GridEvent& event, int item) {
    const NumberRow* row = number_row(item);
    // Only int and double cell values are taken; any other type, an unknown row or a non-finite
    // number just redraws, leaving the parameter unchanged.
    const bool number = event.value_type == kGridValueInt || event.value_type == kGridValueDouble;
    if (row == nullptr || !number) return sheet_rewrite(optimise_params_sheet_state().kit);
    const double value = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    if (!std::isfinite(value)) return sheet_rewrite(optimise_params_sheet_state().kit);
    char text[64];
    // For example, 0.5 entered in the damping row becomes the upper-cased command name, a space
    // and the shortest text for 0.5, run as if typed.
    std::snprintf(text, sizeof text, "%s %s", command_word(row->command).c_str(),
                  shortest_number_text(value));
    return run_line(text);
}

// The operand command cell: the text as "OPOC" takes it (cut to the field's 23 characters).
int operand_command_entered(const GridEvent& event) {
    OptimiseParams* p = optimise_params_sheet_params();
    if (p == nullptr) return sheet_rewrite(optimise_params_sheet_state().kit);
    std::string text = sheet_event_text(event);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.size() > static_cast<std::size_t>(kOptimiseTextLength)) {
        text.resize(kOptimiseTextLength);
    }
    // An empty entry falls back to a fixed default command text instead of leaving the field
    // blank.
    if (text.empty()) text = "*oprds";
    // Zeroing the whole field first clears any tail left by a longer earlier text.
    std::memset(p->operand_command, 0, sizeof p->operand_command);
    std::memcpy(p->operand_command, text.data(), text.size());
    return sheet_rewrite(optimise_params_sheet_state().kit);
}

int edited(const GridEvent& event) {
    const int item = event.field & kItemBits;
    if (item == kCmdOpoc) return operand_command_entered(event);
    return number_entered(event, item);
}

int picked(const GridEvent& event) {
    // first_index is the hotspot index printed for the switch: 1 runs On and any other
    // non-negative index runs Off, while a negative index only redraws.
    const SwitchRow* row = switch_row(event.field & kItemBits);
    if (row == nullptr || event.first_index < 0)
        return sheet_rewrite(optimise_params_sheet_state().kit);
    return run_line(command_word(row->command) + (event.first_index == 1 ? " On" : " Off"));
}

int optimise_params_sheet_cell_text(GridEvent& event) {
    const OptimiseParams* p = optimise_params_sheet_params();
    // Without parameters or a text buffer nothing is filled in. Switch rows get no edit text,
    // since they match neither the operand code nor the number table.
    if (p == nullptr || event.text == nullptr) return 0;
    const int item = event.field & kItemBits;
    if (item == kCmdOpoc) {
        sheet_edit_text(event, p->operand_command);
        return 0;
    }
    if (const NumberRow* row = number_row(item); row != nullptr) {
        sheet_edit_text(event, shortest_number_text(p->*row->field));
    }
    return 0;
}

int optimise_params_sheet_typed(const char* line, const GridEvent&) {
    // Text typed on the sheet is run as a parameter command line, then the sheet is shown again.
    return run_line(line);
}

const SheetEvents kOptimiseParamsSheetEvents{
    .cell_text = optimise_params_sheet_cell_text,
    .edited = edited,
    .activated = picked,
    .typed = optimise_params_sheet_typed,
};

const platform::StateReset optimise_params_sheet_state_reset{
    "optimise/optimise_params_sheet", reset_optimise_params_sheet, platform::ResetLayer::feature};

}  // namespace

int optimise_params_sheet_event(GridEvent& event) {
    return sheet_dispatch(optimise_params_sheet_state().kit, kOptimiseParamsSheetEvents, event);
}

void print_optimise_params_sheet() {
    // The title is set before the null check, so a sheet without parameters shows its title but no
    // rows.
    sheet_set_title(-kHelpTopicOptimiseParamsSheet, kMsgOptimiseParamsTitle);
    const OptimiseParams* p = optimise_params_sheet_params();
    if (p == nullptr) return;
    int row = 0;
    for (const NumberRow& r : kNumberRows) {
        label(row++);
        sheet_number_cell(r.command, 0, p->*r.field);
        text_newline();
    }
    label(row++);
    char text[kTextCellWidth + 1];
    // Left-justified and padded to the cell width; the precision stops reading at
    // kOptimiseTextLength characters even when the field holds no terminator.
    std::snprintf(text, sizeof text, "%-*.*s", kTextCellWidth, kOptimiseTextLength,
                  p->operand_command);
    // The text kind is ORed into the command code here, and edited masks it off with kItemBits to
    // find kCmdOpoc again.
    text_hotspot(kGridKindTextNoCommand | kCmdOpoc, 0);
    sheet_text(text);
    text_newline();
    for (const SwitchRow& r : kSwitchRows) {
        label(row++);
        const std::uint8_t on = p->*r.field;
        // Each switch prints two hotspots, index 0 for Off and 1 for On, with the third argument
        // marking the one that matches the stored byte; picked reads that index back.
        text_hotspot_msg(r.command, 0, on == 0 ? 1 : 0, kMsgOff);
        sheet_text("  ");
        text_hotspot_msg(r.command, 1, on != 0 ? 1 : 0, kMsgOn);
        text_newline();
    }
}

int open_optimise_params_sheet() {
    // Without parameter storage the sheet is not pushed and the out-of-memory message is set
    // instead.
    if (optimise_params_sheet_params() == nullptr) return set_error_msg(kMsgOutOfMemory);
    return sheet_push(optimise_params_sheet_event, kOptimiseParamsRows, kMsgChooseSetting);
}

void reset_optimise_params_sheet() {
    OptimiseParamsSheetState& s = optimise_params_sheet_state();
    // A fresh run holds no copy: the one this sheet counted goes.
    sheet_release_copy(s.kit, 0);
    s = OptimiseParamsSheetState{};
}
