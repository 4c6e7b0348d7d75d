/*
 * Runs the paraxial commands: listings of first-order rays, chromatic, Seidel and fifth-order
 * sums, the paraxial set-up data, and scalings of the lens to a focal length, image height or
 * f-number, or by a factor over a surface range. Each listing first checks that the lens's last
 * set-up succeeded, then works out its surface range from its arguments, sets the listing kind in
 * the shared paraxial state and runs the trace. The selector commands rerun a direct command with
 * their argument cells rearranged. A scaling checks its value and range, traces silently when it
 * needs current slopes, makes a checking pass and then an applying pass over the values, and
 * finally brings the lens up to date.
 */
#include "trace/paraxial_commands.h"

#include <cmath>
#include <utility>

#include "lens/lens_data.h"
#include "lens/surface_groups.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/parameters.h"
#include "runtime/run_as.h"
#include "runtime/text_output.h"
#include "trace/lens_setup.h"
#include "trace/paraxial_trace.h"

namespace {

// An object thickness at or beyond this counts as an object at infinity, and scale_values leaves
// it unscaled.
constexpr double kParaxialInfiniteObject = 1e8;

// Avoids division by zero: when b is within kParaxialZero of zero the result is a times
// kParaxialRatio, not a quotient.
double quotient_or_ratio(double a, double b) {
    if (std::fabs(b) < kParaxialZero) return a * kParaxialRatio;
    return a / b;
}

// A factor that is not positive falls back to 1: -2 and 0 give 1, while 0.5 stays 0.5.
double positive_or_one(double v) {
    return v > 0.0 ? v : 1.0;
}

// Wavelengths are counted from 0 and printed from 1, so current_wavelength 2 prints " (WAVELENGTH
// 3)". The first wavelength prints nothing, but the line is still ended.
void wavelength_suffix() {
    const int w = lens_data().current_wavelength;
    if (w != 0) text_printf(" (WAVELENGTH %d)", w + 1);
    text_newline();
}

void x_factors_line() {
    const ParaxialState& p = paraxial_state();
    print_msg(kMsgApertureFactor);
    paraxial_number_cell(p.x_aperture_factor);
    print_msg(kMsgFieldFactor);
    paraxial_number_cell(p.x_field_factor, true);
}

// Traces at the first wavelength with printing off and no listing kind, so the paraxial state
// holds current heights and slopes for the scaling formulas. It overwrites the state's wavelength
// and listing kind.
void silent_trace() {
    ParaxialState& p = paraxial_state();
    p.wavelength = 0;
    p.print = 0;
    p.listing_kind = kListingNone;
    paraxial_trace(0);
}

// Any of the three unsupported-record slots being set makes a surface special for the warning and
// unscalable for check_scale_range.
bool has_unsupported_records(const SurfaceRecord& s) {
    return s.unsupported_records[0] != nullptr || s.unsupported_records[1] != nullptr ||
           s.unsupported_records[2] != nullptr;
}

// Runs handler as command number `command` with the cells of the running command taken in
// the order `from` gives (a cell beyond the count becomes an empty one); run_as_command records
// the direct command in the history and puts the selector command back.
int run_as(int command, int (*handler)(), const int* from, int count) {
    // count must not exceed kScratchCellCount, the size of this array; the callers pass 3 and 6.
    ArgCell cells[kScratchCellCount];
    for (int k = 0; k < count; ++k) {
        // A source index at or past arg_count gives an int 0 cell marked as default-taken. For
        // example, with 4 cells, sources 4, 5 and 6 all become defaults.
        const ArgCell* c = from[k] < arg_count() ? arg_cell(from[k]) : nullptr;
        cells[k] = c != nullptr ? *c : int_cell(0);
        if (c == nullptr) cells[k].status = kArgDefaultTaken;
    }
    return run_as_command(command, handler, cells, count);
}

// e may be negative, so dividing by power(f, -1) multiplies by f.
double power(double f, int e) {
    return std::pow(f, e);
}

// One pass over the values a scaling changes: the first checks that every new value is one a
// lens holds (a length past 1e100, a coefficient whose power of the factor overflows to nothing),
// the second makes the changes. So a scaling that would leave a value the lens file cannot give
// back changes nothing.
class ScalePass {
public:
    explicit ScalePass(bool apply) : apply_(apply) {}
    bool applying() const { return apply_; }
    bool kept() const { return kept_; }
    void times(double& v, double m) { change(v, v * m); }
    void size_times(double& v, double m) { change(v, std::fabs(v * m)); }
    void over(double& v, double d) { change(v, v / d); }

private:
    // In the checking pass kept_ turns false once any new value fails lens_keeps_value, or once a
    // nonzero value would become exactly zero. It never turns back, so one failing value refuses
    // the whole scaling. In the applying pass the value is simply assigned.
    void change(double& v, double to) {
        if (apply_) {
            v = to;
        } else {
            kept_ = kept_ && lens_keeps_value(to) && (to != 0.0 || v == 0.0);
        }
    }
    bool apply_;
    bool kept_ = true;
};

// Each entered coefficient k is divided by f to a power set by the kind. Even and series use 2k-1,
// so k=0 is multiplied by f and k=1 divided by f. Odd and toric use k+2, biconic uses 2+k/2 (k 0
// and 1 give 2), cone skips k=0 and uses k+1, and radial uses k-1. Since the kind is the same for
// every k, an unknown kind returns at k=0 without changing any coefficient.
void scale_asphere(AsphereRecord* a, double f, ScalePass& pass) {
    if (a == nullptr || a->entered == nullptr) return;
    for (int k = 0; k < a->entered_count; ++k) {
        int e;
        switch (a->kind) {
            case kAsphereEven:
            case kAsphereSeries:
                e = 2 * k - 1;
                break;
            case kAsphereOdd:
            case kAsphereToricX:
            case kAsphereToricY:
                e = k + 2;
                break;
            case kAsphereBiconic:
                e = 2 + k / 2;
                break;
            case kAsphereCone:
                if (k == 0) continue;
                e = k + 1;
                break;
            case kAsphereRadial:
                e = k - 1;
                break;
            default:
                return;
        }
        pass.over(a->entered[k], power(f, e));
    }
    // The changed flag is set only in the applying pass, so a refused scaling marks nothing.
    if (pass.applying()) a->changed = 1;
}

// Only the radial and radial-odd diffractive kinds are scaled: coefficient k is divided by
// f^(2k-1) for radial and f^(k-1) for radial-odd.
void scale_diffractive(DiffractiveRecord* d, double f, ScalePass& pass) {
    if (d == nullptr || d->entered == nullptr ||
        (d->kind != kDiffractiveRadial && d->kind != kDiffractiveRadialOdd)) {
        return;
    }
    for (int k = 0; k < d->entered_count; ++k) {
        pass.over(d->entered[k], power(f, d->kind == kDiffractiveRadial ? 2 * k - 1 : k - 1));
    }
    if (pass.applying()) d->changed = 1;
}

// The lens set-up after a scaling; a failure keeps the scaled lens and names the surface.
int paraxial_commands_bring_lens_up_to_date() {
    // Without a set-up hook there is nothing to bring up to date. kErrorTextReady and kStopped
    // pass through as they are, and any other code becomes a message naming
    // lens_data().failing_surface.
    if (paraxial_hooks().lens_setup == nullptr) return 0;
    const int r = paraxial_hooks().lens_setup(0);
    if (r == 0) return 0;
    if (r == kErrorTextReady || r == kStopped) return r;
    return set_error_msg(r, lens_data().failing_surface);
}

// A listing needs a lens whose last set-up succeeded: it refuses with the set-up's message
// rather than printing numbers of a lens it could not bring up to date.
int check_listable_lens() {
    if (const int rc = check_lens_has_surfaces(); rc != 0) return rc;
    int failing = 0;
    // A failure of the last set-up is reported with the surface it failed at.
    if (const int rc = last_lens_setup_result(&failing); rc != 0) {
        return set_error_msg(rc, failing);
    }
    return 0;
}

}  // namespace

// Prints the special-data notice at most once, at the first surface from 0 to the image that
// carries any of these data. An even or series asphere alone does not count.
void warn_paraxial_special_data() {
    const int image = lens_data().image_surface;
    for (int j = 0; j <= image; ++j) {
        const SurfaceRecord& s = surface(j);
        const bool special = s.asphere_term != 0.0 || s.toric != 0 ||
                             (s.asphere != nullptr && s.asphere->kind != kAsphereEven &&
                              s.asphere->kind != kAsphereSeries) ||
                             s.diffractive != nullptr || s.hologram != nullptr ||
                             s.decentre != nullptr || s.grin != nullptr || s.spline != nullptr ||
                             s.perfect_lens != nullptr || s.group_kind == kGroupNonSequential ||
                             has_unsupported_records(s);
        if (special) {
            print_msg(kMsgParaxialSpecialData);
            text_newline();
            return;
        }
    }
}

int cmd_paraxial_listing() {
    if (const int rc = check_listable_lens(); rc != 0) return rc;
    const int command = current_command();
    const int image = lens_data().image_surface;
    // Only the paraxial-rays listing starts at surface 0; the others start at surface 1.
    const int start = command == kCmdParaxialRays ? 0 : 1;
    int first, last;
    // A nonzero argument 0 lists every surface from the start to the image. Otherwise arguments 1
    // and 2 give the range: (3,0) becomes 3..3, (0,5) becomes start..5, (0,0) lists the image
    // only, and (2,7) stays as it is.
    if (arg_int(0) != 0) {
        first = start;
        last = image;
    } else {
        first = arg_int(1);
        last = arg_int(2);
        if (first != 0 && last < first) {
            last = first;
        } else if (first == 0 && last != 0) {
            first = start;
        } else if (first == 0 && last == 0) {
            first = last = image;
        }
    }
    struct Listing {
        int command, kind, heading, columns;
    };
    // Maps each listing command to its listing kind, heading and column messages. The two
    // fifth-order part listings share one heading.
    static const Listing kListings[] = {
        {kCmdParaxialRays, kListingFirstOrder, kMsgParaxialRaysHeading, kMsgParaxialRaysColumns},
        {kCmdChromatic, kListingChromatic, kMsgChromaticHeading, kMsgChromaticColumns},
        {kCmdSeidel, kListingSeidel, kMsgSeidelHeading, kMsgSeidelColumns},
        {kCmdPupilSeidel, kListingPupilSeidel, kMsgPupilSeidelHeading, kMsgPupilSeidelColumns},
        {kCmdFifthTotals, kListingFifthTotals, kMsgFifthHeading, kMsgFifthTotalsColumns},
        {kCmdFifthParts, kListingFifthParts, kMsgFifthHeading, kMsgFifthPartsColumns},
        {kCmdFifthSummary, kListingFifthSummary, kMsgFifthSummaryHeading, kMsgFifthSummaryColumns},
    };
    const Listing* listing = nullptr;
    for (const Listing& l : kListings) {
        if (l.command == command) listing = &l;
    }
    // A command missing from the table returns before the paraxial state is touched.
    if (listing == nullptr) return kMsgUnknownCommand;

    ParaxialState& p = paraxial_state();
    p.listing_kind = listing->kind;
    std::uint8_t section = 0;
    // Only the paraxial-rays listing reads arguments 3 to 5. A nonzero argument 3 selects the x-z
    // section with its aperture and field factors. Otherwise both factors are reset to 1, so
    // factors from an earlier x-section listing do not carry over.
    if (command == kCmdParaxialRays) {
        if (arg_int(3) != 0) {
            section = 1;
            p.x_aperture_factor = positive_or_one(arg_double(4));
            p.x_field_factor = positive_or_one(arg_double(5));
        } else {
            p.x_aperture_factor = 1.0;
            p.x_field_factor = 1.0;
        }
    }
    print_msg(listing->heading);
    if (section != 0) print_msg(kMsgXSection);
    wavelength_suffix();
    if (section != 0) x_factors_line();
    paraxial_configuration_warning();
    // The x section has its own column heading in place of the listing's.
    print_msg(section != 0 ? kMsgParaxialRaysXColumns : listing->columns);
    text_newline();
    run_paraxial_trace(1, section, first, last);
    // The notice follows the listing, so it is printed after the numbers it qualifies.
    warn_paraxial_special_data();
    return 0;
}

int cmd_paraxial_setup() {
    if (const int rc = check_listable_lens(); rc != 0) return rc;
    ParaxialState& p = paraxial_state();
    std::uint8_t section = 0;
    // The same x-section choice as the paraxial-rays listing, read here from arguments 0 to 2.
    if (arg_int(0) != 0) {
        section = 1;
        p.x_aperture_factor = positive_or_one(arg_double(1));
        p.x_field_factor = positive_or_one(arg_double(2));
    } else {
        p.x_aperture_factor = 1.0;
        p.x_field_factor = 1.0;
    }
    paraxial_setup_data(1, section, nullptr);
    warn_paraxial_special_data();
    return 0;
}

// Selector 0 runs the set-up command with cells 4, 5 and 6 as its 0 to 2. Selector 1 runs the
// paraxial-rays listing with cells 1 to 6 as its 0 to 5. Any other value is reported and stops the
// command.
int cmd_paraxial_by_selector() {
    const int selector = arg_int(0);
    if (selector == 0) {
        static const int kFrom[] = {4, 5, 6};
        return run_as(kCmdParaxialSetup, cmd_paraxial_setup, kFrom, 3);
    }
    if (selector == 1) {
        static const int kFrom[] = {1, 2, 3, 4, 5, 6};
        return run_as(kCmdParaxialRays, cmd_paraxial_listing, kFrom, 6);
    }
    report_bad_value(selector);
    return kStopped;
}

// Selector 0 to 5 indexes kCommands, so 3 gives the fifth-order summary. Cells 1 to 3 become the
// listing's all-surfaces flag, first and last.
int cmd_paraxial_listing_by_kind() {
    static const int kCommands[] = {kCmdChromatic,    kCmdSeidel,      kCmdPupilSeidel,
                                    kCmdFifthSummary, kCmdFifthTotals, kCmdFifthParts};
    const int selector = arg_int(0);
    if (selector < 0 || selector > 5) {
        report_bad_value(selector);
        return kStopped;
    }
    static const int kFrom[] = {1, 2, 3};
    return run_as(kCommands[selector], cmd_paraxial_listing, kFrom, 3);
}

// Returns kMsgCannotScale at the first surface in first..last that cannot be scaled, or 0. A
// gradient, a hologram or unsupported records always refuse. Focal-length and factor-range
// scalings also refuse fixed curvatures, fixed thicknesses and apertures fixed by a group.
int check_scale_range(int first, int last, int quantity) {
    const int image = lens_data().image_surface;
    // The range is partial unless it runs from 0 to the image, for example 2..image. Only a
    // partial range goes on to the link checks below.
    const bool partial = first > 0 || last < image;
    const bool dimensions = quantity == kScaleFocalLength || quantity == kScaleFactorRange;
    for (int j = first; j <= last; ++j) {
        const SurfaceRecord& s = surface(j);
        if (s.grin != nullptr || s.hologram != nullptr || has_unsupported_records(s))
            return kMsgCannotScale;
        if (dimensions &&
            (s.curvature_kind == kCurvatureFixed || s.thickness_kind == kThicknessFixed ||
             s.aperture_kind == kApertureFixedByGroup)) {
            return kMsgCannotScale;
        }
        if (!partial) continue;
        // In a partial range, curvature kinds that come after kCurvaturePickupNegated in the enum
        // are refused, and so is a pickup whose source lies before first.
        if (s.curvature_kind > kCurvaturePickupNegated) return kMsgCannotScale;
        if ((s.curvature_kind == kCurvaturePickup || s.curvature_kind == kCurvaturePickupNegated) &&
            s.curvature_source < first) {
            return kMsgCannotScale;
        }
        if (s.thickness_kind == kThicknessAxialHeight ||
            s.thickness_kind == kThicknessChiefHeight) {
            return kMsgCannotScale;
        }
        // This relies on the enum order: every thickness kind from kThicknessPickup to
        // kThicknessLengthNegated is checked for a source before first. The two length kinds also
        // check their second source.
        if (s.thickness_kind >= kThicknessPickup && s.thickness_kind <= kThicknessLengthNegated &&
            s.thickness_source < first) {
            return kMsgCannotScale;
        }
        if ((s.thickness_kind == kThicknessLength || s.thickness_kind == kThicknessLengthNegated) &&
            s.thickness_source2 < first) {
            return kMsgCannotScale;
        }
        if (s.aperture_kind == kAperturePickup && s.aperture_source < first) return kMsgCannotScale;
        if (s.decentre != nullptr && s.decentre->pickup_source > 0 &&
            s.decentre->pickup_source < first) {
            return kMsgCannotScale;
        }
        if (s.return_coordinates != nullptr && s.return_coordinates->pickup_source < first) {
            return kMsgCannotScale;
        }
        // The second coordinate return is checked on every surface of the range except the last.
        if (j != last && s.return_coordinates2 != nullptr &&
            s.return_coordinates2->pickup_source < first) {
            return kMsgCannotScale;
        }
        if (s.group_kind == kGroupNonSequential && group_start_surface(j) < first) {
            return kMsgCannotScale;
        }
        // Only a positive pickup source is compared with first.
        for (int a = 0; a < s.special_aperture_count && s.special_apertures != nullptr; ++a) {
            const int source = s.special_apertures[a].pickup_source;
            if (source > 0 && source < first) return kMsgCannotScale;
        }
    }
    return 0;
}

namespace {

// The widest scale a lens takes: its lengths (up to the 1e20 of an object at infinity, which
// stays) and curvatures stay numbers a lens file can hold. 0, or the message that refuses f.
constexpr double kWidestScale = kLensValueMax;
int check_scale_factor(double f) {
    const double a = std::fabs(f);
    // Finiteness is tested first because a NaN fails both range comparisons below and would
    // otherwise pass.
    if (!std::isfinite(f)) return set_error_msg(kMsgScaleFactorRange, f);
    if (a > kWidestScale || a < 1.0 / kWidestScale) return set_error_msg(kMsgScaleFactorRange, f);
    return 0;
}

}  // namespace

namespace {

// The lengths of surfaces first..last multiplied by f (the lens's own ones too unless only a
// range is scaled), its curvatures and coefficients divided by f's powers, through pass.
void scale_values(int first, int last, double f, int mode, ScalePass& pass) {
    LensData& l = lens_data();
    const int image = l.image_surface;
    // The lens-wide values are scaled only when the whole lens is: the beam radius only when the
    // aperture is not an NA, the object height only when the field is not an angle, and the two
    // drawing views only when they are nonzero.
    if ((mode & kScaleRangeOnly) == 0) {
        if (l.aperture_is_na == 0) pass.size_times(l.entrance_beam_radius, f);
        if (l.field_is_angle == 0) pass.times(l.object_height, f);
        if (l.drawing_conditions != nullptr) {
            for (int k = 0; k < 2; ++k) {
                double& v = l.drawing_conditions->view[k];
                if (std::fabs(v) > kParaxialZero) pass.times(v, f);
            }
        }
    }
    for (int j = first; j <= last; ++j) {
        SurfaceRecord& s = surface(j);
        pass.over(s.curvature, f);
        if (s.curvature_kind == kCurvaturePickup || s.curvature_kind == kCurvaturePickupNegated) {
            pass.over(s.curvature_solve_value, f);
        }
        // An object at infinity stays there.
        const bool infinite_object = j == 0 && std::fabs(s.thickness) >= kParaxialInfiniteObject;
        // A partial range leaves its last surface's thickness alone, because that thickness leads
        // out of the range. For example, range 2..4 with image 6 scales the thicknesses of 2 and 3
        // but not 4. The object thickness is also kept when the object is at infinity.
        if ((last == image || j != last) && !infinite_object) {
            pass.times(s.thickness, f);
            // By the enum order, the solve values of the pickup through chief-height kinds, and of
            // the edge kind, are lengths and scale with the thickness. The edge solve's second
            // value scales too.
            if ((s.thickness_kind >= kThicknessPickup &&
                 s.thickness_kind <= kThicknessChiefHeight) ||
                s.thickness_kind == kThicknessEdge) {
                pass.times(s.thickness_solve_value, f);
            }
            if (s.thickness_kind == kThicknessEdge) pass.times(s.thickness_solve_value2, f);
        }
        pass.size_times(s.aperture_radius, f);
        if (s.decentre != nullptr) {
            pass.times(s.decentre->dcx, f);
            pass.times(s.decentre->dcy, f);
            pass.times(s.decentre->dcz, f);
        }
        for (int a = 0; a < s.special_aperture_count && s.special_apertures != nullptr; ++a) {
            SpecialAperture& sa = s.special_apertures[a];
            for (int k = 0; k < 4; ++k) {
                pass.times(sa.y[k], f);
                pass.times(sa.x[k], f);
            }
        }
        if (s.mesh != nullptr && s.mesh->vertices != nullptr) {
            for (int v = 0; v < s.mesh->vertex_count; ++v) {
                MeshVertex& m = s.mesh->vertices[v];
                // Vertices with a negative surface_offset are skipped.
                if (m.surface_offset < 0) continue;
                pass.times(m.x, f);
                pass.times(m.y, f);
                pass.times(m.z, f);
            }
        }
        scale_asphere(s.asphere, f, pass);
        if (s.spline != nullptr && s.spline->radius != nullptr) {
            // Spline radii are scaled from index 1; radius[0] is left as it is.
            for (int k = 1; k < s.spline->count; ++k) pass.times(s.spline->radius[k], f);
            if (pass.applying()) s.spline->changed = 1;
        }
        if (s.shape == kShapeToroid) pass.over(s.x_curvature, f);
        if (s.extra_curvature_flag != 0) pass.over(s.extra_curvature, f);
        if (s.perfect_lens != nullptr) pass.times(s.perfect_lens->focal_length, f);
        scale_diffractive(s.diffractive, f, pass);
    }
}

// A new value of the lens's own data (an object height, an aperture) that a scaling by f would
// give: 0 when the lens holds it, else the message that refuses the scaling.
int check_scaled_value(double value, double f) {
    return lens_keeps_value(value) ? 0 : set_error_msg(kMsgScaleBeyondLens, f);
}

}  // namespace

// In target mode the factor is the target over the current focal length. For example, a focal
// length of 50 and a target of 100 give f=2. A zero focal-length numerator or inverse refuses the
// scaling. Values change only when the checking pass keeps every value, and *value returns the
// factor used.
int scale_lens_dimensions(int first, int last, double* value, int mode) {
    double f = *value;
    if ((mode & kScaleBy) == 0) {
        // The target over the current focal length -(y_E h) / (u h + y_E ubar).
        const ParaxialState& p = paraxial_state();
        const double den = p.object_height * p.y_e;
        const double efl_inverse = -(p.y_e * p.ubar + p.object_height * p.u);
        if (std::fabs(den) < kParaxialZero || std::fabs(efl_inverse) < kParaxialZero) {
            return kMsgCannotScale;
        }
        f = *value * efl_inverse / den;
    }
    if (const int rc = check_scale_factor(f); rc != 0) return rc;
    ScalePass check(false);
    scale_values(first, last, f, mode, check);
    if (!check.kept()) return set_error_msg(kMsgScaleBeyondLens, f);
    ScalePass apply(true);
    scale_values(first, last, f, mode, apply);
    *value = f;
    return 0;
}

// In target mode the factor is the target over the current image height (u ybar - ubar y)/u, so a
// target of 20 with a height of 10 gives f=2. A height field is multiplied by f. An angle field
// has its tangent multiplied: 10 degrees with f=2 gives atan(2 tan 10°), about 19.4 degrees. Each
// new value is checked before it is stored.
int scale_image_height(double* value, int mode) {
    LensData& l = lens_data();
    double f = *value;
    if ((mode & kScaleBy) == 0) {
        const ParaxialState& p = paraxial_state();
        if (std::fabs(p.u) < kParaxialZero) return kMsgCannotScale;
        const double height = (p.u * p.ybar - p.ubar * p.y) / p.u;
        if (std::fabs(height) < kParaxialZero) return kMsgCannotScale;
        f = *value / height;
    }
    if (const int rc = check_scale_factor(f); rc != 0) return rc;
    if (l.field_is_angle == 0) {
        if (const int rc = check_scaled_value(l.object_height * f, f); rc != 0) return rc;
        l.object_height *= f;
    } else {
        const double angle = std::atan(std::tan(l.field_angle) * f);
        if (const int rc = check_scaled_value(angle, f); rc != 0) return rc;
        l.field_angle = angle;
    }
    *value = f;
    return 0;
}

// The f-number is changed by scaling every surface aperture and the entrance beam (or the object
// NA) by one factor, and *value returns 1/factor. cos_phi is 1 for an object beyond
// kFiniteObjectLimit; otherwise it is sqrt(1-q²), or 1 when that root would not be real.
int scale_f_number(double* value, int mode) {
    LensData& l = lens_data();
    const ParaxialState& p = paraxial_state();
    const int last = last_medium_surface();
    const double n_k = medium_index(last, p.wavelength);
    const double n_0 = p.object_index;
    const double t0 = surface(0).thickness;
    const double u = p.u;
    const double e = l.entrance_pupil_position;
    const double m = quotient_or_ratio(p.y_e * n_0, (e + t0) * p.sign_before * u * n_k);
    auto cos_phi = [&](double f_number, double distance) {
        if (distance > kFiniteObjectLimit) return 1.0;
        const double q = std::fabs(quotient_or_ratio(quotient_or_ratio(0.5, f_number) * m, n_0));
        const double arg = 1.0 - q * q;
        return arg > 0 ? std::sqrt(arg) : 1.0;
    };
    double factor = 1.0;
    if ((mode & kScaleBy) == 0) {
        const double target = *value;
        // A target below 0.5/n_k, or a zero slope u, leaves the factor at 1. For example, n_k=1,
        // an infinite object (cos_phi 1), u=0.05 and target 5 give 0.1/0.05 = 2, so apertures
        // double and *value becomes 0.5.
        if (std::fabs(u) > kParaxialZero && std::fabs(target) >= quotient_or_ratio(0.5, n_k)) {
            const double c = cos_phi(target, t0);
            factor = (1.0 / std::fabs(2 * n_k * target)) / c / u;
            if (u < 0) factor = -factor;
        }
    } else {
        const double n00 = medium_index(0, 0);
        // By mode: the current image-space NA comes from the image axial slope, with an obliquity
        // correction from the object NA for a finite object. The target f-number is 0.5/NA divided
        // by the typed factor.
        const double ratio = std::fabs(t0) > kFiniteObjectLimit ? 0.0 : l.object_na / n00;
        const double arg = 1.0 - ratio * ratio;
        const double na =
            arg < 0 ? 0.0 : std::fabs(std::sqrt(arg) * medium_index(last, 0) * l.image_axial_slope);
        if (na > kParaxialZero && std::fabs(u) > kParaxialZero) {
            const double target = (0.5 / na) / *value;
            const double c = cos_phi(target, std::fabs(t0));
            factor = (1.0 / std::fabs(2 * n_k * target)) / c / u;
            if (u < 0) factor = -factor;
        }
    }
    if (const int rc = check_scale_factor(factor); rc != 0) return rc;
    // Every new aperture is checked before any is written, so a refused factor leaves all
    // apertures as they were.
    for (int j = 1; j <= l.image_surface; ++j) {
        const double radius = std::fabs(surface(j).aperture_radius * factor);
        if (const int rc = check_scaled_value(radius, factor); rc != 0) return rc;
    }
    if (l.aperture_is_na == 0) {
        const double radius = std::fabs(l.entrance_beam_radius * factor);
        if (const int rc = check_scaled_value(radius, factor); rc != 0) return rc;
        l.entrance_beam_radius = std::fabs(l.entrance_beam_radius * factor);
    } else {
        // With an NA aperture only object_na changes: it becomes |sin(atan(beam·factor/t0))·n0|.
        const double na =
            std::fabs(std::sin(std::atan(quotient_or_ratio(l.entrance_beam_radius * factor, t0))) *
                      medium_index(0, 0));
        if (const int rc = check_scaled_value(na, factor); rc != 0) return rc;
        l.object_na = na;
    }
    for (int j = 1; j <= l.image_surface; ++j) {
        surface(j).aperture_radius = std::fabs(surface(j).aperture_radius * factor);
    }
    *value = 1.0 / factor;
    return 0;
}

// For kCmdScaleFocalLength, argument 0 chooses by or to, and the value is argument 1 or 2
// accordingly. Otherwise argument 0 is the quantity, 1 is by, and 4 is the value. A factor range
// always scales by a factor over arguments 2..3: 0 as the last means the image, and a reversed
// pair such as 5,2 becomes 2..5.
int cmd_scale_lens() {
    const int command = current_command();
    const int image = lens_data().image_surface;
    int quantity = kScaleFocalLength;
    int by = 0;
    double value = 0;
    int first = 0, last = image;
    if (command == kCmdScaleFocalLength) {
        by = arg_int(0) != 0 ? 1 : 0;
        value = by != 0 ? arg_double(1) : arg_double(2);
    } else {
        quantity = arg_int(0);
        by = arg_int(1) != 0 ? 1 : 0;
        value = arg_double(4);
        if (quantity < kScaleFocalLength || quantity > kScaleFactorRange) {
            report_bad_value(quantity);
            return kStopped;
        }
        if (quantity == kScaleFactorRange) {
            by = 1;
            first = arg_int(2);
            last = arg_int(3) == 0 ? image : arg_int(3);
            if (last < first) std::swap(first, last);
            if (first < 0 || last > image) {
                report_bad_value(first < 0 ? first : last);
                return kStopped;
            }
        }
    }
    // A zero target or factor would wreck the lens (infinite curvatures), whichever command; a
    // factor is refused by its range and a target by what a lens holds before anything is shown.
    if (const int rc = refuse_non_finite(value); rc != 0) return rc;
    if (value == 0.0) return kMsgScaleValueZero;
    if (const int rc = by != 0 ? check_scale_factor(value) : refuse_unkept_lens_value(value);
        rc != 0) {
        return rc;
    }
    // Below the paraxial zero a target or factor reads as none in the set-up's divisions.
    if (!(std::fabs(value) >= kParaxialZero)) {
        return set_error_msg(kMsgScaleValueTooSmall, value, kParaxialZero);
    }
    const int check = check_scale_range(first, last, quantity);
    if (check != 0) return check;

    // f-number scaling reads the traced slopes in both modes: trace the lens as it is now.
    if (by == 0 || quantity == kScaleFNumber) silent_trace();
    // The scaling functions overwrite value with the factor they used (its inverse for the
    // f-number), so the typed value is kept here for the announcement.
    const double typed = value;
    int r = 0;
    switch (quantity) {
        case kScaleFocalLength:
            r = scale_lens_dimensions(first, last, &value, by != 0 ? kScaleBy : 0);
            break;
        case kScaleImageHeight:
            r = scale_image_height(&value, by != 0 ? kScaleBy : 0);
            break;
        case kScaleFNumber:
            r = scale_f_number(&value, by != 0 ? kScaleBy : 0);
            break;
        default:
            r = scale_lens_dimensions(first, last, &value, kScaleBy | kScaleRangeOnly);
            break;
    }
    if (r != 0) return r;
    // The scaling is announced once it is made: a refused one shows only why.
    static const char* const kQuantityNames[] = {"EFL ", "GIH ", "FNB "};
    print_msg(kMsgScaleHeading);
    if (quantity == kScaleFactorRange) {
        print_msg(kMsgScaleRange, first, last);
    } else {
        text_printf("%s", kQuantityNames[quantity]);
    }
    text_printf("%s", by != 0 ? "BY " : "TO ");
    text_number(typed);
    text_newline();
    // Only a successful scaling is announced, and the set-up runs after the announcement. A set-up
    // failure keeps the scaled lens and returns that failure.
    r = paraxial_commands_bring_lens_up_to_date();
    if (r != 0) return r;
    // Only target mode reports the factor it worked out.
    if (by == 0) {
        print_msg(kMsgScaleFactorUsed);
        text_number(value);
        text_newline();
    }
    return 0;
}

// Binds each paraxial command slot to its handler in the dispatcher.
void install_paraxial_handlers() {
    set_handler(kSlotParaxialListing, cmd_paraxial_listing);
    set_handler(kSlotParaxialSetup, cmd_paraxial_setup);
    set_handler(kSlotScaleLens, cmd_scale_lens);
    set_handler(kSlotParaxialBySelector, cmd_paraxial_by_selector);
    set_handler(kSlotParaxialListingByKind, cmd_paraxial_listing_by_kind);
}
