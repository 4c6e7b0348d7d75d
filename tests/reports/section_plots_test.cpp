// Plots of the diffraction image of the perfect f/5 paraboloid against the Airy pattern: the
// 1/e^2 widths of the intensity sections, the dark ring in the point-spread perspective's
// central profile, the encircled energy inside the first dark ring; the width rule itself on
// profiles worked by hand; the refusals of counts the plots cannot draw.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/state_reset.h"
#include "reports/energy_mtf_frame.h"
#include "reports/section_plots.h"
#include "tests/reports/plot_fixture.h"
#include "ui/plot_scale.h"

namespace plot_test {
namespace {

class SectionPlots : public PlotLoop {
protected:
    void SetUp() override { PlotLoop::SetUp(); }
    // The paraboloid's NA: sin of the marginal angle, h / (f + h^2/4f) for h = 10, f = 100.
    static double na() { return 10.0 / 100.25; }
    static double lambda_mm() { return lens_data().wavelengths[0].wavelength * 1e-3; }
    bool drawn(const std::string& text) {
        for (const std::string& t : tavo_test::display_list_texts(display_list_words())) {
            if (t.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST(SectionWidth, CrossingsOfHandWorkedProfiles) {
    const double e2 = std::exp(-2.0);
    struct Case {
        std::vector<double> samples;
        double spacing, width;
    };
    const Case cases[] = {
        // A triangle of peak 1 falling by 0.25 a sample: 1 - e^-2 is crossed 3.4587 samples out
        // on each side, between samples 3 and 4 where the line is exact.
        {{0.0, 0.0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25, 0.0, 0.0},
         0.5,
         2.0 * (1.0 - e2) / 0.25 * 0.5},
        // The first of two equal peaks is the peak.
        {{0.0, 1.0, 1.0, 0.0}, 1.0, (1.0 - e2) + (1.0 + (1.0 - e2))},
        // Never below the level on the right: no width.
        {{0.0, 0.5, 1.0, 0.9, 0.8}, 1.0, 0.0},
        {{1.0}, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(
            section_width_1e2(static_cast<int>(c.samples.size()), c.spacing, c.samples.data()),
            c.width, 1e-12);
    }
}

TEST_F(SectionPlots, IntensitySectionsOfThePerfectPupil) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    type("spd mon 64");
    ASSERT_EQ(boxes(), 0u) << last_box();
    type("plot_intensity_sections mon 0 0 61");
    ASSERT_EQ(boxes(), 0u) << last_box();
    const IntensitySections& s = section_plot_state().sections;
    // The Airy pattern's full width at 1/e^2 is 0.8225 lambda/NA.
    const double want = 0.41125 * lambda_mm() / na();
    EXPECT_NEAR(s.y_half_width, want, 0.01 * want);
    EXPECT_NEAR(s.x_half_width, want, 0.01 * want);
    // Width 0: five Airy radii (0.60984 lambda/NA), stepped down to a round half width.
    const double airy = 0.60984 * lambda_mm() / na();
    ASSERT_GT(5 * airy, 0.01);
    ASSERT_LT(5 * airy, 0.02);
    EXPECT_NEAR(s.w, 0.01, 1e-15);
    EXPECT_EQ(get_setting_double(kSetGraphicsCurrentScale, 0, 0), 2.0 * s.w);
    EXPECT_EQ(s.n, 61);
    EXPECT_TRUE(drawn("1/e2 HALF WIDTHS")) << list_text();
    // An even count samples one more.
    type("plot_intensity_sections mon 0 0.02 20");
    EXPECT_EQ(section_plot_state().sections.n, 21);
    EXPECT_DOUBLE_EQ(section_plot_state().sections.w, 0.01);
}

TEST_F(SectionPlots, CountsThePlotsCannotDrawAreRefused) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    type("spd mon 16");
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"plot_intensity_sections mon 0 0 4", "Intensity sections need at least 5 points"},
        // The listing's own limit: the smoothing may span at most a million bins.
        {"plot_line_spread lsf 0 1000 0 201", "spans more than 1000000 bins"},
        {"plot_psf x mon 0 0 16 one 0 1 0", "a window of at least 3 cells"},
        {"plot_psf x mon 0 0 16 one 0 2 0", "a window of at least 3 cells"},
    };
    for (const Case& c : cases) {
        const std::size_t before = boxes();
        type(c.line);
        ASSERT_EQ(boxes(), before + 1) << c.line;
        EXPECT_NE(last_box().find(c.message), std::string::npos) << c.line << ": " << last_box();
    }
}

TEST_F(SectionPlots, PointSpreadProfileHasItsDarkRingWhereTheAiryPatternHasIt) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    // 64 samples across the pupil in a grid of 256: cells of 64 lambda / (2 256 NA); a window
    // of 31 cells.
    type("plot_psf x mon 0 0 64 one 0 31 0");
    ASSERT_EQ(boxes(), 0u) << last_box();
    const std::vector<double>& row = section_plot_state().psf_central_row;
    ASSERT_EQ(row.size(), 31u);
    const int c = 15;
    ASSERT_GT(row[c], 0.99);
    int minimum = c + 1;
    while (minimum + 1 < static_cast<int>(row.size()) && row[minimum + 1] < row[minimum]) ++minimum;
    const double cell = 64.0 * lambda_mm() / (2.0 * 256.0 * na());
    const double ring = 0.60984 * lambda_mm() / na() / cell;
    EXPECT_NEAR(minimum - c, ring, 0.5);
    EXPECT_NEAR(section_plot_state().psf_spacing, cell, 0.01 * cell);
}

TEST_F(SectionPlots, EncircledEnergyInsideTheFirstDarkRing) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    // The scale puts the 41st point on the first dark ring, 0.60984 lambda/NA; 64 samples
    // across the pupil in a grid of 512 make the ring 9.8 cells wide.
    const double ring = 0.60984 * lambda_mm() / na();
    type("plot_psf_encircled mon 0 64 512 0 " + number(ring));
    ASSERT_EQ(boxes(), 0u) << last_box();
    const PsfEnergyCurve& e = section_plot_state().energy;
    ASSERT_EQ(e.values.size(), 41u);
    EXPECT_NEAR(e.values[40], 0.8378, 0.01);
    EXPECT_NEAR(e.values[0], 0.0, 1e-12);
    EXPECT_TRUE(drawn("ENCIRCLED ENERGY")) << list_text();
    // Ensquared: a square as wide as the ring's diameter holds more than the ring.
    const double encircled = e.values[40];
    type("plot_psf_ensquared mon 0 64 512 0 " + number(2.0 * ring));
    ASSERT_EQ(boxes(), 0u) << last_box();
    EXPECT_GT(section_plot_state().energy.values[40], encircled);
    EXPECT_LT(section_plot_state().energy.values[40], 1.0);
    EXPECT_TRUE(drawn("ENSQUARED ENERGY")) << list_text();
}

// The rows (size, energy) of the last energy-against-size listing in the output.
std::vector<std::pair<double, double>> listed_energies(const std::string& text) {
    std::vector<std::pair<double, double>> rows;
    std::size_t at = text.rfind("ENERGY\n");
    if (at == std::string::npos) return rows;
    std::istringstream lines(text.substr(at + 7));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        std::string size, energy, more;
        if (!(cells >> size >> energy) || (cells >> more)) break;
        const auto value = [](const std::string& word) {
            return word == "--" ? 0.0 : std::stod(word);
        };
        rows.emplace_back(value(size), value(energy));
    }
    return rows;
}

// The energy curve as drawn: the longest run of polylines that each start where the one
// before ends (a long line is recorded in pieces), in the plot's world (the abscissa a part of
// the scale, the ordinate the energy).
std::vector<std::pair<double, double>> drawn_curve() {
    std::vector<ListPoint> longest, run;
    for (const auto& line : tavo_test::display_list_polylines(display_list_words())) {
        if (line.empty()) continue;
        const bool joins =
            !run.empty() && run.back().x == line.front().x && run.back().y == line.front().y;
        if (!joins) run.clear();
        run.insert(run.end(), line.begin() + (joins ? 1 : 0), line.end());
        if (run.size() > longest.size()) longest = run;
    }
    const ListPoint o = stored(0.0, 0.0), u = stored(1.0, 1.0);
    std::vector<std::pair<double, double>> curve;
    for (const ListPoint& p : longest) {
        curve.emplace_back(double(p.x - o.x) / (u.x - o.x), double(p.y - o.y) / (u.y - o.y));
    }
    return curve;
}

// The drawn curve at abscissa x, between its points.
double drawn_at(const std::vector<std::pair<double, double>>& curve, double x) {
    for (std::size_t k = 1; k < curve.size(); ++k) {
        const auto& [xa, ya] = curve[k - 1];
        const auto& [xb, yb] = curve[k];
        if (x <= xb) return xb > xa ? ya + (yb - ya) * (x - xa) / (xb - xa) : yb;
    }
    return NAN;
}

// At their automatic scale the energy plots draw what the listings give, on coarse and fine
// grids: 401 listed rows across the plot's scale against the drawn curve between its points
// (the drawing's own resolution leaves about 0.0015 where the curve is steepest); the curve
// never falls. With 64 pupil samples the listed encircled energy is the Airy pattern's, 1 -
// J0(v)^2 - J1(v)^2 with v = 2 pi NA r / lambda, through its first rings. A spline through the
// curve's 41 points overshoots its steep start (0.40 for 0.21 at 0.9 um) and falls past the
// first ring.
TEST_F(SectionPlots, EnergyPlotsAtTheirAutomaticScaleDrawTheListing) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    const double k = 2.0 * std::numbers::pi * na() / lambda_mm();
    // Grid 64 holds 32 pupil samples; 96 samples are more than grid 128 holds by itself.
    const struct {
        std::string grid, samples;
    } cases[] = {{"64", "64"}, {"128", "64"}, {"1024", "64"}, {"128", "96"}};
    for (const auto& [grid, samples] : cases) {
        for (const std::string kind : {"encircled", "ensquared"}) {
            SCOPED_TRACE(kind + " on " + grid + " with " + samples);
            type("plot_psf_" + kind + " mon 1 " + samples + " " + grid);
            ASSERT_EQ(boxes(), 0u) << last_box();
            const double scale = section_plot_state().energy.scale;
            const auto curve = drawn_curve();
            ASSERT_GT(curve.size(), 200u);
            EXPECT_NEAR(curve.front().first, 0.0, 1e-3);
            EXPECT_NEAR(curve.back().first, 1.0, 1e-3);
            for (std::size_t i = 1; i < curve.size(); ++i) {
                ASSERT_GT(curve[i].first, curve[i - 1].first) << i;
                ASSERT_GE(curve[i].second, curve[i - 1].second) << i;
            }
            const std::size_t from = output().size();
            type("psf_" + kind + " mon 1 " + grid + " " + samples + " 0 1 0 " +
                 number(scale / 400) + " 401");
            const auto rows = listed_energies(output().substr(from));
            ASSERT_EQ(rows.size(), 401u) << output().substr(from);
            // 32 pupil samples are too few for the Airy pattern's digits.
            const bool airy = kind == "encircled" && grid != "64";
            for (int i = 0; i <= 400; ++i) {
                const auto [size, listed] = rows[i];
                EXPECT_NEAR(drawn_at(curve, i / 400.0), listed, 0.002) << size;
                if (airy && k * size <= 4.0 * std::numbers::pi) {
                    const double j0 = std::cyl_bessel_j(0.0, k * size);
                    const double j1 = std::cyl_bessel_j(1.0, k * size);
                    EXPECT_NEAR(listed, 1.0 - j0 * j0 - j1 * j1, 0.002) << size;
                }
            }
        }
    }
}

// The energy plots' automatic scale follows the image, not the window: the perfect f/5 image,
// 3 microns across at half maximum, on grid 512 with 384 pupil samples (a window of 1.1 mm) had
// the scale 0.5 mm (circles) and 1 mm (squares), and the whole curve rose in the first hundredth
// of the axis. The Airy pattern's radius (full width) holding 90 % of the light lies in the
// middle of the axis, the curve nears the whole by the axis's end and holds little a tenth of
// the way along.
TEST_F(SectionPlots, EnergyPlotScalesFollowTheImage) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    const double k = 2.0 * std::numbers::pi * na() / lambda_mm();
    const auto circle = [](double v) {
        const double j0 = std::cyl_bessel_j(0.0, v), j1 = std::cyl_bessel_j(1.0, v);
        return v > 0.0 ? 1.0 - j0 * j0 - j1 * j1 : 0.0;
    };
    // A square of half-width v: the circle's light over the square's eighths in polar form.
    const auto square = [&](double v) {
        const int intervals = 200;
        const double h = std::numbers::pi / 4.0 / intervals;
        double sum = 0.0;
        for (int i = 0; i <= intervals; ++i) {
            const double w = i == 0 || i == intervals ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
            sum += w * circle(v / std::cos(i * h));
        }
        return 4.0 / std::numbers::pi * sum * h / 3.0;
    };
    const auto holding = [](const auto& energy, double part) {
        double lo = 0.0, hi = 40.0;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (lo + hi);
            (energy(mid) < part ? lo : hi) = mid;
        }
        return lo;
    };
    // Radius, and full width of the square.
    const double sizes[2] = {holding(circle, 0.9) / k, 2.0 * holding(square, 0.9) / k};
    const char* const kinds[2] = {"encircled", "ensquared"};
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kinds[kind]);
        type(std::string("plot_psf_") + kinds[kind] + " mon 0 384 512 0 0");
        ASSERT_EQ(boxes(), 0u) << last_box();
        const PsfEnergyCurve& e = section_plot_state().energy;
        EXPECT_GT(sizes[kind], 0.25 * e.scale) << e.scale;
        EXPECT_LT(sizes[kind], 0.75 * e.scale) << e.scale;
        ASSERT_EQ(e.values.size(), 41u);
        EXPECT_GT(e.values[40], 0.93);
        EXPECT_LT(e.values[4], 0.6);
    }
}

// The point-spread line spread plot's automatic half width follows the image too: the perfect
// f/5 image on grid 512 with 384 pupil samples was drawn 0.5 mm either side, a spike in
// its middle. The Airy pattern's strip holding 90 % of the light (its light at each radius
// shared by the part of the circle the strip holds) lies in the middle of the half width.
TEST_F(SectionPlots, PointSpreadSectionScaleFollowsTheImage) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    const double k = 2.0 * std::numbers::pi * na() / lambda_mm();
    // The light of the strip |x| <= a (in units of 1 / k), by Simpson's rule on the ring
    // density 2 J1(v)^2 / v out to v = 200.
    const int intervals = 20000;
    const double h = 200.0 / intervals;
    std::vector<double> density(intervals + 1, 0.0);
    for (int i = 1; i <= intervals; ++i) {
        const double j1 = std::cyl_bessel_j(1.0, i * h);
        density[i] = 2.0 * j1 * j1 / (i * h);
    }
    const auto strip = [&](double a) {
        double sum = 0.0;
        for (int i = 1; i <= intervals; ++i) {
            const double v = i * h;
            const double part = v <= a ? 1.0 : 2.0 / std::numbers::pi * std::asin(a / v);
            const double w = i == intervals ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
            sum += w * density[i] * part;
        }
        return sum * h / 3.0;
    };
    double lo = 0.0, hi = 40.0;
    for (int i = 0; i < 40; ++i) {
        const double mid = 0.5 * (lo + hi);
        (strip(mid) < 0.9 ? lo : hi) = mid;
    }
    const double held = lo / k;
    type("plot_psf_line_spread both mon 0 0 384 512 0");
    ASSERT_EQ(boxes(), 0u) << last_box();
    const double w = get_setting_double(kSetGraphicsCurrentScale, 0, 0);
    EXPECT_GT(held, 0.25 * w) << w;
    EXPECT_LT(held, 0.75 * w) << w;
}

// The rule as written, on the image as listed: 0.05 short of the focus the listed sections
// (psf_sections, the plot's defaults) hold 90 % of the light within 0.00594 of the centroid,
// two and a half times that is 0.0148, and rounded to one figure the half width is 0.01 mm. The
// point of the plot's edge spread first past the 90 % lay a step of its 1000 out, 0.00603, and
// the plot was drawn 0.02 either side.
TEST_F(SectionPlots, PointSpreadSectionScaleIsTheRuleOnTheListedSections) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.05);
    constexpr int kPoints = 4001;
    constexpr double kRange = 0.01;
    double held = 0.0;
    for (const char* axis : {"0", "1"}) {
        const std::size_t from = output().size();
        type(std::string("psf_sections ") + axis + " mon 1 " + std::to_string(-kRange) + " " +
             std::to_string(kRange) + " " + std::to_string(kPoints) + " 128 64 0");
        ASSERT_EQ(boxes(), 0u) << last_box();
        std::istringstream in(output().substr(output().find("EDGE SPREAD", from)));
        std::string line;
        std::getline(in, line);
        std::vector<double> t, edge;
        for (int i = 0; i < kPoints && std::getline(in, line); ++i) {
            std::istringstream cells(line);
            std::string a, b, c;
            cells >> a >> b >> c;
            t.push_back(a == "--" ? 0.0 : std::stod(a));
            edge.push_back(c == "--" ? 0.0 : std::stod(c));
        }
        ASSERT_EQ(t.size(), static_cast<std::size_t>(kPoints));
        // The narrowest band about the centroid whose edge-spread rise reaches 90 %, between
        // the listed points.
        const int mid = kPoints / 2;
        for (int i = mid + 1; i < kPoints; ++i) {
            const double rise = edge[i] - edge[kPoints - 1 - i];
            if (rise < 0.9) continue;
            const double before = edge[i - 1] - edge[kPoints - i];
            held = std::max(held, t[i] - (t[i] - t[i - 1]) * (rise - 0.9) / (rise - before));
            break;
        }
    }
    EXPECT_NEAR(held, 0.00594, 0.00002);
    // Two and a half times it, to one significant figure.
    const double s = 2.5 * held;
    const double unit = std::pow(10.0, std::floor(std::log10(s)));
    const double rule = std::floor(s / unit + 0.5) * unit;
    EXPECT_NEAR(rule, 0.01, 1e-12);
    type("plot_psf_line_spread both mon 0 0 64 128 0");
    ASSERT_EQ(boxes(), 0u) << last_box();
    EXPECT_NEAR(get_setting_double(kSetGraphicsCurrentScale, 0, 0), rule, 1e-12);
}

// The perspective's automatic width follows the image as well: the perfect f/5 image on the
// default grid was drawn across the grid's whole window, 255 profiles 0.19 mm wide that filled
// the plot as one solid slab with the image a spike in its middle. The Airy pattern's radius
// holding 90 % of the light is a fifth of the width, within rounding; a window given is drawn
// whole.
TEST_F(SectionPlots, PointSpreadPerspectiveWidthFollowsTheImage) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    const double k = 2.0 * std::numbers::pi * na() / lambda_mm();
    double lo = 0.0, hi = 20.0;
    for (int i = 0; i < 50; ++i) {
        const double v = 0.5 * (lo + hi);
        const double j0 = std::cyl_bessel_j(0.0, v), j1 = std::cyl_bessel_j(1.0, v);
        (1.0 - j0 * j0 - j1 * j1 < 0.9 ? lo : hi) = v;
    }
    const double held = lo / k;
    type("plot_psf");
    ASSERT_EQ(boxes(), 0u) << last_box();
    const SectionPlotState& st = section_plot_state();
    const double width = (st.psf_central_row.size() - 1.0) * st.psf_spacing;
    EXPECT_GT(held, 0.15 * width) << width;
    EXPECT_LT(held, 0.3 * width) << width;
    type("plot_psf x mon 0 0 64 one 0 101 0");
    ASSERT_EQ(boxes(), 0u) << last_box();
    EXPECT_EQ(section_plot_state().psf_central_row.size(), 101u);
}

TEST_F(SectionPlots, LineSpreadPlotsDraw) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    type("spd mon 32");
    for (const char* line :
         {"plot_line_spread both 0 0 0 201", "plot_psf_line_spread esf mon 0 0 32 64 0"}) {
        type(line);
        EXPECT_EQ(boxes(), 0u) << line << ": " << last_box();
        EXPECT_TRUE(drawn("SPREAD")) << line << list_text();
        EXPECT_GT(get_setting_double(kSetGraphicsCurrentScale, 0, 0), 0.0);
    }
}

// The line and edge spread plots draw their sections' own curves, as the listings of the same
// sections give them at ten times the plot's 41 points, both with their arguments left out: the
// perfect f/5 image is a few microns wide in plots a tenth of a millimetre across, where a
// spline through the 41 points swung to -0.099 and 1.04. The point-spread sections, those of a
// band-limited image, never fall below zero, and their edge spread never falls nor passes the
// whole. Four curves each: line spread y and x, then edge spread y and x.
TEST_F(SectionPlots, SpreadPlotsDrawTheirSectionsOwnCurves) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.02);
    type("spd mon 40");
    // The curves as drawn: runs of polylines each starting where the one before ends (a long
    // line is recorded in pieces), in the plot's world, the longer ones only.
    const auto curves = [] {
        std::vector<std::vector<std::pair<double, double>>> out;
        std::vector<ListPoint> run;
        const ListPoint o = stored(0.0, 0.0), u = stored(1.0, 1.0);
        const auto keep = [&] {
            if (run.size() < 150) return;
            out.emplace_back();
            for (const ListPoint& p : run) {
                out.back().emplace_back(double(p.x - o.x) / (u.x - o.x),
                                        double(p.y - o.y) / (u.y - o.y));
            }
        };
        for (const auto& line : tavo_test::display_list_polylines(display_list_words())) {
            if (line.empty()) continue;
            const bool joins =
                !run.empty() && run.back().x == line.front().x && run.back().y == line.front().y;
            if (!joins) {
                keep();
                run.clear();
            }
            run.insert(run.end(), line.begin() + (joins ? 1 : 0), line.end());
        }
        keep();
        return out;
    };
    // The drawing's own resolution, in the plot's world, where the curves are steepest.
    const double grain = 4e-3;
    struct Case {
        std::vector<std::string> before;  // typed first
        std::string plot, listing;
        bool image;
    };
    const Case cases[] = {
        {{},
         "plot_psf_line_spread both mon 0 0 64 128 0",
         "psf_sections %d mon 0 %s %s 401 128 64 0",
         true},
        // With the same arguments left out, the geometric plot and listing smooth the same
        // histogram alike: on the mirror's round spot, and on the triplet's at 0.7 field, longer
        // in y than in x, where the plot's x sections once took their smoothing from the y
        // extent and the 41 points it had in place of bins (0.79 drawn for 0.62 listed 5 um
        // from the centre).
        {{}, "plot_line_spread both", "spot_sections %d %s %s 401", false},
        {{"open " TAVO_INSTALL_DIR "/public/len cooke_triplet no", "trr 0.7 0 0 0 0"},
         "plot_line_spread both 0.05",
         "spot_sections %d %s %s 401",
         false},
    };
    for (const auto& [before, plot, listing, image] : cases) {
        type_all(before);
        SCOPED_TRACE(plot);
        type(plot);
        ASSERT_EQ(boxes(), 0u) << last_box();
        const double w = get_setting_double(kSetGraphicsCurrentScale, 0, 0);
        const auto drawn = curves();
        ASSERT_EQ(drawn.size(), 4u) << list_text();
        for (std::size_t c = 0; c < 4; ++c) {
            const bool edge = c >= 2;
            char line[160];
            std::snprintf(line, sizeof line, listing.c_str(), c % 2 == 0 ? 0 : 1,
                          number(-w).c_str(), number(w).c_str());
            const std::size_t from = output().size();
            type(line);
            std::istringstream rows(output().substr(output().find("SPREAD\n", from) + 7));
            double before = 0.0;
            for (int i = 0; i <= 400; ++i) {
                std::string row;
                ASSERT_TRUE(std::getline(rows, row)) << output().substr(from);
                std::istringstream cells(row);
                std::string a, b, e;
                ASSERT_TRUE(cells >> a >> b >> e) << row;
                const std::string& v = edge ? e : b;
                const double listed = v == "--" ? 0.0 : std::stod(v);
                const double y = drawn_at(drawn[c], i / 400.0);
                EXPECT_NEAR(y, listed, grain) << "curve " << c << " point " << i;
                if (image) {
                    EXPECT_GE(y, -grain) << "curve " << c << " point " << i;
                    EXPECT_LE(y, 1.0 + grain) << "curve " << c << " point " << i;
                    if (edge) {
                        EXPECT_GE(y, before - grain) << "curve " << c << " point " << i;
                    }
                }
                before = y;
            }
        }
    }
}

TEST_F(SectionPlots, FramesGolden) {
    mirror(200.0, -1.0, 10.0, 0.0, 0.0);
    graphwin_new_page(1);
    draw_section_plot_frame(0.01, 1.0, 0.0, kCmdPlotLineSpread, false, 1, 2);
    expect_golden("section_frame", list_text());
}

}  // namespace
}  // namespace plot_test
