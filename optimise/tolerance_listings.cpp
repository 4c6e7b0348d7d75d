/*
 * Prints the tolerance listings from stored perturbation results: per-surface lines of change,
 * per-operand tables, inverse tolerances, summary estimates, compensator statistics and failure
 * counts. Records are fetched through listed_record, which needs the kind to cover the surface and
 * the record to hold values, and counted_record, which also drops failed records. Summaries and
 * compensator statistics walk the selected kinds over surfaces 1 to the image surface through
 * for_each_counted. A change array holds plus and minus changes in slots 0 and 1 and compensated
 * ones in 2 and 3, which are printed or summed only when the run has variables.
 */
#include "optimise/tolerance_listings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "optimise/operands.h"
#include "optimise/optimise_data.h"
#include "optimise/tolerance_perturbation.h"
#include "optimise/tolerance_results.h"
#include "runtime/messages.h"
#include "runtime/output_options.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"

namespace {

// The probable error of a sum of normal errors, as a share of their root sum of squares.
constexpr double kProbableShare = 0.4398128305171199;

// Indexed by kind from 1 to kToleranceKinds; slot 0 fills the place of kind 0 and is never read,
// because tolerance_kind_header returns 0 outside that range.
constexpr int kHeaders[kToleranceKinds + 1] = {
    0,
    kMsgToleranceHeadRadius,
    kMsgToleranceHeadPower,
    kMsgToleranceHeadIrregularity,
    kMsgToleranceHeadConic,
    kMsgToleranceHeadAir,
    kMsgToleranceHeadGlass,
    kMsgToleranceHeadPosition,
    kMsgToleranceHeadIndex,
    kMsgToleranceHeadAbbe,
    kMsgToleranceHeadDecentreY,
    kMsgToleranceHeadDecentreX,
    kMsgToleranceHeadTiltA,
    kMsgToleranceHeadTiltB,
    kMsgToleranceHeadElementY,
    kMsgToleranceHeadElementX,
    kMsgToleranceHeadEdgeTiltA,
    kMsgToleranceHeadEdgeTiltB,
    kMsgToleranceHeadCentreTiltA,
    kMsgToleranceHeadCentreTiltB,
};

bool has_variables() {
    return tolerance_result_tables().run.has_variables;
}

double tolerance_of(int kind, int s) {
    const SurfaceTolerances* t = surface(s).tolerances;
    const int value = tolerance_value_of_kind(kind);
    // Zero when the surface has no tolerance block or the kind maps to a negative value index.
    return t != nullptr && value >= 0 ? t->values[value] : 0.0;
}

// The record a line of kind on surface s reads: null when there is none to list.
const ToleranceResult* listed_record(int kind, int s) {
    if (!tolerance_kind_covers(kind, s)) return nullptr;
    const ToleranceResult* r = tolerance_result(tolerance_value_of_kind(kind), s);
    return r != nullptr && r->has_values != 0 ? r : nullptr;
}

// A record whose numbers count: listed and not failed.
const ToleranceResult* counted_record(int kind, int s) {
    const ToleranceResult* r = listed_record(kind, s);
    return r != nullptr && r->failed == 0 ? r : nullptr;
}

// The tolerance printed as briefly as it reads.
void print_trimmed(double value) {
    // The caller's trim setting is saved and restored, so only this one number is printed trimmed.
    const int trim = output_option(kOptionTrim);
    set_output_option(kOptionTrim, 1);
    text_number(value);
    set_output_option(kOptionTrim, trim);
}

// Plus then minus uncompensated changes; the compensated pair follows only when the run has
// variables.
void print_changes(const double* c) {
    text_number(c[0]);
    text_spaces(3);
    text_number(c[1]);
    if (has_variables()) {
        text_spaces(5);
        text_number(c[2]);
        text_spaces(3);
        text_number(c[3]);
    }
    text_newline();
}

// The start of a line: surface and tolerance; true when the record holds numbers to print.
bool line_start(const ToleranceResult& r, int kind, int s) {
    text_printf("%3d", s);
    text_spaces(2);
    print_trimmed(tolerance_of(kind, s));
    // A failed record ends its line with the failure message, and the false return stops callers
    // from printing its changes.
    if (r.failed != 0) {
        print_msg(kMsgToleranceStateFailed);
        text_newline();
        return false;
    }
    text_spaces(2);
    return true;
}

// Sums of one quantity: increases, decreases and squares, uncompensated and compensated.
struct Sums {
    double increases[2] = {0.0, 0.0};
    double decreases[2] = {0.0, 0.0};
    double squares[2] = {0.0, 0.0};

    // When both changes share a sign, only the larger one counts; for example p = 0.2, m = 0.5
    // adds 0.5 to increases. With mixed signs, for example p = 0.3, m = -0.1, 0.3 goes to
    // increases and -0.1 to decreases. Only the uncompensated pair (k = 0) is summed unless
    // compensated is set.
    void add(const double* c, bool compensated) {
        for (int k = 0; k < (compensated ? 2 : 1); ++k) {
            const double p = c[2 * k];
            const double m = c[2 * k + 1];
            if (p >= 0.0 && m >= 0.0) {
                increases[k] += std::max(p, m);
            } else if (p < 0.0 && m < 0.0) {
                decreases[k] += std::min(p, m);
            } else if (p >= 0.0) {
                increases[k] += p;
                decreases[k] += m;
            } else {
                increases[k] += m;
                decreases[k] += p;
            }
            // The square of the larger-magnitude change counts once per record: 0.3 and -0.1 add
            // 0.09.
            const double larger = std::fabs(p) > std::fabs(m) ? p : m;
            squares[k] += larger * larger;
        }
    }
};

void print_pair(double a, double b) {
    text_number(a);
    if (has_variables()) {
        text_spaces(5);
        text_number(b);
    }
    text_newline();
}

void print_sums(const Sums& s) {
    double worst[2];
    double rss[2];
    for (int k = 0; k < 2; ++k) {
        // Worst case is whichever total has the larger magnitude: increases 0.4 against decreases
        // -0.6 gives -0.6.
        worst[k] =
            std::fabs(s.increases[k]) > std::fabs(s.decreases[k]) ? s.increases[k] : s.decreases[k];
        // Guards the square root so that empty sums print 0.
        rss[k] = s.squares[k] > 0.0 ? std::sqrt(s.squares[k]) : 0.0;
    }
    print_msg(kMsgToleranceWorstCase);
    print_pair(worst[0], worst[1]);
    print_msg(kMsgToleranceEstimates);
    text_newline();
    print_msg(kMsgToleranceRss);
    print_pair(rss[0], rss[1]);
    print_msg(kMsgToleranceRssUniform);
    // The root sum of squares divided by the square root of 3 is the estimate for errors spread
    // uniformly over each tolerance.
    print_pair(rss[0] / std::sqrt(3.0), rss[1] / std::sqrt(3.0));
    print_msg(kMsgToleranceRssProbable);
    print_pair(rss[0] * kProbableShare, rss[1] * kProbableShare);
}

void print_operand_title(int j) {
    const ToleranceRun& run = tolerance_result_tables().run;
    // run.selected maps the j-th listed operand to its operand index k; both are printed
    // one-based.
    const int k = run.selected[static_cast<std::size_t>(j)];
    char text[512];
    operand_text_for(k, text, sizeof text);
    print_msg(kMsgToleranceOperand, j + 1, k + 1);
    text_printf("%s", text);
    text_newline();
}

template <class Visit>
void for_each_counted(int selection, Visit visit) {
    const int image = lens_data().image_surface;
    for (int kind = 1; kind <= kToleranceKinds; ++kind) {
        if (!kind_selected(selection, kind)) continue;
        // Only counted records are visited, so failed states add nothing to the sums.
        for (int s = 1; s <= image; ++s) {
            if (const ToleranceResult* r = counted_record(kind, s)) visit(*r);
        }
    }
}

}  // namespace

int tolerance_kind_header(int kind) {
    return kind >= 1 && kind <= kToleranceKinds ? kHeaders[kind] : 0;
}

bool tolerance_kind_covers(int kind, int s) {
    // The two thickness kinds split the surfaces: air thickness covers a surface with index 1
    // behind it, and glass thickness covers every other surface.
    if (kind == kKindAirThickness) return tolerance_air_behind(s);
    if (kind == kKindGlassThickness) return !tolerance_air_behind(s);
    return kind >= 1 && kind <= kToleranceKinds;
}

bool tolerance_kind_present(int kind) {
    if (kind < 1 || kind > kToleranceKinds) return false;
    // The Abbe kind needs at least three wavelengths, matching the perturbation, which changes the
    // indices at wavelengths 1 and 2 against wavelength 0.
    if (kind == kKindAbbe && lens_data().wavelength_count < 3) return false;
    for (int s = 1; s <= lens_data().image_surface; ++s) {
        // A kind is present when any surface it covers has a tolerance larger in magnitude than
        // kTiny.
        if (tolerance_kind_covers(kind, s) && std::fabs(tolerance_of(kind, s)) > kTiny) {
            return true;
        }
    }
    return false;
}

void list_tolerance_line(int kind, int s) {
    const ToleranceResult* r = listed_record(kind, s);
    if (r == nullptr || !line_start(*r, kind, s)) return;
    print_changes(r->change);
}

void list_operand_tolerance(int j, int kind) {
    const ToleranceRun& run = tolerance_result_tables().run;
    text_newline();
    text_newline();
    print_operand_title(j);
    print_msg(kMsgToleranceOperandNominal);
    text_number(run.selected_nominal[static_cast<std::size_t>(j)]);
    text_newline();
    if (has_variables()) {
        print_msg(kMsgOperandColumns);
        print_msg(kMsgSensitivityColumnsCompensated);
    } else {
        print_msg(kMsgOperandColumnsPlain);
        print_msg(kMsgColumnsEnd);
    }
    for (int s = 1; s <= lens_data().image_surface; ++s) {
        const ToleranceResult* r = listed_record(kind, s);
        if (r == nullptr || !line_start(*r, kind, s)) continue;
        // A record without changes for operand j still prints its surface and tolerance, then ends
        // the line empty.
        if (static_cast<std::size_t>(j) >= r->operand_changes.size()) {
            text_newline();
            continue;
        }
        print_changes(r->operand_changes[static_cast<std::size_t>(j)].data());
    }
}

InverseTolerance inverse_tolerance(double p, double m, double t, double target) {
    if (std::fabs(target) < kTiny) return {0.0, true};
    const double a = p + m;
    const double b = p - m;
    if (std::fabs(a) < kTiny) {
        if (std::fabs(b) < kTiny) return {0.0, false};  // no change at any tolerance
        // With no even part the model is linear: u = 2·t·target / b.
        return {std::fabs(2.0 * t * target / b), true};
    }
    if (std::fabs(b) >= kTiny) {
        const double q = 8.0 * a * target / (b * b);
        // A negative discriminant means no tolerance reaches target.
        if (1.0 + q < 0.0) return {0.0, false};
        const double root = std::sqrt(1.0 + q);
        const double u1 = (root - 1.0) * b * t / (2.0 * a);
        const double u2 = (-1.0 - root) * b * t / (2.0 * a);
        return {std::min(std::fabs(u1), std::fabs(u2)), true};
    }
    // With only the even part, u = |t|·sqrt(2·target / a), which needs target to have the sign of
    // a.
    if (a * target < 0.0) return {0.0, false};
    return {std::sqrt(std::fabs(2.0 * target / a)) * std::fabs(t), true};
}

double fringe_aperture_ratio(int s) {
    const LensData& l = lens_data();
    const SurfaceRecord& r = surface(s);
    const double units = l.units != 0.0 ? l.units : 1.0;
    // The test plate diameter of the surface's diameter class, converted from the class's units
    // into lens units.
    const double d =
        kToleranceClassDefaults[diameter_class(units * r.aperture_radius)].test_plate_diameter /
        units;
    if (std::fabs(d) <= kTiny) return 1.0;
    const double a = r.aperture_radius;
    const double c = r.curvature;
    // For a plane surface the ratio is (a/d)²: a = 10 and d = 20 give 0.25.
    const double plain = (a / d) * (a / d);
    if (std::fabs(c) < kTiny) return plain;
    const auto height = [](double x) {
        const double under = 1.0 - x * x;
        // Height returns -1 when |x| ≥ 1, so the plain ratio is used in its place.
        return under > 0.0 ? 1.0 - std::sqrt(under) : -1.0;
    };
    const double plate = height(d * c / 2.0);
    const double full = height(a * c);
    return plate > 0.0 && full > 0.0 ? full / plate : plain;
}

void list_inverse_tolerance_line(int kind, int s, double target) {
    const ToleranceResult* r = listed_record(kind, s);
    if (r == nullptr) return;
    text_printf("%3d", s);
    if (r->failed != 0) {
        print_msg(kMsgToleranceStateFailed);
        text_newline();
        return;
    }
    double t = tolerance_of(kind, s);
    const int value = tolerance_value_of_kind(kind);
    // The fringe tolerance is scaled by the aperture ratio only when its switch is 0, which is the
    // same condition under which the perturbation tests over the class's test plate.
    if ((kind == kKindPower || kind == kKindIrregularity) &&
        surface(s).tolerances->switches[value] == 0) {
        const double ratio = fringe_aperture_ratio(s);
        if (std::fabs(ratio - 1.0) > kTiny) t *= ratio;
    }
    const auto print = [&](const InverseTolerance& u) {
        if (u.solved) {
            text_number(u.value);
        } else {
            print_msg(kMsgInverseNoSolution);
        }
    };
    text_spaces(6);
    // The first inverse uses the uncompensated changes; the compensated inverse follows only when
    // there are variables.
    print(inverse_tolerance(r->change[0], r->change[1], t, target));
    if (has_variables()) {
        text_spaces(5);
        print(inverse_tolerance(r->change[2], r->change[3], t, target));
    }
    text_newline();
}

void print_tolerance_summary(int selection) {
    const ToleranceRun& run = tolerance_result_tables().run;
    Sums error;
    std::vector<Sums> operands(run.selected.size());
    for_each_counted(selection, [&](const ToleranceResult& r) {
        error.add(r.change, has_variables());
        // Per-operand sums go only as far as both the selected operands and the record's stored
        // changes reach.
        for (std::size_t j = 0; j < operands.size() && j < r.operand_changes.size(); ++j) {
            operands[j].add(r.operand_changes[j].data(), has_variables());
        }
    });
    print_msg(kMsgToleranceSummary);
    print_sums(error);
    for (std::size_t j = 0; j < operands.size(); ++j) {
        text_newline();
        print_operand_title(static_cast<int>(j));
        print_sums(operands[j]);
    }
}

void list_compensator_changes(int selection) {
    const ToleranceRun& run = tolerance_result_tables().run;
    const OptimiseTables& o = optimise_tables();
    if (!run.has_variables) return;
    print_msg(kMsgCompensatorChanges);
    // Each variable's statistics use deviations from its nominal value, taken on both sides of
    // every counted record.
    for (int v = 0; v <= o.highest_variable; ++v) {
        const auto at = static_cast<std::size_t>(v);
        const double nominal = at < run.nominal_variables.size() ? run.nominal_variables[at] : 0.0;
        double sum = 0.0;
        double squares[2] = {0.0, 0.0};
        double largest = 0.0;
        int n = 0;
        for_each_counted(selection, [&](const ToleranceResult& r) {
            for (const int side : {kSidePlus, kSideMinus}) {
                if (at >= r.compensators[side].size()) continue;
                const double x = r.compensators[side][at] - nominal;
                sum += x;
                squares[side] += x * x;
                largest = std::max(largest, std::fabs(x));
            }
            ++n;
        });
        double mean = 0.0;
        double deviation = 0.0;
        double rss = 0.0;
        if (n > 0) {
            // The mean and the population deviation run over 2n values, while rss takes the larger
            // of the two sides' root sums. For example, deviations 1, -1 and 3, -3 give a mean of
            // 0, a deviation of sqrt(5), a largest value of 3 and an rss of sqrt(10).
            mean = sum / (2.0 * n);
            const double variance = (squares[0] + squares[1]) / (2.0 * n) - mean * mean;
            deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
            rss = std::sqrt(std::max(squares[0], squares[1]));
        }
        const Variable& var = o.variables[at];
        text_printf(" %-4s %3d", var.type_name, static_cast<int>(var.surface));
        for (const double x : {mean, deviation, largest, rss}) {
            text_spaces(2);
            text_number(x);
        }
        text_newline();
    }
}

ToleranceFailures count_tolerance_failures(int selection) {
    ToleranceFailures f;
    const int image = lens_data().image_surface;
    for (int kind = 1; kind <= kToleranceKinds; ++kind) {
        if (!kind_selected(selection, kind)) continue;
        for (int s = 1; s <= image; ++s) {
            const ToleranceResult* r = listed_record(kind, s);
            if (r == nullptr) continue;
            // A record can count both as a failed state and as a failed compensation.
            if (r->failed != 0) ++f.states;
            if (r->compensation_failed != 0) ++f.compensations;
        }
    }
    return f;
}
