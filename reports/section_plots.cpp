#include "reports/section_plots.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <span>
#include <string>
#include <tuple>

#include "evaluation/point_intensity.h"
#include "evaluation/psf.h"
#include "evaluation/sections.h"
#include "evaluation/spot_rays.h"
#include "evaluation/spot_statistics.h"
#include "evaluation/spot_store.h"
#include "graphics/draw_primitives.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "numeric/memory.h"
#include "platform/state_reset.h"
#include "reports/energy_mtf_frame.h"
#include "reports/floating_horizon.h"
#include "reports/image_plot_frame.h"
#include "reports/plot_frame.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "trace/object_point.h"
#include "trace/ray_record.h"
#include "ui/plot_scale.h"

namespace {

constexpr double kInverseESquared = 0.1353352832366127;
constexpr double kSectionPlotsAiryRadii = 5.0;
constexpr int kLeastSectionPoints = 5;
constexpr int kSpreadCurvePoints = 41;
// The spread curves are drawn through ten times as many points of their own sections, straight
// between them: a spline through the 41 points swung below zero and above the whole where an
// image a few microns wide rises within a plot a tenth of a millimetre across.
constexpr int kSpreadDensity = 10;
constexpr int kSpreadDrawnPoints = (kSpreadCurvePoints - 1) * kSpreadDensity + 1;
constexpr int kEnergyPoints = 41;
// The energy plots' automatic scale: this many times the size that holds kScaleEnergy of the
// light, stepped to the nearest whole mantissa (plot_scale_step's mode). That size then lies
// between 0.3 and 0.6 of the axis: the rise and its knee in the first half, the approach to the
// whole after them.
constexpr double kScaleEnergy = 0.9;
constexpr double kScaleOverHeld = 2.5;
constexpr int kScaleNearest = 3;
constexpr double kEnergyStep = 0.025;
// The points of the edge spread across the window that place the automatic half width of the
// point-spread sections.
constexpr int kHeldPoints = 2001;
// The energy curve is drawn from straight pieces, 200 to start with (the 40 intervals of its
// points, 5 each), halved up to 8 times while they stray from it by more than a 5000th of the
// plot's height.
constexpr int kEnergyPieces = 200;
constexpr double kEnergyTolerance = 2e-4;
constexpr int kEnergyHalvings = 8;
constexpr int kLargestGridArgument = 8191;
constexpr int kLargestFftGrid = 4096;
constexpr int kLeastPerspectiveWindow = 3;
// The most rows a perspective draws: a window's depth on the usual window holds some hundred
// pixels, a row to every three.
constexpr int kMostPerspectiveRows = 33;
constexpr std::size_t kSectionPlotsLongTitle = 36;
// The title block's cells as fractions of the window's width: the title left of the split at
// 0.6, the legend and field point right of it.
constexpr double kSectionPlotsTitleCell = 0.6;
constexpr double kSectionPlotsLegendCell = 0.4;

// The perspective: a world in plot units, scan lines 20480 wide, rows 5000 up per unit of depth
// and 10000 per unit of intensity.
constexpr double kPerspectiveXMin = -2800.0, kPerspectiveXMax = 28920.0;
constexpr double kPerspectiveYMin = -3000.0, kPerspectiveYMax = 27000.0;
constexpr double kLineWidth = 20480.0;
constexpr double kSectionPlotsDepthRise = 5000.0;
constexpr double kSectionPlotsHeightPerUnit = 10000.0;
constexpr int kPerspectiveSubdivisions = 8;

SectionPlotState g_state;

// The running command's argument vector, count and number around a computation that may run
// commands of its own.
class CommandKept {
public:
    CommandKept()
        : command_(current_command()),
          vector_(arg_vector()),
          count_(arg_count()),
          shapes_(arg_shapes()) {}
    ~CommandKept() {
        set_current_command(command_);
        set_arg_vector(vector_, count_);
        set_arg_shapes(shapes_);
    }
    CommandKept(const CommandKept&) = delete;
    CommandKept& operator=(const CommandKept&) = delete;

private:
    int command_;
    ArgCell** vector_;
    int count_;
    const ArgShape* shapes_;
};

// A PSF grid freed at the end.
struct PsfGrid {
    explicit PsfGrid(int n) : n(n), rows(alloc_matrix_of<double>(n, n)) {}
    ~PsfGrid() { free_matrix_of(rows); }
    PsfGrid(const PsfGrid&) = delete;
    PsfGrid& operator=(const PsfGrid&) = delete;
    int n;
    double** rows;
    double spacing = 0.0;
};

// The wavelength of a point-spread command: polychromatic (mode 1 on a lens with more than
// one wavelength) on the reference ray's wavelength, or the number given (0 or beyond the
// lens: the reference ray's).
void psf_wavelength(int mode, int number_given, bool* polychromatic, int* number) {
    const LensData& lens = lens_data();
    *polychromatic = mode == 1 && lens.wavelength_count >= 2;
    *number = number_given;
    if (*polychromatic || *number <= 0 || *number > lens.wavelength_count) {
        *number = reference_ray().ray.wavelength + 1;
    }
}

int ensure_reference_ray() {
    if (test_state_flag(kFlagReferenceRayCurrent) != 0) return 0;
    return set_object_point();
}

int section_plots_ensure_spot() {
    if (test_state_flag(kFlagSpotDiagramCurrent) != 0) return 0;
    return ensure_spot_diagram();
}

// Computes the PSF of the grid; the running command is kept around it.
int fill_psf(PsfGrid& g, bool polychromatic, int number, int sampling) {
    if (g.rows == nullptr) return kMsgOutOfMemory;
    double scale = 0.0;
    CommandKept kept;
    return compute_psf(g.rows, &g.spacing, &scale, polychromatic, number - 1, g.n, sampling);
}

int grid_size_of(int argument) {
    return fft_grid_size(std::clamp(argument, 0, kLargestFftGrid));
}

// An odd window inside the grid: below 1 or not below n it is n - 1.
int odd_window(int m, int n) {
    if (m < 1 || m >= n) m = n - 1;
    if (m % 2 == 0) --m;
    return m;
}

std::string section_plots_formatted(double v, int kind) {
    return format_number(v, kind, 0);
}

// Markers at the samples that a step and an offset pick out.
void section_markers(const std::vector<double>& values, double normalisation, int type, int offset,
                     int step) {
    const int n = static_cast<int>(values.size());
    std::vector<double> xs, ys;
    for (int i = 0; i < n; ++i) {
        if (step <= 0 || (i - offset) % step != 0) continue;
        xs.push_back(static_cast<double>(i) / (n - 1));
        ys.push_back(values[static_cast<std::size_t>(i)] / normalisation);
    }
    if (!xs.empty()) {
        gfx_polymarker(xs.data(), ys.data(), static_cast<int>(xs.size()), type, plot_marker_size());
    }
}

// The edge spread's rise over the band from -t to t about the centroid, at points evenly spaced
// from t = from to t = to: rise[k] = edge(t_k) - edge(-t_k).
int spread_rise(const PsfGridView& view, int axis, double from, double to, int points,
                std::vector<double>& rise) {
    std::vector<double> x(points), line(points), upper(points), lower(points);
    for (const auto& [start, end, edge] :
         {std::tuple{from, to, upper.data()}, std::tuple{-from, -to, lower.data()}}) {
        const SectionSampling sampling{.start = start, .end = end, .points = points, .axis = axis};
        if (const int rc = psf_section_curves(view, sampling, {x.data(), line.data(), edge});
            rc != 0) {
            return rc;
        }
    }
    // A range given from its larger end is sampled from its smaller one.
    rise.resize(points);
    for (int k = 0; k < points; ++k) rise[k] = upper[k] - lower[points - 1 - k];
    return 0;
}

// The automatic half width of the point-spread sections: as the energy plots', from the image
// rather than the window (a perfect image a few microns wide was drawn as a spike in the middle
// of a plot 0.6 mm across): two and a half times the half width about the centroid that holds
// 90 % of the light of the wider section, rounded, and never past the window. That half width
// is placed between the points of the edge spread where it is reached, and there to a
// ten-thousandth of their step: taken at the first point past it, it was a step too wide (0.00603
// for 0.00594, rounded to 0.02 for 0.01).
int psf_spread_scale(double window_half, const PsfGridView& view, double& half_width) {
    double held = 0.0;
    const double step = window_half / (kHeldPoints / 2);
    for (int axis = 0; axis < 2; ++axis) {
        std::vector<double> rise;
        if (const int rc = spread_rise(view, axis, 0.0, window_half, kHeldPoints / 2 + 1, rise);
            rc != 0) {
            return rc;
        }
        const auto first =
            std::find_if(rise.begin(), rise.end(), [](double r) { return r >= kScaleEnergy; });
        if (first == rise.end()) continue;
        const int k = static_cast<int>(first - rise.begin());
        double t = k * step;
        if (k > 0) {
            std::vector<double> fine;
            if (const int rc = spread_rise(view, axis, (k - 1) * step, k * step, kHeldPoints, fine);
                rc != 0) {
                return rc;
            }
            const double fine_step = step / (kHeldPoints - 1);
            const int j = static_cast<int>(
                std::find_if(fine.begin(), fine.end(), [](double r) { return r >= kScaleEnergy; }) -
                fine.begin());
            t = (k - 1) * step + std::min(j, kHeldPoints - 1) * fine_step;
            if (j > 0 && j < kHeldPoints && fine[j] > fine[j - 1]) {
                t -= fine_step * (fine[j] - kScaleEnergy) / (fine[j] - fine[j - 1]);
            }
        }
        held = std::max(held, t);
    }
    double s = window_half;
    if (held > kTiny) s = std::min(s, kScaleOverHeld * held);
    half_width = plot_scale_step(s, kScaleNearest);
    return 0;
}

}  // namespace

SectionPlotState& section_plot_state() {
    return g_state;
}

void reset_section_plot_state() {
    g_state = SectionPlotState{};
}

double section_width_1e2(int count, double spacing, const double* s) {
    if (count < 2 || s == nullptr) return 0.0;
    int peak = 0;
    for (int i = 1; i < count; ++i) {
        if (s[i] > s[peak]) peak = i;
    }
    const double level = s[peak] * kInverseESquared;
    double below = -1.0, above = -1.0;
    for (int j = peak; j >= 1; --j) {
        if (s[j - 1] <= level && s[j] >= level) {
            const double d = s[j] - s[j - 1];
            below = (peak - j) + (d == 0.0 ? 0.0 : (s[j] - level) / d);
            break;
        }
    }
    for (int j = peak; j + 1 < count; ++j) {
        if (s[j + 1] <= level && s[j] >= level) {
            const double d = s[j] - s[j + 1];
            above = (j - peak) + (d == 0.0 ? 0.0 : (s[j] - level) / d);
            break;
        }
    }
    if (below < 0.0 || above < 0.0) return 0.0;
    return (below + above) * spacing;
}

void draw_section_plot_frame(double w, double normalisation, double dz, int command,
                             bool polychromatic, int number, int mode) {
    (void)normalisation;
    begin_plot_page();
    const bool labels = get_setting_flag(kSetGraphicsLabels) != 0;
    if (labels) {
        set_plot_world(0.0, 1.0, 0.0, 1.0);
        draw_title_block(0.6, true);
        plot_text_at(0.8, 0.9, 4);
        if (command == kCmdPlotIntensitySections) {
            print_msg_within(kSectionPlotsLegendCell, kMsgSectionLegend);
        } else {
            const int legend = mode == 0   ? kMsgLineSpreadLegend
                               : mode == 1 ? kMsgEdgeSpreadLegend
                                           : kMsgLineEdgeSpreadLegend;
            print_msg_within(kSectionPlotsLegendCell, legend, 1, 2, 3, 4);
        }
        const RayRecord& ref = reference_ray().ray;
        plot_text_at(0.8, 0.95, 4);
        print_msg_within(kSectionPlotsLegendCell, kMsgFieldAndFocus,
                         section_plots_formatted(ref.obj_y, 5),
                         section_plots_formatted(ref.obj_x, 5), section_plots_formatted(dz, 5));
        const std::string title = plot_title();
        plot_text_at(0.3, 0.95, 4);
        if (title.size() > kSectionPlotsLongTitle) gfx_set_text_size(0.9, 0.0, 0.0);
        // The title keeps to its cell left of the split, whole, however long the lens title.
        if (command == kCmdPlotIntensitySections) {
            if (test_state_flag(kFlagSpotDiagramCurrent) != 0) {
                if (polychromatic) {
                    print_msg_within(kSectionPlotsTitleCell, kMsgSectionsPolyTitle, title);
                } else {
                    print_msg_within(kSectionPlotsTitleCell, kMsgImagePlotTitle, title, number);
                }
            }
        } else if (command == kCmdPlotLineSpread) {
            print_msg_within(kSectionPlotsTitleCell,
                             mode == 0   ? kMsgLineSpreadTitle
                             : mode == 1 ? kMsgEdgeSpreadTitle
                                         : kMsgLineEdgeSpreadTitle,
                             title);
        } else if (polychromatic) {
            print_msg_within(kSectionPlotsTitleCell,
                             mode == 0   ? kMsgPsfLineSpreadPolyTitle
                             : mode == 1 ? kMsgPsfEdgeSpreadPolyTitle
                                         : kMsgPsfLineEdgeSpreadPolyTitle,
                             title);
        } else {
            print_msg_within(kSectionPlotsTitleCell,
                             mode == 0   ? kMsgPsfLineSpreadTitle
                             : mode == 1 ? kMsgPsfEdgeSpreadTitle
                                         : kMsgPsfLineEdgeSpreadTitle,
                             title);
        }
    }
    set_plot_world(-0.2, 1.15, -0.2, 1.3);
    if (get_setting_flag(kSetGraphicsAxes) == 0) return;
    set_plot_world(-1.2, 0.15, -1.2, 0.3);
    draw_plot_axes(-1.0, 0.0, -1.0, 0.0, 0.125, 0.01);
    set_plot_world(-0.2, 1.15, -0.2, 1.3);
    draw_plot_axes(0.0, 1.0, 0.0, 1.0, 0.125, 0.01);
    for (int i = 0; i <= 4; ++i) {
        plot_text_at(0.25 * i, 0.0, 26);
        gfx_print_msg(kMsgImageNumberLabel, section_plots_formatted((i - 2) * w * 0.5, 3));
    }
    plot_text_at(0.5, 0.0, 86);
    gfx_print_msg(kMsgSectionPositionCaption);
    if (labels) {
        plot_text_at(0.0, 0.5, 164, -90);
        gfx_print_msg(command == kCmdPlotIntensitySections ? kMsgSectionIntensityCaption
                                                           : kMsgSpreadCaption);
    }
}

int cmd_plot_intensity_sections() {
    const LensData& lens = lens_data();
    if (const int rc = ensure_plot_window(); rc != 0) return rc;
    int all = arg_int(0);
    const int number_given = arg_int(1);
    const double width = arg_double(2);
    const double points = arg_double(3);
    const double dz = arg_double(4);
    double normalisation = arg_double(5);
    if (points > kMostPlotPoints) return kMsgPlotCountTooLarge;
    if (points < kLeastSectionPoints) return kMsgSectionPointsTooFew;
    int n = static_cast<int>(points);
    if (n % 2 == 0) ++n;
    if (const int rc = section_plots_ensure_spot(); rc != 0) return rc;
    if (all == 1 && lens.wavelength_count < 2) all = 0;
    int wave = 0;
    if (const int rc = spot_command_wavelength(all, number_given, wave); rc != 0) return rc;
    const SpotStore& st = spot_store();
    const bool polychromatic = wave >= st.wavelength_capacity;
    const int radius_wave = polychromatic ? st.reference_wavelength : wave;

    double w = width / 2.0;
    if (std::fabs(width) < kTiny) w = kSectionPlotsAiryRadii * st.airy_radius[radius_wave];
    w = plot_scale_step(w, 2);
    set_setting_double(kSetGraphicsCurrentScale, 2.0 * w, 0, 0);
    if (normalisation < kTiny) normalisation = 1.0;

    IntensitySections& out = g_state.sections;
    out = IntensitySections{};
    out.n = n;
    out.w = w;
    try {
        out.y_section.resize(static_cast<std::size_t>(n));
        out.x_section.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return kMsgOutOfMemory;
    }
    double y_ref = 0.0, x_ref = 0.0;
    spot_reference_offset(wave, y_ref, x_ref, dz);
    draw_section_plot_frame(w, normalisation, dz, kCmdPlotIntensitySections, polychromatic,
                            wave + 1, 0);
    const double step = 2.0 * w / (n - 1);
    for (int i = 0; i < n; ++i) {
        double phase = 0.0;
        const double d = -w + i * step;
        out.y_section[static_cast<std::size_t>(i)] =
            intensity_at_point(wave, false, x_ref, y_ref + d, dz, phase);
        out.x_section[static_cast<std::size_t>(i)] =
            intensity_at_point(wave, false, x_ref + d, y_ref, dz, phase);
    }
    const double dx = 1.0 / (n - 1);
    gfx_set_color(-1);
    int rc =
        plot_curve(n, 0.0, dx, 8, normalisation, kCurveUpward, 0, out.y_section.data(), nullptr);
    if (rc != 0) return rc == kErrorTextReady ? rc : set_error_msg(rc);
    section_markers(out.y_section, normalisation, 1, 0, n / 4);
    gfx_set_color(-1);
    rc = plot_curve(n, 0.0, dx, 8, normalisation, kCurveUpward, 0, out.x_section.data(), nullptr);
    if (rc != 0) return rc == kErrorTextReady ? rc : set_error_msg(rc);
    section_markers(out.x_section, normalisation, 2, n / 8, n / 4);

    // The widths at 1/e^2, from the sections resampled four times as finely.
    const int fine = plot_curve_sample_count(n, 4);
    std::vector<double> resampled(static_cast<std::size_t>(fine));
    double half[2] = {};
    for (int s = 0; s < 2; ++s) {
        const std::vector<double>& v = s == 0 ? out.y_section : out.x_section;
        plot_curve(n, 0.0, dx, 4, 1.0, kCurveSampled, 0, v.data(), nullptr, resampled);
        half[s] = section_width_1e2(fine, step / 4.0, resampled.data()) / 2.0;
    }
    out.y_half_width = half[0];
    out.x_half_width = half[1];
    if (get_setting_flag(kSetGraphicsLabels) != 0) {
        gfx_set_color(1);
        const std::string y = section_plots_formatted(half[0], 7);
        const std::string x = section_plots_formatted(half[1], 7);
        const FormatArg none[] = {FormatArg(0)};
        const FormatArg ya[] = {FormatArg(y), FormatArg(0)};
        const FormatArg xa[] = {FormatArg(x), FormatArg(0)};
        const std::string text =
            format_message(kMsgSectionWidthsHeading, std::span<const FormatArg>(none, 0)) +
            format_message(kMsgSectionYWidth, std::span<const FormatArg>(ya, 1)) +
            format_message(kMsgSectionXWidth, std::span<const FormatArg>(xa, 1));
        plot_text_at(0.0, 1.0, 23);
        gfx_set_text_size(0.9, 0.0, 0.0);
        gfx_printf("%s", text);
    }
    return 0;
}

int plot_psf_perspective(double* const* grid, double spacing, double normalisation, int n, int m,
                         bool along_y, int colour) {
    (void)spacing;
    if (m < kLeastPerspectiveWindow) return kMsgPsfWindowTooSmall;
    const int h = m / 2;
    const int centre = n / 2;
    const int sub_intervals = kPerspectiveSubdivisions * (m - 1);
    const double dx = kLineWidth / sub_intervals;
    const int samples = sub_intervals + 1;
    // Two slots per row: the rows shift right by a quarter of a line from front to back.
    FloatingHorizon horizon(2 * m + samples + 2, dx);
    std::vector<double> profile(static_cast<std::size_t>(m));
    std::vector<double> heights(static_cast<std::size_t>(samples));
    set_plot_world(kPerspectiveXMin, kPerspectiveXMax, kPerspectiveYMin, kPerspectiveYMax);
    gfx_set_color(colour);
    // A wide window's rows are drawn every step-th one, the centre's among them, each profile
    // whole along its line: rows of every cell of the default grid's 255 lay closer than the
    // window's pixels, one block of colour. The depth and the shift are the window's still.
    const int step = (m - 1 + kMostPerspectiveRows - 2) / (kMostPerspectiveRows - 1);
    const int half_rows = h / step;
    const int rows = 2 * half_rows + 1;
    int failure = 0;
    for (int q = 0; q < rows; ++q) {
        const double t = rows > 1 ? 1.0 - 2.0 * q / (rows - 1) : 0.0;
        const double base = (1.0 - t) * kSectionPlotsDepthRise;
        // Front to back: rows of increasing y (profiles along x) or columns of increasing x.
        const int offset = (half_rows - q) * step;
        const int row = centre + offset;
        const int column = centre - offset;
        for (int i = 0; i < m; ++i) {
            profile[static_cast<std::size_t>(i)] =
                along_y ? grid[centre + h - i][column] : grid[row][centre - h + i];
        }
        const int rc = plot_curve(m, -1.0, 2.0 / (m - 1), kPerspectiveSubdivisions, normalisation,
                                  kCurveSampled, 0, profile.data(), nullptr, heights);
        if (rc != 0) failure = rc;
        for (double& y : heights) y = y * kSectionPlotsHeightPerUnit + base;
        const int slot = 2 + (rows > 1 ? (2 * (m - 1) * q + (rows - 1) / 2) / (rows - 1) : 0);
        horizon.draw_row(slot, heights.data(), samples, base);
    }
    flush_pending_polyline();
    return failure;
}

void draw_psf_perspective_marks(int m, double plot_width, bool along_y, bool labelled) {
    set_plot_world(kPerspectiveXMin, kPerspectiveXMax, kPerspectiveYMin, kPerspectiveYMax);
    const double dx = kLineWidth / (kPerspectiveSubdivisions * (m - 1));
    // The direction of the profiles, and a bar of a quarter of the unit height.
    gfx_move_to(9500.0, -1500.0);
    gfx_draw_to(11500.0, -1500.0);
    gfx_draw_rel(-500.0, 200.0);
    gfx_move_to(11500.0, -1500.0);
    gfx_draw_rel(-500.0, -200.0);
    plot_text_at(11500.0, -1500.0, 32);
    gfx_print_msg(kMsgPlotText, along_y ? "Y" : "X");
    const double x0 = 2.0 * dx, bar = 0.25 * kSectionPlotsHeightPerUnit;
    gfx_move_to(x0 - 200.0, 0.0);
    gfx_draw_to(x0 - 100.0, 0.0);
    gfx_draw_to(x0 - 100.0, bar);
    gfx_move_to(x0 - 200.0, bar);
    gfx_draw_to(x0, bar);
    if (labelled) {
        plot_text_at(x0 - 200.0, bar / 2.0, 24, -90);
        gfx_print_msg(kMsgHeightBarLabel, section_plots_formatted(0.25 * plot_width, 5));
    }
}

namespace {

// The automatic width of the perspective, as the energy plots' scale, from the image rather than
// the window (the default grid's window drew 255 profiles as a solid slab, a perfect image a
// spike in its middle): twice two and a half times the radius about the centroid that holds
// 90 % of the light, with the centroid's distance from the grid's centre, rounded.
int psf_perspective_width(const PsfGrid& g, int m, double& width) {
    PsfGridView view{.cells = g.rows, .n = g.n, .window = m};
    psf_view_centroid(view, &view.x0, &view.y0);
    PsfEnergyProfile profile;
    if (const int rc = profile.build(view, false); rc != 0) return rc;
    const double held = profile.size_at(kScaleEnergy);
    if (!(held > 0.0)) return 0;
    const double off = std::max(std::fabs(view.x0), std::fabs(view.y0));
    width = plot_scale_step(2.0 * (kScaleOverHeld * held + off) * g.spacing, kScaleNearest);
    return 0;
}

}  // namespace

int cmd_plot_psf() {
    const LensData& lens = lens_data();
    if (const int rc = ensure_plot_window(); rc != 0) return rc;
    const bool along_y = arg_int(0) == 1;
    bool polychromatic = false;
    int number = 0;
    if (const int rc = ensure_reference_ray(); rc != 0) return rc;
    psf_wavelength(arg_int(1), arg_int(2), &polychromatic, &number);
    // The pupil fills a quarter of the grid, so that the perspective resolves the dark rings.
    int sampling = std::clamp(arg_int(4), 1, kLargestGridArgument);
    const int n = grid_size_of(4 * sampling);
    if (sampling >= n) sampling = n / 2;
    const int mode = arg_int(5);
    const double value = arg_double(6);
    int m = odd_window(arg_int(7), n);
    double width = arg_double(8);

    PsfGrid g(n);
    if (const int rc = fill_psf(g, polychromatic, number, sampling); rc != 0) return rc;
    // A window the user chose is drawn whole; the grid's own window as wide as the image needs.
    if (!(width > kTiny) && arg_int(7) == 0 && g.spacing > kTiny) {
        if (const int rc = psf_perspective_width(g, m, width); rc != 0) return rc;
    }
    if (width > kTiny && g.spacing > kTiny) {
        // Compared as a double first: a width of any size only narrows the window to the grid's.
        const double cells = std::floor(std::fabs(width / g.spacing) + 0.5) + 1.0;
        if (cells < m) m = static_cast<int>(cells);
        if (m % 2 == 0) --m;
    }
    if (m < kLeastPerspectiveWindow) return kMsgPsfWindowTooSmall;
    const int h = m / 2, c = n / 2;
    double normalisation = 1.0;
    if (mode == 2 && value >= kTiny) normalisation = value;
    if (mode == 1) {
        normalisation = 0.0;
        for (int r = c - h; r <= c + h; ++r) {
            for (int k = c - h; k <= c + h; ++k)
                normalisation = std::max(normalisation, g.rows[r][k]);
        }
        if (normalisation < kTiny) normalisation = 1.0;
    }
    g_state.psf_spacing = g.spacing;
    g_state.psf_central_row.assign(g.rows[c] + (c - h), g.rows[c] + (c + h + 1));

    const double plot_width = (m - 1) * g.spacing;
    const int all = get_setting_int(kSetMaxWavelengths, 0, 0);
    draw_image_plot_frame(0.0, 0.0, 0.0, plot_width, polychromatic ? all : number - 1);
    if (get_setting_flag(kSetGraphicsAxes) != 0) {
        draw_psf_perspective_marks(m, plot_width, along_y,
                                   get_setting_flag(kSetGraphicsLabels) != 0);
    }
    (void)lens;
    const int rc = plot_psf_perspective(g.rows, g.spacing, normalisation, n, m, along_y);
    if (rc != 0) return rc == kErrorTextReady ? rc : set_error_msg(rc);
    return 0;
}

int cmd_plot_psf_energy() {
    if (const int rc = ensure_plot_window(); rc != 0) return rc;
    const int command = current_command();
    if (const int rc = ensure_reference_ray(); rc != 0) return rc;
    bool polychromatic = false;
    int number = 0;
    psf_wavelength(arg_int(0), arg_int(1), &polychromatic, &number);
    const int n = grid_size_of(arg_int(3));
    int sampling = arg_int(2);
    if (sampling >= n) sampling = n / 2;
    if (sampling < 1) sampling = 1;
    const int window = arg_int(4);
    const double given = arg_double(5);

    PsfEnergyCurve& curve = g_state.energy;
    curve = PsfEnergyCurve{};
    try {
        curve.values.assign(kEnergyPoints, 0.0);
    } catch (const std::bad_alloc&) {
        return kMsgOutOfMemory;
    }
    PsfImage image;
    {
        CommandKept kept;
        if (const int rc = image.compute(polychromatic, number - 1, n, sampling); rc != 0) {
            return rc;
        }
    }
    const double spacing = image.spacing();
    // The listing's own curve, read at the plot's sizes: cells of the grid the energy is read on
    // per unit of the plot's abscissa (0 to 1 across the scale).
    const PsfGridView view = image.view(window);
    PsfEnergyProfile profile;
    if (const int rc = profile.build(view, command != kCmdPlotPsfEncircled); rc != 0) return rc;
    double scale;
    if (given > kTiny) {
        scale = given;
        set_setting_double(kSetGraphicsCurrentScale, scale, 0, 0);
    } else {
        // The image's own extent, not the window's (a perfect image a few microns wide in a
        // window a millimetre across rose in the first hundredth of the axis); never wider than
        // the window reaches.
        const int m = 2 * psf_window_half(n, window) + 1;
        double s = (m - 1) * spacing;
        if (command == kCmdPlotPsfEncircled) s /= 2.0;
        const double held = profile.size_at(kScaleEnergy) * view.spacing;
        if (held > kTiny) s = std::min(s, kScaleOverHeld * held);
        scale = plot_scale_step(s, kScaleNearest);
    }
    curve.scale = scale;
    curve.spacing = spacing;
    const double cells = view.spacing > kTiny ? scale / view.spacing : 0.0;
    const auto energy = [&](double t) { return profile.energy_at(t * cells); };
    for (int i = 0; i < kEnergyPoints; ++i) curve.values[i] = energy(i * kEnergyStep);
    draw_energy_mtf_frame(0.0);
    gfx_set_color(-1);
    plot_function_curve(0.0, 1.0, kEnergyPieces, kEnergyTolerance, kEnergyHalvings, energy);
    plot_curve_markers(kEnergyPoints, 0.0, kEnergyStep, 1.0, kCurveUpward, 1, curve.values.data());
    return 0;
}

int cmd_plot_line_spread() {
    if (const int rc = ensure_plot_window(); rc != 0) return rc;
    const int command = current_command();
    const int mode = arg_int(0);
    const bool with_edge = mode != 0;
    double half_width = 0.0, dz = 0.0, smoothing = 0.0;
    int bins = 0;
    bool polychromatic = false;
    int number = 0;
    SectionCurves out[2];
    std::vector<double> arrays[2][3];
    for (auto& axis : arrays) {
        for (auto& a : axis) a.assign(kSpreadDrawnPoints, 0.0);
    }
    PsfImage image;
    PsfGridView view;
    if (command == kCmdPlotLineSpread) {
        // The sections are the listing's (spot_sections): the same histogram of the same bins,
        // smoothed alike (a width of 0 over two of its bins), so that a plot and a listing of
        // the same arguments draw and list one curve.
        half_width = arg_double(1);
        smoothing = arg_double(2);
        dz = arg_double(3);
        bins = arg_int(4);
        if (const int rc = section_plots_ensure_spot(); rc != 0) return rc;
        if (half_width < kTiny) {
            const SpotStore& st = spot_store();
            double y_ref = 0.0, x_ref = 0.0;
            spot_reference_offset(st.wavelength_capacity, y_ref, x_ref, dz);
            double largest = 0.0;
            for (int i = 0; i < st.ray_count; ++i) {
                const SpotRay& r = st.rays[i];
                largest = std::max(largest, std::fabs(r.dx + r.tx * dz - x_ref));
                largest = std::max(largest, std::fabs(r.dy + r.ty * dz - y_ref));
            }
            half_width = plot_scale_step(largest, 2);
        }
        polychromatic = lens_data().wavelength_count > 1 && spot_store().polychromatic != 0;
        number = spot_store().reference_wavelength + 1;
    } else {
        if (const int rc = ensure_reference_ray(); rc != 0) return rc;
        psf_wavelength(arg_int(1), arg_int(2), &polychromatic, &number);
        half_width = arg_double(3);
        const int n = grid_size_of(arg_int(5));
        int sampling = arg_int(4);
        if (sampling >= n) sampling = n / 2;
        if (sampling < 1) sampling = 1;
        const int window = arg_int(6);
        {
            CommandKept kept;
            if (const int rc = image.compute(polychromatic, number - 1, n, sampling); rc != 0) {
                return rc;
            }
        }
        // The sections of the image the grid's samples fix, about its centroid.
        view = image.view(window);
        if (half_width < kTiny) {
            const int m = 2 * psf_window_half(n, window) + 1;
            if (const int rc = psf_spread_scale((m / 2) * image.spacing(), view, half_width);
                rc != 0) {
                return rc;
            }
        }
    }
    set_setting_double(kSetGraphicsCurrentScale, half_width, 0, 0);
    for (int axis = 0; axis < 2; ++axis) {
        const SectionSampling sampling{.start = -half_width,
                                       .end = half_width,
                                       .points = kSpreadDrawnPoints,
                                       .axis = axis,
                                       .with_edge = with_edge};
        const SectionCurves curves{arrays[axis][0].data(), arrays[axis][1].data(),
                                   arrays[axis][2].data(), nullptr};
        out[axis] = curves;
        const int rc = command == kCmdPlotLineSpread
                           ? spot_section_curves(sampling, dz, smoothing, bins, curves)
                           : psf_section_curves(view, sampling, curves);
        if (rc != 0) return rc;
    }
    draw_section_plot_frame(half_width, 1.0, dz, command, polychromatic, number, mode);
    const double step = 1.0 / (kSpreadCurvePoints - 1);
    int marker = 1;
    for (int kind = 0; kind < 2; ++kind) {
        const bool edge = kind == 1;
        if ((edge && mode == 0) || (!edge && mode == 1)) continue;
        for (int axis = 0; axis < 2; ++axis) {
            gfx_set_color(-1);
            const double* values = edge ? out[axis].edge : out[axis].line;
            plot_straight_curve(kSpreadDrawnPoints, 0.0, step / kSpreadDensity, 1.0, kCurveUpward,
                                values);
            double marked[kSpreadCurvePoints];
            for (int i = 0; i < kSpreadCurvePoints; ++i) marked[i] = values[i * kSpreadDensity];
            plot_curve_markers(kSpreadCurvePoints, 0.0, step, 1.0, kCurveUpward, marker++, marked);
        }
    }
    return 0;
}

namespace {
const platform::StateReset section_plots_state_reset{
    "reports/section_plots", reset_section_plot_state, platform::ResetLayer::feature};
}  // namespace
