// The spot diagram as a user types it into the console program: an on-axis paraboloidal mirror
// at f/5 with its object at infinity, the reference ray, then the spot commands; what they
// print, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

const char* const kParaboloid =
    "LEN NEW \"Paraboloid\"\nEBR 10\nANG 0\nNXT\nRD -200\nTH -100\nRFL\nCC -1\nNXT\nEND\n"
    "trr 0 0 0 0 0\n";

std::string run_console(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    return tavo_test::run_tavolt(tree, lines).shown;
}

// The numbers on the line after the first line that starts with heading, from position at.
std::vector<std::string> cells_after(const std::string& text, const std::string& heading,
                                     std::size_t from = 0) {
    std::size_t at = text.find("\n" + heading, from);
    std::vector<std::string> cells;
    if (at == std::string::npos) return cells;
    at = text.find('\n', at + 1);
    const std::size_t end = text.find('\n', at + 1);
    std::istringstream line(text.substr(at + 1, end - at - 1));
    for (std::string cell; line >> cell;) cells.push_back(cell);
    return cells;
}

// Lattice points of 17.03 divisions inside the unit circle: odd multiples of 951/16200 from
// -17 to 17 half steps.
int full_grid_count() {
    int n = 0;
    for (int i = -17; i <= 17; i += 2) {
        for (int j = -17; j <= 17; j += 2) {
            const double x = j * 951 / 16200.0, y = i * 951 / 16200.0;
            if (x * x + y * y <= 1.0) ++n;
        }
    }
    return n;
}

TEST(SpotConsole, ParaboloidAtFocusShowsAPointSpot) {
    const std::string shown = run_console(std::string(kParaboloid) +
                                          "spot_diagram chr\nspot_sizes 1\nspot_setup\n"
                                          "point_intensity 1\n");
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
    ASSERT_NE(shown.find("SPOT DIAGRAM CHR"), std::string::npos) << shown;
    // The half pupil is traced; the report counts both halves, at each of the 3 wavelengths.
    const auto counts = cells_after(shown, "RAYS TRACED");
    ASSERT_EQ(counts.size(), 3u) << shown;  // the heading line
    const auto values = cells_after(shown, "         1", shown.find("RAYS TRACED"));
    ASSERT_EQ(values.size(), 3u) << shown;
    for (const auto& v : values) EXPECT_EQ(std::stoi(v), full_grid_count()) << shown;
    // rms y, rms x, radial rms 0 ("--"), the Airy radius, both centroids 0.
    const auto sizes = cells_after(shown, "       RMS Y");
    ASSERT_EQ(sizes.size(), 6u) << shown;
    EXPECT_EQ(sizes[0], "--");
    EXPECT_EQ(sizes[1], "--");
    EXPECT_EQ(sizes[2], "--");
    EXPECT_EQ(sizes[4], "--");
    EXPECT_EQ(sizes[5], "--");
    // 0.60984 lambda / NA at the d line; the outermost grid ring is at 16/17.03 of the pupil
    // radius or beyond, so NA lies between 0.094 and 0.0998.
    const double airy = std::stod(sizes[3]);
    EXPECT_GT(airy, 0.60984 * 0.58756e-3 / 0.0998);
    EXPECT_LT(airy, 0.60984 * 0.58756e-3 / 0.094);
    EXPECT_NE(shown.find("SPOT SIZES AT THE FOCUS OF LEAST RMS"), std::string::npos);
    EXPECT_NE(shown.find("HALF PUPIL    1.000000"), std::string::npos) << shown;
    // At the reference ray's image point: intensity 1, amplitude 1, phase -90 degrees.
    const auto intensity = cells_after(shown, "           Y           X       FOCUS   INTENSITY");
    ASSERT_EQ(intensity.size(), 6u) << shown;
    EXPECT_EQ(intensity[3], "1.000000");
    EXPECT_EQ(intensity[4], "1.000000");
    EXPECT_EQ(intensity[5], "-90.000000");
}

// A refused diagram shows its refusal alone: no line of the report's heading comes before it.
// Divisions beyond the lattice are named wherever they are given: to the command, by OK, to the
// settings.
TEST(SpotConsole, RefusalsNameTheirCause) {
    const std::string shown = run_console(std::string(kParaboloid) +
                                          "spd mon gauss 0 1 0 0\nspd mon 0 0 7\n"
                                          "spd mon none 40000 1\n"
                                          "spot_settings\nSDAD 40000\nexit_levels\n");
    EXPECT_NE(shown.find("An apodisation width of 0 leaves no light in the pupil"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("The wavelength number must lie between 1 and 3"), std::string::npos)
        << shown;
    const std::string divisions =
        "The aperture divisions must be a number from 0.0001 to 32400: 40000 is not taken";
    EXPECT_EQ(tavo_test::times_shown(shown, divisions), 2) << shown;
    EXPECT_NE(shown.find("Error in the call of sdad: \n" + divisions), std::string::npos) << shown;
    EXPECT_EQ(shown.find("RAYS TRACED"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("SPOT DIAGRAM"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("APERTURE DIVISIONS"), std::string::npos) << shown;
}

// "spd chr 10.0": the apodisation word left out, 10 divisions read as the next value.
TEST(SpotConsole, ALeftOutWordPassesItsValueOn) {
    const std::string shown = run_console(std::string(kParaboloid) + "spd chr 10.0\n");
    EXPECT_NE(shown.find("APERTURE DIVISIONS   10.000000"), std::string::npos) << shown;
}

// A spherical mirror of radius 200 with beam radius 10 at its paraxial focus has the wavefront
// W040 rho^4, W040 = h^4 / (4 |R|^3) (third order; the next order is (h/R)^2 smaller). Over the
// unit disk rho^4 has rms W040 sqrt(1/5 - 1/9); balanced by the best focus, rho^4 - rho^2 has
// rms W040 / sqrt(180).
TEST(SpotConsole, WavefrontOfASphericalMirror) {
    const std::string shown = run_console(
        "LEN NEW \"Sphere\"\nEBR 10\nANG 0\nNXT\nRD -200\nTH -100\nRFL\nNXT\nEND\n"
        "trr 0 0 0 0 0\nspd mon none 64\nwavefront_stats 3 1\nwavefront_stats 2 1\n");
    const double w040 = 1e4 / (4.0 * 8e6) / 0.58756e-3;  // waves at the d line
    const std::size_t given = shown.find("REFERENCE POINT: AS GIVEN");
    ASSERT_NE(given, std::string::npos) << shown;
    const auto plain = cells_after(shown, "         P-V", given);
    ASSERT_EQ(plain.size(), 6u) << shown;
    EXPECT_NEAR(std::stod(plain[0]), w040, 0.01 * w040);
    EXPECT_NEAR(std::stod(plain[1]), w040 * std::sqrt(4.0 / 45.0),
                0.01 * w040 * std::sqrt(4.0 / 45.0));
    const std::size_t fitted = shown.find("REFERENCE POINT: BEST FIT WITH FOCUS");
    ASSERT_NE(fitted, std::string::npos) << shown;
    const auto balanced = cells_after(shown, "         P-V", fitted);
    ASSERT_EQ(balanced.size(), 6u) << shown;
    EXPECT_NEAR(std::stod(balanced[1]), w040 / std::sqrt(180.0), 0.02 * w040 / std::sqrt(180.0));
    // The ideal focus lies W040-worth of defocus away: the fitted shift is not 0.
    EXPECT_NE(balanced[5], "--");
}

TEST(SpotConsole, PerfectWavefrontHasNoError) {
    const std::string shown = run_console(std::string(kParaboloid) + "spd\nwavefront_stats 1 1\n");
    const std::size_t at = shown.rfind("WAVELENGTH 1\n");
    ASSERT_NE(at, std::string::npos) << shown;
    const auto cells = cells_after(shown, "         P-V", at);
    ASSERT_EQ(cells.size(), 6u) << shown;
    EXPECT_EQ(cells[0], "--");
    EXPECT_EQ(cells[1], "--");
    EXPECT_EQ(cells[2], "1.000000");
}

// A 3-division grid on the half pupil of a spherical mirror holds two rays, at pupil (y, x) =
// (-1/3, 1/3) and (1/3, 1/3). On the mirror (radius 200, beam radius 10) they stand at
// 10/3 from the axis in y and x, at the sag -(200 - sqrt(200^2 - 2 (10/3)^2)).
TEST(SpotConsole, RayListingShowsTheStoredRays) {
    const std::string shown = run_console(
        "LEN NEW \"Sphere\"\nEBR 10\nANG 0\nNXT\nRD -200\nTH -100\nRFL\nNXT\nEND\n"
        "trr 0 0 0 0 0\nspd mon none 3\nspot_rays 3\nspot_rays 4 0 2 2\nspot_rays 5\n");
    const std::size_t at = shown.find("POINTS ON THE LAST SURFACE");
    ASSERT_NE(at, std::string::npos) << shown;
    const auto ray1 = cells_after(shown, "WV1", at);
    ASSERT_EQ(ray1.size(), 7u) << shown;
    EXPECT_EQ(ray1[0], "1");
    EXPECT_NEAR(std::stod(ray1[1]), -1.0 / 3.0, 1e-6);
    EXPECT_NEAR(std::stod(ray1[2]), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(std::stod(ray1[3]), -10.0 / 3.0, 1e-6);
    EXPECT_NEAR(std::stod(ray1[4]), 10.0 / 3.0, 1e-6);
    const double sag = -(200.0 - std::sqrt(200.0 * 200.0 - 2.0 * 100.0 / 9.0));
    EXPECT_NEAR(std::stod(ray1[5]), sag, 1e-6);
    // Ray 2 alone, with its weight 1.
    const std::size_t weights = shown.find("RAY WEIGHTS AND IMAGE POINTS");
    ASSERT_NE(weights, std::string::npos) << shown;
    const auto ray2 = cells_after(shown, "WV1", weights);
    ASSERT_EQ(ray2.size(), 7u) << shown;
    EXPECT_EQ(ray2[0], "2");
    EXPECT_EQ(ray2[3], "1.000000");
    EXPECT_EQ(shown.find("\n  1 ", weights), std::string::npos) << shown;
    // Mode 5 is refused before anything is listed.
    EXPECT_NE(shown.find("mode: The value must not be above 4"), std::string::npos) << shown;
}

// Step 0.3 gives floor(1/0.3 + 0.5) = 3 lines; a step of 1e-9 would give 1e9 lines: refused.
TEST(SpotConsole, EnergyStepsGiveTheirLineCount) {
    const std::string shown = run_console(std::string(kParaboloid) +
                                          "spd\nencircled_energy 0.3\nensquared_energy 1e-9\n");
    const std::size_t at = shown.find("    FRACTION      RADIUS\n");
    ASSERT_NE(at, std::string::npos) << shown;
    const std::size_t end = shown.find("TAVO LT: Error", at);
    const std::string table =
        shown.substr(at, end == std::string::npos ? std::string::npos : end - at);
    int lines = 0;
    for (char c : table) lines += c == '\n';
    // The heading and three levels, the last at fraction 1.
    EXPECT_EQ(lines, 4) << table;
    EXPECT_NE(table.find("    1.000000"), std::string::npos) << table;
    EXPECT_NE(shown.find("The energy step gives more than 1000 lines"), std::string::npos) << shown;
}

// The first number on the line that ends with label, after position from.
double coefficient(const std::string& text, const std::string& label, std::size_t from) {
    const std::size_t at = text.find(label + "\n", from);
    if (at == std::string::npos) return NAN;
    const std::size_t start = text.rfind('\n', at) + 1;
    const std::string cell = text.substr(start, at - start);
    if (cell.find("--") != std::string::npos) return 0.0;
    return std::stod(cell);
}

// The spherical mirror's W040 rho^4 about the paraxial focus (mode 13, lateral fit only) is
// W040 (Z9/6 + Z4/2 + Z1/3) in Fringe terms: rho^4 = (6rho^4 - 6rho^2 + 1)/6 + (2rho^2 - 1)/2
// + 1/3.
TEST(SpotConsole, ZernikeTermsOfSphericalAberration) {
    const std::string shown = run_console(
        "LEN NEW \"Sphere\"\nEBR 10\nANG 0\nNXT\nRD -200\nTH -100\nRFL\nNXT\nEND\n"
        "trr 0 0 0 0 0\nspd mon none 32\nzernike_fit 13 1 0 0 0 8\nzernike_fit 13 1 0 0 0 -1\n");
    const double w040 = 1e4 / (4.0 * 8e6) / 0.58756e-3;
    const std::size_t at = shown.find("ZERNIKE FIT");
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_NEAR(coefficient(shown, "Z9  SPHERICAL", at), w040 / 6.0, 0.01 * w040 / 6.0) << shown;
    EXPECT_NEAR(coefficient(shown, "Z4  FOCUS", at), w040 / 2.0, 0.01 * w040 / 2.0);
    EXPECT_NEAR(coefficient(shown, "Z1  PISTON", at), w040 / 3.0, 0.01 * w040 / 3.0);
    EXPECT_EQ(coefficient(shown, "Z2  TILT P", at), 0.0);
    EXPECT_NE(shown.find("The term count must not be negative"), std::string::npos) << shown;
}

// The paraboloid with its image moved by delta, the reference point given at the image
// (mode 12): the focus error W20 rho^2 with W20 = delta NA^2 / 2 is W20 (Z4/2 + Z1/2).
TEST(SpotConsole, ZernikeFocusOfADefocusedParaboloid) {
    const std::string shown = run_console(
        "LEN NEW \"Paraboloid\"\nEBR 10\nANG 0\nNXT\nRD -200\nTH -99.95\nRFL\nCC -1\nNXT\n"
        "END\ntrr 0 0 0 0 0\nspd mon none 64\nzernike_fit 12 1 0 0 0 8\n");
    const double na = 10.0 / (100.0 + 100.0 / 400.0);
    const double w20 = 0.05 * na * na / 2.0 / 0.58756e-3;
    const std::size_t at = shown.find("ZERNIKE FIT");
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_NEAR(std::fabs(coefficient(shown, "Z4  FOCUS", at)), w20 / 2.0, 0.01 * w20 / 2.0)
        << shown;
}

// The selectors run the report as its own command: the history holds the report command with
// the arguments it ran with, not the selector.
TEST(SpotConsole, SelectorsLeaveTheReportCommandInTheHistory) {
    const std::string shown = run_console(std::string(kParaboloid) +
                                          "spd\nspot_report 1 0\nwavefront_report 2 1 0 0 0 0 1 8\n"
                                          "wavefront_report 1 2\nhistory\n");
    EXPECT_NE(shown.find("SPOT SIZES AT THE FOCUS OF LEAST RMS Y"), std::string::npos) << shown;
    const std::size_t history = shown.find("Command history:");
    ASSERT_NE(history, std::string::npos) << shown;
    const std::string lines = shown.substr(history);
    EXPECT_NE(lines.find("\nspot_sizes 3\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\nzernike_fit 13 1 0.0 0.0 0.0 8\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\nwavefront_stats 2 0"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("_report"), std::string::npos) << lines;
}

// A one-wavelength diagram has no rays of wavelength 2: the reports that ask for it refuse.
TEST(SpotConsole, AWavelengthWithoutRaysIsRefused) {
    const std::string shown = run_console(std::string(kParaboloid) +
                                          "spd mon\nwavefront_stats 1 2\npoint_intensity 0 0 2\n");
    std::size_t count = 0;
    for (std::size_t at = shown.find("Wavelength 2 has no rays in the spot diagram");
         at != std::string::npos; at = shown.find("Wavelength 2 has no rays", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 2u) << shown;
}

// The whole report and set-up listing of the paraboloid as the golden text holds them (its
// numbers are checked above: 232 rays a wavelength, rms and centroids 0, intensity 1).
TEST(SpotConsole, ReportAndSetupMatchTheGoldenText) {
    const std::string shown =
        run_console(std::string(kParaboloid) + "spot_diagram chr\nspot_setup\n");
    const std::size_t at = shown.find("SPOT DIAGRAM CHR");
    ASSERT_NE(at, std::string::npos) << shown;
    const std::string golden = tavo_test::read_file(std::filesystem::path(TAVO_FIXTURES_DIR) /
                                                    "evaluation" / "paraboloid_spot.txt");
    EXPECT_EQ(shown.substr(at), golden);
}

// At 101 aperture divisions the half pupil holds 4036 lattice points a wavelength: one wavelength
// fits the store of 10000 rays, three do not. The refusal claims no rays kept, shows nothing of
// the report before it, whichever way the diagram is asked for (the command, its short name, OK
// on the settings sheet, a listing that brings the settings' diagram up to date), and leaves the
// diagram the user had; the same divisions at one wavelength are reported.
TEST(SpotConsole, ADiagramBeyondTheRayLimitIsRefused) {
    const std::string shown = run_console(std::string(kParaboloid) +
                                          "spd mon none 12 1\n"
                                          "print \"@typed\"\nspot_diagram chr none 101 1\n"
                                          "print \"@alias\"\nspd chr none 101 1\n"
                                          "print \"@users\"\nspot_setup\n"
                                          "print \"@sheet\"\nspot_settings\nSDAD 101\nexit_levels\n"
                                          "print \"@setup\"\nspot_setup\n"
                                          "print \"@one wavelength\"\n"
                                          "spot_diagram mon none 101 1\nprint \"@end\"\n");
    const std::string refusal = "needs more rays than Max_spd_rays allows";
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"@typed", "@alias"},
        {"@alias", "@users"},
        {"@sheet", "@setup"},
        {"@setup", "@one wavelength"}};
    for (const auto& [from, to] : refused) {
        const std::string part = tavo_test::shown_between(shown, from + "\n", to + "\n");
        EXPECT_EQ(tavo_test::times_shown(part, refusal), 1) << from << ":\n" << part;
        EXPECT_EQ(part.find("SPOT DIAGRAM"), std::string::npos) << from << ":\n" << part;
        EXPECT_EQ(part.find("APERTURE DIVISIONS"), std::string::npos) << from << ":\n" << part;
    }
    const std::string kept = tavo_test::shown_between(shown, "@users\n", "@sheet\n");
    EXPECT_NE(kept.find("SPOT DIAGRAM MON \nAPERTURE DIVISIONS   12.000000\n"), std::string::npos)
        << kept;
    EXPECT_EQ(shown.find("kept"), std::string::npos) << shown;
    const std::string reported = tavo_test::shown_between(shown, "@one wavelength\n", "@end\n");
    EXPECT_EQ(reported.find(refusal), std::string::npos) << reported;
    const std::size_t counts = reported.find("RAYS TRACED");
    ASSERT_NE(counts, std::string::npos) << reported;
    EXPECT_GT(counts, reported.find("SPOT DIAGRAM MON")) << reported;
    EXPECT_EQ(reported.find("RAYS TRACED", counts + 1), std::string::npos) << reported;
}

// A surface of radius 2 in a beam of radius 10 passes the inner rays of a 12-division grid and
// stops every point of a 2-division one. Divisions whose grid has no point in the pupil, a
// negative apodisation width and a grid whose rays all fail are refused with nothing of the
// report before the refusal, whether typed or left by the settings sheet, and the diagram the user
// had stays for the listing after it.
TEST(SpotConsole, ARefusedDiagramLeavesTheUsersDiagram) {
    const std::string kBlocked =
        "LEN NEW \"Blocked\"\nEBR 10\nANG 0\nNXT\nRD 2\nTH 0\nNXT\nRD -200\nTH -100\nRFL\n"
        "CC -1\nNXT\nEND\ntrr 0 0 0 0 0\nspd mon none 12 1\n";
    const std::string empty =
        " aperture divisions no point of the pupil grid lies inside the pupil";
    // kept: the listing shows the user's diagram; else it brings the settings' one up to date and
    // is refused the same way.
    const struct {
        std::string lines;
        std::string refusal;
        bool kept;
    } rows[] = {
        {"spd mon none 0.5\n", "At 0.5" + empty, true},
        {"spd chr none 0.9\n", "At 0.9" + empty, true},
        {"spd mon none 0.0001\n", "At 0.0001" + empty, true},
        {"spd chr gauss 6 1 -1 1\n", "An apodisation width below 0 is not taken: -1", true},
        {"spd mon gauss 6 1 1 -0.5\n", "An apodisation width below 0 is not taken: -0.5", true},
        {"spd mon none 2\n", "No ray of the spot diagram reached the image", true},
        {"spd chr none 2\n", "No ray of the spot diagram reached the image", true},
        {"spot_settings\nSDAD 2\nexit_levels\n", "No ray of the spot diagram reached the image",
         false},
    };
    std::string lines = kBlocked;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        lines += "print \"@row " + std::to_string(i) + "\"\n" + rows[i].lines + "spot_setup\n";
    }
    const std::string shown = run_console(lines + "print \"@end\"\n");
    ASSERT_NE(shown.find("RAYS TRACED"), std::string::npos) << shown;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string to = i + 1 < std::size(rows) ? "row " + std::to_string(i + 1) : "end";
        const std::string part =
            tavo_test::shown_between(shown, "@row " + std::to_string(i) + "\n", "@" + to + "\n");
        const std::size_t refused = part.find(rows[i].refusal);
        ASSERT_NE(refused, std::string::npos) << rows[i].lines << part;
        EXPECT_EQ(tavo_test::times_shown(part, rows[i].refusal), rows[i].kept ? 1 : 2)
            << rows[i].lines << part;
        EXPECT_EQ(part.find("SPOT DIAGRAM", refused), part.find("SPOT DIAGRAM"))
            << rows[i].lines << part;
        EXPECT_EQ(part.find("SPOT DIAGRAM MON \nAPERTURE DIVISIONS   12.000000\n", refused) !=
                      std::string::npos,
                  rows[i].kept)
            << rows[i].lines << part;
        EXPECT_EQ(tavo_test::times_shown(part, "RAYS TRACED"), rows[i].kept ? 1 : 0)
            << rows[i].lines << part;
    }
}

// A lens block that leaves the lens as it was (LEN then END, a surface visited, a value entered
// again as it stood, or changed and put back) gives back the diagram made by hand, with the field
// point it was made at; one that changes the lens makes it stale as a change typed does, and the
// listing brings the settings' diagram up to date.
TEST(SpotConsole, ALensBlockThatChangesNothingKeepsTheUsersDiagram) {
    const struct {
        const char* lines;
        bool kept;
    } rows[] = {
        {"LEN\nEND\n", true},
        {"LEN\nNXT\nRD -200\nEND\n", true},
        {"LEN\nNXT\nRD -250\nRD -200\nEND\n", true},
        {"LEN\nNXT\nRD -250\nEND\n", false},
        {"LEN\nEND\n", true},
    };
    std::string lines = std::string(kParaboloid) + "trr 0.5 0 0 0 0\n";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        lines += "spd mon none 12 1\nprint \"@row " + std::to_string(i) + "\"\n" + rows[i].lines +
                 "spot_setup\n";
    }
    const std::string shown = run_console(lines + "print \"@end\"\n");
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string to = i + 1 < std::size(rows) ? "row " + std::to_string(i + 1) : "end";
        const std::string part =
            tavo_test::shown_between(shown, "@row " + std::to_string(i) + "\n", "@" + to + "\n");
        const std::size_t listed = part.find("SPOT DIAGRAM");
        ASSERT_NE(listed, std::string::npos) << rows[i].lines << part;
        EXPECT_EQ(
            part.find("SPOT DIAGRAM MON \nAPERTURE DIVISIONS   12.000000\n", listed) == listed,
            rows[i].kept)
            << rows[i].lines << part;
        EXPECT_EQ(part.find("Error"), std::string::npos) << rows[i].lines << part;
    }
}

// The settings refuse what the diagram would (an apodisation width of 0 as well, apodisation
// on or off): typed, assigned as variables of the command language or as lines of a lens file
// (each named by its line, the lens opening with the lines after it), a refused value leaves the
// setting as it was, and the diagram of the settings kept is made.
TEST(SpotConsole, TheSettingsRefuseWhatTheDiagramRefuses) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    // A procedure sets a spot setting by its variable (the settings' commands are lens-entry
    // words, which a procedure does not know).
    tree.write_file("data/kpl/spot.kpl",
                    "procedure wide_spot\n  body \"sdad = 40000; print \\\"after\\\";\"\n"
                    "procedure flat_spot\n  body \"sdgx = 0; print \\\"after\\\";\"\n");
    const std::filesystem::path lens = tree.write_file(
        "bad.len",
        "// TAVO 5.40\nLEN NEW \"Paraboloid\" -100 2\nEBR  10.0\nUNI  1.0\nWV 0.58756 0.48613 "
        "0.65627\n"
        "WW 1.0 1.0 1.0\nAIR\nTH   1.0e+20\nNXT\nRFL\nRD   -200.0\nTH   -100.0\nCC   -1.0\n"
        "NXT\nAIR\nEND  2\nLEN\nSDAD 20.0\nSDGX -1\nSDAD 0.5\nSDGY 0.25\nSDGX 0\nSDAZ On\n"
        "END\n");
    const std::string empty =
        " aperture divisions no point of the pupil grid lies inside the pupil";
    const std::string negative = "An apodisation width below 0 is not taken: ";
    const std::string zero = "An apodisation width of 0 leaves no light in the pupil";
    const std::string shown =
        tavo_test::run_tavolt(tree, "open \"" + lens.string() +
                                        "\"\nprint \"@typed\"\nsdad 0.5\nsdgx -1\nsdgy -0.5\n"
                                        "sdad 40000\nsdad 0\nsdgy 0\nsdaz off\nsdgx 0\n"
                                        "sdaz on\nprint \"@assigned\"\nsdad = 40000\n"
                                        "sdgy = -5\nsdad = 0\nsdad = -3\nsdad *= 0.025\n"
                                        "sdgx = 0\nsdgy -= 0.25\nsdgx++\ncompile 1 100\n"
                                        "wide_spot\nflat_spot\nprint \"@kept\"\n"
                                        "spot_settings\nexit_levels\nprint \"@end\"\nspd\n")
            .shown;
    const std::string opened = tavo_test::shown_between(shown, "", "@typed\n");
    const std::string at_open[] = {"Error in the call of sdgx: \n" + negative + "-1",
                                   "Error at line 19:\n  SDGX -1",
                                   "Error in the call of sdad: \nAt 0.5" + empty,
                                   "Error at line 20:\n  SDAD 0.5",
                                   "Error in the call of sdgx: \n" + zero,
                                   "Error at line 22:\n  SDGX 0"};
    for (const std::string& refusal : at_open) {
        EXPECT_NE(opened.find(refusal), std::string::npos) << refusal << "\n" << opened;
    }
    EXPECT_NE(opened.find("bad.len opened"), std::string::npos) << opened;
    const std::string typed = tavo_test::shown_between(shown, "@typed\n", "@assigned\n");
    const std::string typed_refusals[] = {
        "Error in the call of sdad: \nAt 0.5" + empty,
        "Error in the call of sdgx: \n" + negative + "-1",
        "Error in the call of sdgy: \n" + negative + "-0.5",
        "Error in the call of sdad: \nThe aperture divisions must be a number from 0.0001 to "
        "32400: 40000 is not taken",
        "Error in the call of sdad: \nThe aperture divisions must be a number from 0.0001 to "
        "32400: 0 is not taken",
        "Error in the call of sdgy: \n" + zero};
    for (const std::string& refusal : typed_refusals) {
        EXPECT_NE(typed.find(refusal), std::string::npos) << refusal << "\n" << typed;
    }
    // Apodisation off as well: a width of 0 would leave no light once it is switched on.
    EXPECT_EQ(tavo_test::times_shown(typed, "Error in the call of sdgx: \n" + zero), 1) << typed;
    const std::string assigned = tavo_test::shown_between(shown, "@assigned\n", "@kept\n");
    const std::string assigned_refusals[] = {
        "The aperture divisions must be a number from 0.0001 to 32400: 40000 is not taken",
        negative + "-5",
        "The aperture divisions must be a number from 0.0001 to 32400: 0 is not taken",
        "The aperture divisions must be a number from 0.0001 to 32400: -3 is not taken",
        "At 0.5" + empty,
        zero};
    for (const std::string& refusal : assigned_refusals) {
        EXPECT_NE(assigned.find(refusal), std::string::npos) << refusal << "\n" << assigned;
    }
    // A procedure's assignment is refused as a typed one: the procedure stops there.
    EXPECT_EQ(tavo_test::times_shown(assigned, "40000 is not taken"), 2) << assigned;
    EXPECT_EQ(tavo_test::times_shown(assigned, zero), 3) << assigned;
    EXPECT_EQ(assigned.find("after"), std::string::npos) << assigned;
    const std::string kept = tavo_test::shown_between(shown, "@kept\n", "@end\n");
    for (const char* row :
         {"Aperture divisions            20.000000\n", "Apodisation width x            2.000000\n",
          "Apodisation width y            0.250000\n"}) {
        EXPECT_NE(kept.find(row), std::string::npos) << row << kept;
    }
    const std::string traced = shown.substr(shown.find("@end\n"));
    EXPECT_NE(traced.find("APODISATION WIDTHS Y X    0.250000    2.000000\n"), std::string::npos)
        << traced;
    EXPECT_NE(traced.find("RAYS TRACED"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("Error"), std::string::npos) << traced;
}

// The set-up listing counts the rays as the report does, in whole numbers: 11304 rays at 120
// divisions widen the columns, headings and all, where a number cell would turn to exponent form.
TEST(SpotConsole, TheSetupCountsWholeRaysInWidenedColumns) {
    const std::string shown = run_console(std::string(kParaboloid) +
                                          "spd mon none 120 1\nprint \"@setup\"\nspot_setup\n");
    const std::string counts =
        "RAYS TRACED\n"
        "          1            2            3    \n"
        "      11304            0            0        \n";
    const std::size_t report = shown.find(counts);
    ASSERT_NE(report, std::string::npos) << shown;
    EXPECT_LT(report, shown.find("@setup\n")) << shown;
    const std::string setup = tavo_test::shown_between(shown, "@setup\n", "RELATIVE ENERGY");
    EXPECT_NE(setup.find("APERTURE DIVISIONS  120.000000\n"), std::string::npos) << setup;
    EXPECT_NE(setup.find(counts), std::string::npos) << setup;
}

// The size in the row of all the energy (1.000000) of the PSF report under heading.
double psf_size_holding_all_energy(const std::string& text, const std::string& heading) {
    std::size_t at = text.find(heading);
    if (at == std::string::npos) return -1.0;
    while ((at = text.find('\n', at)) != std::string::npos) {
        ++at;
        std::istringstream line(text.substr(at, text.find('\n', at) - at));
        std::string energy, size;
        if (!(line >> energy >> size)) break;
        if (energy == "1.000000") return size == "--" ? 0.0 : std::stod(size);
    }
    return -1.0;
}

// The default 128-cell grid sampled 64 times across the pupil has cells of lambda m / (2 NA n);
// the rim ray of the f/5 paraboloid meets the focus 100.25 from the mirror (the sag at height
// 10 is 0.25), so NA = 10 / 100.25. The window of 127 cells reaches 63.5 cells each side of the
// centred PSF (to the outer edges of its outermost cells): all its energy lies within the
// half-diagonal 63.5 sqrt 2 cells, and within the square of full width 127 cells, and no less.
TEST(SpotConsole, AllTheEnergyOfThePsfWindowLiesWithinItsCorners) {
    const std::string shown =
        run_console(std::string(kParaboloid) + "psf_encircled\npsf_ensquared\n");
    const double cell = 0.58756e-3 * 64 / (2.0 * (10.0 / 100.25) * 128);
    const struct {
        const char* heading;
        double cells;
    } cases[] = {{"PSF ENCIRCLED ENERGY", 63.5 * std::sqrt(2.0)}, {"PSF ENSQUARED ENERGY", 127.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(psf_size_holding_all_energy(shown, c.heading), c.cells * cell, 2e-6)
            << c.heading << "\n"
            << shown;
    }
}

// The rows (size, energy) of the energy-against-size table under heading: the first run of
// lines that hold two numbers and nothing else.
std::vector<std::pair<double, double>> psf_energy_rows(const std::string& text,
                                                       const std::string& heading) {
    std::vector<std::pair<double, double>> rows;
    std::size_t at = text.find(heading);
    while (at != std::string::npos && (at = text.find('\n', at)) != std::string::npos) {
        ++at;
        std::istringstream line(text.substr(at, text.find('\n', at) - at));
        std::string size, energy, more;
        // A zero is listed as a dash.
        const auto number = [](const std::string& word, double& value) {
            char* end = nullptr;
            value = word == "--" ? 0.0 : std::strtod(word.c_str(), &end);
            return word == "--" || (end != word.c_str() && *end == '\0');
        };
        double s = 0.0, e = 0.0;
        if ((line >> size >> energy) && !(line >> more) && number(size, s) && number(energy, e)) {
            rows.emplace_back(s, e);
        } else if (!rows.empty()) {
            break;
        }
    }
    return rows;
}

// The perfect f/5 paraboloid's encircled energy, 1 - J0(v)^2 - J1(v)^2 with v = 2 pi NA r /
// lambda (NA = 10 / 100.25, the d line), and its ensquared energy, the Airy pattern's intensity
// (2 J1(v) / v)^2 summed over the square (midpoints of 200 x 200 sub-squares of a quadrant)
// over its whole, 4 (lambda / (2 NA))^2 / pi.
double airy_v(double r) {
    return 2.0 * std::numbers::pi * (10.0 / 100.25) * r / 0.58756e-3;
}
double airy_encircled(double r) {
    const double v = airy_v(r);
    const double j0 = std::cyl_bessel_j(0.0, v), j1 = std::cyl_bessel_j(1.0, v);
    return 1.0 - j0 * j0 - j1 * j1;
}
double airy_ensquared(double width) {
    const int steps = 200;
    const double h = 0.5 * width / steps;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i) {
        for (int j = 0; j < steps; ++j) {
            const double v = airy_v(std::hypot((i + 0.5) * h, (j + 0.5) * h));
            const double amplitude = 2.0 * std::cyl_bessel_j(1.0, v) / v;
            sum += amplitude * amplitude;
        }
    }
    const double lambda_f = 0.58756e-3 / (2.0 * (10.0 / 100.25));
    return 4.0 * sum * h * h / (4.0 * lambda_f * lambda_f / std::numbers::pi);
}

// On coarse grids (a cell a quarter and a half of lambda F across) the listed energy follows
// the Airy pattern's within its first rings: a cell's light counts in a circle or square by
// the part of the cell inside it, not whole as soon as its centre is inside.
TEST(SpotConsole, PsfEnergyOnCoarseGridsFollowsTheAiryPattern) {
    const std::string shown = run_console(std::string(kParaboloid) +
                                          "spot_diagram mon none 100 1\n"
                                          "psf_encircled mon 1 256 64 0 1 0 0.0005 21\n"
                                          "psf_ensquared mon 1 256 64 0 1 0 0.001 11\n"
                                          "psf_encircled mon 1 128 64 0 0 0.05 0 21\n");
    // Energy against size: radius (full width) in steps of 0.0005 (0.001).
    const auto circles = psf_energy_rows(shown, "PSF ENCIRCLED ENERGY");
    ASSERT_EQ(circles.size(), 21u) << shown;
    for (int i = 1; i <= 20; ++i) {
        EXPECT_NEAR(circles[i].second, airy_encircled(0.0005 * i), 0.004) << i << "\n" << shown;
    }
    const auto squares = psf_energy_rows(shown, "PSF ENSQUARED ENERGY");
    ASSERT_EQ(squares.size(), 11u) << shown;
    for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(squares[i].second, airy_ensquared(0.001 * i), 0.005) << i << "\n" << shown;
    }
    // Radius against energy in steps of 0.05 on the 128 grid: the pattern's energy at each
    // listed radius (the last row is the whole window's), and the radius holding half of it.
    const auto radii =
        psf_energy_rows(shown.substr(shown.rfind("PSF ENCIRCLED ENERGY")), "PSF ENCIRCLED ENERGY");
    ASSERT_EQ(radii.size(), 21u) << shown;
    for (int i = 1; i < 20; ++i) {
        EXPECT_NEAR(airy_encircled(radii[i].second), 0.05 * i, 0.01) << i << "\n" << shown;
    }
    double inside = 0.0, outside = 0.003;
    while (outside - inside > 1e-9) {
        const double r = 0.5 * (inside + outside);
        (airy_encircled(r) < 0.5 ? inside : outside) = r;
    }
    EXPECT_NEAR(radii[10].second, inside, 0.015 * inside) << shown;
}

}  // namespace

// The selectors' arguments take the words of their value lists: the sizes, the axis of the best
// focus (x when it is left out), the kind, the reference and the wavelengths.
TEST(SpotConsole, SelectorsTakeTheWordsOfTheirLists) {
    const std::string shown = run_console(
        std::string(kParaboloid) +
        "spd\nspot_report best_focus y\nspot_report best_focus\nspot_report given_focus both 0.5\n"
        "wavefront_report zernike lateral 0 0 0 one 1 8\nwavefront_report wavefront given\n"
        "history\n");
    const std::size_t history = shown.find("Command history:");
    ASSERT_NE(history, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(0, history).find("Error"), std::string::npos) << shown;
    const std::string lines = shown.substr(history);
    EXPECT_NE(lines.find("\nspot_sizes 3\nspot_sizes 2\nspot_sizes 0 0.5"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("\nzernike_fit 13 1 0.0 0.0 0.0 8\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\nwavefront_stats 3 0"), std::string::npos) << lines;
}

// An afocal lens has no focus to fit or to give: of the reference choices only the lateral fit
// is offered, so the other words are refused before anything runs.
TEST(SpotConsole, AnAfocalLensOffersOnlyTheLateralReference) {
    const std::string afocal =
        "LEN NEW \"Afocal\"\nAFO 1\nEBR 10\nANG 0\nNXT\nRD -200\nTH -100\nRFL\nCC -1\nNXT\n"
        "END\n";
    const std::string shown = run_console(afocal +
                                          "wavefront_report zernike best_focus\n"
                                          "wavefront_report zernike given\n"
                                          "wavefront_report zernike lateral\nhistory\n");
    EXPECT_NE(shown.find("Unknown name best_focus"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Unknown name given"), std::string::npos) << shown;
    std::size_t fits = 0;
    for (std::size_t at = shown.find("ZERNIKE FIT"); at != std::string::npos;
         at = shown.find("ZERNIKE FIT", at + 1)) {
        ++fits;
    }
    EXPECT_EQ(fits, 1u) << shown;
    EXPECT_NE(shown.find("ZERNIKE FIT lateral"), std::string::npos) << shown;
}
