// The analysis dialogs' commands and the other commands that run one of several reports, one
// branch after another, as the console program runs them on the Cooke triplet: the line each
// records in the history in its place, typed into a fresh session on the same lens, shows the
// same text, draws the same picture and leaves the lens as the dialog left it, whatever the
// dialog changed on the way (the lens's rays per fan and its fan abscissa, a count the plot
// cannot take, a width the plot reads as none) and whether its fields were typed, written as
// '*' or left out, so that their defaults are the dialog's and not the command's.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace selector_replay {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* dialog;
    bool plot;
};

const Case kCases[] = {
    // Ray fans of 11 and of the lens's rays; the x fan from the axis takes half of them.
    {"select_ray_aberration 0 2 0 0 -1 1 0 0 0 0 0 11 0", false},
    {"select_ray_aberration 0 1 0 0 -0.8 0.6 0 0 0.1 0 0 0 0", false},
    {"select_ray_aberration 1 1 0 0 -1 1 0 0.6 0 0 0 15 0", false},
    {"select_ray_aberration 1 1 0 0 -1 1 -0.8 0.6 0.1 0 0 15 0", false},
    // Fans against the image-space slope (htnu), which the lens did not have.
    {"select_ray_aberration 2 0 1 1 -1 1 -1 1 0 0.2 0.3 17 1", true},
    {"select_ray_aberration 3 0 2 0 -1 1 -1 1 0 0.5 0 9 1", true},
    {"select_ray_aberration 4 0 1 0 -1 1 -1 1 0 0.1 0 0 0", true},
    {"select_ray_aberration 5 0 2 0 -1 1 -1 1 0 0 0 0 0", true},
    {"select_ray_aberration 6 0 0 0 -1 1 -1 1 0 0.01 0 0 0", true},
    {"select_ray_aberration 7 0 1 0 -1 1 -1 1 0 0 0 0 0", true},
    {"select_spot 0 1 0 0 0 0 0.01 1 5 0", false},
    {"select_spot 0 1 1 0 0 0 0.01 1 5 0", false},
    {"select_spot 0 0 2 0 0 0.1 0 3 6 0", false},
    {"select_spot 0 0 3 0 0 0 -0.02 1 4 0", false},
    {"select_spot 1 1 0 1 0 0 0.02 1 1 0", true},
    {"select_spot 2 0 0 0 0 0 0 1 1 0", false},
    {"select_wavefront 1 0 0 0 0 0 16", true},
    {"select_diffraction 0 0 1 0 1 0.01 0.02 0 0 0 32 0 0 0 64 0", false},
    {"select_diffraction 1 1 0 0 0 0 0 0 1 0.04 32 1 0 0 16 8", true},
    {"select_diffraction 1 0 0 0 0 0 0 0.1 1 0.04 16 0 2 0 64 0", true},
    {"select_diffraction 2 0 0 0 0 0 0 0.2 0 0.05 31 0 0.5 0 64 0", true},
    // The listing's focus shift before the focus.
    {"select_mtf 0 0 0 0 1 50 5 -0.01 0 0 0 0 0 1 21 7", false},
    {"select_mtf 0 0 0 1 1 0 0 0.01 0 0 0 0 0 3 11 5", true},
    {"select_mtf 1 0 1 0 0 0 0 0 50 0.2 0.05 0 0 1 21 7", false},
    {"select_mtf 1 0 0 1 1 0 0 0 30 0 0 0 0.4 3 21 5", true},
    {"select_geo_sections 0 0 1 -0.01 0.01 11 0.001 0 101", false},
    // The plot's half width from an end of range below 0: the automatic width.
    {"select_geo_sections 1 2 0 0 -0.02 21 0.001 0 31", true},
    {"select_psf_sections 0 0 1 0 0 -0.01 0.01 11 32 16 0", false},
    {"select_psf_sections 1 1 0 0 0 0 -0.02 21 32 16 0", true},
    {"select_energy 0 0.2 0 0 0.01 0", false},
    {"select_energy 1 0.2 0 0 0.01 0", false},
    {"select_energy 2 0.1 1 4 0.01 0.5", true},
    // Steps of 0, the dialog's own, and none at all.
    {"select_energy 3 0.1 0 0 0 0", true},
    {"select_energy 3 0.1 stair 0", true},
    {"select_psf 0 0 0 32 16 0 0 0 0 0.1 0 11", false},
    {"select_psf 1 0 0 32 16 0 0 0 1 0.1 0 11", false},
    {"select_psf 2 0 0 32 16 0 0.5 0 0 0.05 0 21", true},
    {"select_psf 3 0 0 32 16 0 0 0.4 0 0.05 0 21", true},

    // Every branch with the dialog's defaults: fields left out, or written as '*' before a given
    // one. The dialog's defaults are not always its command's (32 points for the intensity
    // sections, where the command takes 21; 201 for the line spread, where it takes 41).
    {"select_ray_aberration 0", false},
    {"select_ray_aberration 1", false},
    {"select_ray_aberration 2", true},
    {"select_ray_aberration 3", true},
    {"select_ray_aberration 4", true},
    {"select_ray_aberration 7", true},
    {"select_ray_aberration 0 2 * * * * * * 0.1 * * 13", false},
    {"select_ray_aberration 1 1 * * * * -0.5 * * * * 9", false},
    {"select_ray_aberration 2 * * * * * * * * 0.05 * 9 1", true},
    {"select_ray_aberration 3 * * * * * * * * * * * 1", true},
    {"select_spot 0", false},
    {"select_spot 0 * 2 * * * * 2", false},
    {"select_spot 1", true},
    {"select_wavefront", true},
    {"select_wavefront * * * * 0.5", true},
    {"select_diffraction 0", false},
    {"select_diffraction 0 * 1 * * 0.001", false},
    {"select_diffraction 1", true},
    {"select_diffraction 1 0", true},
    {"select_diffraction 2", true},
    {"select_diffraction 2 * * * * * * * * 0.02 * * 0.5", true},
    {"select_mtf", true},
    {"select_mtf tfr mon 0 0", false},
    {"select_mtf tfo * * 0 * * * * 30", false},
    {"select_mtf tfo * * 1", true},
    {"select_geo_sections 0", false},
    {"select_geo_sections 1", true},
    {"select_geo_sections 1 esf * * 0.02 * * * 51", true},
    {"select_psf_sections 0", false},
    {"select_psf_sections 1", true},
    {"select_psf_sections 1 esf * * * * * * 64 32", true},
    {"select_energy 0", false},
    {"select_energy 2", true},
    {"select_energy 3", true},
    {"select_energy 2 * * 8", true},
    {"select_psf 0", false},
    {"select_psf 1", false},
    {"select_psf 2", true},
    {"select_psf 3", true},
    {"select_psf 0 * * 64 32 * * * 1 * 0.001 5", false},
    {"select_psf 2 * * 64 * * 0.3", true},

    // The spot and wavefront reports, the paraxial listings and the coupling efficiency, each
    // of which runs as the command it chooses.
    {"spot_report", false},
    {"spot_report 0 * 0.01", false},
    {"spot_report 1 0", false},
    {"wavefront_report", false},
    {"wavefront_report 1 2", false},
    {"wavefront_report 1 0 0.1 0 0 1", false},
    {"wavefront_report 2", false},
    {"wavefront_report 2 3 * * * * * 9", false},
    {"par_select 0", false},
    {"par_select 1 0 2 4", false},
    {"par_aberrations 1 0 1 3", false},
    {"par_aberrations 5", false},
    {"coupling", false},
    {"coupling 0 1 0.02", false},
};

// After each dialog, what it may have left in the lens: the rays per fan and the fan abscissa,
// read and used.
const char* const kFirstReading = "ray_fan 0 0\n";
const std::string kLeftInTheLens = std::string(kFirstReading) + "printf \"%d %d\\n\", fanr, htnu\n";

// The command a recorded line runs: its first word after the statements that set what the
// dialog set in the lens ("fanr = 21; htnu = 0; ").
std::string command_word(const std::string& line) {
    const std::size_t lead = line.rfind("; ");
    const std::string command = lead == std::string::npos ? line : line.substr(lead + 2);
    return command.substr(0, command.find(' '));
}

const char* const kOpened = "cooke_triplet.len opened\n";

// What each run shows after the lens is opened, up to the history typed after it, and the
// line of that history before the lines that read the lens, other than a plot's: the line the
// history recorded for the dialog.
struct Shown {
    std::string text;
    std::string recorded;
};

std::vector<Shown> shown_after_openings(const std::string& shown) {
    std::vector<Shown> out;
    for (std::size_t at = shown.find(kOpened); at != std::string::npos;
         at = shown.find(kOpened, at + 1)) {
        const std::size_t from = at + std::string(kOpened).size();
        const std::size_t history = shown.find("Command history:\n", from);
        if (history == std::string::npos) break;
        Shown s;
        // What is shown but the name of the picture file written, which differs by run.
        std::istringstream text(shown.substr(from, history - from));
        for (std::string line; std::getline(text, line);) {
            if (!line.ends_with(".hgl written")) s.text += line + "\n";
        }
        std::istringstream lines(shown.substr(history + std::string("Command history:\n").size()));
        std::string before_reading;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line.starts_with("Surface ") || line.starts_with("Lens file") ||
                line.starts_with("TAVO LT")) {
                break;
            }
            if (line + "\n" == kFirstReading) s.recorded = before_reading;
            if (!line.starts_with("plot 1 ")) before_reading = line;
        }
        out.push_back(s);
    }
    return out;
}

std::string run_console(tavo_test::TempTree& tree, const std::string& lines) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    return tavo_test::run_tavolt(tree, lines).shown;
}

std::string plot_line(const fs::path& file) {
    return "plot 1 \"" + file.string() + "\"\n";
}

// A class of case: the command, and whether its line leaves fields to the dialog's defaults.
std::string case_class(const Case& c) {
    const std::string line = c.dialog;
    const bool defaults = line.find('*') != std::string::npos ||
                          line.find(' ', line.find(' ') + 1) == std::string::npos;
    return command_word(line) + (defaults ? " defaults" : "");
}

std::vector<Case> all_cases() {
    return std::vector<Case>(std::begin(kCases), std::end(kCases));
}

// Every case and its replay are a session each; the dialogs of a part share one.
constexpr std::size_t kCasesPerPart = 12;
// The sanitizer build's sample: the first case of every class and every sixth.
constexpr std::size_t kSampleStride = 6;

class SelectorReplaySweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(SelectorReplaySweep, EveryRecordedLineTypedInAFreshSessionShowsWhatTheDialogShowed) {
    const std::vector<Case> cases =
        tavo_test::rows_of(all_cases(), GetParam(), kSampleStride, case_class);
    ASSERT_FALSE(cases.empty());
    tavo_test::TempTree tree;
    const fs::path lenses = tavo_test::with_cooke_triplet(tree);
    const std::string open = "open \"" + lenses.string() + "\" cooke_triplet no\n";
    std::string lines;
    std::size_t index = 0;
    for (const Case& c : cases) {
        lines += open + c.dialog + "\n";
        if (c.plot) lines += plot_line(tree.base() / ("dialog" + std::to_string(index) + ".hgl"));
        lines += kLeftInTheLens + "history\n";
        ++index;
    }
    const std::string shown = run_console(tree, lines);
    const std::vector<Shown> dialogs = shown_after_openings(shown);
    ASSERT_EQ(dialogs.size(), cases.size()) << shown;
    index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        const Shown& dialog = dialogs[index];
        // The command the dialog ran, not the dialog.
        const std::string name = command_word(dialog.recorded);
        EXPECT_FALSE(name.empty() || name == command_word(c.dialog)) << dialog.recorded;
        EXPECT_EQ(dialog.text.find("Error"), std::string::npos) << dialog.text;
        tavo_test::TempTree fresh;
        const fs::path picture = fresh.base() / "typed.hgl";
        const std::string typed =
            run_console(fresh, open + dialog.recorded + "\n" + (c.plot ? plot_line(picture) : "") +
                                   kLeftInTheLens + "history\n");
        const std::vector<Shown> replay = shown_after_openings(typed);
        ASSERT_EQ(replay.size(), 1u) << typed;
        EXPECT_EQ(replay[0].recorded, dialog.recorded);
        EXPECT_EQ(replay[0].text, dialog.text) << dialog.recorded;
        if (c.plot) {
            const std::string drawn =
                tavo_test::read_file(tree.base() / ("dialog" + std::to_string(index) + ".hgl"));
            EXPECT_GT(drawn.size(), 100u);
            EXPECT_TRUE(tavo_test::read_file(picture) == drawn) << dialog.recorded;
        }
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SelectorReplaySweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             std::size(kCases), tavo_test::sampled_part_rows(kCasesPerPart))),
                         tavo_test::sweep_part_name);

// A command a dialog runs that fails is reported under its own name, as the history keeps it;
// what the dialog refuses itself, under the dialog's.
TEST(SelectorReplay, AFailureIsReportedUnderTheCommandThatFailed) {
    tavo_test::TempTree tree;
    const fs::path lenses = tavo_test::with_cooke_triplet(tree);
    const std::string shown = run_console(
        tree, "open \"" + lenses.string() +
                  "\" cooke_triplet no\nselect_energy 0 0.0000001\nselect_mtf tfr mon 9\n");
    EXPECT_NE(shown.find("Error in the call of encircled_energy: \nThe energy step gives more"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Error in the call of select_mtf: \nWavelength 9 has no rays"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Error in the call of select_energy"), std::string::npos) << shown;
}

}  // namespace
}  // namespace selector_replay
