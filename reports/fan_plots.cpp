/*
 * Traces the ray fans of the current field point and plots them as two graphs side by side, the
 * meridional fan on the left and the sagittal fan on the right, as optical path difference or as
 * ray intercept errors. cmd_plot_ray_fans reads the command's arguments and has compute_fan_curves
 * fill a FanCurves with one meridional and one sagittal curve per wavelength. It then picks the
 * scale, draws the frame through draw_fan_plot_frame and draws each curve through draw_fan. The
 * abscissa is the pupil coordinate, or a measured value (image-space slope or height on the
 * reference surface) stored per point beside the values. The lens's htnu is set only for the
 * command, and the field point, wavelength and traced state are held in scopes while the fans are
 * traced.
 */
#include "reports/fan_plots.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "evaluation/spot_store.h"
#include "graphics/draw_primitives.h"
#include "graphics/graphics_spline.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "numeric/cubic_spline.h"
#include "numeric/math_functions.h"
#include "reports/plot_frame.h"
#include "reports/plot_scopes.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"
#include "trace/object_point.h"
#include "trace/ray_trace.h"
#include "ui/plot_scale.h"

namespace {

// Floor on the ray count of a fan; compute_fan_curves then makes the count odd, so the fewest rays
// traced in a meridional fan is 7.
constexpr int kLeastRays = 6;
// Spline subdivisions between neighbouring points, passed to both plot_curve and plot_spline.
constexpr int kSubdivisions = 5;
constexpr double kMicrometresPerMillimetre = 1000.0;

// World frames of the two graphs: full fans, and the layout with a sagittal half fan.
struct GraphLayout {
    double xmin, xmax;
};
constexpr GraphLayout kMeridional{-1.1, 3.45};
constexpr GraphLayout kMeridionalHalf{-1.2, 2.6};
constexpr GraphLayout kSagittal{-3.3, 1.25};
constexpr GraphLayout kSagittalHalf{-2.5, 1.3};
// Shared by all four layouts: above the curve frame's top at 1 the world leaves room for the
// caption lines written at y = 1.
constexpr double kGraphYMin = -1.1;
constexpr double kGraphYMax = 1.4;

// The arguments of one fan command as read_args leaves them.
struct FanArgs {
    int command = 0;
    int selection = 0;
    // Only the ray-intercepts command reads a component; the OPD command keeps kComponentOpd.
    int component = 0;
    double scale = 0.0;
    double abscissa_scale = 0.0;
    double rays = 0.0;  // formed in double: a huge count is refused, never wrapped
    int htnu = -1;      // the abscissa asked for (1 the image-space slope), -1 the lens's HTNU
};

// Reads the argument cells in order: selection, component (intercepts only, which shifts every
// later index by one), scale, abscissa scale, ray count and HTNU. A ray cell that is absent or has
// a nonzero status falls back to the lens's fan_rays; an HTNU cell holding any nonzero integer
// becomes 1.
FanArgs read_args() {
    FanArgs a;
    a.command = current_command();
    const bool intercepts = a.command == kCmdPlotRayIntercepts;
    int i = 0;
    a.selection = arg_int(i++);
    a.component = intercepts ? arg_int(i++) : kComponentOpd;
    a.scale = arg_double(i++);
    a.abscissa_scale = arg_double(i++);
    const ArgCell* rays = arg_cell(i);
    a.rays = rays == nullptr || rays->status != 0 ? lens_data().fan_rays : arg_double(i);
    // The HTNU cell is the one after the ray cell, so ++i reaches it whether or not a ray count
    // was given.
    const ArgCell* htnu = arg_cell(++i);
    if (htnu != nullptr && htnu->status == 0) a.htnu = arg_int(i) != 0 ? 1 : 0;
    return a;
}

// The components of the meridional and sagittal fans for a component selection.
void fan_components(int selection, int* meridional, int* sagittal) {
    // Selection 1 shows Y in both fans, 2 shows X in both, 3 shows X meridionally and Y
    // sagittally; any other value, 0 included, shows Y meridionally and X sagittally.
    switch (selection) {
        case 1:
            *meridional = kComponentY;
            *sagittal = kComponentY;
            break;
        case 2:
            *meridional = kComponentX;
            *sagittal = kComponentX;
            break;
        case 3:
            *meridional = kComponentX;
            *sagittal = kComponentY;
            break;
        default:
            *meridional = kComponentY;
            *sagittal = kComponentX;
            break;
    }
}

// Slope a/m of a direction, taken as 0 when m is too small to divide by.
double tangent(double a, double m) {
    return std::fabs(m) < kTiny ? 0.0 : a / m;
}

// The measured abscissa of a traced ray against the reference ray (mode b).
double tangent_abscissa(const RayRecord& ray, const RayRecord& ref, bool meridional, bool opd) {
    // A ray running across the axis (m near 0) gets abscissa 0 rather than an unbounded slope. The
    // OPD fans take the difference of angles through atan and sin: t = 0.1 against t0 = 0 gives
    // sin(atan 0.1) ≈ 0.0995, where the intercept fans take 0.1.
    if (std::fabs(ray.m) < kTiny) return 0.0;
    const double t = meridional ? ray.l / ray.m : ray.k / ray.m;
    const double t0 = meridional ? tangent(ref.l, ref.m) : tangent(ref.k, ref.m);
    return opd ? std::sin(std::atan(t) - std::atan(t0)) : t - t0;
}

// The relative height of a ray on the reference surface, signed along its fan (mode a).
double height_abscissa(const RayRecord& r, bool meridional, double reciprocal_radius) {
    // Radial height times the reciprocal aperture radius, so a ray at the reference surface's rim
    // has |h| = 1. The sign comes from y in the meridional fan and from x in the sagittal one,
    // falling back to the other coordinate when that one is near 0: x = 0, y = -3 with radius 10
    // gives h = -0.3.
    double h = std::sqrt(r.x * r.x + r.y * r.y) * reciprocal_radius;
    const double governing =
        meridional ? (std::fabs(r.y) < kTiny ? r.x : r.y) : (std::fabs(r.x) < kTiny ? r.y : r.x);
    if (governing < 0.0) h = -h;
    return h;
}

// A point can be drawn when its value is not missing and, for measured abscissas, its abscissa is
// not missing either.
bool valid(const FanCurve& c, int i, bool measured) {
    const std::size_t k = static_cast<std::size_t>(i);
    return c.values[k] < kMissingValue && (!measured || c.abscissas[k] < kMissingValue);
}

// Abscissas that fall somewhere between two valid neighbours are turned round; false when the
// curve still does not rise strictly.
bool orient_abscissas(FanCurve& c, bool measured) {
    const int n = static_cast<int>(c.values.size());
    // Only neighbouring pairs that are both valid are compared, so a missing point splits the
    // check, and a curve with no valid pair counts as rising.
    auto rising = [&] {
        for (int i = 0; i + 1 < n; ++i) {
            if (valid(c, i, measured) && valid(c, i + 1, measured) &&
                !(c.abscissas[static_cast<std::size_t>(i) + 1] >
                  c.abscissas[static_cast<std::size_t>(i)])) {
                return false;
            }
        }
        return true;
    };
    if (rising()) return true;
    // Negating every present abscissa turns a falling curve into a rising one: 0.5, 0, -0.5
    // becomes -0.5, 0, 0.5. Missing markers keep their value so valid() still rejects them.
    for (double& a : c.abscissas) {
        if (a < kMissingValue) a = -a;
    }
    return rising();
}

// Draws the points first..last of a curve through their measured abscissas.
int draw_measured_run(const FanCurve& c, int first, int count, int marker) {
    // The run is copied out because the spline and marker calls take plain arrays holding the run
    // alone.
    std::vector<double> x(c.abscissas.begin() + first, c.abscissas.begin() + first + count);
    std::vector<double> y(c.values.begin() + first, c.values.begin() + first + count);
    // With fewer than 3 points no coefficients are fitted and the second derivatives stay 0, so
    // the spline between the points is straight.
    std::vector<double> second(static_cast<std::size_t>(count), 0.0);
    if (count >= 3 && spline_coefficients(x.data(), y.data(), count, kSplineNoSlope, kSplineNoSlope,
                                          second.data()) != 0) {
        return kMsgCurveSplineFailed;
    }
    if (const int rc = plot_spline(x.data(), y.data(), second.data(), count, kSubdivisions, 0);
        rc != 0) {
        return rc;
    }
    gfx_set_line_style(0);
    std::vector<double> mx, my;
    for (int i = 0; i < count; ++i) {
        // Up to 3 points get markers at both ends only; longer runs mark every (count/4)-th point
        // from the first, so count 9 marks 0, 2, 4, 6, 8 and count 4 marks all four.
        const bool mark = count <= 3 ? (i == 0 || i == count - 1) : i % (count / 4) == 0;
        if (!mark) continue;
        mx.push_back(x[static_cast<std::size_t>(i)]);
        my.push_back(y[static_cast<std::size_t>(i)]);
    }
    // Marker 0 leaves the curve without markers.
    if (marker != 0 && !mx.empty()) {
        gfx_polymarker(mx.data(), my.data(), static_cast<int>(mx.size()), marker,
                       plot_marker_size());
    }
    return 0;
}

// Draws one fan: whole, or cut at its missing points into runs drawn each by itself.
int draw_fan(const FanCurve& c, double x0, double step, double scale, int marker, bool measured) {
    const int n = static_cast<int>(c.values.size());
    // Curves are cut when apck is set, since failed rays then hold kMissingValue, or when
    // abscissas are measured, since those can be missing where values are not; otherwise failed
    // rays hold 0 and the whole curve is drawn at evenly spaced abscissas.
    const bool cut = lens_data().apck != 0 || measured;
    if (!cut) {
        return plot_curve(n, x0, step, kSubdivisions, scale, kCurveUpward, marker, c.values.data(),
                          nullptr);
    }
    // Each run of consecutive valid points is drawn by itself: valid, valid, missing, valid gives
    // runs [0,2) and [3,4), the second starting at x0 + 3*step. The first failing draw stops the
    // loop and its code is returned.
    for (int i = 0; i < n;) {
        if (!valid(c, i, measured)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && valid(c, j, measured)) ++j;
        const int rc = measured ? draw_measured_run(c, i, j - i, marker)
                                : plot_curve(j - i, x0 + i * step, step, kSubdivisions, scale,
                                             kCurveUpward, marker, c.values.data() + i, nullptr);
        if (rc != 0) return rc;
        i = j;
    }
    return 0;
}

// The share of the viewport's width one graph takes: a caption above it is never wider.
constexpr double kGraphShare = 0.45;

// Draws one graph's axes and text in the world frame the caller has set, and nothing at all when
// the axes setting is off. A tangent abscissa replaces the caption with the abscissa's name and
// scale, rounded to 3 significant digits; a height abscissa (abscissa_mode set, scale 0) writes
// neither. The current scale is then written at the top of the vertical axis, followed by the unit
// label.
void label_graph(int caption, double axis_start, int component, double abscissa_scale,
                 bool abscissa_mode, bool meridional) {
    if (get_setting_flag(kSetGraphicsAxes) == 0) return;
    draw_plot_axes(axis_start, 1.0, -1.0, 1.0, 0.0, 0.0);
    const bool afocal = lens_data().afocal != 0;
    if (abscissa_scale > 0.0) {
        int name;
        if (meridional) {
            // Components that are not >= 0 take the OPD variant of the abscissa's name.
            name = component >= 0 ? kMsgMeridionalAbscissaName : kMsgMeridionalOpdAbscissaName;
        } else {
            name = component >= 0 ? kMsgSagittalAbscissaName : kMsgSagittalOpdAbscissaName;
        }
        // The abscissa's name and scale where the fans' caption stands: above the graph's top,
        // ending at its right edge. Beside the axis's end the rim rays and their markers ran
        // through them wherever the text is large beside the graph (a report page's fans).
        const std::string value = format_number(round_significant(abscissa_scale, 3), 3, 0);
        const FormatArg shown[] = {FormatArg(value)};
        const std::string text =
            std::string(msg_text(name)) + " " + format_message(kMsgPlotNumberLabel, shown);
        plot_text_at(1.0, 1.0, 17);
        print_within(kGraphShare, text);
    } else if (!abscissa_mode) {
        // Above the graph's top, ending at its right edge: the fans, scaled to the graph, stay
        // below it. On the axis the fan's edge rays ran through it (and beside the axis's end
        // it ran into the next graph or off the window).
        plot_text_at(1.0, 1.0, 17);
        gfx_print_msg(caption);
    }
    plot_text_at(0.0, 1.0, 42);
    gfx_print_msg(kMsgPlotNumberLabel,
                  format_number(get_setting_double(kSetGraphicsCurrentScale, 0, 0), 3, 0));
    // A component that is neither kComponentY nor positive gets no unit label; an afocal lens
    // takes the afocal variant of either label.
    if (component == kComponentY) {
        plot_text_at(0.0, 1.0, 48);
        gfx_print_msg(afocal ? kMsgAfocalYValueLabel : kMsgYValueLabel);
    } else if (component > 0) {
        plot_text_at(0.0, 1.0, 48);
        gfx_print_msg(afocal ? kMsgAfocalXValueLabel : kMsgXValueLabel);
    }
}

}  // namespace

// Starts a new plot page and draws the title block and both graphs' axes and text; the caller then
// draws the curves into world frames set again from the same GraphLayout values. The labels
// setting governs the title and legend, and the axes setting, checked in label_graph, governs the
// rest. half selects the layouts in which the sagittal axis starts at 0.
void draw_fan_plot_frame(int selection, int command, bool half, int meridional_component,
                         int sagittal_component, double abscissa_scale, bool abscissa_mode) {
    const LensData& lens = lens_data();
    begin_plot_page();
    set_plot_world(0.0, 1.0, 0.0, 1.0);
    if (get_setting_flag(kSetGraphicsLabels) != 0) {
        draw_title_block(0.75);
        plot_text_at(0.375, 0.95, 4);
        const std::string heading = plot_title();
        const FormatArg title[] = {FormatArg(heading)};
        print_within(0.75, format_message(command == kCmdPlotRayIntercepts ? kMsgRayInterceptsTitle
                                                                           : kMsgOpdFansTitle,
                                          title));
        const RayRecord& ref = reference_ray().ray;
        // The legend counts one wavelength for selection 0, three for selection 1 when the lens
        // has more than two, and otherwise all of them, matching the wavelengths
        // compute_fan_curves traces.
        const int count = selection == 0                                ? 1
                          : selection == 1 && lens.wavelength_count > 2 ? 3
                                                                        : lens.wavelength_count;
        // The field point's object coordinates come from the reference ray, with five digits each.
        const std::string y = format_number(ref.obj_y, 5, 0);
        const std::string x = format_number(ref.obj_x, 5, 0);
        plot_text_at(0.875, 0.95, 4);
        const std::string legend = wavelength_legend_text(count);
        const FormatArg field[] = {FormatArg(y), FormatArg(x), FormatArg(legend)};
        print_within(0.25, format_message(kMsgFanLegend, field));
    }
    const GraphLayout mer = half ? kMeridionalHalf : kMeridional;
    set_plot_world(mer.xmin, mer.xmax, kGraphYMin, kGraphYMax);
    label_graph(kMsgFanMeridionalCaption, -1.0, meridional_component, abscissa_scale, abscissa_mode,
                true);
    const GraphLayout sag = half ? kSagittalHalf : kSagittal;
    set_plot_world(sag.xmin, sag.xmax, kGraphYMin, kGraphYMax);
    label_graph(kMsgFanSagittalCaption, half ? 0.0 : -1.0, sagittal_component, abscissa_scale,
                abscissa_mode, false);
}

// Copies the reference ray's position, direction and sphere radius, so that the colour correction
// keeps the first wavelength's reference after the wavelength changes.
FirstReference first_reference_of(const ReferenceRay& reference) {
    const RayRecord& r = reference.ray;
    FirstReference f;
    f.x = r.x;
    f.y = r.y;
    f.z = r.z;
    f.k = r.k;
    f.l = r.l;
    f.m = r.m;
    f.radius = reference.sphere_radius;
    return f;
}

// The OPD correction added to a ray at a later wavelength so that its fan refers to the first
// wavelength's reference point P0 (p) rather than to that wavelength's reference ray cur. The
// index n is the ray's medium at its wavelength, or 1 when the ray has no medium. The result is 0
// when the reference radius or cur.m is too small to divide by.
double opd_colour_correction(const RayRecord& ray, const FirstReference& p, const RayRecord& cur) {
    const LensData& lens = lens_data();
    const double n = ray.medium != nullptr ? ray.medium[ray.wavelength] : 1.0;
    double correction = 0.0;
    if (!lens.afocal) {
        const double r = p.radius;
        if (std::fabs(r) < kTiny) return 0.0;
        // Q = X - t D on the sphere of radius |R| about the first reference point P0.
        const double wx = ray.x - p.x, wy = ray.y - p.y, wz = ray.z - p.z;
        // Solving |w - tD|² = r² gives t = wd ± sqrt(wd² - (ww - r²)), with the root chosen by the
        // sign of r. A negative discriminant (a ray missing the sphere) is clamped to 0, which
        // takes the point of the ray nearest P0.
        const double wd = wx * ray.k + wy * ray.l + wz * ray.m;
        const double ww = wx * wx + wy * wy + wz * wz;
        const double disc = std::max(0.0, wd * wd - (ww - r * r));
        const double t = r > 0.0 ? wd + std::sqrt(disc) : wd - std::sqrt(disc);
        const double qx = ray.x - t * ray.k, qy = ray.y - t * ray.l, qz = ray.z - t * ray.m;
        // C is the sphere's centre, r back along the first reference direction from P0. The
        // correction is the shift cur - P0 projected on Q - C, times n / r, with its sign
        // reversed.
        const double cx = p.x - r * p.k, cy = p.y - r * p.l, cz = p.z - r * p.m;
        correction =
            -((cur.x - p.x) * (qx - cx) + (cur.y - p.y) * (qy - cy) + (cur.z - p.z) * (qz - cz)) *
            n / r;
    } else {
        if (std::fabs(cur.m) < kTiny) return 0.0;
        // Where the ray meets the plane through P0 normal to the first reference direction.
        const double ud = ray.k * p.k + ray.l * p.l + ray.m * p.m;
        double ox = 0.0, oy = 0.0;
        if (std::fabs(ud) >= kTiny) {
            const double pd = (ray.x - p.x) * p.k + (ray.y - p.y) * p.l + (ray.z - p.z) * p.m;
            const double s = pd / ud;
            ox = ray.x - s * ray.k - p.x;
            oy = ray.y - s * ray.l - p.y;
        }
        correction =
            ((tangent(p.k, p.m) - cur.k / cur.m) * ox + (tangent(p.l, p.m) - cur.l / cur.m) * oy) *
            n;
    }
    // With opdw set the correction is expressed in wavelengths: 0.001 with units 1 and wavelength
    // 0.5 becomes 0.001 * 1 * 1000 / 0.5 = 2. A wavelength below kTiny leaves it unscaled.
    if (lens.opdw) {
        const double w = lens.wavelengths[ray.wavelength].wavelength;
        if (w >= kTiny) correction *= lens.units * kMicrometresPerMillimetre / w;
    }
    return correction;
}

// Fills out with the fans of the current field point and returns 0 or a message code. Whichever
// way it returns, the scopes below run their destructors. A rays value of 10 becomes 11, which
// gives step 0.2 and meridional pupil coordinates -1, -0.8, ..., 1.
int compute_fan_curves(bool opd, int selection, int component, int rays, FanCurves& out) {
    LensData& lens = lens_data();
    out = FanCurves{};
    if (test_state_flag(kFlagReferenceRayCurrent) == 0) {
        if (const int rc = set_object_point(); rc != 0) return rc;
    }
    // At least 7 rays, and an odd count so that the chief ray is sampled.
    int n = std::max(rays, kLeastRays);
    if (n % 2 == 0) ++n;

    // Other wavelengths are aimed for the plot alone: the user's reference ray and spot diagram
    // come back after it.
    TracedStateScope kept;
    FieldPointScope field_point;
    WavelengthScope wavelength;

    const RayRecord& ref = reference_ray().ray;
    out.n = n;
    out.step = 2.0 / (n - 1);
    // A plane-symmetric lens with the field point on the y axis traces only the sagittal half from
    // 0 to 1. For n = 11 that gives m = 6 points at 0, 0.2, ..., 1, the same spacing as the
    // meridional fan.
    out.half = ref.obj_x == 0.0 && lens.plane_symmetric != 0;
    out.m = out.half ? n / 2 + 1 : n;
    out.sagittal_start = out.half ? 0.0 : -1.0;
    out.sagittal_step = (1.0 - out.sagittal_start) / (out.m - 1);

    // A focal lens with htnu set takes the image-space slope as abscissa, even when rim rays are
    // aimed; otherwise rim-ray aiming takes the height on the reference surface, and every other
    // case takes the pupil coordinate.
    out.abscissa_mode = kPupilAbscissa;
    if (!lens.afocal && lens.htnu != 0) {
        out.abscissa_mode = kTangentAbscissa;
    } else if (lens.aim_mode == kAimRimRays) {
        out.abscissa_mode = kHeightAbscissa;
    }
    out.meridional_component = kComponentOpd;
    out.sagittal_component = kComponentOpd;
    if (!opd) fan_components(component, &out.meridional_component, &out.sagittal_component);

    // The wavelengths: the current one, or from the first to the third or the last.
    int last = lens.current_wavelength;
    // For a selection other than 0 the trace starts at wavelength 0, switching to it when needed.
    // first is read after the switch, so it is 0 here and the current wavelength for selection 0.
    if (selection != 0) {
        last = (selection == 1 ? std::min(3, lens.wavelength_count) : lens.wavelength_count) - 1;
        if (lens.current_wavelength != 0) {
            if (const int rc = wavelength.change_to(0); rc != 0) return rc;
        }
    }
    out.first = lens.current_wavelength;
    const int count = last - out.first + 1;
    // Cleared so that, after the fans, a nonzero sphere_missed tells cmd_plot_ray_fans that one of
    // these traces missed the reference sphere.
    if (opd) trace_globals().sphere_missed = 0;
    // Taken at the first wavelength, before the loop changes it, so every later wavelength's
    // colour correction refers to this point.
    const FirstReference first_reference = first_reference_of(reference_ray());

    std::vector<RayRecord> traced;
    // All storage is sized before tracing; an allocation failure returns kMsgOutOfMemory with out
    // holding whatever was already resized.
    try {
        out.meridional.resize(static_cast<std::size_t>(count));
        out.sagittal.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            FanCurve& mc = out.meridional[static_cast<std::size_t>(i)];
            FanCurve& sc = out.sagittal[static_cast<std::size_t>(i)];
            mc.values.resize(static_cast<std::size_t>(n));
            mc.abscissas.resize(static_cast<std::size_t>(n));
            sc.values.resize(static_cast<std::size_t>(out.m));
            sc.abscissas.resize(static_cast<std::size_t>(out.m));
        }
        traced.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return kMsgOutOfMemory;
    }

    const int rfs = lens.reference_surface;
    // A reference surface outside 0..image_surface, or one whose aperture radius is below kTiny,
    // leaves heights unscaled (reciprocal 1).
    const double rfs_radius =
        rfs >= 0 && rfs <= lens.image_surface ? surface(rfs).aperture_radius : 0.0;
    const double reciprocal_radius = rfs_radius < kTiny ? 1.0 : 1.0 / rfs_radius;
    // Without apck, failed rays plot at 0 and are reported through failed_rays; with apck they
    // hold kMissingValue and draw_fan leaves gaps.
    const double missing = lens.apck != 0 ? kMissingValue : 0.0;

    for (int w = out.first; w <= last; ++w) {
        // Only the OPD fans switch the current wavelength before reading r0 for it; the intercept
        // fans keep the first wavelength's reference ray and set only each ray's own wavelength.
        if (opd && w != out.first) {
            if (const int rc = wavelength.change_to(w); rc != 0) return rc;
        }
        const RayRecord& r0 = reference_ray().ray;
        // Unless rays are aimed at the entrance pupil, each fan's cross coordinate comes from the
        // reference ray's effective pupil position instead of 0.
        const bool aimed = lens.aim_mode != kAimEntrancePupil;
        for (int fan = 0; fan < 2; ++fan) {
            const bool mer = fan == 0;
            FanCurve& curve =
                (mer ? out.meridional : out.sagittal)[static_cast<std::size_t>(w - out.first)];
            const int rays_in_fan = mer ? n : out.m;
            for (int i = 0; i < rays_in_fan; ++i) {
                RayRecord& ray = traced[static_cast<std::size_t>(i)];
                ray = r0;
                ray.kind = kRayMeasured;
                ray.wavelength = w;
                const double p =
                    mer ? -1.0 + i * out.step : out.sagittal_start + i * out.sagittal_step;
                ray.pup_x = mer ? (aimed ? r0.eff_pup_x : 0.0) : p;
                ray.pup_y = mer ? p : (aimed ? r0.eff_pup_y : 0.0);
                // Abscissas start missing; the height or tangent pass fills them only for rays
                // that succeed.
                curve.abscissas[static_cast<std::size_t>(i)] = kMissingValue;
            }
            if (out.abscissa_mode == kHeightAbscissa) {
                // Height mode traces each ray in two legs so that its position on the reference
                // surface can be read before it goes on to the image; a ray failing on the first
                // leg keeps a missing abscissa.
                for (int i = 0; i < rays_in_fan; ++i) {
                    RayRecord& ray = traced[static_cast<std::size_t>(i)];
                    setup_ray_at_object(ray, nullptr);
                    trace_to_surface(ray, rfs);
                    if (ray.failure == 0) {
                        curve.abscissas[static_cast<std::size_t>(i)] =
                            height_abscissa(ray, mer, reciprocal_radius);
                    }
                    trace_to_surface(ray, lens.image_surface);
                    if (ray.failure == 0) ray_errors_vs_reference(ray, true);
                }
            } else {
                trace_rays(traced.data(), rays_in_fan);
            }
            const int shown = mer ? out.meridional_component : out.sagittal_component;
            for (int i = 0; i < rays_in_fan; ++i) {
                const RayRecord& ray = traced[static_cast<std::size_t>(i)];
                double& v = curve.values[static_cast<std::size_t>(i)];
                if (ray.failure != 0) {
                    v = missing;
                    // failed_rays is raised only when failures are plotted as 0, that is with apck
                    // off.
                    out.failed_rays = out.failed_rays || lens.apck == 0;
                    continue;
                }
                if (opd) {
                    v = ray.opd;
                    // Wavelengths after the first get the colour correction unless nolc is set.
                    if (w != out.first && lens.nolc == 0) {
                        v += opd_colour_correction(ray, first_reference, r0);
                    }
                } else if (shown == kComponentY) {
                    v = lens.afocal ? ray.dtan_y : ray.dy;
                } else {
                    v = lens.afocal ? ray.dtan_x : ray.dx;
                }
                // largest and widest feed the automatic scales; failed points are skipped and do
                // not count.
                out.largest = std::max(out.largest, std::fabs(v));
                if (out.abscissa_mode == kTangentAbscissa) {
                    const double t = tangent_abscissa(ray, r0, mer, opd);
                    curve.abscissas[static_cast<std::size_t>(i)] = t;
                    out.widest = std::max(out.widest, std::fabs(t));
                }
            }
        }
    }
    return 0;
}

// Runs both the OPD-fan and the ray-intercept commands. Returns 0, a message code,
// kMsgFailedRaysPlottedZero when failures were drawn at zero, or the sphere-missed error, with the
// failed-ray message taking precedence.
int cmd_plot_ray_fans() {
    if (const int rc = ensure_plot_window(); rc != 0) return rc;
    const FanArgs a = read_args();
    const bool opd = a.command != kCmdPlotRayIntercepts;
    // The count is compared while still a double, so an oversized argument is refused before the
    // cast to int; a negative count becomes 0 and is raised to the minimum by compute_fan_curves.
    if (a.rays > kMostPlotPoints) return kMsgPlotCountTooLarge;
    FanCurves f;
    {
        // An abscissa asked for holds for these fans only; the lens keeps its own.
        LensData& lens = lens_data();
        const std::uint8_t kept = lens.htnu;
        if (a.htnu >= 0) lens.htnu = static_cast<std::uint8_t>(a.htnu);
        const int rc = compute_fan_curves(opd, a.selection, a.component,
                                          static_cast<int>(std::max(a.rays, 0.0)), f);
        // Restored before rc is checked, so a failing trace does not leave the asked-for abscissa
        // on the lens.
        lens.htnu = kept;
        if (rc != 0) return rc;
    }
    double scale;
    // A given scale is also stored as the current graphics scale, which label_graph prints;
    // otherwise a scale step is derived from the largest value.
    if (a.scale > kTiny) {
        scale = a.scale;
        set_setting_double(kSetGraphicsCurrentScale, scale, 0, 0);
    } else {
        scale = plot_scale_step(f.largest, 1);
    }
    int mode = f.abscissa_mode;
    double abscissa_scale = 0.0;
    if (mode == kTangentAbscissa)
        abscissa_scale = a.abscissa_scale > kTiny ? a.abscissa_scale : f.widest;
    if (mode != kPupilAbscissa) {
        bool rising = true;
        for (auto* family : {&f.meridional, &f.sagittal}) {
            // orient_abscissas stands before && so that every curve is turned round even after one
            // has failed; if any curve still does not rise, all fall back to pupil abscissas.
            for (FanCurve& c : *family) rising = orient_abscissas(c, true) && rising;
        }
        if (!rising) {
            mode = kPupilAbscissa;
            abscissa_scale = 0.0;
        }
    }
    const bool measured = mode != kPupilAbscissa;
    // Measured curves go through draw_measured_run, which takes no scale, so their values are
    // divided by it here; height abscissas are already relative and keep abscissa_scale 1.
    if (measured) {
        if (abscissa_scale < kTiny) abscissa_scale = 1.0;
        for (auto* family : {&f.meridional, &f.sagittal}) {
            for (FanCurve& c : *family) {
                for (std::size_t i = 0; i < c.values.size(); ++i) {
                    if (c.values[i] < kMissingValue) c.values[i] /= scale;
                    if (mode == kTangentAbscissa && c.abscissas[i] < kMissingValue) {
                        c.abscissas[i] /= abscissa_scale;
                    }
                }
            }
        }
    }

    draw_fan_plot_frame(a.selection, a.command, f.half, f.meridional_component,
                        f.sagittal_component, mode == kTangentAbscissa ? abscissa_scale : 0.0,
                        measured);
    if (get_setting_flag(kSetGraphicsLabels) != 0) {
        gfx_mark();
        gfx_rewind();
    }
    const GraphLayout mer = f.half ? kMeridionalHalf : kMeridional;
    const GraphLayout sag = f.half ? kSagittalHalf : kSagittal;
    // Each wavelength's marker follows its 1-based number. The sagittal fan is drawn only if the
    // meridional one succeeded, and a failure stops the plot, passing on kErrorTextReady as it is
    // and turning other codes into their message.
    for (std::size_t i = 0; i < f.meridional.size(); ++i) {
        const int marker = wavelength_marker(f.first + static_cast<int>(i) + 1);
        gfx_set_color(-1);
        set_plot_world(mer.xmin, mer.xmax, kGraphYMin, kGraphYMax);
        set_curve_frame(-1.0, 1.0, -1.0, 1.0);
        int rc = draw_fan(f.meridional[i], -1.0, f.step, scale, marker, measured);
        if (rc == 0) {
            set_plot_world(sag.xmin, sag.xmax, kGraphYMin, kGraphYMax);
            set_curve_frame(-1.0, 1.0, -1.0, 1.0);
            rc =
                draw_fan(f.sagittal[i], f.sagittal_start, f.sagittal_step, scale, marker, measured);
        }
        if (rc != 0) return rc == kErrorTextReady ? rc : set_error_msg(rc);
    }
    if (f.failed_rays) return kMsgFailedRaysPlottedZero;
    if (opd && trace_globals().sphere_missed != 0) return set_error_msg(kMsgSphereMissed);
    return 0;
}
