/*
 * Reports the peak-to-valley and rms wavefront error of the current spot diagram about a reference
 * point, for one wavelength or weighted over all of them. Each command first makes sure the spot
 * diagram is current. It then reads its mode and point from the argument cells and lets
 * mode_arguments clear whatever the mode ignores. select_reference_sphere fixes the reference,
 * sphere_frame turns the point into offsets on the reference sphere, and wave_moments gathers each
 * stored ray's adjusted path into running sums from which the spread is taken. Each row is printed
 * with the intensity at the same point.
 */
#include "evaluation/wavefront_stats.h"

#include <algorithm>
#include <cmath>

#include "evaluation/point_intensity.h"
#include "evaluation/spot_rays.h"
#include "evaluation/spot_statistics.h"
#include "evaluation/spot_store.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "numeric/constants.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/ray_trace.h"

namespace {

// The lens's units value, with 1 used whenever it is zero or negative, so a non-positive setting
// leaves values unscaled.
double wavefront_stats_unit_factor() {
    const double u = lens_data().units;
    return u > 0.0 ? u : 1.0;
}

// The reference sphere about the point (x, y, z): in sphere-coordinate mode the lateral
// offsets moved along the reference ray to the shifted focus, the sphere's curvature g and the
// curvature term q (per unit index; the caller multiplies by n).
struct SphereFrame {
    bool sphere = false;
    double g = 0.0;
    double q = 0.0;
    double x = 0.0, y = 0.0, z = 0.0;
};

// The sphere case needs a lens that is not afocal, wrsp set and a reference ray whose m is not
// tiny, since the offsets are moved by k/m and l/m; otherwise the point comes back as given, with
// sphere false and g and q zero.
SphereFrame sphere_frame(double x, double y, double z) {
    const LensData& lens = lens_data();
    const RayRecord& ref = reference_ray().ray;
    const double R = reference_ray().sphere_radius;
    SphereFrame f;
    f.x = x;
    f.y = y;
    f.z = z;
    if (!lens.afocal && lens.wrsp != 0 && std::fabs(ref.m) > kTiny) {
        f.sphere = true;
        f.x = x - ref.k / ref.m * z;
        f.y = y - ref.l / ref.m * z;
        const double r1 = z / ref.m + R;
        // r1 is the radius from the shifted point; its reciprocal is taken only when it is not
        // tiny, so a point at the sphere's centre keeps r1 itself rather than dividing by about
        // zero.
        f.g = std::fabs(r1) <= kTiny ? r1 : 1.0 / r1;
        // q is half the difference between the reference curvature 1/R and g, and 0 when R is
        // about zero; for example R 100 and r1 50 give (0.01 - 0.02) / 2 = -0.005.
        f.q = std::fabs(R) > kTiny ? (1.0 / R - f.g) * 0.5 : 0.0;
    }
    return f;
}

// Running minimum, maximum, sum and sum of squares of the samples taken.
struct Moments {
    double lo = 0.0, hi = 0.0, sum = 0.0, sum2 = 0.0, count = 0.0;
    void take(double v) {
        // The first sample sets both bounds, so no sentinel value is needed.
        if (count == 0.0 || v < lo) lo = v;
        if (count == 0.0 || v > hi) hi = v;
        sum += v;
        sum2 += v * v;
        count += 1.0;
    }
    // Population variance from the sums: for 1, 2, 3 it is (14 - 36/3) / 3 = 0.667. Rounding can
    // make the difference slightly negative, so it is clamped at 0, and no samples give 0.
    double variance() const {
        if (count <= 0.0) return 0.0;
        return std::max(0.0, (sum2 - sum * sum / count) / count);
    }
};

// The adjusted wavefront of every ray of wavelength w, and of its mirror image with the half
// pupil.
Moments wave_moments(int w, const SphereFrame& f) {
    const SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    // The image-space index multiplies every path term, q included, so the curvature term is added
    // only when q times n is not tiny.
    const double n = spot_image_index(w);
    const double q = f.q * n;
    const bool curvature = f.sphere && std::fabs(q) > kTiny;
    Moments m;
    const std::int32_t first = spot_first_ray(w);
    // Rays of wavelength w lie together in the store, starting at spot_first_ray(w) and
    // wave_ray_counts[w] long.
    for (std::int32_t i = first; i < first + st.wave_ray_counts[w]; ++i) {
        const SpotRay& r = st.rays[i];
        double w1, w2;
        // w1 holds the part of the path that is even in x (opd plus the y and focus terms) and w2
        // the part that is odd in x, so the mirrored ray is simply w1 - w2*x.
        if (lens.afocal) {
            w1 = n * r.py * f.y + r.opd;
            w2 = n * r.px;
        } else if (f.sphere) {
            w1 = f.g * r.py * n * f.y + r.opd;
            if (curvature) w1 += (r.px * r.px + r.py * r.py + r.pz * r.pz) * q;
            w2 = f.g * r.px * n;
        } else {
            w1 = (f.z * r.nz + f.y * r.ny) * n + r.opd;
            w2 = n * r.nx;
        }
        m.take(w1 + w2 * f.x);
        // With only half the pupil stored, each ray also stands for its mirror image across x, so
        // the sample count doubles.
        if (st.half_pupil) m.take(w1 - w2 * f.x);
    }
    return m;
}

// Rounding in the traced paths leaves some 1e-11 waves on a perfect wavefront: printed as 0,
// as the spot sizes are.
double wavefront_stats_zero_small(double v) {
    return std::fabs(v) <= 1e-10 ? 0.0 : v;
}

// Scales path values to waves when opdw is set: the unit factor times 1000 over the wavelength, so
// units 1 and wavelength 0.5 give 2000. Otherwise values stay as traced.
double waves_scale(int w) {
    const LensData& lens = lens_data();
    return lens.opdw ? wavefront_stats_unit_factor() * 1000.0 / lens.wavelengths[w].wavelength
                     : 1.0;
}

}  // namespace

// Prints one row for wavelength index wave: peak-to-valley, rms, intensity and the point. In mode
// 0, y and x are offsets added to what the chooser leaves, and they are printed as given; modes 1
// and 2 get the fitted heading.
void wavefront_stats(int mode, int wave, double y, double x, double z) {
    const double given_y = y, given_x = x;
    select_reference_sphere(mode, wave, y, x, z);
    if (mode == 0) {
        y += given_y;
        x += given_x;
    }
    // The wavelength is printed 1-based.
    print_msg(kMsgWavelength, wave + 1);
    text_newline();
    const Moments m = wave_moments(wave, sphere_frame(x, y, z));
    const double s = waves_scale(wave);
    double phase = 0.0;
    const double I = intensity_at_point(wave, false, x, y, z, phase);
    print_msg(mode == 1 || mode == 2 ? kMsgHeadingFitted : kMsgHeadingGiven);
    text_newline();
    // Peak-to-valley is the spread hi - lo over all samples. Both it and the rms are scaled to
    // waves, and values within 1e-10 print as 0.
    print_number_cell(wavefront_stats_zero_small((m.hi - m.lo) * s));
    print_number_cell(wavefront_stats_zero_small(std::sqrt(m.variance()) * s));
    print_number_cell(I);
    print_number_cell(mode == 0 ? given_y : y);
    print_number_cell(mode == 0 ? given_x : x);
    print_number_cell_eol(z);
}

// Each wavelength that has rays adds its variance, in scaled units, times its weight; the sum is
// divided by the total weight of those wavelengths only. For example, variances 0.01 and 0.04 with
// weights 1 and 3 give sqrt((0.01 + 0.12) / 4) = 0.180. No peak-to-valley is printed.
void wavefront_stats_poly(int mode, double y, double x, double z) {
    const SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    const double given_y = y, given_x = x;
    // The chooser is passed wavelength_capacity + 1, and intensity_at_point wavelength_capacity,
    // rather than a stored wavelength index.
    select_reference_sphere(mode, st.wavelength_capacity + 1, y, x, z);
    if (mode == 0) {
        y += given_y;
        x += given_x;
    }
    // A single-wavelength lens is labelled as wavelength 1.
    if (lens.wavelength_count < 2) {
        print_msg(kMsgWavelength, 1);
    } else {
        print_msg(kMsgAllWavelengths);
    }
    text_newline();
    // The frame depends only on the point and the reference ray, so it is built once for every
    // wavelength.
    const SphereFrame f = sphere_frame(x, y, z);
    double accumulated = 0.0, weights = 0.0;
    // Both the lens's count and the store's capacity bound the loop, so a lens listing more
    // wavelengths than are stored never reads past the store.
    for (int w = 0; w < lens.wavelength_count && w < st.wavelength_capacity; ++w) {
        if (st.wave_ray_counts[w] <= 0) continue;
        const double s = waves_scale(w);
        const double weight = lens.wavelengths[w].weight;
        accumulated += wave_moments(w, f).variance() * s * s * weight;
        weights += weight;
    }
    // A zero sum, or no weight at all, prints 0 instead of dividing by zero.
    const double rms = accumulated > 0.0 && weights > 0.0 ? std::sqrt(accumulated / weights) : 0.0;
    double phase = 0.0;
    const double I = intensity_at_point(st.wavelength_capacity, false, x, y, z, phase);
    print_msg(mode == 1 || mode == 2 ? kMsgPolyHeadingFitted : kMsgPolyHeadingGiven);
    text_newline();
    print_number_cell(wavefront_stats_zero_small(rms));
    print_number_cell(I);
    print_number_cell(mode == 0 ? given_y : y);
    print_number_cell(mode == 0 ? given_x : x);
    print_number_cell_eol(z);
}

namespace {

// The offsets and focus a mode takes from the command: all three in modes 0 and 3, only the
// focus in mode 1, none otherwise.
void mode_arguments(int mode, double& y, double& x, double& z) {
    if (mode == 0 || mode == 3) return;
    y = x = 0.0;
    if (mode != 1) z = 0.0;
}

}  // namespace

// Refreshes the spot diagram when its flag says it is stale and returns any failure code. Argument
// 0 is the mode, 1 the wavelength number (turned into an index by spot_command_wavelength), and 2
// to 4 the y, x and focus.
int cmd_wavefront_stats() {
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        const int r = ensure_spot_diagram();
        if (r != 0) return r;
    }
    const int mode = arg_int(0);
    int wave = 0;
    if (const int r = spot_command_wavelength(0, arg_int(1), wave); r != 0) return r;
    double y = arg_double(2), x = arg_double(3), z = arg_double(4);
    mode_arguments(mode, y, x, z);
    wavefront_stats(mode, wave, y, x, z);
    return 0;
}

// Works like the single-wavelength command but has no wavelength argument, so y, x and focus are
// arguments 1 to 3.
int cmd_wavefront_stats_poly() {
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        const int r = ensure_spot_diagram();
        if (r != 0) return r;
    }
    const int mode = arg_int(0);
    double y = arg_double(1), x = arg_double(2), z = arg_double(3);
    mode_arguments(mode, y, x, z);
    wavefront_stats_poly(mode, y, x, z);
    return 0;
}
