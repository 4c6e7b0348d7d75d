#include "evaluation/psf_peak.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <new>
#include <vector>

#include "evaluation/psf.h"
#include "evaluation/psf_spectrum.h"
#include "numeric/constants.h"
#include "numeric/fft.h"
#include "tables/table_names.h"

namespace {

using PsfPeakComplex = std::complex<double>;

// How closely the peak is placed, in cells.
constexpr double kClimbResolution = 1e-6;
// Lattice points to the image's finest period, at least. Between points a quarter period apart
// the image falls from a top by at most half (by a quarter for a perfect image sampled at the
// grid's limit), so every top has a lattice point above half its height near it.
constexpr double kPointsPerPeriod = 4.0;
// A top of the lattice below this part of its highest point cannot stand highest.
constexpr double kCandidateShare = 0.3;
// A top is climbed while the parabola through its lattice neighbours puts it above this part of
// the highest point found: that estimate misses a top a quarter period wide by a few hundredths.
constexpr double kEstimateShare = 0.8;
// Samples of at least this part of the highest one mark where the light is; the lattice covers
// them and this many cells about them, within the window.
constexpr double kLitShare = 0.1;
constexpr int kLitMargin = 2;
// The most lattice points held at once; beyond them the samples themselves are the lattice.
constexpr long long kMostLatticePoints = 1LL << 24;
// Two tops whose heights differ by no more than this part of them are one height (the pair of a
// symmetric image, whose climbs end a rounding apart).
constexpr double kSameHeight = 1e-9;
// A place nearer the grid's centre line than this, in cells, is on it: what is left of the
// climb's rounding, a thousandth of its resolution.
constexpr double kOnCentreLine = 1e-9;

// The image on lattice points 1/q cell apart over a box of the window: u (x) from u0, v (y) from
// v0, in units of 1/q cell.
struct Lattice {
    int q = 1;
    int u0 = 0, v0 = 0, width = 0, height = 0;
    // The points read between the samples (q above 1); at the samples themselves (q of 1) the
    // grid's own cells, read where they lie.
    std::vector<double> values;
    double* const* cells = nullptr;
    int n = 0;
    // The samples' lattice over the whole lit box holds the window's highest sample: that is
    // its highest point, known before the lattice is read.
    bool highest_known = false;
    double highest_sample = 0.0;
    double at(int u, int v) const {
        if (cells != nullptr) return cells[n / 2 - v][n / 2 + u];
        return values[static_cast<std::size_t>(v - v0) * width + static_cast<std::size_t>(u - u0)];
    }
    double& at(int u, int v) {
        return values[static_cast<std::size_t>(v - v0) * width + static_cast<std::size_t>(u - u0)];
    }
    bool holds(int u, int v) const {
        return u >= u0 && u < u0 + width && v >= v0 && v < v0 + height;
    }
};

// The box of samples that holds the window's light (every sample of at least kLitShare of the
// highest, and kLitMargin cells about them), in cells from the centre: x0..x1, y0..y1.
void lit_box(const PsfGridView& view, int box[4], double& highest) {
    const int n = view.n, h = psf_window_half(n, view.window);
    // Each row's highest sample, so that the search for lit samples reads only the rows that
    // hold one: the light lies in a few rows of a large grid.
    std::vector<double> row_highest(static_cast<std::size_t>(2 * h + 1), 0.0);
    highest = 0.0;
    for (int r = n / 2 - h; r <= n / 2 + h; ++r) {
        // Four running maxima, which do not wait on one another; the most of them is the row's.
        const double* row = view.cells[r] + (n / 2 - h);
        const int width = 2 * h + 1;
        constexpr double kNone = -std::numeric_limits<double>::infinity();
        double lane[4] = {kNone, kNone, kNone, kNone};
        int c = 0;
        for (; c + 4 <= width; c += 4) {
            for (int k = 0; k < 4; ++k) lane[k] = std::max(lane[k], row[c + k]);
        }
        for (; c < width; ++c) lane[0] = std::max(lane[0], row[c]);
        const double top = std::max(std::max(lane[0], lane[1]), std::max(lane[2], lane[3]));
        row_highest[static_cast<std::size_t>(r - (n / 2 - h))] = top;
        highest = std::max(highest, top);
    }
    box[0] = box[2] = h;
    box[1] = box[3] = -h;
    // A row whose highest sample is lit holds a lit sample; from either end it is read only as
    // far as the box reaches already.
    const double lit = kLitShare * highest;
    for (int r = n / 2 - h; r <= n / 2 + h; ++r) {
        if (!(row_highest[static_cast<std::size_t>(r - (n / 2 - h))] >= lit)) continue;
        const double* row = view.cells[r] + n / 2;
        const int y = n / 2 - r;
        box[2] = std::min(box[2], y);
        box[3] = std::max(box[3], y);
        for (int x = -h; x < box[0]; ++x) {
            if (row[x] >= lit) {
                box[0] = x;
                break;
            }
        }
        for (int x = h; x > box[1]; --x) {
            if (row[x] >= lit) {
                box[1] = x;
                break;
            }
        }
    }
    if (box[0] > box[1]) {
        box[0] = box[2] = -h;
        box[1] = box[3] = h;
        return;
    }
    box[0] = std::max(box[0] - kLitMargin, -h);
    box[2] = std::max(box[2] - kLitMargin, -h);
    box[1] = std::min(box[1] + kLitMargin, h);
    box[3] = std::min(box[3] + kLitMargin, h);
}

// The image at the lattice's points, 1/q cell apart: the components summed along one axis by
// transforms of q n points, each row of them kept at the box's columns (or rows, whichever are
// fewer), then those sums along the other axis, kept at the box's rows (columns). Transforms of
// single lines of the finer lattice, not of whole planes: where the box is small, as it mostly
// is, no plane of the grid is made at all. false when a transform cannot be made.
bool lattice_between(const PsfSpectrum& s, Lattice& l) {
    const int b = s.band(), side = 2 * b + 1, N = l.q * s.n();
    const bool keep_x = l.width <= l.height;
    const int kept = keep_x ? l.width : l.height, kept0 = keep_x ? l.u0 : l.v0;
    const int other = keep_x ? l.height : l.width, other0 = keep_x ? l.v0 : l.u0;
    // The sums held at once stay within what one plane of the grid would hold.
    const std::size_t plane = static_cast<std::size_t>(s.n()) * static_cast<std::size_t>(s.n());
    const int chunk =
        static_cast<int>(std::clamp<std::size_t>(plane / static_cast<std::size_t>(side), 1, kept));
    std::vector<double> line(2 * static_cast<std::size_t>(N));
    std::vector<PsfPeakComplex> part(static_cast<std::size_t>(side) * chunk);
    const auto wrap = [N](int k) { return 2 * static_cast<std::size_t>((k % N + N) % N); };
    for (int c0 = 0; c0 < kept; c0 += chunk) {
        const int count = std::min(chunk, kept - c0);
        for (int g = -b; g <= b; ++g) {
            std::fill(line.begin(), line.end(), 0.0);
            for (int f = -b; f <= b; ++f) {
                const PsfPeakComplex a = keep_x ? s.at(f, g) : s.at(g, f);
                line[wrap(f)] = a.real();
                line[wrap(f) + 1] = a.imag();
            }
            // The kernel exp(+2 pi i j k / N) sums the components at k / q cells.
            if (fft_2d(line.data(), line.data(), 1, N, 0) != 0) return false;
            for (int k = 0; k < count; ++k) {
                const std::size_t at = wrap(kept0 + c0 + k);
                part[static_cast<std::size_t>(g + b) * count + k] = {line[at], line[at + 1]};
            }
        }
        for (int k = 0; k < count; ++k) {
            std::fill(line.begin(), line.end(), 0.0);
            for (int g = -b; g <= b; ++g) {
                const PsfPeakComplex t = part[static_cast<std::size_t>(g + b) * count + k];
                line[wrap(g)] = t.real();
                line[wrap(g) + 1] = t.imag();
            }
            if (fft_2d(line.data(), line.data(), 1, N, 0) != 0) return false;
            const int p = kept0 + c0 + k;
            for (int o = 0; o < other; ++o) {
                const int r = other0 + o;
                (keep_x ? l.at(p, r) : l.at(r, p)) = line[wrap(r)];
            }
        }
    }
    return true;
}

// The lattice over the box of the window that holds its light: the samples where they are close
// enough, else the image between them as well. false when a transform cannot be made.
bool read_lattice(const PsfSpectrum& s, const PsfGridView& view, double H, Lattice& l) {
    const int n = view.n;
    int box[4];
    double highest = 0.0;
    lit_box(view, box, highest);
    int q = 1;
    while (q * n < kPointsPerPeriod * s.band()) q *= 2;
    const auto span = [&](int lo, int hi, int& first, int& count) {
        const int edge = static_cast<int>(std::floor(q * H + 1e-9));
        first = std::max(q * lo, -edge);
        count = std::min(q * hi, edge) - first + 1;
    };
    span(box[0], box[1], l.u0, l.width);
    span(box[2], box[3], l.v0, l.height);
    if (static_cast<long long>(l.width) * l.height > kMostLatticePoints) {
        q = 1;
        span(box[0], box[1], l.u0, l.width);
        span(box[2], box[3], l.v0, l.height);
    }
    l.q = q;
    if (q == 1) {
        l.cells = view.cells;
        l.n = n;
        l.highest_known = l.u0 == box[0] && l.u0 + l.width - 1 == box[1] && l.v0 == box[2] &&
                          l.v0 + l.height - 1 == box[3];
        l.highest_sample = highest;
        return true;
    }
    l.values.assign(static_cast<std::size_t>(l.width) * l.height, 0.0);
    if (!lattice_between(s, l)) return false;
    // At the samples themselves, the samples.
    for (int v = l.v0; v < l.v0 + l.height; ++v) {
        for (int u = l.u0; u < l.u0 + l.width; ++u) {
            if (u % q != 0 || v % q != 0) continue;
            l.at(u, v) = view.cells[n / 2 - v / q][n / 2 + u / q];
        }
    }
    return true;
}

struct Top {
    double estimate;
    int u, v;
};

// The tops of the lattice that could stand highest, the likeliest first: points no lower than
// their neighbours, with the height the parabolas through those neighbours give them.
std::vector<Top> lattice_tops(const Lattice& l) {
    double highest = l.highest_known ? l.highest_sample : 0.0;
    if (!l.highest_known) {
        for (int v = l.v0; v < l.v0 + l.height; ++v) {
            for (int u = l.u0; u < l.u0 + l.width; ++u) highest = std::max(highest, l.at(u, v));
        }
    }
    std::vector<Top> tops;
    for (int v = l.v0; v < l.v0 + l.height; ++v) {
        for (int u = l.u0; u < l.u0 + l.width; ++u) {
            const double here = l.at(u, v);
            if (!(here >= kCandidateShare * highest)) continue;
            bool top = true;
            for (int dv = -1; dv <= 1 && top; ++dv) {
                for (int du = -1; du <= 1 && top; ++du) {
                    if (l.holds(u + du, v + dv) && l.at(u + du, v + dv) > here) top = false;
                }
            }
            if (!top) continue;
            double estimate = here;
            for (const auto& [du, dv] : {std::pair{1, 0}, std::pair{0, 1}}) {
                if (!l.holds(u - du, v - dv) || !l.holds(u + du, v + dv)) continue;
                const double before = l.at(u - du, v - dv), after = l.at(u + du, v + dv);
                const double bend = before - 2.0 * here + after;
                if (bend < -kTiny) estimate += 0.125 * (after - before) * (after - before) / -bend;
            }
            tops.push_back({estimate, u, v});
        }
    }
    std::stable_sort(tops.begin(), tops.end(),
                     [](const Top& a, const Top& b) { return a.estimate > b.estimate; });
    return tops;
}

// Climbs from (x, y) to the image's top within `reach` cells of where it starts and inside the
// window |x|, |y| <= H: Newton's steps where the image bends down both ways, else along the
// gradient, each halved until it rises.
ImagePoint climb(const PsfSpectrum& s, double x, double y, double reach, double H) {
    const double lo_x = std::max(x - reach, -H), hi_x = std::min(x + reach, H);
    const double lo_y = std::max(y - reach, -H), hi_y = std::min(y + reach, H);
    // Every point is read with its derivatives: one pass over the components gives them all, and
    // a step that rises starts the next from what its point gave.
    double peak = 0.0, g[2], h[3];
    s.curvature(x, y, peak, g, h);
    for (int iteration = 0; iteration < 30; ++iteration) {
        const double det = h[0] * h[1] - h[2] * h[2];
        double dx = 0.0, dy = 0.0;
        if (h[0] < 0.0 && det > kTiny) {
            dx = (h[2] * g[1] - h[1] * g[0]) / det;
            dy = (h[2] * g[0] - h[0] * g[1]) / det;
        } else {
            const double slope = std::hypot(g[0], g[1]);
            if (!(slope > kTiny)) break;
            dx = 0.25 * g[0] / slope;
            dy = 0.25 * g[1] / slope;
        }
        // Steps too short to matter end the climb: the peak is found.
        bool rose = false;
        while (!rose && std::hypot(dx, dy) >= kClimbResolution) {
            const double nx = std::clamp(x + dx, lo_x, hi_x);
            const double ny = std::clamp(y + dy, lo_y, hi_y);
            double nv = 0.0, ng[2], nh[3];
            s.curvature(nx, ny, nv, ng, nh);
            if (nv > peak) {
                rose = true;
                dx = nx - x;
                dy = ny - y;
                x = nx;
                y = ny;
                peak = nv;
                std::copy(ng, ng + 2, g);
                std::copy(nh, nh + 3, h);
            } else {
                dx *= 0.5;
                dy *= 0.5;
            }
        }
        if (!rose || std::hypot(dx, dy) < kClimbResolution) break;
    }
    return {x, y, peak};
}

// Whether a top found stands above the best so far: higher, or as high and upper, then left.
bool stands_above(const ImagePoint& p, const ImagePoint& best) {
    if (p.value > best.value * (1.0 + kSameHeight)) return true;
    if (p.value < best.value * (1.0 - kSameHeight)) return false;
    if (std::fabs(p.y - best.y) > kClimbResolution) return p.y > best.y;
    return p.x < best.x - kClimbResolution;
}

}  // namespace

int psf_image_peak(const PsfSpectrum& s, const PsfGridView& view, ImagePoint& peak) {
    peak = ImagePoint{};
    try {
        const double H = psf_view_half_side(view);
        Lattice lattice;
        if (!read_lattice(s, view, H, lattice)) return kMsgOutOfMemory;
        const double reach = 1.5 / lattice.q;
        bool found = false;
        for (const Top& top : lattice_tops(lattice)) {
            if (found && top.estimate < kEstimateShare * peak.value) break;
            const ImagePoint p = climb(s, static_cast<double>(top.u) / lattice.q,
                                       static_cast<double>(top.v) / lattice.q, reach, H);
            if (!found || stands_above(p, peak)) peak = p;
            found = true;
        }
    } catch (const std::bad_alloc&) {
        return kMsgOutOfMemory;
    }
    if (std::fabs(peak.x) < kOnCentreLine) peak.x = 0.0;
    if (std::fabs(peak.y) < kOnCentreLine) peak.y = 0.0;
    return 0;
}
