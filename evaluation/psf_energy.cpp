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
// rectangle, which integrates exactly all the way out: within each stretch of sizes where the
// same sides of the square are cut, the products of the kernels gather into one sum of
// exponentials of the size, so each size costs a sum over the frequencies of one axis rather
// than over the whole spectrum. A circle is integrated exactly while it lies inside the window;
// beyond that (where only the faint outer light is left) and wherever the exact sums would cost
// too much, a cell's light is taken as even over the cell and shared among the rings by the part
// of the cell each one holds.
//
// A grid whose image aliases (more pupil samples than half the grid, or a grid not made by the
// transform) holds light on the lines of half the sampling frequency; its samples are read by
// that cell rule throughout. The commands compute such an image on a grid twice as fine instead
// (PsfImage).
#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <vector>

#include "evaluation/psf.h"
#include "evaluation/psf_spectrum.h"
#include "numeric/constants.h"
#include "numeric/fft.h"
#include "numeric/math_functions.h"
#include "numeric/memory.h"
#include "numeric/plane_areas.h"

namespace {

using Complex = std::complex<double>;

// How far past the whole energy a row of the energy curve may land by rounding alone.
constexpr double kEnergyRounding = 1e-9;
// Sizes at which the exact curve is tabled, in units of the image's finest detail (a cell when
// the pupil samples are half the grid): close steps near the centre, where it bends most, wider
// ones beyond. Between them it is the cubic through the
// two values and their exact slopes; an error of the order of step^4 / 384 times the fourth
// derivative, below 1e-4 of the energy.
constexpr double kFineStep = 0.125;
constexpr double kFineReach = 8.0;
constexpr double kCoarseStep = 0.25;
// At most this many table points times terms of the sums (a Bessel pair for a circle, a complex
// product for a square): a grid with a very wide spectrum sums the circle's bands of distances
// (some sixty cells out on the largest grid) and takes the cell rule beyond, where only
// the faint outer light is left. A square's terms are cheap enough for the whole window on
// every grid (4096 cells and 2048 pupil samples need 8 10^7).
constexpr double kExactWork = 4e6;
// The spread of 2 pi rho R across a band of distances of the circle's sums (DiskSums).
constexpr double kBandTurn = 0.02;
constexpr double kSquareWork = 1e8;
// Rings of the cell rule: quarter cells for the first eight cells it covers, whole cells beyond.
constexpr double kQuarterStep = 0.25;
constexpr double kQuarterReach = 8.0;
// The finer cells of the cell rule for an image the samples fix: at most this many across the
// finer grid, and each image cell split at most this many times each way.
constexpr int kFinerCells = 512;
constexpr int kFinerMost = 8;

using Spectrum = PsfSpectrum;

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
//
// A wide spectrum has so many distances (a million on the largest grids) that within the work
// the sums would reach only a cell or two out, leaving the cell rule where the curve still bends
// most (1.3 % off on grid 2048 with 1024 pupil samples). There the components are gathered into
// narrow bands of distance instead, each summed with its weight and first moment about the band's
// middle, so that a band stands for its components to first order in the spread of 2 pi rho R
// across it; its width keeps that spread below kBandTurn for every radius up to the reach the
// bands are made for.
class DiskSums {
public:
    // band_width 0: every distance a term of its own.
    DiskSums(const Spectrum& s, double x0, double y0, double band_width = 0.0)
        : n_(s.n()), band_(band_width) {
        const int b = s.band();
        const double w = 2.0 * kPi / n_;
        // Each component's turn to the point is the product of its two axes' turns. The
        // image is real: a component and its opposite, the conjugate, add the same to every
        // sum, so the half of the spectrum up to the zero frequency is read, twice.
        std::vector<Complex> tx(static_cast<std::size_t>(2 * b + 1)), ty(tx.size());
        for (int f = -b; f <= b; ++f) {
            tx[static_cast<std::size_t>(f + b)] = std::polar(1.0, w * f * x0);
            ty[static_cast<std::size_t>(f + b)] = std::polar(1.0, w * f * y0);
        }
        const auto part = [&](int fx, int fy) {
            const Complex a = s.at(fx, fy);
            if (a == Complex(0.0, 0.0)) return 0.0;
            const double v =
                (a * (tx[static_cast<std::size_t>(fx + b)] * ty[static_cast<std::size_t>(fy + b)]))
                    .real();
            return fx == 0 && fy == 0 ? v : 2.0 * v;
        };
        if (band_ > 0.0) {
            const double top = std::sqrt(2.0) * b;
            const std::size_t bands = static_cast<std::size_t>(top / band_) + 2;
            std::vector<double> weight(bands, 0.0), moment(bands, 0.0);
            for (int fy = -b; fy <= 0; ++fy) {
                for (int fx = -b; fx <= (fy == 0 ? 0 : b); ++fx) {
                    const double v = part(fx, fy);
                    if (v == 0.0) continue;
                    if (fx == 0 && fy == 0) {
                        mean_ += v;
                        continue;
                    }
                    const double rho = std::sqrt(static_cast<double>(fx * fx + fy * fy));
                    const std::size_t k = static_cast<std::size_t>(rho / band_);
                    weight[k] += v;
                    moment[k] += v * (rho - (k + 0.5) * band_);
                }
            }
            for (std::size_t k = 0; k < bands; ++k) {
                if (weight[k] == 0.0 && moment[k] == 0.0) continue;
                rho_.push_back((k + 0.5) * band_);
                weight_.push_back(weight[k]);
                moment_.push_back(moment[k]);
            }
            divide();
            return;
        }
        std::vector<double> by_square(static_cast<std::size_t>(2 * b * b + 1), 0.0);
        for (int fy = -b; fy <= 0; ++fy) {
            for (int fx = -b; fx <= (fy == 0 ? 0 : b); ++fx) {
                by_square[static_cast<std::size_t>(fx * fx + fy * fy)] += part(fx, fy);
            }
        }
        mean_ = by_square[0];
        for (std::size_t q = 1; q < by_square.size(); ++q) {
            if (by_square[q] == 0.0) continue;
            rho_.push_back(std::sqrt(static_cast<double>(q)));
            weight_.push_back(by_square[q]);
        }
        divide();
    }
    // The distances of the spectrum: what a sum costs, without bands.
    static std::size_t distances(const Spectrum& s) {
        const int b = s.band();
        std::vector<char> seen(static_cast<std::size_t>(2 * b * b + 1), 0);
        std::size_t count = 0;
        for (int fy = -b; fy <= b; ++fy) {
            for (int fx = -b; fx <= b; ++fx) {
                char& c = seen[static_cast<std::size_t>(fx * fx + fy * fy)];
                if (c == 0 && s.at(fx, fy) != Complex(0.0, 0.0)) {
                    c = 1;
                    ++count;
                }
            }
        }
        return count;
    }
    // The width of the bands that keep 2 pi rho R within kBandTurn across each, up to radius
    // reach, and how many of them the spectrum's band needs.
    static double band_width_for(const Spectrum& s, double reach) {
        return kBandTurn * s.n() / (2.0 * kPi * std::max(reach, 1.0));
    }
    static double bands_for(const Spectrum& s, double reach) {
        return std::sqrt(2.0) * s.band() / band_width_for(s, reach) + 2.0;
    }
    std::size_t terms() const { return rho_.size() + 1; }
    // A circle inside the window bends nowhere.
    std::vector<double> kinks() const { return {}; }
    void at(double R, double& energy, double& slope, bool /*below*/) const { at(R, energy, slope); }
    // The light inside radius R and its derivative.
    void at(double R, double& energy, double& slope) const {
        energy = mean_ * kPi * R * R;
        slope = mean_ * 2.0 * kPi * R;
        const double w = 2.0 * kPi / n_;
        // The factors of each term that do not change with k, taken out of the sums.
        const double e_scale = R * n_, s_scale = 2.0 * kPi * R, wR = w * R;
        double e = 0.0, s = 0.0;
        for (std::size_t k = 0; k < rho_.size(); ++k) {
            const double z = w * rho_[k] * R;
            double j0 = 0.0, j1 = 0.0;
            bessel_j0_j1(z, j0, j1);
            e += weight_over_[k] * j1;
            s += weight_[k] * j0;
            if (band_ > 0.0) {
                // The first moment times the derivatives in rho.
                e += moment_over_[k] * (z * j0 - 2.0 * j1);
                s -= moment_[k] * wR * j1;
            }
        }
        energy += e * e_scale;
        slope += s * s_scale;
    }

private:
    int n_;
    double band_ = 0.0;
    double mean_ = 0.0;
    std::vector<double> rho_, weight_, moment_;
    // The weights over rho and the moments over rho^2, as the energy takes them.
    std::vector<double> weight_over_, moment_over_;
    void divide() {
        weight_over_.resize(rho_.size());
        moment_over_.resize(moment_.size());
        for (std::size_t k = 0; k < rho_.size(); ++k) {
            weight_over_[k] = weight_[k] / rho_[k];
            if (k < moment_.size()) moment_over_[k] = moment_[k] / (rho_[k] * rho_[k]);
        }
    }
};

// The light of the image inside squares of half-width s about (x0, y0) cut by the window
// |x|, |y| <= H: a rectangle, whose integral is a product of one-dimensional integrals. Along
// an axis with centre u the integral of exp(i w f t) over the cut interval is, with z =
// exp(i w s), P z^f + M z^-f + K for f != 0 (P from the upper end while it moves with s, M from
// the lower one, K from the ends the window holds fixed) and sigma s + kappa for f = 0. The
// products over all components gather, for each stretch of sizes with the same moving ends,
// into sum C_k z^k + s sum D_k z^k + e2 s^2.
class SquareSums {
public:
    SquareSums(const Spectrum& s, double x0, double y0, double H)
        : band_(s.band()), w_(2.0 * kPi / s.n()) {
        // Where a side of the square reaches the window: the near side, then the far one.
        std::vector<double> from{0.0, H - std::fabs(x0), H + std::fabs(x0), H - std::fabs(y0),
                                 H + std::fabs(y0)};
        std::sort(from.begin(), from.end());
        from.erase(std::unique(from.begin(), from.end()), from.end());
        for (std::size_t k = 0; k < from.size(); ++k) {
            if (from[k] < 0.0) continue;
            // Which ends move is read in the middle of the stretch (past the last breakpoint,
            // none do).
            const double probe =
                k + 1 < from.size() ? 0.5 * (from[k] + from[k + 1]) : from[k] + 1.0;
            stretches_.push_back(gather(s, x0, y0, H, probe));
            stretches_.back().from = from[k];
        }
    }
    double terms() const { return 4.0 * band_ + 1.0; }
    // The sizes where a side of the square meets the window: the curve bends there.
    std::vector<double> kinks() const {
        std::vector<double> out;
        for (const Stretch& st : stretches_) {
            if (st.from > 0.0) out.push_back(st.from);
        }
        return out;
    }
    // The light inside the square and its derivative; at a kink, from below (the stretch that
    // ends there) or from above.
    void at(double half, double& energy, double& slope, bool below = false) const {
        std::size_t k = 0;
        while (k + 1 < stretches_.size() &&
               (below ? stretches_[k + 1].from < half : stretches_[k + 1].from <= half)) {
            ++k;
        }
        const Stretch& st = stretches_[k];
        const int b2 = 2 * band_;
        double c = 0.0, cd = 0.0, d = 0.0, dd = 0.0;
        const Complex z = std::polar(1.0, w_ * half);
        Complex up(1.0, 0.0);
        for (int j = 0; j <= b2; ++j) {
            // Powers of z by products, set afresh now and then so that rounding does not pile up.
            if (j % kFreshPower == 0) up = std::polar(1.0, w_ * j * half);
            const Complex down = std::conj(up);
            const double wj = w_ * j;
            const Complex cp = st.C[b2 + j] * up, cm = st.C[b2 - j] * down;
            c += cp.real() + (j > 0 ? cm.real() : 0.0);
            cd += wj * (-cp.imag() + (j > 0 ? cm.imag() : 0.0));
            if (j <= band_) {
                const Complex dp = st.D[band_ + j] * up, dm = st.D[band_ - j] * down;
                d += dp.real() + (j > 0 ? dm.real() : 0.0);
                dd += wj * (-dp.imag() + (j > 0 ? dm.imag() : 0.0));
            }
            up *= z;
        }
        energy = c + half * d + st.e2 * half * half;
        slope = cd + d + half * dd + 2.0 * st.e2 * half;
    }

private:
    static constexpr int kFreshPower = 64;
    struct Stretch {
        double from = 0.0;
        std::vector<Complex> C, D;  // C_k at 2 band + k, D_k at band + k
        double e2 = 0.0;
    };
    // The integrals along one axis as functions of the half-width, in a stretch where the upper
    // and lower ends move (or are held by the window) as at the half-width probe.
    struct Axis {
        std::vector<Complex> P, M, K;  // at band + f
        double sigma = 0.0, kappa = 0.0;
    };
    Axis axis(double u, double H, double probe) const {
        Axis a;
        const int side = 2 * band_ + 1;
        a.P.assign(side, Complex(0.0, 0.0));
        a.M = a.P;
        a.K = a.P;
        const bool hi_moves = u + probe<H, lo_moves = u - probe> - H;
        a.sigma = (hi_moves ? 1.0 : 0.0) + (lo_moves ? 1.0 : 0.0);
        a.kappa = (hi_moves ? u : H) - (lo_moves ? u : -H);
        for (int f = -band_; f <= band_; ++f) {
            if (f == 0) continue;
            const Complex inv = 1.0 / Complex(0.0, w_ * f);
            const Complex at_u = std::polar(1.0, w_ * f * u) * inv;
            if (hi_moves) {
                a.P[band_ + f] = at_u;
            } else {
                a.K[band_ + f] += std::polar(1.0, w_ * f * H) * inv;
            }
            if (lo_moves) {
                a.M[band_ + f] = -at_u;
            } else {
                a.K[band_ + f] -= std::polar(1.0, -w_ * f * H) * inv;
            }
        }
        return a;
    }
    Stretch gather(const Spectrum& s, double x0, double y0, double H, double probe) const {
        const int b = band_, b2 = 2 * b;
        Stretch st;
        st.C.assign(2 * b2 + 1, Complex(0.0, 0.0));
        st.D.assign(2 * b + 1, Complex(0.0, 0.0));
        const Axis X = axis(x0, H, probe), Y = axis(y0, H, probe);
        Complex e2(0.0, 0.0);
        for (int fy = -b; fy <= b; ++fy) {
            const Complex py = Y.P[b + fy], my = Y.M[b + fy], ky = Y.K[b + fy];
            for (int fx = -b; fx <= b; ++fx) {
                const Complex a = s.at(fx, fy);
                if (a == Complex(0.0, 0.0)) continue;
                const Complex px = X.P[b + fx], mx = X.M[b + fx], kx = X.K[b + fx];
                if (fx != 0 && fy != 0) {
                    st.C[b2 + fx + fy] += a * px * py;
                    st.C[b2 + fx - fy] += a * px * my;
                    st.C[b2 - fx + fy] += a * mx * py;
                    st.C[b2 - fx - fy] += a * mx * my;
                    st.C[b2 + fx] += a * px * ky;
                    st.C[b2 - fx] += a * mx * ky;
                    st.C[b2 + fy] += a * kx * py;
                    st.C[b2 - fy] += a * kx * my;
                    st.C[b2] += a * kx * ky;
                } else if (fy != 0) {
                    st.D[b + fy] += a * X.sigma * py;
                    st.D[b - fy] += a * X.sigma * my;
                    st.D[b] += a * X.sigma * ky;
                    st.C[b2 + fy] += a * X.kappa * py;
                    st.C[b2 - fy] += a * X.kappa * my;
                    st.C[b2] += a * X.kappa * ky;
                } else if (fx != 0) {
                    st.D[b + fx] += a * Y.sigma * px;
                    st.D[b - fx] += a * Y.sigma * mx;
                    st.D[b] += a * Y.sigma * kx;
                    st.C[b2 + fx] += a * Y.kappa * px;
                    st.C[b2 - fx] += a * Y.kappa * mx;
                    st.C[b2] += a * Y.kappa * kx;
                } else {
                    e2 += a * (X.sigma * Y.sigma);
                    st.D[b] += a * (X.sigma * Y.kappa + X.kappa * Y.sigma);
                    st.C[b2] += a * (X.kappa * Y.kappa);
                }
            }
        }
        st.e2 = e2.real();
        return st;
    }

    int band_;
    double w_;
    std::vector<Stretch> stretches_;
};

// The first of the sizes (increasing) not below `value`, as a binary search finds it, walked to
// from `hint` (which it becomes): the cell rule asks this of neighbouring cells, whose rings lie
// a few apart, and a binary search of every cell's two sizes took most of its time.
int ring_from(const std::vector<double>& sizes, double value, int& hint) {
    int k = hint;
    while (k > 0 && !(sizes[k - 1] < value)) --k;
    const int count = static_cast<int>(sizes.size());
    while (k < count && sizes[k] < value) ++k;
    hint = k;
    return k;
}

// The cell rule: the light of every window cell taken as even over the cell and shared among
// rings of the given sizes (increasing) by the part of the cell each holds beyond the one
// inside it; what lies inside the first size is left out. added[i] is the light ring i adds.
// Cells that reach past the window's half side H (on a grid finer than the window's cells)
// count only with their part inside it.
void share_cells(const PsfGridView& view, int h, double H, double x0, double y0, bool square,
                 const std::vector<double>& sizes, std::vector<double>& added) {
    const int n = view.n;
    const int count = static_cast<int>(sizes.size());
    const bool cut = H < h + 0.5;
    added.assign(sizes.size(), 0.0);
    // Where each circle meets the current row's band of cells, reckoned once for the row: every
    // cell of the row that lies on one side of both axes takes them from here.
    std::vector<DiskBandRoots> roots(square ? 0 : sizes.size());
    std::vector<int> roots_row(roots.size(), -1);
    int band_row = -1;
    double band_y1 = 0.0, band_y2 = 0.0;
    auto inside = [&](double x1, double x2, double y1, double y2, double s, int i) {
        if (square) return square_rectangle_area(x1, x2, y1, y2, s);
        if (band_row < 0 || !(s > 0.0) || (x1 < 0.0 && x2 > 0.0)) {
            return disk_rectangle_area(x1, x2, y1, y2, s);
        }
        if (roots_row[i] != band_row) {
            roots[i] = DiskBandRoots(band_y1, band_y2, s);
            roots_row[i] = band_row;
        }
        return x1 >= 0.0 ? disk_band_area(x1, x2, band_y1, band_y2, s, roots[i])
                         : disk_band_area(-x2, -x1, band_y1, band_y2, s, roots[i]);
    };
    // Cells the first size holds whole add to no ring: each row passes over those it holds,
    // reckoned a little short of its edge so that a cell on it is shared out as ever (a cell cut
    // by the window only holds less).
    const double first_size = sizes.empty() ? 0.0 : sizes[0];
    constexpr double kSkipMargin = 1e-9;
    // A cell's rings lie next to its neighbour's: each search starts from the ring found last,
    // a row's first cell from the rings of the row above's first.
    int first_hint = 0, whole_hint = 0, row_first = 0, row_whole = 0;
    for (int row = n / 2 - h; row <= n / 2 + h; ++row) {
        first_hint = row_first;
        whole_hint = row_whole;
        bool row_started = false;
        const double far_row = std::fabs((n / 2 - row) - y0) + 0.5;
        double reach = -1.0;
        if (far_row < first_size) {
            reach = square ? first_size - 0.5
                           : std::sqrt(first_size * first_size - far_row * far_row) - 0.5;
            reach -= kSkipMargin;
        }
        const int held_from = reach >= 0.0 ? static_cast<int>(std::ceil(n / 2 + x0 - reach)) : 1;
        const int held_to = reach >= 0.0 ? static_cast<int>(std::floor(n / 2 + x0 + reach)) : 0;
        for (int c = n / 2 - h; c <= n / 2 + h; ++c) {
            if (c >= held_from && c <= held_to) c = held_to + 1;
            if (c > n / 2 + h) break;
            if (row < 0 || row >= n || c < 0 || c >= n) continue;
            const double v = std::max(view.cells[row][c], 0.0);
            if (v == 0.0) continue;
            const double dx = (c - n / 2) - x0, dy = (n / 2 - row) - y0;
            double x1 = dx - 0.5, x2 = dx + 0.5, y1 = dy - 0.5, y2 = dy + 0.5;
            double area = 1.0;
            if (cut) {
                x1 = std::max(x1, -H - x0);
                x2 = std::min(x2, H - x0);
                y1 = std::max(y1, -H - y0);
                y2 = std::min(y2, H - y0);
                if (!(x2 > x1) || !(y2 > y1)) continue;
                area = (x2 - x1) * (y2 - y1);
            }
            // The row's band, mirrored above the axis, when the row lies on one side of it.
            band_row = -1;
            if (!square && !(y1 < 0.0 && y2 > 0.0)) {
                band_row = row;
                band_y1 = y1 >= 0.0 ? y1 : -y2;
                band_y2 = y1 >= 0.0 ? y2 : -y1;
            }
            const double near_x = x1 > 0.0 ? x1 : (x2 < 0.0 ? -x2 : 0.0);
            const double near_y = y1 > 0.0 ? y1 : (y2 < 0.0 ? -y2 : 0.0);
            const double far_x = std::max(std::fabs(x1), std::fabs(x2));
            const double far_y = std::max(std::fabs(y1), std::fabs(y2));
            // Cells a few thousand across at most: no square here comes near the range's ends.
            const double nearest =
                square ? std::max(near_x, near_y) : std::sqrt(near_x * near_x + near_y * near_y);
            const double farthest =
                square ? std::max(far_x, far_y) : std::sqrt(far_x * far_x + far_y * far_y);
            // Rings from the first that reaches into the cell to the first that holds it whole.
            const int first = ring_from(sizes, nearest, first_hint);
            const int whole = ring_from(sizes, farthest, whole_hint);
            if (!row_started) {
                row_first = first;
                row_whole = whole;
                row_started = true;
            }
            double held = 0.0;
            for (int i = first; i < whole && i < count; ++i) {
                const double part = std::min(inside(x1, x2, y1, y2, sizes[i], i), area);
                added[i] += v * (part - held);
                held = part;
            }
            if (whole < count) added[whole] += v * (area - held);
        }
    }
}

// The band-limited image on a grid k times finer than its own, over the same period (its
// cells 1/k of the image's, the centre cell n k / 2), row 0 the top, as the cell rule reads a
// grid: every finer sample the image itself there. Null without memory for it.
double** finer_samples(const Spectrum& s, int k) {
    const int N = s.n() * k, b = s.band();
    std::vector<double> work;
    try {
        work.assign(2ULL * N * N, 0.0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const auto at = [N](int r, int c) {
        return 2ULL *
               (static_cast<std::size_t>((r + N) % N) * N + static_cast<std::size_t>((c + N) % N));
    };
    for (int fy = -b; fy <= b; ++fy) {
        for (int fx = -b; fx <= b; ++fx) {
            const Complex a = s.at(fx, fy);
            work[at(fy, fx)] = a.real();
            work[at(fy, fx) + 1] = a.imag();
        }
    }
    // The kernel exp(+2 pi i j k / N) sums the components at x = p / k, y = q / k (cells).
    if (fft_2d(work.data(), work.data(), N, N, 0) != 0) return nullptr;
    double** rows = alloc_matrix_of<double>(N, N);
    if (rows == nullptr) return nullptr;
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) rows[r][c] = work[at(N / 2 - r, c - N / 2)];
    }
    return rows;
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

}  // namespace

double PsfEnergyProfile::value_in(int k, double s) const {
    const double a = size_[k], b = size_[k + 1];
    const double ea = energy_[k], eb = energy_[k + 1];
    if (!(b > a)) return eb;
    if (k + 1 < exact_) {
        double da = slope_[k], db = slope_[k + 1];
        monotone_slopes(b - a, ea, eb, da, db);
        return std::clamp(cubic_at(a, b, ea, eb, da, db, s), ea, eb);
    }
    return ea + (eb - ea) * (s - a) / (b - a);
}

double PsfEnergyProfile::size_in(int k, double e) const {
    const double a = size_[k], b = size_[k + 1];
    const double ea = energy_[k], eb = energy_[k + 1];
    if (!(eb > ea)) return a;
    if (k + 1 >= exact_) return a + (b - a) * (e - ea) / (eb - ea);
    // The cubic never falls here: halving the interval finds the crossing.
    double lo = a, hi = b;
    for (int i = 0; i < 60 && hi - lo > 1e-12 * (1.0 + b); ++i) {
        const double mid = 0.5 * (lo + hi);
        if (value_in(k, mid) < e) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

void PsfEnergyProfile::add(double size, double energy, double slope) {
    size_.push_back(size);
    energy_.push_back(energy);
    slope_.push_back(slope);
}

void PsfEnergyProfile::exact_curve(const PsfSpectrum& spectrum, bool square, double H, double x0,
                                   double y0) {
    const double ox = std::fabs(x0), oy = std::fabs(y0);
    // Exact as far as the circle stays inside the window (the square: all the way) and the work
    // allows.
    const double exact_reach = square ? reach_ : std::max(H - std::max(ox, oy), 0.0);
    // Half the image's shortest period, in cells: 1 where the pupil samples are half the grid,
    // more where they are fewer.
    const double detail = std::max(1.0, spectrum.n() / (2.0 * std::max(spectrum.band(), 1)));
    auto table = [&](const auto& sums, double work, double reach) {
        const double points = std::max(work / std::max(1.0, double(sums.terms())), 2.0);
        std::vector<double> sizes = exact_sizes(reach, points, detail);
        std::vector<double> kinks;
        for (const double k : sums.kinks()) {
            if (k <= sizes.back()) kinks.push_back(k);
        }
        sizes.insert(sizes.end(), kinks.begin(), kinks.end());
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        // A kink is tabled twice, with the slope from below and from above, so that no cubic
        // spans it (at the end of the table, from below only).
        for (const double s : sizes) {
            double e = 0.0, d = 0.0;
            const bool kink = std::find(kinks.begin(), kinks.end(), s) != kinks.end();
            if (kink) {
                sums.at(s, e, d, true);
                add(s, e, d);
                if (s == sizes.back()) continue;
            }
            sums.at(s, e, d, false);
            add(s, e, d);
        }
    };
    if (square) {
        table(SquareSums(spectrum, x0, y0, H), kSquareWork, exact_reach);
    } else {
        // How far each distance on its own reaches within the work, and how far bands of
        // distances do: the one that reaches farther is tabled.
        const auto sizes_to = [&](double r) {
            return static_cast<double>(exact_sizes(r, 1e18, detail).size());
        };
        const double own = static_cast<double>(DiskSums::distances(spectrum));
        const std::vector<double> own_sizes =
            exact_sizes(exact_reach, std::max(kExactWork / own, 2.0), detail);
        const double own_reach = own_sizes.back();
        double banded = exact_reach;
        while (banded > own_reach &&
               DiskSums::bands_for(spectrum, banded) * sizes_to(banded) > kExactWork) {
            banded *= 0.9;
        }
        if (banded > own_reach) {
            table(DiskSums(spectrum, x0, y0, DiskSums::band_width_for(spectrum, banded)), 1e18,
                  banded);
        } else {
            table(DiskSums(spectrum, x0, y0), kExactWork, exact_reach);
        }
    }
    exact_ = static_cast<int>(size_.size());
    // The exact light at size 0 is 0; rounding in the sums leaves no trace there.
    energy_[0] = 0.0;
}

void PsfEnergyProfile::outer_rings(const PsfGridView& view, const PsfSpectrum* spectrum,
                                   bool square, double H, double x0, double y0, double whole) {
    const double start = size_.back();
    const int h = psf_window_half(view.n, view.window);
    // The image the samples fix, read on cells a few times finer where it costs little: even
    // over a whole cell, the light of the corners' cells was shared out 0.002 of the window
    // wrong on grid 16 with a window of 7 cells. Its rings are a finer cell apart.
    const int k = spectrum != nullptr ? std::clamp(kFinerCells / spectrum->n(), 1, kFinerMost) : 1;
    double** finer = k > 1 ? finer_samples(*spectrum, k) : nullptr;
    std::vector<double> rings{start}, added;
    for (double s = start; s < reach_;) {
        if (finer != nullptr) {
            s += 1.0 / k;
        } else {
            s = (s < start + kQuarterReach) ? s + kQuarterStep : s + 1.0;
        }
        rings.push_back(std::min(s, reach_));
    }
    if (finer != nullptr) {
        PsfGridView fine = view;
        fine.cells = finer;
        fine.n = spectrum->n() * k;
        std::vector<double> scaled(rings);
        for (double& r : scaled) r *= k;
        const int fh = static_cast<int>(std::ceil(H * k - 0.5));
        share_cells(fine, fh, H * k, x0 * k, y0 * k, square, scaled, added);
        free_matrix_of(finer);
    } else {
        share_cells(view, h, H, x0, y0, square, rings, added);
    }
    double running = energy_.back();
    double share = 1.0;
    if (whole >= 0.0) {
        double shared = 0.0;
        for (std::size_t i = 1; i < added.size(); ++i) shared += added[i];
        const double rest = std::max(whole - running, 0.0);
        if (shared > kTiny) {
            share = rest / shared;
        } else {
            // No sample lit beyond the exact circle: what is left lies in the corners.
            added.back() = rest;
        }
    }
    for (std::size_t i = 1; i < rings.size(); ++i) {
        running += added[i] * share;
        add(rings[i], running, 0.0);
    }
}

int PsfEnergyProfile::build(const PsfGridView& view, bool square) {
    size_.clear();
    energy_.clear();
    slope_.clear();
    exact_ = 0;
    const int h = psf_window_half(view.n, view.window);
    // The window's half side, and the size that holds it all: the farthest window corner from
    // the point (a circle), or the square reaching the window's farthest side.
    const double H = view.half_side > 0.0 ? view.half_side : h + 0.5;
    double x0 = view.x0, y0 = view.y0;
    if (!(std::fabs(x0) < H) || !(std::fabs(y0) < H)) x0 = y0 = 0.0;
    const double ox = std::fabs(x0), oy = std::fabs(y0);
    reach_ = square ? H + std::max(ox, oy) : std::hypot(H + ox, H + oy);
    abscissa_scale_ = square ? 2.0 : 1.0;
    try {
        // The image's components as the caller read them, or read here; without them (an
        // image that aliases, or no memory for the transform) the cell rule throughout.
        Spectrum own;
        const Spectrum* spectrum = view.spectrum;
        if (spectrum == nullptr && own.read(view.cells, view.n) == 0) spectrum = &own;
        if (spectrum != nullptr && spectrum->empty()) spectrum = nullptr;
        // The light of the whole window, when the image's components give it: the cell rule then
        // only shares out what the exact curve leaves, and the curve ends at the window's own
        // light.
        double whole = -1.0;
        if (spectrum != nullptr) {
            exact_curve(*spectrum, square, H, x0, y0);
            // Taken as even over each cell, the light beyond the exact circle was 0.6 % of the
            // window too much on grid 16 with a window of 7 cells: every circle inside it then
            // held that much too little.
            if (size_.back() < reach_) whole = spectrum->across_x(H).integral(-H, H);
        } else {
            add(0.0, 0.0, 0.0);
        }
        if (size_.back() < reach_) outer_rings(view, spectrum, square, H, x0, y0, whole);
    } catch (const std::bad_alloc&) {
        size_.clear();
        energy_.clear();
        slope_.clear();
        exact_ = 0;
        return -10;
    }
    // The whole window's light is the last sum; dividing by that very sum ends the curve at
    // exactly 1. A sampled image that aliases can dip below zero between its samples: the curve
    // keeps the most it has reached.
    const int last = static_cast<int>(size_.size()) - 1;
    const double total = energy_[last];
    const double scale = total >= kTiny ? 1.0 / total : 1.0;
    for (int k = 0; k <= last; ++k) {
        energy_[k] *= scale;
        slope_[k] *= scale;
        if (k > 0) energy_[k] = std::max(energy_[k], energy_[k - 1]);
    }
    if (total >= kTiny) energy_[last] = 1.0;
    return 0;
}

double PsfEnergyProfile::energy_at(double size) const {
    if (size_.empty()) return 0.0;
    const int last = static_cast<int>(size_.size()) - 1;
    const double s = size / abscissa_scale_;
    if (!(s <= size_[last])) return 1.0;
    const int k = static_cast<int>(std::upper_bound(size_.begin(), size_.end(), s) - size_.begin());
    return k == 0 ? energy_[0] : k > last ? energy_[last] : value_in(k - 1, s);
}

double PsfEnergyProfile::size_at(double e) const {
    if (size_.empty()) return 0.0;
    const int last = static_cast<int>(size_.size()) - 1;
    // A row that lands a rounding error past the whole energy still asks for all of it.
    if (e > energy_[last] && e - energy_[last] <= kEnergyRounding) e = energy_[last];
    if (!(e <= energy_[last])) return 0.0;
    int k = 0;
    while (k < last && e > energy_[k]) ++k;
    const double v = k == 0 ? size_[0] : size_in(k - 1, e);
    // The last ring reaches past the farthest cell; no light lies beyond that cell.
    return std::min(v, reach_) * abscissa_scale_;
}

namespace {

int energy_stats(const PsfGridView& view, double* values, double step, int count, int mode,
                 bool square) {
    PsfEnergyProfile profile;
    if (const int r = profile.build(view, square); r != 0) return r;
    for (int i = 0; i < count; ++i) {
        values[i] = mode == 0 ? profile.energy_at(i * step) : profile.size_at(i * step);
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
