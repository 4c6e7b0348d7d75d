/*
 * Checks each lens value against the range the lens can hold. On refusal it puts a message naming
 * the value and its bounds in the error buffer through set_error_msg and returns that call's code;
 * 0 means the value is taken. Most value checks first pass the value to refuse_unkept_lens_value
 * and return its code when non-zero, so that refusal comes before any range message. The
 * surface-number helpers reduce "stop and reference lie before the image" to least_image_after.
 * The image checks build on it: refuse_image_cutting weighs a NamedSurfaces snapshot,
 * refuse_end_image first bounds END's number, and refuse_image_surface tests the lens in hand,
 * adding optimisation variables and groups.
 */
#include "lens/lens_value_ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lens/lens_data.h"
#include "lens/optimise_links.h"
#include "lens/surface_groups.h"
#include "numeric/constants.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "tables/table_names.h"

namespace {

// ANG reads a size below this as no field at all.
constexpr double kLeastFieldDegrees = 1e-40;
// A field angle whose size reaches this is refused: -89.9 is taken, while 90 and -90 are not.
constexpr double kRightAngleDegrees = 90.0;

// A value as the messages name it: enough digits to tell it from the limit it passed.
struct ValueText {
    char text[40];
    // Ten significant digits; the 40 bytes hold any %.10g text of a double, sign and exponent
    // included.
    explicit ValueText(double v) { std::snprintf(text, sizeof text, "%.10g", v); }
};

}  // namespace

int refuse_curvature(double curvature) {
    if (const int rc = refuse_unkept_lens_value(curvature); rc != 0) return rc;
    // Curvature 0 is a plane and passes, while 2e40 is refused because its size exceeds
    // kGreatestCurvatureHeld.
    if (std::fabs(curvature) <= kGreatestCurvatureHeld) return 0;
    return set_error_msg(kMsgCurvatureRange, ValueText(curvature).text, kLensValueMin,
                         kGreatestCurvatureHeld, kLeastRadiusHeld);
}

bool wavelength_in_range(double micrometres) {
    // Zero and negative wavelengths fail, and the upper bound itself is taken.
    return micrometres > 0.0 && micrometres <= kMaxDefaultWavelength;
}

int refuse_wavelength(double micrometres, int entry, double kept, const char* whose) {
    if (wavelength_in_range(micrometres)) return 0;
    return set_error_msg(kMsgWavelengthOutOfRange, entry, kept, ValueText(micrometres).text,
                         kMaxDefaultWavelength, whose);
}

int refuse_radius(double radius) {
    if (const int rc = refuse_unkept_lens_value(radius); rc != 0) return rc;
    // Zero stays as the plane; any other size under kLeastRadiusHeld, such as 1e-41, is refused.
    if (radius == 0.0 || std::fabs(radius) >= kLeastRadiusHeld) return 0;
    return set_error_msg(kMsgRadiusRange, ValueText(radius).text, kLeastRadiusHeld, kLensValueMax);
}

int refuse_beam_radius(double radius) {
    // Zero and negative radii fall below kLeastBeamRadius and get the range message, which also
    // quotes the beam radius the lens keeps.
    if (std::isfinite(radius) && radius >= kLeastBeamRadius && radius <= kLensValueMax) return 0;
    // A NaN or an infinity fails the test above, and its refusal is the message of
    // refuse_unkept_lens_value, not the range one.
    if (!std::isfinite(radius)) return refuse_unkept_lens_value(radius);
    return set_error_msg(kMsgBeamRadiusRange, ValueText(radius).text, kLeastBeamRadius,
                         kLensValueMax, lens_data().entrance_beam_radius);
}

int refuse_object_height(double height) {
    if (const int rc = refuse_unkept_lens_value(height); rc != 0) return rc;
    if (std::fabs(height) >= kLeastObjectHeight) return 0;
    return set_error_msg(kMsgObjectHeightZero, ValueText(height).text, kLeastObjectHeight);
}

int refuse_numerical_aperture(double aperture, double object_index) {
    if (const int rc = refuse_unkept_lens_value(aperture); rc != 0) return rc;
    const double size = std::fabs(aperture);
    // The order is zero, then above the object index, then too small: with index 1.0, an aperture
    // of 1.2 is refused as above the index and 1e-20 as under kLeastNumericalAperture.
    if (size == 0.0) return set_error_msg(kMsgNumericalApertureZero);
    if (size > object_index) return set_error_msg(kMsgNumericalApertureAboveIndex, object_index);
    if (size >= kLeastNumericalAperture) return 0;
    return set_error_msg(kMsgNumericalApertureRange, ValueText(aperture).text,
                         kLeastNumericalAperture, object_index);
}

int refuse_temperature(double celsius) {
    if (const int rc = refuse_unkept_lens_value(celsius); rc != 0) return rc;
    if (celsius >= kLeastTemperature) return 0;
    // Refused as TEM's bound refuses it.
    return set_error_msg(kMsgBelowDoubleBound, kLeastTemperature);
}

int refuse_field_angle(double degrees) {
    if (const int rc = refuse_unkept_lens_value(degrees); rc != 0) return rc;
    if (std::fabs(degrees) < kRightAngleDegrees) return 0;
    return set_error_msg(kMsgFieldAngleRange, ValueText(degrees).text);
}

int refuse_pressure(double atmospheres) {
    if (const int rc = refuse_unkept_lens_value(atmospheres); rc != 0) return rc;
    if (atmospheres >= 0.0) return 0;
    return set_error_msg(kMsgPressureNegative, atmospheres);
}

double curvature_of_held_radius(double radius) {
    // A zero radius stands for a plane, so it maps to curvature 0 instead of being divided.
    return radius == 0.0 ? 0.0 : 1.0 / radius;
}

double field_angle_held(double degrees, bool* on_axis) {
    // A size under 1e-40 degrees, 0 included, is held as kLeastNonZero instead of its radians.
    const bool none = std::fabs(degrees) < kLeastFieldDegrees;
    if (on_axis != nullptr) *on_axis = none;
    return none ? kLeastNonZero : degrees * kRadiansPerDegree;
}

int least_image_after(int surface) {
    // Surfaces 0 and 1 both give 1, so a lens whose image is surface 1 keeps its stop there;
    // surface 3 needs an image of 4 or more.
    return surface > 1 ? surface + 1 : 1;
}

int last_surface_before_image(int image) {
    // Image 1 gives 1 and image 5 gives 4.
    return std::max(1, image - 1);
}

bool stop_fits_image(int stop, int image) {
    // A stop under 1 never fits, but the reference has no such floor: reference 0 fits any image
    // from 1.
    return stop >= 1 && reference_fits_image(stop, image);
}

bool reference_fits_image(int reference, int image) {
    return image >= least_image_after(reference);
}

NamedSurfaces lens_named_surfaces() {
    const LensData& l = lens_data();
    return {l.aperture_stop, l.reference_surface, l.global_coordinate_surface, l.image_surface,
            l.current_surface};
}

namespace {
int refuse_image_before(int n, int stop) {
    // A stop under 1 names no stop and is never refused here.
    if (stop >= 1 && !stop_fits_image(stop, n)) {
        return set_error_msg(kMsgImageBeforeStop, n, stop);
    }
    return 0;
}
}  // namespace

int refuse_image_before_stop(int n) {
    return refuse_image_before(n, lens_data().aperture_stop);
}

int refuse_image_surface_number(int n) {
    if (n < 1 || n > surface_limit()) {
        return set_error_msg(kMsgImageSurfaceRange, n, surface_limit());
    }
    return 0;
}

int refuse_image_cutting(int n, const NamedSurfaces& l) {
    // One named on or past the image surface already is no surface of the lens this line cuts,
    // but for the surface the lines are at: a lens growing in a block or a file has the surface
    // it has reached, here the stop's own, as its image surface until the next step.
    const bool stop_in_lens =
        stop_fits_image(l.stop, l.image) ||
        (l.stop >= 1 && l.stop == l.image && l.stop == l.current && n < l.stop);
    // The second case covers a lens still growing: with stop, image and current all 4, n 3 is
    // weighed against the stop and refused, since the image must then be 5 or more.
    if (stop_in_lens) {
        if (const int rc = refuse_image_before(n, l.stop); rc != 0) return rc;
    }
    // A reference surface on the stop goes where the stop goes: the stop's check is its own.
    if (l.reference != l.stop && l.reference <= l.image && !reference_fits_image(l.reference, n)) {
        return set_error_msg(kMsgImageBeforeReference, n, l.reference);
    }
    // The global surface may be the image itself, so n equal to it passes.
    if (n < l.global && l.global <= l.image) {
        return set_error_msg(kMsgImageBeforeGlobal, n, l.global);
    }
    return 0;
}

int refuse_image_cutting_lens(int n) {
    return refuse_image_cutting(n, lens_named_surfaces());
}

int refuse_end_image(int n, const NamedSurfaces& lens, int offset) {
    // END's own number is bounded first; image_surface_ended_at then maps it, with the offset, to
    // the surface that is weighed.
    if (const int rc = refuse_image_surface_number(n); rc != 0) return rc;
    return refuse_image_cutting(image_surface_ended_at(n, lens.image, offset, false), lens);
}

int refuse_image_surface(int named) {
    const LensData& l = lens_data();
    // Inside a group the image is the one END would take there.
    const int n = image_surface_ended_at(named, l.image_surface, 0, false);
    if (const int rc = refuse_image_cutting_lens(n); rc != 0) return rc;
    if (const int rc = refuse_image_before_stop(n); rc != 0) return rc;
    // Unlike refuse_image_cutting, the reference and global checks here skip no surface lying past
    // the current image.
    if (!reference_fits_image(l.reference_surface, n)) {
        return set_error_msg(kMsgImageBeforeReference, n, l.reference_surface);
    }
    if (n < l.global_coordinate_surface) {
        return set_error_msg(kMsgImageBeforeGlobal, n, l.global_coordinate_surface);
    }
    // n below the last surface an optimisation variable uses is refused.
    if (const int last = optimise_last_variable_surface(); n < last) {
        return set_error_msg(kMsgImageBeforeVariable, n, last);
    }
    // The message names the group's first and last held surfaces.
    if (!image_may_lie_on(n)) {
        return set_error_msg(kMsgImageInsideGroup, n, group_start_surface(n),
                             group_last_held_surface(n));
    }
    return 0;
}
