/*
 * Computes the spot diagram's weighted centroid and second moments, a best-fit reference point for
 * each wavelength, and per-wavelength Airy radii, cutoffs and extents, plus the reference
 * wavelength's wavefront peak-to-valley and rms. spot_statistics makes two compensated passes over
 * the stored rays. The first pass gathers the weight-normalised means and the per-wavelength fit
 * sums, and the second gathers moments about those means. The fit sums become 3×4 normal equations
 * in the store's reference_normal, which spot_reference_offset and spot_reference_point_3d solve
 * by Cramer's rule. reference_wavefront runs last because it solves the equations just written,
 * and a state-reset hook clears g_stats.
 */
#include "evaluation/spot_statistics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluation/mtf_shared.h"
#include "evaluation/spot_store.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "numeric/compensated_sum.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "runtime/messages.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/ray_trace.h"
#include "trace/surface_frames.h"

namespace {

// Solved offsets smaller than this in magnitude are reported as exactly 0 by
// spot_statistics_zero_small.
constexpr double kOffsetZero = 1e-10;

SpotStats g_stats;

// Wavelength w's block of kReferenceFitSumCount doubles; for example, w = 2 starts at element 28.
double* fit_sums(SpotStore& s, int w) {
    return s.reference_fit_sums + static_cast<std::size_t>(w) * kReferenceFitSumCount;
}

double wavelength_um(int w) {
    return lens_data().wavelengths[w].wavelength;
}

// Non-positive units fall back to 1, so the weights and scales that multiply by this factor never
// vanish or flip sign.
double spot_statistics_unit_factor() {
    const double u = lens_data().units;
    return u > 0.0 ? u : 1.0;
}

double spot_statistics_zero_small(double v) {
    return std::fabs(v) < kOffsetZero ? 0.0 : v;
}

// The all-wavelength system: each wavelength's normal equations weighted by its weight and by
// its wavelength (so that the fit is in waves), in lens units.
void combined_system(double A[3][3], double r[3]) {
    SpotStore& s = spot_store();
    const LensData& lens = lens_data();
    for (int i = 0; i < 3; ++i) {
        r[i] = 0.0;
        for (int j = 0; j < 3; ++j) A[i][j] = 0.0;
    }
    const double U = spot_statistics_unit_factor();
    // Only wavelengths that both the lens and the store hold take part.
    const int count = std::min(lens.wavelength_count, s.wavelength_capacity);
    for (int w = 0; w < count; ++w) {
        if (s.wave_ray_counts[w] <= 0) continue;
        const double lambda = wavelength_um(w);
        if (lambda <= 0.0) continue;
        // For example, U = 1 and lambda = 0.5 give (1/0.0005)² = 4e6 times the wavelength's
        // weight.
        const double g =
            (U / (lambda * 0.001)) * (U / (lambda * 0.001)) * lens.wavelengths[w].weight;
        const double n = spot_image_index(w);
        double** M = s.reference_normal[w];
        for (int i = 0; i < 3; ++i) {
            // Scaling A by n² and r by n makes a lone wavelength's combined solution M⁻¹r/n, the
            // same as the per-wavelength branches give by multiplying det by n.
            for (int j = 0; j < 3; ++j) A[i][j] += n * n * g * M[i][j];
            r[i] += n * g * M[i][3];
        }
    }
}

double det3(const double A[3][3]) {
    return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
           A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
           A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
}

}  // namespace

// The statistics are held in one file-scope object that each spot_statistics run overwrites.
SpotStats& spot_stats() {
    return g_stats;
}

// The refractive index before the image for wavelength w, taken from the reference ray; it is 1
// when that ray carries no medium array.
double spot_image_index(int w) {
    const RayRecord& ref = reference_ray().ray;
    if (ref.prev_medium == nullptr) return 1.0;
    return ref.prev_medium[w];
}

// Solves only for x and y with z held at the given value: the z column moves to the right-hand
// side and the top-left 2×2 block is solved; a wave at or beyond the store's capacity selects the
// all-wavelength system.
void spot_reference_offset(int wave, double& y, double& x, double z) {
    SpotStore& s = spot_store();
    double A[3][3];
    double r[3];
    double det;
    if (wave < s.wavelength_capacity) {
        double** M = s.reference_normal[wave];
        for (int i = 0; i < 3; ++i) {
            r[i] = M[i][3];
            for (int j = 0; j < 3; ++j) A[i][j] = M[i][j];
        }
        det = (A[0][0] * A[1][1] - A[1][0] * A[0][1]) * spot_image_index(wave);
    } else {
        combined_system(A, r);
        det = A[1][1] * A[0][0] - A[1][0] * A[0][1];
    }
    // A singular system gives a zero offset silently, unlike the 3-D solve, which also shows a
    // message.
    if (std::fabs(det) <= kTiny) {
        y = x = 0.0;
        return;
    }
    const double r0 = r[0] - A[0][2] * z;
    const double r1 = r[1] - A[1][2] * z;
    // For example, with A = diag(2, 4), n = 1, z = 0 and r = (6, 8): det = 8, x = 6·4/8 = 3, y =
    // 8·2/8 = 2.
    x = spot_statistics_zero_small((r0 * A[1][1] - r1 * A[0][1]) / det);
    y = spot_statistics_zero_small((r1 * A[0][0] - r0 * A[1][0]) / det);
}

void spot_reference_point_3d(int wave, double& y, double& x, double& z) {
    SpotStore& s = spot_store();
    double A[3][3];
    double r[3];
    double det;
    if (wave < s.wavelength_capacity) {
        double** M = s.reference_normal[wave];
        for (int i = 0; i < 3; ++i) {
            r[i] = M[i][3];
            for (int j = 0; j < 3; ++j) A[i][j] = M[i][j];
        }
        det = det3(A) * spot_image_index(wave);
    } else {
        combined_system(A, r);
        det = det3(A);
    }
    if (std::fabs(det) <= kTiny) {
        y = x = z = 0.0;
        // On a singular system the point is zeroed and the user is told before returning.
        msg_box(kMsgSingularFit);
        return;
    }
    // Cramer's rule: each unknown's column replaced by the right-hand side.
    double solution[3];
    for (int c = 0; c < 3; ++c) {
        double B[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) B[i][j] = j == c ? r[i] : A[i][j];
        }
        solution[c] = det3(B) / det;
    }
    x = spot_statistics_zero_small(solution[0]);
    y = spot_statistics_zero_small(solution[1]);
    z = spot_statistics_zero_small(solution[2]);
}

// Modes 0 and 1 solve laterally and print a message; mode 2 solves in 3-D; mode 3 only prints,
// leaving y, x and z as passed. The Zernike modes solve without printing, and any other mode
// leaves them untouched; the configurations warning is issued in every case.
void select_reference_sphere(int mode, int wave, double& y, double& x, double& z) {
    switch (mode) {
        case 0:
        case 1:
            spot_reference_offset(wave, y, x, z);
            print_msg(mode == 0 ? -2040 : -2039);
            text_newline();
            break;
        case 2:
            spot_reference_point_3d(wave, y, x, z);
            print_msg(-2037);
            text_newline();
            break;
        case 3:
            print_msg(-2038);
            text_newline();
            break;
        case kZernikeReferenceFitted:
        case kZernikeReferenceLateral:
            spot_reference_offset(wave, y, x, z);
            break;
        case kZernikeReferenceBestFocus:
            spot_reference_point_3d(wave, y, x, z);
            break;
        default:
            break;
    }
    warn_multiple_configurations();
}

namespace {

// The angle of a tilted image surface about its axis, as the auxiliary ray raised a little in
// the pupil sees it; cosine 1 and sine 0 for an untilted image.
void image_alignment(double& c, double& s, bool& aligned) {
    c = 1.0;
    s = 0.0;
    aligned = false;
    const LensData& lens = lens_data();
    // Varying ray amplitudes, an unrotated image frame or a failed trace each leave the untilted
    // default, with aligned false.
    if (lens.spot_settings->ray_amplitudes_vary != 0) return;
    build_surface_frames(0);
    if (!frame_is_rotated(surface(lens.image_surface).frame)) return;
    const ReferenceRay& reference = reference_ray();
    const RayRecord& ref = reference.ray;
    RayRecord r = ref;
    r.kind = kRayGaussian;
    // An auxiliary Gaussian ray raised by 1e-6 in pupil y shows which way a pupil-y step moves
    // across the tilted image.
    r.pup_y = ref.pup_y + 1e-6;
    trace_ray(r);
    if (r.failure != 0) return;
    const double R = reference.sphere_radius;
    const double d[3] = {r.k, r.l, r.m};
    const double dv[3] = {ref.x - r.x, ref.y - r.y, ref.z - r.z};
    // t carries the auxiliary ray back to the sphere of radius |R| about the reference ray's
    // point; the sign of R picks the root, written in the form that avoids cancellation. q is
    // clamped at 0 so a ray that misses still gives a finite t.
    const double cc = dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2] - R * R;
    const double b = dv[0] * d[0] + dv[1] * d[1] + dv[2] * d[2];
    const double q = std::max(0.0, b * b - cc);
    const double t = R > 0.0 ? cc / (-b - std::sqrt(q)) : cc / (std::sqrt(q) - b);
    // u and v are the offset from the reference ray's own point on that sphere, which is its image
    // point moved back by R along its direction.
    const double u = r.x - t * d[0] - (ref.x - R * ref.k);
    const double v = r.y - t * d[1] - (ref.y - R * ref.l);
    aligned = true;
    // An offset with either component near 0 counts as aligned but unrotated: c stays 1 and s
    // stays 0.
    if (std::fabs(u) <= kTiny || std::fabs(v) <= kTiny) return;
    const double angle = std::atan2(u, v);
    c = std::cos(angle);
    s = std::sin(angle);
}

void order_pair(double& from, double& to) {
    if (from > to) std::swap(from, to);
}

// With the half pupil the x extents stand for both halves.
void symmetric_pair(double& lo, double& hi) {
    // The larger magnitude sets both ends; for example, lo = -0.2 and hi = 0.5 become -0.5 and
    // 0.5.
    if (std::fabs(lo) <= std::fabs(hi)) {
        lo = -hi;
    } else {
        hi = -lo;
    }
}

void wavelength_extents(int w, std::int32_t first, std::int32_t count, double c, double s,
                        bool aligned) {
    SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    // A wavelength without rays gets zeros in all five arrays.
    if (count <= 0) {
        st.airy_radius[w] = st.x_cutoff[w] = st.y_cutoff[w] = 0.0;
        st.x_half_extent[w] = st.y_half_extent[w] = 0.0;
        return;
    }
    const double R = reference_ray().sphere_radius;
    const double n = spot_image_index(w);
    const double lambda = wavelength_um(w);
    const double U = spot_statistics_unit_factor();
    double na2 = 0.0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::int32_t cmin = 0, cmax = 0, rmin = 0, rmax = 0;
    std::int32_t icmin = first, icmax = first, irmin = first, irmax = first;
    for (std::int32_t i = first; i < first + count; ++i) {
        const SpotRay& r = st.rays[i];
        // na2 tracks the largest squared radius of the rays' points on the reference sphere.
        na2 = std::max(na2, r.px * r.px + r.py * r.py);
        if (i == first || r.px < xmin) xmin = r.px;
        if (i == first || r.px > xmax) xmax = r.px;
        if (i == first || r.py < ymin) ymin = r.py;
        if (i == first || r.py > ymax) ymax = r.py;
        // The indices of the rays at the extreme lattice columns and rows are kept so that those
        // rays can be rotated when the image is aligned.
        if (i == first || r.col < cmin) cmin = r.col, icmin = i;
        if (i == first || r.col > cmax) cmax = r.col, icmax = i;
        if (i == first || r.row < rmin) rmin = r.row, irmin = i;
        if (i == first || r.row > rmax) rmax = r.row, irmax = i;
    }
    double na = std::sqrt(na2);
    // Outside afocal systems the sphere radius is divided by R to give the aperture; a near-zero R
    // gives aperture 0, and so an Airy radius of 0.
    if (!lens.afocal) na = std::fabs(R) > kTiny ? na / R : 0.0;
    st.airy_radius[w] = na == 0.0 ? 0.0 : std::fabs(lambda * 0.00060984 / (U * n * na));
    // When aligned, the x extents come from the rays at the extreme columns rotated by (c, s), and
    // the y extents from the rays at the extreme rows, rather than from the raw px and py
    // extremes.
    if (aligned) {
        const SpotRay& a = st.rays[icmin];
        const SpotRay& b = st.rays[icmax];
        xmin = c * a.px - s * a.py;
        xmax = c * b.px - s * b.py;
        const SpotRay& e = st.rays[irmin];
        const SpotRay& f = st.rays[irmax];
        ymin = c * e.py + s * e.px;
        ymax = c * f.py + s * f.px;
    }
    double cl = cmin, ch = cmax;
    if (st.half_pupil) {
        symmetric_pair(xmin, xmax);
        symmetric_pair(cl, ch);
    }
    order_pair(xmin, xmax);
    order_pair(ymin, ymax);
    // For example, an extent of 2 with n = 1, lambda = 0.5 and R = 100 gives 2·1000/0.5 = 4000,
    // then 4000/100 = 40.
    double xc = (xmax - xmin) * n * 1000.0 / lambda;
    double yc = (ymax - ymin) * n * 1000.0 / lambda;
    if (!lens.afocal) {
        const double a = std::fabs(R) > kTiny ? 1.0 / std::fabs(R) : 0.0;
        xc *= a;
        yc *= a;
    } else {
        xc *= U;
        yc *= U;
    }
    st.x_cutoff[w] = xc;
    st.y_cutoff[w] = yc;
    // The half extents come from the lattice span; for example, columns 0..10 give 5 lattice
    // units.
    st.x_half_extent[w] = (ch - cl) * st.lattice_unit * 0.5;
    st.y_half_extent[w] = static_cast<double>(rmax - rmin) * st.lattice_unit * 0.5;
}

// Peak-to-valley and rms of the reference wavelength's wavefront about its best lateral
// reference point, in waves; both 0 when that wavelength has no rays.
void reference_wavefront() {
    SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    // Zeroed first, so every early return leaves 0 for both values.
    st.reference_pv = st.reference_rms = 0.0;
    const int w = st.reference_wavelength;
    double y0 = 0.0, x0 = 0.0, z0 = 0.0;
    // The lateral fit is solved before the wavelength is checked, so the configurations warning is
    // issued even when there is nothing to measure.
    select_reference_sphere(kZernikeReferenceLateral, w, y0, x0, z0);
    if (w < 0 || w >= st.wavelength_capacity || st.wave_ray_counts[w] <= 0) return;
    std::int32_t first = 0;
    // Rays are stored grouped by wavelength in index order, so the wavelength's first ray follows
    // all the earlier wavelengths' counts.
    for (int i = 0; i < w; ++i) first += st.wave_ray_counts[i];
    const double n = spot_image_index(w);
    const double R = reference_ray().sphere_radius;
    // Three wavefront tilt forms are used: a flat one for afocal systems, one scaled by the sphere
    // curvature k, and otherwise the fit's pupil triple with the focus term z0.
    const bool sphere = lens.wrsp != 0 && !lens.afocal;
    const double k = std::fabs(R) <= kTiny ? 0.0 : 1.0 / R;
    double lo = 0, hi = 0, sum = 0, sum2 = 0;
    double count = 0;
    bool started = false;
    auto take = [&](double v) {
        if (!started || v < lo) lo = v;
        if (!started || v > hi) hi = v;
        started = true;
        sum += v;
        sum2 += v * v;
        count += 1.0;
    };
    for (std::int32_t i = first; i < first + st.wave_ray_counts[w]; ++i) {
        const SpotRay& r = st.rays[i];
        double w1, w2;
        if (lens.afocal) {
            w1 = n * r.py * y0 + r.opd;
            w2 = n * x0 * r.px;
        } else if (sphere) {
            w1 = k * r.py * n * y0 + r.opd;
            w2 = k * n * x0 * r.px;
        } else {
            w1 = (y0 * r.ny + z0 * r.nz) * n + r.opd;
            w2 = n * r.nx * x0;
        }
        take(w1 + w2);
        // With the half pupil, each ray also stands for its mirror image, whose x term changes
        // sign.
        if (st.half_pupil) take(w1 - w2);
    }
    const double scale = spot_statistics_unit_factor() * 1000.0 / wavelength_um(w);
    st.reference_pv = (hi - lo) * scale;
    // Rounding can make sum2 − sum²/count slightly negative, hence the clamp; count is at least 1
    // because this wavelength has rays.
    st.reference_rms = std::sqrt(std::max(0.0, (sum2 - sum * sum / count) / count)) * scale;
}

}  // namespace

void spot_statistics() {
    // Marks the MTF as not current, since the moments it depends on are about to change.
    mtf_current() = 0;
    SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    double c, s;
    bool aligned;
    image_alignment(c, s, aligned);

    g_stats = SpotStats{};
    const int waves = st.wavelength_capacity;

    // The means first, then the second moments about them: a spot far from the reference ray
    // keeps its size's digits, and every sum is compensated, so that a grid of millions of
    // rays symmetric about the axis gives equal sizes in x and y and a centroid of 0 to the
    // last digits.
    CompensatedSum weight, sy, sty, sx, stx;
    std::vector<CompensatedSum> fit(static_cast<std::size_t>(waves) * kReferenceFitSumCount);
    for (std::int32_t i = 0; i < st.ray_count; ++i) {
        const SpotRay& r = st.rays[i];
        // A ray's weight is its amplitude squared.
        const double w = r.amplitude * r.amplitude;
        weight.add(w);
        sy.add(w * r.dy);
        sty.add(w * r.ty);
        sx.add(w * r.dx);
        stx.add(w * r.tx);
        // Rays with an out-of-range wavelength still count in the moments but are left out of the
        // fit sums.
        if (r.wave < 0 || r.wave >= waves) continue;
        CompensatedSum* f = fit.data() + static_cast<std::size_t>(r.wave) * kReferenceFitSumCount;
        f[0].add(r.nx);
        f[1].add(r.ny);
        f[2].add(r.nz);
        f[3].add(r.nx * r.nx);
        f[4].add(r.ny * r.ny);
        f[5].add(r.nz * r.nz);
        f[6].add(r.ny * r.nx);
        f[7].add(r.nz * r.nx);
        f[8].add(r.nz * r.ny);
        f[9].add(r.opd);
        f[10].add(r.nx * r.opd);
        f[11].add(r.ny * r.opd);
        f[12].add(r.nz * r.opd);
        f[13].add(r.apod * r.apod);
    }
    double m[11] = {};
    m[10] = weight.value();
    // A total weight near 0 makes norm 0, so every mean and moment comes out 0 instead of dividing
    // by zero.
    const double norm = std::fabs(m[10]) <= kTiny ? 0.0 : 1.0 / m[10];
    m[0] = sy.value() * norm;
    m[1] = sty.value() * norm;
    // With the half pupil the x means are 0 by symmetry and the x moments are taken about 0.
    m[2] = st.half_pupil ? 0.0 : sx.value() * norm;
    m[3] = st.half_pupil ? 0.0 : stx.value() * norm;
    CompensatedSum xx, xtx, txtx, yy, yty, tyty;
    for (std::int32_t i = 0; i < st.ray_count; ++i) {
        const SpotRay& r = st.rays[i];
        const double w = r.amplitude * r.amplitude;
        const double x = r.dx - m[2], tx = r.tx - m[3], y = r.dy - m[0], ty = r.ty - m[1];
        xx.add(w * x * x);
        xtx.add(w * x * tx);
        txtx.add(w * tx * tx);
        yy.add(w * y * y);
        yty.add(w * y * ty);
        tyty.add(w * ty * ty);
    }
    m[4] = xx.value() * norm;
    m[5] = xtx.value() * norm;
    m[6] = txtx.value() * norm;
    m[7] = yy.value() * norm;
    m[8] = yty.value() * norm;
    m[9] = tyty.value() * norm;
    for (int w = 0; w < waves; ++w) {
        double* f = fit_sums(st, w);
        // Wavelengths the store holds but the lens does not get k = 0, which zeroes their sums.
        const std::int32_t count = w < lens.wavelength_count ? st.wave_ray_counts[w] : 0;
        const double k = count > 0 ? 1.0 / count : 0.0;
        for (int i = 0; i < kReferenceFitSumCount; ++i) {
            f[i] = fit[static_cast<std::size_t>(w) * kReferenceFitSumCount + i].value() * k;
        }
        // With the half pupil, the sums that are odd in nx (nx, nx·ny, nx·nz and nx·opd) cancel by
        // symmetry, so they are set to 0.
        if (st.half_pupil) f[0] = f[6] = f[7] = f[10] = 0.0;
        double** M = st.reference_normal[w];
        // Covariances about the means; column 3 holds the right-hand side, which the solvers read
        // as M[i][3].
        M[0][0] = f[3] - f[0] * f[0];
        M[1][1] = f[4] - f[1] * f[1];
        M[2][2] = f[5] - f[2] * f[2];
        M[0][1] = M[1][0] = f[6] - f[1] * f[0];
        M[0][2] = M[2][0] = f[7] - f[2] * f[0];
        M[1][2] = M[2][1] = f[8] - f[2] * f[1];
        M[0][3] = f[9] * f[0] - f[10];
        M[1][3] = f[9] * f[1] - f[11];
        M[2][3] = f[9] * f[2] - f[12];
    }
    // grid_weight only ever rises here; it holds the largest total weight seen so far.
    if (m[10] > st.grid_weight) st.grid_weight = m[10];

    g_stats = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10]};

    // Each wavelength's ray range starts where the previous one ended.
    std::int32_t first = 0;
    for (int w = 0; w < waves; ++w) {
        const std::int32_t count = w < lens.wavelength_count ? st.wave_ray_counts[w] : 0;
        wavelength_extents(w, first, count, c, s, aligned);
        first += count;
    }
    // Runs last because it solves the normal equations written above.
    reference_wavefront();
}

namespace {
void reset_spot_statistics() {
    g_stats = SpotStats{};
}
// Registers the reset at the feature layer, so that a state reset clears the statistics.
const platform::StateReset spot_statistics_state_reset{
    "evaluation/spot_statistics", reset_spot_statistics, platform::ResetLayer::feature};
}  // namespace
