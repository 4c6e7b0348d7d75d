#include "numeric/plane_areas.h"

#include <algorithm>
#include <cmath>

namespace {

// The integral of sqrt(r^2 - x^2) over [a, b], 0 <= a <= b <= r. The difference of the two
// arcsines is taken as one arcsine, which keeps its digits where a and b lie close together.
double arc_integral(double a, double b, double r) {
    const double r2 = r * r;
    const double sa = std::sqrt(std::max(r2 - a * a, 0.0));
    const double sb = std::sqrt(std::max(r2 - b * b, 0.0));
    const double angle = std::asin(std::clamp((b * sa - a * sb) / r2, -1.0, 1.0));
    return 0.5 * (b * sb - a * sa + r2 * angle);
}

// The area of the disk within [x1, x2] x [y1, y2], 0 <= x1 <= x2 and 0 <= y1 <= y2.
double disk_quadrant_area(double x1, double x2, double y1, double y2, double r) {
    const double r2 = r * r;
    if (x1 * x1 + y1 * y1 >= r2) return 0.0;
    if (x2 * x2 + y2 * y2 <= r2) return (x2 - x1) * (y2 - y1);
    return disk_band_area(x1, x2, y1, y2, r, DiskBandRoots(y1, y2, r));
}

double overlap(double lo, double hi, double s) {
    return std::max(0.0, std::min(hi, s) - std::max(lo, -s));
}

}  // namespace

DiskBandRoots::DiskBandRoots(double y1, double y2, double r) {
    const double r2 = r * r;
    top = y2 < r ? std::sqrt(r2 - y2 * y2) : 0.0;
    bottom = y1 < r ? std::sqrt(r2 - y1 * y1) : 0.0;
}

double disk_band_area(double x1, double x2, double y1, double y2, double r,
                      const DiskBandRoots& roots) {
    const double r2 = r * r;
    if (x1 * x1 + y1 * y1 >= r2) return 0.0;
    if (x2 * x2 + y2 * y2 <= r2) return (x2 - x1) * (y2 - y1);
    // Up to full the arc runs above the rectangle (its whole height is inside), beyond none it
    // runs below it (nothing is); between them the arc crosses it.
    const double full = std::clamp(roots.top, x1, x2);
    const double none = std::clamp(roots.bottom, x1, x2);
    return (y2 - y1) * (full - x1) + arc_integral(full, none, r) - y1 * (none - full);
}

double disk_rectangle_area(double x1, double x2, double y1, double y2, double r) {
    if (!(r > 0.0)) return 0.0;
    // The disk is symmetric about both axes: the rectangle's parts on either side of them are
    // mirrored into the first quadrant.
    double xs[2][2], ys[2][2];
    int nx = 0, ny = 0;
    if (x2 > 0.0) xs[nx][0] = std::max(x1, 0.0), xs[nx++][1] = x2;
    if (x1 < 0.0) xs[nx][0] = std::max(-x2, 0.0), xs[nx++][1] = -x1;
    if (y2 > 0.0) ys[ny][0] = std::max(y1, 0.0), ys[ny++][1] = y2;
    if (y1 < 0.0) ys[ny][0] = std::max(-y2, 0.0), ys[ny++][1] = -y1;
    double area = 0.0;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            area += disk_quadrant_area(xs[i][0], xs[i][1], ys[j][0], ys[j][1], r);
        }
    }
    return area;
}

double square_rectangle_area(double x1, double x2, double y1, double y2, double s) {
    return overlap(x1, x2, s) * overlap(y1, y2, s);
}
