// A new lens begun by LEN NEW has had nothing traced through it: the reference ray and the spot
// diagram of the lens it replaced are no answer for it, inside its block, after its END, and in
// the surface sheet the block was typed in (which gives the user's traces back after each line).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    const char* lines;  // typed after the Cooke triplet's diagram was made by hand
};

const Case kCases[] = {
    {"in the block", "LEN NEW\nspot_sizes 0 0\nEND\n"},
    {"after its END", "LEN NEW\nEND\nspot_sizes 0 0\n"},
    {"in the surface sheet", "surface_sheet\nLEN NEW\nEND\nspot_sizes 0 0\nEND\n"},
    {"after the surface sheet", "surface_sheet\nLEN NEW\nEND\nEND\nspot_sizes 0 0\n"},
};

// Each case on the Cooke triplet after a spot diagram made by hand: the diagram's sizes as listed
// then, and what the case's lines showed after them.
struct Shown {
    std::string made;
    std::string typed;
};

std::vector<Shown> after_hand_made_diagram(const std::vector<std::string>& cases) {
    tavo_test::TempTree tree;
    const fs::path lenses = tavo_test::with_cooke_triplet(tree);
    std::string lines;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string n = std::to_string(k);
        lines += "open \"" + lenses.string() + "\" \"cooke_triplet\" 0\n";
        lines += "trace_ref_ray 0.7 0 0 0 0\nspd mon 0 12 2\n";
        lines += "print \"==made " + n + "\"\nspot_sizes 0 0\nprint \"==typed " + n + "\"\n";
        lines += cases[k] + "print \"==end " + n + "\"\n";
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    std::vector<Shown> shown;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string n = std::to_string(k);
        shown.push_back(
            {tavo_test::shown_between(run.shown, "==made " + n + "\n", "==typed " + n + "\n"),
             tavo_test::shown_between(run.shown, "==typed " + n + "\n", "==end " + n + "\n")});
    }
    return shown;
}

TEST(NewLensTraces, TheReplacedLensesDiagramIsNotTheNewLenses) {
    std::vector<std::string> cases;
    for (const Case& c : kCases) cases.push_back(std::string(c.lines) + "exit_levels\n");
    const std::vector<Shown> shown = after_hand_made_diagram(cases);
    ASSERT_EQ(shown.size(), std::size(kCases));
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        SCOPED_TRACE(kCases[k].name);
        const std::string& made = shown[k].made;
        // The third line of the listing holds the sizes.
        const std::size_t row = made.find('\n', made.find('\n') + 1);
        ASSERT_NE(made.find("SPOT SIZES"), std::string::npos) << made;
        ASSERT_NE(row, std::string::npos) << made;
        const std::string sizes = made.substr(row + 1, made.find('\n', row + 1) - row - 1);
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(shown[k].typed.find(sizes), std::string::npos) << shown[k].typed;
    }
}

}  // namespace

namespace same_lens {

struct Case {
    const char* name;
    const char* lines;  // typed after the Cooke triplet's diagram was made by hand
    bool kept;          // the diagram is the one made by hand
};

const Case kCases[] = {
    {"a radius set to the one it has", "rd 37.4 1\n", true},
    {"a thickness and a glass set to their own", "th 5.9 1\ngla 1 N-SK4\n", true},
    {"a refused radius", "rd 1e-50 2\n", true},
    {"the same thickness as an item", "th[1] = 5.9\nlens_setup\n", true},
    {"a radius changed and set back", "rd 37.5 1\nrd 37.4 1\n", false},
    {"another radius", "rd 37.5 1\n", false},
};

// A line that leaves the lens as it read takes nothing the user traced: the diagram made by hand
// is the one the next analysis reads. A lens changed is another lens, whose diagram is its own.
TEST(NewLensTraces, ALineThatLeavesTheLensAsItWasKeepsTheDiagramMadeByHand) {
    std::vector<std::string> cases;
    for (const Case& c : kCases)
        cases.push_back(std::string(c.lines) + "print \"==after\"\nspot_sizes 0 0\n");
    const std::vector<Shown> shown = after_hand_made_diagram(cases);
    ASSERT_EQ(shown.size(), std::size(kCases));
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        SCOPED_TRACE(kCases[k].name);
        const std::string& made = shown[k].made;
        const std::size_t at = shown[k].typed.find("==after\n");
        ASSERT_NE(at, std::string::npos) << shown[k].typed;
        const std::string after = shown[k].typed.substr(at + 8);
        ASSERT_NE(made.find("SPOT SIZES"), std::string::npos) << made;
        ASSERT_NE(after.find("SPOT SIZES"), std::string::npos) << after;
        EXPECT_EQ(after == made, kCases[k].kept) << made << "\n" << after;
    }
}

}  // namespace same_lens
