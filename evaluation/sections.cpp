/*
 * Builds line-spread and edge-spread sections, either from a spot diagram's rays or from a
 * point-spread grid, and prints them for two commands. For the rays, each offset is spread over
 * neighbouring histogram cells with a bell-shaped kernel. finish_curves then scales the cells to
 * their peak, splines them onto the requested abscissae and splines their running sum for the
 * edge. For the grid, the band-limited image's spectrum gives exact sections. Only when the
 * samples do not fix that image does it fall back to plain cell sums through the same
 * finish_curves. Both commands fill a Curves block of equal-length buffers and print it row by
 * row.
 */
#include "evaluation/sections.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "evaluation/psf.h"
#include "evaluation/psf_spectrum.h"
#include "evaluation/spot_ray_listing.h"
#include "evaluation/spot_rays.h"
#include "evaluation/spot_store.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "numeric/constants.h"
#include "numeric/cubic_spline.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "trace/object_point.h"
#include "trace/ray_record.h"

namespace {

// Normalises the cells by their peak, splines them and evaluates the line spread, then the
// running sums shifted by half a cell for the edge spread.
int finish_curves(std::vector<double>& x, std::vector<double>& cells, double peak, double half_cell,
                  const SectionSampling& sampling, const SectionCurves& out) {
    // The cells and x are changed in place. Afterwards they hold the scaled running sums and the
    // shifted abscissae, so callers must not reuse them. A peak below kTiny leaves the cells
    // unscaled.
    double* const abscissae = out.abscissae;
    double* const line = out.line;
    double* const edge = out.edge;
    const int points = sampling.points;
    const double inv = peak < kTiny ? 1.0 : 1.0 / peak;
    for (double& c : cells) c *= inv;
    double start = sampling.start, end = sampling.end;
    // A reversed range is swapped so the abscissae rise. With a single point the step is 0 and the
    // only abscissa is start.
    if (start > end) std::swap(start, end);
    const double step = points > 1 ? (end - start) / (points - 1) : 0.0;
    const int n = static_cast<int>(cells.size());
    std::vector<double> m(n);
    // A nonzero status from the spline is passed back unchanged, and the outputs it had not
    // reached are left as they were.
    if (const int r = spline_coefficients(x.data(), cells.data(), n, kSplineNoSlope, kSplineNoSlope,
                                          m.data());
        r != 0) {
        return r;
    }
    for (int i = 0; i < points; ++i) {
        abscissae[i] = start + i * step;
        spline_eval(x.data(), cells.data(), m.data(), n, abscissae[i], &line[i]);
    }
    if (!sampling.with_edge) return 0;
    // Each running sum holds the light up to the cell's right edge, so its abscissa moves half a
    // cell right. For example, cells 0.2, 1, 0.2 at -1, 0, 1 with half_cell 0.5 give sums 0.2,
    // 1.2, 1.4 at -0.5, 0.5, 1.5, which become 0.143, 0.857 and 1.
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        sum += cells[k];
        cells[k] = sum;
        x[k] += half_cell;
    }
    const double inv_sum = sum < kTiny ? 1.0 : 1.0 / sum;
    for (double& c : cells) c *= inv_sum;
    if (const int r = spline_coefficients(x.data(), cells.data(), n, kSplineNoSlope, kSplineNoSlope,
                                          m.data());
        r != 0) {
        return r;
    }
    for (int i = 0; i < points; ++i) {
        spline_eval(x.data(), cells.data(), m.data(), n, abscissae[i], &edge[i]);
    }
    return 0;
}

// An abscissa within 1e-12 of zero prints as 0, so a rounding residue at the centre does not show
// as a tiny signed number.
void print_rows(const double* abscissae, const double* line, const double* edge, int points) {
    for (int i = 0; i < points; ++i) {
        text_spaces(2);
        text_number(std::fabs(abscissae[i]) < 1e-12 ? 0.0 : abscissae[i]);
        text_spaces(3);
        text_number(line[i]);
        text_spaces(3);
        text_number(edge[i]);
        text_newline();
    }
}

// Owns three zero-filled buffers of one length. make turns an allocation failure into false. The
// pointers from out stay valid only while this object lives and make is not called again.
struct Curves {
    std::vector<double> x, line, edge;
    bool make(int points) {
        try {
            x.assign(points, 0.0);
            line.assign(points, 0.0);
            edge.assign(points, 0.0);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    SectionCurves out(double* peak) { return {x.data(), line.data(), edge.data(), peak}; }
};

}  // namespace

int spot_section_curves(const SectionSampling& sampling, double dz, double width, int bins,
                        const SectionCurves& out) {
    const SpotStore& st = spot_store();
    const bool x_section = sampling.axis != 0;
    // An x section with half_pupil set adds each ray a second time at its reflection across zero.
    // A y section instead doubles only the reported peak, because the curves are scaled to their
    // own peak and sum.
    const bool mirrored = x_section && st.half_pupil != 0;
    try {
        std::vector<double> c(st.ray_count);
        double M = 0.0;
        for (std::int32_t i = 0; i < st.ray_count; ++i) {
            double x = 0.0, y = 0.0;
            ray_offset_from_reference(0, i, x, y, dz);
            c[i] = x_section ? x : y;
            // M is the largest finite offset in size. Non-finite offsets are skipped here and
            // again inside add.
            if (std::isfinite(c[i])) M = std::max(M, std::fabs(c[i]));
        }
        SectionSampling over = sampling;
        // Both ends near zero select the range -M..M.
        if (std::fabs(over.start) < kTiny && std::fabs(over.end) < kTiny) {
            over.start = -M;
            over.end = M;
        }
        // Bins below 10 become 201, and an even count is raised to the next odd one. Then N = bins
        // + 2 + 2K is odd and cell N/2 sits exactly on zero. For example, M 1 with bins 201 gives
        // delta 0.01. A width of 0.02 gives K 2 and N 207.
        if (bins < 10) bins = 201;
        if (bins % 2 == 0) ++bins;
        const double delta = std::max(2.0 * M / (bins - 1), kTiny);
        if (width < 0.0) width = 0.0;
        if (std::fabs(width) < kTiny) width = 2.0 * delta;
        const double half_length = std::floor(width / delta + 0.5);
        const double cells = bins + 2.0 + 2.0 * half_length;
        // Written as a negation so a NaN cell count is rejected too.
        if (!(cells <= kMaxSectionCells)) {
            return set_error_msg(kMsgSectionTooManyBins, kMaxSectionCells);
        }
        const int K = static_cast<int>(half_length);
        std::vector<double> kernel(2 * K + 1, 1.0);
        if (K > 0) {
            for (int j = -K; j <= K; ++j) {
                const double e = -1.3862943611198906 * (j * delta) * (j * delta) / (width * width);
                kernel[j + K] = e < -200.0 ? 0.0 : std::exp(e);
            }
        }
        const int N = static_cast<int>(cells);
        std::vector<double> hist(N, 0.0), x(N);
        for (int k = 0; k < N; ++k) x[k] = (k - N / 2) * delta;
        auto add = [&](double centre, double weight) {
            if (!std::isfinite(centre)) return;
            // centre is a bin index about zero, and k0 moves it to an array index. Kernel weight
            // that falls outside the array is dropped.
            const double k0 = centre + N / 2;
            for (int j = -K; j <= K; ++j) {
                const double k = k0 + j;
                if (k >= 0 && k < N) hist[static_cast<int>(k)] += weight * kernel[j + K];
            }
        };
        for (std::int32_t i = 0; i < st.ray_count; ++i) {
            const double a = st.rays[i].amplitude;
            // Each ray weighs its amplitude squared and lands in the nearest bin. The mirrored
            // copy rounds -c / delta the same way.
            add(std::floor(c[i] / delta + 0.5), a * a);
            if (mirrored) add(std::floor(0.5 - c[i] / delta), a * a);
        }
        double p = *std::max_element(hist.begin(), hist.end());
        const double reported = (!x_section && st.half_pupil != 0) ? 2.0 * p : p;
        if (out.peak != nullptr) *out.peak = reported;
        return finish_curves(x, hist, p, delta / 2.0, over, out);
    } catch (const std::bad_alloc&) {
        // Any allocation failure in the histogram ends with -10.
        return -10;
    }
}

namespace {

// The sections of the band-limited image itself: the image integrated across the window's width
// (or height) as a function of the other coordinate, divided by its highest value over the
// window; the edge spread its integral from the window's edge, divided by the whole. Outside the
// window, which bounds the light counted, no line spread, and the edge spread 0 before it and 1
// past it.
void exact_sections(const PsfSpectrum& s, const PsfGridView& view, const SectionSampling& sampling,
                    const SectionCurves& out) {
    const bool x_section = sampling.axis != 0;
    const double H = psf_view_half_side(view);
    const SpectrumLine line = x_section ? s.across_y(H) : s.across_x(H);
    const double centre = x_section ? view.x0 : view.y0;
    // The highest point: the best of steps of half the image's finest half period across the
    // window, then the golden section of the steps about it.
    const double detail = std::max(1.0, s.n() / (2.0 * std::max(s.band(), 1)));
    // For example, n 256 with band 64 gives a detail of 2 cells and a step of 1 cell. A band of 0
    // is treated as 1.
    const double step = detail / 2.0;
    double best_at = 0.0, best = line.value(0.0);
    // The scan runs outward from 0, positive side first, while k * step stays within H. The strict
    // comparison keeps the earliest point on ties.
    for (int k = 1; k * step <= H; ++k) {
        for (const double u : {k * step, -k * step}) {
            const double v = line.value(u);
            if (v > best) {
                best = v;
                best_at = u;
            }
        }
    }
    // The bracket reaches one step each side of the best sample, clipped to the window. The golden
    // section stops after 80 halvings or once the bracket is relatively 1e-12 wide.
    double a = std::max(best_at - step, -H), b = std::min(best_at + step, H);
    constexpr double kGolden = 0.6180339887498949;
    double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
    double fc = line.value(c), fd = line.value(d);
    for (int i = 0; i < 80 && b - a > 1e-12 * (1.0 + std::fabs(a)); ++i) {
        // With fc the higher, the maximum lies in [a, d]. The old c becomes the new d, so each
        // pass evaluates the line only once.
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - kGolden * (b - a);
            fc = line.value(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + kGolden * (b - a);
            fd = line.value(d);
        }
    }
    // Taking the largest of the three keeps the refinement from reporting less than the scan
    // found.
    const double peak = std::max({best, fc, fd});
    if (out.peak != nullptr) *out.peak = peak;
    const double inv_peak = peak < kTiny ? 1.0 : 1.0 / peak;
    const double whole = line.integral(-H, H);
    const double inv_whole = whole < kTiny ? 1.0 : 1.0 / whole;
    double start = sampling.start, end = sampling.end;
    if (start > end) std::swap(start, end);
    const int points = sampling.points;
    // The abscissae are in output units and spacing turns them into cells, with a non-positive
    // spacing read as 1. For example, centre 0.3, spacing 0.5 and t 1 give u = 2.3 cells.
    const double spacing = view.spacing > kTiny ? view.spacing : 1.0;
    const double t_step = points > 1 ? (end - start) / (points - 1) : 0.0;
    for (int i = 0; i < points; ++i) {
        const double t = start + i * t_step;
        out.abscissae[i] = t;
        const double u = centre + t / spacing;
        const bool inside = std::fabs(u) <= H;
        // Ringing below zero in the band-limited line is cut to 0, and the edge is clamped to [0,
        // 1].
        out.line[i] = inside ? std::max(line.value(u) * inv_peak, 0.0) : 0.0;
        if (!sampling.with_edge) continue;
        out.edge[i] = u <= -H  ? 0.0
                      : u >= H ? 1.0
                               : std::clamp(line.integral(-H, u) * inv_whole, 0.0, 1.0);
    }
}

}  // namespace

int psf_section_curves(const PsfGridView& psf, const SectionSampling& sampling,
                       const SectionCurves& out) {
    double* const* grid = psf.cells;
    const int n = psf.n;
    const double spacing = psf.spacing;
    const int h = psf_window_half(n, psf.window);
    const bool x_section = sampling.axis != 0;
    try {
        PsfSpectrum own;
        const PsfSpectrum* spectrum = psf.spectrum;
        // A spectrum carried by the view is used as it is. Otherwise one is read at stride 1,
        // where only running out of memory stops the section. An aliased or dark image leaves it
        // empty and falls through to the cell sums.
        if (spectrum == nullptr) {
            const int r = own.read(grid, n);
            if (r == kMsgOutOfMemory) return kMsgOutOfMemory;
            spectrum = &own;
        }
        if (!spectrum->empty()) {
            exact_sections(*spectrum, psf, sampling, out);
            return 0;
        }
        // Samples that do not fix an image between them: the cells' own sums.
        std::vector<double> x(2 * h + 1), cells(2 * h + 1, 0.0);
        // Sums the window's 2h + 1 rows (for x) or columns (for y) about the grid centre n / 2.
        // Row indices grow downward, hence y = n / 2 - row. Abscissae are measured from the view's
        // x0 or y0 in cells, then scaled by spacing.
        for (int k = 0; k <= 2 * h; ++k) {
            if (x_section) {
                const int column = n / 2 - h + k;
                for (int r = n / 2 - h; r <= n / 2 + h; ++r) cells[k] += grid[r][column];
                x[k] = ((column - n / 2) - psf.x0) * spacing;
            } else {
                // Bottom row first, so that the abscissae increase.
                const int row = n / 2 + h - k;
                for (int c = n / 2 - h; c <= n / 2 + h; ++c) cells[k] += grid[row][c];
                x[k] = ((n / 2 - row) - psf.y0) * spacing;
            }
        }
        const double p = *std::max_element(cells.begin(), cells.end());
        if (out.peak != nullptr) *out.peak = p;
        return finish_curves(x, cells, p, spacing / 2.0, sampling, out);
    } catch (const std::bad_alloc&) {
        return -10;
    }
}

// The spot diagram is rebuilt only when its flag is clear. Arguments are the axis, the range ends,
// the point count (at least 1), the width, dz and the bin count, in that order.
int cmd_spot_sections() {
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        const int r = ensure_spot_diagram();
        if (r != 0) return r;
    }
    const int axis = arg_int(0);
    const int points = std::max(arg_int(3), 1);
    const double dz = arg_double(5);
    Curves c;
    if (!c.make(points)) return -10;
    double peak = 0.0;
    const int r = spot_section_curves(
        {.start = arg_double(1), .end = arg_double(2), .points = points, .axis = axis}, dz,
        arg_double(4), arg_int(6), c.out(&peak));
    if (r != 0) return r;
    const bool afocal = lens_data().afocal != 0;
    print_msg(-2189);
    text_out(axis != 0 ? "X\n" : "Y\n");
    warn_multiple_configurations();
    print_msg(afocal ? -2190 : -2191);
    text_newline();
    print_rows(c.x.data(), c.line.data(), c.edge.data(), points);
    // The defocus line is printed only for a nonzero dz on a focal system.
    if (std::fabs(dz) >= kTiny && !afocal) {
        print_msg(-2034);
        print_number_cell_eol(dz);
    }
    return 0;
}

int cmd_psf_sections() {
    const LensData& lens = lens_data();
    const int axis = arg_int(0);
    // Polychromatic needs argument 1 equal to 1 and at least two wavelengths.
    const bool polychromatic = arg_int(1) == 1 && lens.wavelength_count >= 2;
    const int grid_argument = arg_int(6);
    if (grid_argument >= 8192) return set_error_msg(-2381, 8191);
    const int n = fft_grid_size(grid_argument);
    int m = arg_int(7);
    // m is clamped to 1..n/2 when out of range. For example, n 256 with m 300 gives 128.
    if (m >= n) m = n / 2;
    if (m < 1) m = 1;
    const int window = arg_int(8);
    const int points = std::max(arg_int(5), 1);
    if (test_state_flag(kFlagReferenceRayCurrent) == 0) {
        const int r = set_object_point();
        if (r != 0) return r;
    }
    int number = arg_int(2);
    // An out-of-range number falls back to the reference ray's wavelength. That wavelength is
    // stored from 0, so 1 is added here and taken off again for compute.
    if (number <= 0 || number > lens.wavelength_count) number = reference_ray().ray.wavelength + 1;
    PsfImage image;
    if (const int r = image.compute(polychromatic, number - 1, n, m); r != 0) return r;
    const double spacing = image.spacing();
    double start = arg_double(3), end = arg_double(4);
    const int h = psf_window_half(n, window);
    // A zero range defaults to the window's ±h cells in output units.
    if (std::fabs(start) < kTiny && std::fabs(end) < kTiny) {
        start = -h * spacing;
        end = h * spacing;
    }
    if (start > end) std::swap(start, end);
    // The sections of the image the grid's samples fix, about its centroid.
    const PsfGridView view = image.view(window);
    Curves c;
    if (!c.make(points)) return -10;
    double peak = 0.0;
    const int r = psf_section_curves(
        view, {.start = start, .end = end, .points = points, .axis = axis}, c.out(&peak));
    if (r != 0) return r;
    print_msg(-2192);
    text_out(axis != 0 ? "X - " : "Y - ");
    if (polychromatic) {
        print_msg(-2165);
    } else {
        print_msg(-2171, number);
    }
    text_newline();
    warn_multiple_configurations();
    print_msg(lens.afocal ? -2190 : -2191);
    text_newline();
    print_rows(c.x.data(), c.line.data(), c.edge.data(), points);
    return 0;
}
