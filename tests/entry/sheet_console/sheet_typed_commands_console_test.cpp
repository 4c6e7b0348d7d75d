// A command line typed while any sheet is open, in the console program: one that names its
// surface, which only the command outside a lens block reads, does what it does outside the
// sheet, in every sheet that reads lens-entry commands, and never becomes a cell's text.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

const std::string kTypedCommandsLens = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

// What each case's lines showed, all of them run in one session, each case cut from the run at
// its mark (each opens the lens anew).
std::vector<std::string> run_typed_commands(const std::vector<std::string>& case_lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::filesystem::create_directories(tree.data() / "len");
    return tavo_test::shown_by_case(tree, "", case_lines);
}

TEST(SheetTypedCommandsConsole, ALineNamingItsSurfaceDoesInEverySheetWhatItDoesOutside) {
    // Each sheet as the user opens it; the surface-note sheet's current cell is a text, which a
    // command typed there must not become.
    const char* const sheets[] = {
        "wavelength_sheet",
        "open_aux_sheet 0",  // drawing conditions
        "open_aux_sheet 3",  // optimisation parameters
        "open_aux_sheet 6",  // system data
        "open_aux_sheet 7",  // lens notes
        "gto 1\nspecialspr 1",    "gto 1\nspecialspr 7", "gto 1\nspecialspr 27",
        "gto 1\nspecialspr 37",   "tolerance_sheet",     "element_tolerance_sheet",
        "element_defaults_sheet", "element_sheet\n1",    "slider_design",
        "surface_sheet",
    };
    // Left by exit_levels, which keeps what the sheet's lines did.
    std::vector<std::string> case_lines;
    for (const char* sheet : sheets) {
        case_lines.push_back(
            "open . \"" + kTypedCommandsLens + "\" no\n" + sheet +
            "\nrd -40 2\nth 8 3\nexit_levels\nprint \"RD2 \" rd[2] \" TH3 \" th[3]\n");
    }
    const std::vector<std::string> shown_by = run_typed_commands(case_lines);
    for (std::size_t k = 0; k < std::size(sheets); ++k) {
        SCOPED_TRACE(sheets[k]);
        const std::string& shown = shown_by[k];
        EXPECT_NE(shown.find("RD2   -40.000000  TH3     8.000000"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Too many arguments"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
    }
}

TEST(SheetTypedCommandsConsole, ASpecialDataSheetStaysAtItsSurfaceAfterALineNamingAnother) {
    // The sheet of surface 1: "rd -40 2" changes surface 2 alone, and "rd 55" after it, a lens
    // block's command, is still the sheet's surface's.
    const char* const choices[] = {"1", "7", "27", "37"};
    std::vector<std::string> case_lines;
    for (const char* choice : choices) {
        case_lines.push_back(
            "open . \"" + kTypedCommandsLens + "\" no\ngto 1\nspecialspr " + choice +
            "\nrd -40 2\nrd 55\nexit_levels\nprint \"RD1 \" rd[1] \" RD2 \" rd[2]\n");
    }
    const std::vector<std::string> shown_by = run_typed_commands(case_lines);
    for (std::size_t k = 0; k < std::size(choices); ++k) {
        SCOPED_TRACE(choices[k]);
        const std::string& shown = shown_by[k];
        EXPECT_NE(shown.find("RD1    55.000000  RD2   -40.000000"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
    }
}

// A line typed into the surface sheet that is refused says so as the same line typed outside it
// does, under the heading of the call that failed, whether the command refuses it when it runs or
// the line is refused as it is read.
TEST(SheetTypedCommandsConsole, ARefusedLineInTheSheetIsHeadedAsTypedOutside) {
    const struct {
        const char* line;
        const char* heading;
        const char* said;
    } rows[] = {
        {"ims 6", "Error in the call of ims: \n", "The image surface cannot be 6"},
        {"rd 1e-50", "Error in the call of rd: \n", "The radius 1e-50 is not taken"},
        {"pk 6 99 1 0.5", "Error while compiling: \n", "99 is not one of the choices"},
    };
    const std::string open = "open . \"" + kTypedCommandsLens + "\" no\nast 6\ngto 4\n";
    std::vector<std::string> case_lines;
    for (const auto& row : rows) {
        case_lines.push_back(open + row.line + "\n");
        case_lines.push_back(open + "surface_sheet\n" + row.line + "\nexit_levels\n");
    }
    const std::vector<std::string> shown_by = run_typed_commands(case_lines);
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].line);
        const std::string said = std::string(rows[k].heading) + rows[k].said;
        EXPECT_NE(shown_by[2 * k].find(said), std::string::npos) << shown_by[2 * k];
        EXPECT_NE(shown_by[2 * k + 1].find(said), std::string::npos) << shown_by[2 * k + 1];
    }
}

}  // namespace
