/*
 * Works out default manufacturing tolerances for lens surfaces and whole elements from
 * diameter-class tables, lens units and the tolerance angle unit in the lens data.
 * apply_default_tolerances fills each value whose switch is clear, writing into the surface's own
 * tolerance record. Element decentre and tilt come from default_element_decentre and
 * default_element_tilt, which average the wedge implied by the class tilts over an element's
 * surface pairs, then clamp and round it to limits that depend on the unit. surface_is_inert finds
 * surfaces that leave the light unchanged, and these get zero form, tilt and decentre defaults.
 * fringe_radii returns a pair of values from a fringe count, a radius and a diameter at the test
 * wavelength.
 */
#include "optimise/tolerance_defaults.h"

#include <cmath>

#include "lens/lens_data.h"
#include "lens/surface_tolerances.h"
#include "numeric/constants.h"

namespace {

constexpr double kRadiansPerMinute = 0.0002908882086657216;

enum AngleUnit : int { kDegrees = 0, kRadians = 1, kMinutes = 2, kSeconds = 3 };

struct Limits {
    double step;
    double lower;
    double upper;
};

int angle_unit() {
    const int u = lens_data().tolerance_angle_units;
    // An out-of-range unit code is read as degrees.
    return u >= kDegrees && u <= kSeconds ? u : kDegrees;
}

double first_index(const SurfaceRecord& s) {
    // A surface without an index array counts as index 1.0.
    return s.index != nullptr ? s.index[0] : 1.0;
}

// Arc minutes in the lens's tolerance angle unit.
double from_minutes(double minutes) {
    // For example, 30 minutes gives 0.5 in degrees, 30 in minutes and 1800 in seconds.
    switch (angle_unit()) {
        case kRadians:
            return minutes / 60.0 * kRadiansPerDegree;
        case kMinutes:
            return minutes;
        case kSeconds:
            return minutes * 60.0;
        default:
            return minutes / 60.0;
    }
}

double from_radians(double radians) {
    // Radians fall to the default branch, which is reachable only for them because angle_unit has
    // already clamped the code.
    switch (angle_unit()) {
        case kDegrees:
            return radians * kDegreesPerRadian;
        case kMinutes:
            return radians * kDegreesPerRadian * 60.0;
        case kSeconds:
            return radians * kDegreesPerRadian * 3600.0;
        default:
            return radians;
    }
}

const ToleranceClassDefaults& class_of(int s) {
    const SurfaceRecord& r = surface(s);
    // The aperture radius is scaled by the lens units before the diameter-class lookup.
    return kToleranceClassDefaults[diameter_class(lens_data().units * r.aperture_radius)];
}

// Millimetre values are quantised in inches on their own scale, not by 1/25.4.
Limits decentre_limits() {
    const double u = lens_data().units;
    // Units of 1.0 and 25.4 have fixed limits. Near-zero units take the unit-1 limits, so nothing
    // is divided by almost zero. Any other unit divides them, e.g. units 2 give a step and lower
    // limit of 0.005 and an upper limit of 0.25.
    if (u == 1.0) return {0.01, 0.01, 0.5};
    if (u == 25.4) return {0.0004, 0.0004, 0.02};
    if (std::fabs(u) < kTiny) return {0.01, 0.01, 0.5};
    return {0.01 / u, 0.01 / u, 0.5 / u};
}

Limits tilt_limits() {
    switch (angle_unit()) {
        case kRadians:
            return {0.0003, 0.0003, 0.01};
        case kMinutes:
            return {1.0, 1.0, 30.0};
        case kSeconds:
            return {60.0, 60.0, 1800.0};
        default:
            return {0.01, 0.01, 0.5};
    }
}

double clamp_and_quantise(double x, const Limits& l) {
    if (x <= l.lower) return l.lower;
    if (x >= l.upper) return l.upper;
    if (l.step != 0.0) {
        // Rounds to the nearest multiple of step, e.g. 0.123 with step 0.01 gives floor(12.8) ×
        // 0.01 = 0.12. The checks after it catch rounding that crosses a limit.
        x = std::floor(x / l.step + 0.5) * l.step;
        if (x < l.lower) return l.lower;
        if (x > l.upper) return l.upper;
    }
    return x;
}

// The mean decentre, in lens units, that tilts the element's surfaces by their class tilt.
double mean_wedge_decentre(int first, int last) {
    double sum = 0.0;
    // Each adjacent pair adds half the sum of its two class tilts in radians, divided by its
    // curvature difference. For example, tilts of 1 minute each (about 0.000291 rad) with
    // curvatures 0.02 and −0.01 add 0.000291 / 0.03 ≈ 0.0097. Pairs of equal curvature add
    // nothing.
    for (int i = first; i < last; ++i) {
        const double wi = class_of(i).tilt_minutes * kRadiansPerMinute;
        const double wj = class_of(i + 1).tilt_minutes * kRadiansPerMinute;
        const double dc = std::fabs(surface(i).curvature - surface(i + 1).curvature);
        if (dc >= kTiny) sum += 0.5 * (std::fabs(wi) + std::fabs(wj)) / dc;
    }
    const int pairs = last - first;
    // The sum is divided by the pair count only for two or more pairs; one pair returns its own
    // value, and no pairs return 0.
    return pairs > 1 ? sum / pairs : sum;
}

// A surface of the element whose decentre is given in another surface's frame moves with that
// surface: the element then has no decentre or tilt of its own.
bool element_moves_with_another(int first, int last) {
    // The loop starts after the first surface, so the first surface's own decentre reference is
    // not counted.
    for (int j = first + 1; j <= last; ++j) {
        const SurfaceRecord& s = surface(j);
        if (s.decentre != nullptr && s.decentre_reference != nullptr &&
            s.decentre_reference->pickup_source != 0) {
            return true;
        }
    }
    return false;
}

// The last surface of the element that starts at s, or 0 when none is marked.
int element_end(int s, const int* marks) {
    const int image = lens_data().image_surface;
    for (int e = s + 1; e <= image - 1; ++e) {
        // The search stops before the image surface. A match always lies beyond s, so it is at
        // least 1, and 0 can safely mean none.
        if (marks[e] == kElementLast) return e;
    }
    return 0;
}

bool given(const SurfaceTolerances& t, int k) {
    return t.switches[k] != 0;
}

}  // namespace

bool surface_is_inert(int n) {
    const SurfaceRecord& s = surface(n);
    // Inner surfaces of non-sequential groups and mirrors are never inert.
    if (s.group_kind == kGroupNonSequential && s.group_role == kRoleInner) return false;
    if (s.medium_kind == kMediumMirror) return false;
    double before = 1.0;
    // The index before the surface is taken from the nearest earlier surface not marked tir_only,
    // or air (1.0) when there is none.
    for (int j = n - 1; j >= 0; --j) {
        if (surface(j).tir_only == 0) {
            before = first_index(surface(j));
            break;
        }
    }
    const double own = first_index(s);
    // The surface stays a candidate only when its index matches the one before within kTiny
    // relative, e.g. 1.5 after 1.5; a zero own index rules it out.
    if (own == 0.0 || std::fabs(before / own - 1.0) >= kTiny) return false;
    const bool special = s.diffractive != nullptr || s.hologram != nullptr ||
                         s.head_counted_trace_record != nullptr ||
                         s.word3_counted_trace_record != nullptr || s.decentre != nullptr ||
                         s.return_coordinates != nullptr || s.return_coordinates2 != nullptr ||
                         s.perfect_lens != nullptr || s.grin != nullptr ||
                         s.grating_spacing != 0.0 || s.unsupported_records[0] != nullptr ||
                         s.unsupported_records[1] != nullptr || s.unsupported_records[2] != nullptr;
    // Any special record or a non-zero asphere term also rules the surface out.
    return !special && s.asphere_term == 0.0;
}

void apply_default_tolerances(int s, const int* marks) {
    // The surface's tolerance record must exist, because it is dereferenced here; the values are
    // written into it.
    SurfaceTolerances& t = *surface(s).tolerances;
    const LensData& l = lens_data();
    const bool inert = surface_is_inert(s);
    const ToleranceClassDefaults& c = class_of(s);
    const bool glass_after = first_index(surface(s)) > 1.0;
    // A zero unit setting is treated as 1, so class values are not divided by zero.
    const double units = l.units != 0.0 ? l.units : 1.0;
    // fill writes only the values whose switch is clear, so anything the designer gave stays; fill
    // itself never sets a switch.
    const auto fill = [&t](int k, double v) {
        if (t.switches[k] == 0) t.values[k] = v;
    };
    fill(kTolSpt, inert ? 0.0 : c.power_fringes);
    fill(kTolIrt, inert ? 0.0 : c.irregularity_fringes);
    fill(kTolTht, c.thickness / units);
    fill(kTolRnt, glass_after ? kDefaultIndexTolerance : 0.0);
    fill(kTolTlt, inert ? 0.0 : from_minutes(c.tilt_minutes));
    fill(kTolTbt, inert ? 0.0 : from_minutes(c.tilt_minutes));
    fill(kTolDct, inert ? 0.0 : c.decentre / units);
    fill(kTolDxt, inert ? 0.0 : c.decentre / units);
    // The Abbe default needs glass after the surface and at least three wavelengths.
    fill(kTolVnt, glass_after && l.wavelength_count >= 3 ? kDefaultAbbeTolerance : 0.0);

    const int mark = marks[s];
    // Element decentre defaults apply only on an element's first surface when at least one of the
    // two decentres is not given, and only when an end surface is marked.
    if (mark == kElementFirst && !(given(t, kTolCdx) && given(t, kTolCdy))) {
        const int e = element_end(s, marks);
        if (e > 0) {
            const double d = default_element_decentre(s, e);
            fill(kTolCdx, d);
            fill(kTolCdy, d);
        }
    }
    if (mark == kElementLast) {
        // An element's last surface keeps no element tilt of its own unless one is given.
        if (!given(t, kTolCca)) t.values[kTolCca] = 0.0;
        if (!given(t, kTolCcb)) t.values[kTolCcb] = 0.0;
    }
    if (mark == kElementFirst && !(given(t, kTolCca) && given(t, kTolCcb))) {
        const int e = element_end(s, marks);
        const SurfaceTolerances* te = e > 0 ? surface(e).tolerances : nullptr;
        const auto zero = [](const SurfaceTolerances* r, int k) {
            return r == nullptr || std::fabs(r->values[k]) < kTiny;
        };
        const bool first_form_zero =
            zero(&t, kTolCaa) && zero(&t, kTolCab) && zero(te, kTolCaa) && zero(te, kTolCab);
        const bool last_given = te != nullptr && (given(*te, kTolCca) || given(*te, kTolCcb));
        // The default tilt is computed only when an end is found, both surfaces have zero
        // first-form tilt values, and the last surface gives no element tilt.
        if (e > 0 && first_form_zero && !last_given) {
            const double tilt = default_element_tilt(s, e);
            fill(kTolCca, tilt);
            fill(kTolCcb, tilt);
        } else {
            // The first form stands for the element: the second keeps what it has, as given.
            t.switches[kTolCca] = 1;
            t.switches[kTolCcb] = 1;
        }
    }
}

double default_element_decentre(int first, int last) {
    if (element_moves_with_another(first, last)) return 0.0;
    return clamp_and_quantise(mean_wedge_decentre(first, last), decentre_limits());
}

double default_element_tilt(int first, int last) {
    if (element_moves_with_another(first, last)) return 0.0;
    const double a = mean_wedge_decentre(first, last);
    double c = std::fabs(surface(first).curvature);
    if (c < kTiny) c = std::fabs(surface(last).curvature);
    // The first surface's curvature, or the last one's when the first is flat, times the mean
    // decentre gives a tilt angle in radians, which is converted to the lens's angle unit before
    // clamping.
    return clamp_and_quantise(from_radians(c * a), tilt_limits());
}

FringeRadii fringe_radii(double n, double r, double d) {
    const LensData& l = lens_data();
    const double units = l.units != 0.0 ? l.units : 1.0;
    // The test wavelength is scaled by 0.001 and divided by the lens units.
    const double lambda = l.test_wavelength * 0.001 / units;
    // A zero fringe count gives zero for both values.
    if (std::fabs(n) < kTiny) return {0.0, 0.0};
    const double h = d / 2.0;
    const double w = lambda * std::fabs(n);
    const double ar = std::fabs(r);
    // A flat surface, or a half diameter beyond the radius, uses the flat formula, which gives a
    // symmetric ± pair.
    if (ar < kTiny || (h / ar) * (h / ar) > 1.0) {
        const double plus = (h * h - (w / 2.0) * (w / 2.0)) / w;
        return {plus, -plus};
    }
    const double s0 = (std::sqrt(1.0 - (h / ar) * (h / ar)) - 1.0) * ar;
    const double p = w * ar;
    const double a = 2.0 * s0 + w;
    const double b = 2.0 * s0 - w;
    const double q = (w / 2.0) * (w / 2.0);
    // A near-zero denominator gives 0 on that side instead of dividing.
    return {std::fabs(a) >= kTiny ? (q - p) / a : 0.0, std::fabs(b) >= kTiny ? (p + q) / b : 0.0};
}
