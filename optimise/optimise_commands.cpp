/*
 * Implements the optimiser's operand and variable commands: opening and closing their entry
 * levels, defining, editing, deleting and showing single entries, and listing them. cmd_operands
 * and cmd_variables open a level by setting state flags and pushing an 'O' or 'V' command context.
 * END goes through end_leaves_level or leave_entry_mode, which compiles the operand chain or
 * stores and sorts the variables before popping that context. Single entries go through
 * cmd_define_operand and cmd_define_variable. Listings with values run compute_error_function
 * first and report each operand's share of the error.
 */
#include "optimise/optimise_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "kpl/kpl_sysvars.h"
#include "lens/lens_data.h"
#include "optimise/auto_focus.h"
#include "optimise/damped_least_squares.h"
#include "optimise/error_function.h"
#include "optimise/operands.h"
#include "optimise/optimise_data.h"
#include "optimise/tolerance_results.h"
#include "optimise/variables.h"
#include "optimise/vary_commands.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/command_levels.h"
#include "runtime/command_text.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "trace/lens_setup.h"

namespace {

// Index under which install_optimise_handlers binds the operand results array.
constexpr int kSysVarOperandResults = 44;
constexpr int kParamOperandText = 304;  // the new text of an operand, offered as the old one
// Width the "O n "text"" head is padded to: the first for definition listings, the second for
// value listings, whose text is cut first.
constexpr int kDefinitionColumn = 46;
constexpr int kValuesColumn = 27;
// Text longer than 27 characters is cut to 24 plus "...", keeping the 27-character width; a
// 30-character definition shows its first 24 characters and the dots.
constexpr std::size_t kShownTextLength = 27;
constexpr std::size_t kCutTextLength = 24;

void heading(int message) {
    print_msg(message);
    text_newline();
}

void number_cell(double v) {
    text_out(" ");
    text_number(v);
}

// The 1-based range of arguments first and last, clipped to count; none means all.
void range_of(int first, int last, int count, int* from, int* to) {
    *from = 0;
    *to = count - 1;
    if (first > 0) *from = first - 1;
    if (last > 0) *to = std::min(last - 1, count - 1);
    if (first > 0 && last == 0) *to = count - 1;
}

// Sum-of-squares mode is read from the lens's optimise parameters; without them the root form
// applies.
bool optimise_commands_sum_of_squares() {
    const OptimiseParams* p = lens_data().optimise_params;
    return p != nullptr && p->sum_of_squares != 0;
}

// True when operand i's second side is a < or > comparison.
bool optimise_commands_is_inequality(int i) {
    const OperandToken& right = optimise_tables().tokens[2 * i + 1];
    return right.kind != kTokenEmpty && (right.op == kOpLess || right.op == kOpGreater);
}

// An operand's share of the minimisation error, in per cent.
double operand_share(int i) {
    const OptimiseTables& t = optimise_tables();
    const Operand& o = t.operands[i];
    if (o.mode == kOperandConstraint) return 0.0;
    const double w = operand_weight(i);
    const ErrorFunction& e = t.error;
    // The denominator follows how the error was formed: in root mode the minimisation error is
    // multiplied by its weight total. With weight 1, value 2 and a denominator of 16, the share is
    // 25. Constraints, non-positive weights and a near-zero denominator give 0.
    const double denominator = optimise_commands_sum_of_squares()
                                   ? e.minimisation
                                   : e.minimisation_weights * e.minimisation;
    if (w <= 0.0 || denominator <= kOptimiseZero) return 0.0;
    return 100.0 * w * o.value * o.value / denominator;
}

void share_cell(double share) {
    // A zero share prints as a dash unless the print-zero setting is on.
    if (share == 0.0 && get_setting_flag(kSetPrintZero) == 0) {
        text_out("   -- ");
    } else {
        text_printf("%6.2f", share);
    }
}

// Prints one listing line: number and quoted text padded to a fixed column; then C and the target
// for a constraint, or M and weight_shown otherwise; then the label; and, with values, the current
// value and share_shown. Weight and share are passed in so a group end can show its group's
// totals.
void print_operand_line(int i, bool values, double weight_shown, double share_shown) {
    const OptimiseTables& t = optimise_tables();
    const Operand& o = t.operands[i];
    std::string definition = operand_to_text(i);
    if (values && definition.size() > kShownTextLength) {
        definition = definition.substr(0, kCutTextLength) + "...";
    }
    char head[80];
    std::snprintf(head, sizeof head, "O %-4d \"%s\"", i + 1, definition.c_str());
    std::string line = head;
    const std::size_t column = values ? kValuesColumn : kDefinitionColumn;
    if (line.size() < column) line.append(column - line.size(), ' ');
    text_out(line.c_str());
    text_out(o.mode == kOperandConstraint ? " C" : " M");
    number_cell(o.mode == kOperandConstraint ? o.target : weight_shown);
    text_printf(" %-10s", o.label);
    if (values) {
        number_cell(o.value);
        text_out(" ");
        share_cell(share_shown);
    }
    text_newline();
}

// Modes 2 and 3 list values, mode 2 in short form; other modes list definitions only.
// compute_error_function refreshes the values before anything is printed.
void list_operands(int mode, int first, int last) {
    OptimiseTables& t = optimise_tables();
    heading(kMsgOperandsHeading);
    if (t.operand_count == 0) {
        heading(kMsgNoOperandsListed);
        return;
    }
    const bool values = mode == 2 || mode == 3;
    const bool short_form = mode == 2;
    if (values) {
        compute_error_function(0);
        heading(kMsgOperandsValueColumns);
    } else {
        heading(kMsgOperandsColumns);
    }
    int from = 0;
    int to = 0;
    range_of(first, last, t.operand_count, &from, &to);
    bool in_group = false;
    double group_weight = 0.0;
    double group_share = 0.0;
    for (int i = from; i <= to; ++i) {
        const Operand& o = t.operands[i];
        const OperandToken& left = t.tokens[2 * i];
        const double share = values ? operand_share(i) : 0.0;
        // Totals start at a group start and appear on the group end's line: the summed weights of
        // minimise members and the summed shares. Only members inside the listed range are
        // counted.
        if (left.kind == kTokenGroupStart) {
            in_group = true;
            group_weight = group_share = 0.0;
            print_operand_line(i, values, o.weight, 0.0);
            continue;
        }
        if (left.kind == kTokenGroupEnd) {
            in_group = false;
            print_operand_line(i, values, group_weight, group_share);
            continue;
        }
        if (in_group) {
            group_weight += o.mode == kOperandMinimise ? o.weight : 0.0;
            group_share += share;
            // The short form shows a group only through its start and end lines.
            if (short_form) continue;
        }
        // The short form also hides operands whose label begins with an underscore, unless they
        // are inequalities with a non-zero, that is unmet, value.
        if (short_form && o.label[0] == '_' &&
            !(optimise_commands_is_inequality(i) && o.value != 0.0))
            continue;
        print_operand_line(i, values, o.weight, share);
    }
    if (!values) return;
    if (t.error.has_bounds && t.error.bound_violated) {
        print_msg(kMsgBoundsViolated);
        // Each variable whose bound_state is -1 is named as V with its 1-based number.
        for (int i = 0; i <= t.highest_variable; ++i) {
            if (t.variables[i].bound_state == -1) text_printf(" %c%d ", 'V', i + 1);
        }
        text_newline();
    }
    // The error is shown as the sum itself or, in root mode, as its square root, with negative
    // sums read as 0.
    if (optimise_commands_sum_of_squares()) {
        print_msg(kMsgSumOfSquaresError);
        number_cell(t.error.minimisation);
    } else {
        print_msg(kMsgRootError);
        number_cell(std::sqrt(std::max(0.0, t.error.minimisation)));
    }
    text_newline();
}

// Mode 2 lists steps under its own heading, without the column heading, and passes 0 to
// print_variable_line; other modes pass -1. Only the headings print when no variable is defined.
void list_variables(int mode, int first, int last) {
    const OptimiseTables& t = optimise_tables();
    if (mode == 2) {
        heading(kMsgVariableStepsHeading);
    } else {
        heading(kMsgVariablesHeading);
    }
    if (t.highest_variable < 0) {
        heading(kMsgNoVariablesListed);
        return;
    }
    if (mode != 2) heading(kMsgVariablesColumns);
    int from = 0;
    int to = 0;
    range_of(first, last, t.highest_variable + 1, &from, &to);
    for (int i = from; i <= to; ++i) print_variable_line(i, mode == 2 ? 0 : -1);
}

}  // namespace

// Ends operand entry for kCmdEndO and variable entry for any other command. For operands, the
// chain is compiled at once and tolerance data is told of the change. For variables, values are
// stored and sorted, tolerance data is told and the lens is set up again. Each context is popped
// only when its top letter is the one that level pushed.
void leave_entry_mode(int command, bool show) {
    OptimiseTables& t = optimise_tables();
    if (command == kCmdEndO) {
        compile_operand_chain();
        tolerance_operands_changed();
        clear_state_flag(kFlagOperandsLevel);
        if (command_context_letter() == 'O') pop_command_context();
    } else {
        store_variable_values();
        sort_variables();
        tolerance_variables_changed();
        lens_setup(0);
        clear_state_flag(kFlagVariablesLevel);
        if (command_context_letter() == 'V') pop_command_context();
    }
    clear_state_flag(kFlagLevelChanges);
    update_optimise_menu_state();
    (void)show;
    (void)t;
}

// END run in a level (a line of a script entry run in a sheet) is the level's way out, as END
// typed there is: ending the entry mode the operand or variable sheet began would take the
// sheet's own context away and leave the sheet open. A lens file read meanwhile has its own END.
bool end_leaves_level() {
    // Returns true when it has handled END, so the caller skips leave_entry_mode; with no level
    // open, or while a lens file is being read, it returns false.
    if (level_count() == 0 || lens_flags().reading_lens_file != 0) return false;
    leave_top_level_by_end(false);
    return true;
}

// Arguments are: 0 the 1-based operand number, 1 the action, 2 the text, 3 the constraint flag, 4
// the weight (a constraint's target), 5 the label.
int cmd_define_operand() {
    const int rc_alloc = allocate_operand_table();
    if (rc_alloc != 0) return rc_alloc;
    OptimiseTables& t = optimise_tables();
    const int number = arg_int(0) - 1;
    const int action = arg_int(1);
    const std::string text = arg_string(2);
    const bool constraint = arg_int(3) != 0;
    const double weight = arg_double(4);
    const std::string label = arg_string(5);
    switch (action) {
        case 0:
        case kOperandActionIns: {
            const bool before_end = action == kOperandActionIns && number < t.operand_count;
            // A constraint is stored with weight 0, and its typed value is then moved to target.
            const int rc = store_operand(action, number, text.c_str(), constraint ? 0.0 : weight,
                                         label.c_str());
            if (rc != 0) return rc;
            // This is the entry store_operand filled, since a number past the end was clamped to
            // the new last position: with 3 operands, O 9 is stored at position 3.
            const int at = std::min(number, t.operand_count - 1);
            if (constraint) {
                // A constraint's line carries its target: a saved constraint reopens as one.
                t.operands[at].mode = kOperandConstraint;
                t.operands[at].weight = 0.0;
                t.operands[at].target = weight;
            }
            if (before_end) {
                print_msg(kMsgInsertedBefore);
                text_newline();
            }
            return 0;
        }
        case kOperandActionDel: {
            const int rc = delete_operand(number);
            if (rc != 0) return rc;
            text_printf("%c %-2d ", 'O', number + 1);
            heading(kMsgEntryDeleted);
            return 0;
        }
        case kOperandActionSho:
            if (number < 0 || number >= t.operand_count) return kMsgNoSuchOperand;
            print_operand_line(number, false, t.operands[number].weight, 0.0);
            return 0;
        case kOperandActionWgt:
        case kOperandActionLab: {
            if (number < 0 || number >= t.operand_count) return kMsgNoSuchOperand;
            // Without its value the line would set a weight or a label nobody typed.
            const ArgCell* value = arg_cell(action == kOperandActionWgt ? 4 : 5);
            if (value == nullptr || value->status != kArgGiven) {
                return set_error_msg(kMsgOperandValueMissing, number + 1,
                                     action == kOperandActionWgt ? "WGT" : "LAB");
            }
            Operand& o = t.operands[number];
            const int kind = t.tokens[2 * number].kind;
            if (action == kOperandActionWgt) {
                // Group markers keep weight 0 here, as in store_operand.
                o.weight = (kind == kTokenGroupStart || kind == kTokenGroupEnd) ? 0.0 : weight;
            } else {
                std::snprintf(o.label, sizeof o.label, "%s", label.c_str());
                o.value = o.previous = 0.0;
            }
            print_msg(kMsgEntryChanged);
            text_newline();
            print_operand_line(number, false, o.weight, 0.0);
            return 0;
        }
        // Replaces only the text; weight, label and mode stay. An answer that is not text becomes
        // an empty string, which parse_operand rejects as a syntax error.
        case kOperandActionExp: {
            if (number < 0 || number >= t.operand_count) return kMsgNoSuchOperand;
            std::string changed = text;
            const ArgCell* given = arg_cell(2);
            if (given == nullptr || given->status != kArgGiven) {
                // Asked for on the command line, the old text offered as the answer.
                set_setting_text(kSetOperandText, operand_to_text(number).c_str(), 0);
                ArgCell cell{};
                if (const int rc = prompt_param(kParamOperandText, &cell); rc != 0) return rc;
                changed =
                    cell.type == kArgChar && cell.value.text != nullptr ? cell.value.text : "";
            }
            OperandToken left;
            OperandToken right;
            // Parsed at the operand's own position, so references may still name only earlier
            // operands.
            const int rc = parse_operand(number, &left, &right, changed.c_str());
            if (rc != 0) return rc;
            t.tokens[2 * number] = left;
            t.tokens[2 * number + 1] = right;
            if (left.kind == kTokenGroupStart || left.kind == kTokenGroupEnd) {
                t.operands[number].weight = 0.0;
            }
            t.chain_compiled = false;
            print_msg(kMsgEntryChanged);
            text_newline();
            return 0;
        }
        default:
            return kMsgOperandSyntax;
    }
}

// Mode 0 opens operand entry and mode 1 deletes every operand first; any other mode lists, with
// arguments 1 and 2 as the range. Opening entry clears results_exist, which cmd_variables mode 2
// requires before listing steps.
int cmd_operands() {
    if (current_command() == kCmdEndO) {
        if (end_leaves_level()) return 0;
        leave_entry_mode(kCmdEndO, true);
        return 0;
    }
    const int rc = allocate_operand_table();
    if (rc != 0) return rc;
    OptimiseTables& t = optimise_tables();
    const int mode = arg_int(0);
    if (mode == 0 || mode == 1) {
        if (mode == 1) {
            for (int i = 0; i < t.operand_count; ++i) {
                t.operands[i] = Operand{};
                t.tokens[2 * i] = OperandToken{};
                t.tokens[2 * i + 1] = OperandToken{};
            }
            t.operand_count = 0;
            t.chain_compiled = false;
            heading(kMsgOperandsDeleted);
        } else {
            heading(kMsgOperandEntry);
        }
        set_state_flag(kFlagOperandsLevel);
        set_state_flag(kFlagLevelChanges);
        push_command_context('O');
        t.results_exist = false;
        // A lens file's section is read, not entered by the user: no entry status to show.
        if (lens_flags().reading_lens_file == 0) status_msg(kMsgOperandEntryStatus);
        return 0;
    }
    list_operands(mode, arg_int(1), arg_int(2));
    return 0;
}

int cmd_define_variable() {
    const int rc_alloc = allocate_variable_table();
    if (rc_alloc != 0) return rc_alloc;
    const int number = arg_int(0) - 1;
    const int action = arg_int(1);
    switch (action) {
        case 0:
        case kVariableActionIns:
            // Insert and define pass arguments 2 to 8 and the output setting to define_variable.
            return define_variable(action, number, arg_int(2), arg_int(3), arg_int(4),
                                   arg_double(5), arg_double(6), arg_double(7), arg_double(8),
                                   get_setting_flag(kSetOutputOn) != 0);
        case kVariableActionDel: {
            const int rc = delete_variable(number);
            if (rc != 0) return rc;
            text_printf("%c %-2d ", 'V', number + 1);
            heading(kMsgEntryDeleted);
            return 0;
        }
        case kVariableActionSho:
            if (number < 0 || number > optimise_tables().highest_variable) {
                return kMsgNoSuchVariable;
            }
            print_variable_line(number, -1);
            return 0;
        default: {
            // Each attribute takes the value typed in its own place.
            const int place[] = {9, 5, 6, 7, 8};
            if (action < kVariableActionVal || action > kVariableActionInc) {
                return kMsgNoSuchVariable;
            }
            const int at = place[action - kVariableActionVal];
            // Without its value the line would set the parameter's default nobody typed.
            const ArgCell* value = arg_cell(at);
            if (value == nullptr || value->status != kArgGiven) {
                std::string line;
                format_command_text(line, 0);
                return set_error_msg(kMsgVariableValueMissing, line.c_str());
            }
            const int rc = set_variable_attribute(number, action, arg_double(at));
            if (rc != 0) return rc;
            print_msg(kMsgEntryChanged);
            text_newline();
            print_variable_line(number, -1);
            return 0;
        }
    }
}

// Mode -1 lists variables; mode 2 lists optimisation steps and needs both variables and results;
// mode 1 clears every variable before opening entry; mode 0 just opens it.
int cmd_variables() {
    if (current_command() == kCmdEndV) {
        if (end_leaves_level()) return 0;
        leave_entry_mode(kCmdEndV, true);
        return 0;
    }
    const int rc = allocate_variable_table();
    if (rc != 0) return rc;
    OptimiseTables& t = optimise_tables();
    const int mode = arg_int(0);
    if (mode == -1) {
        list_variables(-1, arg_int(1), arg_int(2));
        return 0;
    }
    if (mode == 2) {
        if (t.highest_variable < 0 || !t.results_exist) return kMsgNoOptimisationSteps;
        list_variables(2, arg_int(1), arg_int(2));
        return 0;
    }
    if (mode == 1) {
        for (Variable& v : t.variables) v = Variable{};
        t.highest_variable = -1;
        t.sorted_head = -1;
        heading(kMsgVariablesDeleted);
    } else {
        heading(kMsgVariableEntry);
    }
    set_state_flag(kFlagVariablesLevel);
    set_state_flag(kFlagLevelChanges);
    push_command_context('V');
    if (lens_flags().reading_lens_file == 0) status_msg(kMsgVariableEntryStatus);
    return 0;
}

void install_optimise_handlers() {
    install_optimise_links();
    set_handler(kSlotDefineOperand, cmd_define_operand);
    set_handler(kSlotOperands, cmd_operands);
    set_handler(kSlotVariables, cmd_variables);
    set_handler(kSlotDefineVariable, cmd_define_variable);
    set_handler(kSlotIterate, cmd_iterate);
    set_handler(kSlotAutoFocus, cmd_auto_focus);
    install_variable_commands();
    // Binds the results array that evaluate_operands fills with NaN and reads after running the
    // operand command.
    kpl_bind_sysvar(kSysVarOperandResults, optimise_tables().results, 2, kOperandResultSlots, 0);
}
