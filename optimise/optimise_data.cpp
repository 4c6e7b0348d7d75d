/*
 * Holds one process-wide set of optimisation tables (operands, their tokens, variables and last
 * steps) and sizes them from settings on first use. Callers reach the tables through
 * optimise_tables. allocate_operand_table and allocate_variable_table each size their vectors
 * once, until the registered state reset replaces the tables with fresh ones.
 * clear_optimise_tables empties contents and counters but keeps the allocated sizes.
 */
#include "optimise/optimise_data.h"

#include <new>

#include "platform/state_reset.h"
#include "runtime/settings.h"

namespace {

OptimiseTables& optimise_data_state() {
    static OptimiseTables tables;
    return tables;
}

void reset_optimise_data() {
    // Assigning a default-constructed value drops the vectors and clears both allocated flags, so
    // the next allocate call reads the settings again.
    optimise_data_state() = OptimiseTables{};
}

const platform::StateReset optimise_data_state_reset{"optimise/optimise_data", reset_optimise_data,
                                                     platform::ResetLayer::feature};

// The capacity a setting asks for; a value below 1 takes the default, stored back.
int capacity_setting(int id, int fallback) {
    int n = get_setting_int(id, 0, 0);
    if (n < 1) {
        n = fallback;
        set_setting_int(id, n, 0, 0);
    }
    return n;
}

}  // namespace

OptimiseTables& optimise_tables() {
    return optimise_data_state();
}

int allocate_operand_table() {
    OptimiseTables& t = optimise_data_state();
    // Repeat calls return 0 without rereading the setting, so a changed capacity takes effect only
    // after a reset.
    if (t.operands_allocated) return 0;
    const int n = capacity_setting(kSetOperandCapacity, kDefaultOperandCapacity);
    try {
        t.operands.assign(static_cast<std::size_t>(n), Operand{});
        // Each operand slot has two tokens: a capacity of n gives 2n tokens.
        t.tokens.assign(2 * static_cast<std::size_t>(n), OperandToken{});
    } catch (const std::bad_alloc&) {
        t.operands.clear();
        t.tokens.clear();
        return kMsgOutOfMemory;
    }
    t.operand_count = 0;
    t.operands_allocated = true;
    return 0;
}

int allocate_variable_table() {
    OptimiseTables& t = optimise_data_state();
    if (t.variables_allocated) return 0;
    const int n = capacity_setting(kSetOprdMaxVariables, kDefaultVariableCapacity);
    try {
        t.variables.assign(static_cast<std::size_t>(n), Variable{});
        t.last_steps.assign(static_cast<std::size_t>(n), 0.0);
    } catch (const std::bad_alloc&) {
        t.variables.clear();
        t.last_steps.clear();
        return kMsgOutOfMemory;
    }
    t.highest_variable = -1;
    t.variables_allocated = true;
    return 0;
}

void clear_optimise_tables() {
    OptimiseTables& t = optimise_data_state();
    for (Operand& o : t.operands) o = Operand{};
    for (OperandToken& k : t.tokens) k = OperandToken{};
    t.operand_count = 0;
    for (Variable& v : t.variables) v = Variable{};
    for (double& s : t.last_steps) s = 0.0;
    t.highest_variable = -1;
    t.sorted_head = -1;
    t.chain_compiled = false;
    t.chain_head = -1;
    // The configuration count restarts at 1, not 0.
    t.configuration_count = 1;
    t.results_exist = false;
    t.error = ErrorFunction{};
}
