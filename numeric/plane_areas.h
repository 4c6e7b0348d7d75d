// Areas of plane figures within an axis-aligned rectangle, for sharing the content of a grid
// cell among circles and squares drawn about a point.
#pragma once

// The area of the disk of radius r about the origin that lies within the rectangle
// [x1, x2] x [y1, y2] (x1 <= x2, y1 <= y2). A radius of 0 or less gives 0.
double disk_rectangle_area(double x1, double x2, double y1, double y2, double r);

// Where the circle of radius r meets the lines y = y2 (top) and y = y1 (bottom) of a band
// 0 <= y1 <= y2, at x >= 0: 0 where it does not reach them. The same for every rectangle of
// the band, so one pass over a row of cells reckons them once for each circle.
struct DiskBandRoots {
    DiskBandRoots(double y1, double y2, double r);
    DiskBandRoots() = default;
    double top = 0.0, bottom = 0.0;
};

// disk_rectangle_area for a rectangle in the first quadrant (0 <= x1 <= x2, 0 <= y1 <= y2),
// with the band's roots for r given: the same to the bit.
double disk_band_area(double x1, double x2, double y1, double y2, double r,
                      const DiskBandRoots& roots);

// The area of the square |x| <= s, |y| <= s that lies within the rectangle [x1, x2] x [y1, y2].
double square_rectangle_area(double x1, double x2, double y1, double y2, double s);
