/*
 * Runs the interactive variables sheet: a grid with the optimiser's thickness limits, derivative
 * increment and two toggles in its header, one row per defined variable, and an empty row for
 * adding one. cmd_open_variables_sheet pushes a command level whose events variables_sheet_event
 * hands to sheet_dispatch, which calls the handlers in kVariableSheetEvents. Those handlers edit
 * the variable table or the optimise parameters, then redraw through sheet_rewrite, which prints
 * with print_variables_sheet. One static VariableSheetState holds the open flag, whether the
 * context letter was pushed, and the command cell's text; leaving the sheet and
 * reset_variable_sheet return it to defaults.
 */
#include "optimise/variable_sheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lens/lens_data.h"
#include "optimise/optimise_commands.h"
#include "optimise/optimise_data.h"
#include "optimise/variables.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/dispatch.h"
#include "runtime/level_help.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "runtime/text_case.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/scoped_value.h"
#include "ui/grid_cells.h"
#include "ui/sheet_kit.h"

namespace {

// This command context letter is pushed while the sheet is open, unless it is already current.
constexpr char kVariableContext = 'V';
constexpr int kParamVariableType = 1258;  // the type asked by name
// The command cell prints padded or cut to this many characters.
constexpr int kCommandCellWidth = 40;
constexpr int kTypeWidth = 6;

int variable_sheet_level_rows();

// kit wires the revert message, the printer and the row count into the sheet helper, and is what
// sheet_take_copy and sheet_release_copy work on.
struct VariableSheetState {
    SheetKit kit{.revert_message = kMsgVariablesSheetRevertCopy,
                 .print = print_variables_sheet,
                 .rows = variable_sheet_level_rows};
    bool open = false;  // opened and not yet closed for good
    // This is true only after this sheet's own push of the context letter succeeded, so the letter
    // is pushed at most once per opening.
    bool context_pushed = false;
    std::string command;  // the text of the command cell
};

VariableSheetState& variable_sheet_sheet() {
    static VariableSheetState s;
    return s;
}

OptimiseTables& variable_sheet_tables() {
    return optimise_tables();
}

// highest_variable is -1 when no variable is defined, which gives a count of 0.
int variable_sheet_count() {
    return variable_sheet_tables().highest_variable + 1;
}

OptimiseParams& variable_sheet_params() {
    // The parameter pointer is dereferenced without a check; cmd_open_variables_sheet refuses to
    // open when it is null.
    return *lens_data().optimise_params;
}

int variable_sheet_sheet_rows() {
    // The grid has one row more than there are variables, for adding a new one, and never fewer
    // than 2: no variables gives 2 rows, five gives 6.
    return std::max(2, variable_sheet_count() + 1);
}

int variable_sheet_level_rows() {
    // The command level is pushed with this many rows: the grid rows plus the fixed header rows.
    return variable_sheet_sheet_rows() + kVariableSheetHeaderRows;
}

int variable_sheet_rewrite() {
    return sheet_rewrite(variable_sheet_sheet().kit);
}

void variable_sheet_label(int k) {
    sheet_text(sheet_message_line(kMsgVariablesSheetLabels, k).c_str());
    sheet_text(" ");
}

// An odd number of mirrors on surfaces 1 to s turns the space behind s round.
bool reversed_space(int s) {
    int mirrors = 0;
    // Mirrors on surfaces 3 and 7 give a count of 1 for s = 5, which is reversed, and 2 for s = 8,
    // which is not.
    for (int j = 1; j <= s; ++j) mirrors += surface(j).medium_kind == kMediumMirror ? 1 : 0;
    return mirrors % 2 == 1;
}

// The space behind surface s is air: the medium of s, or for a mirror the one the light comes
// back through.
bool air_space(int s) {
    int j = s;
    while (j > 0 && surface(j).medium_kind == kMediumMirror) --j;
    const int kind = surface(j).medium_kind;
    return kind == kMediumAir || kind == kMediumAirFixed;
}

// The bounds a variable of a new type takes: a thickness before the image those of its space,
// negated and exchanged behind an odd number of mirrors; anything else none.
void new_type_bounds(int type, int s, double* lower, double* upper) {
    *lower = *upper = 0.0;
    if (type != kVarThickness || s >= lens_data().image_surface) return;
    const OptimiseParams& p = variable_sheet_params();
    const bool air = air_space(s);
    double a = air ? p.min_air_thickness : p.min_glass_thickness;
    double b = air ? p.max_air_thickness : p.max_glass_thickness;
    // With air limits 0.1 and 5, a reversed space gets bounds -5 to -0.1, so lower stays below
    // upper.
    if (reversed_space(s)) {
        const double t = a;
        a = -b;
        b = -t;
    }
    *lower = a;
    *upper = b;
}

// The surface of a row's variable; a new row takes the surface of the last variable.
int row_surface(int row) {
    const OptimiseTables& t = variable_sheet_tables();
    if (row >= 0 && row < variable_sheet_count()) return t.variables[row].surface;
    // With no variables, a new row starts on surface 1.
    return variable_sheet_count() > 0 ? t.variables[variable_sheet_count() - 1].surface : 1;
}

// A type name variable_sheet_typed into row's type cell: the type of the variable-type list it
// names.
int type_entered(int row, const char* variable_sheet_typed) {
    std::string name = trimmed(variable_sheet_typed);
    // The name is upper-cased before it is matched against the list's words.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // row may be the empty row at index count; any row further out just redraws.
    if (row < 0 || row > variable_sheet_count()) return variable_sheet_rewrite();
    if (name.empty()) return variable_sheet_rewrite();
    select_table_value_list(kListVariableTypes);
    const int listed = value_list_count();
    clear_value_list();
    // An empty type list is its own error and is checked before any matching.
    if (listed == 0) return kMsgVariableTypesEmpty;
    int entry = -1;
    const char* value = match_word_in_list(kListVariableTypes, name.c_str(), &entry);
    if (value == nullptr) return kMsgVariableTypeUnknown;
    // The matched entry's value is the numeric variable code, which is then split into kind and
    // item.
    const int type = std::atoi(value);
    OptimiseTables& t = variable_sheet_tables();
    int kind = 0;
    int item = 0;
    split_variable_code(type, &kind, &item);
    // The entry is refused when the row's surface cannot take this kind, and the surface number
    // goes into the message.
    if (!variable_type_offered(kind, row_surface(row))) {
        return set_error_msg(kMsgVariableTypeNotOffered, row_surface(row));
    }
    // Typing into the empty row defines a new variable on the last variable's surface, with that
    // kind's default bounds, damping 1 and increment 0.
    if (row == variable_sheet_count()) {
        const int s = row_surface(row);
        double lower = 0.0;
        double upper = 0.0;
        new_type_bounds(kind, s, &lower, &upper);
        const int rc = define_variable(3, row, s, 0, type, lower, upper, 1.0, 0.0, false);
        return rc != 0 ? rc : variable_sheet_rewrite();
    }
    const Variable v = t.variables[row];
    // The same kind and item changes nothing, so the old bounds survive.
    if (kind == v.type && item == v.item) return variable_sheet_rewrite();
    double lower = 0.0;
    double upper = 0.0;
    // Bounds restart from the new kind's defaults, while surface, configuration and damping weight
    // are kept.
    new_type_bounds(kind, v.surface, &lower, &upper);
    // The old type's automatic increment does not fit the new type: it is chosen again. An
    // increment set to be kept (negative) stays.
    const double increment = v.increment < 0.0 ? v.increment : 0.0;
    const int rc = define_variable(0, row, v.surface, v.configuration, type, lower, upper,
                                   v.damping_weight, increment, false);
    return rc != 0 ? rc : variable_sheet_rewrite();
}

// A surface variable_sheet_typed into row's surface cell: the variable moves there, its type kept.
int surface_entered(int row, int s) {
    const int image = lens_data().image_surface;
    // Any surface from 0 to the image surface inclusive is accepted.
    if (s < 0 || s > image) return set_error_msg(kMsgVariableSurfaceRange, image);
    const Variable v = variable_sheet_tables().variables[row];
    if (s == v.surface) return variable_sheet_rewrite();
    // Redefining the row keeps its type, bounds, damping and increment; only the surface changes.
    const int rc = define_variable(0, row, s, v.configuration, v.type, v.lower, v.upper,
                                   v.damping_weight, v.increment, false);
    return rc != 0 ? rc : variable_sheet_rewrite();
}

int configuration_entered(int row, int c) {
    // At least one configuration is assumed, so with a count of 0 the accepted range is 0 to 1.
    const int configurations = std::max(1, lens_data().configuration_count);
    if (c < 0 || c > configurations) {
        return set_error_msg(kMsgVariableConfigurationRange, configurations);
    }
    variable_sheet_tables().variables[row].configuration = static_cast<std::int16_t>(c);
    // The table is kept in order, so the direct write is followed by a re-sort.
    sort_variables();
    return variable_sheet_rewrite();
}

// A value variable_sheet_typed into a header cell: the field it shows.
int header_value_entered(int item, double v) {
    OptimiseParams& p = variable_sheet_params();
    switch (item) {
        case kCmdOmnaL:
            p.min_air_thickness = v;
            break;
        case kCmdOmxaL:
            p.max_air_thickness = v;
            break;
        case kCmdOmngL:
            p.min_glass_thickness = v;
            break;
        case kCmdOmxgL:
            p.max_glass_thickness = v;
            break;
        case kCmdOpdiL: {
            const double before = p.derivative_increment;
            p.derivative_increment = v;
            // Only a change from 0 to non-zero calls fill_zero_increments.
            if (before == 0.0 && v != 0.0) fill_zero_increments();
            break;
        }
        default:
            // Other header items in the accepted range are ignored but still redraw.
            break;
    }
    return variable_sheet_rewrite();
}

// The command cell: its text runs as a variable_sheet_typed line would.
int command_entered(const char* variable_sheet_typed) {
    const std::string text = trimmed(variable_sheet_typed);
    // The text is kept even when the command fails, so the cell shows it again.
    variable_sheet_sheet().command = text;
    if (text.empty()) return variable_sheet_rewrite();
    const int rc = run_command_string(text.c_str(), 0);
    if (rc != 0) return set_error_msg(kMsgSheetCommandFailed, text.c_str());
    // A command that ended every level has closed the sheet, so there is nothing left to redraw.
    if (level_count() == 0) return 0;
    return variable_sheet_rewrite();
}

int variable_sheet_value_entered(const GridEvent& event) {
    const int item = grid_entry_field(event.field);
    const int row = event.first_index;
    // The command and type cells carry text, so they are handled before the numeric check.
    if (item == kVariableCellCommand) return command_entered(sheet_event_text(event));
    if (item == kVariableCellType) return type_entered(row, sheet_event_text(event));
    const bool number = event.value_type == kGridValueInt || event.value_type == kGridValueDouble;
    const double v = event.value_type == kGridValueInt ? event.value.i : event.value.d;
    // Non-numeric or non-finite input is dropped, and the redraw shows the stored value again.
    if (!number || !std::isfinite(v)) return variable_sheet_rewrite();
    // Header cells are checked before the row test because they are not variable rows.
    if (item >= kCmdOpdfL && item <= kCmdOpssL) return header_value_entered(item, v);
    if (row < 0 || row >= variable_sheet_count()) return variable_sheet_rewrite();
    switch (item) {
        case kVariableCellValue:
        case kVariableCellLower:
        case kVariableCellUpper:
        case kVariableCellDamping:
        case kVariableCellIncrement: {
            const int rc = set_variable_attribute(row, item, v);
            return rc != 0 ? rc : variable_sheet_rewrite();
        }
        case kVariableCellSurface:
            // Whole-number cells are rounded, so 2.6 becomes 3.
            return surface_entered(row, static_cast<int>(std::lround(v)));
        case kVariableCellConfiguration:
            return configuration_entered(row, static_cast<int>(std::lround(v)));
        default:
            return variable_sheet_rewrite();
    }
}

// The type asked for on the command line, with the variable command's list of types.
int ask_type(int row) {
    ArgCell cell{};
    // The list offers what the row's surface can vary.
    const ScopedValue<int> filter(variable_sheet_tables().type_filter_surface, row_surface(row));
    // The filter stays set until the function returns, through type_entered as well.
    if (const int rc = prompt_param(kParamVariableType, &cell); rc != 0) return rc;
    std::string name;
    if (cell.type == kArgChar && cell.text_length > 0 && cell.value.text != nullptr) {
        name = cell.value.text;
    } else if (cell.type == kArgInt) {
        // An answer variable_sheet_picked from the list arrives as its entry number in the offered
        // list.
        const std::vector<int> offered = offered_variable_type_entries();
        const int picked_entry =
            cell.value.i >= 0 && cell.value.i < static_cast<int>(offered.size())
                ? offered[static_cast<std::size_t>(cell.value.i)]
                : -1;
        select_table_value_list(kListVariableTypes);
        const char* first = value_list_first(picked_entry);
        if (first != nullptr) name = list_entry_word(first);
        clear_value_list();
        // An index outside the offered list, or an entry without a word, is an unknown type. Any
        // other answer type leaves the name empty, which type_entered treats as no change.
        if (name.empty()) return kMsgVariableTypeUnknown;
    }
    return type_entered(row, name.c_str());
}

int variable_sheet_picked(const GridEvent& event) {
    const int item = grid_entry_field(event.field);
    OptimiseParams& p = variable_sheet_params();
    switch (item) {
        case kCmdOpvdL:
            // The On hotspot has index 1 and Off has index 0, as toggles draws them.
            p.variable_damping = event.first_index == 1 ? 1 : 0;
            return variable_sheet_rewrite();
        case kCmdOpviL:
            p.automatic_increments = event.first_index == 1 ? 1 : 0;
            return variable_sheet_rewrite();
        case kVariableCellVaryCurvatures:
        case kVariableCellVaryThicknesses:
        case kVariableCellVaryAirSpaces: {
            const char* lines[] = {"vary CV", "vary TH", "vary AIR"};
            // This indexing relies on the three button items being consecutive and in this order.
            const char* line = lines[item - kVariableCellVaryCurvatures];
            if (run_command_string(line, 0) != 0)
                return set_error_msg(kMsgSheetCommandFailed, line);
            return variable_sheet_rewrite();
        }
        case kVariableCellType:
            // The type cell of the empty row at index count may be picked as well.
            if (event.first_index < 0 || event.first_index > variable_sheet_count())
                return variable_sheet_rewrite();
            return ask_type(event.first_index);
        default:
            return variable_sheet_rewrite();
    }
}

int variable_sheet_cell_text(GridEvent& event) {
    const int item = grid_entry_field(event.field);
    const int row = event.first_index;
    // With no text buffer in the event there is nothing to fill.
    if (event.text == nullptr) return 0;
    char text[64] = "";
    const OptimiseParams& p = variable_sheet_params();
    auto number = [&](double v) {
        std::snprintf(text, sizeof text, "%s", shortest_number_text(v));
    };
    switch (item) {
        case kCmdOmnaL:
            number(p.min_air_thickness);
            break;
        case kCmdOmxaL:
            number(p.max_air_thickness);
            break;
        case kCmdOmngL:
            number(p.min_glass_thickness);
            break;
        case kCmdOmxgL:
            number(p.max_glass_thickness);
            break;
        case kCmdOpdiL:
            number(p.derivative_increment);
            break;
        case kVariableCellCommand:
            std::snprintf(text, sizeof text, "%s", variable_sheet_sheet().command.c_str());
            break;
        default: {
            // Row fields exist only for defined variables; other cells leave the edit text
            // untouched.
            if (row < 0 || row >= variable_sheet_count()) return 0;
            const Variable& v = variable_sheet_tables().variables[row];
            switch (item) {
                case kVariableCellValue:
                    number(get_variable_value(v.type, v.surface, v.item));
                    break;
                case kVariableCellLower:
                    number(v.lower);
                    break;
                case kVariableCellUpper:
                    number(v.upper);
                    break;
                case kVariableCellDamping:
                    number(v.damping_weight);
                    break;
                case kVariableCellIncrement:
                    number(v.increment);
                    break;
                case kVariableCellType:
                    std::snprintf(text, sizeof text, "%s", v.type_name);
                    break;
                case kVariableCellSurface:
                    std::snprintf(text, sizeof text, "%d", v.surface);
                    break;
                case kVariableCellConfiguration:
                    std::snprintf(text, sizeof text, "%d", v.configuration);
                    break;
                default:
                    return 0;
            }
        }
    }
    sheet_edit_text(event, text);
    return 0;
}

int variable_sheet_typed(const char* text, const GridEvent&) {
    const int rc = run_command_string(text, 0);
    // On failure, or when the command closed every level, the return code is passed on without a
    // redraw.
    if (rc != 0 || level_count() == 0) return rc;
    return variable_sheet_rewrite();
}

int variable_sheet_shown() {
    VariableSheetState& s = variable_sheet_sheet();
    // The variable table is allocated before the copy used for reverting is taken.
    if (const int rc = allocate_variable_table(); rc != 0) return rc;
    sheet_take_copy(s.kit);
    s.kit.kept = false;
    s.kit.shown = true;
    s.open = true;
    set_state_flag(kFlagVariablesLevel);
    set_state_flag(kFlagLevelChanges);
    // The letter is pushed only when a different one is current, and context_pushed records
    // success so that reopening does not push it again.
    if (!s.context_pushed && command_context_letter() != kVariableContext) {
        s.context_pushed = push_command_context(kVariableContext) == 0;
    }
    set_level_header_rows(kVariableSheetHeaderRows, 0, 0);
    return variable_sheet_rewrite();
}

void variable_sheet_leaving(int) {
    VariableSheetState& s = variable_sheet_sheet();
    // Only an open sheet runs the leave step, but the state is cleared either way.
    if (s.open) {
        // Leaving variable entry stores the values, sorts the variables, sets the lens up and
        // takes the context letter V off.
        leave_entry_mode(kCmdEndV, false);
        status_msg(kMsgVariablesSheetClosed);
    }
    s.open = false;
    s.context_pushed = false;
    s.command.clear();
}

void toggles(int item, std::uint8_t on) {
    // Off is hotspot 0 and On is hotspot 1; the one matching on is passed 1 and the other 0.
    text_hotspot_msg(item, 0, on == 0 ? 1 : 0, kMsgOff);
    sheet_text(" ");
    text_hotspot_msg(item, 1, on != 0 ? 1 : 0, kMsgOn);
}

void int_cell(int item, int row, int value) {
    sheet_int_cell(item, row, value, 4);
}

// Wires the sheet's handlers into sheet_dispatch: opening, leaving, the edit text of a cell,
// edits, activations and typed lines.
const SheetEvents kVariableSheetEvents{
    .opening = variable_sheet_shown,
    .opens_itself = true,
    .leaving = variable_sheet_leaving,
    .cell_text = variable_sheet_cell_text,
    .edited = variable_sheet_value_entered,
    .activated = variable_sheet_picked,
    .typed = variable_sheet_typed,
    .quiet_otherwise = true,
};

// Registers reset_variable_sheet with the state resets at the feature layer.
const platform::StateReset variable_sheet_state_reset{
    "optimise/variable_sheet", reset_variable_sheet, platform::ResetLayer::feature};

}  // namespace

int cmd_open_variables_sheet() {
    if (variable_sheet_sheet().open) return 0;  // one variables variable_sheet_sheet at a time
    // The parameter block must exist, because every header cell and every default bound reads it.
    if (lens_data().optimise_params == nullptr) return set_error_msg(kMsgOutOfMemory);
    if (const int rc = allocate_variable_table(); rc != 0) return rc;
    // An argument of 1 clears the table first: every variable is reset and highest_variable and
    // sorted_head go to -1, so the sheet starts with only the empty row.
    if (arg_int(0) == 1) {
        OptimiseTables& t = variable_sheet_tables();
        for (Variable& v : t.variables) v = Variable{};
        t.highest_variable = -1;
        t.sorted_head = -1;
    }
    // The level's events go to variables_sheet_event, and its row count matches
    // variable_sheet_level_rows.
    const int rc = push_command_level(variables_sheet_event,
                                      variable_sheet_sheet_rows() + kVariableSheetHeaderRows, 1);
    if (rc != 0) return rc;
    status_msg(kMsgVariablesSheetStatus);
    return 0;
}

void print_variables_sheet() {
    sheet_set_title(-kHelpTopicVariablesSheet, kMsgVariablesHeading);
    const OptimiseParams& p = variable_sheet_params();
    variable_sheet_label(0);
    sheet_number_cell(kCmdOmnaL, 0, p.min_air_thickness);
    sheet_text(" ");
    variable_sheet_label(1);
    sheet_number_cell(kCmdOmxaL, 0, p.max_air_thickness);
    text_newline();
    variable_sheet_label(2);
    sheet_number_cell(kCmdOmngL, 0, p.min_glass_thickness);
    sheet_text(" ");
    variable_sheet_label(3);
    sheet_number_cell(kCmdOmxgL, 0, p.max_glass_thickness);
    text_newline();
    variable_sheet_label(4);
    sheet_number_cell(kCmdOpdiL, 0, p.derivative_increment);
    sheet_text("  ");
    variable_sheet_label(5);
    toggles(kCmdOpvdL, p.variable_damping);
    sheet_text("  ");
    variable_sheet_label(6);
    toggles(kCmdOpviL, p.automatic_increments);
    text_newline();
    for (int k = 0; k < 3; ++k) {
        text_hotspot(kGridKindButton | (kVariableCellVaryCurvatures + k), 0);
        sheet_text(sheet_message_line(kMsgVaryClassButtons, k).c_str());
        sheet_text("  ");
    }
    variable_sheet_label(7);
    // The command cell is padded or cut to exactly kCommandCellWidth characters, so its hotspot
    // keeps a fixed width.
    char command[kCommandCellWidth + 1];
    std::snprintf(command, sizeof command, "%-*.*s", kCommandCellWidth, kCommandCellWidth,
                  variable_sheet_sheet().command.c_str());
    text_hotspot(kGridKindTextNoCommand | kVariableCellCommand, 0);
    sheet_text(command);
    text_newline();
    sheet_label(kMsgVariablesColumns);
    text_newline();
    const OptimiseTables& t = variable_sheet_tables();
    const int rows = variable_sheet_sheet_rows();
    char text[32];
    for (int i = 0; i < rows; ++i) {
        text_hotspot(kGridKindRowSelector, i);
        // Row labels count from 1, so index 0 shows "V 1".
        std::snprintf(text, sizeof text, "V %-2d", i + 1);
        sheet_text(text);
        // Past the variables, only the row at index count gets an empty type cell for adding one;
        // with no variables, the second row prints its label only.
        if (i >= variable_sheet_count()) {
            if (i == variable_sheet_count()) {
                sheet_text("         ");
                std::snprintf(text, sizeof text, "%-*s", kTypeWidth, "");
                text_hotspot(kGridKindSelectableText | kVariableCellType, i);
                sheet_text(text);
            }
            text_newline();
            continue;
        }
        const Variable& v = t.variables[i];
        int_cell(kVariableCellSurface, i, v.surface);
        int_cell(kVariableCellConfiguration, i, v.configuration);
        sheet_text(" ");
        std::snprintf(text, sizeof text, "%-*s", kTypeWidth, v.type_name);
        text_hotspot(kGridKindSelectableText | kVariableCellType, i);
        sheet_text(text);
        sheet_number_cell(kVariableCellLower, i, v.lower);
        sheet_text(" ");
        sheet_number_cell(kVariableCellUpper, i, v.upper);
        sheet_text(" ");
        sheet_number_cell(kVariableCellDamping, i, v.damping_weight);
        sheet_text(" ");
        sheet_number_cell(kVariableCellIncrement, i, v.increment);
        sheet_text(" ");
        // The value column is read through get_variable_value on each print instead of being
        // stored in the row.
        sheet_number_cell(kVariableCellValue, i, get_variable_value(v.type, v.surface, v.item));
        text_newline();
    }
}

int variables_sheet_event(GridEvent& event) {
    return sheet_dispatch(variable_sheet_sheet().kit, kVariableSheetEvents, event);
}

void reset_variable_sheet() {
    VariableSheetState& s = variable_sheet_sheet();
    sheet_release_copy(s.kit, 0);
    // Releases the kept copy, then replaces the whole state with defaults: not open, no context
    // pushed, empty command.
    s = VariableSheetState{};
}
