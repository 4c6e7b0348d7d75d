/*
 * Draws contour lines of a table of values, indexed table[i][j] with i across and j up, into the
 * current graphics window. contour_plot chooses the levels and maps the grid onto the square [-1,
 * 1]. For each level it walks the grid cell by cell: fill_corner stands in for one missing corner,
 * and Tracer::cell adds the straight segments where the bilinear surface meets the level.
 * link_level then joins that level's segments into chains, and draw_chain draws each chain as a
 * smoothed curve through draw_piece. A legend of the levels can follow in the area left of the
 * plot.
 */
#include "graphics/contour_plot.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "graphics/draw_primitives.h"
#include "graphics/graphics_replay.h"
#include "graphics/graphics_window.h"
#include "numeric/constants.h"
#include "numeric/math_functions.h"
#include "runtime/messages.h"
#include "tables/table_names.h"

namespace {

// Ends of neighbouring cells' segments are computed by different expressions of the same value:
// they are joined when they agree to well below the grid resolution, not only when bit-equal.
constexpr double kSame = 1e-9;

// One straight piece of a contour in plot coordinates; used is set once link_level has put it into
// a chain, so each piece is drawn at most once.
struct Segment {
    double x0, y0, x1, y1;
    bool used;
};

struct XY {
    double x, y;
};

bool same(double ax, double ay, double bx, double by) {
    return std::fabs(ax - bx) <= kSame && std::fabs(ay - by) <= kSame;
}

// Collects the segments of one level at a time; contour_plot clears segments before each level and
// passes them to link_level afterwards.
class Tracer {
public:
    Tracer(double step, double tolerance) : step_(step), tolerance_(tolerance) {}

    std::vector<Segment> segments;

    // Maps cell-local u, v in [0, 1] of cell (i, j) to plot coordinates: with step 0.5, cell i = 1
    // at u = 0 gives x = -1, and cell i = 4 at u = 1 gives (3 + 1) * 0.5 - 1 = 1.
    void add(double u0, double u1, double v0, double v1, int i, int j) {
        segments.push_back({((i - 1) + u0) * step_ - 1, ((j - 1) + v0) * step_ - 1,
                            ((i - 1) + u1) * step_ - 1, ((j - 1) + v1) * step_ - 1, false});
    }

    // One level through one cell of the bilinear surface z00 + a u + b v + c u v.
    void cell(double z00, double z10, double z01, double z11, double level, int i, int j) {
        // With z10 = z00 + a, z01 = z00 + b and z11 = z00 + a + b + c, d works out to c * level +
        // a * b - c * z00, that is c times (level minus the saddle value z00 - a b / c), so d is
        // zero when the level passes through the saddle.
        const double a = z10 - z00, b = z01 - z00, c = z11 - z00 - a - b;
        const double d = c * level - z00 * z11 + z10 * z01;
        // A small slack past 0 and 1 keeps crossings that fall on a corner or edge end from being
        // lost to rounding.
        auto accepted = [](double t) { return t > -1e-5 && t < 1.00001; };
        // At the saddle the level set splits into two straight lines; the check on c keeps p and q
        // finite.
        if (std::fabs(d) < tolerance_ && std::fabs(c) > tolerance_) {
            // The level set is the pair of lines u = p and v = q.
            const double p = -b / c, q = -a / c;
            if (accepted(q)) add(0, 1, q, q, i, j);
            if (accepted(p)) add(p, p, 0, 1, i, j);
            return;
        }
        // Crossings are gathered in the order: edge u = 0, edge u = 1, edge v = 0, edge v = 1,
        // each as (u, v); an edge whose coefficient is zero is parallel to the level and is
        // skipped.
        XY hit[4];
        int n = 0;
        if (b != 0 && accepted((level - z00) / b)) hit[n++] = {0, (level - z00) / b};
        if (b + c != 0 && accepted((level - z00 - a) / (b + c))) {
            hit[n++] = {1, (level - z00 - a) / (b + c)};
        }
        if (a != 0 && accepted((level - z00) / a)) hit[n++] = {(level - z00) / a, 0};
        if (a + c != 0 && accepted((level - z00 - b) / (a + c))) {
            hit[n++] = {(level - z00 - b) / (a + c), 1};
        }
        auto join = [&](const XY& s, const XY& e) { add(s.x, e.x, s.y, e.y, i, j); };
        // Two crossings are the ends of one piece of contour across the cell.
        if (n == 2) {
            join(hit[0], hit[1]);
        } else if (n == 3) {
            // Three crossings arise when the level passes through a corner, which the two edges
            // meeting there both report; hit[0] is joined to the crossing that is not its
            // duplicate.
            if (same(hit[0].x, hit[0].y, hit[1].x, hit[1].y)) {
                join(hit[0], hit[2]);
            } else if (same(hit[0].x, hit[0].y, hit[2].x, hit[2].y)) {
                join(hit[0], hit[1]);
            } else {
                join(hit[0], hit[2]);
            }
        } else if (n == 4) {
            // Four crossings mean a saddle cell. The sign of d tells which side of the saddle
            // value the level is on and so pairs the edges: d < 0 joins left with top and right
            // with bottom, d > 0 joins left with bottom and right with top, and d == 0 joins left
            // with right and bottom with top.
            if (d == 0) {
                join(hit[0], hit[1]);
                join(hit[2], hit[3]);
            } else if (d < 0) {
                join(hit[0], hit[3]);
                join(hit[1], hit[2]);
            } else {
                join(hit[0], hit[2]);
                join(hit[1], hit[3]);
            }
        }
    }

private:
    double step_;
    double tolerance_;
};

// A missing corner's substitute when the valid diagonal lies on one side of the level.
bool fill_corner(double level, double z[4], const bool valid[4]) {
    // Corners in the order 00, 10, 01, 11: the diagonals are (00, 11) and (10, 01).
    int missing = -1;
    for (int k = 0; k < 4; ++k) {
        if (!valid[k]) missing = k;
    }
    if (missing < 0) return true;
    // Corners are 0 = 00, 1 = 10, 2 = 01, 3 = 11. The substitute is judged from the diagonal not
    // holding the missing corner: for a missing 00 or 11 that is (10, 01), otherwise (00, 11).
    // Only one corner is missing when this is called, so the loop finds exactly that one.
    const int d0 = missing == 0 || missing == 3 ? 1 : 0;
    const int d1 = 3 - d0;
    const double p = z[d0], q = z[d1];
    // The substitute is set kPi beyond both diagonal values on their side of the level, so the
    // missing corner adds no crossing of its own; for example, with level 5 and diagonal values 3
    // and 4 it becomes 3 - kPi.
    if (p <= level && q <= level) {
        z[missing] = std::min(p, q) - kPi;
    } else if (p >= level && q >= level) {
        z[missing] = std::max(p, q) + kPi;
    } else {
        // The diagonal straddles the level, so no substitute gives a definite contour; the caller
        // skips the cell.
        return false;
    }
    return true;
}

// Draws one cubic piece as ten straight steps, sampling t = 0, 0.1, …, 1 and moving to the first
// sample. The B-spline weights are the uniform cubic basis, which sums to 1, so that curve stays
// inside its four control points without passing through them. The Hermite form passes through p0
// and p2 with tangents p1 and p3.
void draw_piece(const XY& p0, const XY& p1, const XY& p2, const XY& p3, bool bspline) {
    for (int k = 0; k <= 10; ++k) {
        const double t = k / 10.0;
        double w[4];
        if (bspline) {
            w[0] = (1 - t) * (1 - t) * (1 - t) / 6;
            w[1] = (3 * t * t * t - 6 * t * t + 4) / 6;
            w[2] = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6;
            w[3] = t * t * t / 6;
        } else {  // Hermite: p0, tangent p1, p2, tangent p3
            w[0] = 2 * t * t * t - 3 * t * t + 1;
            w[1] = t * t * t - 2 * t * t + t;
            w[2] = -2 * t * t * t + 3 * t * t;
            w[3] = t * t * t - t * t;
        }
        const double x = w[0] * p0.x + w[1] * p1.x + w[2] * p2.x + w[3] * p3.x;
        const double y = w[0] * p0.y + w[1] * p1.y + w[2] * p2.y + w[3] * p3.y;
        if (k == 0) {
            gfx_move_to(x, y);
        } else {
            gfx_draw_to(x, y);
        }
    }
}

void hermite(const XY& a, const XY& ta, const XY& b, const XY& tb) {
    draw_piece(a, ta, b, tb, false);
}

// Evaluates the same uniform B-spline basis at one t, used to find where the B-spline part of an
// open chain starts and ends so that the Hermite end pieces meet it.
XY bspline_at(const XY* p, double t) {
    const double w0 = (1 - t) * (1 - t) * (1 - t) / 6, w1 = (3 * t * t * t - 6 * t * t + 4) / 6;
    const double w2 = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, w3 = t * t * t / 6;
    return {w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
            w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y};
}

// Colour and line style both follow the level index (colour k % 8 + 1), matching the rows of
// draw_legend.
void draw_chain(const std::vector<XY>& pts, int level_index, bool styles) {
    const int k = std::abs(level_index);
    gfx_set_color(k % 8 + 1);
    if (styles) gfx_set_line_style(k);
    const std::size_t n = pts.size();
    // A chain of at least four points whose last point meets its first is drawn as a closed
    // periodic B-spline: the control indices wrap modulo m, so the curve has no seam.
    const bool closed = n >= 4 && same(pts.front().x, pts.front().y, pts.back().x, pts.back().y);
    if (closed) {
        // The closing point repeats the first: the control polygon is the n - 1 distinct points.
        const std::size_t m = n - 1;
        for (std::size_t s = 0; s < m; ++s) {
            draw_piece(pts[s], pts[(s + 1) % m], pts[(s + 2) % m], pts[(s + 3) % m], true);
        }
    } else if (n == 1) {
        gfx_move_to(pts[0].x, pts[0].y);
        gfx_draw_to(pts[0].x, pts[0].y);
    } else if (n == 2) {
        gfx_move_to(pts[0].x, pts[0].y);
        gfx_draw_to(pts[1].x, pts[1].y);
    } else if (n == 3) {
        // Three points become two Hermite pieces through all three, sharing the tangent half the
        // chord from the first point to the third at the middle point; the end tangents are the
        // chords to their neighbours.
        const XY c1{pts[1].x - pts[0].x, pts[1].y - pts[0].y};
        const XY cm{(pts[2].x - pts[0].x) / 2, (pts[2].y - pts[0].y) / 2};
        const XY c2{pts[2].x - pts[1].x, pts[2].y - pts[1].y};
        hermite(pts[0], c1, pts[1], cm);
        hermite(pts[1], cm, pts[2], c2);
    } else if (n >= 4) {
        // The open B-spline pieces do not reach pts[0] or pts[n - 1], so a Hermite cap joins each
        // end point to the spline. The spline's tangent at its start or end is estimated as 10
        // times the difference over t = 0.1, so the cap meets it smoothly.
        const XY b0 = bspline_at(&pts[0], 0), b01 = bspline_at(&pts[0], 0.1);
        const XY first_chord{pts[1].x - pts[0].x, pts[1].y - pts[0].y};
        hermite(pts[0], first_chord, b0, {10 * (b01.x - b0.x), 10 * (b01.y - b0.y)});
        for (std::size_t s = 0; s + 3 < n; ++s)
            draw_piece(pts[s], pts[s + 1], pts[s + 2], pts[s + 3], true);
        const XY* last = &pts[n - 4];
        const XY e1 = bspline_at(last, 1), e09 = bspline_at(last, 0.9);
        const XY last_chord{pts[n - 1].x - pts[n - 2].x, pts[n - 1].y - pts[n - 2].y};
        hermite(e1, {10 * (e1.x - e09.x), 10 * (e1.y - e09.y)}, pts[n - 1], last_chord);
    }
    // The last piece's points are still pending; flushing sends them with this chain's colour and
    // style before the style is reset.
    flush_pending_polyline();
    if (styles) gfx_set_line_style(0);
}

// Joins the level's segments into chains and draws each.
void link_level(std::vector<Segment>& segs, int level_index, bool styles) {
    // With more than three segments, zero-length segments and repeats in either direction are
    // removed, so a crossing reported by both neighbouring cells is drawn once. The check compares
    // each segment against all those kept so far.
    if (segs.size() > 3) {
        std::vector<Segment> kept;
        for (const Segment& s : segs) {
            if (same(s.x0, s.y0, s.x1, s.y1)) continue;
            const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const Segment& k) {
                return (same(k.x0, k.y0, s.x0, s.y0) && same(k.x1, k.y1, s.x1, s.y1)) ||
                       (same(k.x0, k.y0, s.x1, s.y1) && same(k.x1, k.y1, s.x0, s.y0));
            });
            if (!repeated) kept.push_back(s);
        }
        segs = std::move(kept);
    }
    std::vector<XY> chain;
    // Each pass starts a chain from the first unused segment, and the loop ends when every segment
    // is used.
    for (;;) {
        auto first =
            std::find_if(segs.begin(), segs.end(), [](const Segment& s) { return !s.used; });
        if (first == segs.end()) break;
        first->used = true;
        chain = {{first->x0, first->y0}, {first->x1, first->y1}};
        // Keeps appending any unused segment with an end meeting the chain's last point until a
        // whole pass adds none, taking the segment's other end as the new last point.
        auto extend = [&] {
            for (bool added = true; added;) {
                added = false;
                for (Segment& s : segs) {
                    if (s.used) continue;
                    const XY& e = chain.back();
                    if (same(s.x0, s.y0, e.x, e.y)) {
                        chain.push_back({s.x1, s.y1});
                    } else if (same(s.x1, s.y1, e.x, e.y)) {
                        chain.push_back({s.x0, s.y0});
                    } else {
                        continue;
                    }
                    s.used = true;
                    added = true;
                }
            }
        };
        extend();
        // If the chain did not close on itself, it is reversed and extended again from its other
        // end, so a contour that the start segment cut in the middle is still drawn as one chain.
        if (!same(chain.front().x, chain.front().y, chain.back().x, chain.back().y)) {
            std::reverse(chain.begin(), chain.end());
            extend();
        }
        draw_chain(chain, level_index, styles);
    }
}

// Converts to decibels, mapping zero, negative and tiny values to -1e40 instead of taking a
// logarithm of them.
double decibels(double v) {
    return v <= 1e-40 ? -1e40 : 10 * std::log10(v);
}

// Switches the world frame to non-isotropic, keeping its ranges, then draws in the area between
// world.xmin and the plot's left edge at x = -1. The title is centred there at y = 1, with one row
// per level going down from y = 0.9 in steps of 0.1. Each row is a line sample in the level's
// colour and style, followed by its value rounded to 7 significant digits.
int draw_legend(const std::vector<double>& levels, int title, bool styles) {
    FrameBox world;
    gfx_frame(2, 2, &world);
    world.word = 0;
    gfx_frame(1, 2, &world);
    const double xmin = world.xmin;
    if (title != 0) {
        gfx_move_to((xmin - 1) / 2, 1.0);
        gfx_set_text_anchor(4, 0);
        gfx_set_text_size(0.8, 0, 0);
        gfx_set_color(1);
        gfx_set_line_style(0);
        gfx_print_msg(title);
    }
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const int index = static_cast<int>(k);
        gfx_set_color(index % 8 + 1);
        if (styles) gfx_set_line_style(index);
        const double y = 0.9 - 0.1 * index;
        gfx_move_to(xmin + 0.1 * (-1 - xmin), y);
        gfx_draw_to(xmin + 0.4 * (-1 - xmin), y);
        gfx_set_text_anchor(22, 0);
        gfx_set_text_size(0.8, 0, 0);
        gfx_set_line_style(0);
        gfx_printf("% -7.4g", round_significant(levels[k], 7));
    }
    graphwin_refresh(0);
    return 0;
}

}  // namespace

// Returns an error message code when the table is missing or smaller than 2 by 2, kMsgOutOfMemory
// when the buffers cannot be allocated, 0 when no window is current, and otherwise 0 or
// draw_legend's result.
int contour_plot(const double* const* table, int nx, int ny, const ContourOptions& o) {
    if (table == nullptr || nx < 2 || ny < 2) return set_error_msg(kMsgContourTableSmall);
    if (graphics_current_record() == nullptr) return 0;
    // A value counts as missing when its magnitude is not below kContourMissing, which includes
    // NaN since every comparison with NaN is false.
    auto missing = [](double v) { return !(std::fabs(v) < kContourMissing); };
    const int count = o.level_count > 0 ? o.level_count : 10;
    double low = o.low, high = o.high;
    // Without explicit levels, a low and high that coincide mean the range is taken from the
    // table's valid values; if there are none, both become 0.
    if (o.levels == nullptr && count >= 2 && std::fabs(high - low) < 1e-40) {
        low = 1e40;
        high = -1e40;
        for (int i = 0; i < nx; ++i) {
            for (int j = 0; j < ny; ++j) {
                const double v = table[i][j];
                if (missing(v)) continue;
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        if (low > high) low = high = 0;  // no value at all
        // The found range is converted too, so it is in the same scale as the cell values, which
        // are converted to decibels below.
        if (o.logarithmic) {
            low = decibels(low);
            high = decibels(high);
        }
    }
    // Tolerance is relative to the level range and decides when Tracer::cell treats a cell as a
    // saddle.
    const double tolerance = (high - low) * 1e-12;
    // The longer side of the grid spans [-1, 1]: with nx = 11 and ny = 6, step is 0.2, x runs from
    // -1 to 1 and y from -1 to 0.
    const double step = 2.0 / (std::max(nx, ny) - 1);

    FrameBox world;
    gfx_frame(2, 2, &world);
    // Unless the world frame is already isotropic and covers the square [-1, 1], it is set to an
    // isotropic frame with a margin, and the grid's outline is drawn.
    if (!(world.xmin <= -1 && world.xmax >= 1 && world.ymin <= -1 && world.ymax >= 1 &&
          world.word != 0)) {
        FrameBox frame{-1.2, 1.2, -1.1, 1.1, 1};
        gfx_frame(1, 2, &frame);
        gfx_set_color(1);
        const double xe = (nx - 1) * step - 1, ye = (ny - 1) * step - 1;
        gfx_move_to(-1, -1);
        gfx_draw_to(xe, -1);
        gfx_draw_to(xe, ye);
        gfx_draw_to(-1, ye);
        gfx_draw_to(-1, -1);
        graphwin_refresh(0);
    }

    std::vector<double> levels;
    try {
        levels.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return kMsgOutOfMemory;
    }
    // Levels run from high down to low: with count 5, low 0 and high 8 they are 8, 6, 4, 2, 0. A
    // single level is high. Explicit levels must hold count values.
    for (int k = 0; k < count; ++k) {
        levels[static_cast<std::size_t>(k)] = o.levels != nullptr ? o.levels[k]
                                              : count == 1        ? high
                                                           : high - k * (high - low) / (count - 1);
    }

    Tracer tracer(step, tolerance);
    try {
        // Each cell adds at most two segments per level, so this reservation covers every level
        // without regrowing.
        tracer.segments.reserve(2 * static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
    } catch (const std::bad_alloc&) {
        return kMsgOutOfMemory;
    }
    for (int k = 0; k < count; ++k) {
        const double level = levels[static_cast<std::size_t>(k)];
        tracer.segments.clear();
        for (int j = 1; j < ny; ++j) {
            for (int i = 1; i < nx; ++i) {
                // Corners in the order 00, 10, 01, 11, as fill_corner and Tracer::cell expect.
                double z[4] = {table[i - 1][j - 1], table[i][j - 1], table[i - 1][j], table[i][j]};
                bool valid[4];
                int n = 0;
                for (int c = 0; c < 4; ++c) {
                    valid[c] = !missing(z[c]);
                    n += valid[c] ? 1 : 0;
                }
                // Cells with two or more missing corners are left out, which leaves a gap in the
                // contour there.
                if (n < 3) continue;
                // Decibels first, so that a substitute compares with the level in one scale.
                if (o.logarithmic) {
                    for (int c = 0; c < 4; ++c) {
                        if (valid[c]) z[c] = decibels(z[c]);
                    }
                }
                if (n == 3 && !fill_corner(level, z, valid)) continue;
                const double traced = std::fabs(level - 1.0) < 1e-5 ? 0.99999 : level;
                const double lo = std::min({z[0], z[1], z[2], z[3]});
                const double hi = std::max({z[0], z[1], z[2], z[3]});
                // A level outside the cell's range cannot cross it.
                if (traced < lo || traced > hi) continue;
                tracer.cell(z[0], z[1], z[2], z[3], traced, i, j);
            }
        }
        // The level index k chooses the colour and style in draw_chain.
        link_level(tracer.segments, k, o.styles);
    }
    graphwin_refresh(0);
    if (o.legend) return draw_legend(levels, o.title_message, o.styles);
    return 0;
}
