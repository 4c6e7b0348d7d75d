// One pupil, one point-spread listing on every grid that holds its samples: the shipped Cooke
// triplet and double Gauss at 0.5 to 1.0 of the field, 32 to 256 pupil samples on grids of twice
// and four times as many cells (the same image, sampled twice as closely). The peak's place and
// value and the widths through it are the same on both grids, and they are those of this test's
// own image of the same pupil samples, a direct sum over them, at its highest point in the
// grid's window. Climbed to from the highest sample, the listing took a lower top of the image
// on one grid of a pair and read the widths through it: at full field with 64 samples the peak
// 0.006290 for 0.007336, and 1/e^2 widths nearly twice what they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "evaluation/psf.h"
#include "numeric/memory.h"
#include "tests/app/main_loop/loop_fixture.h"
#include "tests/support/sweep_parts.h"

namespace psf_peak_grids_test {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// One-dimensional radix-2 transform in place of n values (re, im; n a power of two), kernel
// exp(sign 2 pi i j k / n), unscaled; in plain doubles, as the test's own code runs unoptimised.
void fft(double* re, double* im, std::size_t n, int sign) {
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = sign * 2.0 * kPi / len;
        const double sr = std::cos(angle), si = std::sin(angle);
        for (std::size_t i = 0; i < n; i += len) {
            double wr = 1.0, wi = 0.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::size_t u = i + k, v = i + k + len / 2;
                const double xr = re[v] * wr - im[v] * wi, xi = re[v] * wi + im[v] * wr;
                re[v] = re[u] - xr;
                im[v] = im[u] - xi;
                re[u] += xr;
                im[u] += xi;
                const double t = wr * sr - wi * si;
                wi = wr * si + wi * sr;
                wr = t;
            }
        }
    }
}

// Where f is highest in [a, b], by golden sections.
template <typename F>
double golden(const F& f, double a, double b, int iterations) {
    const double r = 0.6180339887498949;
    double c = b - r * (b - a), d = a + r * (b - a);
    double fc = f(c), fd = f(d);
    for (int i = 0; i < iterations; ++i) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = f(d);
        }
    }
    return 0.5 * (a + b);
}

struct Point {
    double x = 0.0, y = 0.0, value = 0.0;
};

// The image of the pupil samples, in lens units from the grid's centre (x to the right, y
// upwards): I(X, Y) = |sum of P(i, j) exp(i a (i X - j Y))|^2 over the samples, column i and row
// j of the pupil block (row 0 its top), a = 2 pi / the image's period, relative to the square of
// the amplitudes' sum (the same samples without their phases).
class Image {
public:
    Image(std::vector<Complex> pupil, int columns, int rows, double period)
        : p_(std::move(pupil)), n1_(columns), n2_(rows), period_(period) {
        double sum = 0.0;
        for (const Complex& c : p_) {
            sum += std::abs(c);
            re_.push_back(c.real());
            im_.push_back(c.imag());
        }
        norm_ = 1.0 / (sum * sum);
    }
    double period() const { return period_; }
    int samples() const { return std::max(n1_, n2_); }

    // The image along the row at height Y (a function of X), or along the column at X.
    // Sums of a few hundred terms in plain doubles: the test's own code runs unoptimised.
    struct Line {
        std::vector<double> re, im;
        double a, norm;
        double operator()(double t) const {
            double sr = 0.0, si = 0.0;
            const double middle = 0.5 * (static_cast<double>(re.size()) - 1.0);
            const double cs = std::cos(a * t), sn = std::sin(a * t);
            double tr = std::cos(a * middle * t), ti = -std::sin(a * middle * t);
            const double *r = re.data(), *m = im.data();
            for (std::size_t k = 0, n = re.size(); k < n; ++k) {
                sr += r[k] * tr - m[k] * ti;
                si += r[k] * ti + m[k] * tr;
                const double r = tr * cs - ti * sn;
                ti = tr * sn + ti * cs;
                tr = r;
            }
            return (sr * sr + si * si) * norm;
        }
    };
    // The pupil summed down its columns against the turn of each row (a function of X), or
    // along its rows against the turn of each column (a function of Y, whose phase runs against
    // the row index).
    Line row(double Y) const {
        Line l{std::vector<double>(n1_, 0.0), std::vector<double>(n1_, 0.0), a(), norm_};
        for (int j = 0; j < n2_; ++j) {
            const double turn = -a() * (j - 0.5 * (n2_ - 1)) * Y;
            const double c = std::cos(turn), s = std::sin(turn);
            const double* r = re_.data() + static_cast<std::size_t>(j) * n1_;
            const double* m = im_.data() + static_cast<std::size_t>(j) * n1_;
            double *lr = l.re.data(), *li = l.im.data();
            for (int i = 0; i < n1_; ++i) {
                lr[i] += r[i] * c - m[i] * s;
                li[i] += r[i] * s + m[i] * c;
            }
        }
        return l;
    }
    Line column(double X) const {
        Line l{std::vector<double>(n2_, 0.0), std::vector<double>(n2_, 0.0), -a(), norm_};
        std::vector<double> c(n1_), s(n1_);
        for (int i = 0; i < n1_; ++i) {
            const double turn = a() * (i - 0.5 * (n1_ - 1)) * X;
            c[i] = std::cos(turn);
            s[i] = std::sin(turn);
        }
        const double *cc = c.data(), *ss = s.data();
        for (int j = 0; j < n2_; ++j) {
            const double* r = re_.data() + static_cast<std::size_t>(j) * n1_;
            const double* m = im_.data() + static_cast<std::size_t>(j) * n1_;
            double sr = 0.0, si = 0.0;
            for (int i = 0; i < n1_; ++i) {
                sr += r[i] * cc[i] - m[i] * ss[i];
                si += r[i] * ss[i] + m[i] * cc[i];
            }
            l.re[j] = sr;
            l.im[j] = si;
        }
        return l;
    }
    double value(double X, double Y) const { return row(Y)(X); }

    // The image on a lattice of L x L points over one period, L four times the samples, offset
    // half a step from the grid's centre: the value at (q, p) is the image at X = (q + 1/2) d,
    // Y = (p + 1/2) d, d = period / L (indices taken round the period).
    std::vector<double> lattice(std::size_t& L) const {
        L = 1;
        while (L < 4 * static_cast<std::size_t>(samples())) L <<= 1;
        const double half_step = 0.5 * period_ / static_cast<double>(L);
        std::vector<double> re(L * L, 0.0), im(L * L, 0.0);
        for (int j = 0; j < n2_; ++j) {
            for (int i = 0; i < n1_; ++i) {
                const Complex v = p_[j * n1_ + i] * std::polar(1.0, a() * (i - j) * half_step);
                re[j * L + i] = v.real();
                im[j * L + i] = v.imag();
            }
        }
        // Along the rows the pupil's own (the others are empty), then along every column.
        for (int j = 0; j < n2_; ++j) fft(re.data() + j * L, im.data() + j * L, L, 1);
        std::vector<double> cr(L), ci(L);
        for (std::size_t c = 0; c < L; ++c) {
            for (std::size_t r = 0; r < L; ++r) {
                cr[r] = re[r * L + c];
                ci[r] = im[r * L + c];
            }
            fft(cr.data(), ci.data(), L, -1);
            for (std::size_t r = 0; r < L; ++r)
                re[r * L + c] = (cr[r] * cr[r] + ci[r] * ci[r]) * norm_;
        }
        return re;
    }

    // The tops of the lattice (points no lower than their eight neighbours) of at least a fifth
    // of its highest point, with the height the parabolas through their neighbours give them,
    // the highest first; and the lattice's spacing.
    struct Top {
        double estimate;
        int q, p;
    };
    std::vector<Top> tops(double& spacing) const {
        std::size_t L = 0;
        const std::vector<double> v = lattice(L);
        spacing = period_ / L;
        const int half = static_cast<int>(L / 2);
        const auto at = [&](int q, int p) { return v[((p + L) % L) * L + (q + L) % L]; };
        const double highest = *std::max_element(v.begin(), v.end());
        std::vector<Top> out;
        for (int p = -half; p < half; ++p) {
            for (int q = -half; q < half; ++q) {
                const double here = at(q, p);
                if (here < 0.2 * highest) continue;
                bool top = true;
                for (int dp = -1; dp <= 1; ++dp) {
                    for (int dq = -1; dq <= 1; ++dq) top = top && at(q + dq, p + dp) <= here;
                }
                if (!top) continue;
                double estimate = here;
                for (const auto& [before, after] : {std::pair{at(q - 1, p), at(q + 1, p)},
                                                    std::pair{at(q, p - 1), at(q, p + 1)}}) {
                    const double bend = before - 2.0 * here + after;
                    if (bend < 0.0) estimate -= (after - before) * (after - before) / (8.0 * bend);
                }
                out.push_back({estimate, q, p});
            }
        }
        std::sort(out.begin(), out.end(),
                  [](const Top& a, const Top& b) { return a.estimate > b.estimate; });
        return out;
    }

    // The highest point inside the window |X|, |Y| <= H: the tops of the lattice inside it, each
    // climbed by golden sections along the row and the column through it in turn, while one
    // may stand highest (the parabolas place a top a quarter of the finest period wide within a
    // few hundredths of its height); of two as high, the upper, then the left one.
    Point peak(const std::vector<Top>& tops, double d, double H) const {
        Point best;
        bool found = false;
        for (const Top& t : tops) {
            double x = (t.q + 0.5) * d, y = (t.p + 0.5) * d;
            if (std::fabs(x) > H || std::fabs(y) > H) continue;
            if (found && t.estimate < 0.7 * best.value) break;
            for (int round = 0; round < 12; ++round) {
                const double was_x = x, was_y = y;
                x = golden(row(y), std::max(x - d, -H), std::min(x + d, H), 70);
                y = golden(column(x), std::max(y - d, -H), std::min(y + d, H), 70);
                if (std::hypot(x - was_x, y - was_y) < 1e-12 * period_) break;
            }
            const Point here{x, y, value(x, y)};
            const bool same = std::fabs(here.value - best.value) <= 1e-9 * best.value;
            if (!found || (!same && here.value > best.value) ||
                (same && (here.y > best.y + 1e-9 ||
                          (std::fabs(here.y - best.y) <= 1e-9 && here.x < best.x)))) {
                best = here;
                found = true;
            }
        }
        return best;
    }

    // From t0 in direction sign, where the line first falls to level within `reach` of t0; -1
    // when it does not.
    static double crossing(const Line& l, double t0, int sign, double level, double step,
                           double reach) {
        for (double d = step;; d += step) {
            const double near = t0 + sign * (d - step), far = t0 + sign * std::min(d, reach);
            if (l(far) <= level) {
                double above = near, below = far;
                for (int i = 0; i < 60; ++i) {
                    const double mid = 0.5 * (above + below);
                    (l(mid) > level ? above : below) = mid;
                }
                return std::fabs(0.5 * (above + below) - t0);
            }
            if (d >= reach) return -1.0;
        }
    }
    // The full widths through the peak at level times its value along x and y: where the image
    // falls to it on either side, each looked for out to half the image's period (beyond, the
    // image repeats itself), whatever window the peak was looked for in.
    std::pair<double, double> widths(const Point& top, double level) const {
        const double step = period_ / (40.0 * samples()), reach = 0.5 * period_;
        const Line r = row(top.y), c = column(top.x);
        const auto side = [](double d) { return std::max(d, 0.0); };
        const double v = level * top.value;
        return {side(crossing(r, top.x, -1, v, step, reach)) +
                    side(crossing(r, top.x, 1, v, step, reach)),
                side(crossing(c, top.y, -1, v, step, reach)) +
                    side(crossing(c, top.y, 1, v, step, reach))};
    }

private:
    double a() const { return 2.0 * kPi / period_; }
    std::vector<Complex> p_;
    std::vector<double> re_, im_;
    int n1_, n2_;
    double period_;
    double norm_ = 1.0;
};

// The number after label (the y value) and the one after it (x).
std::pair<double, double> pair_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return {NAN, NAN};
    std::istringstream in(text.substr(at + label.size()));
    std::string y, x;
    in >> y >> x;
    const auto value = [](const std::string& v) { return v == "--" ? 0.0 : std::stod(v); };
    return {value(y), value(x)};
}

double number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return NAN;
    std::istringstream in(text.substr(at + label.size()));
    std::string v;
    in >> v;
    return v == "--" ? 0.0 : std::stod(v);
}

// The second word after label: the x value of a pair.
std::string x_word(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return "(no " + label + ")";
    std::istringstream in(text.substr(at + label.size()));
    std::string y, x;
    in >> y >> x;
    return x;
}

struct Listed {
    Point peak;
    std::pair<double, double> half, e2;  // x, y
    // The image is symmetric about the plane of the field: its x centroid, third moment and
    // skewness are zeros, listed as zeros are ("--"), and so is the x of a peak on that plane.
    std::string centroid_x, third_x, skewness_x, peak_x;
};

Listed read_listing(const std::string& text) {
    Listed l;
    l.centroid_x = x_word(text, "CENTROID");
    l.third_x = x_word(text, "THIRD MOMENT");
    l.skewness_x = x_word(text, "SKEWNESS");
    l.peak_x = x_word(text, "PEAK AT Y X");
    const auto [py, px] = pair_after(text, "PEAK AT Y X");
    l.peak = {px, py, number_after(text, "PEAK VALUE")};
    const auto [hy, hx] = pair_after(text, "WIDTH AT HALF MAXIMUM");
    const auto [ey, ex] = pair_after(text, "WIDTH AT 1/E2");
    l.half = {hx, hy};
    l.e2 = {ex, ey};
    return l;
}

// Two listed figures that agree to their printed digits.
bool same(double a, double b) {
    return std::fabs(a - b) <= 1.5e-6 + 1e-5 * std::fabs(a);
}

struct Case {
    const char* lens;
    double field;
    int samples;
};

// Each lens at four fields with 32 and 64 samples, with 128 at two of them and 256 at one. The
// listing took a lower top on one grid of a pair at 0.5, 0.85 and full field of the triplet and
// at 0.7 field of the double Gauss.
const Case kCases[] = {
    {"cooke_triplet", 0.5, 32},  {"cooke_triplet", 0.5, 64}, {"cooke_triplet", 0.5, 128},
    {"cooke_triplet", 0.7, 32},  {"cooke_triplet", 0.7, 64}, {"cooke_triplet", 0.85, 32},
    {"cooke_triplet", 0.85, 64}, {"cooke_triplet", 1.0, 32}, {"cooke_triplet", 1.0, 64},
    {"cooke_triplet", 1.0, 128}, {"double_gauss", 0.5, 32},  {"double_gauss", 0.5, 64},
    {"double_gauss", 0.5, 256},  {"double_gauss", 0.7, 32},  {"double_gauss", 0.7, 64},
    {"double_gauss", 0.7, 128},  {"double_gauss", 0.85, 32}, {"double_gauss", 0.85, 64},
    {"double_gauss", 0.85, 128}, {"double_gauss", 1.0, 32},  {"double_gauss", 1.0, 64},
};

class PsfPeakGrids : public loop_test::Loop {
protected:
    // The listing of the running lens and field on grid n with m pupil samples.
    Listed listing(int n, int m) {
        const std::size_t from = output().size();
        type("psf_ensquared mon 1 " + std::to_string(n) + " " + std::to_string(m) + " 0 0 0.5 0 2");
        return read_listing(output().substr(from));
    }
    // The pupil samples of the first wavelength as the listings take them (m across the larger
    // extent), and the period of their image from the cells of a grid that holds them.
    Image image(int m) {
        double cy = 0, cx = 0, radius = 0, e2 = 0, e1 = 0;
        EXPECT_EQ(find_pupil_extents_quietly(0, &cy, &cx, &radius, &e2, &e1), 0);
        const double e = std::max(e1, e2);
        const int n1 = std::max(1, static_cast<int>(std::floor(m * e1 / e + 0.5)));
        const int n2 = std::max(1, static_cast<int>(std::floor(m * e2 / e + 0.5)));
        int size = 1;
        while (size < std::max(n1, n2)) size *= 2;
        std::vector<double> work(2 * static_cast<std::size_t>(size) * size);
        double sum = 0.0;
        build_pupil_grid(work.data(), sum, 0, size, n1, n2);
        std::vector<Complex> pupil;
        const int row0 = (size - n2) / 2, col0 = (size - n1) / 2;
        for (int j = 0; j < n2; ++j) {
            for (int i = 0; i < n1; ++i) {
                const std::size_t at = 2 * (static_cast<std::size_t>(row0 + j) * size + col0 + i);
                pupil.emplace_back(work[at], work[at + 1]);
            }
        }
        const int n = 2 * m;
        double** rows = alloc_matrix_of<double>(n, n);
        double spacing = 0.0, scale = 0.0;
        EXPECT_EQ(compute_psf(rows, &spacing, &scale, false, 0, n, m), 0);
        free_matrix_of(rows);
        return Image(std::move(pupil), n1, n2, spacing * n);
    }
};

TEST_F(PsfPeakGrids, OnePupilListsOnePeakOnEveryGridThatHoldsItsSamples) {
    std::string open_lens;
    double field = -1.0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.lens << " at field " << c.field << ", " << c.samples << " samples");
        if (open_lens != c.lens || field != c.field) {
            if (open_lens != c.lens) {
                type(std::string("open " TAVO_INSTALL_DIR "/public/len ") + c.lens + " no");
                open_lens = c.lens;
            }
            type("trace_ref_ray " + std::to_string(c.field) + " 0 0 0 0");
            field = c.field;
        }
        const Image own = image(c.samples);
        ASSERT_GT(own.period(), 0.0);
        double d = 0.0;
        const std::vector<Image::Top> tops = own.tops(d);
        Listed listed[2];
        Point top[2];
        std::pair<double, double> half[2], e2[2];
        for (int k = 0; k < 2; ++k) {
            const int n = (2 << k) * c.samples;
            SCOPED_TRACE(testing::Message() << "grid " << n);
            listed[k] = listing(n, c.samples);
            // The window of the grid's n - 1 cells, to the outer edges of its outermost cells.
            const double cell = own.period() / n, H = (n / 2 - 0.5) * cell;
            top[k] = own.peak(tops, d, H);
            half[k] = own.widths(top[k], 0.5);
            e2[k] = own.widths(top[k], std::exp(-2.0));
            EXPECT_EQ(listed[k].centroid_x, "--");
            EXPECT_EQ(listed[k].third_x, "--");
            EXPECT_EQ(listed[k].skewness_x, "--");
            if (std::fabs(top[k].x) < 1e-6 * cell) {
                EXPECT_EQ(listed[k].peak_x, "--");
            }
            const double place = std::max(0.01 * cell, 2e-6);
            EXPECT_NEAR(listed[k].peak.x, top[k].x, place);
            EXPECT_NEAR(listed[k].peak.y, top[k].y, place);
            EXPECT_NEAR(listed[k].peak.value, top[k].value, 2e-6 + 1e-5 * top[k].value);
            for (const auto& [what, mine, theirs] :
                 {std::tuple{"half maximum", half[k], listed[k].half},
                  std::tuple{"1/e^2", e2[k], listed[k].e2}}) {
                EXPECT_NEAR(theirs.first, mine.first, 2e-6 + 1e-4 * mine.first) << what << " x";
                EXPECT_NEAR(theirs.second, mine.second, 2e-6 + 1e-4 * mine.second) << what << " y";
            }
        }
        // The two grids list one image: the same figures, to their printed digits.
        EXPECT_TRUE(same(listed[0].peak.x, listed[1].peak.x))
            << listed[0].peak.x << " and " << listed[1].peak.x;
        EXPECT_TRUE(same(listed[0].peak.y, listed[1].peak.y))
            << listed[0].peak.y << " and " << listed[1].peak.y;
        EXPECT_TRUE(same(listed[0].peak.value, listed[1].peak.value))
            << listed[0].peak.value << " and " << listed[1].peak.value;
        for (const auto& [what, a, b] : {std::tuple{"half maximum", listed[0].half, listed[1].half},
                                         std::tuple{"1/e^2", listed[0].e2, listed[1].e2}}) {
            EXPECT_TRUE(same(a.first, b.first)) << what << " x: " << a.first << " and " << b.first;
            EXPECT_TRUE(same(a.second, b.second))
                << what << " y: " << a.second << " and " << b.second;
        }
    }
}

// The widths through the peak, at half maximum and at 1/e^2, on every grid of exactly 2, 4 and 8
// times the pupil samples: the same on each, both sides of the peak, and those of this test's own
// image. The window of n - 1 cells reaches a quarter of the coarsest grid's cell less far on it,
// and a crossing just past that edge was lost there on one side of the peak alone: the
// parabolic mirror at 0.3 of the field with 16 samples listed 0.001775 at 1/e^2 on grid 32 and
// 0.004134 on 64 and 128; where the crossing lay past every grid's window, every grid listed one
// side (the Cooke triplet at 0.85 with 32 samples 0.001296 for 0.002527).
struct WidthRow {
    const char* lens;
    double field;
    int samples;
};

std::vector<WidthRow> width_rows() {
    std::vector<WidthRow> rows;
    for (const char* lens : {"cooke_triplet", "double_gauss", "parabolic_mirror"}) {
        for (const double field : {0.05, 0.2, 0.3, 0.5, 0.6, 0.7, 0.85, 1.0}) {
            for (const int samples : {16, 32, 64}) rows.push_back({lens, field, samples});
        }
    }
    return rows;
}

constexpr std::size_t kWidthRowsPerPart = 24;

class PsfWidthGrids : public PsfPeakGrids,
                      public ::testing::WithParamInterface<tavo_test::SweepPart> {};

TEST_P(PsfWidthGrids, WidthsAreTheImagesOnEveryGridOfTwiceTheSamples) {
    std::string open_lens;
    for (const WidthRow& row : tavo_test::rows_of(width_rows(), GetParam())) {
        SCOPED_TRACE(testing::Message()
                     << row.lens << " at field " << row.field << ", " << row.samples << " samples");
        if (open_lens != row.lens) {
            type(std::string("open " TAVO_INSTALL_DIR "/public/len ") + row.lens + " no");
            open_lens = row.lens;
        }
        type("trace_ref_ray " + std::to_string(row.field) + " 0 0 0 0");
        const Image own = image(row.samples);
        ASSERT_GT(own.period(), 0.0);
        double d = 0.0;
        const std::vector<Image::Top> tops = own.tops(d);
        Point first_top;
        Listed first;
        for (const int times : {2, 4, 8}) {
            const int n = times * row.samples;
            SCOPED_TRACE(testing::Message() << "grid " << n);
            const Listed listed = listing(n, row.samples);
            const double cell = own.period() / n, H = (n / 2 - 0.5) * cell;
            const Point top = own.peak(tops, d, H);
            const std::pair<double, double> half = own.widths(top, 0.5);
            const std::pair<double, double> e2 = own.widths(top, std::exp(-2.0));
            for (const auto& [what, mine, theirs] : {std::tuple{"half maximum", half, listed.half},
                                                     std::tuple{"1/e^2", e2, listed.e2}}) {
                EXPECT_NEAR(theirs.first, mine.first, 2e-6 + 1e-4 * mine.first) << what << " x";
                EXPECT_NEAR(theirs.second, mine.second, 2e-6 + 1e-4 * mine.second) << what << " y";
            }
            // One image on every grid: where its peak is one, so are the widths, to their
            // printed digits.
            if (times == 2) {
                first_top = top;
                first = listed;
            } else if (std::hypot(top.x - first_top.x, top.y - first_top.y) < 1e-9 * own.period()) {
                for (const auto& [what, a, b] :
                     {std::tuple{"half maximum", first.half, listed.half},
                      std::tuple{"1/e^2", first.e2, listed.e2}}) {
                    EXPECT_TRUE(same(a.first, b.first))
                        << what << " x: " << a.first << ", " << b.first;
                    EXPECT_TRUE(same(a.second, b.second))
                        << what << " y: " << a.second << ", " << b.second;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PsfWidthGrids,
                         ::testing::ValuesIn(tavo_test::sweep_parts(width_rows().size(),
                                                                    kWidthRowsPerPart)),
                         tavo_test::sweep_part_name);

}  // namespace
}  // namespace psf_peak_grids_test
