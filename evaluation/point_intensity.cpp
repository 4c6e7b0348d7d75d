/*
 * Computes the diffraction intensity at an image point by summing one phasor per ray stored for
 * the spot diagram, and builds encircled-energy curves from a grid of such points. ray_phasor_sum
 * gives each ray its amplitude at a phase made of its path difference plus a term for the point's
 * offset, then divides the squared sum by the squared amplitude total. intensity_at_point either
 * uses that for one wavelength or averages over all weighted wavelengths.
 * diffraction_encircled_energy samples a square grid about a centre, which can be the intensity
 * centroid, and accumulates the intensity by radius. Both commands first rebuild the spot diagram
 * if it is not current, then resolve the wavelength through spot_command_wavelength before
 * printing.
 */
#include "evaluation/point_intensity.h"

#include <cmath>
#include <cstdint>
#include <numbers>

#include "evaluation/spot_commands.h"
#include "evaluation/spot_rays.h"
#include "evaluation/spot_statistics.h"
#include "evaluation/spot_store.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "numeric/constants.h"
#include "numeric/memory.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/ray_trace.h"

namespace {

// A units value that is zero or negative scales by 1.
double point_intensity_unit_factor() {
    const double u = lens_data().units;
    return u > 0.0 ? u : 1.0;
}

// Adds amplitude a at phase theta (degrees) through the whole-degree sine table.
// Whole degrees by integer remainder where the phase fits an integer (fmod costs more than the
// rest of the sum); the two differ only in taking 360 or 0 for the last half degree.
inline void add_phasor(const double* table, double a, double theta, double& s, double& c) {
    // The table is read at d + 90 for the cosine, and d can reach 360 on the fmod path, so the
    // table needs entries up to index 450. For example, theta = -370.4 gives d = 370 % 360 = 10,
    // so s gets -a·table[10] and c gets a·table[100].
    const double m = std::fabs(theta);
    // A phase that is not finite adds the amplitude at 0 rather than reach a conversion.
    const int d = m < 1e15    ? static_cast<int>(static_cast<std::int64_t>(m + 0.5) % 360)
                  : m < 1e300 ? static_cast<int>(std::fmod(m, 360.0) + 0.5)
                              : 0;
    const double sine = table[d];
    s += theta < 0.0 ? -a * sine : a * sine;
    c += a * table[d + 90];
}

}  // namespace

// Rays are stored in one array, wavelength after wavelength, so a wavelength's first ray is the
// sum of the earlier counts. For example, counts {100, 80, 120} and w = 2 give 180.
std::int32_t spot_first_ray(int w) {
    const SpotStore& st = spot_store();
    std::int32_t first = 0;
    for (int i = 0; i < w && i < st.wavelength_capacity; ++i) first += st.wave_ray_counts[i];
    return first;
}

double ray_phasor_sum(int wave, bool want_phase, double x, double y, double z, double& norm,
                      double& phase) {
    const SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    // Both outputs are cleared first, so an early return leaves them at zero.
    norm = 0.0;
    phase = 0.0;
    if (wave < 0 || wave >= st.wavelength_capacity || st.wave_ray_counts[wave] <= 0) return 0.0;
    const double n = spot_image_index(wave);
    const double lambda = lens.wavelengths[wave].wavelength;
    const double U = point_intensity_unit_factor();
    const double R = reference_ray().sphere_radius;
    const RayRecord& ref = reference_ray().ray;
    const double L = ref.k, M = ref.l, N = ref.m;
    // Path length times U·1000/lambda gives waves, and times 360 gives the degrees that add_phasor
    // takes.
    const double k = U * 360000.0 / lambda;
    const bool afocal = lens.afocal != 0;
    // The sphere model divides by N, the reference ray's z direction cosine, so it is used only
    // when N is not near zero.
    const bool sphere = !afocal && lens.wrsp != 0 && std::fabs(N) > kTiny;
    double g = 0.0, q = 0.0;
    bool curvature = false;
    if (sphere) {
        // Moves the point back along the reference ray to the z = 0 plane.
        x -= L / N * z;
        y -= M / N * z;
        const double r1 = z / N + R;
        // When r1 is near zero its reciprocal is not taken, and r1 itself is used.
        g = std::fabs(r1) <= kTiny ? r1 : 1.0 / r1;
        // At z = 0, g equals 1/R and q is zero, so the quadratic defocus term below only appears
        // off focus.
        q = (1.0 / R - g) * n * 0.5;
        curvature = std::fabs(q) > kTiny;
    }
    // A near-zero radius gives inv_r = 0, which leaves only the ray's path difference in the plain
    // branch.
    const double inv_r = std::fabs(R) > kTiny ? 1.0 / R : 0.0;
    const double* table = st.sine_table;
    double ss = 0.0, sc = 0.0, A = 0.0;
    const std::int32_t first = spot_first_ray(wave);
    const std::int32_t end = first + st.wave_ray_counts[wave];
    for (std::int32_t i = first; i < end; ++i) {
        const SpotRay& r = st.rays[i];
        double w1, w2;
        if (afocal) {
            w1 = n * r.py * y + r.opd;
            w2 = n * r.px * x;
        } else if (sphere) {
            w1 = g * r.py * n * y + r.opd;
            if (curvature) w1 += (r.px * r.px + r.py * r.py + r.pz * r.pz) * q;
            w2 = g * r.px * n * x;
        } else {
            w1 = (z * r.pz + y * r.py) * n * inv_r + r.opd;
            w2 = n * r.px * x * inv_r;
        }
        A += r.amplitude;
        add_phasor(table, r.amplitude, (w1 + w2) * k, ss, sc);
        // With a half pupil each stored ray also stands for its mirror in x: the x term changes
        // sign, and its amplitude counts twice.
        if (st.half_pupil) {
            A += r.amplitude;
            add_phasor(table, r.amplitude, (w1 - w2) * k, ss, sc);
        }
    }
    // Normalising by the squared amplitude total gives 1 when every phasor is aligned. Two unit
    // rays at 0 and 180 degrees give sc = 0, so the intensity is 0. At equal phase they give sc =
    // 2 and norm = 4, so the intensity is 1.
    norm = A * A;
    double intensity = norm > 0.0 ? (ss * ss + sc * sc) / norm : 0.0;
    if (want_phase) {
        double p = 0.0;
        // A negligible sum has no direction, so its phase stays 0.
        if (std::fabs(ss) >= kTiny || std::fabs(sc) >= kTiny) p = std::atan2(ss, sc);
        double P = 0.0;
        if (!afocal) {
            if (sphere) {
                const double t = std::fabs(g) < kTiny ? 0.0 : 2.0 * (L * x + M * y) / g;
                P = (t + x * x + y * y) * U * g * n * kPi * 1000.0 / lambda - kPi / 2.0 - p;
            } else {
                P = U * n * 2.0 * kPi * 1000.0 / lambda * (L * x + M * y) - kPi / 2.0 - p;
            }
        }
        // Wraps into [-π, π]. For example, 7 becomes 0.717, and -4 first becomes -4 under fmod and
        // then 2.283.
        P = std::fmod(P, 2.0 * kPi);
        if (P < -kPi) P += 2.0 * kPi;
        if (P > kPi) P -= 2.0 * kPi;
        phase = P;
    }
    // Scales by the squared ratio of the point's distance to the sphere radius, dividing the
    // intensity and multiplying norm. For example, z/N + R = 2R gives f = 4.
    if (sphere && std::fabs(z) > kTiny) {
        const double f = ((z / N + R) / R) * ((z / N + R) / R);
        if (f > kTiny) {
            intensity /= f;
            norm *= f;
        }
    }
    return intensity;
}

double intensity_at_point(int wave, bool want_phase, double x, double y, double z, double& phase) {
    const SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    phase = 0.0;
    double norm = 0.0;
    // A wave index at or past the capacity selects all wavelengths, which is the value
    // spot_command_wavelength sets for "all". A wavelength's weight only excludes it when
    // non-positive. Each contribution is scaled by norm/λ², and the phase stays 0.
    if (wave >= st.wavelength_capacity) {
        double sum = 0.0, weights = 0.0;
        for (int w = 0; w < lens.wavelength_count && w < st.wavelength_capacity; ++w) {
            if (lens.wavelengths[w].weight <= 0.0) continue;
            double p = 0.0;
            const double i = ray_phasor_sum(w, false, x, y, z, norm, p);
            const double lambda = lens.wavelengths[w].wavelength;
            const double c = norm / (lambda * lambda);
            sum += c * i;
            weights += c;
        }
        return weights <= kTiny ? 0.0 : sum / weights;
    }
    if (wave < 0 || wave >= lens.wavelength_count || lens.wavelengths[wave].weight <= 0.0) {
        return 0.0;
    }
    return ray_phasor_sum(wave, want_phase, x, y, z, norm, phase);
}

// Returns -10 when either array cannot be allocated, else 0. Without print, out must hold h + 1
// values.
int diffraction_encircled_energy(bool print, const DiffractionSampling& sampling, double* out) {
    const int centre_mode = sampling.centre_mode, n = sampling.n, wave = sampling.wave;
    const double width = sampling.width, z = sampling.z;
    const double x0 = sampling.x0, y0 = sampling.y0;
    const SpotStore& st = spot_store();
    // The grid has n cells of side d and h radii, r2[i] = (i·d)². For example, width 0.01 and n =
    // 24 give h = 12 and r2[12] = 0.005², the half width squared.
    const double d = width / n;
    const int h = n / 2;
    const double half = width / 2.0;
    double* r2 = alloc_array_of<double>(static_cast<std::size_t>(h) + 1);
    double* E = alloc_array_of<double>(static_cast<std::size_t>(h) + 1);
    if (r2 == nullptr || E == nullptr) {
        mem_free(r2);
        mem_free(E);
        return -10;
    }
    for (int i = 0; i <= h; ++i) {
        r2[i] = static_cast<double>(i) * i * width * width / (static_cast<double>(n) * n);
        E[i] = 0.0;
    }
    // With the half pupil the image is symmetric in x: the half x < 0 stands for both.
    const double x_end = st.half_pupil ? 0.0 : half;
    double phase = 0.0;
    double xc = x0, yc = y0;
    // In mode 2 the centre moves to the intensity centroid over the same grid. With a half pupil,
    // x stays at x0 because the image is symmetric.
    if (centre_mode == 2) {
        double s = 0.0, sx = 0.0, sy = 0.0;
        for (int iy = 0;; ++iy) {
            // Samples sit at cell centres, starting d/2 inside the edge, so there are n rows and n
            // or n/2 columns.
            const double y = d / 2.0 - half + iy * d;
            if (y >= half) break;
            for (int ix = 0;; ++ix) {
                const double x = d / 2.0 - half + ix * d;
                if (x >= x_end) break;
                const double I = intensity_at_point(wave, false, x + x0, y + y0, z, phase);
                s += I;
                if (!st.half_pupil) sx += (x + x0) * I;
                sy += (y + y0) * I;
            }
        }
        if (s > 0.0) {
            xc = st.half_pupil ? x0 : sx / s;
            yc = sy / s;
        }
    }
    double total = 0.0;
    for (int iy = 0;; ++iy) {
        const double y = d / 2.0 - half + iy * d;
        if (y >= half) break;
        for (int ix = 0;; ++ix) {
            const double x = d / 2.0 - half + ix * d;
            if (x >= x_end) break;
            const double I = intensity_at_point(wave, false, x + xc, y + yc, z, phase);
            total += I;
            const double rr = x * x + y * y;
            // Only points inside the inscribed circle are binned, but total counts every sample,
            // so the last value can stay below 1.
            if (rr < half * half) {
                // Finds the largest i with r2[i] < rr and adds to bin i + 1, the ring between
                // radii i and i + 1. For example, rr between r2[3] and r2[4] goes to E[4].
                for (int i = h - 1; i >= 0; --i) {
                    if (r2[i] < rr) {
                        E[i + 1] += I;
                        break;
                    }
                }
            }
        }
    }
    // The running sum starts at E[1], and E[0] stays 0 for radius 0.
    for (int k = 2; k <= h; ++k) E[k] += E[k - 1];
    for (int k = 1; k <= h; ++k) E[k] = total > 0.0 ? E[k] / total : 0.0;
    if (print) {
        for (int k = 0; k <= h; ++k) {
            print_number_cell(std::sqrt(r2[k]));
            text_spaces(2);
            print_number_cell_eol(E[k]);
        }
        if (centre_mode == 2) {
            print_msg(kMsgCentroidAt);
            // The centroid prints y before x, as the arguments do.
            print_number_cell(yc);
            print_number_cell_eol(xc);
        }
    } else {
        for (int k = 0; k <= h; ++k) out[k] = E[k];
    }
    mem_free(r2);
    mem_free(E);
    return 0;
}

int spot_command_wavelength(int all, int number, int& wave) {
    const SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    // A non-zero "all" returns the capacity as its marker without checking rays.
    if (all != 0) {
        wave = st.wavelength_capacity;
        return 0;
    }
    // Number 0 selects the reference wavelength, and other numbers are one-based. A negative
    // number is rejected before any array is read.
    wave = number == 0 ? st.reference_wavelength : number - 1;
    if (number < 0 || number > lens.wavelength_count || wave >= st.wavelength_capacity) {
        return set_error_msg(kMsgSpotWavelengthNumber, lens.wavelength_count);
    }
    if (st.wave_ray_counts[wave] <= 0) {
        return set_error_msg(kMsgNoRays, wave + 1);
    }
    return 0;
}

namespace {

void print_wavelength_line(int wave) {
    if (wave >= spot_store().wavelength_capacity) {
        print_msg(kMsgAllWavelengths);
    } else {
        print_msg(kMsgWavelength, wave + 1);
    }
    text_newline();
    warn_multiple_configurations();
}

}  // namespace

int cmd_point_intensity() {
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        const int r = ensure_spot_diagram();
        if (r != 0) return r;
    }
    const LensData& lens = lens_data();
    const int reference = arg_int(0);
    int all = arg_int(1);
    int number = arg_int(2);
    const double y = arg_double(3), x = arg_double(4), focus = arg_double(5);
    // With fewer than two wavelengths "all" falls back to the reference wavelength.
    if (all != 0 && lens.wavelength_count < 2) {
        all = 0;
        number = 0;
    }
    int wave = 0;
    if (const int r = spot_command_wavelength(all, number, wave); r != 0) return r;
    // Phase is reported only for one wavelength of a focal lens.
    const bool want_phase = all == 0 && !lens.afocal;
    print_msg(kMsgPointIntensity);
    double py = y, px = x;
    // Reference 0 adds the spot reference offset at this focus to the given point. Otherwise the
    // point is used as given, and "REF" is printed.
    if (reference == 0) {
        double y0 = 0.0, x0 = 0.0;
        spot_reference_offset(wave, y0, x0, focus);
        py = y0 + y;
        px = x0 + x;
    } else {
        text_printf("%s", "REF");
    }
    text_newline();
    print_wavelength_line(wave);
    print_msg(lens.afocal  ? kMsgIntensityHeadingAfocal
              : want_phase ? kMsgIntensityHeadingPhase
                           : kMsgIntensityHeading);
    text_newline();
    double phase = 0.0;
    const double I = intensity_at_point(wave, want_phase, px, py, focus, phase);
    print_number_cell(y);
    print_number_cell(x);
    if (!lens.afocal) print_number_cell(focus);
    if (want_phase) {
        print_number_cell(I);
        // Prints the amplitude as the square root of the intensity and the phase in degrees.
        print_number_cell(I > 0.0 ? std::sqrt(I) : 0.0);
        print_number_cell_eol(phase * kDegreesPerRadian);
    } else {
        print_number_cell_eol(I);
    }
    return 0;
}

int cmd_diffraction_encircled_energy() {
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        const int r = ensure_spot_diagram();
        if (r != 0) return r;
    }
    const LensData& lens = lens_data();
    const SpotStore& st = spot_store();
    const int centre = arg_int(0);
    int all = arg_int(1);
    int number = arg_int(2);
    double width = arg_double(3);
    int n = arg_int(4);
    const double focus = arg_double(5);
    if (all != 0 && lens.wavelength_count < 2) {
        all = 0;
        number = 0;
    }
    int wave = 0;
    if (const int r = spot_command_wavelength(all, number, wave); r != 0) return r;
    double x0 = 0.0, y0 = 0.0;
    // Centre 0 starts from the best-fit offset. Modes 1 and 2 start at 0, and mode 2 then moves to
    // the centroid.
    if (centre == 0) spot_reference_offset(wave, y0, x0, focus);
    if (width <= 0.0) {
        // For all wavelengths the default width comes from the reference wavelength's Airy radius.
        const int w = wave >= st.wavelength_capacity ? st.reference_wavelength : wave;
        width = 5.0 * st.airy_radius[w];
    }
    // Five Airy radii of a diagram whose pupil has no extent are still nothing to sample.
    if (!(width > 0.0)) return set_error_msg(kMsgDiffractionWidthZero);
    // The count is made even so that h = n/2 is exact. For example, 7 becomes 8 and h = 4.
    if (n < 4) n = 24;
    if (n % 2 != 0) ++n;
    text_newline();
    print_msg(kMsgDiffractionEnergy);
    text_newline();
    print_wavelength_line(wave);
    print_msg(kMsgDiffractionHeading);
    text_newline();
    if (diffraction_encircled_energy(true,
                                     {.centre_mode = centre,
                                      .width = width,
                                      .n = n,
                                      .wave = wave,
                                      .x0 = x0,
                                      .y0 = y0,
                                      .z = focus},
                                     nullptr) != 0) {
        return set_error_msg(-10);
    }
    print_focus_shift(focus);
    print_msg(kMsgDiffractionCentre);
    print_msg(centre == 0   ? kMsgCentreBestFit
              : centre == 1 ? kMsgCentreReference
                            : kMsgCentreCentroid);
    text_newline();
    return 0;
}
