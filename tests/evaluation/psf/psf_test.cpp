// The FFT point-spread function of the perfect f/5 paraboloid against the Airy pattern: peak,
// widths and encircled energy at the dark rings; the shared sampling of two wavelengths; the
// grid-size and window rules; the rings of the energy statistics on lit grids worked by hand.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "evaluation/psf.h"
#include "evaluation/psf_spectrum.h"
#include "numeric/memory.h"
#include "tests/evaluation/spot/spot_fixture.h"

namespace lens_setup_test {
namespace {

// A PSF grid with its rows, freed at the end.
struct Grid {
    explicit Grid(int n) : n(n), rows(alloc_matrix_of<double>(n, n)) {}
    ~Grid() { free_matrix_of(rows); }
    int n;
    double** rows;
};

class PsfTest : public SpotDiagramTest {
protected:
    // The paraboloid's NA: sin of the marginal angle, h / (f + h^2/4f) for h = 10, f = 100.
    double na() const { return 10.0 / 100.25; }
    double lambda_mm(int w) const { return lens_data().wavelengths[w].wavelength * 1e-3; }

    // Where the central row falls through level on the right of the peak, in cells.
    static double crossing(const Grid& g, double level) {
        const double* row = g.rows[g.n / 2];
        for (int c = g.n / 2; c + 1 < g.n; ++c) {
            if (row[c + 1] < level) {
                return (c - g.n / 2) + (row[c] - level) / (row[c] - row[c + 1]);
            }
        }
        return NAN;
    }
};

TEST(PsfGridSize, DoublesUpToItsLimit) {
    const int cases[][2] = {{0, 16},      {31, 16},   {32, 32},     {63, 32},
                            {64, 64},     {100, 64},  {4095, 2048}, {4096, 4096},
                            {8191, 4096}, {8192, 64}, {100000, 64}, {-5, 16}};
    for (const auto& c : cases) EXPECT_EQ(fft_grid_size(c[0]), c[1]) << c[0];
}

TEST(PsfWindow, OddWidthsInsideTheGrid) {
    const int cases[][3] = {{64, 0, 31}, {64, 64, 31}, {64, 63, 31}, {64, 10, 4},
                            {64, 11, 5}, {64, -3, 31}, {16, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(psf_window_half(c[0], c[1]), c[2]) << c[1];
}

TEST_F(PsfTest, PerfectPupilGivesTheAiryPattern) {
    mirror(200.0, -1.0, 10.0, 0.0);
    lens_data().units = 1.0;
    ASSERT_EQ(set_object_point(), 0);
    const int n = 256, m = 32;
    Grid g(n);
    double spacing = 0.0, scale = 0.0;
    ASSERT_EQ(compute_psf(g.rows, &spacing, &scale, false, 0, n, m), 0);
    EXPECT_EQ(scale, 1.0);
    // Peak 1 at the centre, and nowhere higher.
    EXPECT_NEAR(g.rows[n / 2][n / 2], 1.0, 1e-9);
    double highest = 0.0;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) highest = std::max(highest, g.rows[r][c]);
    }
    EXPECT_NEAR(highest, 1.0, 1e-9);
    // m samples across the pupil in an n grid: cells of m lambda / (2 n NA).
    const double unit = lambda_mm(0) / na();
    EXPECT_NEAR(spacing, m * unit / (2.0 * n), 0.01 * m * unit / (2.0 * n));
    // Airy widths: FWHM 0.5145 lambda/NA, full width at 1/e^2 0.8225 lambda/NA.
    EXPECT_NEAR(2.0 * crossing(g, 0.5) * spacing / unit, 0.5145, 0.02 * 0.5145);
    EXPECT_NEAR(2.0 * crossing(g, std::exp(-2.0)) * spacing / unit, 0.8225, 0.02 * 0.8225);
    double x = 1.0, y = 1.0;
    psf_centroid(g.rows, &x, &y, n, 0);
    EXPECT_NEAR(x, 0.0, 1e-6);
    EXPECT_NEAR(y, 0.0, 1e-6);
    // Encircled energy 1 - J0^2 - J1^2: 0.8378 at the first dark ring (0.6098 lambda/NA),
    // 0.9099 at the second (1.1166 lambda/NA); their ratio 0.9207.
    std::vector<double> e1(11), e2(11);
    const double r1 = 0.6098 * unit / spacing, r2 = 1.1166 * unit / spacing;
    const PsfGridView view{.cells = g.rows, .n = n};
    ASSERT_EQ(psf_width_stats(view, e1.data(), r1 / 10.0, 11, 0), 0);
    ASSERT_EQ(psf_width_stats(view, e2.data(), r2 / 10.0, 11, 0), 0);
    EXPECT_NEAR(e1[0], 0.0, 1e-12);
    EXPECT_NEAR(e1[10] / e2[10], 0.9207, 0.01);
    // Far out everything is enclosed.
    std::vector<double> far(2);
    ASSERT_EQ(psf_width_stats(view, far.data(), 2.0 * n, 2, 0), 0);
    EXPECT_EQ(far[1], 1.0);
    // Size against energy: the radius holding the first dark ring's energy.
    std::vector<double> radius(2);
    ASSERT_EQ(psf_width_stats(view, radius.data(), e1[10], 2, 1), 0);
    EXPECT_NEAR(radius[1], r1, 0.05 * r1);
}

TEST_F(PsfTest, APupilOfUpToTheWholeGridPeaksAtOneInTheCentre) {
    // The pupil's rows, a quarter, half, three quarters and all of the grid's, transformed in a
    // block behind the image or of their own: the perfect image is 1 in the centre cell, nowhere
    // higher, and the same either side of it.
    mirror(200.0, -1.0, 10.0, 0.0);
    lens_data().units = 1.0;
    ASSERT_EQ(set_object_point(), 0);
    const int n = 32;
    for (const int m : {8, 16, 24, 32}) {
        SCOPED_TRACE(m);
        Grid g(n);
        double spacing = 0.0, scale = 0.0;
        ASSERT_EQ(compute_psf(g.rows, &spacing, &scale, false, 0, n, m), 0);
        EXPECT_NEAR(g.rows[n / 2][n / 2], 1.0, 1e-9);
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) ASSERT_LE(g.rows[r][c], 1.0 + 1e-9) << r << "," << c;
        }
        for (int d = 1; d < n / 2; ++d) {
            EXPECT_NEAR(g.rows[n / 2 + d][n / 2], g.rows[n / 2 - d][n / 2], 1e-9) << d;
            EXPECT_NEAR(g.rows[n / 2][n / 2 + d], g.rows[n / 2][n / 2 - d], 1e-9) << d;
        }
    }
}

TEST_F(PsfTest, TheShorterEffectiveWavelengthSetsTheSharedSampling) {
    mirror(200.0, -1.0, 10.0, 0.0);
    lens_data().units = 1.0;
    LensData& l = lens_data();
    ASSERT_GE(l.wavelength_count, 3);
    l.wavelengths[0] = {0.6, 1.0};
    l.wavelengths[1] = {0.5, 1.0};
    l.wavelengths[2] = {0.3, 0.0};  // weight 0: takes no part, not even in the sampling
    ASSERT_EQ(set_object_point(), 0);
    const int n = 64, m = 32;
    Grid both(n), shorter(n), longer(n);
    double s_both = 0, s_short = 0, s_long = 0, scale = 0;
    ASSERT_EQ(compute_psf(both.rows, &s_both, &scale, true, 0, n, m), 0);
    ASSERT_EQ(compute_psf(shorter.rows, &s_short, &scale, false, 1, n, m), 0);
    ASSERT_EQ(compute_psf(longer.rows, &s_long, &scale, false, 0, n, m), 0);
    EXPECT_NEAR(s_both, s_short, 1e-12 * s_short);
    EXPECT_NEAR(s_long / s_short, 0.6 / 0.5, 1e-9);
    // Both perfect: the combined peak is still 1.
    EXPECT_NEAR(both.rows[n / 2][n / 2], 1.0, 1e-9);
}

}  // namespace
}  // namespace lens_setup_test

#include "evaluation/psf_report.h"

namespace {

// Samples of y = 1 - 0.3 t^2 at t = 0, 1, 2 (1, 0.7, -0.2): the parabola meets level L at
// t = sqrt((1 - L) / 0.3).
TEST(PsfCrossing, FollowsTheParabolaThroughThreeCells) {
    struct Case {
        double level;
        int segment;
        double fraction;
    };
    const Case cases[] = {
        {0.8, 0, std::sqrt(0.2 / 0.3)},
        {0.5, 1, std::sqrt(0.5 / 0.3) - 1.0},
        {0.0, 1, std::sqrt(1.0 / 0.3) - 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(interpolate_crossing(1.0, 0.7, -0.2, c.level, c.segment, -1.0), c.fraction,
                    1e-12)
            << c.level;
    }
    // Straight samples leave the linear fraction; a level the parabola never meets too.
    EXPECT_EQ(interpolate_crossing(1.0, 0.5, 0.0, 0.75, 0, 0.5), 0.5);
    EXPECT_EQ(interpolate_crossing(1.0, 0.7, -0.2, 2.0, 0, 0.25), 0.25);
}

}  // namespace

namespace {

// A lit grid and the energy statistics about its centre, given exactly and with the rounding
// residues a centroid comes out with (which must not tip cells from ring to ring).
struct LitGrid {
    explicit LitGrid(int n) : n(n), cells(static_cast<std::size_t>(n * n), 0.0), rows(n) {
        for (int r = 0; r < n; ++r) rows[r] = &cells[static_cast<std::size_t>(r * n)];
    }
    // energy (circle) or ensquared (square) at the sizes i * step, i = 0..count-1.
    std::vector<double> energy(double x0, double y0, bool square, double step, int count) {
        const PsfGridView view{.cells = rows.data(), .n = n, .x0 = x0, .y0 = y0};
        std::vector<double> out(static_cast<std::size_t>(count));
        const int r = square ? psf_energy_stats(view, out.data(), step, count, 0)
                             : psf_width_stats(view, out.data(), step, count, 0);
        EXPECT_EQ(r, 0);
        return out;
    }
    std::vector<double> size_at(double x0, double y0, double energy) {
        const PsfGridView view{.cells = rows.data(), .n = n, .x0 = x0, .y0 = y0};
        std::vector<double> out(2);
        EXPECT_EQ(psf_width_stats(view, out.data(), energy, 2, 1), 0);
        return out;
    }
    int n;
    std::vector<double> cells;
    std::vector<double*> rows;
};

const double kCentres[][2] = {{0.0, 0.0}, {1e-16, -1e-16}, {-3e-16, 2e-16}, {0.3, -0.2}};

// Evenly lit, every circle and square inside the window holds its share of the window's area
// (63 x 63 cells), a circle of a quarter cell as well as one of twenty cells; a cell does not
// count whole as soon as a circle touches its centre.
TEST(PsfRings, AnEvenlyLitWindowGivesTheAreaEnclosed) {
    LitGrid g(64);
    std::fill(g.cells.begin(), g.cells.end(), 1.0);
    const double window = 63.0 * 63.0;
    for (const auto& c : kCentres) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1]);
        const auto circle = g.energy(c[0], c[1], false, 0.25, 81);
        const auto square = g.energy(c[0], c[1], true, 0.5, 81);
        for (int i : {0, 1, 2, 4, 11, 48, 80}) {
            const double r = 0.25 * i;
            EXPECT_NEAR(circle[i], std::numbers::pi * r * r / window, 1e-12) << r;
            EXPECT_NEAR(square[i], 4.0 * r * r / window, 1e-12) << r;
        }
        for (double r : {1.0, 12.0}) {
            EXPECT_NEAR(g.size_at(c[0], c[1], std::numbers::pi * r * r / window)[1], r, 1e-9);
        }
    }
}

// One lit cell 20 cells to the right: a circle of radius 20 cuts it through the middle and
// holds the half of it less the arc's sag (y^2/40 + y^4/64000 over |y| <= 1/2); the square of
// width 40 holds exactly half of it.
TEST(PsfRings, ACircleThroughACellHoldsThePartOfItInside) {
    LitGrid g(64);
    g.rows[32][52] = 3.0;
    const double half_less_sag = 0.5 - 1.0 / 480.0 - 1.0 / 5.12e6;
    // About the centre and its residues.
    for (const auto& c : std::span(kCentres).first(3)) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1]);
        const auto circle = g.energy(c[0], c[1], false, 1.0, 22);
        EXPECT_NEAR(circle[19], 0.0, 1e-12);
        EXPECT_NEAR(circle[20], half_less_sag, 1e-9);
        EXPECT_NEAR(circle[21], 1.0, 1e-12);
        const auto square = g.energy(c[0], c[1], true, 40.0, 2);
        EXPECT_NEAR(square[1], 0.5, 1e-12);
    }
}

}  // namespace

namespace {

// A band-limited image worked by hand on a grid of 128: 1 + 0.5 cos(a x + 0.3) cos(b y) +
// 0.3 sin(c x + d y + 0.1) + 0.15 cos(e x - f y + 0.2), with a .. f = 2 pi (3, 5, 2, 7, 60, 57)
// / 128 (the last close to the grid's limit), nowhere negative, and its integral over a
// rectangle in closed form.
struct HandImage {
    static constexpr int kN = 128;
    static constexpr double kW = 2.0 * std::numbers::pi / kN;
    static double at(double x, double y) {
        return 1.0 + 0.5 * std::cos(3 * kW * x + 0.3) * std::cos(5 * kW * y) +
               0.3 * std::sin(2 * kW * x + 7 * kW * y + 0.1) +
               0.15 * std::cos(60 * kW * x - 57 * kW * y + 0.2);
    }
    static double over(double x1, double x2, double y1, double y2) {
        const double a = 3 * kW, b = 5 * kW;
        const double waves = (std::sin(a * x2 + 0.3) - std::sin(a * x1 + 0.3)) / a *
                             (std::sin(b * y2) - std::sin(b * y1)) / b;
        // The double integral of sin (cos) of c x + d y + p is -(the four corners' alternating
        // sum of sin (cos) of it) / (c d).
        const auto slanted = [&](double c, double d, double p, bool cosine) {
            const auto f = [&](double x, double y) {
                return cosine ? std::cos(c * x + d * y + p) : std::sin(c * x + d * y + p);
            };
            return -(f(x2, y2) - f(x2, y1) - f(x1, y2) + f(x1, y1)) / (c * d);
        };
        return (x2 - x1) * (y2 - y1) + 0.5 * waves + 0.3 * slanted(2 * kW, 7 * kW, 0.1, false) +
               0.15 * slanted(60 * kW, -57 * kW, 0.2, true);
    }
};

// Squares about points on and off the centre, cut by the window once they reach it, hold the
// integral of the image over the cut square, at every size from a sliver to the square that
// holds the whole window; a window of 81 cells cuts them earlier. The curve bends where a side
// meets the window, and near the grid's limit the image changes within a cell.
TEST(PsfRings, SquaresHoldTheIntegralOfTheBandLimitedImage) {
    const int n = HandImage::kN;
    LitGrid g(n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) g.rows[r][c] = HandImage::at(c - n / 2, n / 2 - r);
    }
    const double points[][2] = {{0.0, 0.0}, {4.3, -2.7}, {-21.6, 0.4}};
    for (const int window : {0, 81}) {
        const double H = window == 0 ? 63.5 : 40.5;
        const double whole = HandImage::over(-H, H, -H, H);
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << window << ": " << p[0] << " " << p[1]);
            const PsfGridView view{
                .cells = g.rows.data(), .n = n, .window = window, .x0 = p[0], .y0 = p[1]};
            const int count = 400;
            const double reach = H + std::max(std::fabs(p[0]), std::fabs(p[1]));
            const double step = 2.0 * reach / (count - 1);
            std::vector<double> out(count);
            ASSERT_EQ(psf_energy_stats(view, out.data(), step, count, 0), 0);
            for (int i = 0; i < count; ++i) {
                const double s = 0.5 * i * step;
                const double held = HandImage::over(std::max(p[0] - s, -H), std::min(p[0] + s, H),
                                                    std::max(p[1] - s, -H), std::min(p[1] + s, H));
                EXPECT_NEAR(out[i], held / whole, 1e-6) << s;
            }
            EXPECT_EQ(out.back(), 1.0);
        }
    }
}

// The same image read back from its samples: its value, derivatives and sections between the
// samples, its light across the window as the listings integrate it, and the moments of the
// window's light, against the image itself (the moments by Simpson's rule, the image being a
// sum of terms each a product of a function of x and one of y). A window of 11 cells keeps
// the lowest frequencies' turns across it small; the whole window does not.
TEST(PsfSpectrum, ReadsTheBandLimitedImageBetweenItsSamples) {
    const int n = HandImage::kN;
    LitGrid g(n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) g.rows[r][c] = HandImage::at(c - n / 2, n / 2 - r);
    }
    PsfSpectrum s;
    ASSERT_EQ(s.read(g.rows.data(), n), 0);
    const double points[][2] = {{0.0, 0.0}, {0.37, -0.81}, {-21.6, 7.25}, {40.1, 33.3}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(testing::Message() << x << " " << y);
        EXPECT_NEAR(s.value(x, y), HandImage::at(x, y), 1e-10);
        EXPECT_NEAR(s.row(y).value(x), HandImage::at(x, y), 1e-10);
        EXPECT_NEAR(s.column(x).value(y), HandImage::at(x, y), 1e-10);
        double v = 0.0, gradient[2], second[3];
        s.curvature(x, y, v, gradient, second);
        const double h = 1e-3;
        const auto at = HandImage::at;
        EXPECT_NEAR(gradient[0], (at(x + h, y) - at(x - h, y)) / (2 * h), 1e-6);
        EXPECT_NEAR(gradient[1], (at(x, y + h) - at(x, y - h)) / (2 * h), 1e-6);
        EXPECT_NEAR(second[0], (at(x + h, y) - 2 * v + at(x - h, y)) / (h * h), 1e-4);
        EXPECT_NEAR(second[1], (at(x, y + h) - 2 * v + at(x, y - h)) / (h * h), 1e-4);
        EXPECT_NEAR(second[2],
                    (at(x + h, y + h) - at(x + h, y - h) - at(x - h, y + h) + at(x - h, y - h)) /
                        (4 * h * h),
                    1e-4);
        double line = 0.0, first = 0.0, curve = 0.0;
        s.row(y).derivatives(x, line, first, curve);
        EXPECT_NEAR(first, gradient[0], 1e-9);
        EXPECT_NEAR(curve, second[0], 1e-9);
    }
    // Terms c f(x) g(y) whose sum is the image.
    struct Term {
        double c;
        double (*f)(double);
        double (*g)(double);
    };
    constexpr double k = HandImage::kW;
    const Term terms[] = {
        {1.0, [](double) { return 1.0; }, [](double) { return 1.0; }},
        {0.5, [](double x) { return std::cos(3 * k * x + 0.3); },
         [](double y) { return std::cos(5 * k * y); }},
        {0.3, [](double x) { return std::sin(2 * k * x); },
         [](double y) { return std::cos(7 * k * y + 0.1); }},
        {0.3, [](double x) { return std::cos(2 * k * x); },
         [](double y) { return std::sin(7 * k * y + 0.1); }},
        {0.15, [](double x) { return std::cos(60 * k * x); },
         [](double y) { return std::cos(-57 * k * y + 0.2); }},
        {-0.15, [](double x) { return std::sin(60 * k * x); },
         [](double y) { return std::sin(-57 * k * y + 0.2); }},
    };
    const auto simpson = [](const auto& f, double a, double b) {
        const int intervals = 20000;
        const double h = (b - a) / intervals;
        double sum = 0.0;
        for (int i = 0; i <= intervals; ++i) {
            sum += (i == 0 || i == intervals ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0)) * f(a + i * h);
        }
        return sum * h / 3.0;
    };
    for (const double H : {63.5, 5.5}) {
        SCOPED_TRACE(H);
        for (const double y : {-3.3, 12.0}) {
            EXPECT_NEAR(s.across_x(H).integral(-H, y), HandImage::over(-H, H, -H, y), 1e-8);
            EXPECT_NEAR(s.across_y(H).integral(y, H), HandImage::over(y, H, -H, H), 1e-8);
        }
        const SpectrumMoments m = s.moments(H);
        EXPECT_NEAR(m.total, HandImage::over(-H, H, -H, H), 1e-8 * m.total);
        for (int axis = 0; axis < 2; ++axis) {
            SCOPED_TRACE(axis);
            // The light of the window with weight w along the axis.
            const auto weighted = [&](const auto& w, double a, double b) {
                double sum = 0.0;
                for (const Term& t : terms) {
                    const auto along = axis == 0 ? t.f : t.g, across = axis == 0 ? t.g : t.f;
                    sum += t.c * simpson([&](double u) { return w(u) * along(u); }, a, b) *
                           simpson(across, -H, H);
                }
                return sum;
            };
            const double total = weighted([](double) { return 1.0; }, -H, H);
            const double c = weighted([](double u) { return u; }, -H, H) / total;
            EXPECT_NEAR(m.centroid[axis], c, 1e-9 * H);
            const auto power = [&](int p) {
                return weighted([&](double u) { return std::pow(u - c, p); }, -H, H) / total;
            };
            const double first = power(1);
            EXPECT_NEAR(m.variance[axis], power(2) - first * first, 1e-8 * H * H);
            EXPECT_NEAR(m.third[axis], power(3), 1e-8 * H * H * H);
            EXPECT_NEAR(m.fourth[axis], power(4), 1e-8 * H * H * H * H);
            const double absolute = (weighted([&](double u) { return u - c; }, c, H) -
                                     weighted([&](double u) { return u - c; }, -H, c)) /
                                    total;
            EXPECT_NEAR(m.mean_abs[axis], absolute, 1e-8 * H);
        }
    }
}

// A spectrum read again from another image gives that image's moments, not those it kept of
// the one before, for the same window and for another; a fresh spectrum of it agrees to the
// bit.
TEST(PsfSpectrum, MomentsFollowTheImageReadLast) {
    const int n = HandImage::kN;
    LitGrid first(n), second(n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            first.rows[r][c] = HandImage::at(c - n / 2, n / 2 - r);
            second.rows[r][c] = HandImage::at(c - n / 2 + 9.5, n / 2 - r - 4.0);
        }
    }
    PsfSpectrum reused;
    ASSERT_EQ(reused.read(first.rows.data(), n), 0);
    const double H = 20.5;
    const SpectrumMoments before = reused.moments(H);
    ASSERT_EQ(reused.read(second.rows.data(), n), 0);
    PsfSpectrum fresh;
    ASSERT_EQ(fresh.read(second.rows.data(), n), 0);
    for (const double window : {H, 7.5, H}) {
        SCOPED_TRACE(window);
        const SpectrumMoments a = reused.moments(window), b = fresh.moments(window);
        EXPECT_EQ(a.total, b.total);
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_EQ(a.centroid[axis], b.centroid[axis]);
            EXPECT_EQ(a.variance[axis], b.variance[axis]);
            EXPECT_EQ(a.third[axis], b.third[axis]);
            EXPECT_EQ(a.fourth[axis], b.fourth[axis]);
            EXPECT_EQ(a.mean_abs[axis], b.mean_abs[axis]);
        }
    }
    EXPECT_NE(reused.moments(H).centroid[0], before.centroid[0]);
}

}  // namespace
