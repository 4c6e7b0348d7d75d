// The MTF as a user types it into the console program: the f/5 paraboloidal mirror of focal
// length 100 with its object at infinity, at focus (the diffraction MTF of a perfect circular
// pupil) and 0.1 before it (a uniform disk of rays, the geometric MTF).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string paraboloid(const std::string& image_thickness, const std::string& extra) {
    return "LEN NEW \"Paraboloid\"\nEBR 10\nANG 0\nNXT\nRD -200\nTH " + image_thickness +
           "\nRFL\nCC -1\nNXT\n" + extra + "END\ntrr 0 0 0 0 0\n";
}

std::string run_console(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    return tavo_test::run_tavolt(tree, lines).shown;
}

// The numbers of the rows that follow the line starting with heading, up to the first line
// that does not start with a row number.
std::vector<std::vector<double>> rows_after(const std::string& text, const std::string& heading) {
    std::vector<std::vector<double>> rows;
    std::size_t at = text.find("\n" + heading);
    if (at == std::string::npos) return rows;
    at = text.find('\n', at + 1);
    while (at != std::string::npos && at + 1 < text.size()) {
        const std::size_t end = text.find('\n', at + 1);
        std::istringstream line(text.substr(at + 1, end - at - 1));
        int number = 0;
        if (!(line >> number) || number != static_cast<int>(rows.size()) + 1) break;
        std::vector<double> cells;
        // A zero prints as "--".
        for (std::string v; line >> v;) cells.push_back(v == "--" ? 0.0 : std::stod(v));
        rows.push_back(cells);
        at = end;
    }
    return rows;
}

// The number after the first occurrence of label.
double number_after(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return NAN;
    std::istringstream in(text.substr(at + label.size()));
    std::string v;
    in >> v;
    return v == "--" ? 0.0 : std::stod(v);
}

double circular_mtf(double s) {
    if (s >= 1.0) return 0.0;
    return 2.0 / kPi * (std::acos(s) - s * std::sqrt(1.0 - s * s));
}

const char* const kColumns = "  #    FREQUENCY     MODULUS       PHASE";

TEST(MtfConsole, PerfectMirrorListsTheCircularPupilMtfUpToItsCutoff) {
    const std::string shown = run_console(paraboloid("-100", "") + "spd mon 64\nmtf tfr mon 1 x\n");
    EXPECT_EQ(shown.find("rror"), std::string::npos) << shown;
    ASSERT_NE(shown.find("DIFFRACTION MTF X\nWAVELENGTH 1\n"), std::string::npos) << shown;
    // NA = h / (f + h^2/4f) for the marginal ray of the paraboloid; lambda 0.58756 um.
    const double nu_c = 2.0 * (10.0 / 100.25) / 0.58756e-3;
    const double cutoff = number_after(shown, "CUT-OFF FREQUENCY");
    EXPECT_LE(cutoff, nu_c);
    EXPECT_GE(cutoff, 0.98 * nu_c);
    // A point image: the default highest frequency is the cut-off, in ten steps.
    const auto rows = rows_after(shown, kColumns);
    ASSERT_EQ(rows.size(), 11u) << shown;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        ASSERT_EQ(rows[j].size(), 4u) << shown;
        const double f = rows[j][0];
        EXPECT_NEAR(f, std::floor(cutoff + 0.5) * 0.1 * j, 1e-3);
        EXPECT_NEAR(rows[j][1], circular_mtf(f / nu_c), 0.015) << f;
        EXPECT_EQ(rows[j][2], 0.0);
        EXPECT_NEAR(rows[j][3], rows[j][1], 1e-6) << "the ideal column";
    }
}

TEST(MtfConsole, AllWavelengthsAndThroughFocus) {
    const std::string shown =
        run_console(paraboloid("-100", "") + "spd chr 32\nmtf tfr chr\nmtf tfo\n");
    EXPECT_EQ(shown.find("rror"), std::string::npos) << shown;
    ASSERT_NE(shown.find("DIFFRACTION MTF, ALL WAVELENGTHS Y\n"), std::string::npos) << shown;
    const auto rows = rows_after(shown, kColumns);
    ASSERT_EQ(rows.size(), 11u) << shown;
    for (std::size_t j = 1; j < rows.size(); ++j) {
        EXPECT_LT(rows[j][1], rows[j - 1][1] + 1e-12);
        EXPECT_NEAR(rows[j][3], rows[j][1], 1e-6);
    }
    // Through focus at the default 25 cycles/mm: eleven shifts symmetric about the focus.
    ASSERT_NE(shown.find("DIFFRACTION MTF THROUGH FOCUS Y\nFREQUENCY 25"), std::string::npos)
        << shown;
    const auto focus = rows_after(shown, "  #        FOCUS     MODULUS       PHASE");
    ASSERT_EQ(focus.size(), 11u) << shown;
    EXPECT_NEAR(focus[5][0], 0.0, 1e-9);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(focus[i][0], -focus[10 - i][0], 1e-9);
        EXPECT_NEAR(focus[i][1], focus[10 - i][1], 2e-3) << i;
        EXPECT_LT(focus[i][1], focus[5][1]);
    }
}

TEST(MtfConsole, LargeWavefrontErrorTakesTheGeometricRoad) {
    // 0.1 before the focus: P-V about 0.85 waves, above the limit 0.1 set here. The rays fill
    // a disk of radius a = 0.1 tan u, tan u = h / (f - h^2/4f), whose MTF is 2 J1(x)/x with
    // x = 2 pi a nu.
    const std::string shown =
        run_console(paraboloid("-99.9", "SDMS 0.1\n") + "spd mon 64\nmtf tfr mon 1 y 40 4\n");
    EXPECT_EQ(shown.find("rror"), std::string::npos) << shown;
    ASSERT_NE(shown.find("GEOMETRIC MTF Y\nWAVELENGTH 1\n"), std::string::npos) << shown;
    const auto rows = rows_after(shown, kColumns);
    ASSERT_EQ(rows.size(), 11u) << shown;
    const double a = 0.1 * 10.0 / (100.0 - 100.0 / 400.0);
    for (const auto& row : rows) {
        const double x = 2.0 * kPi * a * row[0];
        const double law = x == 0.0 ? 1.0 : std::fabs(2.0 * std::cyl_bessel_j(1, x) / x);
        EXPECT_NEAR(row[1], law, 0.01) << row[0];
    }
}

TEST(MtfConsole, RefusalsNameTheirCause) {
    const std::string shown = run_console(paraboloid("-100", "") +
                                          "spd mon 17\nmtf tfr mon 2\nmtf tfr mon 1 x 100 1e-6\n");
    EXPECT_NE(shown.find("Wavelength 2 has no rays in the spot diagram"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("more than 10000 lines"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("nan"), std::string::npos) << shown;
}

}  // namespace

namespace {

// The PSF report of the perfect mirror at the commands' defaults (grid 128, 64 samples): the
// energy table rises to the whole, the image is centred and symmetric, the peak is 1 and the
// widths are those of the Airy pattern, FWHM 0.5145 lambda/NA.
TEST(PsfConsole, PerfectMirrorReportsTheAiryPattern) {
    const std::string shown = run_console(paraboloid("-100", "") +
                                          "psf_encircled\npsf_ensquared mon 1 128 64 0 1 0 0 "
                                          "5\npsf_encircled mon 0 8192\n");
    ASSERT_NE(shown.find("PSF ENCIRCLED ENERGY\nWAVELENGTH 1\n"), std::string::npos) << shown;
    // The table's rows carry no row number: read them as pairs.
    std::istringstream in(shown.substr(shown.find("      ENERGY          RADIUS")));
    std::string line;
    std::getline(in, line);
    std::vector<std::pair<double, double>> table;
    while (std::getline(in, line) && line.find("MOMENTS") == std::string::npos) {
        std::istringstream cells(line);
        std::string a, b;
        cells >> a >> b;
        table.push_back({a == "--" ? 0.0 : std::stod(a), b == "--" ? 0.0 : std::stod(b)});
    }
    ASSERT_EQ(table.size(), 21u) << shown;
    for (std::size_t i = 1; i + 1 < table.size(); ++i) {
        EXPECT_NEAR(table[i].first, 0.05 * i, 1e-9);
        EXPECT_GE(table[i].second, table[i - 1].second);
    }
    const double unit = 0.58756e-3 / (10.0 / 100.25);
    EXPECT_NEAR(number_after(shown, "PEAK VALUE"), 1.0, 1e-6);
    EXPECT_NEAR(number_after(shown, "WIDTH AT HALF MAXIMUM"), 0.5145 * unit, 0.02 * 0.5145 * unit);
    EXPECT_NEAR(number_after(shown, "CENTROID"), 0.0, 1e-12);
    // Ensquared energy against full width, five rows spread over the window.
    ASSERT_NE(shown.find("PSF ENSQUARED ENERGY\nWAVELENGTH 1\n  FULL WIDTH        ENERGY\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("The value must not be above 8191"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("nan"), std::string::npos) << shown;
}

// Every table of the PSF reports in shown, in order: its rows as (first, second) pairs.
std::vector<std::vector<std::pair<double, double>>> psf_tables(const std::string& shown) {
    std::vector<std::vector<std::pair<double, double>>> tables;
    std::istringstream in(shown);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        const bool heading =
            line.ends_with("ENERGY") || line.ends_with("RADIUS") || line.ends_with("FULL WIDTH");
        if (heading && line.find("PSF") == std::string::npos) {
            tables.emplace_back();
            inside = true;
            continue;
        }
        if (line.find("MOMENTS") != std::string::npos) inside = false;
        if (!inside) continue;
        std::istringstream cells(line);
        std::string a, b;
        cells >> a >> b;
        tables.back().push_back({a == "--" ? 0.0 : std::stod(a), b == "--" ? 0.0 : std::stod(b)});
    }
    return tables;
}

// The Airy pattern's light within a circle of radius v (in units of lambda / 2 pi NA) and
// within a square of half-width v: 1 - J0^2 - J1^2, and that integrated over the square's
// eighths in polar form, (4/pi) times the integral over 0..pi/4 of the circle's at v / cos t
// (Simpson's rule; the integrand is smooth).
double airy_in_circle(double v) {
    if (v <= 0.0) return 0.0;
    const double j0 = std::cyl_bessel_j(0.0, v), j1 = std::cyl_bessel_j(1.0, v);
    return 1.0 - j0 * j0 - j1 * j1;
}
double airy_in_square(double v) {
    constexpr int kIntervals = 200;
    const double h = kPi / 4.0 / kIntervals;
    double sum = 0.0;
    for (int i = 0; i <= kIntervals; ++i) {
        const double w = i == 0 || i == kIntervals ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
        sum += w * airy_in_circle(v / std::cos(i * h));
    }
    return 4.0 / kPi * sum * h / 3.0;
}

// Encircled and ensquared energy of the perfect mirror on coarse and fine grids (a cell of half
// lambda F on the default grid 128 and on grid 64, where the 64 pupil samples become 32; a
// quarter of it on grid 256): every row within a few thousandths of the Airy pattern's, through
// the first dark rings where the light of a coarse grid's cells is hardest to place; rows that
// never fall and reach the whole at the window's edge; and the full width of the square that
// holds 85 % within 3 % of the Airy pattern's.
TEST(PsfConsole, EnergyListingsFollowTheAiryPatternOnEveryGrid) {
    struct Grid {
        int size;
        double tolerance;
    };
    const Grid grids[] = {{64, 0.0035}, {128, 0.002}, {256, 0.002}};
    std::string lines = paraboloid("-100", "");
    for (const Grid& g : grids) {
        const std::string n = std::to_string(g.size);
        for (const char* kind : {"psf_encircled", "psf_ensquared"}) {
            lines += std::string(kind) + " mon 1 " + n + " 64 0 1 0 0.0001 101\n";
            lines += std::string(kind) + " mon 1 " + n + " 64 0 1 0 0.0003 650\n";
        }
        lines += "psf_ensquared mon 1 " + n + "\n";
    }
    // Rows spread over the window (size step 0): the last square is the window's 127 cells.
    lines += "psf_ensquared mon 1 128 64 0 1 0 0 5\n";
    const std::string shown = run_console(lines);
    const auto tables = psf_tables(shown);
    ASSERT_EQ(tables.size(), 16u) << shown;
    const double cell = 0.58756e-3 * 64 / (2.0 * (10.0 / 100.25) * 128);
    ASSERT_EQ(tables[15].size(), 5u);
    EXPECT_NEAR(tables[15].back().first, 127 * cell, 2e-6);
    EXPECT_EQ(tables[15].back().second, 1.0);
    EXPECT_LT(tables[15][3].second, 1.0);
    // v = 2 pi NA r / lambda, NA the sine of the marginal ray's angle.
    const double k = 2.0 * kPi * (10.0 / 100.25) / 0.58756e-3;
    for (int gi = 0; gi < 3; ++gi) {
        SCOPED_TRACE(grids[gi].size);
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(kind == 0 ? "encircled" : "ensquared");
            const auto& fine = tables[static_cast<std::size_t>(gi * 5 + kind * 2)];
            const auto& whole = tables[static_cast<std::size_t>(gi * 5 + kind * 2 + 1)];
            ASSERT_EQ(fine.size(), 101u);
            ASSERT_EQ(whole.size(), 650u);
            for (std::size_t i = 0; i < fine.size(); ++i) {
                const double size = 0.0001 * i;
                ASSERT_NEAR(fine[i].first, size, 1e-9);
                // The ensquared table's size is the full width.
                const double airy =
                    kind == 0 ? airy_in_circle(k * size) : airy_in_square(k * size / 2.0);
                EXPECT_NEAR(fine[i].second, airy, grids[gi].tolerance) << size;
                if (i > 0) {
                    EXPECT_GE(fine[i].second, fine[i - 1].second) << size;
                }
            }
            for (std::size_t i = 1; i < whole.size(); ++i) {
                EXPECT_GE(whole[i].second, whole[i - 1].second) << whole[i].first;
            }
            EXPECT_EQ(whole.back().second, 1.0);
        }
        // Size against energy: the row of 0.85.
        const auto& widths = tables[static_cast<std::size_t>(gi * 5 + 4)];
        ASSERT_EQ(widths.size(), 21u);
        ASSERT_NEAR(widths[17].first, 0.85, 1e-9);
        double lo = 0.0, hi = 20.0;
        for (int it = 0; it < 60; ++it) {
            const double mid = 0.5 * (lo + hi);
            (airy_in_square(mid) < 0.85 ? lo : hi) = mid;
        }
        const double airy_width = 2.0 * lo / k;
        EXPECT_NEAR(widths[17].second, airy_width, 0.03 * airy_width);
    }
}

// The largest grids: a spectrum of a million frequencies on grid 2048 with 1024 pupil samples,
// and on the grid of 2048 that 700 samples on grid 1024 are read from. Their circles were
// integrated only a cell or two out and the cells' light shared out beyond, 1.3 % off the Airy
// pattern at the first dark ring; the energy follows it as closely as on the smaller grids.
TEST(PsfConsole, EncircledEnergyOnTheLargestGridsFollowsTheAiryPattern) {
    const std::string shown = run_console(paraboloid("-100", "") +
                                          "psf_encircled mon 1 2048 1024 0 1 0 0.0002 51\n"
                                          "psf_encircled mon 1 1024 700 0 1 0 0.0002 51\n");
    const auto tables = psf_tables(shown);
    ASSERT_EQ(tables.size(), 2u) << shown;
    const double k = 2.0 * kPi * (10.0 / 100.25) / 0.58756e-3;
    for (const auto& rows : tables) {
        ASSERT_EQ(rows.size(), 51u);
        for (const auto& [radius, energy] : rows) {
            EXPECT_NEAR(energy, airy_in_circle(k * radius), 3e-4) << radius;
        }
    }
}

// An aberrated image off the grid's centre (the paraboloid's coma half a degree off axis, the
// reference ray through the pupil's upper part, a little out of focus): the energy about its
// centroid rises to the whole, and the two listings, one integrated over circles and the other
// over squares, agree as the figures nest: the circle of radius r lies in the square of full
// width 2r, which lies in the circle of radius r sqrt 2.
TEST(PsfConsole, AnAberratedImageOffCentreNestsCirclesAndSquares) {
    const std::string shown = run_console(
        "LEN NEW \"Paraboloid\"\nEBR 10\nANG 0.5\nNXT\nRD -200\nTH -100.05\nRFL\nCC -1\n"
        "NXT\nEND\ntrr 1 0.3 0 0 0\npsf_encircled mon 1 128 64 0 1 0 0.0002 700\n"
        "psf_encircled mon 1 128 64 0 1 0 0.000282842712474619 700\n"
        "psf_ensquared mon 1 128 64 0 1 0 0.0004 700\npsf_ensquared mon 1 128 64 0 1 0 0 5\n"
        "psf_ensquared mon 1 128 64 1 1 0 0 2\n");
    const auto tables = psf_tables(shown);
    ASSERT_EQ(tables.size(), 5u) << shown;
    // Off the centre by more than a cell (0.0015).
    EXPECT_GT(std::fabs(number_after(shown, "CENTROID")), 0.0015) << shown;
    for (const auto& t : std::span(tables).first(3)) {
        ASSERT_EQ(t.size(), 700u);
        for (std::size_t i = 1; i < t.size(); ++i) {
            EXPECT_GE(t[i].second, t[i - 1].second) << i;
        }
        EXPECT_EQ(t.back().second, 1.0);
    }
    const auto& circle = tables[0];
    const auto& wider_circle = tables[1];
    const auto& square = tables[2];
    for (std::size_t i = 1; i < square.size(); ++i) {
        // Radius 0.0002 i, full width 0.0004 i, radius 0.0002 i sqrt 2; six printed digits.
        EXPECT_LE(circle[i].second, square[i].second + 1e-6) << i;
        EXPECT_LE(square[i].second, wider_circle[i].second + 1e-6) << i;
    }
    // Rows spread over the window (size step 0) end with the square about the centroid that
    // holds the whole window, wider than the window's 127 cells by twice the centroid's offset.
    // A window of one cell spreads them over that cell, widened alike by the offset of the
    // light inside that cell (the last report's centroid).
    const auto& spread = tables[3];
    ASSERT_EQ(spread.size(), 5u);
    ASSERT_EQ(tables[4].size(), 2u);
    // The centroid's y and x after `at`, the larger offset deciding.
    const auto offset_at = [&](std::size_t at) {
        std::istringstream centroid(shown.substr(at + 8));
        std::string y, x;
        centroid >> y >> x;
        const auto value = [](const std::string& v) { return v == "--" ? 0.0 : std::stod(v); };
        return std::max(std::fabs(value(y)), std::fabs(value(x)));
    };
    const double offset = offset_at(shown.find("CENTROID"));
    const double inside_cell = offset_at(shown.rfind("CENTROID"));
    EXPECT_LT(inside_cell, 0.5 * tables[4].back().first);
    const double cell = tables[4].back().first - 2.0 * inside_cell;
    EXPECT_NEAR(spread.back().first, 127 * cell + 2.0 * offset, 1e-4) << shown;
    EXPECT_EQ(spread.back().second, 1.0);
    EXPECT_LT(spread[3].second, 1.0);
}

// More pupil samples than half the grid make an image finer than two cells, which the grid's
// samples do not fix between them: the energy is read from the same image on a grid twice as
// fine, and follows the Airy pattern as closely as with fewer samples (96 samples on grid 128
// put the 75 % radius 29 % out, 65 the ensquared width 11 %). On the largest grid, where no
// finer one is computed, such a sampling is refused with its reason.
TEST(PsfConsole, SamplingBeyondHalfTheGridIsReadOnAFinerGrid) {
    const std::string shown = run_console(paraboloid("-100", "") +
                                          "psf_encircled mon 1 128 96 0 1 0 0.0001 61\n"
                                          "psf_ensquared mon 1 128 96 0 1 0 0.0002 61\n"
                                          "psf_encircled mon 1 128 96 0 0 0.05 0 21\n"
                                          "psf_ensquared mon 1 128 65 0 0 0.05 0 21\n"
                                          "psf_encircled mon 1 4096 3000\n");
    const auto tables = psf_tables(shown);
    ASSERT_EQ(tables.size(), 4u) << shown;
    const double k = 2.0 * kPi * (10.0 / 100.25) / 0.58756e-3;
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "encircled" : "ensquared");
        const auto& rows = tables[static_cast<std::size_t>(kind)];
        ASSERT_EQ(rows.size(), 61u);
        for (const auto& [size, energy] : rows) {
            const double airy = kind == 0 ? airy_in_circle(k * size) : airy_in_square(k * size / 2);
            EXPECT_NEAR(energy, airy, 0.002) << size;
        }
    }
    // The sizes that hold 75 %: radius 96 samples, full width 65.
    const auto airy_size = [&](double (*airy)(double), double energy) {
        double lo = 0.0, hi = 20.0;
        for (int it = 0; it < 60; ++it) {
            const double mid = 0.5 * (lo + hi);
            (airy(mid) < energy ? lo : hi) = mid;
        }
        return lo / k;
    };
    ASSERT_EQ(tables[2].size(), 21u);
    ASSERT_EQ(tables[3].size(), 21u);
    ASSERT_NEAR(tables[2][15].first, 0.75, 1e-9);
    const double radius = airy_size(airy_in_circle, 0.75);
    EXPECT_NEAR(tables[2][15].second, radius, 0.01 * radius);
    const double width = 2.0 * airy_size(airy_in_square, 0.75);
    EXPECT_NEAR(tables[3][15].second, width, 0.01 * width);
    EXPECT_NE(shown.find("On a grid of 4096 cells the energy takes at most 2048 pupil samples"),
              std::string::npos)
        << shown;
}

// The peak and its widths, and the moments, are read on the samples that follow the image: with
// 96 pupil samples the cells of grid 128 are three quarters of lambda F apart, more than half the
// image's finest period, and the width at half maximum read between them came out 22 % below
// the Airy pattern's (0.002349 for 0.00303), narrower than a perfect lens can focus. The same
// image on grid 256 gives the same figures, and both keep near the Airy widths.
TEST(PsfConsole, ThePeakWidthsAndMomentsBeyondHalfTheGridAreThoseOfTheImage) {
    const std::string shown = run_console(paraboloid("-100", "") +
                                          "psf_encircled mon 1 128 96 0 0 0.5 0 2\n"
                                          "psf_encircled mon 1 256 96 0 0 0.5 0 2\n");
    const std::size_t second = shown.find("PSF ENCIRCLED ENERGY", shown.find("WIDTH AT 1/E2"));
    ASSERT_NE(second, std::string::npos) << shown;
    const std::string coarse = shown.substr(0, second), fine = shown.substr(second);
    const double unit = 0.58756e-3 / (10.0 / 100.25);
    for (const char* label : {"WIDTH AT HALF MAXIMUM", "WIDTH AT 1/E2", "PEAK VALUE",
                              "MEAN ABSOLUTE DEVIATION", "STANDARD DEVIATION"}) {
        SCOPED_TRACE(label);
        const double a = number_after(coarse, label), b = number_after(fine, label);
        ASSERT_GT(b, 0.0) << shown;
        EXPECT_NEAR(a, b, 0.01 * b) << shown;
    }
    // Airy: full width 0.5145 lambda / NA at half maximum, 0.8225 at 1/e^2.
    EXPECT_NEAR(number_after(coarse, "WIDTH AT HALF MAXIMUM"), 0.5145 * unit, 0.07 * 0.5145 * unit);
    EXPECT_NEAR(number_after(coarse, "WIDTH AT 1/E2"), 0.8225 * unit, 0.07 * 0.8225 * unit);
}

}  // namespace

namespace {

// The three numbers of each row after heading, up to the first line that is not a row.
std::vector<std::vector<double>> triples_after(const std::string& text,
                                               const std::string& heading) {
    std::vector<std::vector<double>> rows;
    const std::size_t at = text.find(heading);
    if (at == std::string::npos) return rows;
    std::istringstream in(text.substr(at));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);  // the column headings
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

// Sections of the defocused mirror's spot (a disk, symmetric) and of the perfect mirror's PSF:
// line spread 1 and edge spread 1/2 at the centre, mirror-symmetric about it.
TEST(SectionsConsole, SymmetricImagesGiveSymmetricSections) {
    const std::string spot =
        run_console(paraboloid("-99.9", "") + "spd mon 32\nspot_sections 1 0 0 11 0.003\n");
    const auto s = triples_after(spot, "SPOT SECTION X\n");
    ASSERT_EQ(s.size(), 11u) << spot;
    const std::string psf =
        run_console(paraboloid("-100", "") + "psf_sections 0 mon 0 -0.01 0.01 9\n");
    ASSERT_NE(psf.find("PSF SECTION Y - WAVELENGTH 1\n"), std::string::npos) << psf;
    const auto p = triples_after(psf, "PSF SECTION Y");
    ASSERT_EQ(p.size(), 9u) << psf;
    for (const auto* rows : {&s, &p}) {
        const std::size_t n = rows->size();
        EXPECT_NEAR((*rows)[n / 2][0], 0.0, 1e-12);
        EXPECT_NEAR((*rows)[n / 2][2], 0.5, 1e-3);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_NEAR((*rows)[i][0], -(*rows)[n - 1 - i][0], 1e-9);
            EXPECT_NEAR((*rows)[i][1], (*rows)[n - 1 - i][1], 2e-3) << i;
            EXPECT_NEAR((*rows)[i][2], 1.0 - (*rows)[n - 1 - i][2], 2e-3) << i;
        }
    }
    EXPECT_NEAR(p[4][1], 1.0, 0.02);
}

// With more pupil samples than half the grid the cells are too far apart to follow the image
// between them: the sections are those of the same image on the grid twice as fine, listed and
// drawn (96 samples on grid 128 listed the line spread 0.0061 for 0.0131 and the edge spread
// 0.0717 for 0.0914 at 2 um from the centre of the perfect f/5 image). The window of grid 128's
// 127 cells ends half a cell of grid 256 short of that grid's 255 cells; the faint light in that
// sliver, 2e-5 of the whole, is all that parts the two listings, and it moves the drawings by a
// plotter unit at most.
TEST(SectionsConsole, SectionsBeyondHalfTheGridAreThoseOfTheImage) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string lines = paraboloid("-100", "");
    for (const char* grid : {"128", "256"}) {
        lines += std::string("psf_sections 0 mon 0 -0.008 0.008 17 ") + grid + " 96 0\n";
        lines += std::string("psf_sections 1 mon 0 -0.02 0.02 9 ") + grid + " 96 0\n";
        lines += std::string("plot_psf_line_spread both mon 0 0 96 ") + grid + " 0\n";
        lines +=
            "plot 1 " + (tree.base() / (std::string("spread") + grid + ".hgl")).string() + "\n";
    }
    const std::string shown = tavo_test::run_tavolt(tree, lines).shown;
    EXPECT_EQ(shown.find("rror"), std::string::npos) << shown;
    const std::size_t second = shown.find("PSF SECTION Y", shown.find("PSF SECTION X"));
    ASSERT_NE(second, std::string::npos) << shown;
    const std::string coarse = shown.substr(0, second), fine = shown.substr(second);
    for (const char* heading : {"PSF SECTION Y", "PSF SECTION X"}) {
        SCOPED_TRACE(heading);
        const auto a = triples_after(coarse, heading), b = triples_after(fine, heading);
        ASSERT_FALSE(b.empty()) << shown;
        ASSERT_EQ(a.size(), b.size()) << shown;
        for (std::size_t i = 0; i < a.size(); ++i) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[i][k], b[i][k], 3e-5) << i;
        }
    }
    const std::string picture = tavo_test::read_file(tree.base() / "spread128.hgl");
    EXPECT_GT(picture.size(), 1000u);
    const std::string other = tavo_test::read_file(tree.base() / "spread256.hgl");
    // The two pictures word for word, their coordinates within a plotter unit.
    const auto numeric = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; };
    std::vector<std::string> words[2];
    for (int k = 0; k < 2; ++k) {
        std::string word;
        for (const char c : k == 0 ? picture : other) {
            if (!word.empty() && numeric(c) != numeric(word.back())) {
                words[k].push_back(word);
                word.clear();
            }
            word += c;
        }
        words[k].push_back(word);
    }
    ASSERT_EQ(words[0].size(), words[1].size());
    for (std::size_t i = 0; i < words[0].size(); ++i) {
        const std::string& a = words[0][i];
        const std::string& b = words[1][i];
        const auto number = [](const std::string& w) {
            return w.find_first_of("0123456789") != std::string::npos && w.front() != '.';
        };
        if (numeric(a.front()) && numeric(b.front()) && number(a) && number(b)) {
            EXPECT_LE(std::fabs(std::stod(a) - std::stod(b)), 1.0) << i;
        } else {
            EXPECT_EQ(a, b) << i;
        }
    }
}

}  // namespace

namespace {

// A pupil apodised to a Gaussian of 1/e radius g = B/3 focuses to the waist lambda f / (pi g):
// 0.58756e-3 x 100 / (pi 10/3) = 0.0056108, which takes all the light. A cladding index equal
// to the core's is taken as 0.99 of it; an afocal lens has no image to couple.
TEST(CouplingConsole, MatchedWaistTakesAllTheLight) {
    const std::string shown =
        run_console(paraboloid("-100", "SDAZ On\nSDGX 3.33333333333\nSDGY 3.33333333333\n") +
                    "coupling_efficiency 1 0 0.0056108\ncoupling 1 1 0 1.46 1.46\n");
    ASSERT_NE(shown.find("COUPLING EFFICIENCY\nWAVELENGTH 1\nGAUSSIAN MODE"), std::string::npos)
        << shown;
    EXPECT_NEAR(number_after(shown, "EFFICIENCY "), 1.0, 1e-3) << shown;
    EXPECT_NEAR(number_after(shown, "("), 0.0, 5e-3) << shown;
    EXPECT_NEAR(number_after(shown, "CLADDING INDEX"), 0.99 * 1.46, 1e-9) << shown;
    const std::string afocal = run_console(
        "LEN NEW \"Afocal\"\nAFO 1\nEBR 10\nANG 0\nNXT\nRD -200\nTH -100\nRFL\nCC "
        "-1\nNXT\nEND\ncoupling\n");
    EXPECT_NE(afocal.find("this lens is afocal"), std::string::npos) << afocal;
    EXPECT_EQ(afocal.find("EFFICIENCY"), std::string::npos) << afocal;
}

}  // namespace

namespace {

// Aperture divisions the spot diagram's lattice cannot hold are refused before a ray is laid
// out: so many that its step rounds to nothing, or so few that the step and the lattice's corners
// would not fit its integers, where the conversion itself would be undefined (the sanitizer
// build stops at it); a number that is not finite is refused as the command's argument. The
// diagram and its MTF are still made at a sound count.
TEST(SpotDivisionsConsole, DivisionsBeyondTheLatticeAreRefused) {
    const std::string shown =
        run_console(paraboloid("-100", "") +
                    "spd mon 40000\nspd mon 99999.5\nspot_diagram chr gauss 1e-20 32768 0.77 -53\n"
                    "spd mon 0.00009\nspd mon -3\nh = 1e30\np = h*h*h*h*h*h*h*h*h*h*h\nspd chr p\n"
                    "spd mon 0.0001\nspd mon 17\nmtf\n");
    std::size_t refusals = 0;
    for (std::size_t at = shown.find("from 0.0001 to 32400"); at != std::string::npos;
         at = shown.find("from 0.0001 to 32400", at + 1)) {
        ++refusals;
    }
    EXPECT_EQ(refusals, 4u) << shown;
    // Each refusal names the divisions it refuses, and no heading shows them first.
    for (const char* value : {"40000", "99999.5", "1e-20", "9e-05"}) {
        EXPECT_NE(shown.find(std::string("to 32400: ") + value + " is not taken"),
                  std::string::npos)
            << value << "\n"
            << shown;
    }
    std::size_t headings = 0;
    for (std::size_t at = shown.find("APERTURE DIVISIONS"); at != std::string::npos;
         at = shown.find("APERTURE DIVISIONS", at + 1)) {
        ++headings;
    }
    EXPECT_EQ(headings, 1u) << shown;
    EXPECT_NE(shown.find("The value inf is not a finite number"), std::string::npos) << shown;
    // A negative number is below the parameter's bound.
    EXPECT_NE(shown.find("must not be below 0"), std::string::npos) << shown;
    // 0.0001 divisions: a lattice step wider than the pupil, whose grid has no point in it.
    EXPECT_NE(shown.find("At 0.0001 aperture divisions no point of the pupil grid lies inside"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("CUT-OFF FREQUENCY"), std::string::npos) << shown;
}

}  // namespace
