// The surface a line works on, typed as a user types it: after gto the next surface command acts
// on the surface gone to, whether the lines are typed at the top level or inside the surface
// sheet, a special-data sheet or the element sheet, and the user is still there after the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace current_surface_console {

const std::string kTriplet = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

// What each case's lines showed, all of them run in one session in a fresh profile, each on the
// triplet opened anew, cut from the run at the case's mark.
std::vector<std::string> shown_in_one_session(const std::vector<std::string>& case_lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    return tavo_test::shown_by_case(tree, "", case_lines);
}

TEST(CurrentSurfaceConsole, AfterGtoTheNextSurfaceCommandActsThereInsideEverySheet) {
    // The triplet: surface 1 has radius 37.4 and thickness 5.9, surface 6 radius 204.52; the
    // stop is surface 5, and surface 6 begins the last element.
    const struct {
        const char* what;
        const char* lines;  // ends with the user back at the top level
    } cases[] = {
        {"top level", "gto 1\nrd 40\n"},
        {"surface sheet", "surface_sheet\ngto 1\nrd 40\nexit_levels\n"},
        // Three lines in a row, the cursor never moved: each acts where the one before left.
        {"surface sheet, gto twice", "surface_sheet\ngto 3\ngto 1\n// at 1\nrd 40\nexit_levels\n"},
        // A sheet opened after gto opens where the user is: its first line works there, not
        // on the object surface; so does a sheet opened inside it, and one over a special sheet.
        {"surface sheet opened at 1", "gto 1\nsurface_sheet\nrd 40\nexit_levels\n"},
        {"surface sheet in a sheet", "surface_sheet\ngto 1\nsurface_sheet\nrd 40\nexit_levels\n"},
        {"surface sheet, comment first", "gto 1\nsurface_sheet\n// here\n\nrd 40\nexit_levels\n"},
        {"conic sheet opened at 1", "gto 1\nspecialspr 10\nrd 40\nexit_levels\n"},
        {"element sheet", "element_sheet 6\ngto 1\nrd 40\nexit_levels\n"},
        {"conic sheet", "gto 6\nspecialspr 10\ngto 1\nrd 40\nexit_levels\n"},
        // A sheet of a record surface 1 does not hold, edited first: the edit stays.
        {"asphere sheet", "gto 6\nspecialspr 11\nad 1e-6\ngto 1\nrd 40\nexit_levels\n"},
    };
    // After the sheet the user is still at surface 1: th acts there too.
    std::vector<std::string> case_lines;
    for (const auto& c : cases) {
        case_lines.push_back("open . \"" + kTriplet + "\" no\n" + c.lines +
                             "th 3\nprint \"AFTER\"\nrd[0]\nrd[1]\nrd[6]\nth[1]\nth[6]\n");
    }
    const std::vector<std::string> shown = shown_in_one_session(case_lines);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        EXPECT_EQ(tavo_test::values_shown_after(shown[k], "AFTER"), "0.0;40.0;204.52;3.0;5.9;")
            << shown[k];
    }
}

}  // namespace current_surface_console

namespace current_surface_console {

// Insert and delete with no surface named act on the current surface: the one gone to before
// the sheet opened, or inside it; a surface named is still the one taken.
TEST(CurrentSurfaceConsole, InsAndDelWithNoSurfaceActOnTheCurrentSurface) {
    // The triplet's radii from surface 1: 37.4, -341.48, -42.65, 36.4, the stop's plane,
    // 204.52, -37.05; the image is surface 8.
    const struct {
        const char* what;
        const char* lines;
        const char* after;  // what the lines print after them: rd[2], rd[3], rd[4], the image
        const char* refusal;
    } cases[] = {
        {"ins, sheet opened at 2", "gto 2\nsurface_sheet\nins\nexit_levels\n",
         "0.0;-341.48;-42.65;9;", nullptr},
        {"ins, gto inside the sheet", "surface_sheet\ngto 2\n// here\n\nins\nexit_levels\n",
         "0.0;-341.48;-42.65;9;", nullptr},
        {"ins naming a surface", "gto 2\nsurface_sheet\nins 4\nexit_levels\n",
         "-341.48;-42.65;0.0;9;", nullptr},
        {"ins in a lens block", "LEN\ngto 2\nins\nEND\n", "0.0;-341.48;-42.65;9;", nullptr},
        {"del, sheet opened at 3", "gto 3\nsurface_sheet\ndel\nexit_levels\n",
         "-341.48;36.4;0.0;7;", nullptr},
        // The user stays where the deleted surface was: a second del takes the next one.
        {"del twice", "gto 3\nsurface_sheet\ndel\n\ndel\nexit_levels\n", "-341.48;0.0;204.52;6;",
         nullptr},
        {"ins at the object", "gto 0\nsurface_sheet\nins\nexit_levels\n", "-341.48;-42.65;36.4;8;",
         "No surface can be inserted before surface 0"},
        {"del at the image", "gto 8\nsurface_sheet\ndel\nexit_levels\n", "-341.48;-42.65;36.4;8;",
         "Surface 8 cannot be deleted"},
    };
    std::vector<std::string> case_lines;
    for (const auto& c : cases) {
        case_lines.push_back("open . \"" + kTriplet + "\" no\n" + c.lines +
                             "print \"AFTER\"\nrd[2]\nrd[3]\nrd[4]\nimage_surface\n");
    }
    const std::vector<std::string> shown = shown_in_one_session(case_lines);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tavo_test::values_shown_after(shown[k], "AFTER"), c.after) << shown[k];
        if (c.refusal != nullptr) {
            EXPECT_NE(shown[k].find(c.refusal), std::string::npos) << shown[k];
        } else {
            EXPECT_EQ(shown[k].find("cannot be"), std::string::npos) << shown[k];
        }
    }
}

}  // namespace current_surface_console

namespace current_surface_console {

// A glass typed with no surface goes to the current surface, however its name is written; a
// number after the name is an index of a model glass. A glass name left out is asked, and a line
// that is no answer cancels gla and runs next; in a lens block, where nothing is asked, GLA
// without a name is refused with what to type.
TEST(CurrentSurfaceConsole, AGlassWithNoSurfaceGoesToTheCurrentSurface) {
    const struct {
        const char* lines;
        const char* shown;  // in order, between the marks
    } cases[] = {
        {"gla \"N-SF6\"\n", "Surface 3\nN-SF6\n"},
        {"gla N-SF6\n", "Surface 3\nN-SF6\n"},
        {"gla * N-SF6\n", "Surface 3\nN-SF6\n"},
        {"gla 2 \"N-SF6\"\n", "Surface 2\nN-SF6\n"},
        {"gla 2 N-SF6\n", "Surface 2\nN-SF6\n"},
        {"gla \"N-SF6\" 1.7 1.71 1.69\n", "Surface 3\nN-SF6\nINDICES      1.700000\n"},
        {"gla\nN-SF6\n", "Enter name:\n|Surface 3\nN-SF6\n"},
        {"gla 2\nn-sf6\n", "Enter name:\n|Surface 2\nN-SF6\n"},
        {"gla\nprint \"w_next\"\n",
         "Enter name:\n|No answer to \"Enter name:\": the command is cancelled|w_next\n"},
        {"LEN\ngto 3\nGLA \"N-SF6\"\nEND\n", "Surface 3\nN-SF6\n"},
        {"LEN\ngto 3\nGLA\nEND\n", "No glass is named: give its name, as in GLA N-BK7"},
    };
    std::vector<std::string> case_lines;
    for (const auto& c : cases) {
        case_lines.push_back("open . \"" + kTriplet + "\" no\ngto 3\nprint \"w_from\"\n" + c.lines +
                             "print \"w_to\"\n");
    }
    const std::vector<std::string> shown = shown_in_one_session(case_lines);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.lines);
        const std::string said = tavo_test::shown_between(shown[k], "w_from\n", "w_to\n");
        std::size_t at = 0;
        const std::string parts = c.shown;
        for (std::size_t from = 0; from <= parts.size();) {
            const std::size_t bar = std::min(parts.find('|', from), parts.size());
            const std::string part = parts.substr(from, bar - from);
            at = said.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << "\n" << said;
            at += part.size();
            from = bar + 1;
        }
        for (const char* wrong : {"Syntax error", "Error while compiling", "Glass  is"}) {
            EXPECT_EQ(said.find(wrong), std::string::npos) << wrong << "\n" << said;
        }
    }
}

}  // namespace current_surface_console
