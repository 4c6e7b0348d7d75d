// Areas of plane figures within an axis-aligned rectangle, for sharing the content of a grid
// cell among circles and squares drawn about a point.
#pragma once

// The area of the disk of radius r about the origin that lies within the rectangle
// [x1, x2] x [y1, y2] (x1 <= x2, y1 <= y2). A radius of 0 or less gives 0.
double disk_rectangle_area(double x1, double x2, double y1, double y2, double r);

// The area of the square |x| <= s, |y| <= s that lies within the rectangle [x1, x2] x [y1, y2].
double square_rectangle_area(double x1, double x2, double y1, double y2, double s);
