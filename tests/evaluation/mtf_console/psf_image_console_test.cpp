// The widths, spreads and sections the point-spread listings print, against this test's own
// image of the same pupil: the f/5 paraboloid traced here in closed form (in focus, 0.05 before
// the focus, and a degree off axis), its pupil sampled as the listings sample it, the image
// summed directly from the pupil and its light integrated through the pupil's autocorrelation
// (a zero-padded FFT of its own). On grids from 32 to 1024 cells, with fewer pupil samples than
// half the grid, as many, and more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace psf_image_test {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kLambda = 0.58756e-3;  // mm, the new lens's first wavelength
constexpr double kBeam = 10.0;          // entrance beam radius
constexpr double kFocal = 100.0;        // the paraboloid z = -r^2 / (4 f), radius -200

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(double s, Vec a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A state of the mirror: the field angle in y (degrees) and the image plane's distance short of
// the focus.
struct Lens {
    double field = 0.0;
    double shift = 0.0;
    std::string lines() const {
        std::ostringstream s;
        s.precision(12);
        s << "LEN NEW \"Paraboloid\"\nEBR 10\nANG " << field << "\nNXT\nRD -200\nTH "
          << -kFocal + shift << "\nRFL\nCC -1\nNXT\nEND\ntrace_ref_ray " << (field != 0.0 ? 1 : 0)
          << " 0 0 0 0\nspot_diagram mon none 100 1\n";
        return s.str();
    }
};

// A ray of the collimated beam through the entrance pupil (the vertex plane) at the fractions
// (u, v), reflected by the paraboloid and carried to the reference sphere about the chief ray's
// image point: its optical path from the incoming plane wavefront and where it meets the sphere.
struct PupilRay {
    double path;
    Vec sphere;
};
struct Trace {
    explicit Trace(const Lens& lens) {
        const double t = lens.field * kPi / 180.0;
        in = {0.0, std::sin(t), std::cos(t)};
        const double image_z = -kFocal + lens.shift;
        // The chief ray leaves the vertex mirrored about the axis.
        const Vec out{0.0, in.y, -in.z};
        centre = (image_z / out.z) * out;
        radius = std::sqrt(dot(centre, centre));
    }
    PupilRay ray(double u, double v) const {
        const Vec p0{kBeam * u, kBeam * v, 0.0};
        // z + (x^2 + y^2) / 4f = 0 along p0 + s in: the root near the vertex plane.
        const double a = (in.x * in.x + in.y * in.y) / (4.0 * kFocal);
        const double b = in.z + 2.0 * (p0.x * in.x + p0.y * in.y) / (4.0 * kFocal);
        const double c = (p0.x * p0.x + p0.y * p0.y) / (4.0 * kFocal);
        const double s = -2.0 * c / (b + std::sqrt(b * b - 4.0 * a * c));
        const Vec m = p0 + s * in;
        Vec normal{m.x / (2.0 * kFocal), m.y / (2.0 * kFocal), 1.0};
        normal = (1.0 / std::sqrt(dot(normal, normal))) * normal;
        const Vec out = in - (2.0 * dot(in, normal)) * normal;
        // |m + q out - centre| = radius: the root near the mirror, written without cancelling.
        const Vec d = m - centre;
        const double half = dot(out, d), rest = dot(d, d) - radius * radius;
        const double q = rest / (-half + std::sqrt(half * half - rest));
        return {dot(in, m) + q, m + q * out};
    }
    Vec in{}, centre{};
    double radius = 0.0;
};

// One-dimensional radix-2 transform in place, kernel exp(sign 2 pi i j k / N), unscaled.
void fft(std::vector<Complex>& a, int sign) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const Complex step = std::polar(1.0, sign * 2.0 * kPi / len);
        for (std::size_t i = 0; i < n; i += len) {
            Complex w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const Complex x = a[i + k], y = a[i + k + len / 2] * w;
                a[i + k] = x + y;
                a[i + k + len / 2] = x - y;
            }
        }
    }
}
void fft_2d(std::vector<Complex>& a, std::size_t n, int sign) {
    std::vector<Complex> line(n);
    for (std::size_t r = 0; r < n; ++r) {
        std::copy(a.begin() + r * n, a.begin() + (r + 1) * n, line.begin());
        fft(line, sign);
        std::copy(line.begin(), line.end(), a.begin() + r * n);
    }
    for (std::size_t c = 0; c < n; ++c) {
        for (std::size_t r = 0; r < n; ++r) line[r] = a[r * n + c];
        fft(line, sign);
        for (std::size_t r = 0; r < n; ++r) a[r * n + c] = line[r];
    }
}

// Where f is highest in [a, b], by golden sections.
template <typename F>
double golden(const F& f, double a, double b) {
    const double r = 0.6180339887498949;
    double c = b - r * (b - a), d = a + r * (b - a);
    double fc = f(c), fd = f(d);
    for (int i = 0; i < 60; ++i) {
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

// The image of m pupil samples across the pupil's larger extent, as the listings sample it: the
// samples at the centres of an N x N block of cells over the pupil fractions, the phase of
// each the ray's path, and each sample standing at its place in an evenly spaced lattice on
// the sphere (E / m apart, E the larger extent of the rim rays there). So the image is
// I(X, Y) = |sum P exp(-i a (i X + j Y))|^2 over the samples (i, j), a = 2 pi (E / m) /
// (lambda R), relative to that sum's value for the same samples without their phases;
// periodic with period 2 pi / a, n cells of a grid of n.
class Image {
public:
    Image(const Lens& lens, int m) : trace_(lens) {
        // The extents of the rim rays on the sphere, as the program measures the pupil.
        double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
        for (int k = 0; k < 72; ++k) {
            const double t = k * 5.0 * kPi / 180.0;
            const Vec s = trace_.ray(std::sin(t), std::cos(t)).sphere;
            lo[0] = std::min(lo[0], s.x);
            hi[0] = std::max(hi[0], s.x);
            lo[1] = std::min(lo[1], s.y);
            hi[1] = std::max(hi[1], s.y);
        }
        const double E = std::max(hi[0] - lo[0], hi[1] - lo[1]);
        n1_ = static_cast<int>(std::floor(m * (hi[0] - lo[0]) / E + 0.5));
        n2_ = static_cast<int>(std::floor(m * (hi[1] - lo[1]) / E + 0.5));
        a_ = 2.0 * kPi * (E / m) / (kLambda * trace_.radius);
        const double chief = trace_.ray(0.0, 0.0).path;
        pupil_.assign(static_cast<std::size_t>(n1_ * n2_), Complex(0.0, 0.0));
        double amplitude = 0.0;
        for (int j = 0; j < n2_; ++j) {
            const double v = -1.0 + (2.0 * j + 1.0) / n2_;
            for (int i = 0; i < n1_; ++i) {
                const double u = -1.0 + (2.0 * i + 1.0) / n1_;
                if (u * u + v * v > 1.0) continue;
                const double phase = 2.0 * kPi * (trace_.ray(u, v).path - chief) / kLambda;
                pupil_[j * n1_ + i] = std::polar(1.0, phase);
                amplitude += 1.0;
            }
        }
        norm_ = 1.0 / (amplitude * amplitude);
        autocorrelate();
    }
    // The period of the image: n cells of a grid of n.
    double period() const { return 2.0 * kPi / a_; }

    // The image along the row at height Y (a function of X), or the column at X.
    struct Line {
        std::vector<Complex> b;
        double a, norm;
        double operator()(double t) const {
            // Powers of one turn by products: the sum of a few hundred terms keeps its digits.
            Complex sum(0.0, 0.0);
            const double middle = 0.5 * (static_cast<double>(b.size()) - 1.0);
            const Complex step = std::polar(1.0, -a * t);
            Complex turn = std::polar(1.0, a * middle * t);
            for (const Complex& c : b) {
                sum += c * turn;
                turn *= step;
            }
            return std::norm(sum) * norm;
        }
    };
    Line row(double Y) const {
        Line l{std::vector<Complex>(static_cast<std::size_t>(n1_)), a_, norm_};
        for (int j = 0; j < n2_; ++j) {
            const Complex turn = std::polar(1.0, -a_ * (j - 0.5 * (n2_ - 1)) * Y);
            for (int i = 0; i < n1_; ++i) l.b[i] += pupil_[j * n1_ + i] * turn;
        }
        return l;
    }
    Line column(double X) const {
        Line l{std::vector<Complex>(static_cast<std::size_t>(n2_)), a_, norm_};
        for (int i = 0; i < n1_; ++i) {
            const Complex turn = std::polar(1.0, -a_ * (i - 0.5 * (n1_ - 1)) * X);
            for (int j = 0; j < n2_; ++j) l.b[j] += pupil_[j * n1_ + i] * turn;
        }
        return l;
    }

    // The image at one point, its pupil's turns by products.
    double value(double X, double Y) const {
        const Complex sx = std::polar(1.0, -a_ * X), sy = std::polar(1.0, -a_ * Y);
        Complex sum(0.0, 0.0), ty = std::polar(1.0, a_ * 0.5 * (n2_ - 1) * Y);
        for (int j = 0; j < n2_; ++j, ty *= sy) {
            Complex line(0.0, 0.0), tx = std::polar(1.0, a_ * 0.5 * (n1_ - 1) * X);
            for (int i = 0; i < n1_; ++i, tx *= sx) line += pupil_[j * n1_ + i] * tx;
            sum += line * ty;
        }
        return std::norm(sum) * norm_;
    }

    // The highest point: the best of a lattice a quarter of lambda F apart about (x, y), then
    // golden sections along the row and the column through it in turn.
    void peak(double& x, double& y, double& value) const {
        const double step = period() / (4.0 * n1_);
        double bx = x, by = y, best = -1.0;
        for (int j = -16; j <= 16; ++j) {
            const Line l = row(y + j * step);
            for (int i = -16; i <= 16; ++i) {
                const double v = l(x + i * step);
                if (v > best) {
                    best = v;
                    bx = x + i * step;
                    by = y + j * step;
                }
            }
        }
        for (int round = 0; round < 8; ++round) {
            bx = golden(row(by), bx - step, bx + step);
            by = golden(column(bx), by - step, by + step);
        }
        x = bx;
        y = by;
        value = row(by)(bx);
    }
    // Where the line first falls to level from t0 in direction sign.
    static double crossing(const Line& l, double t0, int sign, double level, double step) {
        double t = t0;
        while (l(t + sign * step) > level) t += sign * step;
        double above = t, below = t + sign * step;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (above + below);
            (l(mid) > level ? above : below) = mid;
        }
        return std::fabs(0.5 * (above + below) - t0);
    }

    // The light of the window |X|, |Y| <= W (the image about the chief ray's image point) through
    // the autocorrelation G(d) of the pupil: I = sum of G(d) exp(-i a (dx X + dy Y)).
    // The centroid (x, y) of the window's light.
    void centroid(double W, double& x, double& y) const {
        Complex total(0.0, 0.0), mx(0.0, 0.0), my(0.0, 0.0);
        for (int dy = -span_; dy <= span_; ++dy) {
            for (int dx = -span_; dx <= span_; ++dx) {
                const Complex g = at(dx, dy);
                total += g * flat(dx, W) * flat(dy, W);
                mx += g * sloped(dx, W) * flat(dy, W);
                my += g * flat(dx, W) * sloped(dy, W);
            }
        }
        x = mx.real() / total.real();
        y = my.real() / total.real();
    }
    // The line spread across the window's width as a function of y (axis 0) or across its
    // height as a function of x: sum of s(d) exp(-i a d t).
    struct Spread {
        std::vector<Complex> s;  // at span + d
        int span;
        double a, W;
        double operator()(double t) const {
            Complex sum(0.0, 0.0);
            const Complex step = std::polar(1.0, -a * t);
            Complex turn = std::polar(1.0, a * span * t);
            for (int d = -span; d <= span; ++d, turn *= step) sum += s[d + span] * turn;
            return sum.real();
        }
        // From the window's edge to t.
        double from_edge(double t) const {
            Complex sum(0.0, 0.0);
            for (int d = -span; d <= span; ++d) {
                if (d == 0) {
                    sum += s[span] * (t + W);
                } else {
                    const double k = -a * d;
                    sum += s[d + span] * (std::polar(1.0, k * t) - std::polar(1.0, -k * W)) /
                           Complex(0.0, k);
                }
            }
            return sum.real();
        }
    };
    Spread spread(int axis, double W) const {
        Spread out{std::vector<Complex>(static_cast<std::size_t>(2 * span_ + 1)), span_, a_, W};
        for (int dy = -span_; dy <= span_; ++dy) {
            for (int dx = -span_; dx <= span_; ++dx) {
                const Complex g = at(dx, dy);
                if (axis == 0) {
                    out.s[dy + span_] += g * flat(dx, W);
                } else {
                    out.s[dx + span_] += g * flat(dy, W);
                }
            }
        }
        return out;
    }

private:
    // The autocorrelation sum over p of P(p + d) conj P(p), by a transform padded to twice the
    // pupil so that nothing wraps.
    void autocorrelate() {
        span_ = std::max(n1_, n2_) - 1;
        std::size_t size = 1;
        while (size < static_cast<std::size_t>(2 * span_ + 2)) size <<= 1;
        size_ = size;
        std::vector<Complex> f(size * size, Complex(0.0, 0.0));
        for (int j = 0; j < n2_; ++j) {
            for (int i = 0; i < n1_; ++i) f[j * size + i] = pupil_[j * n1_ + i];
        }
        fft_2d(f, size, -1);
        for (Complex& c : f) c = std::norm(c);
        fft_2d(f, size, 1);
        const double scale = norm_ / static_cast<double>(size * size);
        for (Complex& c : f) c *= scale;
        correlation_ = std::move(f);
    }
    Complex at(int dx, int dy) const {
        const std::size_t s = size_;
        return correlation_[((dy + s) % s) * s + (dx + s) % s];
    }
    // The integrals of exp(-i a d t) and of t exp(-i a d t) over |t| <= W.
    double flat(int d, double W) const {
        return d == 0 ? 2.0 * W : 2.0 * std::sin(a_ * d * W) / (a_ * d);
    }
    Complex sloped(int d, double W) const {
        if (d == 0) return 0.0;
        const double k = a_ * d;
        return Complex(0.0, 2.0 * W * std::cos(k * W) / k - 2.0 * std::sin(k * W) / (k * k));
    }

    Trace trace_;
    int n1_ = 0, n2_ = 0, span_ = 0;
    std::size_t size_ = 0;
    double a_ = 0.0, norm_ = 1.0;
    std::vector<Complex> pupil_, correlation_;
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

// The rows (position, line spread, edge spread) after the first line starting with heading.
std::vector<std::vector<double>> section_rows(const std::string& text, const std::string& heading) {
    std::vector<std::vector<double>> rows;
    const std::size_t at = text.find(heading);
    if (at == std::string::npos) return rows;
    std::istringstream in(text.substr(at));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::vector<double> row;
        for (std::string v; cells >> v;) {
            char* end = nullptr;
            const double d = v == "--" ? 0.0 : std::strtod(v.c_str(), &end);
            if (v != "--" && (end == nullptr || *end != '\0')) return rows;
            row.push_back(d);
        }
        if (row.size() != 3) return rows;
        rows.push_back(row);
    }
    return rows;
}

struct Sampling {
    int grid, samples;
};

// Grids from 32 to 1024 cells, with fewer pupil samples than half the grid, as many, and more
// (these last read on the grid twice as fine); the default grid's 64 among them. 96 samples on
// grid 128 listed the width at half maximum 5.7 % wide, and the line spread of the default
// grid, read between its cells, 0.2841 for 0.2634 two microns out.
const Sampling kSamplings[] = {{32, 12},  {32, 16},  {32, 24},  {64, 48},
                               {128, 64}, {128, 96}, {256, 96}, {1024, 96}};
const Lens kLenses[] = {{0.0, 0.0}, {0.0, 0.05}, {1.0, 0.0}};
constexpr int kRows = 17;
constexpr double kRange = 0.008;

// Whether a lens is listed on a sampling. The sanitizer build, where the large grids' listings
// took most of their program's time, lists each sampling on one of the lenses, in turn: every
// sampling and every lens still runs there, and every pair in the normal build.
bool listed_on(std::size_t lens, std::size_t sampling) {
    return !tavo_test::sanitizer_build() || sampling % std::size(kLenses) == lens;
}

TEST(PsfImageConsole, WidthsAndSectionsAreThoseOfThePupilsImage) {
    std::string lines;
    for (std::size_t l = 0; l < std::size(kLenses); ++l) {
        lines += kLenses[l].lines();
        for (std::size_t k = 0; k < std::size(kSamplings); ++k) {
            if (!listed_on(l, k)) continue;
            const Sampling& s = kSamplings[k];
            const std::string g = std::to_string(s.grid), m = std::to_string(s.samples);
            lines += "psf_encircled mon 1 " + g + " " + m + " 0 0 0.5 0 2\n";
            for (const char* axis : {"0", "1"}) {
                lines += std::string("psf_sections ") + axis + " mon 1 " + std::to_string(-kRange) +
                         " " + std::to_string(kRange) + " " + std::to_string(kRows) + " " + g +
                         " " + m + " 0\n";
            }
        }
    }
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string shown = tavo_test::run_tavolt(tree, lines).shown;
    ASSERT_EQ(shown.find("rror"), std::string::npos) << shown;
    std::size_t from = 0;
    for (std::size_t l = 0; l < std::size(kLenses); ++l) {
        const Lens& lens = kLenses[l];
        for (std::size_t k = 0; k < std::size(kSamplings); ++k) {
            if (!listed_on(l, k)) continue;
            const Sampling& s = kSamplings[k];
            SCOPED_TRACE(testing::Message()
                         << "field " << lens.field << ", shift " << lens.shift << ", grid "
                         << s.grid << ", " << s.samples << " samples");
            const std::size_t report = shown.find("PSF ENCIRCLED ENERGY", from);
            ASSERT_NE(report, std::string::npos);
            const std::size_t y_section = shown.find("PSF SECTION Y", report);
            const std::size_t x_section = shown.find("PSF SECTION X", y_section);
            ASSERT_NE(x_section, std::string::npos);
            from = x_section + 1;
            const std::string listed = shown.substr(report, y_section - report);

            const Image image(lens, s.samples);
            const double cell = image.period() / s.grid;
            // The window of the grid's n - 1 cells, about the chief ray's image point.
            const double W = 0.5 * (s.grid - 1) * cell;
            double cx = 0.0, cy = 0.0;
            image.centroid(W, cx, cy);
            const auto [centroid_y, centroid_x] = pair_after(listed, "CENTROID");
            EXPECT_NEAR(centroid_y, cy, 2e-6);
            EXPECT_NEAR(centroid_x, cx, 2e-6);
            // The spreads about the centroid: the light integrated across the window, weighted
            // by the distance (its square) from the centroid, by Simpson's rule on either side of
            // the centroid, fine against the image's finest period.
            for (int axis = 0; axis < 2; ++axis) {
                const Image::Spread across = image.spread(axis, W);
                const double c = axis == 0 ? cy : cx;
                double light = 0.0, absolute = 0.0, square = 0.0;
                for (const auto& [a, b] : {std::pair{-W, c}, std::pair{c, W}}) {
                    const int intervals = 40 * s.samples;
                    const double h = (b - a) / intervals;
                    for (int i = 0; i <= intervals; ++i) {
                        const double t = a + i * h;
                        const double w =
                            (i == 0 || i == intervals ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0)) * h / 3.0;
                        const double v = across(t) * w;
                        light += v;
                        absolute += v * std::fabs(t - c);
                        square += v * (t - c) * (t - c);
                    }
                }
                const double mean_abs = absolute / light, deviation = std::sqrt(square / light);
                const double listed_abs =
                    axis == 0 ? pair_after(listed, "MEAN ABSOLUTE DEVIATION").first
                              : pair_after(listed, "MEAN ABSOLUTE DEVIATION").second;
                const double listed_deviation =
                    axis == 0 ? pair_after(listed, "STANDARD DEVIATION").first
                              : pair_after(listed, "STANDARD DEVIATION").second;
                EXPECT_NEAR(listed_abs, mean_abs, 0.005 * mean_abs) << axis;
                EXPECT_NEAR(listed_deviation, deviation, 0.005 * deviation) << axis;
            }
            double px = cx, py = cy, peak = 0.0;
            image.peak(px, py, peak);
            const auto [peak_y, peak_x] = pair_after(listed, "PEAK AT Y X");
            EXPECT_NEAR(peak_y, py, 0.02 * cell);
            EXPECT_NEAR(peak_x, px, 0.02 * cell);
            EXPECT_NEAR(number_after(listed, "PEAK VALUE"), peak, 1e-5);
            const double step = image.period() / (40.0 * s.samples);
            const auto row = image.row(py), column = image.column(px);
            for (const auto& [label, level] :
                 {std::pair<const char*, double>{"WIDTH AT HALF MAXIMUM", 0.5},
                  {"WIDTH AT 1/E2", std::exp(-2.0)}}) {
                const double wx = Image::crossing(row, px, -1, level * peak, step) +
                                  Image::crossing(row, px, 1, level * peak, step);
                const double wy = Image::crossing(column, py, -1, level * peak, step) +
                                  Image::crossing(column, py, 1, level * peak, step);
                const auto [listed_y, listed_x] = pair_after(listed, label);
                EXPECT_NEAR(listed_x, wx, 0.005 * wx) << label;
                EXPECT_NEAR(listed_y, wy, 0.005 * wy) << label;
            }
            for (int axis = 0; axis < 2; ++axis) {
                const auto rows =
                    section_rows(shown.substr(axis == 0 ? y_section : x_section), "PSF SECTION");
                ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
                const Image::Spread spread = image.spread(axis, W);
                const double centre = axis == 0 ? cy : cx;
                // The line spread's highest point near the centroid.
                double top_at = centre, best = spread(centre);
                for (int k = -400; k <= 400; ++k) {
                    const double v = spread(centre + k * step);
                    if (v > best) {
                        best = v;
                        top_at = centre + k * step;
                    }
                }
                const double top = spread(golden(spread, top_at - step, top_at + step));
                const double whole = spread.from_edge(W);
                for (int i = 0; i < kRows; ++i) {
                    const double t = -kRange + i * 2.0 * kRange / (kRows - 1);
                    SCOPED_TRACE(testing::Message() << (axis == 0 ? "y " : "x ") << t);
                    ASSERT_NEAR(rows[i][0], t, 1e-9);
                    EXPECT_NEAR(rows[i][1], spread(centre + t) / top, 0.002);
                    EXPECT_NEAR(rows[i][2], spread.from_edge(centre + t) / whole, 0.002);
                }
            }
        }
    }
}

// The light inside circles about the centroid against this test's own image, by rings of
// Gauss-Legendre radii, each summed round the circle where it lies in the window: a window of
// 7 cells on grid 16 listed circles inside it 0.006 short (the light of its corners, taken as
// even over each whole cell, counted 0.6 % too much), and the circles out into the corners
// 0.008 wrong; a coarse image on grid 16, one read on the grid twice as fine and a window of 9
// cells likewise. Out of focus the corners hold more of the light.
TEST(PsfImageConsole, EncircledEnergyIsTheLightOfThePupilsImageOutToTheCorners) {
    struct Case {
        int grid, samples, window;
    };
    const Case cases[] = {{16, 8, 7}, {16, 4, 0}, {16, 12, 0}, {32, 12, 9}};
    const Lens lenses[] = {{0.0, 0.0}, {0.0, 0.05}};
    constexpr int kSteps = 24;
    std::string lines;
    std::vector<double> steps;
    for (const Lens& lens : lenses) {
        lines += lens.lines();
        for (const Case& c : cases) {
            const Image image(lens, c.samples);
            const double cell = image.period() / c.grid;
            const int w = c.window == 0 ? c.grid - 1 : c.window;
            const double W = (w / 2 + 0.5) * cell;
            // The image is centred on the axis: the circles reach the corners at W sqrt 2.
            steps.push_back(std::sqrt(2.0) * W / kSteps);
            std::ostringstream line;
            line.precision(12);
            line << "psf_encircled mon 1 " << c.grid << " " << c.samples << " " << c.window
                 << " 1 0 " << steps.back() << " " << kSteps + 1 << "\n";
            lines += line.str();
        }
    }
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string shown = tavo_test::run_tavolt(tree, lines).shown;
    ASSERT_EQ(shown.find("rror"), std::string::npos) << shown;
    std::size_t from = 0, k = 0;
    // Two Gauss-Legendre radii a ring.
    const double nodes[2] = {-0.5773502691896258, 0.5773502691896258};
    for (const Lens& lens : lenses) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "shift " << lens.shift << ", grid " << c.grid << ", "
                                            << c.samples << " samples, window " << c.window);
            const double step = steps[k++];
            const std::size_t at = shown.find("PSF ENCIRCLED ENERGY", from);
            ASSERT_NE(at, std::string::npos);
            from = at + 1;
            const Image image(lens, c.samples);
            const double cell = image.period() / c.grid;
            const int w = c.window == 0 ? c.grid - 1 : c.window;
            const double W = (w / 2 + 0.5) * cell;
            double cx = 0.0, cy = 0.0;
            image.centroid(W, cx, cy);
            // Rings a tenth of a cell wide up to each listed radius.
            const int per_step = static_cast<int>(std::ceil(10.0 * step / cell));
            const double ring = step / per_step;
            constexpr int kTurns = 720;
            std::vector<double> light{0.0};
            for (int i = 0; i < kSteps; ++i) {
                double sum = light.back();
                for (int j = 0; j < per_step; ++j) {
                    const double r0 = (i * per_step + j) * ring;
                    for (const double node : nodes) {
                        const double r = r0 + 0.5 * ring * (1.0 + node);
                        double round = 0.0;
                        for (int t = 0; t < kTurns; ++t) {
                            const double turn = 2.0 * kPi * (t + 0.5) / kTurns;
                            const double x = cx + r * std::cos(turn), y = cy + r * std::sin(turn);
                            if (std::fabs(x) <= W && std::fabs(y) <= W) round += image.value(x, y);
                        }
                        sum += 0.5 * ring * r * round * 2.0 * kPi / kTurns;
                    }
                }
                light.push_back(sum);
            }
            // The last circle holds the whole window.
            const double whole = light.back();
            // The rows under the heading "RADIUS ENERGY".
            std::istringstream in(shown.substr(shown.find('\n', shown.find("RADIUS", at)) + 1));
            for (int i = 0; i <= kSteps; ++i) {
                std::string a, b;
                in >> a >> b;
                const double radius = a == "--" ? 0.0 : std::stod(a);
                const double energy = b == "--" ? 0.0 : std::stod(b);
                EXPECT_NEAR(radius, i * step, 1e-6) << i;
                EXPECT_NEAR(energy, light[i] / whole, 0.001) << "radius " << i * step;
            }
        }
    }
}

}  // namespace
}  // namespace psf_image_test

namespace psf_image_test {
namespace {

// A pupil sampled too coarsely for its image (the Cooke triplet at 0.2 of the field in three
// colours, 16 samples): the image does not fall to 1/e^2 on one side of its peak within its
// period. The listing ends, on every grid (the search along the last step ran for ever on
// grid 32), and lists no width at that level rather than one side's distance, which was less
// than the width at half maximum.
TEST(PsfImageConsole, AnImageThatNeverFallsToALevelHasNoWidthThere) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string lines = "open " TAVO_INSTALL_DIR
                        "/public/len cooke_triplet no\n"
                        "trace_ref_ray 0.2 0 0 0 0\n";
    const char* const listings[] = {"psf_encircled chr 0 32 16", "psf_ensquared chr 0 32 16",
                                    "psf_encircled chr 0 64 16", "psf_encircled chr 0 128 16"};
    for (const char* listing : listings) lines += std::string(listing) + "\n";
    lines += "print \"after\"\n";
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    ASSERT_NE(run.shown.find("\nafter\n"), std::string::npos) << run.shown;
    std::size_t from = 0;
    for (const char* listing : listings) {
        SCOPED_TRACE(listing);
        const std::size_t at = run.shown.find("WIDTH AT 1/E2", from);
        ASSERT_NE(at, std::string::npos) << run.shown;
        from = at + 1;
        std::istringstream row(run.shown.substr(at + 13, run.shown.find('\n', at) - at - 13));
        std::string e2_y, e2_x, word;
        row >> e2_y >> e2_x;
        for (int k = 0; k < 4; ++k) row >> word;  // WIDTH AT HALF MAXIMUM
        double half_y = 0.0, half_x = 0.0;
        row >> half_y >> half_x;
        ASSERT_GT(half_y, 0.0) << run.shown.substr(at, 120);
        EXPECT_EQ(e2_y, "--") << run.shown.substr(at, 120);
        EXPECT_GE(std::atof(e2_x.c_str()), half_x) << run.shown.substr(at, 120);
    }
}

}  // namespace
}  // namespace psf_image_test
