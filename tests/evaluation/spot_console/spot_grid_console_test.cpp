// The spot diagram of the shipped Cooke triplet on its axis, in one console run: a rotationally
// symmetric lens has the same spot in x as in y and its centroid on the axis, whatever the grid;
// the ray counts stay under their headings at any width; the store's limit is met exactly and a
// grid too large for it is refused before its rays are traced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

// The four full-precision values printed after a spot-size report: rms y, rms x, centroid y and
// centroid x as the printed-number store holds them.
const char* const kSizesRead =
    "spot_sizes 0\n"
    "printf \"%.17g %.17g %.17g %.17g\\n\", out_a(out_row - 1), out_b(out_row - 1), "
    "out_e(out_row - 1), out_f(out_row - 1)\n";

std::vector<double> last_values(const std::string& shown) {
    std::vector<double> v;
    const std::size_t end = shown.find_last_not_of('\n');
    if (end == std::string::npos) return v;
    const std::size_t start = shown.rfind('\n', end);
    std::istringstream line(shown.substr(start == std::string::npos ? 0 : start + 1));
    for (double x; line >> x;) v.push_back(x);
    return v;
}

// The lattice points of d divisions on the half pupil x > 0: odd multiples k s of the half step
// s = floor(16200 / d + 0.5) (in 1/16200 of the pupil radius) inside the unit circle, reaching
// no further from the axis in either direction than the grid's first row lies below it.
long half_pupil_points(double d) {
    const long s = static_cast<long>(std::floor(16200.0 / d + 0.5));
    const long h = static_cast<long>((d - 1.0) * 0.5);
    const long edge = 2 * h + 1;
    long n = 0;
    for (long i = -edge; i <= edge; i += 2) {
        for (long j = 1; j <= edge; j += 2) {
            const double x = j * s / 16200.0, y = i * s / 16200.0;
            if (x * x + y * y <= 1.0) ++n;
        }
    }
    return n;
}

// The columns where each number on a line ends.
std::vector<std::size_t> number_ends(const std::string& line) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ' ' && (i + 1 == line.size() || line[i + 1] == ' ')) ends.push_back(i);
    }
    return ends;
}

// The heading and count lines of the RAYS TRACED table.
std::vector<std::string> ray_count_lines(const std::string& shown) {
    std::vector<std::string> lines;
    std::istringstream text(shown.substr(shown.find("RAYS TRACED\n") + 12));
    for (std::string line; lines.size() < 2 && std::getline(text, line);) lines.push_back(line);
    return lines;
}

TEST(SpotGridConsole, TheTripletOnItsAxisGivesASymmetricSpotAndCountsInColumns) {
    tavo_test::TempTree tree;
    const auto lenses = tavo_test::with_cooke_triplet(tree);
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string before = "set_setting 10 2000000\nopen \"" + lenses.string() +
                               "\" cooke_triplet no\ntrr 0 0 0 0 0\n";

    // Plain division counts, and ones whose rounded half step lets a lattice line beyond the
    // grid's first row fall inside the pupil: at 256 and 2000 the row N + 1 half steps above the
    // axis (none as far below), at 515 the columns 517 half steps out (no row so far out).
    const double divisions[] = {17.03, 64, 256, 515, 2000};
    std::vector<std::string> cases;
    for (const double d : divisions) {
        char line[64];
        std::snprintf(line, sizeof line, "spd mon none %g\n", d);
        cases.push_back(line + std::string(kSizesRead));
    }
    const std::size_t chromatic = cases.size();
    cases.push_back("spd chr none 17.03\n");
    cases.push_back("spd chr none 256\n");
    // The limit at the grid's own count, then one ray short of it.
    const long at_256 = half_pupil_points(256);
    const std::size_t limits = cases.size();
    cases.push_back("set_setting 10 " + std::to_string(at_256) + "\nspd mon none 256\n");
    cases.push_back("set_setting 10 " + std::to_string(at_256 - 1) + "\nspd mon none 256\n");
    // Over a billion pupil points: traced, they would outlast the run's time limit many times.
    cases.push_back("set_setting 10 2000000\nspd chr none 32000\nspd mon none 17.03\n");

    tavo_test::TavoltRun run;
    const auto shown = tavo_test::shown_by_case(tree, before, cases, &run);
    ASSERT_EQ(shown.size(), cases.size()) << run.shown;

    for (std::size_t k = 0; k < chromatic; ++k) {
        SCOPED_TRACE(divisions[k]);
        const auto v = last_values(shown[k]);
        ASSERT_EQ(v.size(), 4u) << shown[k];
        EXPECT_GT(v[0], 0.0) << shown[k];
        EXPECT_LE(std::fabs(v[0] - v[1]), 1e-12 * v[0]) << shown[k];
        EXPECT_EQ(v[2], 0.0) << shown[k];
        EXPECT_EQ(v[3], 0.0) << shown[k];
        const auto counts = ray_count_lines(shown[k]);
        ASSERT_EQ(counts.size(), 2u) << shown[k];
        std::istringstream first(counts[1]);
        long n = 0;
        first >> n;
        EXPECT_EQ(n, 2 * half_pupil_points(divisions[k])) << shown[k];
    }

    // Counts below 10000 in the columns of twelve, each ending under its heading's number.
    const auto small = ray_count_lines(shown[chromatic]);
    ASSERT_EQ(small.size(), 2u) << shown[chromatic];
    EXPECT_EQ(small[0], "         1           2           3    ") << shown[chromatic];
    const std::string c = std::to_string(2 * half_pupil_points(17.03));
    EXPECT_EQ(small[1], "      " + std::string(4 - c.size(), ' ') + c + "        " +
                            std::string(4 - c.size(), ' ') + c + "        " +
                            std::string(4 - c.size(), ' ') + c + "        ")
        << shown[chromatic];
    // Five and seven digits: every count still ends where its heading's number ends.
    for (const std::string& s : {shown[chromatic + 1], shown[chromatic - 1]}) {
        const auto lines = ray_count_lines(s);
        ASSERT_EQ(lines.size(), 2u) << s;
        const auto heads = number_ends(lines[0]);
        EXPECT_EQ(heads.size(), 3u) << s;
        EXPECT_EQ(number_ends(lines[1]), heads) << s;
    }

    const std::string refusal = "needs more rays than Max_spd_rays allows";
    EXPECT_EQ(shown[limits].find(refusal), std::string::npos) << shown[limits];
    EXPECT_NE(shown[limits].find("RAYS TRACED"), std::string::npos) << shown[limits];
    EXPECT_NE(shown[limits + 1].find(refusal), std::string::npos) << shown[limits + 1];
    EXPECT_EQ(shown[limits + 1].find("RAYS TRACED"), std::string::npos) << shown[limits + 1];
    const std::string& large = shown[limits + 2];
    EXPECT_NE(large.find(refusal), std::string::npos) << large;
    // The diagram after it is whole.
    EXPECT_NE(large.find("RAYS TRACED"), std::string::npos) << large;
    EXPECT_EQ(run.exit_code, 0) << run.shown;
}

}  // namespace
