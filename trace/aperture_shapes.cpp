/*
 * Decides whether a point (x, y) on surface n passes that surface's special apertures or, without
 * any, its circular radius. inside_entry tests ellipses and rectangles against the box of the
 * first two corners, rotated by the entry angle, and passes triangles and quadrilaterals to
 * point_in_special_polygon. check_special_apertures applies the entries' actions group by group in
 * ascending group order and combines the group results; aperture_hit_test uses only the clear
 * entries, at their exact size.
 */
#include "trace/aperture_shapes.h"

#include <cmath>

#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "trace/trace_tolerances.h"

namespace {

// Half widths: widened by one part in a million for the trace's action test.
constexpr double kHalfWidened = 0.5000005;
// Exact half width, used by aperture_hit_test.
constexpr double kHalf = 0.5;
// Marks a group in which no entry has set a result yet.
constexpr int kStateUnset = -1;

// Inside test of one entry; h is the half-width factor of ellipses and rectangles.
bool inside_entry(const SpecialAperture& e, double x, double y, double h) {
    if (e.shape == kApertureTriangle || e.shape == kApertureQuadrilateral) {
        return point_in_special_polygon(e, x, y) != 0;
    }
    if (e.shape != kApertureEllipse && e.shape != kApertureRectangle) return false;
    const double cx = 0.5 * (e.x[0] + e.x[1]), cy = 0.5 * (e.y[0] + e.y[1]);
    // The box is the same whichever corner is given first.
    const double hx = std::fabs(e.x[1] - e.x[0]) * h, hy = std::fabs(e.y[1] - e.y[0]) * h;
    double u = x - cx, v = y - cy;
    // Rotates the offset by minus the entry angle into the frame where the box is axis-aligned.
    // E.g. angle 90 turns (u, v) = (1, 0) into (0, -1).
    if (e.angle != 0.0) {
        const double th = e.angle * kRadiansPerDegree;
        const double ct = std::cos(th), st = std::sin(th);
        const double vr = v * ct - u * st;
        const double ur = v * st + u * ct;
        u = ur;
        v = vr;
    }
    // Points on the rectangle edge count as inside.
    if (e.shape == kApertureRectangle) return -hy <= v && v <= hy && -hx <= u && u <= hx;
    // A flat ellipse admits nothing, which also keeps the divisions below finite.
    if (hx < kZeroDenominator || hy < kZeroDenominator) return false;
    const double a = v / hy, b = u / hx;
    return a * a + b * b <= 1.0;
}

const SpecialAperture* entries(const SurfaceRecord& s, int& count) {
    count = s.special_apertures != nullptr ? s.special_aperture_count : 0;
    if (count < 0) count = 0;
    return s.special_apertures;
}

}  // namespace

std::uint8_t special_aperture_orientation(const SpecialAperture& e) {
    if (e.shape != kApertureTriangle && e.shape != kApertureQuadrilateral) return 0;
    // Sign of the cross product of the edges from corner 0 to corners 1 and 2: 1 for a positive
    // turn, 0 otherwise, collinear corners included.
    const double turn =
        (e.y[1] - e.y[0]) * (e.x[2] - e.x[0]) - (e.y[2] - e.y[0]) * (e.x[1] - e.x[0]);
    return turn > 0.0 ? 1 : 0;
}

int point_in_special_polygon(const SpecialAperture& e, double x, double y) {
    const int corners = e.shape == kApertureQuadrilateral ? 4 : 3;
    for (int i = 0; i < corners; ++i) {
        const int j = (i + 1) % corners;
        const double edge = (x - e.x[i]) * (e.y[j] - e.y[i]) - (y - e.y[i]) * (e.x[j] - e.x[i]);
        // With convex equal to 1 the point fails on any negative edge value, otherwise on any
        // positive one; a zero value, a point on an edge, passes.
        if (e.convex == 1 ? edge < 0.0 : edge > 0.0) return 0;
    }
    return 1;
}

int check_special_apertures(int n, double x, double y) {
    int count = 0;
    const SpecialAperture* list = entries(surface(n), count);
    int result = kSpecialPass;
    int group = 0;
    for (;;) {
        int state = kStateUnset;
        int next_group = -1;
        for (int i = 0; i < count; ++i) {
            const SpecialAperture& e = list[i];
            if (e.group != group) {
                if (e.group > group && (next_group < 0 || e.group < next_group)) {
                    next_group = e.group;
                }
                continue;
            }
            // Once the group holds a positive state, clear entries are skipped, and an obstruction
            // stops every later entry from changing it.
            if (state > 0 && (state == kSpecialObstructed || e.action == kActionClear)) continue;
            if (inside_entry(e, x, y, kHalfWidened)) {
                if (e.action == kActionUntouched) return kSpecialUntouched;
                if (e.action == kActionObstruct) {
                    state = kSpecialObstructed;
                } else if (state == kStateUnset) {
                    state = kSpecialPass;
                }
            } else if (e.action == kActionClear) {
                state = kSpecialOutside;
            } else if (state == kStateUnset) {
                state = kSpecialPass;
            }
        }
        // A passing group ends the test as passed; otherwise its positive state is kept, but an
        // obstruction from an earlier group is never overwritten.
        if (state == kSpecialPass) return kSpecialPass;
        if (state > 0 && result != kSpecialObstructed) result = state;
        if (next_group < 0) return result;
        group = next_group;
    }
}

int aperture_hit_test(int n, double x, double y) {
    const SurfaceRecord& s = surface(n);
    // A nonzero aperture_check flag skips the test and reports inside.
    if (s.aperture_check) return 0;
    int count = 0;
    const SpecialAperture* list = entries(s, count);
    if (count > 0) {
        for (int i = 0; i < count; ++i) {
            const SpecialAperture& e = list[i];
            if (e.action != kActionClear) continue;
            // The first clear entry in a group above 0 ends the test as inside.
            if (e.group > 0) return 0;
            if (!inside_entry(e, x, y, kHalf)) return -1;
        }
        return 0;
    }
    if (s.aperture_radius <= 0.0) return 0;
    // A non-positive radius sets no limit; the circle edge counts as inside.
    return x * x + y * y <= s.aperture_radius * s.aperture_radius ? 0 : -1;
}
