/*
 * Draws a spot diagram: each stored ray's offset from a chosen reference, divided by the plot
 * scale and marked per wavelength, with an optional diffraction-limit circle.
 * cmd_plot_spot_diagram first makes sure the stored diagram and the plot window exist, then takes
 * its scale either from the fourth argument or from max_ray_offset, which scans every stored ray
 * for the largest absolute offset. offset_mode turns the plot's reference into the mode of the
 * ray-offset operation, and both the scan and the drawing use it, so the scale fits the offsets
 * that are drawn.
 */
#include "reports/spot_plot.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "evaluation/spot_ray_listing.h"
#include "evaluation/spot_rays.h"
#include "evaluation/spot_store.h"
#include "graphics/draw_primitives.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "reports/image_plot_frame.h"
#include "reports/plot_frame.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "ui/plot_scale.h"

namespace {

constexpr int kCircleDegrees = 360;
constexpr int kQuarterTurn = 90;

// The offset mode of the ray-offset operation for a reference of this plot.
int offset_mode(int reference) {
    // Reference 1 gives mode 1, reference 2 gives mode 5, and any other value gives mode 0.
    return reference == 1 ? 1 : reference == 2 ? 5 : 0;
}

}  // namespace

void max_ray_offset(double& maximum, double dz, int reference) {
    const SpotStore& st = spot_store();
    const int mode = offset_mode(reference);
    // Reset here, so with no stored rays the result is 0.
    maximum = 0.0;
    for (std::int32_t i = 0; i < st.ray_count; ++i) {
        double x = 0.0, y = 0.0;
        ray_offset_from_reference(mode, i, x, y, dz);
        maximum = std::max({maximum, std::fabs(x), std::fabs(y)});
    }
}

int cmd_plot_spot_diagram() {
    // The stored diagram is rebuilt only when its flag says it is out of date; a failure code is
    // returned unchanged.
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        if (const int rc = ensure_spot_diagram(); rc != 0) return rc;
    }
    if (const int rc = ensure_plot_window(); rc != 0) return rc;
    const LensData& lens = lens_data();
    const SpotStore& st = spot_store();
    const int reference = arg_int(0);
    const bool symbols = arg_int(1) != 0;
    const double dz = arg_double(2);
    const bool half = st.half_pupil != 0;
    std::vector<double> xs, ys;
    try {
        // With half_pupil set, each ray is also drawn mirrored in x, so twice the ray count is
        // reserved up front and the push_back calls below never reallocate.
        const std::size_t size = static_cast<std::size_t>(st.ray_count) * (half ? 2 : 1);
        xs.reserve(size);
        ys.reserve(size);
    } catch (const std::bad_alloc&) {
        return kMsgOutOfMemory;
    }
    const bool airy = lens.spot_settings->show_diffraction_limit != 0;
    // The current wavelength is clamped into the store's capacity before indexing airy_radius.
    const int current = std::clamp(lens.current_wavelength, 0, st.wavelength_capacity - 1);
    const double airy_radius = st.airy_radius[current];
    double s = arg_double(3);
    // A positive scale argument is used as given and published as the current graphics scale.
    // Otherwise plot_scale_step works from the largest offset, raised to the Airy radius when the
    // circle is shown so that it fits; an offset of 0.013 with an Airy radius of 0.02 steps from
    // 0.02.
    if (s > kTiny) {
        set_setting_double(kSetGraphicsCurrentScale, s, 0, 0);
    } else {
        double m = 0.0;
        max_ray_offset(m, dz, reference);
        if (airy && m < airy_radius) m = airy_radius;
        s = plot_scale_step(m, 1);
    }
    draw_image_plot_frame(dz, 0.0, 0.0, s, reference == 2 ? -1 : 0);

    const int mode = offset_mode(reference);
    std::int32_t first = 0;
    // Rays are taken as consecutive runs, one per wavelength, tracked by first.
    const int waves = std::min(lens.wavelength_count, st.wavelength_capacity);
    for (int w = 0; w < waves; ++w) {
        const std::int32_t count = st.wave_ray_counts[w];
        if (count <= 0) continue;
        xs.clear();
        ys.clear();
        for (std::int32_t i = first; i < first + count; ++i) {
            double x = 0.0, y = 0.0;
            ray_offset_from_reference(mode, i, x, y, dz);
            // Dividing by s makes one scale one plot unit, the frame drawn above.
            xs.push_back(x / s);
            ys.push_back(y / s);
            if (half) {
                xs.push_back(-x / s);
                ys.push_back(y / s);
            }
        }
        first += count;
        gfx_set_color(-1);
        gfx_polymarker(xs.data(), ys.data(), static_cast<int>(xs.size()),
                       symbols ? wavelength_marker(w + 1) : 0, 0.0);
    }

    // The circle is drawn only if its radius is at most one scale: an Airy radius of 0.004 at s =
    // 0.01 gives a = 0.4.
    const double a = airy_radius / s;
    if (airy && a <= 1.0) {
        std::vector<double> cx, cy;
        try {
            cx.resize(kCircleDegrees + 1);
            cy.resize(kCircleDegrees + 1);
        } catch (const std::bad_alloc&) {
            return kMsgOutOfMemory;
        }
        for (int k = 0; k < kCircleDegrees; ++k) {
            // Entries k + 90 and k, a quarter turn apart, give x and y, so the 360 points run once
            // round a circle of radius a; the table must hold at least 450 entries.
            cx[static_cast<std::size_t>(k)] = a * st.sine_table[k + kQuarterTurn];
            cy[static_cast<std::size_t>(k)] = a * st.sine_table[k];
        }
        // The last point repeats the first to close the circle.
        cx[kCircleDegrees] = cx[0];
        cy[kCircleDegrees] = cy[0];
        gfx_set_color(1);
        gfx_polyline(cx.data(), cy.data(), kCircleDegrees + 1, 0);
    }
    flush_pending_polyline();
    return 0;
}
