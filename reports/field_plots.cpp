/*
 * Computes and draws the field plots: astigmatism, distortion, lateral colour and longitudinal
 * aberration. compute_field_curves fills a FieldCurves with rows of n samples, one row per
 * wavelength: two per wavelength for astigmatism and two difference rows for lateral colour. The
 * samples come from chief rays traced at field fractions 0..1 or, for longitudinal aberration,
 * from axial rays at pupil heights 0..1. plot_field, behind the four command functions, picks the
 * scale from the largest sample, draws the frame with draw_field_plot_frame and then each row with
 * plot_curve. A ray that fails leaves 0 in its sample and sets failed_rays, which is reported
 * after drawing.
 */
#include "reports/field_plots.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "evaluation/spot_store.h"
#include "graphics/draw_primitives.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "reports/plot_frame.h"
#include "reports/plot_scopes.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/text_output.h"
#include "trace/field_ray.h"
#include "trace/object_point.h"
#include "trace/paraxial_trace.h"
#include "trace/ray_trace.h"
#include "trace/scoped_value.h"
#include "ui/plot_scale.h"

namespace {

// Floor on the samples per curve; kMostPlotPoints is the ceiling.
constexpr int kLeastPoints = 6;
constexpr int kFieldPlotsSubdivisions = 5;
constexpr double kFirstSample = 1e-4;  // in place of 0 where 0 has no value
// π/2: angular distortion is refused for a field angle above it, where tan(f * field_angle) would
// pass through its pole.
constexpr double kRightAngle = 1.5707963267948966;
constexpr double kVergenceScale = 1000.0;  // dioptres from reciprocal millimetres
// The title block's cells as fractions of the window's width: the title left of the split at
// 0.75, the legend right of it.
constexpr double kFieldPlotsTitleCell = 0.75;
constexpr double kFieldPlotsLegendCell = 0.25;

// The wavelengths a selection takes: the current one, the first three, or all.
std::vector<int> selected_wavelengths(int selection) {
    // Selection 1 takes wavelengths from 0 up to at most 2, fewer when the lens has fewer: five
    // wavelengths give 0, 1, 2 and two give 0, 1.
    const LensData& lens = lens_data();
    std::vector<int> w;
    if (selection == 0) {
        w.push_back(lens.current_wavelength);
        return w;
    }
    const int last = selection == 1 ? std::min(3, lens.wavelength_count) : lens.wavelength_count;
    for (int i = 0; i < last; ++i) w.push_back(i);
    return w;
}

int points_per_curve() {
    // fan_rays clamped to kLeastPoints..kMostPlotPoints: 3 becomes 6, giving step 1/5 = 0.2 in
    // compute_field_curves.
    return std::min(std::max(lens_data().fan_rays, kLeastPoints), kMostPlotPoints);
}

// The chief ray of field fraction f at wavelength w; false when it failed.
bool field_chief_ray(double f, int w, RayRecord& ray) {
    // Starts from a blank record so that nothing from an earlier trace carries into this one.
    ray = RayRecord{};
    ray.obj_y = f;
    ray.wavelength = w;
    ray.kind = kRayPlain;
    trace_field_ray(ray, false, true);
    return ray.failure == 0;
}

// A given scale above kTiny is kept as the current graphics scale, which draw_field_plot_frame
// prints; otherwise a step is derived from the largest sample.
double choose_scale(double given, double largest) {
    if (given > kTiny) {
        set_setting_double(kSetGraphicsCurrentScale, given, 0, 0);
        return given;
    }
    return plot_scale_step(largest, 1);
}

double largest_of(const std::vector<std::vector<double>>& rows) {
    double m = 0.0;
    for (const auto& r : rows) {
        for (double v : r) m = std::max(m, std::fabs(v));
    }
    return m;
}

// The result of a plot that drew: a curve that failed (its text in the error buffer) unless
// failed rays are to be reported, which wins.
int finish(int curve_rc, bool failed_rays) {
    if (failed_rays) return kMsgFailedRaysPlottedZero;
    if (curve_rc != 0) return curve_rc == kErrorTextReady ? curve_rc : set_error_msg(curve_rc);
    return 0;
}

// Gives the same count as selected_wavelengths for every selection, for the legend.
int legend_count(int selection) {
    const LensData& lens = lens_data();
    if (selection == 0) return 1;
    if (selection == 1 && lens.wavelength_count > 2) return 3;
    return lens.wavelength_count;
}

}  // namespace

// Starts the page and writes the title and legend when labels are on. Then it sets the world and
// curve frame the curves are drawn in and, when axes are on, draws the axes with -scale and +scale
// at the ends of the horizontal one. Distortion for one wavelength has no legend, so its title
// block is not split and its title is centred over the full width.
void draw_field_plot_frame(int command, int selection) {
    begin_plot_page();
    set_plot_world(0.0, 1.0, 0.0, 1.0);
    if (get_setting_flag(kSetGraphicsLabels) != 0) {
        const bool lone = command == kCmdPlotDistortion && selection == 0;
        draw_title_block(lone ? 0.0 : 0.75);
        const std::string title = plot_title();
        // 1-based number of the current wavelength, shown in single-wavelength titles.
        const int number = lens_data().current_wavelength + 1;
        switch (command) {
            case kCmdPlotAstigmatism:
                plot_text_at(0.875, 0.95, 4);
                print_msg_within(kFieldPlotsLegendCell, kMsgAstigmatismLegend, 1, 2);
                plot_text_at(0.375, 0.95, 4);
                if (selection == 0) {
                    print_msg_within(kFieldPlotsTitleCell, kMsgAstigmatismTitle, title, number);
                } else {
                    print_msg_within(kFieldPlotsTitleCell, kMsgAstigmatismPolyTitle, title);
                }
                break;
            case kCmdPlotDistortion:
                if (lone) {
                    plot_text_at(0.5, 0.95, 4);
                    print_msg_within(1.0, kMsgDistortionTitle, title, number);
                } else {
                    plot_text_at(0.875, 0.925, 4);
                    print_within(kFieldPlotsLegendCell,
                                 wavelength_legend_text(legend_count(selection)));
                    plot_text_at(0.375, 0.95, 4);
                    print_msg_within(kFieldPlotsTitleCell, kMsgDistortionPolyTitle, title);
                }
                break;
            case kCmdPlotLateralColor:
                plot_text_at(0.875, 0.95, 4);
                print_msg_within(kFieldPlotsLegendCell, kMsgLateralColorLegend, 1, 2);
                plot_text_at(0.375, 0.95, 4);
                print_msg_within(kFieldPlotsTitleCell, kMsgLateralColorTitle, title);
                break;
            default:
                plot_text_at(0.875, 0.925, 4);
                print_within(kFieldPlotsLegendCell,
                             wavelength_legend_text(legend_count(selection)));
                plot_text_at(0.375, 0.95, 4);
                print_msg_within(kFieldPlotsTitleCell, kMsgLongitudinalTitle, title);
                break;
        }
    }
    // The curve frame's horizontal -1..1 carries the values in units of the scale and its vertical
    // 0..1 the field or pupil fraction; the world is padded around it for the labels.
    set_plot_world(-1.5, 1.5, -0.05, 1.2);
    set_curve_frame(-1.0, 1.0, 0.0, 1.0);
    if (get_setting_flag(kSetGraphicsAxes) != 0) {
        draw_plot_axes(-1.0, 1.0, 0.0, 1.0, 0.0, 0.0);
        const double scale = get_setting_double(kSetGraphicsCurrentScale, 0, 0);
        plot_text_at(-1.0, 0.0, 44);
        gfx_print_msg(kMsgPlotNumberLabel, format_number(-scale, 3, 0));
        plot_text_at(1.0, 0.0, 44);
        gfx_print_msg(kMsgPlotNumberLabel, format_number(scale, 3, 0));
    }
}

// Ideal chief-ray height for field fraction f at wavelength w, from the paraxial data of that
// wavelength, which a ScopedValue makes current for the call. angular gives tan(f * field_angle),
// which distortion_curves compares with the real height over the focal length. Otherwise the
// result is f times first_order[4], linear in the field.
double ideal_image_height(double f, int w, bool angular) {
    LensData& lens = lens_data();
    ScopedValue<std::int32_t> wavelength(lens.current_wavelength, w);
    double first_order[6] = {};
    paraxial_setup_data(0, 0, first_order);
    if (lens.afocal) {
        // The paraxial output slope: the angular magnification times the input slope.
        return f * first_order[0] * std::tan(lens.field_angle);
    }
    if (angular) return std::tan(f * lens.field_angle);
    return f * first_order[4];
}

namespace {

// Rows of n points for each wavelength (two kinds for astigmatism).
int make_rows(FieldCurves& out, std::size_t rows) {
    try {
        // Rows are replaced, not appended, and any allocation failure returns kMsgOutOfMemory.
        out.rows.assign(rows, std::vector<double>(static_cast<std::size_t>(out.n)));
        out.second_rows.assign(out.command == kCmdPlotAstigmatism ? rows : 0,
                               std::vector<double>(static_cast<std::size_t>(out.n)));
    } catch (const std::bad_alloc&) {
        return kMsgOutOfMemory;
    }
    return 0;
}

// For each wavelength and field fraction i * step, starting at 0, the chief ray's sphere_path goes
// into the first row and its dtan_y into the second, both multiplied by sense; a failed ray leaves
// both at 0.
int astigmatism_curves(FieldCurves& out) {
    const bool afocal = lens_data().afocal != 0;
    for (std::size_t k = 0; k < out.waves.size(); ++k) {
        for (int i = 0; i < out.n; ++i) {
            RayRecord ray;
            double t = 0.0, s = 0.0;
            if (field_chief_ray(i * out.step, out.waves[k], ray)) {
                // Along the axis from the image surface, positive in the direction the light
                // goes there (towards -z after a mirror).
                const double sense = afocal || ray.m >= 0.0 ? 1.0 : -1.0;
                t = ray.sphere_path * sense;
                s = ray.dtan_y * sense;
            } else {
                out.failed_rays = true;
            }
            out.rows[k][static_cast<std::size_t>(i)] = t;
            out.second_rows[k][static_cast<std::size_t>(i)] = s;
        }
    }
    return 0;
}

// Percent distortion per wavelength, 100 * (real - ideal) / ideal: real 10.2 against ideal 10
// gives 2. The comparison is angular when the lens is afocal, or when the object lies beyond
// kFiniteObjectLimit with wide_angle set and a reference surface past 1. Then real is the slope
// l/m when afocal, or otherwise the height over the paraxial focal length of that wavelength.
int distortion_curves(FieldCurves& out) {
    LensData& lens = lens_data();
    const bool angular = lens.afocal != 0 || (surface(0).thickness > kFiniteObjectLimit &&
                                              lens.wide_angle != 0 && lens.reference_surface > 1);
    if (angular && lens.field_angle > kRightAngle) return kMsgDistortionWideField;
    // epxy is held at 0 for the whole computation and put back on return.
    ScopedValue<std::uint8_t> epxy(lens.epxy, 0);
    double first_order[6] = {};
    for (std::size_t k = 0; k < out.waves.size(); ++k) {
        double focal_length = 0.0;
        if (angular && !lens.afocal) {
            ScopedValue<std::int32_t> wavelength(lens.current_wavelength, out.waves[k]);
            paraxial_setup_data(0, 0, first_order);
            focal_length = first_order[0];
        }
        for (int i = 0; i < out.n; ++i) {
            // Field 0 is sampled at kFirstSample, since the ideal height there is 0 and the
            // percentage would be 0/0.
            const double f = i == 0 ? kFirstSample : i * out.step;
            RayRecord ray;
            double value = 0.0;
            if (field_chief_ray(f, out.waves[k], ray)) {
                double real;
                if (lens.afocal) {
                    real = std::fabs(ray.m) < kTiny ? 0.0 : ray.l / ray.m;
                } else if (angular) {
                    real = std::fabs(focal_length) < kTiny ? 0.0 : ray.y / focal_length;
                } else {
                    real = ray.y;
                }
                const double ideal = ideal_image_height(f, out.waves[k], angular);
                value = std::fabs(ideal) < kTiny ? 0.0 : 100.0 * (real - ideal) / ideal;
            } else {
                out.failed_rays = true;
            }
            out.rows[k][static_cast<std::size_t>(i)] = value;
        }
    }
    return 0;
}

// Traces the chief ray at wavelengths 0, 1 and 2 (the caller requires at least three) and keeps
// the differences: row 0 is wavelength 1 minus 2 and row 1 is wavelength 1 minus 0. Heights 10.00,
// 10.02 and 9.99 give 0.03 and 0.02. Afocal lenses use the output slope l/m instead of the height.
int lateral_color_curves(FieldCurves& out) {
    const LensData& lens = lens_data();
    std::vector<std::vector<double>> values(3,
                                            std::vector<double>(static_cast<std::size_t>(out.n)));
    for (int w = 0; w < 3; ++w) {
        for (int i = 0; i < out.n; ++i) {
            RayRecord ray;
            double v = 0.0;
            if (field_chief_ray(i * out.step, w, ray)) {
                v = lens.afocal ? (std::fabs(ray.m) < kTiny ? 0.0 : ray.l / ray.m) : ray.y;
            } else {
                out.failed_rays = true;
            }
            values[static_cast<std::size_t>(w)][static_cast<std::size_t>(i)] = v;
        }
    }
    for (int i = 0; i < out.n; ++i) {
        const std::size_t j = static_cast<std::size_t>(i);
        out.rows[0][j] = values[1][j] - values[2][j];
        out.rows[1][j] = values[1][j] - values[0][j];
    }
    return 0;
}

// The axial point, re-aimed; the stored field point with its aim and the spot diagram come
// back at the end.
class AxialPoint {
public:
    // kept_ is constructed before this body runs, so the traced state is saved before the object
    // point is cleared to its default, and it comes back when the object leaves scope.
    AxialPoint() { object_point() = ObjectPoint{}; }
    AxialPoint(const AxialPoint&) = delete;
    AxialPoint& operator=(const AxialPoint&) = delete;

private:
    TracedStateScope kept_;
};

// For each wavelength, a ray at pupil height 0 gives the reference height y0 and slope m0. Every
// other ray, at pupil height i * step (kFirstSample for the first), is crossed with it in the y-z
// plane: d = -(y - y0) / (l/m - m0) is the z distance from the ray's end to the crossing. With y -
// y0 = 0.01 and slope difference 0.1, d = -0.1.
int longitudinal_curves(FieldCurves& out) {
    const LensData& lens = lens_data();
    AxialPoint axial;
    if (const int rc = set_object_point(); rc != 0) return rc;
    const int image = lens.image_surface;
    const double before_image = image >= 1 ? surface(image - 1).thickness : 0.0;
    for (std::size_t k = 0; k < out.waves.size(); ++k) {
        auto trace = [&](double pupil) {
            RayRecord ray = reference_ray().ray;
            ray.kind = kRayMeasured;
            ray.wavelength = out.waves[k];
            ray.pup_x = 0.0;
            ray.pup_y = pupil;
            trace_ray(ray);
            return ray;
        };
        const RayRecord centre = trace(0.0);
        double y0 = 0.0, m0 = 0.0;
        // A failed centre ray, or one with m near 0, leaves y0 and m0 at 0.
        if (centre.failure == 0 && std::fabs(centre.m) >= kTiny) {
            y0 = centre.y;
            m0 = centre.l / centre.m;
        }
        for (int i = 0; i < out.n; ++i) {
            const RayRecord ray = trace(i == 0 ? kFirstSample : i * out.step);
            double& v = out.rows[k][static_cast<std::size_t>(i)];
            v = 0.0;
            if (ray.failure != 0) {
                out.failed_rays = true;
                continue;
            }
            // A ray with no slope to cross with is skipped, leaving 0; in a focal lens it counts
            // as failed only when it is off the axis.
            if (std::fabs(ray.l) < kTiny || std::fabs(ray.m) < kTiny) {
                if (!lens.afocal && std::fabs(ray.y) > kTiny) out.failed_rays = true;
                continue;
            }
            const double dm = ray.l / ray.m - m0;
            if (std::fabs(dm) < kTiny) continue;
            const double d = -(ray.y - y0) / dm;
            if (!lens.afocal || d == 0.0) {
                v = d;
                continue;
            }
            // Afocal: the vergence in dioptres of the crossing.
            const double denominator = (ray.z + before_image + d) * lens.units;
            if (std::fabs(denominator) < kTiny) {
                out.failed_rays = true;
                continue;
            }
            v = kVergenceScale / denominator;
        }
    }
    return 0;
}

}  // namespace

// Resets out and fills it for one command. Lateral colour needs three wavelengths, ignores the
// selection and builds two rows; the other commands build one row (two for astigmatism) per
// selected wavelength.
int compute_field_curves(int command, int selection, FieldCurves& out) {
    out = FieldCurves{};
    out.command = command;
    out.n = points_per_curve();
    out.step = 1.0 / (out.n - 1);
    if (command == kCmdPlotLateralColor) {
        if (lens_data().wavelength_count < 3) return set_error_msg(kMsgLateralColorWavelengths);
        if (const int rc = make_rows(out, 2); rc != 0) return rc;
        return lateral_color_curves(out);
    }
    out.waves = selected_wavelengths(selection);
    if (const int rc = make_rows(out, out.waves.size()); rc != 0) return rc;
    switch (command) {
        case kCmdPlotAstigmatism:
            return astigmatism_curves(out);
        case kCmdPlotDistortion:
            return distortion_curves(out);
        default:
            return longitudinal_curves(out);
    }
}

namespace {

// Computes, frames and draws a field plot.
int plot_field(int command, int selection, double given) {
    if (const int rc = ensure_plot_window(); rc != 0) return rc;
    FieldCurves f;
    if (const int rc = compute_field_curves(command, selection, f); rc != 0) return rc;
    const double scale =
        choose_scale(given, std::max(largest_of(f.rows), largest_of(f.second_rows)));
    draw_field_plot_frame(command, selection);
    if (command == kCmdPlotLongitudinalAberration && get_setting_flag(kSetGraphicsLabels) != 0) {
        gfx_mark();
        gfx_rewind();
    }
    int rc = 0;
    const int n = f.n;
    // Astigmatism draws each wavelength's first row with marker 1 and its second with marker 2.
    // With several wavelengths the line style tells the wavelengths apart; with one, the colour is
    // reset before each row. Drawing stops at the first failing curve.
    if (command == kCmdPlotAstigmatism) {
        const bool several = f.waves.size() > 1;
        for (std::size_t k = 0; k < f.waves.size() && rc == 0; ++k) {
            gfx_set_color(-1);
            if (several) gfx_set_line_style(f.waves[k]);
            rc = plot_curve(n, 0.0, f.step, kFieldPlotsSubdivisions, scale, kCurveAcross, 1,
                            f.rows[k].data(), nullptr);
            if (rc != 0) break;
            if (several) {
                gfx_set_line_style(f.waves[k]);
            } else {
                gfx_set_color(-1);
            }
            rc = plot_curve(n, 0.0, f.step, kFieldPlotsSubdivisions, scale, kCurveAcross, 2,
                            f.second_rows[k].data(), nullptr);
        }
        // Puts the line style back to 0 for later drawing.
        gfx_set_line_style(0);
    } else if (command == kCmdPlotLateralColor) {
        // Lateral colour's two difference rows take markers 1 and 2.
        for (int k = 0; k < 2 && rc == 0; ++k) {
            gfx_set_color(-1);
            rc = plot_curve(n, 0.0, f.step, kFieldPlotsSubdivisions, scale, kCurveAcross, k + 1,
                            f.rows[static_cast<std::size_t>(k)].data(), nullptr);
        }
    } else {
        // Distortion and longitudinal rows take the marker of their 1-based wavelength number.
        for (std::size_t k = 0; k < f.waves.size() && rc == 0; ++k) {
            gfx_set_color(-1);
            rc = plot_curve(n, 0.0, f.step, kFieldPlotsSubdivisions, scale, kCurveAcross,
                            wavelength_marker(f.waves[k] + 1), f.rows[k].data(), nullptr);
        }
    }
    return finish(rc, f.failed_rays);
}

}  // namespace

int cmd_plot_astigmatism() {
    // The selection comes from argument 0 and the scale from argument 1.
    return plot_field(kCmdPlotAstigmatism, arg_int(0), arg_double(1));
}

int cmd_plot_distortion() {
    return plot_field(kCmdPlotDistortion, arg_int(0), arg_double(1));
}

int cmd_plot_lateral_color() {
    // Lateral colour has no selection and reads its scale from argument 0.
    return plot_field(kCmdPlotLateralColor, 0, arg_double(0));
}

int cmd_plot_longitudinal_aberration() {
    return plot_field(kCmdPlotLongitudinalAberration, arg_int(0), arg_double(1));
}
