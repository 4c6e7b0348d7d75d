// Areas of a disk and a square within rectangles, against the areas of whole and cut circles.
#include "numeric/plane_areas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(DiskRectangleArea, WholeAndCutCircles) {
    // The segment of a unit circle beyond a chord at 1/2: acos(1/2) - (1/2) sqrt(3/4).
    const double segment = kPi / 3.0 - 0.25 * std::sqrt(3.0);
    // A cell 100 out cut through its middle by a circle of radius 100: the arc's sag across
    // the cell, y^2 / 200 + y^4 / 8e6 averaged over |y| <= 1/2, is what it loses of half the
    // cell.
    const double cut_cell = 0.5 - 1.0 / 2400.0 - 1.0 / 640e6;
    const struct {
        double x1, x2, y1, y2, r, area;
    } cases[] = {
        {-5.0, 5.0, -5.0, 5.0, 2.0, 4.0 * kPi},       // whole disk
        {0.0, 10.0, 0.0, 10.0, 1.0, kPi / 4.0},       // one quadrant
        {-10.0, 10.0, 0.0, 10.0, 1.0, kPi / 2.0},     // one half
        {-0.5, 0.5, -0.5, 0.5, 0.5, kPi / 4.0},       // circle inscribed in the cell
        {-0.5, 0.5, -0.5, 0.5, std::sqrt(0.5), 1.0},  // cell inscribed in the circle
        {0.5, 2.0, -2.0, 2.0, 1.0, segment},          // segment beyond a chord
        {-2.0, 2.0, -3.0, -0.5, 1.0, segment},        // the same below
        {0.5, 2.0, 0.0, 2.0, 1.0, 0.5 * segment},     // half of it
        {99.5, 100.5, -0.5, 0.5, 100.0, cut_cell},    // far out, thin cut
        {-100.5, -99.5, 70.0, 71.0, 100.0, 0.0},      // beyond the circle
        {1.0, 2.0, 1.0, 2.0, 0.0, 0.0},               // no circle
        {-1.0, 1.0, -1.0, 1.0, -3.0, 0.0},            // negative radius
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x1 << " " << c.x2 << " " << c.y1 << " " << c.y2 << " r " << c.r);
        EXPECT_NEAR(disk_rectangle_area(c.x1, c.x2, c.y1, c.y2, c.r), c.area, 1e-11);
    }
}

// A band's roots reckoned once give every rectangle of the band in the first quadrant the area
// disk_rectangle_area gives it, to the bit: circles that cross the band's top and bottom, only
// its bottom, neither; rectangles inside, outside and across them, on the axes and off them.
TEST(DiskBandArea, SameAsTheRectangleAreaToTheBit) {
    const struct {
        double y1, y2;
    } bands[] = {{0.0, 1.0}, {0.3, 1.3}, {62.75, 63.75}, {99.5, 100.5}, {0.0, 250.0}};
    const double radii[] = {0.5, 1.0, 1.7, 63.25, 100.0, 100.75, 140.0};
    for (const auto& b : bands) {
        for (const double r : radii) {
            const DiskBandRoots roots(b.y1, b.y2, r);
            // A row of cells from the axis out past the circle holds the band's part of the
            // quadrant: the integral of sqrt(r^2 - y^2) over the band.
            const auto F = [r](double y) {
                y = std::min(y, r);
                return 0.5 * (y * std::sqrt(r * r - y * y) + r * r * std::asin(y / r));
            };
            double row = 0.0;
            for (double x1 = 0.0; x1 < r + 1.0; x1 += 1.0) {
                row += disk_band_area(x1, x1 + 1.0, b.y1, b.y2, r, roots);
            }
            EXPECT_NEAR(row, F(b.y2) - F(b.y1), 1e-9 * r * r) << b.y1 << " " << b.y2 << " r " << r;
            for (double x1 = 0.0; x1 < 150.0; x1 += 0.37) {
                for (const double width : {0.05, 1.0, 7.5}) {
                    SCOPED_TRACE(testing::Message() << b.y1 << " " << b.y2 << " r " << r << " x "
                                                    << x1 << " + " << width);
                    EXPECT_EQ(disk_band_area(x1, x1 + width, b.y1, b.y2, r, roots),
                              disk_rectangle_area(x1, x1 + width, b.y1, b.y2, r));
                }
            }
        }
    }
}

TEST(SquareRectangleArea, OverlapOfTheTwo) {
    EXPECT_DOUBLE_EQ(square_rectangle_area(0.5, 3.0, -1.0, 1.0, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(square_rectangle_area(-0.5, 0.5, -0.5, 0.5, 2.0), 1.0);
    EXPECT_DOUBLE_EQ(square_rectangle_area(-0.5, 0.5, -0.5, 0.5, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(square_rectangle_area(2.5, 3.5, -0.5, 0.5, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(square_rectangle_area(-1.0, 1.0, -1.0, 1.0, 0.0), 0.0);
}

}  // namespace
