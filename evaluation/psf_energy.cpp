// Encircled and ensquared energy of a point-spread grid.
//
// The grid holds samples of an image that is band-limited: the pupil's m samples give an image
// whose spectrum ends at m cycles across the grid, and with m at most half the grid no
// frequency reaches the grid's own limit. The samples then fix the image between them as well
// (a sum of the grid's Fourier components), and the light inside a circle or a square is the
// integral of that sum: each component integrates in closed form, over a disk to a J1 kernel and
// over a rectangle to a product of two sinc-like kernels. So the energy needs no guess of how a
// cell's light lies within it, cannot fall as the size grows (the image is nowhere negative), and
// is as good on a coarse grid, where five cells hold most of the light, as on a fine one.
//
// The window's square bounds the light counted. A square about the point is cut by it to a
// rectangle, which integrates exactly all the way out. A circle is integrated exactly while it
// lies inside the window; beyond that (where only the faint outer light is left) and wherever
// the exact sums would cost too much, a cell's light is taken as even over the cell and shared
// among the rings by the part of the cell each one holds.
//
// A grid whose image aliases (more pupil samples than half the grid, or a grid not made by the
// transform) holds light on the lines of half the sampling frequency; its samples are read by
// that cell rule throughout.
#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <vector>

#include "evaluation/psf.h"
#include "numeric/fft.h"
#include "numeric/math_functions.h"
#include "numeric/plane_areas.h"

namespace {

using Complex = std::complex<double>;

constexpr double kTiny = 1e-40;
constexpr double kPi = 3.141592653589793;
// How far past the whole energy a row of the energy curve may land by rounding alone.
constexpr double kEnergyRounding = 1e-9;
// Components smaller than this part of the mean are the transform's rounding, not the image.
constexpr double kNegligible = 1e-13;
// A band-limited image holds nothing at half the sampling frequency: more than this part of
// the mean there means the grid aliases its image.
constexpr double kAliased = 1e-9;
// Sizes at which the exact curve is tabled, in units of the image's finest detail (a cell when
// the pupil samples are half the grid): close steps near the centre, where it bends most, wider
// ones beyond. Between them it is the cubic through the
// two values and their exact slopes; an error of the order of step^4 / 384 times the fourth
// derivative, below 1e-4 of the energy.
constexpr double kFineStep = 0.125;
constexpr double kFineReach = 8.0;
constexpr double kCoarseStep = 0.25;
// At most this many table points times terms of the sums: a grid with a very wide spectrum
// keeps the exact curve near the centre and takes the cell rule beyond.
constexpr double kExactWork = 4e6;
// Rings of the cell rule: quarter cells near the centre, whole cells beyond.
constexpr double kQuarterStep = 0.25;
constexpr double kQuarterReach = 8.0;

// The energy curve: sizes (radius or half-width in cells) with the energy inside them. The
// first `exact` points carry the curve's slope as well; between two of them the curve is the
// cubic through both values and slopes, elsewhere the straight line.
struct Curve {
    std::vector<double> size, energy, slope;
    int exact = 0;
    void add(double s, double e, double d) {
        size.push_back(s);
        energy.push_back(e);
        slope.push_back(d);
    }
};

// The image as its Fourier components about the grid's centre, x to the right and y upwards in
// cells: I(x, y) = sum of a(fx, fy) exp(2 pi i (fx x + fy y) / n) over |fx|, |fy| <= band.
struct Spectrum {
    int n = 0;
    int band = 0;
    std::vector<Complex> a;
    int side() const { return 2 * band + 1; }
    Complex at(int fx, int fy) const { return a[(fy + band) * side() + fx + band]; }
};

// The components of the grid's image. 0; 1 when the image aliases or holds no light, or the
// transform's memory cannot be had: the cell rule reads it then.
int image_spectrum(const PsfGridView& view, Spectrum& out) {
    const int n = view.n;
    if (n < 2 || (n & (n - 1)) != 0) return 1;
    std::vector<double> work;
    try {
        work.assign(2ULL * n * n, 0.0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            work[2ULL * (static_cast<std::size_t>(r) * n + c)] = view.cells[r][c];
    }
    if (fft_2d(work.data(), work.data(), n, n, 0) != 0) return 1;
    auto F = [&](int kr, int kc) {
        const std::size_t at = 2ULL * (static_cast<std::size_t>(kr) * n + kc);
        return Complex(work[at], work[at + 1]);
    };
    const double mean = std::abs(F(0, 0));
    if (!(mean > kTiny) || !std::isfinite(mean)) return 1;
    double nyquist = 0.0;
    for (int k = 0; k < n; ++k) nyquist += std::abs(F(n / 2, k)) + std::abs(F(k, n / 2));
    if (!(nyquist <= kAliased * mean)) return 1;
    // The transform's kernel is exp(+2 pi i j k / n): the sample at (c, r) is the sum of
    // F exp(-2 pi i (kc c + kr r) / n) / n^2, and with c = n/2 + x, r = n/2 - y each term is
    // F (-1)^(kc + kr) exp(2 pi i (-kc x + kr y) / n) / n^2.
    auto signed_index = [n](int k) { return k < n / 2 ? k : k - n; };
    int band = 0;
    for (int kr = 0; kr < n; ++kr) {
        if (kr == n / 2) continue;
        for (int kc = 0; kc < n; ++kc) {
            if (kc == n / 2 || std::abs(F(kr, kc)) <= kNegligible * mean) continue;
            band = std::max({band, std::abs(signed_index(kr)), std::abs(signed_index(kc))});
        }
    }
    out.n = n;
    out.band = band;
    try {
        out.a.assign(static_cast<std::size_t>(out.side()) * out.side(), Complex(0.0, 0.0));
    } catch (const std::bad_alloc&) {
        return 1;
    }
    const double scale = 1.0 / (static_cast<double>(n) * n);
    for (int fy = -band; fy <= band; ++fy) {
        for (int fx = -band; fx <= band; ++fx) {
            const int kr = (fy + n) % n, kc = (n - fx) % n;
            const Complex f = F(kr, kc);
            if (std::abs(f) <= kNegligible * mean) continue;
            const double sign = ((fx + fy) % 2 == 0) ? 1.0 : -1.0;
            out.a[(fy + band) * out.side() + fx + band] = f * (sign * scale);
        }
    }
    return 0;
}

// The table sizes of the exact curve up to `last`, at most `points` of them (the last one at
// the end of the reach they allow), the steps in units of the image's finest detail.
std::vector<double> exact_sizes(double last, double points, double detail) {
    std::vector<double> sizes;
    const double fine = kFineStep * detail, coarse = kCoarseStep * detail;
    for (double s = 0.0;; s = s < kFineReach * detail ? s + fine : s + coarse) {
        if (sizes.size() + 1 > points) break;
        if (s >= last) {
            sizes.push_back(last);
            break;
        }
        sizes.push_back(s);
    }
    return sizes;
}

// The light of the image inside circles about (x0, y0): the components gathered by their
// distance from the zero frequency, each integrating over a disk to R n J1(2 pi rho R) / rho
// (rho = |f| / n), pi R^2 for the mean.
class DiskSums {
public:
    DiskSums(const Spectrum& s, double x0, double y0) : n_(s.n) {
        const int b = s.band;
        std::vector<double> by_square(static_cast<std::size_t>(2 * b * b + 1), 0.0);
        const double w = 2.0 * kPi / n_;
        for (int fy = -b; fy <= b; ++fy) {
            for (int fx = -b; fx <= b; ++fx) {
                const Complex a = s.at(fx, fy);
                if (a == Complex(0.0, 0.0)) continue;
                const Complex turn = std::polar(1.0, w * (fx * x0 + fy * y0));
                by_square[static_cast<std::size_t>(fx * fx + fy * fy)] += (a * turn).real();
            }
        }
        for (std::size_t q = 0; q < by_square.size(); ++q) {
            if (by_square[q] == 0.0) continue;
            rho_.push_back(std::sqrt(static_cast<double>(q)));
            weight_.push_back(by_square[q]);
        }
    }
    std::size_t terms() const { return rho_.size(); }
    // The light inside radius R and its derivative.
    void at(double R, double& energy, double& slope) const {
        energy = slope = 0.0;
        const double w = 2.0 * kPi / n_;
        for (std::size_t k = 0; k < rho_.size(); ++k) {
            if (rho_[k] == 0.0) {
                energy += weight_[k] * kPi * R * R;
                slope += weight_[k] * 2.0 * kPi * R;
                continue;
            }
            const double z = w * rho_[k] * R;
            energy += weight_[k] * R * n_ * bessel_j1(z) / rho_[k];
            slope += weight_[k] * 2.0 * kPi * R * bessel_j0(z);
        }
    }

private:
    int n_;
    std::vector<double> rho_, weight_;
};

// The light of the image inside squares of half-width s about (x0, y0) cut by the window
// |x|, |y| <= H: a rectangle, whose integral is a product of one-dimensional integrals.
class SquareSums {
public:
    SquareSums(const Spectrum& s, double x0, double y0, double H)
        : s_(s),
          x0_(x0),
          y0_(y0),
          H_(H),
          fx_(s.side()),
          fdx_(s.side()),
          fy_(s.side()),
          fdy_(s.side()) {}
    double terms() const { return 2.0 * s_.side() * s_.side(); }
    void at(double half, double& energy, double& slope) const {
        integrals(x0_, half, fx_, fdx_);
        integrals(y0_, half, fy_, fdy_);
        const int b = s_.band;
        Complex e(0.0, 0.0), d(0.0, 0.0);
        for (int fy = -b; fy <= b; ++fy) {
            Complex g(0.0, 0.0), gd(0.0, 0.0);
            const Complex* row = &s_.a[(fy + b) * s_.side()];
            for (int k = 0; k < s_.side(); ++k) {
                g += row[k] * fx_[k];
                gd += row[k] * fdx_[k];
            }
            const int j = fy + b;
            e += fy_[j] * g;
            d += fdy_[j] * g + fy_[j] * gd;
        }
        energy = e.real();
        slope = d.real();
    }

private:
    // The integrals of exp(2 pi i f t / n) over [c - half, c + half] cut to [-H, H], and their
    // derivatives in half, for f = -band..band.
    void integrals(double c, double half, std::vector<Complex>& value,
                   std::vector<Complex>& rate) const {
        const double lo = std::max(c - half, -H_), hi = std::min(c + half, H_);
        const bool lo_moves = c - half > -H_, hi_moves = c + half < H_;
        const double w = 2.0 * kPi / s_.n;
        const int b = s_.band;
        for (int f = -b; f <= b; ++f) {
            Complex v(0.0, 0.0), r(0.0, 0.0);
            if (hi > lo) {
                const Complex at_hi = std::polar(1.0, w * f * hi);
                const Complex at_lo = std::polar(1.0, w * f * lo);
                v = f == 0 ? Complex(hi - lo, 0.0) : (at_hi - at_lo) / Complex(0.0, w * f);
                if (hi_moves) r += at_hi;
                if (lo_moves) r += at_lo;
            }
            value[f + b] = v;
            rate[f + b] = r;
        }
    }

    const Spectrum& s_;
    double x0_, y0_, H_;
    mutable std::vector<Complex> fx_, fdx_, fy_, fdy_;
};

// The cell rule: the light of every window cell taken as even over the cell and shared among
// rings of the given sizes (increasing) by the part of the cell each holds beyond the one
// inside it; what lies inside the first size is left out. added[i] is the light ring i adds.
void share_cells(const PsfGridView& view, int h, double x0, double y0, bool square,
                 const std::vector<double>& sizes, std::vector<double>& added) {
    const int n = view.n;
    const int count = static_cast<int>(sizes.size());
    added.assign(sizes.size(), 0.0);
    auto inside = [&](double x1, double x2, double y1, double y2, double s) {
        return square ? square_rectangle_area(x1, x2, y1, y2, s)
                      : disk_rectangle_area(x1, x2, y1, y2, s);
    };
    for (int row = n / 2 - h; row <= n / 2 + h; ++row) {
        for (int c = n / 2 - h; c <= n / 2 + h; ++c) {
            if (row < 0 || row >= n || c < 0 || c >= n) continue;
            const double v = std::max(view.cells[row][c], 0.0);
            if (v == 0.0) continue;
            const double dx = (c - n / 2) - x0, dy = (n / 2 - row) - y0;
            const double x1 = dx - 0.5, x2 = dx + 0.5, y1 = dy - 0.5, y2 = dy + 0.5;
            const double near_x = x1 > 0.0 ? x1 : (x2 < 0.0 ? -x2 : 0.0);
            const double near_y = y1 > 0.0 ? y1 : (y2 < 0.0 ? -y2 : 0.0);
            const double far_x = std::max(std::fabs(x1), std::fabs(x2));
            const double far_y = std::max(std::fabs(y1), std::fabs(y2));
            const double nearest = square ? std::max(near_x, near_y) : std::hypot(near_x, near_y);
            const double farthest = square ? std::max(far_x, far_y) : std::hypot(far_x, far_y);
            // Rings from the first that reaches into the cell to the first that holds it whole.
            const int first = static_cast<int>(
                std::lower_bound(sizes.begin(), sizes.end(), nearest) - sizes.begin());
            const int whole = static_cast<int>(
                std::lower_bound(sizes.begin(), sizes.end(), farthest) - sizes.begin());
            double held = 0.0;
            for (int i = first; i < whole && i < count; ++i) {
                const double part = std::min(inside(x1, x2, y1, y2, sizes[i]), 1.0);
                added[i] += v * (part - held);
                held = part;
            }
            if (whole < count) added[whole] += v * (1.0 - held);
        }
    }
}

// The slopes of the cubic on [a, b] bounded so that it never falls between the two values
// (the ratios of the slopes to the secant kept inside the circle of radius 3).
void monotone_slopes(double width, double ea, double eb, double& da, double& db) {
    da = std::max(da, 0.0);
    db = std::max(db, 0.0);
    const double secant = (eb - ea) / width;
    if (!(secant > 0.0)) {
        da = db = 0.0;
        return;
    }
    const double alpha = da / secant, beta = db / secant;
    const double r = alpha * alpha + beta * beta;
    if (r > 9.0) {
        const double t = 3.0 / std::sqrt(r);
        da = t * alpha * secant;
        db = t * beta * secant;
    }
}

double cubic_at(double a, double b, double ea, double eb, double da, double db, double s) {
    const double w = b - a, t = (s - a) / w;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * ea + (t3 - 2 * t2 + t) * w * da + (-2 * t3 + 3 * t2) * eb +
           (t3 - t2) * w * db;
}

// The curve's value at size s inside interval k (sizes k and k + 1).
double value_in(const Curve& c, int k, double s) {
    const double a = c.size[k], b = c.size[k + 1];
    const double ea = c.energy[k], eb = c.energy[k + 1];
    if (!(b > a)) return eb;
    if (k + 1 < c.exact) {
        double da = c.slope[k], db = c.slope[k + 1];
        monotone_slopes(b - a, ea, eb, da, db);
        return std::clamp(cubic_at(a, b, ea, eb, da, db, s), ea, eb);
    }
    return ea + (eb - ea) * (s - a) / (b - a);
}

// The size in interval k (sizes k and k + 1) where the curve reaches energy e.
double size_in(const Curve& c, int k, double e) {
    const double a = c.size[k], b = c.size[k + 1];
    const double ea = c.energy[k], eb = c.energy[k + 1];
    if (!(eb > ea)) return a;
    if (k + 1 >= c.exact) return a + (b - a) * (e - ea) / (eb - ea);
    // The cubic never falls here: halving the interval finds the crossing.
    double lo = a, hi = b;
    for (int i = 0; i < 60 && hi - lo > 1e-12 * (1.0 + b); ++i) {
        const double mid = 0.5 * (lo + hi);
        if (value_in(c, k, mid) < e) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

int energy_stats(const PsfGridView& view, double* values, double step, int count, int mode,
                 bool square) {
    const int n = view.n;
    double x0 = view.x0, y0 = view.y0;
    const int h = psf_window_half(n, view.window);
    if (!std::isfinite(x0) || !std::isfinite(y0) || std::fabs(x0) > n || std::fabs(y0) > n) {
        x0 = y0 = 0.0;
    }
    // The window's half side, and the size that holds it all: the farthest window corner from
    // the point (a circle), or the square reaching the window's farthest side.
    const double H = h + 0.5;
    const double ox = std::fabs(x0), oy = std::fabs(y0);
    const double reach = square ? H + std::max(ox, oy) : std::hypot(H + ox, H + oy);
    const double abscissa_scale = square ? 2.0 : 1.0;

    Curve curve;
    double start = 0.0;  // where the cell rule takes over
    try {
        Spectrum spectrum;
        const int read = image_spectrum(view, spectrum);
        if (read == 0) {
            // Exact as far as the circle stays inside the window (the square: all the way) and
            // the work allows.
            const double exact_reach = square ? reach : std::max(H - std::max(ox, oy), 0.0);
            // Half the image's shortest period, in cells: 1 where the pupil samples are half the
            // grid, more where they are fewer.
            const double detail = std::max(1.0, spectrum.n / (2.0 * std::max(spectrum.band, 1)));
            std::vector<double> sizes;
            auto table = [&](const auto& sums) {
                const double points =
                    std::max(kExactWork / std::max(1.0, double(sums.terms())), 2.0);
                sizes = exact_sizes(exact_reach, points, detail);
                for (const double s : sizes) {
                    double e = 0.0, d = 0.0;
                    sums.at(s, e, d);
                    curve.add(s, e, d);
                }
            };
            if (square) {
                table(SquareSums(spectrum, x0, y0, H));
            } else {
                table(DiskSums(spectrum, x0, y0));
            }
            curve.exact = static_cast<int>(curve.size.size());
            start = curve.size.back();
            // The exact light at size 0 is 0; rounding in the sums leaves no trace there.
            curve.energy[0] = 0.0;
        } else {
            curve.add(0.0, 0.0, 0.0);
        }
        if (start < reach) {
            std::vector<double> rings{start}, added;
            for (double s = start; s < reach;) {
                s = (read != 0 && s < kQuarterReach) ? s + kQuarterStep : s + 1.0;
                rings.push_back(std::min(s, reach));
            }
            share_cells(view, h, x0, y0, square, rings, added);
            double running = curve.energy.back();
            for (std::size_t i = 1; i < rings.size(); ++i) {
                running += added[i];
                curve.add(rings[i], running, 0.0);
            }
        }
    } catch (const std::bad_alloc&) {
        return -10;
    }
    // The whole window's light is the last sum; dividing by that very sum ends the curve at
    // exactly 1. A sampled image that aliases can dip below zero between its samples: the curve
    // keeps the most it has reached.
    const int last = static_cast<int>(curve.size.size()) - 1;
    const double total = curve.energy[last];
    const double scale = total >= kTiny ? 1.0 / total : 1.0;
    for (int k = 0; k <= last; ++k) {
        curve.energy[k] *= scale;
        curve.slope[k] *= scale;
        if (k > 0) curve.energy[k] = std::max(curve.energy[k], curve.energy[k - 1]);
    }
    if (total >= kTiny) curve.energy[last] = 1.0;

    if (mode == 0) {
        for (int i = 0; i < count; ++i) {
            const double s = i * step / abscissa_scale;
            double v = 1.0;
            if (s <= curve.size[last]) {
                const int k = static_cast<int>(
                    std::upper_bound(curve.size.begin(), curve.size.end(), s) - curve.size.begin());
                v = k == 0     ? curve.energy[0]
                    : k > last ? curve.energy[last]
                               : value_in(curve, k - 1, s);
            }
            values[i] = v;
        }
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        double e = i * step;
        // A row that lands a rounding error past the whole energy still asks for all of it.
        if (e > curve.energy[last] && e - curve.energy[last] <= kEnergyRounding) {
            e = curve.energy[last];
        }
        double v = 0.0;
        if (e <= curve.energy[last]) {
            int k = 0;
            while (k < last && e > curve.energy[k]) ++k;
            v = k == 0 ? curve.size[0] : size_in(curve, k - 1, e);
            // The last ring reaches past the farthest cell; no light lies beyond that cell.
            v = std::min(v, reach) * abscissa_scale;
        }
        values[i] = v;
    }
    return 0;
}

}  // namespace

int psf_width_stats(const PsfGridView& grid, double* values, double step, int count, int mode) {
    return energy_stats(grid, values, step, count, mode, false);
}

int psf_energy_stats(const PsfGridView& grid, double* values, double step, int count, int mode) {
    return energy_stats(grid, values, step, count, mode, true);
}
