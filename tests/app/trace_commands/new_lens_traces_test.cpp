// A new lens begun by LEN NEW has had nothing traced through it: the reference ray and the spot
// diagram of the lens it replaced are no answer for it, inside its block, after its END, and in
// the surface sheet the block was typed in (which gives the user's traces back after each line).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

TEST(NewLensTraces, TheReplacedLensesDiagramIsNotTheNewLenses) {
    tavo_test::TempTree tree;
    const fs::path lenses = tavo_test::with_cooke_triplet(tree);
    std::string lines;
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        const std::string n = std::to_string(k);
        lines += "open \"" + lenses.string() + "\" \"cooke_triplet\" 0\n";
        lines += "trace_ref_ray 0.7 0 0 0 0\nspd mon 0 12 2\n";
        lines += "print \"==made " + n + "\"\nspot_sizes 0 0\nprint \"==new " + n + "\"\n";
        lines += std::string(kCases[k].lines) + "exit_levels\nprint \"==end " + n + "\"\n";
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    ASSERT_EQ(run.exit_code, 0) << run.shown;
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        SCOPED_TRACE(kCases[k].name);
        const std::string n = std::to_string(k);
        const std::string made =
            tavo_test::shown_between(run.shown, "==made " + n + "\n", "==new " + n + "\n");
        const std::string after =
            tavo_test::shown_between(run.shown, "==new " + n + "\n", "==end " + n + "\n");
        // The third line of the listing holds the sizes.
        const std::size_t row = made.find('\n', made.find('\n') + 1);
        ASSERT_NE(made.find("SPOT SIZES"), std::string::npos) << made;
        ASSERT_NE(row, std::string::npos) << made;
        const std::string sizes = made.substr(row + 1, made.find('\n', row + 1) - row - 1);
        ASSERT_FALSE(sizes.empty());
        EXPECT_EQ(after.find(sizes), std::string::npos) << after;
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
    tavo_test::TempTree tree;
    const fs::path lenses = tavo_test::with_cooke_triplet(tree);
    std::string lines;
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        const std::string n = std::to_string(k);
        lines += "open \"" + lenses.string() + "\" \"cooke_triplet\" 0\n";
        lines += "trace_ref_ray 0.7 0 0 0 0\nspd mon 0 12 2\n";
        lines += "print \"==made " + n + "\"\nspot_sizes 0 0\nprint \"==typed " + n + "\"\n";
        lines += std::string(kCases[k].lines) + "print \"==after " + n + "\"\nspot_sizes 0 0\n" +
                 "print \"==end " + n + "\"\n";
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    ASSERT_EQ(run.exit_code, 0) << run.shown;
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        SCOPED_TRACE(kCases[k].name);
        const std::string n = std::to_string(k);
        const std::string made =
            tavo_test::shown_between(run.shown, "==made " + n + "\n", "==typed " + n + "\n");
        const std::string after =
            tavo_test::shown_between(run.shown, "==after " + n + "\n", "==end " + n + "\n");
        ASSERT_NE(made.find("SPOT SIZES"), std::string::npos) << made;
        ASSERT_NE(after.find("SPOT SIZES"), std::string::npos) << after;
        EXPECT_EQ(after == made, kCases[k].kept) << made << "\n" << after;
    }
}

}  // namespace same_lens
