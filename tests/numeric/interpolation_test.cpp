/*
 * Tests poly_interpolate, the table fit built by table_fit_build and read by table_fit_eval, and
 * lanczos_weights. The fit is state kept between calls: a build replaces it, a refused build
 * leaves none, and eval returns kMsgNoFit until a build succeeds. The fixture therefore ends every
 * test with a refused build. Polynomials with known values and slopes make every expected result
 * exact, up to rounding.
 */
#include "numeric/interpolation.h"
#include "tables/table_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double cubic(double x) {
    return 2.0 - 3.0 * x + 0.5 * x * x + 0.25 * x * x * x;
}
// Derivative of cubic, used to check the slopes table_fit_eval returns.
double cubic_slope(double x) {
    return -3.0 + x + 0.75 * x * x;
}
// Degree four, so the five points below determine it, and the interpolant must reproduce it at any
// x.
double quartic(double x) {
    return 1.0 + x - 2.0 * x * x * x + 0.125 * x * x * x * x;
}

TEST(PolyInterpolate, ReproducesPolynomialsOfItsDegree) {
    // Unevenly spaced and unsorted abscissae.
    const std::vector<double> xs = {-1.5, 2.0, 0.25, 3.5, 1.0};
    std::vector<double> quartic_ys;
    for (double x : xs) quartic_ys.push_back(quartic(x));
    // -2.0 and 4.0 lie outside the points' range -1.5 to 3.5, so extrapolation is checked too.
    for (double x : {-2.0, -0.7, 0.0, 0.6, 1.9, 2.75, 4.0}) {
        double value = 0.0;
        ASSERT_EQ(poly_interpolate(xs.data(), quartic_ys.data(), 5, x, &value), 0);
        EXPECT_NEAR(value, quartic(x), 1e-12) << x;
    }
    // Two points: the straight line, also beyond the points.
    const double lx[] = {1.0, 3.0};
    const double ly[] = {5.0, 1.0};
    double value = 0.0;
    ASSERT_EQ(poly_interpolate(lx, ly, 2, 6.0, &value), 0);
    // The line falls by 2 per unit from (1, 5), so at 6 it gives 5 - 2 * 5 = -5.
    EXPECT_NEAR(value, -5.0, 1e-15);
}

TEST(PolyInterpolate, TabulatedAbscissaGivesItsOrdinateExactly) {
    const double xs[] = {0.1, 0.37, 0.5, 0.91, 1.3};
    const double ys[] = {1.0 / 3.0, std::sqrt(2.0), -7.25, 1e-3, 42.0};
    for (int i = 0; i < 5; ++i) {
        double value = 0.0;
        ASSERT_EQ(poly_interpolate(xs, ys, 5, xs[i], &value), 0);
        // Exact equality: at a tabulated abscissa the result is the ordinate itself, with no
        // rounding.
        EXPECT_EQ(value, ys[i]) << i;
    }
}

TEST(PolyInterpolate, RefusesTooFewPointsAndEqualAbscissae) {
    const double xs[] = {0.0, 1.0, 1.0, 2.0};
    const double ys[] = {0.0, 1.0, 2.0, 3.0};
    double value = 99.0;
    EXPECT_EQ(poly_interpolate(xs, ys, 1, 0.5, &value), -1);
    EXPECT_EQ(poly_interpolate(xs, ys, 0, 0.5, &value), -1);
    // All four points are used, and the repeated abscissa 1.0 makes the call fail.
    EXPECT_EQ(poly_interpolate(xs, ys, 4, 0.5, &value), -1);
    // No failing call writes to the output.
    EXPECT_EQ(value, 99.0);
}

class TableFitTest : public ::testing::Test {
protected:
    // Leaves no fit behind for the next test.
    void TearDown() override {
        const double x[] = {0.0, 0.0};
        // Two equal abscissae make a table that is refused, which clears any fit a test built.
        table_fit_build(x, x, 2);
    }
};

TEST_F(TableFitTest, SplineReproducesACubicWithItsSlope) {
    const std::vector<double> xs = {-2.0, -1.2, 0.0, 0.5, 1.75, 2.0, 3.5};
    std::vector<double> ys;
    for (double x : xs) ys.push_back(cubic(x));
    ASSERT_EQ(table_fit_build(xs.data(), ys.data(), static_cast<int>(xs.size())), 0);
    // A rising sweep, then points out of order, so the cached interval is both used and reset.
    for (double x : {-2.0, -1.9, -1.2, -0.3, 0.2, 0.5, 1.0, 1.9, 2.0, 3.0, 3.49, -1.5, 0.7}) {
        double value = 0.0;
        double slope = 0.0;
        ASSERT_EQ(table_fit_eval(x, &value, &slope), 0);
        EXPECT_NEAR(value, cubic(x), 1e-12) << x;
        EXPECT_NEAR(slope, cubic_slope(x), 1e-11) << x;
    }
}

TEST_F(TableFitTest, FewPointsGiveALineOrAParabola) {
    const double xs[] = {1.0, 2.0, 4.0};
    const double line[] = {3.0, 5.0};  // y = 2x + 1
    ASSERT_EQ(table_fit_build(xs, line, 2), 0);
    double value = 0.0;
    double slope = 0.0;
    ASSERT_EQ(table_fit_eval(1.25, &value, &slope), 0);
    // 2 * 1.25 + 1 = 3.5.
    EXPECT_NEAR(value, 3.5, 1e-15);
    EXPECT_NEAR(slope, 2.0, 1e-15);

    // y = x^2 - 3x through three uneven points.
    const double parabola[] = {-2.0, -2.0, 4.0};
    ASSERT_EQ(table_fit_build(xs, parabola, 3), 0);
    for (double x : {1.0, 1.5, 2.0, 3.0, 3.9}) {
        ASSERT_EQ(table_fit_eval(x, &value, &slope), 0);
        // The three points give -2, -2 and 4, e.g. 16 - 12 = 4 at x = 4.
        EXPECT_NEAR(value, x * x - 3 * x, 1e-14) << x;
        EXPECT_NEAR(slope, 2 * x - 3, 1e-14) << x;
    }
}

TEST_F(TableFitTest, OutsideTheTableTheEndOrdinateWithZeroSlope) {
    const double xs[] = {0.0, 1.0, 2.0, 3.0};
    const double ys[] = {4.0, 1.0, 0.0, 1.0};
    ASSERT_EQ(table_fit_build(xs, ys, 4), 0);
    double value = 0.0;
    double slope = 7.0;
    // The last abscissa itself counts as outside: it returns the end ordinate with zero slope.
    ASSERT_EQ(table_fit_eval(3.0, &value, &slope), 0);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(slope, 0.0);
    ASSERT_EQ(table_fit_eval(50.0, &value, &slope), 0);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(slope, 0.0);
    // Reset to a nonzero value so the check below shows that the call writes the zero slope.
    slope = 7.0;
    ASSERT_EQ(table_fit_eval(-0.5, &value, &slope), 0);
    EXPECT_EQ(value, 4.0);
    EXPECT_EQ(slope, 0.0);
    // At the first abscissa the first interval applies: (x - 2)^2 has slope -4 there.
    ASSERT_EQ(table_fit_eval(0.0, &value, &slope), 0);
    EXPECT_NEAR(value, 4.0, 1e-15);
    EXPECT_NEAR(slope, -4.0, 1e-14);
}

TEST_F(TableFitTest, BadTablesAreRefusedAndLeaveNoFit) {
    const double good_x[] = {0.0, 1.0, 2.0, 3.0};
    const double ys[] = {0.0, 1.0, 4.0, 9.0};
    const double repeated[] = {0.0, 1.0, 1.0, 2.0};
    const double falling[] = {0.0, 2.0, 1.0, 3.0};
    const double with_nan[] = {0.0, NAN, 2.0, 3.0};
    // A good build runs before each bad one, so the test checks that a refusal also drops a fit
    // that already existed.
    for (const double* xs : {repeated, falling, with_nan}) {
        ASSERT_EQ(table_fit_build(good_x, ys, 4), 0);
        EXPECT_EQ(table_fit_build(xs, ys, 4), kMsgBadFitTable);
        double value = 5.0;
        double slope = 5.0;
        EXPECT_EQ(table_fit_eval(0.5, &value, &slope), kMsgNoFit);
        // The refused eval leaves its output as it was.
        EXPECT_EQ(value, 5.0);
    }
    // One point and zero points are refused, just as bad abscissae are.
    EXPECT_EQ(table_fit_build(good_x, ys, 1), kMsgBadFitTable);
    EXPECT_EQ(table_fit_build(good_x, ys, 0), kMsgBadFitTable);
    double value = 0.0;
    double slope = 0.0;
    EXPECT_EQ(table_fit_eval(0.5, &value, &slope), kMsgNoFit);
}

TEST_F(TableFitTest, ALargerTableAfterASmallerOneIsFittedWhole) {
    const double small_x[] = {0.0, 1.0};
    ASSERT_EQ(table_fit_build(small_x, small_x, 2), 0);
    std::vector<double> xs;
    std::vector<double> ys;
    for (int i = 0; i < 40; ++i) {
        // Abscissae 0.1 * i^2 run up to 152.1, so 150 lies near the far end of the 40 points,
        // beyond anything the two-point table covered.
        xs.push_back(0.1 * i * i);
        ys.push_back(cubic(xs.back()));
    }
    ASSERT_EQ(table_fit_build(xs.data(), ys.data(), 40), 0);
    double value = 0.0;
    double slope = 0.0;
    ASSERT_EQ(table_fit_eval(150.0, &value, &slope), 0);
    EXPECT_NEAR(value / cubic(150.0), 1.0, 1e-12);
}

}  // namespace

namespace {

// A slowly varying cosine (ten samples a period) is taken up between its samples to within the
// kernel's 0.4 %; a constant exactly, and a sample itself is returned unchanged.
TEST(LanczosWeights, InterpolateASmoothCurveBetweenItsSamples) {
    constexpr int kLobes = 3;
    const double omega = 2.0 * 3.141592653589793 / 10.0;
    for (double t : {-0.5, -0.375, -0.1, 0.0, 0.25, 0.4999}) {
        SCOPED_TRACE(t);
        // Weights for the 2 * kLobes + 1 = 7 samples at offsets -3 to 3; entry kLobes is the
        // sample at offset 0.
        double w[2 * kLobes + 1];
        lanczos_weights(t, kLobes, w);
        double constant = 0.0, value = 0.0;
        for (int k = 0; k <= 2 * kLobes; ++k) {
            // A weight sum of 1 means a constant is reproduced exactly.
            constant += w[k];
            value += w[k] * std::cos(omega * (k - kLobes) + 0.3);
        }
        EXPECT_NEAR(constant, 1.0, 1e-14);
        EXPECT_NEAR(value, std::cos(omega * t + 0.3), 5e-3);
        if (t == 0.0) {
            // At t = 0 the centre weight is 1, so the sample there is returned unchanged.
            EXPECT_DOUBLE_EQ(w[kLobes], 1.0);
        }
    }
}

}  // namespace
