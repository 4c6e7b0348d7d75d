/*
 * Draws the frame around each image plot: a title block with the plot title, the field point and
 * focus shift, and a cell of distance, scale or units, then a plot world whose height-to-width
 * ratio follows the viewport, and for spot diagrams and wavefront maps a square box with labels
 * beside it. draw_image_plot_frame is the entry point. It computes the wavefront statistics before
 * drawing anything, so the same peak-to-valley and rms figures appear in the title block and
 * beside the map. Those statistics re-reference each stored ray's path difference through
 * ShiftedReference, which is built from the reference ray and its sphere. All figures are read
 * from the shared lens data, spot store, spot statistics and argument cells, so these must be
 * current before the frame is drawn.
 */
#include "reports/image_plot_frame.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "evaluation/point_intensity.h"
#include "evaluation/spot_statistics.h"
#include "evaluation/spot_store.h"
#include "graphics/draw_primitives.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "reports/plot_frame.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/text_output.h"
#include "trace/ray_record.h"

namespace {

// In set_isometric_world the world's height-to-width ratio becomes this times the viewport's, e.g.
// 0.309 for a viewport twice as wide as high.
constexpr double kGoldenAspect = 0.618034;
// Rms sizes and reference-point distances below this print as 0, so round-off near the axis does
// not show as a tiny figure.
constexpr double kOffAxis = 1e-10;
// Titles longer than this many characters are drawn at 0.7 of the text size, and print_within
// shrinks them further only if they still do not fit.
constexpr std::size_t kImagePlotFrameLongTitle = 32;
// Half side of the box drawn round a wavefront map; the spot diagram's box has half side 1.
constexpr double kMapBox = 1.075;
// The title block's right-hand cells are a quarter of the frame wide and hold two lines, their
// baselines here: a cell's two items side by side on one line had to be drawn at half the size
// or less, a few pixels high in a window of the default size.
constexpr double kCellWidth = 0.25;
constexpr double kUpperLine = 0.955;
constexpr double kLowerLine = 0.9;

// Every number this file prints goes through here; the kind selects the number format, and the
// third argument of format_number is always 0.
std::string formatted(double v, int kind) {
    return format_number(v, kind, 0);
}

// The two lines of the title cell centred at x, each drawn smaller only when it would not fit the
// cell, so that it is not cut off at the frame nor runs into the next cell.
void print_in_cell(double x, const std::string& upper, const std::string& lower) {
    plot_text_at(x, kUpperLine, 4);
    print_within(kCellWidth, upper);
    plot_text_at(x, kLowerLine, 4);
    print_within(kCellWidth, lower);
}

// The unit text of the spot diagram's title block: a name, or empty for a unit without one.
std::string unit_name(const LensData& lens) {
    // An afocal lens is measured in angle, so its unit name ignores lens.units.
    if (lens.afocal) return "radians";
    struct Unit {
        double mm;
        const char* name;
    };
    // Unit lengths in millimetres with their printed names. A lens.units within kTiny of an entry
    // picks it, e.g. 25.4 gives "in", and each name is printed exactly as stored.
    static constexpr Unit kUnits[] = {
        {1.0, "mm"}, {10.0, "cm"}, {25.4, "in"}, {0.001, "mu"}, {1000.0, "m "}};
    for (const Unit& u : kUnits) {
        if (std::fabs(lens.units - u.mm) <= kTiny) return u.name;
    }
    // Any other unit length, e.g. 2.0, gives an empty name, and draw_scale_and_units then prints
    // the number itself.
    return "";
}

// The rms spot size along one axis at focus shift dz from its moments.
double rms_at(double a, double b, double c, double dz, bool afocal) {
    // The variance grows with the focus shift as a dz² + 2b dz + c, with a the angular variance, b
    // the covariance and c the positional variance. For example, a 1e-4, b 0, c 1e-6 and dz 0.1
    // give 2e-6, an rms of about 0.00141. An afocal image keeps only its angular term, whatever dz
    // is.
    const double v = afocal ? a : a * dz * dz + 2.0 * b * dz + c;
    // A sum made slightly negative by round-off gives 0 rather than the root of a negative number.
    const double r = v > 0.0 ? std::sqrt(v) : 0.0;
    return r < kOffAxis ? 0.0 : r;
}

// The image point the title block names as the reference point.
void reference_point(int command, int w, double dz, double y_offset, double x_offset, double* x,
                     double* y) {
    // Each command starts from the reference ray's image point moved by the given offsets; the
    // spot diagram and the wavefront perspective then replace that point.
    const ReferenceRay& rr = reference_ray();
    const RayRecord& ref = rr.ray;
    *x = ref.x + x_offset;
    *y = ref.y + y_offset;
    if (command == kCmdPlotSpotDiagram) {
        // A reference ray with M near zero takes no slope terms, so nothing is divided by M.
        const bool tilt = std::fabs(ref.m) >= kTiny;
        const double kx = tilt ? ref.k / ref.m : 0.0, ly = tilt ? ref.l / ref.m : 0.0;
        // A negative wavelength index names the origin. Argument cell 0 equal to 1 follows the
        // reference ray itself to the shifted focus. Any other value follows the spot centroid,
        // adding its mean position and mean angle to the ray's.
        if (w < 0) {
            *x = *y = 0.0;
        } else if (arg_int(0) == 1) {
            *x = ref.x + kx * dz;
            *y = ref.y + ly * dz;
        } else {
            const SpotStats& s = spot_stats();
            *x = ref.x + s.mean_x + (kx + s.mean_tx) * dz;
            *y = ref.y + s.mean_y + (ly + s.mean_ty) * dz;
        }
    } else if (command == kCmdPlotWavefront && w < kWavefrontMapForm) {
        *x = ref.x;
        *y = ref.y;
    }
}

// The last line of the title block, at (0.875, 0.95), and what a form draws beside it.
void draw_scale_and_units(int command, int w, double scale, double distance,
                          const WavefrontStatistics& stats, double x_offset, double y_offset) {
    const LensData& lens = lens_data();
    std::string first;
    {
        // The cell's first line is always the distance the caller derived from the reference
        // point; only the second line depends on the command.
        const std::string d = formatted(distance, 7);
        const FormatArg args[] = {FormatArg(d)};
        first = format_message(kMsgReferencePointDistance, std::span<const FormatArg>(args, 1));
    }
    auto line = [&](int message, const std::string& value) {
        const FormatArg args[] = {FormatArg(value)};
        print_in_cell(0.875, first, format_message(message, std::span<const FormatArg>(args, 1)));
    };
    if (command == kCmdPlotSpotDiagram) {
        if (arg_int(1) == 0) {
            const std::string name = unit_name(lens);
            if (name.empty()) {
                line(kMsgSpotUnitNumber, formatted(lens.units, 6));
            } else {
                line(kMsgSpotUnitText, name);
            }
        } else {
            const SpotStore& st = spot_store();
            int with_rays = 0;
            // Only wavelengths holding rays are counted. The loop stops at both the lens count and
            // the store capacity, so wave_ray_counts is never read past its end.
            for (int i = 0; i < std::min(lens.wavelength_count, st.wavelength_capacity); ++i) {
                if (st.wave_ray_counts[i] > 0) ++with_rays;
            }
            // With rays in two or more wavelengths the legend covers every lens wavelength; with
            // one or none it is drawn for 1.
            line(kMsgPlotText, wavelength_legend_text(with_rays > 1 ? lens.wavelength_count : 1));
        }
        return;
    }
    if (command == kCmdPlotWavefront) {
        // The map form prints its scale as the increment and adds nothing below the title block.
        if (w >= kWavefrontMapForm) {
            line(kMsgWavefrontIncrement, formatted(scale, 6));
            return;
        }
        line(kMsgWavefrontHeightScale, formatted(scale, 6));
        // Each pair as one text, the second after the first.
        auto pair = [](int first_message, double first_value, int second_message,
                       double second_value) {
            const std::string a = formatted(first_value, 7), b = formatted(second_value, 7);
            const FormatArg first_args[] = {FormatArg(a)};
            const FormatArg second_args[] = {FormatArg(b)};
            return format_message(first_message, std::span<const FormatArg>(first_args, 1)) +
                   format_message(second_message, std::span<const FormatArg>(second_args, 1));
        };
        // The perspective form adds two lines under the title block's lower rule at 0.88: the
        // shifts at the left edge and the statistics at the right.
        plot_text_at(0.0, 0.88, 23);
        gfx_printf("%s", pair(kMsgWavefrontXShift, x_offset, kMsgWavefrontYShift, y_offset));
        plot_text_at(1.0, 0.88, 29);
        gfx_printf("%s", pair(kMsgWavefrontPv, stats.peak_to_valley, kMsgWavefrontRms, stats.rms));
        return;
    }
    // Intensity plots and any other command print only the scale.
    line(kMsgImagePlotScale, formatted(scale, 6));
}

// The spot diagram's scale ends and rms sizes beside its box.
void draw_spot_labels(double dz) {
    const LensData& lens = lens_data();
    const SpotStats& s = spot_stats();
    // The scale is read back from the setting rather than passed in, so the caller must store it
    // before drawing the frame; it labels the box's upper and lower right corners.
    const double scale = get_setting_double(kSetGraphicsCurrentScale, 0, 0);
    plot_text_at(1.0, 1.0, 22);
    gfx_print_msg(kMsgImageNumberLabel, formatted(scale, 6));
    plot_text_at(1.0, -1.0, 22);
    gfx_print_msg(kMsgImageNumberLabel, formatted(-scale, 6));
    const bool afocal = lens.afocal != 0;
    // Each axis uses its own moments as in rms_at. The radial figure is the root sum of their
    // squares, e.g. x 3 and y 4 give 5.
    const double y = rms_at(s.var_ty, s.cov_y_ty, s.var_y, dz, afocal);
    const double x = rms_at(s.var_tx, s.cov_x_tx, s.var_x, dz, afocal);
    const SpotStore& st = spot_store();
    // The current wavelength is clamped into the store so the Airy radius index stays inside its
    // array.
    const int current = std::clamp(lens.current_wavelength, 0, st.wavelength_capacity - 1);
    // Labels at x -1.525 and 1.525 sit outside the box, whose half side is 1.
    const struct {
        double x, y;
        int message;
        double value;
    } labels[] = {{-1.525, 0.45, kMsgSpotRmsRadial, std::sqrt(x * x + y * y)},
                  {-1.525, -0.25, kMsgSpotAiryRadius, st.airy_radius[current]},
                  {1.525, 0.45, kMsgSpotRmsY, y},
                  {1.525, -0.25, kMsgSpotRmsX, x}};
    for (const auto& l : labels) {
        plot_text_at(l.x, l.y, 4);
        gfx_print_msg(l.message, formatted(l.value, 7));
    }
}

}  // namespace

// Reads the viewport, then widens one range of the requested world about its centre until height
// over width equals kGoldenAspect times the viewport's height over width, so the requested range
// always stays inside. With a viewport 800 wide and 500 high, r is 0.386. A request 2.4 wide and
// 2.5 high is too tall for that, so x becomes ±3.24 about 0 and y is kept. A requested width
// within kTiny of zero, or a viewport width of zero or less, leaves the world as it was.
void set_isometric_world(double xmin, double xmax, double ymin, double ymax, int flag) {
    FrameBox viewport;
    gfx_frame(2, 1, &viewport);
    const double vw = viewport.xmax - viewport.xmin;
    const double vh = viewport.ymax - viewport.ymin;
    const double width = xmax - xmin;
    if (width <= kTiny || vw <= 0.0) return;
    const double r = kGoldenAspect * (vh / vw);
    if ((ymax - ymin) / width <= r) {
        const double centre = (ymin + ymax) / 2.0;
        ymin = centre - r * width / 2.0;
        ymax = centre + r * width / 2.0;
    } else {
        const double centre = (xmin + xmax) / 2.0;
        const double half = ((ymax - ymin) / 2.0) / r;
        xmin = centre - half;
        xmax = centre + half;
    }
    FrameBox world{xmin, xmax, ymin, ymax, flag};
    gfx_frame(1, 2, &world);
}

// Afocal lenses and references at infinity keep the plain offsets with c and q zero. Otherwise the
// finite form is built from the reference ray's direction cosines and its reference sphere radius.
// n comes from spot_image_index(w) and scales every term opd adds.
ShiftedReference::ShiftedReference(int w, double ox_, double oy_, double dz_)
    : afocal(lens_data().afocal != 0),
      at_infinity(lens_data().wrsp == 0),
      n(spot_image_index(w)),
      ox(ox_),
      oy(oy_),
      dz(dz_),
      ox_sphere(ox_),
      oy_sphere(oy_),
      c(0.0),
      q(0.0) {
    if (afocal || at_infinity) return;
    const ReferenceRay& rr = reference_ray();
    set_finite_form(rr.ray.k, rr.ray.l, rr.ray.m, rr.sphere_radius);
}

// Each call first resets the flag, the sphere offsets and q, so the form can be rebuilt from new
// values.
void ShiftedReference::set_finite_form(double k, double l, double m, double R) {
    at_infinity = false;
    ox_sphere = ox;
    oy_sphere = oy;
    q = 0.0;
    // A sphere of no radius has no finite form: its reference lies at infinity.
    if (std::fabs(R) <= kTiny) {
        at_infinity = true;
        return;
    }
    if (std::fabs(m) <= kTiny) {
        // A reference ray across the axis: the shift without the terms that divide by M.
        c = 1.0 / R;
        return;
    }
    // The offsets move back along the reference ray by its slopes times dz, and r1 is the sphere
    // radius after the focus shift. For example, R 100, dz 1 and M 1 give r1 101, c about 0.0099
    // and q about 4.95e-5 times n.
    ox_sphere = ox - k / m * dz;
    oy_sphere = oy - l / m * dz;
    const double r1 = dz / m + R;
    // When r1 is near zero, c takes r1 itself instead of dividing by it.
    c = std::fabs(r1) > kTiny ? 1.0 / r1 : r1;
    q = (1.0 / R - c) * n / 2.0;
}

// Adds to the ray's path w the change made by moving the reference. Afocal: n times a tilt in
// pupil coordinates p1 and p2. At infinity: n times the dot product of the direction (k, l, m)
// with the shift (ox, oy, dz). Finite: the tilt scaled by c, plus q times the squared length of p,
// the last only when q exceeds kTiny.
double ShiftedReference::opd(double w, double k, double l, double m, double p1, double p2,
                             double p3) const {
    if (afocal) return w + n * (p1 * ox + p2 * oy);
    if (at_infinity) return w + n * (k * ox + l * oy + m * dz);
    double v = w + c * n * (p1 * ox_sphere + p2 * oy_sphere);
    if (std::fabs(q) > kTiny) v += q * (p1 * p1 + p2 * p2 + p3 * p3);
    return v;
}

// A mirrored ray is the stored ray reflected in x: its x direction and x pupil coordinate change
// sign.
double ShiftedReference::opd(const SpotRay& r, bool mirrored) const {
    const double sign = mirrored ? -1.0 : 1.0;
    return opd(r.opd, sign * r.nx, r.ny, r.nz, sign * r.px, r.py, r.pz);
}

// Gives 1 unless lens.opdw is set and w names a lens wavelength; otherwise units times 1000 over
// the wavelength, e.g. units 1 and wavelength 0.5 give 2000. Units of zero or less count as 1, and
// a wavelength of zero or less gives 1.
double waves_factor(int w) {
    const LensData& lens = lens_data();
    if (lens.opdw == 0 || w < 0 || w >= lens.wavelength_count) return 1.0;
    const double lambda = lens.wavelengths[w].wavelength;
    const double unit = lens.units > 0.0 ? lens.units : 1.0;
    return lambda > 0.0 ? unit * 1000.0 / lambda : 1.0;
}

WavefrontStatistics wavefront_statistics(int w, double ox, double oy, double dz) {
    WavefrontStatistics out;
    const SpotStore& st = spot_store();
    // A wavelength outside the store, or one holding no rays, returns the default-built result.
    if (w < 0 || w >= st.wavelength_capacity || st.wave_ray_counts[w] <= 0) return out;
    const ShiftedReference ref(w, ox, oy, dz);
    const std::int32_t first = spot_first_ray(w);
    const std::int32_t end = first + st.wave_ray_counts[w];
    double s1 = 0.0, s2 = 0.0, low = 0.0, high = 0.0;
    long count = 0;
    for (std::int32_t i = first; i < end; ++i) {
        // When the store holds half the pupil, each ray is counted twice, once as itself and once
        // as its mirror image.
        for (int mirror = 0; mirror <= (st.half_pupil != 0 ? 1 : 0); ++mirror) {
            const double v = ref.opd(st.rays[i], mirror != 0);
            // The first value seeds both extremes.
            if (count == 0) low = high = v;
            low = std::min(low, v);
            high = std::max(high, v);
            s1 += v;
            s2 += v * v;
            ++count;
        }
    }
    if (count == 0) return out;
    const double f = waves_factor(w);
    // Variance from the two running sums: values 1 and 3 give s1 4 and s2 10, so (10 - 8) / 2 = 1,
    // an rms of f and a peak-to-valley of 2f.
    const double variance = (s2 - s1 * s1 / count) / count;
    // Round-off can make the variance slightly negative; that gives an rms of 0.
    out.rms = variance > 0.0 ? f * std::sqrt(variance) : 0.0;
    out.peak_to_valley = f * (high - low);
    return out;
}

void draw_image_plot_frame(double dz, double y_offset, double x_offset, double scale, int w) {
    const LensData& lens = lens_data();
    const int command = current_command();
    // For the intensity plots, a wavelength index at or above this setting means all wavelengths
    // together.
    const int all = get_setting_int(kSetMaxWavelengths, 0, 0);
    const bool map = command == kCmdPlotWavefront && w >= kWavefrontMapForm;
    // The map form arrives as the wavelength plus kWavefrontMapForm, e.g. kWavefrontMapForm + 2 is
    // the map of wavelength 2.
    const int wave = map ? w - kWavefrontMapForm : w;
    const bool polychromatic =
        command != kCmdPlotSpotDiagram && command != kCmdPlotWavefront && wave >= all;
    // The printed number is 1-based; polychromatic plots are numbered one past the last
    // wavelength.
    int number = polychromatic ? all + 1 : wave + 1;
    if (command == kCmdPlotIntensityPerspective && !polychromatic) {
        // The intensity perspective takes argument cell 2 as the number, or the current wavelength
        // when that cell is 0.
        number = arg_int(2) != 0 ? arg_int(2) : lens.current_wavelength + 1;
    }
    begin_plot_page();
    const bool labels = get_setting_flag(kSetGraphicsLabels) != 0;
    WavefrontStatistics stats;
    // Only labelled wavefront plots need the statistics; other plots keep the default-built
    // figures.
    if (command == kCmdPlotWavefront && labels) {
        stats = wavefront_statistics(wave, x_offset, y_offset, dz);
    }
    if (labels) {
        set_plot_world(0.0, 1.0, 0.0, 1.0);
        draw_title_block(0.5, true);
        // The rule at 0.75 separates the two right-hand cells, which are centred at 0.625 and
        // 0.875.
        gfx_move_to(0.75, 1.0);
        gfx_draw_to(0.75, 0.88);
        const std::string title = plot_title();
        plot_text_at(0.25, 0.95, 4);
        if (title.size() > kImagePlotFrameLongTitle) gfx_set_text_size(0.7, 0.0, 0.0);
        const FormatArg heading[] = {FormatArg(title), FormatArg(number)};
        // Both spans share one array: title_only passes just the title, and with_number adds the
        // number.
        const std::span<const FormatArg> with_number(heading, 2), title_only(heading, 1);
        // The title keeps to its half of the title block, whole, however long the lens title.
        if (command == kCmdPlotSpotDiagram) {
            print_within(0.5, format_message(kMsgSpotDiagramTitle, title_only));
        } else if (command == kCmdPlotWavefront) {
            print_within(0.5,
                         format_message(map ? kMsgWavefrontMapTitle : kMsgWavefrontPerspectiveTitle,
                                        with_number));
        } else if (polychromatic) {
            print_within(0.5, format_message(kMsgImagePlotPolyTitle, title_only));
        } else {
            print_within(0.5, format_message(kMsgImagePlotTitle, with_number));
        }
        const RayRecord& ref = reference_ray().ray;
        double x = 0.0, y = 0.0;
        reference_point(command, w, dz, y_offset, x_offset, &x, &y);
        double r = std::sqrt(x * x + y * y);
        if (r < kOffAxis) r = 0.0;
        const std::string oy = formatted(ref.obj_y, 5), ox = formatted(ref.obj_x, 5);
        const std::string focus = formatted(dz, 6);
        const FormatArg field[] = {FormatArg(oy), FormatArg(ox), FormatArg(focus)};
        // The field point over the focus shift: the message's two lines.
        const std::string point =
            format_message(kMsgImageFieldPoint, std::span<const FormatArg>(field, 3));
        // The field-point message holds two lines split at its first newline; without a newline
        // the lower line is empty.
        const std::size_t cut = point.find('\n');
        print_in_cell(0.625, point.substr(0, cut),
                      cut == std::string::npos ? std::string() : point.substr(cut + 1));
        draw_scale_and_units(command, w, scale, r, stats, x_offset, y_offset);
    }
    const bool square = command == kCmdPlotSpotDiagram || map;
    // Spot diagrams and maps get flag 1; the world is set before the box so the box is drawn in
    // it.
    set_isometric_world(-1.2, 1.2, -1.1, 1.4, square ? 1 : 0);
    if (get_setting_flag(kSetGraphicsAxes) != 0 && square) {
        const double h = map ? kMapBox : 1.0;
        gfx_move_to(-h, -h);
        gfx_draw_to(h, -h);
        gfx_draw_to(h, h);
        gfx_draw_to(-h, h);
        gfx_draw_to(-h, -h);
    }
    // Other plots return with this world set, ready for the caller to draw into.
    if (!square) return;
    set_isometric_world(-1.2, 1.2, -1.1, 1.4, 1);
    if (!labels) return;
    if (command == kCmdPlotSpotDiagram) {
        draw_spot_labels(dz);
    } else {
        // Wavefront maps print their peak-to-valley and rms to the left of the box.
        plot_text_at(-1.525, 0.3, 4);
        gfx_print_msg(kMsgWavefrontPvLabel, formatted(stats.peak_to_valley, 7));
        plot_text_at(-1.525, -0.25, 4);
        gfx_print_msg(kMsgWavefrontRmsLabel, formatted(stats.rms, 7));
    }
}
