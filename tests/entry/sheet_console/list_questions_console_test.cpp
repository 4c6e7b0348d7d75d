// Questions that offer a list, in the console program: each choice is listed with the number that
// names it, and that number or the choice's name typed as the answer gives that choice; at a
// question that takes its list's choices alone any other number is refused and asked again.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

const char* const kGrinKindWords[] = {"ARG", "WOD", "AEG", "SPH", "MXF", "LBG",
                                      "USR", "SNS", "TAP", "SEL", "GRD", "UGR"};

std::string run_list_console(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    return run.shown;
}

// The text between the marker printed before a case and the next marker.
std::string marked_case(const std::string& shown, const std::string& name) {
    const std::size_t at = shown.find("case " + name + "\n");
    if (at == std::string::npos) return {};
    return shown.substr(at, shown.find("case ", at + 1) - at);
}

const char* const kChoicesLens =
    "LEN NEW \"Choices\"\nTH 100\nNXT\nSRF 50 5 N-BK7 10\nAST\nSRF -50 5 AIR 10\n"
    "SRF 80 5 N-SF6 10\nSRF -80 40 AIR 10\nEND\n";
// Surface 3 loses its gradient-index medium, so that a step (which every kind takes) asks for
// the kind again.
const char* const kNoMediumAt3 = "LEN\ngto 3\ngdd\nEND\n";

TEST(ListQuestionsConsole, EachGradientIndexKindIsMadeByItsNumberAndByItsName) {
    std::string script = kChoicesLens;
    for (int k = 1; k <= 12; ++k) {
        const std::string count = k == 12 ? "7\n" : "";  // the user grid's count
        script += "print \"case " + std::to_string(k) + " number\"\ngto 3\ndth 0.1\n" +
                  std::to_string(k) + "\n" + count + kNoMediumAt3;
        script += std::string("print \"case ") + kGrinKindWords[k - 1] +
                  " name\"\ngto 3\ndth 0.1\n" + kGrinKindWords[k - 1] + "\n" + count + kNoMediumAt3;
    }
    // Asked as the argument of the kind command, a name gives the kind it names too.
    script += "print \"case argument\"\nLEN\ngto 3\ngdt ?\nTAP\nEND\nprint \"case end\"\n";
    const std::string shown = run_list_console(script);
    for (int k = 1; k <= 12; ++k) {
        for (const std::string& name :
             {std::to_string(k) + " number", std::string(kGrinKindWords[k - 1]) + " name"}) {
            const std::string seen = marked_case(shown, name);
            ASSERT_FALSE(seen.empty()) << name << shown;
            // Every kind is listed with its own number, none marked: nothing is offered that
            // '*' would take.
            for (int j = 1; j <= 12; ++j) {
                const std::string row =
                    "  " + std::to_string(j) + " " + kGrinKindWords[j - 1] + "\n";
                EXPECT_NE(seen.find(row), std::string::npos) << name << ": " << row << seen;
            }
            const std::string made =
                std::string("GDT ") + kGrinKindWords[k - 1] + (k == 12 ? " 7\n" : "\n");
            EXPECT_NE(seen.find(made), std::string::npos) << name << seen;
            EXPECT_EQ(seen.find("is not one of the choices"), std::string::npos) << name << seen;
        }
    }
    EXPECT_NE(marked_case(shown, "argument").find("GDT TAP\n"), std::string::npos) << shown;
}

TEST(ListQuestionsConsole, ANumberBesideNoKindIsRefusedAndTheKindAskedAgain) {
    // Each refused line is followed by one that answers; nothing is made of the refused one, and
    // the line after the answer runs as the command it is.
    const std::string shown = run_list_console(std::string(kChoicesLens) +
                                               "print \"case zero\"\ngto 3\ndth 0.1\n0\n13\n-2\n4\n"
                                               "print \"after\"\nprint \"case end\"\n");
    const std::string seen = marked_case(shown, "zero");
    std::size_t at = 0;
    for (const char* refused : {"0", "13", "-2"}) {
        at = seen.find(std::string(refused) +
                           " is not one of the choices: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12",
                       at);
        ASSERT_NE(at, std::string::npos) << refused << seen;
        at = seen.find("Enter kind:\n  1 ARG\n", at);
        ASSERT_NE(at, std::string::npos) << refused << seen;
    }
    EXPECT_NE(seen.find("GDT SPH\n", at), std::string::npos) << seen;
    EXPECT_EQ(seen.find("GDT ARG"), std::string::npos) << seen;
    EXPECT_NE(seen.find("after\n", at), std::string::npos) << seen;
}

// Inside a sheet the choices are offered at the current cell: the console writes them with their
// numbers all the same, and a number beside none is refused there too.
TEST(ListQuestionsConsole, TheChoicesOfferedAtASheetsCellAreListedWithTheirNumbers) {
    const std::string shown =
        run_list_console(std::string(kChoicesLens) +
                         "surface_sheet\nprint \"case sheet\"\nspecialspr\n9\n10\n"
                         "exit_levels\nprint \"case end\"\n");
    const std::string seen = marked_case(shown, "sheet");
    const std::size_t asked = seen.find("Enter choice:\n");
    ASSERT_NE(asked, std::string::npos) << seen;
    EXPECT_NE(seen.find("  1       ~ Surface note\n", asked), std::string::npos) << seen;
    EXPECT_NE(seen.find("10       ~ Conic and toric\n", asked), std::string::npos) << seen;
    const std::size_t refused = seen.find("9 is not one of the choices: 1, ", asked);
    ASSERT_NE(refused, std::string::npos) << seen;
    const std::size_t again = seen.find("Enter choice:\n", refused);
    ASSERT_NE(again, std::string::npos) << seen;
    EXPECT_NE(seen.find("Conic constant:", again), std::string::npos) << seen;
}

// The special-data list writes its choices as "27      ~ Hologram" (the mark says whether the
// surface has the datum): the number, the text without the mark, in any case, and a word of the
// text that no other choice shows each open that choice's sheet; a word several choices show is
// refused with their numbers and the question asked again.
TEST(ListQuestionsConsole, TheSpecialDataChoicesAreTakenByTheirNumberTheirTextAndAWordOfIt) {
    struct Case {
        const char* name;
        const char* answers;  // after "special_data_sheet" and its surface
        const char* opened;   // what the sheet opened shows
        const char* refusal;  // shown before it, else null
    };
    const Case cases[] = {
        {"number", "27\n", "HWV ", nullptr},
        {"word", "Hologram\n", "HWV ", nullptr},
        {"lower", "hologram\n", "HWV ", nullptr},
        {"marked", "~ HOLOGRAM\n", "HWV ", nullptr},
        {"code", "SEL\n", "GDT SEL", nullptr},
        {"text", "radial GRADIENT (wod)\n", "GDT WOD", nullptr},
        {"inner", "TIR\n", "Total internal reflection only", nullptr},
        {"several", "gradient\n38\n", "GDT SEL",
         "gradient names more than one choice: 36, 37, 38, 39"},
    };
    std::string script = kChoicesLens;
    for (const Case& c : cases) {
        script += std::string("print \"case ") + c.name + "\"\nspecial_data_sheet\n3\n" +
                  c.answers + "exit_levels\n";
    }
    script += "print \"case end\"\n";
    const std::string shown = run_list_console(script);
    for (const Case& c : cases) {
        const std::string seen = marked_case(shown, c.name);
        const std::size_t listed = seen.find(" 27      ~ Hologram\n");
        ASSERT_NE(listed, std::string::npos) << c.name << seen;
        const std::size_t refused =
            c.refusal != nullptr ? seen.find(c.refusal, listed) : std::string::npos;
        if (c.refusal != nullptr) {
            ASSERT_NE(refused, std::string::npos) << c.name << seen;
            EXPECT_NE(seen.find("Enter choice:\n", refused), std::string::npos) << c.name << seen;
        }
        EXPECT_NE(seen.find(c.opened, listed), std::string::npos) << c.name << seen;
        EXPECT_EQ(seen.find("Unknown name"), std::string::npos) << c.name << seen;
        EXPECT_EQ(seen.find("No answer to"), std::string::npos) << c.name << seen;
    }
}

// The special-data sheet asks for its surface first and its choice after it: a sheet that does
// not open, its choice unanswered, leaves the user at the surface they were at, where the next
// radius goes (it went to the surface the question named).
TEST(ListQuestionsConsole, AnUnopenedSpecialDataSheetLeavesTheUserAtTheirSurface) {
    const std::string seen = marked_case(
        run_list_console(std::string(kChoicesLens) +
                         "gto 4\nspecial_data_sheet\n3\n\nprint \"case after\"\nrd 77.5\n"
                         "list_radii\nprint \"case end\"\n"),
        "after");
    EXPECT_NE(seen.find("\n  4     77.500000 "), std::string::npos) << seen;
    EXPECT_EQ(seen.find("\n  3     77.500000 "), std::string::npos) << seen;
}

// The surface sheet's option commands take a choice by its word or by its code ("thkopt py" as
// "thkopt 5"): asked for, they list each choice with that code, and either gives the choice.
TEST(ListQuestionsConsole, AnOptionsChoicesAreListedWithTheCodesThatNameThem) {
    const std::string shown = run_list_console(
        std::string(kChoicesLens) +
        "gto 3\nprint \"case number\"\nthkopt ?\n5\n7\nlist_solves\n"
        "gto 4\nprint \"case name\"\nthkopt ?\npyc\n3\nlist_solves\nprint \"case end\"\n");
    for (const char* name : {"number", "name"}) {
        const std::string seen = marked_case(shown, name);
        EXPECT_NE(seen.find("Enter choice:\n* 7 free\n  1 pk_th\n  2 pk_thm\n"), std::string::npos)
            << seen;
        EXPECT_NE(seen.find("  21 variable_sheet\n"), std::string::npos) << seen;
    }
    EXPECT_NE(marked_case(shown, "number").find("PY      7.000000"), std::string::npos) << shown;
    EXPECT_NE(marked_case(shown, "name").find("PYC     3.000000"), std::string::npos) << shown;
}

}  // namespace
