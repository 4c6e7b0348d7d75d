/*
 * Draws the Gaussian beam envelope along the lens and lets a slider probe the beam radius at any
 * axial position. plot_gaussian_beam gets each walk surface's beam rows from beam_at_object and
 * beam_rows, copies their waist, waist distance and spot into the shared beam sheet arrays, and
 * draws the axis, aperture bars and one envelope curve per gap. plot_beam_position then adds the
 * slider, whose callback beam_position_changed reads those same sheet arrays through
 * beam_radius_at. The probe therefore depends on plot_gaussian_beam having run for the current
 * image surface, and arrays_current turns it into a no-op otherwise.
 */
#include "evaluation/beam_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "evaluation/beam_table.h"
#include "evaluation/gaussian_beam_sheet.h"
#include "graphics/draw_primitives.h"
#include "graphics/graphics_replay.h"
#include "graphics/graphics_sliders.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "lens/surface_groups.h"
#include "numeric/constants.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "trace/paraxial_trace.h"

namespace {

// Samples per gap: t = p * length * 0.01 for p = 0..100 covers the whole gap, both ends included.
constexpr int kPoints = 101;
// The graphics window the probe callback opens and redraws.
constexpr int kProbeWindow = 7;
constexpr int kAnchorCentre = 4;

// An object distance within kFiniteObjectLimit counts as a finite object, which gives the object
// gap a drawn length.
bool finite_object() {
    return std::fabs(surface(0).thickness) <= kFiniteObjectLimit;
}

// Steps to at least k + 1, so every loop over surfaces ends even when the walk link points
// backwards or at k itself.
int next_surface(int k) {
    const int next = next_walk_surface(k);
    return next > k ? next : k + 1;
}

// One gap of the drawing: the surface in front of it and its length along the axis.
struct Gap {
    int surface;
    double length;
};

// The gaps from the start surface to the image in the order a walk takes them; the last one
// holds the offset of the output plane and the image surface's thickness.
std::vector<Gap> plot_gaps() {
    const int image = lens_data().image_surface;
    const double offset = gaussian_beam_sheet().offset;
    std::vector<Gap> gaps;
    // An infinite object has no drawable gap, so the drawing starts at the first walk surface
    // after the object.
    int k = finite_object() ? 0 : next_surface(0);
    while (k < image) {
        const int next = std::min(next_surface(k), image);
        // The object gap uses the object thickness; every other gap uses the vertex spacing. For
        // example, vertices at 0 and 12 give a gap of 12, in either order.
        double d = k == 0 ? std::fabs(surface(0).thickness)
                          : std::fabs(surface(next).vertex_position - surface(k).vertex_position);
        // Only the final gap reaches the output plane, so it also carries the plane's offset and
        // the image thickness.
        if (next == image) d += offset + surface(image).thickness;
        gaps.push_back({k, d});
        k = next;
    }
    return gaps;
}

double total_length(const std::vector<Gap>& gaps) {
    double total = 0.0;
    for (const Gap& g : gaps) total += g.length;
    return total;
}

// The radius of a beam of waist w0 whose waist lies zk into a gap, at t into it; a zero waist
// has no envelope.
double envelope(double w0, double zk, double lambda, double t) {
    if (std::fabs(w0) <= kBeamZero) return 0.0;
    // For example, w0 = 1, zk = 0, lambda = pi and t = 1 give q = 1 and a radius of sqrt(2), about
    // 1.414.
    const double q = lambda / (kPi * w0 * w0);
    return std::sqrt((q * q * (t - zk) * (t - zk) + 1.0) * w0 * w0);
}

// The probe uses the sheet arrays only if they were filled for the present image surface and sized
// for it. A failed allocation sets arrays_image to -1, so it also fails this test.
bool arrays_current() {
    const GaussianBeamSheet& b = gaussian_beam_sheet();
    const int image = lens_data().image_surface;
    return b.arrays_image == image && static_cast<int>(b.waist1.size()) == image + 1;
}

// Writes the probe radii at the label position that plot_beam_position stored, showing the second
// column only when two solutions exist.
void probe_label(double w1, double w2) {
    const GaussianBeamSheet& b = gaussian_beam_sheet();
    char text[96];
    if (b.two_solutions != 0) {
        std::snprintf(text, sizeof text, "              %8.4f       %8.4f", w1, w2);
    } else {
        std::snprintf(text, sizeof text, "           %8.4f", w1);
    }
    gfx_set_color(1);
    gfx_set_text_anchor(kAnchorCentre, 0);
    gfx_move_to(b.label_x, b.label_y);
    gfx_printf("%s", text);
}

// Matches the plot: the first beam's radius rises from the axis, and the second beam's is drawn
// downward in another colour.
void probe_markers(double x, double w1, double w2) {
    gfx_set_color(2);
    gfx_move_to(x, 0.0);
    gfx_draw_to(x, w1);
    if (gaussian_beam_sheet().two_solutions != 0) {
        gfx_set_color(3);
        gfx_move_to(x, 0.0);
        gfx_draw_to(x, -w2);
    }
}

}  // namespace

// Returns 0 with both spots zero when no graphics device is ready. Otherwise it returns the first
// nonzero code from the beam calculations, -10 if the arrays cannot be allocated, or 0 after
// drawing. spot1 and spot2 receive the spots at the first drawn surface.
int plot_gaussian_beam(double& spot1, double& spot2) {
    spot1 = spot2 = 0.0;
    if (test_state_flag(kFlagGraphicsDeviceReady) == 0) return 0;
    GaussianBeamSheet& b = gaussian_beam_sheet();
    const LensData& l = lens_data();
    const int image = l.image_surface;
    const int beams = b.two_solutions != 0 ? 2 : 1;

    // Every surface's beam for both beams, from the one walk the table prints.
    std::vector<BeamRow> rows[2];
    // Both beams are computed before any array is touched, so a failing beam leaves the previous
    // arrays and arrays_image unchanged.
    for (int i = 0; i < beams; ++i) {
        BeamValues object_beam;
        if (const int rc = beam_at_object(i == 1, object_beam); rc != 0) return rc;
        if (const int rc = beam_rows(object_beam, rows[i]); rc != 0) return rc;
    }
    std::vector<double> spot[2];
    try {
        const auto count = static_cast<std::size_t>(image + 1);
        b.waist1.assign(count, 0.0);
        b.distance1.assign(count, 0.0);
        b.waist2.assign(count, 0.0);
        b.distance2.assign(count, 0.0);
        spot[0].assign(count, 0.0);
        spot[1].assign(count, 0.0);
    } catch (...) {
        // Emptied arrays together with arrays_image = -1 keep the slider probe from indexing
        // arrays of the wrong size.
        b.waist1 = b.distance1 = b.waist2 = b.distance2 = {};
        b.arrays_image = -1;
        return -10;
    }
    // The arrays are marked current before they are filled; all four are sized even when only one
    // beam exists.
    b.arrays_image = image;
    for (int i = 0; i < beams; ++i) {
        std::vector<double>& waist = i == 0 ? b.waist1 : b.waist2;
        std::vector<double>& distance = i == 0 ? b.distance1 : b.distance2;
        for (const BeamRow& r : rows[i]) {
            waist[r.surface] = r.beam.waist;
            distance[r.surface] = r.beam.distance;
            spot[i][r.surface] = r.beam.spot;
        }
    }

    gfx_set_color(1);
    // The title band is drawn in a unit frame; the world frame below replaces it for the curves.
    FrameBox unit{0.0, 1.0, 0.0, 1.0, 0};
    gfx_frame(1, 2, &unit);
    if (get_setting_flag(kSetGraphicsLabels) != 0) {
        gfx_frame_box();
        gfx_move_to(0.0, 0.88);
        gfx_draw_to(1.0, 0.88);
        gfx_move_to(0.5, 0.95);
        gfx_set_text_anchor(kAnchorCentre, 0);
        char title[96];
        if (l.current_configuration > 1) {
            std::snprintf(title, sizeof title, "%s - CFG %d", l.title, l.current_configuration);
        } else {
            std::snprintf(title, sizeof title, "%s", l.title);
        }
        gfx_print_msg(b.section != 0 ? kMsgBeamPlotTitleY : kMsgBeamPlotTitleX, title);
    }

    const std::vector<Gap> gaps = plot_gaps();
    const double length = total_length(gaps);
    // With no gaps the start is the image, so the spot loop checks only the image surface.
    const int start = gaps.empty() ? image : gaps.front().surface;
    double largest = 0.0;
    for (int i = 0; i < beams; ++i) {
        // The vertical scale is the largest spot among the surfaces the walk visits from the start
        // onward.
        for (int k = start; k <= image; k = next_surface(k)) {
            largest = std::max(largest, spot[i][k]);
        }
    }
    // A nonzero scale setting overrides the computed height once and is then reset to zero. The
    // height actually used is stored as the current scale.
    const double scale = get_setting_double(kSetGraphicsScale, 0, 0);
    if (std::fabs(scale) > kBeamZero) {
        // A fixed half-height serves one plot only.
        largest = std::fabs(scale);
        set_setting_double(kSetGraphicsScale, 0.0, 0, 0);
    }
    set_setting_double(kSetGraphicsCurrentScale, largest, 0, 0);

    // The plot spans 10% beyond each end along the axis. A set plot_window7 flag extends the lower
    // side by another 15%.
    const double below = -1.1 * largest * (b.plot_window7 != 0 ? 1.15 : 1.0);
    FrameBox world{-0.1 * length, 1.1 * length, below, 1.1 * 1.3 * largest, 0};
    gfx_frame(1, 2, &world);
    gfx_move_to(0.0, 0.0);
    gfx_draw_to(length, 0.0);

    double x = 0.0;
    for (const Gap& g : gaps) {
        if (g.surface >= 1) {
            const double aperture = std::fabs(surface(g.surface).aperture_radius);
            // An aperture larger than the plot is clipped to just above the largest spot, so the
            // bar stays in view.
            const double h = aperture > largest ? 1.025 * largest : aperture;
            gfx_move_to(x, h);
            gfx_draw_to(x, -h);
        }
        x += g.length;
    }

    double xs[kPoints], ys[kPoints];
    for (int i = 0; i < beams; ++i) {
        std::vector<double>& waist = i == 0 ? b.waist1 : b.waist2;
        std::vector<double>& distance = i == 0 ? b.distance1 : b.distance2;
        for (int side = 0; side < 2; ++side) {
            // One beam: above and mirrored below; two: the first above, the second below.
            const double sign = beams == 2 ? (i == 0 ? 1.0 : -1.0) : (side == 0 ? 1.0 : -1.0);
            if (beams == 2 && side == 1) break;
            // The mirrored side keeps the colour of the upper side, because the colour is set on
            // side 0 only.
            if (side == 0) gfx_set_color(-1);
            gfx_move_to(0.0, sign * spot[i][start]);
            double x0 = 0.0;
            for (const Gap& g : gaps) {
                const int k = g.surface;
                const int next = std::min(next_surface(k), image);
                const double lambda = sheet_lambda(k);
                if (std::fabs(waist[k]) > kBeamZero) {
                    // The waist lies on the other side when the far end disagrees with the
                    // spot there.
                    if (side == 0 && std::fabs(envelope(waist[k], distance[k], lambda, g.length) -
                                               spot[i][next]) > 1e-6) {
                        // The flip is written back to the sheet's distance array, so the mirrored
                        // pass and later probe calls use the corrected sign.
                        distance[k] = -distance[k];
                    }
                    for (int p = 0; p < kPoints; ++p) {
                        const double t = p * g.length * 0.01;
                        xs[p] = x0 + t;
                        ys[p] = sign * envelope(waist[k], distance[k], lambda, t);
                    }
                    // The pen joins the previous gap's end to this gap's first sample. A gap with
                    // a zero waist draws nothing, and the pen stays where the last curve ended.
                    gfx_draw_to(xs[0], ys[0]);
                    gfx_polyline(xs, ys, kPoints, 0);
                    gfx_move_to(xs[kPoints - 1], ys[kPoints - 1]);
                }
                x0 += g.length;
            }
        }
    }
    graphwin_refresh(1);
    spot1 = spot[0][start];
    spot2 = beams == 2 ? spot[1][start] : 0.0;
    return 0;
}

int plot_beam_position(double spot1, double spot2) {
    GaussianBeamSheet& b = gaussian_beam_sheet();
    // Replaces any existing sliders, then takes the world extent of frame 2 to place the label.
    sliders_hide();
    FrameBox world;
    gfx_frame(2, 2, &world);
    const double length = total_length(plot_gaps());
    // The slider runs from 0 to the total drawn length, in the same axial coordinate that
    // beam_radius_at uses.
    const int index =
        slider_create(0, 1, kBeamProbeSlider, "Position", beam_position_changed, 0.0, length, 0.0);
    // A negative slider index is passed back as the error.
    if (index < 0) return index;
    slider_layout();
    // The label sits at the horizontal centre, 3% above the bottom of the frame.
    b.label_x = world.xmin + 0.5 * (world.xmax - world.xmin);
    b.label_y = world.ymin + 0.03 * (world.ymax - world.ymin);
    gfx_set_color(1);
    gfx_set_text_anchor(kAnchorCentre, 0);
    gfx_move_to(b.label_x, b.label_y);
    gfx_print_msg(b.two_solutions != 0 ? kMsgBeamProbeTwo : kMsgBeamProbeOne);
    // The initial markers at position 0 follow the mark; the callback calls gfx_rewind before it
    // draws markers and label anew.
    gfx_mark();
    probe_markers(0.0, spot1, spot2);
    probe_label(spot1, spot2);
    graphwin_refresh(1);
    return 0;
}

int beam_position_changed(int, int, double x) {
    // Without current arrays the slider move is ignored and reports success.
    if (!arrays_current()) return 0;
    const int previous = graphics_current();
    // A non-negative open result counts as success and is normalised to 0. The window that was
    // current before is restored afterwards in either case.
    int rc = graphwin_open(kProbeWindow, 0, 0, 0, 0);
    if (rc >= 0) {
        rc = 0;
        double w1 = 0.0, w2 = 0.0;
        beam_radius_at(x, w1, w2);
        gfx_rewind();
        probe_markers(x, w1, w2);
        probe_label(w1, w2);
        graphwin_refresh(1);
    }
    if (previous > 0) graphwin_select(previous);
    return rc;
}

// Returns 0 in all cases; the radii stay 0 when the arrays are stale or there are no gaps.
int beam_radius_at(double x, double& w1, double& w2) {
    w1 = w2 = 0.0;
    if (!arrays_current()) return 0;
    const GaussianBeamSheet& b = gaussian_beam_sheet();
    const std::vector<Gap> gaps = plot_gaps();
    if (gaps.empty()) return 0;
    double s = 0.0;
    std::size_t g = 0;
    // Finds the gap that holds x and its starting coordinate s. Any x not inside an earlier gap is
    // measured in the last gap. For example, gaps of 10, 20 and 5 with x = 25 give the second gap,
    // s = 10 and t = 15.
    for (; g + 1 < gaps.size(); ++g) {
        if (x >= s && x < s + gaps[g].length) break;
        s += gaps[g].length;
    }
    const int k = gaps[g].surface;
    const double lambda = sheet_lambda(k);
    w1 = envelope(b.waist1[k], b.distance1[k], lambda, x - s);
    if (b.two_solutions != 0) w2 = envelope(b.waist2[k], b.distance2[k], lambda, x - s);
    return 0;
}
