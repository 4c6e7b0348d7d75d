/*
 * Plots sampled curves in the current graphics window: joined straight, as a clamped cubic spline,
 * as a monotone Hermite cubic, or by adaptive sampling of a function, with markers at chosen
 * knots. Every drawing path sends its points through CurveSink. CurveSink either writes samples
 * into a caller's span (kCurveSampled) or draws them, swapping x and value for kCurveAcross and
 * clipping each segment to the curve frame when one is on. The curve frame is shared state:
 * set_curve_frame turns it on, set_plot_world turns it off, and a registered reset clears it. Axes
 * with ticks, the title block, legend text and lens checks for plot pages are drawn here too.
 */
#include "reports/plot_frame.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "graphics/draw_primitives.h"
#include "graphics/graphics_text.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "numeric/cubic_spline.h"
#include "platform/state_reset.h"
#include "runtime/messages.h"
#include "runtime/settings.h"

namespace {

constexpr double kDefaultTickFraction = 0.2;
constexpr double kDefaultTickLength = 0.025;
constexpr double kFallbackPlotAspect = 0.625;
constexpr int kMostTicks = 10000;  // a degenerate spacing draws no more than this
constexpr double kMarkerSize = 1.25;
constexpr double kSmallViewportMarkerSize = 3.125;
constexpr double kSmallViewportArea = 0.2;
constexpr int kSpecialApertureGroup = 1;  // group kind of a non-sequential group
constexpr int kTitleConfigurationFrom = 2;
constexpr double kTitleLine = 0.88;

// Ticks stand from start by spacing while they do not pass end; a tick at the end itself is
// drawn even when the sum of the steps lands a rounding error beyond it.
template <class DrawTick>
void draw_ticks(double start, double end, double spacing, DrawTick tick) {
    // The slack is a billionth of the spacing. NaN bounds end the loop at once because the test is
    // negated, and a zero spacing draws only the tick at start. Example: 0 to 1 by 0.2 gives six
    // ticks, the last at 5 × 0.2 even if that sum rounds just above 1.
    const double slack = 1e-9 * std::fabs(spacing);
    for (int i = 0; i < kMostTicks; ++i) {
        const double at = start + i * spacing;
        if (!(at - end < slack)) break;
        tick(at);
        if (spacing == 0.0) break;
    }
}

// The ends of a tick of half-length half clipped to [low, high]; a tick that crosses the axis
// is drawn at half that length on each side.
void tick_ends(double half, double low, double high, double* from, double* to) {
    *from = std::max(-half, low);
    *to = std::min(half, high);
    // Example: half 0.05 on [0, 1] gives 0 to 0.05, a full one-sided tick. On [-1, 1] it gives
    // -0.05 to 0.05, which is longer than half, so it becomes -0.025 to 0.025.
    if (*to - *from > half) {
        *from *= 0.5;
        *to *= 0.5;
    }
}

// With three or fewer knots only the ends are marked. Otherwise a negative marker marks every
// n/2th knot and a positive one every n/4th; n 21 gives 0, 5, 10, 15, 20 for marker 3 and 0, 10,
// 20 for marker -1.
bool marked(int i, int n, int marker) {
    if (marker == 0) return false;
    if (n <= 3) return i == 0 || i == n - 1;
    const int step = marker < 0 ? n / 2 : n / 4;
    return step > 0 && i % step == 0;
}

double clean(double v) {
    return std::fabs(v) < kTiny ? 0.0 : v;
}

// The box curves keep to in the world of the current viewport, when a frame has set one.
struct CurveFrame {
    bool on = false;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // A frame that is off holds every point. A frame that is on is widened by a millionth of its
    // span, so points on its edges pass.
    bool holds(double x, double y) const {
        const double sx = 1e-6 * (xmax - xmin), sy = 1e-6 * (ymax - ymin);
        return !on || (x >= xmin - sx && x <= xmax + sx && y >= ymin - sy && y <= ymax + sy);
    }
};
CurveFrame g_curve_frame;
// Clears the curve frame when the feature layer is reset, so a frame left over from an earlier
// plot cannot clip later ones.
const platform::StateReset plot_frame_state_reset{
    "reports/plot_frame", [] { g_curve_frame = CurveFrame{}; }, platform::ResetLayer::feature};

// The part of the segment a-b inside the curve frame (Liang-Barsky): false when none is.
bool clip_to_frame(double& ax, double& ay, double& bx, double& by) {
    const CurveFrame& f = g_curve_frame;
    // A point on the edge, to the rounding of the values, is inside.
    const double sx = 1e-6 * (f.xmax - f.xmin), sy = 1e-6 * (f.ymax - f.ymin);
    double t0 = 0.0, t1 = 1.0;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - f.xmin + sx, f.xmax + sx - ax, ay - f.ymin + sy, f.ymax + sy - ay};
    // Where p is negative the segment enters across that side and t0 rises; where p is positive it
    // leaves and t1 falls. A side parallel to the segment (p zero) rejects it only when the
    // segment lies outside that side.
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    // An end inside stays exactly where it was, so that the next piece joins it.
    const double x0 = ax + t0 * dx, y0 = ay + t0 * dy;
    // b is moved first because both new ends are computed from the original a, which is
    // overwritten last.
    if (t1 < 1.0) {
        bx = ax + t1 * dx;
        by = ay + t1 * dy;
    }
    if (t0 > 0.0) {
        ax = x0;
        ay = y0;
    }
    return true;
}

// Hands the points of a curve to the window (modes 0 and 1) or the output (mode 2); in the
// window only its parts inside the curve frame.
class CurveSink {
public:
    CurveSink(int mode, std::span<double> out) : mode_(mode), out_(out) {}
    // Sampled mode counts every point but writes only while the span has room, so written_ can
    // exceed out_.size().
    void point(double x, double v) {
        v = clean(v);
        if (mode_ == kCurveSampled) {
            if (written_ < out_.size()) out_[written_] = v;
            ++written_;
            return;
        }
        const double px = mode_ == kCurveAcross ? v : x;
        const double py = mode_ == kCurveAcross ? x : v;
        if (!g_curve_frame.on) {
            if (first_) {
                gfx_move_to(px, py);
            } else {
                gfx_draw_to(px, py);
            }
        } else if (first_) {
            drawing_ = g_curve_frame.holds(px, py);
            if (drawing_) gfx_move_to(px, py);
        } else {
            // Each segment is clipped from the previous unclipped point. The pen moves when it was
            // up or when the clipped start differs from where it stopped, and it stays down only
            // when this end was not cut.
            double ax = last_x_, ay = last_y_, bx = px, by = py;
            if (clip_to_frame(ax, ay, bx, by)) {
                if (!drawing_ || ax != last_x_ || ay != last_y_) gfx_move_to(ax, ay);
                gfx_draw_to(bx, by);
                drawing_ = bx == px && by == py;
            } else {
                drawing_ = false;
            }
        }
        first_ = false;
        // The raw point is kept rather than the clipped one, so the next segment is clipped from
        // its true start.
        last_x_ = px;
        last_y_ = py;
    }

private:
    int mode_;
    std::span<double> out_;
    std::size_t written_ = 0;
    bool first_ = true;
    bool drawing_ = false;
    double last_x_ = 0, last_y_ = 0;
};

// The symbol is std::abs(marker), and the sign only picks the spacing in marked. every_point marks
// each knot, and knots outside the curve frame get no marker.
void place_markers(int n, double x0, double dx, double scale, int mode, int marker,
                   const double* values, bool every_point) {
    if (marker == 0 || mode == kCurveSampled) return;
    gfx_set_line_style(0);
    std::vector<double> xs, ys;
    for (int i = 0; i < n; ++i) {
        if (!every_point && !marked(i, n, marker)) continue;
        const double x = x0 + i * dx;
        const double v = clean(values[i] / scale);
        const double px = mode == kCurveAcross ? v : x, py = mode == kCurveAcross ? x : v;
        if (!g_curve_frame.holds(px, py)) continue;
        xs.push_back(px);
        ys.push_back(py);
    }
    if (!xs.empty()) {
        gfx_polymarker(xs.data(), ys.data(), static_cast<int>(xs.size()), std::abs(marker),
                       plot_marker_size());
    }
}

// Joins the points with straight lines (mode 2: linear samples between them).
void straight_curve(int n, double x0, double dx, int subdivisions, double scale, int mode,
                    const double* values, std::span<double> out) {
    CurveSink sink(mode, out);
    if (mode != kCurveSampled) {
        for (int i = 0; i < n; ++i) sink.point(x0 + i * dx, values[i] / scale);
        return;
    }
    // Sampled mode emits subdivisions linear steps per interval and the last value once,
    // (n-1)*subdivisions+1 values. x is ignored in this mode, so 0.0 is passed.
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = 0; j < subdivisions; ++j) {
            const double f = static_cast<double>(j) / subdivisions;
            sink.point(0.0, (values[i] + f * (values[i + 1] - values[i])) / scale);
        }
    }
    sink.point(0.0, values[n - 1] / scale);
}

}  // namespace

int ensure_plot_window() {
    // Opens a window only when none is current; a negative open result is returned and any other
    // result becomes 0.
    if (graphics_current() != 0) return 0;
    const int rc = graphwin_open(1, 0, 0, 0, 0);
    return rc < 0 ? rc : 0;
}

void begin_plot_page() {
    if (get_setting_flag(kSetGraphicsAutoclear) != 0) graphwin_new_page(1);
    gfx_set_color(1);
}

void draw_title_block(double split, bool from_top) {
    gfx_frame_box();
    gfx_move_to(0.0, kTitleLine);
    gfx_draw_to(1.0, kTitleLine);
    // A positive split adds a divider across the title band between 0.88 and the top; from_top
    // only sets which way it is drawn.
    if (split > 0.0) {
        gfx_move_to(split, from_top ? 1.0 : kTitleLine);
        gfx_draw_to(split, from_top ? kTitleLine : 1.0);
    }
}

void set_plot_world(double xmin, double xmax, double ymin, double ymax) {
    FrameBox f{xmin, xmax, ymin, ymax, 0};
    gfx_frame(1, 2, &f);
    // A new world turns the curve frame off, so set_curve_frame has to follow this call to clip in
    // that world.
    g_curve_frame.on = false;
}

void set_curve_frame(double xmin, double xmax, double ymin, double ymax) {
    // The bounds are sorted, so reversed limits give the same frame.
    g_curve_frame = {true, std::min(xmin, xmax), std::max(xmin, xmax), std::min(ymin, ymax),
                     std::max(ymin, ymax)};
}

void plot_polyline(const double* x, const double* y, int n) {
    if (n < 1 || x == nullptr || y == nullptr) return;
    CurveSink sink(kCurveUpward, {});
    for (int i = 0; i < n; ++i) sink.point(x[i], y[i]);
    flush_pending_polyline();
}

void draw_plot_axes(double xmin, double xmax, double ymin, double ymax, double fraction,
                    double length) {
    // A fraction or length within kTiny of zero takes the default: ticks every fifth of the axis
    // maximum, 0.025 long.
    if (std::fabs(fraction) < kTiny) fraction = kDefaultTickFraction;
    if (std::fabs(length) < kTiny) length = kDefaultTickLength;
    const double width = xmax - xmin;
    const double height = ymax - ymin;

    gfx_move_to(xmin, 0.0);
    gfx_draw_to(xmax, 0.0);
    // Half-length of the ticks on the horizontal axis, in vertical world units: as long on the
    // screen as the ticks of the vertical axis are across.
    double half;
    // When length equals width, the ticks scale with the axis maxima: length*ymax across the x
    // axis and length*xmax across the y axis.
    if (length == width) {
        half = length * ymax;
    } else {
        // Otherwise the half-length comes from the world aspect, with 0.625 as a fallback. It is
        // replaced by the viewport's pixel aspect when the window size is known (800 by 400 pixels
        // doubles length) and shrunk by height/width when that ratio is below 1.
        FrameBox world, viewport;
        gfx_frame(2, 2, &world);
        gfx_frame(2, 1, &viewport);
        const double world_width = world.xmax - world.xmin;
        const double world_aspect =
            std::fabs(world_width) < kTiny ? 1.0 : (world.ymax - world.ymin) / world_width;
        half =
            length * kFallbackPlotAspect / (std::fabs(world_aspect) < kTiny ? 1.0 : world_aspect);
        int w = 0, h = 0;
        graphwin_get_size(&w, &h);
        const double vw = (viewport.xmax - viewport.xmin) * w;
        const double vh = (viewport.ymax - viewport.ymin) * h;
        if (w > 0 && h > 0 && vw > 0.0 && vh > 0.0) half = length / (vh / vw);
        if (std::fabs(width) >= kTiny && std::fabs(height / width) < 1.0) {
            half *= std::fabs(height / width);
        }
    }
    double from = 0.0, to = 0.0;
    tick_ends(half, ymin, ymax, &from, &to);
    // The spacing is the fraction of xmax, or of the width when xmax is 0; xmax 50 at fraction 0.2
    // gives ticks every 10 from xmin.
    draw_ticks(xmin, xmax, (xmax != 0.0 ? xmax : width) * fraction, [&](double x) {
        gfx_move_to(x, from);
        gfx_draw_to(x, to);
    });

    gfx_move_to(0.0, ymin);
    gfx_draw_to(0.0, ymax);
    const double across = length == width ? length * xmax : length;
    tick_ends(across, xmin, xmax, &from, &to);
    draw_ticks(ymin, ymax, (ymax != 0.0 ? ymax : height) * fraction, [&](double y) {
        gfx_move_to(from, y);
        gfx_draw_to(to, y);
    });
    flush_pending_polyline();
}

// Solves for the second derivatives of a spline through n values that are h apart. Fewer than two
// values, or a spacing below kTiny or NaN, set failed; two values give a straight line with zero
// second derivatives.
void spline_uniform_coefficients(int n, double h, bool* failed, const double* values,
                                 double* second) {
    *failed = false;
    if (n < 2 || !(std::fabs(h) >= kTiny)) {
        *failed = true;
        return;
    }
    if (n == 2) {
        second[0] = second[1] = 0.0;
        return;
    }
    // Holds the normalized superdiagonal. An allocation failure sets failed instead of throwing.
    std::vector<double> upper;
    try {
        upper.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        *failed = true;
        return;
    }
    const double* y = values;
    const double h2 = h * h;
    const int last = n - 1;
    // Clamped ends whose slopes are the one-sided three- or four-point estimates, folded into
    // the first and last equations.
    const double first_rhs = n == 3
                                 ? 1.5 * (y[0] - 2.0 * y[1] + y[2]) / h2
                                 : 0.5 * (5.0 * y[0] - 12.0 * y[1] + 9.0 * y[2] - 2.0 * y[3]) / h2;
    const double last_rhs =
        n == 3
            ? 1.5 * (y[last] - 2.0 * y[last - 1] + y[last - 2]) / h2
            : 0.5 * (5.0 * y[last] - 12.0 * y[last - 1] + 9.0 * y[last - 2] - 2.0 * y[last - 3]) /
                  h2;
    // Forward elimination: row 0 is [1, 0.5], inner rows [0.5, 2, 0.5], the last [0.5, 1].
    double diag = 1.0;
    upper[0] = 0.5 / diag;
    second[0] = first_rhs / diag;
    // Thomas algorithm: each row eliminates its previous unknown and divides by the updated pivot
    // d. The last row has no superdiagonal, so upper is 0 there.
    for (int i = 1; i <= last; ++i) {
        const double rhs = i == last ? last_rhs : 3.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1]) / h2;
        const double d = (i == last ? 1.0 : 2.0) - 0.5 * upper[i - 1];
        upper[i] = i == last ? 0.0 : 0.5 / d;
        second[i] = (rhs - 0.5 * second[i - 1]) / d;
    }
    // Back substitution starts from the last unknown, which forward elimination has already
    // solved.
    for (int i = last - 1; i >= 0; --i) second[i] -= upper[i] * second[i + 1];
}

// This is the length plot_curve writes in kCurveSampled mode, with a subdivision count below 1
// counted as 1. For example, 21 values at 4 subdivisions give 81.
int plot_curve_sample_count(int n, int subdivisions) {
    if (n < 1) return 0;
    return (n - 1) * std::max(subdivisions, 1) + 1;
}

int plot_curve(int n, double x0, double dx, int subdivisions, double scale, int mode, int marker,
               const double* values, const double* start_slope, std::span<double> out) {
    if (n < 1 || values == nullptr) return 0;
    if (std::fabs(scale) < kTiny) scale = 1.0;
    if (subdivisions < 1) subdivisions = 1;
    // Fewer than three values cannot make a spline, so they are joined straight and every knot is
    // marked.
    if (n < 3) {
        straight_curve(n, x0, dx, subdivisions, scale, mode, values, out);
        place_markers(n, x0, dx, scale, mode, marker, values, true);
        if (mode != kCurveSampled) flush_pending_polyline();
        return 0;
    }
    std::vector<double> second;
    try {
        second.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        straight_curve(n, x0, dx, subdivisions, scale, mode, values, out);
        place_markers(n, x0, dx, scale, mode, marker, values, true);
        // On allocation failure the curve is still drawn straight, and the out-of-memory code is
        // returned.
        return kMsgOutOfMemory;
    }
    // A start slope clamps the first end through the general spline routine on knots 0, dx, 2dx
    // and so on. Sampled output ignores the start slope and uses the uniform solution.
    if (start_slope == nullptr || mode == kCurveSampled) {
        bool failed = false;
        spline_uniform_coefficients(n, dx, &failed, values, second.data());
        if (failed) return kMsgCurveSplineFailed;
    } else {
        std::vector<double> xs;
        try {
            xs.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            return kMsgCurveSplineFailed;
        }
        for (int i = 0; i < n; ++i) xs[static_cast<std::size_t>(i)] = i * dx;
        if (spline_coefficients(xs.data(), values, n, *start_slope, kSplineNoSlope,
                                second.data()) != 0) {
            return kMsgCurveSplineFailed;
        }
    }
    CurveSink sink(mode, out);
    // Each interval is evaluated as d + c t + b t² + a t³, with t in x units from knot i. b and a
    // come from the second derivatives at the interval's ends, and c makes the cubic reach the
    // next value at t = dx.
    for (int i = 0; i + 1 < n; ++i) {
        const double si = second[static_cast<std::size_t>(i)];
        const double sj = second[static_cast<std::size_t>(i) + 1];
        const double d = values[i];
        const double b = si / 2.0;
        const double a = (sj - si) / (6.0 * dx);
        const double c = (values[i + 1] - values[i]) / dx - (2.0 * si + sj) * dx / 6.0;
        // Only the last interval adds its end point at t = dx, so each shared knot is emitted
        // once.
        const int count = subdivisions + (i + 2 == n ? 1 : 0);
        for (int j = 0; j < count; ++j) {
            const double t = j * dx / subdivisions;
            sink.point(x0 + i * dx + t, (d + t * (c + t * (b + t * a))) / scale);
        }
    }
    place_markers(n, x0, dx, scale, mode, marker, values, false);
    if (mode != kCurveSampled) flush_pending_polyline();
    return 0;
}

int plot_monotone_curve(int n, double x0, double dx, int subdivisions, double scale, int mode,
                        int marker, const double* values) {
    // kCurveSampled is not handled here and returns 0 without writing anything.
    if (n < 1 || values == nullptr || mode == kCurveSampled) return 0;
    if (std::fabs(scale) < kTiny) scale = 1.0;
    if (subdivisions < 1) subdivisions = 1;
    if (n < 3 || !(std::fabs(dx) >= kTiny)) {
        straight_curve(n, x0, dx, subdivisions, scale, mode, values, {});
        place_markers(n, x0, dx, scale, mode, marker, values, n < 3);
        flush_pending_polyline();
        return 0;
    }
    // An inner slope is the harmonic mean of its neighbouring secants, or 0 where they differ in
    // sign or one is 0, so the curve is flat at a local extreme. Secants 1 and 3 give 1.5.
    const auto secant = [&](int i) { return (values[i + 1] - values[i]) / dx; };
    std::vector<double> slope(static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i + 1 < n; ++i) {
        const double a = secant(i - 1), b = secant(i);
        slope[i] = a * b > 0.0 ? 2.0 * a * b / (a + b) : 0.0;
    }
    // The ends: the three-point estimate, kept to the side of its secant and within three times
    // it.
    const auto end_slope = [](double near, double far) {
        // Example: near 2 and far 1 give 2.5, while near 1 and far -5 give 4, which is cut to 3
        // because the secants change sign.
        double m = (3.0 * near - far) / 2.0;
        if (m * near <= 0.0) return 0.0;
        if (near * far <= 0.0 && std::fabs(m) > 3.0 * std::fabs(near)) m = 3.0 * near;
        return m;
    };
    slope[0] = end_slope(secant(0), secant(1));
    slope[n - 1] = end_slope(secant(n - 2), secant(n - 3));
    CurveSink sink(mode, {});
    for (int i = 0; i + 1 < n; ++i) {
        const double ya = values[i], yb = values[i + 1];
        // Here t runs from 0 to 1 over each interval, so the slopes are scaled by dx into Hermite
        // tangents.
        const double ma = slope[i] * dx, mb = slope[i + 1] * dx;
        const int count = subdivisions + (i + 2 == n ? 1 : 0);
        for (int j = 0; j < count; ++j) {
            const double t = static_cast<double>(j) / subdivisions;
            const double t2 = t * t, t3 = t2 * t;
            const double y = (2 * t3 - 3 * t2 + 1) * ya + (t3 - 2 * t2 + t) * ma +
                             (-2 * t3 + 3 * t2) * yb + (t3 - t2) * mb;
            sink.point(x0 + (i + t) * dx, y / scale);
        }
    }
    place_markers(n, x0, dx, scale, mode, marker, values, false);
    flush_pending_polyline();
    return 0;
}

void plot_straight_curve(int n, double x0, double dx, double scale, int mode,
                         const double* values) {
    // Draws one straight segment per interval, with no markers and no sampled output.
    if (n < 1 || values == nullptr || mode == kCurveSampled) return;
    if (std::fabs(scale) < kTiny) scale = 1.0;
    straight_curve(n, x0, dx, 1, scale, mode, values, {});
    flush_pending_polyline();
}

void plot_curve_markers(int n, double x0, double dx, double scale, int mode, int marker,
                        const double* values) {
    if (n < 1 || values == nullptr || mode == kCurveSampled) return;
    if (std::fabs(scale) < kTiny) scale = 1.0;
    place_markers(n, x0, dx, scale, mode, marker, values, n < 3);
    flush_pending_polyline();
}

void plot_function_curve(double x0, double x1, int pieces, double tolerance, int depth,
                         const std::function<double(double)>& f) {
    if (pieces < 1) pieces = 1;
    CurveSink sink(kCurveUpward, {});
    // Each piece's points after its start, by halving while the middle strays.
    const auto piece = [&](auto&& self, double a, double fa, double b, double fb,
                           int left) -> void {
        const double mid = 0.5 * (a + b), fm = f(mid);
        // At most depth levels of halving are allowed, so one piece gives at most 2^depth
        // segments. f is evaluated at the middle even when the piece is not split.
        if (left > 0 && std::fabs(fm - 0.5 * (fa + fb)) > tolerance) {
            self(self, a, fa, mid, fm, left - 1);
            self(self, mid, fm, b, fb, left - 1);
            return;
        }
        sink.point(b, fb);
    };
    double a = x0, fa = f(x0);
    sink.point(a, fa);
    for (int i = 1; i <= pieces; ++i) {
        // The last piece ends exactly at x1 rather than at a computed sum.
        const double b = i == pieces ? x1 : x0 + (x1 - x0) * i / pieces;
        const double fb = f(b);
        piece(piece, a, fa, b, fb, depth);
        a = b;
        fa = fb;
    }
    flush_pending_polyline();
}

double plot_marker_size() {
    FrameBox v;
    gfx_frame(2, 1, &v);
    const double area = (v.xmax - v.xmin) * (v.ymax - v.ymin);
    // Viewports under 0.2 in area get markers 2.5 times larger. The MTF page's 0.75 by 0.8
    // viewport has area 0.6 and gets 1.25.
    return area < kSmallViewportArea ? kSmallViewportMarkerSize : kMarkerSize;
}

int wavelength_marker(int n) {
    static const int symbols[] = {1, 3, 5, 2, 4, 6};
    // Numbers 1 to 6 map through the table; any other number is used as the symbol itself.
    return n >= 1 && n <= 6 ? symbols[n - 1] : n;
}

std::string wavelength_legend_text(int count) {
    std::string text;
    // With fewer than two wavelengths the current one is named. A count of 3 gives "WV1-3 @1@3@5".
    if (count < 2) {
        const int k = lens_data().current_wavelength + 1;
        text = "WV" + std::to_string(k) + " @" + std::to_string(wavelength_marker(k));
        return text;
    }
    text = "WV1-" + std::to_string(count) + " ";
    for (int k = 1; k <= count; ++k) text += "@" + std::to_string(wavelength_marker(k));
    return text;
}

std::string plot_title() {
    const LensData& lens = lens_data();
    std::string title = lens.title;
    // Configuration numbers from 2 upward are appended as " - CFG n"; lower numbers leave the lens
    // title alone.
    if (lens.current_configuration >= kTitleConfigurationFrom) {
        title += " - CFG " + std::to_string(lens.current_configuration);
    }
    return title;
}

int lens_has_special_apertures() {
    const int image = lens_data().image_surface;
    // Scans surfaces 1 through the image surface and returns 1 at the first one with special
    // apertures or a group kind of 1.
    for (int s = 1; s <= image; ++s) {
        const SurfaceRecord& r = surface(s);
        if (r.special_aperture_count != 0 || r.group_kind == kSpecialApertureGroup) return 1;
    }
    return 0;
}

int lens_has_pupil_exceptions() {
    const int image = lens_data().image_surface;
    for (int s = 1; s <= image; ++s) {
        const SurfaceRecord& r = surface(s);
        // A special aperture whose action is not kActionClear counts as an exception, as does a
        // Zernike diffractive surface of either kind whose switch is 0.
        for (int e = 0; e < r.special_aperture_count && r.special_apertures != nullptr; ++e) {
            if (r.special_apertures[e].action != kActionClear) return 1;
        }
        const DiffractiveRecord* d = r.diffractive;
        if (d != nullptr && (d->kind == kDiffractiveZernike || d->kind == kDiffractiveZernikeXy) &&
            d->zernike_switch == 0) {
            return 1;
        }
    }
    return 0;
}

void plot_text_at(double x, double y, int anchor, int angle) {
    gfx_move_to(x, y);
    gfx_set_text_anchor(anchor, angle);
}

void print_within(double width, const std::string& text) {
    gfx_print_within(width, text);
}
