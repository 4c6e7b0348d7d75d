/*
 * Draws a wavelength's wavefront in two forms, built from the stored spot-diagram rays and from
 * fresh traces. The map prints one character per stored ray, giving its path difference in whole
 * steps of an increment. The perspective traces rows of pupil points and draws them through a
 * floating horizon. cmd_plot_wavefront makes sure the diagram and plot window exist and then picks
 * the form from its first argument. Both forms take the path difference w0 of a ray traced from
 * the reference ray's object point at the plot's wavelength, subtract it from every value and
 * scale the result by waves_factor. When no increment is given, opd_range takes one from the
 * spread of the stored rays.
 */
#include "reports/wavefront_plots.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "evaluation/point_intensity.h"
#include "evaluation/spot_rays.h"
#include "evaluation/spot_statistics.h"
#include "evaluation/spot_store.h"
#include "graphics/draw_primitives.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "platform/ui.h"
#include "reports/floating_horizon.h"
#include "reports/image_plot_frame.h"
#include "reports/plot_frame.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "trace/field_ray.h"
#include "trace/ray_record.h"
#include "trace/ray_trace.h"

namespace {

// A sample with no value; anything at or above this counts as a gap.
constexpr double kGap = 1e20;
// Grid sizes accepted by the perspective, before odd sizes are rounded up.
constexpr int kWavefrontPlotsLeastGrid = 2;
constexpr int kWavefrontPlotsLargestGrid = 512;
constexpr int kMostSteps = 1000;  // steps of the map beyond which every character is '#'
// Map characters cycle through this many colours.
constexpr int kColours = 8;
// Aspect ratios within 10% of 1 are treated as round.
constexpr double kAspectTolerance = 0.1;
// The perspective's world in plot units: rows 5120/n apart, the back row 7000 above the front,
// a path difference of 2 S 10000 high.
constexpr double kWavefrontPlotsXMin = -1500.0, kWavefrontPlotsXMax = 32220.0,
                 kWavefrontPlotsYMin = -2500.0, kWavefrontPlotsYMax = 24000.0;
constexpr double kWavefrontPlotsRowShift = 5120.0;
constexpr double kWavefrontPlotsDepthRise = 7000.0;
constexpr double kWavefrontPlotsHeightPerUnit = 10000.0;
// Each interval between traced samples is resampled into this many.
constexpr int kSubPoints = 4;

// Positions of the plot command's arguments.
enum : int {
    kWavefrontForm = 0,
    kWavefrontReference = 1,
    kWavefrontLines = 2,
    kWavefrontNumber = 3,
    kWavefrontIncrement = 4,
    kWavefrontFocus = 5,
    kWavefrontGrid = 6,
};

std::string wavefront_plots_formatted(double v, int kind) {
    return format_number(v, kind, 0);
}

// The wavelength of the plot, or -9998 with the message in the error text.
int plot_wavelength(int& w) {
    // Returns spot_command_wavelength's code and sets w through the reference.
    return spot_command_wavelength(0, arg_int(kWavefrontNumber), w);
}

// The chief ray's path difference of wavelength w in lens units: 0 for the current wavelength.
int chief_path_difference(int w, double& w0) {
    const LensData& lens = lens_data();
    w0 = 0.0;
    // At the current wavelength, w0 stays 0 and nothing is traced.
    if (w == lens.current_wavelength) return 0;
    const RayRecord& ref = reference_ray().ray;
    RayRecord ray{};
    ray.obj_x = ref.obj_x;
    ray.obj_y = ref.obj_y;
    ray.obj_z = ref.obj_z;
    ray.wavelength = w;
    ray.kind = kRayPlain;
    trace_field_ray(ray, false, true);
    if (ray.failure == 0) {
        std::uint8_t& opac = lens.optimise_params->opac;
        const std::uint8_t saved = opac;
        // opac is cleared only for the optimise-kind trace and then put back.
        opac = 0;
        ray.kind = kRayOptimise;
        trace_ray(ray);
        opac = saved;
    }
    if (ray.failure != 0) return set_error_msg(kMsgChiefRayFailed, w + 1);
    // The trace gives the path difference in waves unless the lens says OPDW Off.
    const double unit = lens.units > 0.0 ? lens.units : 1.0;
    // With OPDW on, waves become lens units: 0.5 waves at 0.5876 microns with units 1 gives 0.5 ×
    // 0.5876 / 1000 = 0.0002938. A units value of 0 or less counts as 1.
    w0 = lens.opdw != 0 ? ray.opd * lens.wavelengths[w].wavelength / (unit * 1000.0) : ray.opd;
    return 0;
}

// The range of (W' - W0) x f over the stored rays of w, widened to hold 0 when the lens's
// pupil is not symmetric by its special data.
void opd_range(int w, const ShiftedReference& ref, double w0, double f, double& low, double& high) {
    const SpotStore& st = spot_store();
    const std::int32_t first = spot_first_ray(w);
    low = high = 0.0;
    for (std::int32_t i = first; i < first + st.wave_ray_counts[w]; ++i) {
        const double v = (ref.opd(st.rays[i]) - w0) * f;
        // Low and high start from the first ray, so the range need not hold 0; with no rays both
        // stay 0.
        if (i == first) low = high = v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Example: values from 0.2 to 0.6 widen to 0 to 0.6, a range of 0.6 instead of 0.4.
    if (lens_has_pupil_exceptions() != 0) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
}

bool wavefront_plots_escape_pressed() {
    platform::UiBackend* ui = platform::current_ui();
    // With no UI backend, escape never counts as pressed.
    return ui != nullptr && ui->poll_escape();
}

void draw_arrow(bool along_x) {
    // An arrow in the perspective's world units, from 8000 to 10000 with a two-stroke head,
    // labelled with the direction the lines run.
    gfx_move_to(8000.0, -1000.0);
    gfx_draw_to(10000.0, -1000.0);
    gfx_draw_rel(-500.0, 200.0);
    gfx_move_to(10000.0, -1000.0);
    gfx_draw_rel(-500.0, -200.0);
    plot_text_at(10000.0, -1000.0, 32);
    gfx_print_msg(kMsgPlotText, along_x ? "X" : "Y");
}

}  // namespace

char wavefront_map_character(int k) {
    // Steps of 0 and above count up from '0' (0 to 9 are digits, 12 gives '<'); negative steps
    // count up from '@' (-1 gives 'A'). Codes past '~', that is k above 78 or below -62, all print
    // '#'.
    const int code = k >= 0 ? '0' + k : '@' - k;
    return code > '~' ? '#' : static_cast<char>(code);
}

int cmd_plot_wavefront() {
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        if (const int rc = ensure_spot_diagram(); rc != 0) return rc;
    }
    if (const int rc = ensure_plot_window(); rc != 0) return rc;
    // Form 0 is the map; any other value is the perspective.
    return arg_int(kWavefrontForm) == 0 ? plot_wavefront_map() : plot_wavefront_con();
}

int plot_wavefront_map() {
    const LensData& lens = lens_data();
    const SpotStore& st = spot_store();
    int w = 0;
    if (const int rc = plot_wavelength(w); rc != 0) return rc;
    double w0 = 0.0;
    if (const int rc = chief_path_difference(w, w0); rc != 0) return rc;
    const double dz = arg_double(kWavefrontFocus);
    double y_off = 0.0, x_off = 0.0;
    spot_reference_offset(w, y_off, x_off, dz);
    const ShiftedReference ref(w, x_off, y_off, dz);
    const double f = waves_factor(w);
    double d = arg_double(kWavefrontIncrement);
    if (std::fabs(d) <= kTiny) {
        double low = 0.0, high = 0.0;
        opd_range(w, ref, w0, f, low, high);
        d = (high - low) / 8.0;
    }
    // Without an increment, the step is an eighth of the range. A flat wavefront, or a negative
    // increment, ends at kTiny, so the division below never divides by zero.
    if (d < kTiny) d = kTiny;
    draw_image_plot_frame(dz, y_off, x_off, d, w + kWavefrontMapForm);

    FrameBox viewport;
    gfx_frame(2, 1, &viewport);
    const double divisions = st.divisions > 0.0 ? st.divisions : 1.0;
    // Characters are 20 frame units per division, with a zero word counting as 1: at 16 divisions
    // that is 1.25. In a viewport smaller than the whole page they are 1.5 times larger.
    double size = (viewport.word != 0 ? viewport.word : 1) * 20.0 / divisions;
    const bool whole = viewport.xmin == 0.0 && viewport.xmax == 1.0 && viewport.ymin == 0.0 &&
                       viewport.ymax == 1.0;
    if (!whole) size *= 1.5;

    const std::int32_t first = spot_first_ray(w);
    const std::int32_t end = first + st.wave_ray_counts[w];
    // With the flag clear, rays sit at their pupil coordinates; otherwise at lattice column and
    // row times the lattice unit.
    const bool at_pupil = get_setting_flag(kSetEntrancePupWvfrntCoords) == 0;
    if (at_pupil) {
        double m1 = 0.0, m2 = 0.0;
        for (std::int32_t i = first; i < end; ++i) {
            m1 = std::max(m1, std::fabs(st.rays[i].px));
            m2 = std::max(m2, std::fabs(st.rays[i].py));
        }
        const double ex = st.x_half_extent[w], ey = st.y_half_extent[w];
        // q divides by max|p2|: the correction needs both maxima and both extents positive.
        if (m1 > 0.0 && m2 > 0.0 && ex > 0.0 && ey > 0.0) {
            const double m = std::max(m1 / ex, m2 / ey);
            // The isometric world is set by the larger ratio of a ray maximum to its half extent,
            // with extra room above (1.4) and less below (1.1).
            set_isometric_world(-1.2 * m, 1.2 * m, -1.1 * m, 1.4 * m, 1);
            // When the rays' aspect differs from the extents' aspect by more than 10%, characters
            // shrink by the smaller of q and 1/q: m1 = 1 and m2 = 0.5 give q = 2 and halve the
            // size.
            if (std::fabs((m1 * ey) / (m2 * ex) - 1.0) > kAspectTolerance) {
                const double q = m1 / m2;
                size *= std::min(q, 1.0 / q);
            }
        }
        if (lens.wide_angle != 0) size /= 2.0;
    }

    gfx_set_color(-1);
    for (std::int32_t i = first; i < end; ++i) {
        const SpotRay& r = st.rays[i];
        const double v = (ref.opd(r) - w0) * f / d;
        // Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp to ±1000 keeps
        // the int cast in range, and those ends print '#'.
        const double rounded = v >= 0.0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
        const int k =
            static_cast<int>(std::clamp(rounded, -double(kMostSteps), double(kMostSteps)));
        const std::string text(1, wavefront_map_character(k));
        const double x = at_pupil ? r.px : r.col * st.lattice_unit;
        const double y = at_pupil ? r.py : r.row * st.lattice_unit;
        // Colour is |k| mod 8 plus 1, so steps 0 and 8 share colour 1.
        gfx_set_color(std::abs(k) % kColours + 1);
        // With half_pupil set, a second pass prints the same character mirrored in x.
        for (int mirror = 0; mirror <= (st.half_pupil != 0 ? 1 : 0); ++mirror) {
            gfx_move_to(mirror != 0 ? -x : x, y);
            gfx_set_text_anchor(5, 0);
            gfx_set_text_size(size, 0.0, 0.0);
            gfx_print_msg(kMsgPlotText, text);
        }
    }
    flush_pending_polyline();
    return 0;
}

namespace {

// The pupil's half ranges of the perspective in exit-pupil coordinates: the longer side of an
// elliptical pupil (from the diagram's cut-offs and half extents) stretched to its shape.
void exit_pupil_ranges(int w, double n, double R, double& range_x, double& range_y) {
    const LensData& lens = lens_data();
    const SpotStore& st = spot_store();
    const double lambda = lens.wavelengths[w].wavelength;
    // Without afocal, both half widths are scaled by |R|.
    double a = st.x_cutoff[w] * lambda * 0.0005 / n;
    double b = st.y_cutoff[w] * lambda * 0.0005 / n;
    if (!lens.afocal) {
        a *= std::fabs(R);
        b *= std::fabs(R);
    }
    const double ex = st.x_half_extent[w], ey = st.y_half_extent[w];
    // The ranges are left as the caller set them when any width or extent is 0 or less, or when
    // the ratio is within tolerance.
    if (a <= 0.0 || b <= 0.0 || ex <= 0.0 || ey <= 0.0) return;
    const double rho = (a * ey) / (b * ex);
    if (std::fabs(rho - 1.0) <= kAspectTolerance) return;
    // Only one side is stretched: a ratio of 0.8 sets range_x to 1.25, and a ratio of 1.25 sets
    // range_y to 1.25.
    if (rho <= 1.0) {
        range_x = 1.0 / rho;
    } else {
        range_y = rho;
    }
}

// A traced ray's path difference from the shifted reference: afocal, reference at infinity, or
// the ray carried back to the reference sphere about the reference ray's point (false where it
// does not meet it).
bool shifted_path_difference(const RayRecord& ray, const ShiftedReference& shifted, double dz,
                             const double centre[3], double& v) {
    const ReferenceRay& rr = reference_ray();
    const RayRecord& ref = rr.ray;
    const double R = rr.sphere_radius;
    if (lens_data().afocal) {
        v = ray.opd + shifted.n * ((ref.x - ray.x) * shifted.ox + (ref.y - ray.y) * shifted.oy +
                                   (ref.z - ray.z) * dz);
        return true;
    }
    if (shifted.at_infinity) {
        v = ray.opd + shifted.n * ((ref.k - ray.k) * shifted.ox + (ref.l - ray.l) * shifted.oy +
                                   (ref.m - ray.m) * dz);
        return true;
    }
    // With unit direction cosines, the points on the ray at distance s back from it meet the
    // sphere of radius R about the reference point where s² + 2bs + c2 = 0. The roots are -b ±
    // root, and the sign of R picks one of them as tt.
    const double d[3] = {ref.x - ray.x, ref.y - ray.y, ref.z - ray.z};
    const double c2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - R * R;
    const double b = d[0] * ray.k + d[1] * ray.l + d[2] * ray.m;
    // A ray that misses the sphere takes the discriminant as 0 instead of a NaN.
    const double root = std::sqrt(std::max(0.0, b * b - c2));
    const double tt = R > 0.0 ? -b - root : root - b;
    if (std::fabs(tt) <= kTiny) return false;
    // The product of the two roots is c2, so this gives the other root; a tt near zero is rejected
    // above.
    const double s = c2 / tt;
    const double q[3] = {ray.x - s * ray.k - centre[0], ray.y - s * ray.l - centre[1],
                         ray.z - s * ray.m - centre[2]};
    v = shifted.opd(ray.opd, 0.0, 0.0, 0.0, q[0], q[1], q[2]);
    return true;
}

}  // namespace

int plot_wavefront_con() {
    const LensData& lens = lens_data();
    int w = 0;
    if (const int rc = plot_wavelength(w); rc != 0) return rc;
    const int reference = arg_int(kWavefrontReference);
    // Fitting the reference to a focus has no meaning for an afocal lens.
    if (reference == 1 && lens.afocal) return set_error_msg(kMsgAfocalFocusFit);
    const int grid = arg_int(kWavefrontGrid);
    // A grid of 0 would space the rows by a division by zero.
    if (grid < kWavefrontPlotsLeastGrid || grid > kWavefrontPlotsLargestGrid)
        return kMsgPerspectiveGridRange;
    // Odd grids are rounded up to even: 5 gives n = 6 and 4 × 6 + 1 = 25 fine points.
    const int n = grid % 2 != 0 ? grid + 1 : grid;
    const int points = kSubPoints * n + 1;
    std::vector<double> row, line, heights;
    try {
        row.resize(static_cast<std::size_t>(n) + 5);
        line.resize(kSubPoints * (static_cast<std::size_t>(n) + 5));
        heights.resize(static_cast<std::size_t>(points));
    } catch (const std::bad_alloc&) {
        return set_error_msg(kMsgOutOfMemory);
    }
    double w0 = 0.0;
    if (const int rc = chief_path_difference(w, w0); rc != 0) return rc;

    double dz = arg_double(kWavefrontFocus);
    double y_off = 0.0, x_off = 0.0;
    if (reference == 1) {
        spot_reference_point_3d(w, y_off, x_off, dz);
    } else if (reference == 0) {
        spot_reference_offset(w, y_off, x_off, dz);
    }
    const ShiftedReference shifted(w, x_off, y_off, dz);
    const ReferenceRay& rr = reference_ray();
    const RayRecord& ref = rr.ray;
    const double R = rr.sphere_radius;
    // The reference sphere's centre lies R back along the reference ray from its point.
    const double centre[3] = {ref.x - R * ref.k, ref.y - R * ref.l, ref.z - R * ref.m};
    const double f = waves_factor(w);

    // The ranges stay 1 unless exit-pupil coordinates stretch them.
    double range_x = 1.0, range_y = 1.0;
    if (get_setting_flag(kSetEntrancePupWvfrntCoords) == 0) {
        exit_pupil_ranges(w, shifted.n, R, range_x, range_y);
    }

    double S = arg_double(kWavefrontIncrement);
    if (S <= kTiny) {
        double low = 0.0, high = 0.0;
        opd_range(w, shifted, w0, f, low, high);
        // Without an increment, S is the full range of the stored rays. S is published as the
        // current graphics scale, which is where the wavefront page reads it back.
        S = high - low;
    }
    // A wavefront without any range is drawn flat on a unit scale.
    if (S <= kTiny) S = 1.0;
    set_setting_double(kSetGraphicsCurrentScale, S, 0, 0);
    draw_image_plot_frame(dz, y_off, x_off, S, w);

    const bool along_x = arg_int(kWavefrontLines) != 0;
    set_isometric_world(kWavefrontPlotsXMin, kWavefrontPlotsXMax, kWavefrontPlotsYMin,
                        kWavefrontPlotsYMax, 0);
    gfx_set_color(-1);
    if (get_setting_flag(kSetGraphicsAxes) != 0) {
        // The height bar is 5000 units tall, which is one S, since heights are v / (2S) × 10000.
        gfx_move_to(-250.0, 0.0);
        gfx_draw_to(-150.0, 0.0);
        gfx_draw_to(-150.0, 5000.0);
        gfx_move_to(-250.0, 5000.0);
        gfx_draw_to(-50.0, 5000.0);
        plot_text_at(-250.0, 2500.0, 24, -90);
        gfx_print_msg(kMsgHeightBarLabel, wavefront_plots_formatted(S, 5));
        draw_arrow(along_x);
    }

    const double dx = kWavefrontPlotsRowShift / n;
    FloatingHorizon horizon(6 * (n + 5), dx);
    const FloatingHorizon::RowOptions options{.first_is_move = true, .reset_tail = true};
    RayRecord ray{};
    int failure = 0;
    // Rows run with t from 1 to -1, and each row's base rises from 0 on the first row to 14000 on
    // the last.
    for (int r = 0; r <= n; ++r) {
        // Escape is polled before every row but the first; output so far is flushed before
        // stopping.
        if (r > 0 && wavefront_plots_escape_pressed()) {
            flush_pending_polyline();
            return kStopped;
        }
        const double t = 1.0 - 2.0 * r / n;
        const double base = (1.0 - t) * kWavefrontPlotsDepthRise;
        for (int j = 0; j <= n; ++j) {
            const double across = -1.0 + 2.0 * j / n;
            const double px = along_x ? range_x * across : range_x * t;
            const double py = along_x ? -range_y * t : range_y * across;
            double& out = row[static_cast<std::size_t>(j)];
            out = kGap;
            // Points on or outside the unit pupil circle stay gaps.
            if (px * px + py * py >= 1.0) continue;
            // Each sample starts as a copy of the reference ray, turned into a sphere-kind ray at
            // the pupil point.
            ray = ref;
            ray.kind = kRaySphere;
            ray.pup_x = px;
            ray.pup_y = py;
            ray.wavelength = w;
            trace_ray(ray);
            if (ray.failure != 0) continue;
            double v = 0.0;
            if (!shifted_path_difference(ray, shifted, dz, centre, v)) continue;
            out = (v - w0) * f;
        }
        // Runs of traced samples resampled four times finer; an interval beside a gap is a gap.
        std::fill(line.begin(), line.begin() + points, kGap);
        for (int j = 0; j <= n;) {
            if (row[static_cast<std::size_t>(j)] >= kGap) {
                ++j;
                continue;
            }
            int k = j;
            while (k + 1 <= n && row[static_cast<std::size_t>(k) + 1] < kGap) ++k;
            const int count = k - j + 1;
            // A lone sample sets only its own fine point, scaled by 1 / (2S).
            if (count == 1) {
                line[static_cast<std::size_t>(kSubPoints * j)] =
                    row[static_cast<std::size_t>(j)] / (2.0 * S);
                j = k + 1;
                continue;
            }
            // A run of count samples fills 4(count - 1) + 1 fine points from index 4j. For
            // example, samples 2 to 4 fill indices 8 to 16. failure keeps only the most recent
            // run's code.
            const std::span<double> out(line.data() + kSubPoints * j,
                                        static_cast<std::size_t>(kSubPoints * (count - 1) + 1));
            const int rc = plot_curve(count, -1.0 + 2.0 * j / n, 2.0 / n, kSubPoints, 2.0 * S,
                                      kCurveSampled, 0, row.data() + j, nullptr, out);
            failure = rc;
            j = k + 1;
        }
        for (int i = 0; i < points; ++i) {
            const double v = line[static_cast<std::size_t>(i)];
            heights[static_cast<std::size_t>(i)] =
                v >= kGap ? base : v * kWavefrontPlotsHeightPerUnit + base;
        }
        horizon.draw_row(2 * r, heights.data(), points, base, options);
    }
    flush_pending_polyline();
    // kErrorTextReady is returned as it is; any other code is first turned into its message.
    if (failure != 0) return failure == kErrorTextReady ? failure : set_error_msg(failure);
    return 0;
}
