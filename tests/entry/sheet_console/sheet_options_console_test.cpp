// The option commands and the sheet's hooks in the console program, with the
// routines they call written by the user (names are read in lower case): each
// prints what it receives. The lens drawing's report tells whether the row hook
// drew the lens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/compile/installation.h"
#include "tests/support/sweep_parts.h"

namespace {

namespace fs = std::filesystem;
using tavo_test::Installation;

const char* const kRoutines =
    "procedure lse_callback\n"
    "  param a int\n"
    "  param b int\n"
    "  param c int\n"
    "  body \"printf \\\"callback %d %d %d\\\\n\\\", a, b, c\"\n";

std::string run_with_routines(const std::string& lines) {
    Installation install;
    const fs::path source = install.tree.data() / "kpl/sheet_routines.kpl";
    fs::create_directories(source.parent_path());
    std::ofstream(source, std::ios::binary) << kRoutines;
    fs::create_directories(install.tree.data() / "len");
    return install.run(lines);
}

// A lens with a mirror on surface 2: the space behind it (surface 3) is air
// travelled back.
const char* const kMirrorLens =
    "LEN NEW\nWV 0.5876 0.4861 0.6563\nTH 100\nNXT\nSRF 50 5 N-BK7 10\nAST\n"
    "SRF -50 45 RFL 10\nSRF -50 -45 AIR 10\nEND\ncompile 1 100\n";

// The tables of cases below run in parts, each case in an installation and a
// session of its own.
constexpr std::size_t kCasesPerPart = 4;
// The sanitizer build's sample: the first case of every class and every third.
constexpr std::size_t kSampleStride = 3;

TEST(SheetOptionsConsole, TheChosenSolveAndModelGlassShowInTheListing) {
    Installation install;
    fs::create_directories(install.tree.data() / "len");
    // "?" asks for the choice, as the sheet's buttons ask.
    const std::string shown = install.run(
        "new_lens t 0 3\nexit_levels\nLEN NEW\nWV 0.5876 0.4861 0.6563\nTH "
        "100\nNXT\n"
        "SRF 50 5 N-BK7 10\nSRF -50 45 AIR 10\nEND\ngto 2\ncurvopt ?\npu\n0.1\n"
        "glassopt ?\nmodel\nX\n1.6\n40\nLEN -1\n");
    const std::size_t listing = shown.find("RADIUS DATA");
    ASSERT_NE(listing, std::string::npos) << shown;
    EXPECT_NE(shown.find("SOLVES\n  2     PU ", listing), std::string::npos) << shown;
    // Surface 2's row of the radius data names the model glass.
    const std::size_t row = shown.find("\n  2 ", listing);
    ASSERT_NE(row, std::string::npos) << shown;
    const std::string line = shown.substr(row + 1, shown.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find(" X "), std::string::npos) << line;
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
}

TEST(SheetOptionsConsole, VariableChoicesComposeTheirLines) {
    const std::string shown = run_with_routines(std::string(kMirrorLens) +
                                                "gto 3\nthkopt variable\ngto 0\nobjcurvopt 20\n"
                                                "VAR LIST\n");
    // Behind one mirror an air space's bounds turn round: -OMXA to -OMNA.
    EXPECT_NE(shown.find("V 1    3   -  TH   -1.0000e+04   -0.100000"), std::string::npos) << shown;
    // On the object surface there is no solve to drop first. (A lens of one
    // configuration offers no variable of one configuration: its code is refused,
    // below.)
    EXPECT_NE(shown.find("V 2    0   -  CV "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("choose another name"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
}

// A code or word that the surface's list does not offer is refused with the
// choices named, and the surface keeps what it had; the next line runs. A code
// the list offers for another surface or another lens (a pickup on the object
// surface, a variable of one configuration in a lens of one) is refused as
// well.
struct RefusedChoice {
    const char* typed;
    std::string refused;
};

const char* const kThicknessChoices =
    "7 free, 1 pk_th, 2 pk_thm, 3 pk_ln, 4 pk_lnm, 5 py, 6 pyc, 9 et, 8 fixed, "
    "20 variable, "
    "21 variable_sheet";

const std::vector<RefusedChoice>& refused_choices() {
    static const std::vector<RefusedChoice> cases = {
        {"gto 2\nthkopt 99\n", std::string("99 is not one of the choices: ") + kThicknessChoices},
        {"gto 2\nthkopt 0\n", std::string("0 is not one of the choices: ") + kThicknessChoices},
        {"gto 2\nthkopt -1\n", std::string("-1 is not one of the choices: ") + kThicknessChoices},
        {"gto 2\nthkopt banana\n",
         std::string("banana is not one of the choices: ") + kThicknessChoices},
        {"gto 2\nthkopt ?\n99\n",
         std::string("99 is not one of the choices: ") + kThicknessChoices},
        {"gto 2\ncurvopt 77\n", "77 is not one of the choices: 5 free, 1 pk_cv, "},
        {"gto 2\naperopt 55\n", "55 is not one of the choices: 0 computed, 10 fixed, "},
        {"gto 2\nglassopt 99\n", "99 is not one of the choices: 1 air, 3 model, "},
        // It took any code but 2 for a pickup of the decentre and asked for its
        // source.
        {"gto 2\ntdcpkpopt 9\n", "9 is not one of the choices: 0 none, 1 td, 2 tdm"},
        {"gto 0\nobjthkopt 1\n", "1 is not one of the choices: 7 free, 5 py, 9 et, 6 pyc, 8 fixed"},
        {"gto 0\nobjcurvopt 22\n",
         "22 is not one of the choices: 5 free, 20 variable, 21 variable_sheet"},
    };
    return cases;
}

// The option command a typed case runs: its class of case.
std::string option_command(const std::string& typed) {
    const std::size_t from = typed.find('\n') + 1;
    return typed.substr(from, typed.find_first_of(" \n", from) - from);
}

class RefusedChoiceSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(RefusedChoiceSweep, AChoiceTheListDoesNotOfferIsRefusedWithTheChoicesNamed) {
    const std::vector<RefusedChoice> cases =
        tavo_test::rows_of(refused_choices(), GetParam(), kSampleStride,
                           [](const RefusedChoice& c) { return option_command(c.typed); });
    ASSERT_FALSE(cases.empty());
    for (const RefusedChoice& c : cases) {
        SCOPED_TRACE(c.typed);
        Installation install;
        fs::create_directories(install.tree.data() / "len");
        const std::string shown =
            install.run(std::string(kMirrorLens) + c.typed + "print \"w_on\"\nLEN -1\nVAR LIST\n");
        EXPECT_NE(shown.find(c.refused), std::string::npos) << shown;
        EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Enter source"), std::string::npos) << shown;
        // No solve, pickup or variable was made.
        EXPECT_NE(shown.find("SOLVES\nNo solves\nPICKUPS\nNo pickups\n"), std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("\nV 1 "), std::string::npos) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, RefusedChoiceSweep,
    ::testing::ValuesIn(tavo_test::sweep_parts(refused_choices().size(),
                                               tavo_test::sampled_part_rows(kCasesPerPart))),
    tavo_test::sweep_part_name);

// A '*' takes the choice the question stars, which is the surface's present
// state, for every option command: nothing is refused and the lens keeps what
// it had. An empty name is refused by a name that shows.
struct StarredChoice {
    const char* typed;
    const char* seen;
    const char* unseen;
};

const std::vector<StarredChoice> kStarredChoices = {
    {"gto 2\naperopt *\n", "w_on\n", "is not one of the choices"},
    {"gto 2\ncurvopt *\n", "w_on\n", "is not one of the choices"},
    {"gto 2\nthkopt *\n", "w_on\n", "is not one of the choices"},
    {"gto 3\nimsthkopt *\n", "w_on\n", "is not one of the choices"},
    {"gto 0\nobjcurvopt *\n", "w_on\n", "is not one of the choices"},
    // These two had no starred choice to take.
    {"gto 0\nobjthkopt *\n", "w_on\n", "is not one of the choices"},
    {"gto 2\ntdcpkpopt *\nLEN -1\n", "PICKUPS\nNo pickups\n", "is not one of the choices"},
    // The decentre pickup the surface has is starred and kept.
    {"gto 3\ntdcpkpopt tdm\n1\ntdcpkpopt ?\n\n", "  0 none\n  1 td\n* 2 tdm\n", nullptr},
    {"gto 3\ntdcpkpopt td\n1\ntdcpkpopt *\n2\nLEN -1\n", "PICKUPS\n  3     TD     2\n",
     "is not one of the choices"},
    {"gto 0\nobjthkopt ?\n\n", "Enter choice:\n* 7 free\n", nullptr},
    {"gto 2\nthkopt \"\"\n", "\n\"\" is not one of the choices: 7 free,", nullptr},
    {"gto 2\ntdcpkpopt \"\"\n", "\n\"\" is not one of the choices: 0 none,", nullptr},
};

class StarredChoiceSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(StarredChoiceSweep, AStarTakesTheStarredChoice) {
    const std::vector<StarredChoice> cases =
        tavo_test::rows_of(kStarredChoices, GetParam(), kSampleStride,
                           [](const StarredChoice& c) { return option_command(c.typed); });
    ASSERT_FALSE(cases.empty());
    for (const StarredChoice& c : cases) {
        SCOPED_TRACE(c.typed);
        Installation install;
        fs::create_directories(install.tree.data() / "len");
        const std::string shown =
            install.run(std::string(kMirrorLens) + c.typed + "print \"w_on\"\n");
        EXPECT_NE(shown.find(c.seen), std::string::npos) << shown;
        if (c.unseen != nullptr) {
            EXPECT_EQ(shown.find(c.unseen), std::string::npos) << shown;
        }
        EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, StarredChoiceSweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             kStarredChoices.size(), tavo_test::sampled_part_rows(kCasesPerPart))),
                         tavo_test::sweep_part_name);

// The catalogue the glass choice asks for when its list is to show one: 0 to 7,
// nothing offered. A blank line, a comment or a command is no answer (a blank
// line took the 8 of all catalogues, which the list then refused), a number out
// of range is asked again.
struct CatalogueAnswer {
    const char* answers;
    bool listed;         // the glass list opened
    const char* seen;    // or null
    const char* unseen;  // or null
};

const CatalogueAnswer kCatalogueAnswers[] = {
    {"\n", false, "No answer to \"Enter catalog:\": the command is cancelled", "choose 0 to 7"},
    {"// a comment\n", false, "No answer to \"Enter catalog:\": the command is cancelled", nullptr},
    {"list_radii\n", false, "RADIUS DATA", nullptr},
    {"8\n3\n", true, "The value must not be above 7", "choose 0 to 7"},
    {"3\n", true, nullptr, "No answer"},
    {"print \"w_st\"\n", false, "No answer to \"Enter catalog:\": the command is cancelled\nw_st\n",
     nullptr},
    // The question lists the catalogues by number and name; a name picks one,
    // '?' shows them again, and '*' has no default to take: none of them runs
    // as a line.
    {"ohara\n", true, "  2 OHARA\n  3 HOYA\n", "No answer"},
    {"?\n3\n", true, "  7 PRIVATE\nEnter catalog:\n", "Syntax error"},
    {"*\n3\n", true, "No default to take at \"Enter catalog:\": give a value", "Syntax error"},
    // ... and so no catalogue is marked as the one '*' would take.
    {"3\n", true, "Enter catalog:\n  0 OBSOLETE\n  1 MISC\n", "* 0 OBSOLETE"},
};

// Each answer after each line that asks for the catalogue.
struct CatalogueCase {
    const char* line;
    const CatalogueAnswer* answer;
};

std::vector<CatalogueCase> catalogue_cases() {
    std::vector<CatalogueCase> cases;
    for (const char* line : {"glassopt catalogue\n", "glassopt 2\n"}) {
        for (const CatalogueAnswer& a : kCatalogueAnswers) cases.push_back({line, &a});
    }
    return cases;
}

class CatalogueQuestionSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(CatalogueQuestionSweep, TheCatalogueQuestionTakesOneCatalogueAndNoBlankLine) {
    // A class of case: the line that asks, and whether the list opens.
    const std::vector<CatalogueCase> cases = tavo_test::rows_of(
        catalogue_cases(), GetParam(), kSampleStride, [](const CatalogueCase& c) {
            return std::string(c.line) + (c.answer->listed ? " listed" : "");
        });
    ASSERT_FALSE(cases.empty());
    for (const CatalogueCase& cc : cases) {
        const CatalogueAnswer& c = *cc.answer;
        SCOPED_TRACE(std::string(cc.line) + c.answers);
        Installation install;
        fs::create_directories(install.tree.data() / "len");
        const std::string shown = install.run(std::string(kMirrorLens) + "gto 1\n" + cc.line +
                                              c.answers + "print \"w_on\"\n");
        EXPECT_NE(shown.find("Enter catalog:"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Choose a glass") != std::string::npos, c.listed) << shown;
        if (c.seen != nullptr) {
            EXPECT_NE(shown.find(c.seen), std::string::npos) << shown;
        }
        if (c.unseen != nullptr) {
            EXPECT_EQ(shown.find(c.unseen), std::string::npos) << shown;
        }
        EXPECT_NE(shown.find("w_on\n"), std::string::npos) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CatalogueQuestionSweep,
    ::testing::ValuesIn(tavo_test::sweep_parts(catalogue_cases().size(),
                                               tavo_test::sampled_part_rows(kCasesPerPart))),
    tavo_test::sweep_part_name);

// At the end of the input the catalogue question gets no value and the command
// does nothing.
TEST(SheetOptionsConsole, TheCatalogueQuestionAtTheEndOfTheInputDoesNothing) {
    Installation install;
    fs::create_directories(install.tree.data() / "len");
    const std::string shown = install.run(std::string(kMirrorLens) + "gto 1\nglassopt 2\n");
    EXPECT_NE(shown.find("Enter catalog:"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Choose a glass"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
}

// The drawing report's range line once the lens has been drawn (before, it
// shows "--").
const char* const kDrawn = "RAYS FROM TO:    1.000000";

TEST(SheetOptionsConsole, TheDrawWordDecidesWhatTheRowHookRuns) {
    const struct {
        const char* word;
        bool callback;
        bool drawn;
    } cases[] = {{"0", false, false}, {"2", true, false}, {"1", true, true}, {"-1", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string shown =
            run_with_routines(std::string(kMirrorLens) + "cbk " + c.word +
                              "\nsurface_sheet\n7\nexit_levels\ndraw_rays report\n");
        EXPECT_EQ(shown.find("callback 0 ") != std::string::npos, c.callback) << shown;
        EXPECT_EQ(shown.find(kDrawn) != std::string::npos, c.drawn) << shown;
    }
    // A lens of object and image surface alone: the hook does nothing.
    const std::string bare = run_with_routines(
        "surface_sheet 1 0 0\nexit_levels\ncompile 1 100\ncbk "
        "1\nsheet_row_selected 0 1 5\n"
        "draw_rays report\n");
    EXPECT_EQ(bare.find("callback"), std::string::npos) << bare;
    EXPECT_EQ(bare.find(kDrawn), std::string::npos) << bare;
}

}  // namespace
