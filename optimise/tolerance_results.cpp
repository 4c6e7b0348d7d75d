/*
 * Keeps one process-wide set of tolerance result tables: a vector of records for each tolerance
 * value, each with a record for every surface from 0 through the image surface, plus a reset that
 * empties it. alloc_tolerance_results sizes the tables to the current surface count and operand
 * width. It reallocates when either changes or when reallocation was requested, and zeroes every
 * record when the tables are new, the variables changed or the lens text differs.
 * alloc_compensator_arrays then gives each record two compensator vectors sized to the variable
 * count. Set-up and evaluation calls are timed into the run's profile, which survives
 * reallocation.
 */
#include "optimise/tolerance_results.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "lens/lens_data.h"
#include "optimise/error_function.h"
#include "optimise/optimise_data.h"
#include "platform/state_reset.h"
#include "trace/lens_setup.h"

namespace {

ToleranceResultTables& tolerance_results_state() {
    static ToleranceResultTables tables;
    return tables;
}

void reset_tolerance_results() {
    // Assigning a default-constructed value drops every table, compensator vector and profile
    // count at once.
    tolerance_results_state() = ToleranceResultTables{};
}

const platform::StateReset tolerance_results_state_reset{
    "optimise/tolerance_results", reset_tolerance_results, platform::ResetLayer::feature};

// Kinds 1..19 to the tolerance value each perturbs.
constexpr int kKindValues[kToleranceKinds + 1] = {
    -1,      kTolRdt, kTolSpt, kTolIrt, kTolCct, kTolTht, kTolTht, kTolDzt, kTolRnt, kTolVnt,
    kTolDct, kTolDxt, kTolTlt, kTolTbt, kTolCdy, kTolCdx, kTolCaa, kTolCab, kTolCca, kTolCcb,
};

// Does nothing for a value or surface outside the tables, or while the tables are unsized, because
// tolerance_result then returns null.
void clear_one(int value, int s) {
    ToleranceResult* r = tolerance_result(value, s);
    if (r != nullptr) clear_tolerance_pair(*r);
}

int variable_count() {
    // highest_variable is an index, so a highest index of 4 gives 5 variables and -1 gives 0.
    return optimise_tables().highest_variable + 1;
}

}  // namespace

int tolerance_value_of_kind(int kind) {
    // Kind 0 also gives -1, and kinds 5 and 6 both map to the thickness value kTolTht.
    return kind >= 1 && kind <= kToleranceKinds ? kKindValues[kind] : -1;
}

bool kind_selected(int selection, int kind) {
    if (kind < 1 || kind > kToleranceKinds) return false;
    if (selection == kind || selection == kKindGroupAll) return true;
    // Irregularity and every kind from DecentreY upward count as alignment, and all other kinds as
    // construction; a plain kind number selects only itself.
    const bool alignment = kind == kKindIrregularity || kind >= kKindDecentreY;
    if (selection == kKindGroupConstruction) return !alignment;
    if (selection == kKindGroupAlignment) return alignment;
    return false;
}

ToleranceResultTables& tolerance_result_tables() {
    return tolerance_results_state();
}

ToleranceResult* tolerance_result(int value, int s) {
    ToleranceResultTables& t = tolerance_results_state();
    if (value < 0 || value >= kToleranceCount || s < 0 || s >= t.count) return nullptr;
    // Also null when a table's length disagrees with count, so callers must check the pointer
    // before use.
    if (static_cast<int>(t.tables[value].size()) != t.count) return nullptr;
    return &t.tables[value][s];
}

void clear_tolerance_pair(ToleranceResult& r) {
    // Clears only the outcome fields; operand_changes and the compensator vectors keep their
    // sizes.
    for (double& c : r.change) c = 0.0;
    r.computed = r.has_values = r.failed = r.compensation_failed = 0;
    r.failure = 0;
}

int alloc_tolerance_results(int m, const std::string& lens_text) {
    ToleranceResultTables& t = tolerance_results_state();
    LensData& l = lens_data();
    const int count = l.image_surface + 1;
    bool fresh = false;
    // The width is the operand count stored in the first record, or -1 when there are no records,
    // so empty tables never match a non-negative m and are always allocated.
    const auto width = [](const ToleranceResultTables& tables) {
        return tables.count > 0 && !tables.tables[0].empty()
                   ? static_cast<int>(tables.tables[0][0].operand_changes.size())
                   : -1;
    };
    // Sized from this run's counts whatever the bytes say: a record is never read past its end.
    if (count != t.count || t.reallocate || width(t) != m) {
        // Freeing first means a bad_alloc midway leaves every table empty with count 0, rather
        // than some tables sized and others not.
        free_tolerance_results();
        try {
            for (auto& table : t.tables) {
                table.assign(static_cast<std::size_t>(count), ToleranceResult{});
                for (ToleranceResult& r : table) r.operand_changes.assign(m, {0.0, 0.0, 0.0, 0.0});
            }
        } catch (const std::bad_alloc&) {
            free_tolerance_results();
            return kMsgOutOfMemory;
        }
        t.count = count;
        t.reallocate = false;
        fresh = true;
    }
    // The exact lens text without its tolerances decides: a tolerance typed in a lens block
    // reruns its own entry (its command cleared it), any other change of the lens everything.
    if (fresh || t.variables_changed || lens_text != t.lens_text) {
        for (auto& table : t.tables) {
            for (ToleranceResult& r : table) clear_tolerance_pair(r);
        }
        t.variables_changed = false;
    }
    l.tolerance_results = 0;
    return 0;
}

namespace {

// Times f on the steady clock and adds the seconds to the single total shared by set-ups and
// evaluations, then bumps whichever counter the member pointer names.
template <class F>
void tolerance_results_profiled(long IterateProfile::*count, F f) {
    IterateProfile& p = tolerance_results_state().run.profile;
    const auto start = std::chrono::steady_clock::now();
    f();
    p.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++(p.*count);
}

}  // namespace

int tolerance_set_up() {
    int rc = 0;
    tolerance_results_profiled(&IterateProfile::setups, [&rc] { rc = lens_setup(0); });
    return rc;
}

void tolerance_evaluate() {
    tolerance_results_profiled(&IterateProfile::evaluations, [] { compute_error_function(0); });
}

void free_tolerance_results() {
    ToleranceResultTables& t = tolerance_results_state();
    for (auto& table : t.tables) std::vector<ToleranceResult>().swap(table);
    t.count = 0;
    t.compensator_size = 0;
    // The compensator vectors went with the records, so the next alloc_compensator_arrays must
    // rebuild them.
    t.remake_compensators = true;
    t.lens_text.clear();
    // A run that reallocates keeps counting where its set-up began.
    const IterateProfile profile = t.run.profile;
    t.run = ToleranceRun{};
    t.run.profile = profile;
}

int alloc_compensator_arrays() {
    ToleranceResultTables& t = tolerance_results_state();
    // At least one slot, even when there are no variables.
    const int n = std::max(1, variable_count());
    // Reuses the arrays when their size still matches and nothing has asked for them to be
    // rebuilt.
    if (t.compensator_size == n && !t.remake_compensators) return 0;
    free_compensator_arrays();
    try {
        for (auto& table : t.tables) {
            for (ToleranceResult& r : table) {
                r.compensators[0].assign(static_cast<std::size_t>(n), 0.0);
                r.compensators[1].assign(static_cast<std::size_t>(n), 0.0);
            }
        }
    } catch (const std::bad_alloc&) {
        // On failure every compensator vector is emptied and size 0 with remake set, so a retry
        // starts from scratch.
        free_compensator_arrays();
        return kMsgOutOfMemory;
    }
    t.remake_compensators = false;
    t.compensator_size = n;
    return 0;
}

void free_compensator_arrays() {
    ToleranceResultTables& t = tolerance_results_state();
    for (auto& table : t.tables) {
        for (ToleranceResult& r : table) {
            std::vector<double>().swap(r.compensators[0]);
            std::vector<double>().swap(r.compensators[1]);
        }
    }
    t.compensator_size = 0;
    t.remake_compensators = true;
}

void tolerance_operands_changed() {
    tolerance_results_state().reallocate = true;
}

void tolerance_variables_changed() {
    tolerance_results_state().variables_changed = true;
    // Compensator length follows the variable count, so a variable change also forces new arrays
    // on the next allocation.
    tolerance_results_state().remake_compensators = true;
}

void install_tolerance_result_clearer() {
    set_tolerance_result_clearer(clear_one);
}
