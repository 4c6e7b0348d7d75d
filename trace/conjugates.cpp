/*
 * Computes the paraxial conjugate quantities of the lens, distances, heights, magnification,
 * apertures, principal points and focal length, from the system matrix of surface 1 to the last
 * surface before the image, into one shared block. enter_conjugate_value takes one edited value,
 * writes it to the lens data or the block and sets change flags without recomputing;
 * solve_paraxial_conjugates then turns the flags into object or image distances, updates the lens
 * through the setup hook and refills the block, so an entry must be followed by a solve. The block
 * and state return to defaults through the trace-layer reset.
 */
#include "trace/conjugates.h"

#include <cmath>

#include "lens/lens_data.h"
#include "lens/lens_value_ranges.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "trace/lens_setup.h"
#include "trace/paraxial_commands.h"
#include "trace/paraxial_trace.h"
#include "trace/system_matrix.h"

namespace {

// Below this magnitude of the matrix element c the system is treated as afocal.
constexpr double kAfocalMatrix = 1e-10;
// Large finite value used where a near-zero divisor would send a quotient toward infinity.
constexpr double kLarge = 1e40;

// The conjugate block the listings read, and the state of its computation.
struct Conjugates {
    ConjugatesBlock block;
    ConjugatesState state;
};

Conjugates g_conjugates;

int bring_lens_up_to_date() {
    // Without a setup hook the lens is taken as already current.
    int (*setup)(int) = paraxial_hooks().lens_setup;
    return setup != nullptr ? setup(0) : 0;
}

double object_index(int w) {
    const double* n = surface(0).index;
    // Index of surface 0 at wavelength w; 1.0 when surface 0 has no index array.
    return n != nullptr ? n[w] : 1.0;
}

double gaps(int first, int last) {
    double sum = 0.0;
    // Both ends are included; first > last gives 0.
    for (int j = first; j <= last; ++j) sum += surface(j).thickness;
    return sum;
}

double fold_degrees(double a) {
    // Folds once into [-90, 90]: 120 becomes -60, -135 becomes 45.
    if (a > 90.0) a -= 180.0;
    if (a < -90.0) a += 180.0;
    return a;
}

void remove_last_thickness_solve() {
    // Clears the thickness solve on the surface before the image, whose thickness the distance
    // entries and the solve write directly.
    SurfaceRecord& s = surface(lens_data().image_surface - 1);
    if (s.thickness_kind == 0) return;
    s.thickness_kind = 0;
    s.thickness_solve_value = 0.0;
    s.thickness_solve_value2 = 0.0;
    s.thickness_source = 0;
    s.thickness_source2 = 0;
}

void remove_last_curvature_solve() {
    SurfaceRecord& s = surface(lens_data().image_surface - 1);
    if (!is_curvature_solve(s.curvature_kind)) return;
    s.curvature_kind = kCurvaturePlain;
    s.curvature_solve_value = 0.0;
    s.curvature_source = 0;
}

// The field as a height or an angle scaled so that the image height changes by factor.
void scale_field(double factor) {
    LensData& l = lens_data();
    if (l.field_is_angle != 0) {
        // tan of the angle scales by factor: 45 degrees with factor 2 becomes atan 2, about 63.4
        // degrees.
        l.field_angle = std::atan(std::tan(l.field_angle) * factor);
    } else {
        l.object_height *= factor;
    }
}

}  // namespace

ConjugatesBlock& conjugates_block() {
    return g_conjugates.block;
}

ConjugatesState& conjugates_state() {
    return g_conjugates.state;
}

// Applies the flagged edits in order, magnification, then image distance, then object distance,
// clearing each flag as it is used and updating the lens after every change. A nonzero result from
// the matrix or the hook is returned at once, leaving the block partly filled.
int solve_paraxial_conjugates() {
    LensData& l = lens_data();
    // Without a surface between object and image there is no system to solve, and the last
    // surface before the image would be the object or lie before it.
    if (l.image_surface < 1) return set_error_msg(kMsgNoLens);
    if (l.image_surface < 2) return set_error_msg(kMsgNoSurfaces);
    const int w = l.current_wavelength;
    const int last = l.image_surface - 1;
    SystemMatrix m{};
    if (const int rc = paraxial_system_matrix(1, w, 1, last, m); rc != 0) return rc;
    ConjugatesBlock& b = g_conjugates.block;
    ConjugatesState& st = g_conjugates.state;
    st.afocal_matrix = std::fabs(m.c) < kAfocalMatrix;
    const double n0 = system_matrix_index(0);
    const double n_image = system_matrix_index(last);
    int rc = 0;

    // An entered image height is to be kept through the other edits; its value is recorded before
    // anything is recomputed.
    const bool hold_image = l.afocal == 0 &&
                            (st.object_changed || st.image_changed || st.magnification_changed) &&
                            st.field_edit_mode == 2;
    const double held_image_height = b.image_height;

    if (st.magnification_changed) {
        st.magnification_changed = false;
        if (!st.afocal_matrix) {
            const double mag = b.magnification;
            // Inverts E = d - c t0 / n0 = 1 / magnification for t0; a magnification near zero puts
            // the object at infinity.
            surface(0).thickness = std::fabs(mag) <= kParaxialZero
                                       ? kInfiniteDistance
                                       : -((1.0 / mag - m.d) * n0) / m.c;
            st.object_changed = true;
            rc = bring_lens_up_to_date();
            if (rc != 0) return rc;
        }
    }
    if (st.image_changed) {
        st.image_changed = false;
        const double t_image = b.image_distance;
        // Inverts the image distance formula used below for t0; a near-zero denominator puts the
        // object at infinity.
        const double delta = t_image * m.c / n_image - m.a;
        surface(0).thickness = std::fabs(delta) <= kParaxialZero
                                   ? kInfiniteDistance
                                   : -((m.b - t_image * m.d / n_image) * n0) / delta;
        rc = bring_lens_up_to_date();
        if (rc != 0) return rc;
    }

    const double t0 = surface(0).thickness;
    const bool far = std::fabs(t0) > kFiniteObjectLimit;
    const double e = l.entrance_pupil_position;
    auto fill_field = [&]() {
        b.lens_field_angle_degrees = l.field_angle * kDegreesPerRadian;
        // The field angle is seen from the entrance pupil, at distance e + t0 from the object.
        b.field_angle_degrees =
            fold_degrees(std::atan2(-l.object_height, e + t0) * kDegreesPerRadian);
        b.object_height = l.object_height;
    };
    b.beam_radius = l.entrance_beam_radius;
    b.object_na = l.object_na;
    b.image_slope = l.image_axial_slope;
    {
        // A far object takes the ratio as 0, so the cosine is 1. E.g. an image slope 0.25 into air
        // gives NA 0.25 and f-number 2.
        const double ratio = far ? 0.0 : l.object_na / n0;
        const double arg = 1.0 - ratio * ratio;
        b.image_na = arg < 0.0 ? 0.0 : std::fabs(std::sqrt(arg) * n_image * b.image_slope);
        b.f_number = b.image_na <= kParaxialZero ? kLarge : 1.0 / (2.0 * b.image_na);
    }
    fill_field();
    const double E = m.d - m.c * t0 / n0;
    auto fill_magnification = [&]() {
        if (!st.afocal_matrix && l.afocal == 0) {
            b.magnification = std::fabs(E) <= kParaxialZero ? 0.0 : 1.0 / E;
        } else {
            // With no finite focus the magnification is d scaled by the index ratio.
            b.magnification = m.d * n0 / n_image;
        }
        b.image_height = l.object_height * b.magnification;
    };
    fill_magnification();
    // The magnification may have moved, so the field is rescaled to bring the image height back to
    // the held value and the block is filled again from the updated lens.
    if (hold_image && b.image_height != 0.0) {
        scale_field(held_image_height / b.image_height);
        rc = bring_lens_up_to_date();
        if (rc != 0) return rc;
        fill_field();
        fill_magnification();
    }
    b.object_distance = t0;
    b.image_distance = std::fabs(E) <= kParaxialZero ? 0.0 : ((m.b - t0 * m.a / n0) * n_image) / E;
    if (st.object_changed) {
        st.object_changed = false;
        // Places the image plane at the paraxial image just computed.
        surface(last).thickness = b.image_distance;
        rc = bring_lens_up_to_date();
        if (rc != 0) return rc;
    }
    const bool flat = std::fabs(m.c) < kParaxialZero;
    // With c near zero, kLarge scales the numerator so the sign of the position is kept.
    b.front_principal = flat ? n0 * (1.0 - m.d) * kLarge : n0 * (1.0 - m.d) / m.c;
    b.rear_principal = flat ? -n_image * (m.a - 1.0) * kLarge : -n_image * (m.a - 1.0) / m.c;
    b.object_from_principal = t0 + b.front_principal;
    b.image_from_principal = b.image_distance + b.rear_principal;
    b.chief_height = surface(l.image_surface).chief_ray_height;
    b.lens_length = gaps(1, last - 1);
    b.total_track = t0 + gaps(1, l.image_surface);
    b.last_gap = surface(last).thickness + surface(l.image_surface).thickness;
    const double y1 = l.axial_start_height;
    const double n00 = object_index(0);
    // Lagrange invariant from the axial start height, object height and index over the object
    // distance.
    b.lagrange = std::fabs(t0) < kParaxialZero ? y1 * l.object_height * n00 * kLarge
                                               : y1 * l.object_height * n00 / t0;
    b.petzval_radius = petzval_radius(0);
    b.focal_length = flat ? 0.0 : n_image / m.c;
    // Every nonzero rc returned earlier, so rc is 0 here.
    return rc;
}

// Values as of the last solve; unknown items give 0.
double conjugate_item_value(int item) {
    const ConjugatesBlock& b = g_conjugates.block;
    switch (item) {
        case kConjugateBeamRadius:
            return b.beam_radius;
        case kConjugateObjectNa:
            return b.object_na;
        case kConjugateImageNa:
            return b.image_na;
        case kConjugateFNumber:
            return b.f_number;
        case kConjugateImageSlope:
            return b.image_slope;
        case kConjugateObjectHeight:
            return b.object_height;
        case kConjugateImageHeight:
            return b.image_height;
        case kConjugateFieldAngle:
            return b.field_angle_degrees;
        case kConjugateObjectDistance:
            return b.object_distance;
        case kConjugateImageDistance:
            return b.image_distance;
        case kConjugateMagnification:
            return b.magnification;
        case kConjugateObjectFromPrincipal:
            return b.object_from_principal;
        case kConjugateImageFromPrincipal:
            return b.image_from_principal;
        default:
            return 0.0;
    }
}

// Only the beam radius, object numerical aperture, object height and field angle entries can
// return an error; every other case returns 0, even when it ignores the value.
int enter_conjugate_value(int item, double v) {
    LensData& l = lens_data();
    ConjugatesBlock& b = g_conjugates.block;
    ConjugatesState& st = g_conjugates.state;
    const int w = l.current_wavelength;
    const double n0 = object_index(w);
    const double n_image = system_matrix_index(l.image_surface - 1);
    const double t0 = surface(0).thickness;
    switch (item) {
        // The aperture and the field meet the ranges their lens lines meet: the window makes
        // no lens its file would not give back.
        case kConjugateBeamRadius:
            if (const int rc = set_entrance_beam_radius(std::fabs(v)); rc != 0) return rc;
            break;
        case kConjugateObjectNa:
            if (const int rc = set_object_numerical_aperture(std::fabs(v), n0); rc != 0) return rc;
            break;
        case kConjugateImageNa:
        case kConjugateFNumber:
        case kConjugateImageSlope: {
            // A zero aperture is ignored; the curvature solve on the last surface is removed
            // before the beam is scaled.
            if (std::fabs(v) <= kParaxialZero) break;
            remove_last_curvature_solve();
            const double u = b.image_slope;
            const double mag = b.magnification;
            auto cos_phi = [&](double q) {
                // A far object has no object-side cosine to correct for.
                if (std::fabs(t0) > kFiniteObjectLimit) return 1.0;
                const double arg = 1.0 - q * q;
                return arg > 0.0 ? std::sqrt(arg) : 1.0;
            };
            double factor = 1.0;
            // The factor is the wanted image slope over the current slope u; an NA above n_image
            // or a zero u leaves it 1. E.g. n_image 1, u 0.1, far object and f-number 2.5: wanted
            // slope 1/(2 x 1 x 2.5) = 0.2, factor 2.
            if (item == kConjugateImageNa) {
                if (!(std::fabs(u) <= kParaxialZero || std::fabs(n_image) < std::fabs(v))) {
                    factor = std::fabs(v / n_image) / cos_phi(mag * v / n0) / u;
                }
            } else if (item == kConjugateFNumber) {
                if (std::fabs(u) > kParaxialZero &&
                    1.0 / (2.0 * std::fabs(n_image)) <= std::fabs(v)) {
                    factor = (1.0 / std::fabs(2.0 * n_image * v)) /
                             cos_phi((1.0 / (2.0 * v)) * mag / n0) / u;
                }
            } else if (std::fabs(u) > kParaxialZero) {
                factor = std::fabs(v / u);
            }
            factor = std::fabs(factor);
            // A beam radius is scaled directly; an NA aperture is recomputed from the scaled
            // radius at the object distance t0.
            if (l.aperture_is_na == 0) {
                l.entrance_beam_radius *= factor;
            } else {
                l.object_na = std::sin(std::atan(l.entrance_beam_radius * factor / t0)) * n0;
            }
            break;
        }
        case kConjugateObjectHeight:
            if (const int rc = set_object_height(v); rc != 0) return rc;
            st.field_edit_mode = 1;
            break;
        case kConjugateImageHeight:
            // The image height is the object height times the magnification: nothing to scale
            // from a zero height.
            if (b.image_height == 0.0) break;
            scale_field(v / b.image_height);
            // Mode 2 makes the next solve keep this image height.
            st.field_edit_mode = 2;
            break;
        case kConjugateFieldAngle: {
            if (const int rc = refuse_field_angle(v); rc != 0) return rc;
            l.field_is_angle = 1;
            st.field_edit_mode = 0;
            bool on_axis = false;
            if (const double held = field_angle_held(v, &on_axis); on_axis) {
                l.field_angle = held;
            } else if (t0 != 0.0) {
                const double e = l.entrance_pupil_position;
                // Converts the angle seen from the pupil, over t0 + e, into one over t0; with t0
                // zero the angle stays unchanged.
                l.field_angle = std::atan((t0 + e) * std::tan(v / kDegreesPerRadian) / t0);
            }
            break;
        }
        case kConjugateObjectDistance:
            remove_last_thickness_solve();
            // A near-zero object distance is ignored.
            if (std::fabs(v) > kParaxialZero) {
                surface(0).thickness = v;
                st.object_changed = true;
            }
            break;
        case kConjugateImageDistance:
            remove_last_thickness_solve();
            b.image_distance = v;
            surface(l.image_surface - 1).thickness = v;
            st.image_changed = true;
            break;
        case kConjugateMagnification:
            remove_last_thickness_solve();
            // Only stored here; the solve turns it into an object distance.
            b.magnification = v;
            st.magnification_changed = true;
            break;
        case kConjugateObjectFromPrincipal:
            remove_last_thickness_solve();
            // object_from_principal minus object_distance is the front principal position, so t0
            // becomes v minus it: front principal 5 and v 100 give 95.
            surface(0).thickness = v - (b.object_from_principal - b.object_distance);
            st.object_changed = true;
            break;
        case kConjugateImageFromPrincipal:
            remove_last_thickness_solve();
            // Subtracting image_from_principal and adding v moves the image by the entered change.
            b.image_distance = b.image_distance - b.image_from_principal + v;
            // The image plane moves with it, as when the image distance itself is entered.
            surface(l.image_surface - 1).thickness = b.image_distance;
            st.image_changed = true;
            break;
        default:
            break;
    }
    return 0;
}

namespace {
void reset_conjugates_state() {
    // Restores the default block and state, change flags included.
    g_conjugates = Conjugates{};
}
const platform::StateReset conjugates_state_reset{"trace/conjugates", reset_conjugates_state,
                                                  platform::ResetLayer::trace};
}  // namespace
