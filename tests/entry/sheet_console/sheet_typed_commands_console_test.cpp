// A command line typed while any sheet is open, in the console program: every sheet that reads
// lens-entry commands reads the line as a lens block reads it, so that one line does one thing in
// each of them, in the surface sheet and in a block; one that names its surface, which only the
// command outside a block reads, is refused there as in the block and never becomes a cell's text.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/lens_path_session.h"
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

TEST(SheetTypedCommandsConsole, ALineTypedIntoAnySheetDoesWhatItDoesInALensBlock) {
    // Each sheet as the user opens it at surface 3, and the surface its lines work on; the
    // surface-note sheet's current cell is a text, which a command typed there must not become.
    const struct {
        const char* name;
        const char* opens;
        int at;
    } sheets[] = {
        {"surface", "surface_sheet\ngto 3", 3},
        {"wavelengths", "wavelength_sheet", 3},
        {"drawing conditions", "open_aux_sheet 0", 3},
        {"optimisation parameters", "open_aux_sheet 3", 3},
        {"system data", "open_aux_sheet 6", 3},
        {"lens notes", "open_aux_sheet 7", 3},
        {"note", "specialspr 1", 3},
        {"coordinates", "specialspr 7", 3},
        {"conic", "specialspr 27", 3},
        {"options", "specialspr 37", 3},
        {"note from the surface sheet", "surface_sheet\ngto 3\nspecialspr 1", 3},
        {"tolerances", "tolerance_sheet", 3},
        {"element tolerances", "element_tolerance_sheet", 3},
        {"element defaults", "element_defaults_sheet", 3},
        // Opened on its own after an element's sheet was left, it is at no element.
        {"element defaults after an element's",
         "element_sheet\n1\nexit_levels\ngto 3\nelement_defaults_sheet", 3},
        {"element", "element_sheet\n1", 1},
        {"sliders", "slider_design", 3},
    };
    // Each line with what the user is to see of it, in a block as in every sheet.
    const struct {
        const char* line;
        const char* said;  // empty: no error
    } lines[] = {
        {"TH 5 1", "Error while compiling: \nToo many arguments"},
        {"TH 5", ""},
        {"RD 1e-50", "Error in the call of rd: \nThe radius 1e-50 is not taken"},
        {"list_radii", "RADIUS DATA\nCooke\n"},
    };
    tavo_test::NamedLines cases;
    for (const auto& l : lines) {
        for (const int at : {1, 3}) {
            cases.push_back({"block " + std::to_string(at) + " " + l.line,
                             "LEN\ngto " + std::to_string(at) + "\n" + l.line + "\nEND\n"});
        }
        for (const auto& sheet : sheets) {
            cases.push_back(
                {std::string(sheet.name) + " " + l.line,
                 "gto 3\n" + std::string(sheet.opens) + "\n" + l.line + "\nexit_levels\n"});
        }
    }
    const tavo_test::LensPathSession run(cases);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (const auto& l : lines) {
        for (const int at : {1, 3}) {
            const std::string said = run.said("block " + std::to_string(at) + " " + l.line);
            EXPECT_NE(said.find(l.said), std::string::npos) << l.line << ":\n" << said;
        }
        for (const auto& sheet : sheets) {
            const std::string name = std::string(sheet.name) + " " + l.line;
            SCOPED_TRACE(name);
            const std::string said = run.said(name);
            if (l.said[0] == '\0') {
                EXPECT_EQ(said.find("Error"), std::string::npos) << said;
            } else {
                EXPECT_NE(said.find(l.said), std::string::npos) << said;
            }
            const std::string block = "block " + std::to_string(sheet.at) + " " + l.line;
            ASSERT_GT(run.listing(name).size(), 1000u) << run.listing(name);
            EXPECT_EQ(run.listing(name), run.listing(block));
        }
    }
}

TEST(SheetTypedCommandsConsole, ASpecialDataSheetStaysAtItsSurfaceAfterALineNamingAnother) {
    // The sheet of surface 1: "rd -40 2" is refused as in a block and changes nothing, and
    // "rd 55" after it, a lens block's command, is still the sheet's surface's.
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
        EXPECT_NE(shown.find("RD1    55.000000  RD2  -341.480000"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Too many arguments"), std::string::npos) << shown;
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

namespace {

// A line that would bring in a lens, or insert one, and is refused or cancelled leaves the lens,
// the current surface and the sheet's row as they were: the next lines typed in the sheet still
// work on the surface gone to before it (not the object's row the new lens would start at), and the
// refusal is headed as the same line typed outside the sheet.
TEST(SheetTypedCommandsConsole, ARefusedLensFileLineLeavesTheSheetWhereItWas) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string dir = (tree.base() / "files").string();
    tree.write_file("files/notlens.len", "no lens here\n");
    std::filesystem::copy_file(TAVO_INSTALL_DIR "/public/len/achromat.len",
                               tree.base() / "files" / "achromat.len");
    // A lens whose second surface picks up from a surface it does not have.
    tree.write_file("files/s_99.len",
                    "// TAVO 5.40 0 0 0\nLEN NEW \"Bad pickup\" 50 3\nEBR 5\nWV 0.55\nWW 1\n"
                    "AIR\nTH 1e+20\nNXT\nRD 50\nTH 5\nGLA N-BK7\nNXT\nRD -50\nTH 40\nAIR\n"
                    "PK 2 99 -1 0.25\nNXT\nEND\n");
    const struct {
        const char* line;
        const char* said;  // what the refusal shows, from its heading on
    } rows[] = {
        {"open \"{d}/nonexist.len\"",
         "Error in the call of open: \nThe lens file {d}/nonexist.len"},
        {"open \"\"", "Error in the call of open: \n"},
        {"open \"{d}\"", "Error in the call of open: \n"},
        {"open \"{d}/notlens.len\"", "Error in the call of open: \nThis is not a lens file"},
        {"import_lens \"{d}/nonexist.zmx\"", "Error in the call of import_lens: \n"},
        {"import_lens {d} notlens.len", "Syntax error at /"},
        {"insert_file {d} s_99.len 1", "Nothing of {d}/s_99.len is inserted"},
        // Cancelled at the Save question the changed lens puts: by a line that is no answer,
        // by Cancel, by a blank line.
        {"th 3\nopen \"{d}/achromat.len\"\nrd 80", "[Yes/No/Cancel] Cancel (not an answer: rd 80)"},
        {"th 3\nopen \"{d}/achromat.len\"\nCancel", "[Yes/No/Cancel] Cancel\n"},
        {"th 3\nimport_lens 0 \"{d}/achromat.len\"\nrd 80",
         "[Yes/No/Cancel] Cancel (not an answer: rd 80)"},
        {"th 3\nimport_lens 0 \"{d}/achromat.len\"\n", "[Yes/No/Cancel] Cancel (no answer given)"},
    };
    const auto with_dir = [&](std::string text) {
        for (std::size_t at; (at = text.find("{d}")) != std::string::npos;) {
            text.replace(at, 3, dir);
        }
        return text;
    };
    const std::string open = "open . \"" + kTypedCommandsLens + "\" no\ngto 6\n";
    const std::string after = "print \"AFTER\"\nrd[0]\nrd[6]\nth[6]\n";
    std::vector<std::string> case_lines;
    for (const auto& row : rows) {
        const std::string line = with_dir(row.line) + "\n";
        case_lines.push_back(open + "surface_sheet\n" + line + "rd 80\nth 7\nexit_levels\n" +
                             after);
        case_lines.push_back(open + line + "rd 80\nth 7\n" + after);
    }
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        for (std::size_t in = 0; in < 2; ++in) {
            SCOPED_TRACE(std::string(rows[k].line) + (in == 0 ? " in the sheet" : " outside"));
            const std::string& seen = shown[2 * k + in];
            EXPECT_NE(seen.find(with_dir(rows[k].said)), std::string::npos) << seen;
            EXPECT_EQ(tavo_test::values_shown_after(seen, "AFTER"), "0.0;80.0;7.0;") << seen;
        }
    }
}

}  // namespace

namespace {

// A command that would bring in a lens and is cancelled at its Save question or its file dialog,
// or whose save fails, brings in nothing: typed, in a lens block, in the surface sheet or in a
// script entry, the lens, the current surface and the sheet's row stay as they were. A cancel is
// no fault: the line's later statements run and a script entry goes on. A save that failed is a
// failure, after its own message: the line's later statements do not run and the entry stops.
TEST(SheetTypedCommandsConsole, ACancelledOrFailedSaveBeforeANewLensIsSaidToEveryDoor) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string dir = (tree.base() / "files").string();
    std::filesystem::create_directories(tree.base() / "files");
    std::filesystem::copy_file(TAVO_INSTALL_DIR "/public/len/achromat.len",
                               tree.base() / "files" / "achromat.len");
    // The lens's own file lies below a plain file: no save of it can be written.
    tree.write_file("files/plain.txt", "not a folder\n");
    const struct {
        const char* line;
        const char* answers;  // typed after the line (or after the script's call)
        bool save_fails;
    } rows[] = {
        {"open \"{d}/achromat.len\"", "Cancel\n", false},
        {"open \"{d}/achromat.len\"", "Yes\n", true},
        {"import_lens 0 \"{d}/achromat.len\"", "Cancel\n", false},
        {"import_lens 0 \"{d}/achromat.len\"", "Yes\n", true},
        {"open_lens_dialog", "No\n\n", false},
        {"import_lens_dialog", "No\n\n", false},
    };
    const auto with_dir = [&](std::string text) {
        for (std::size_t at; (at = text.find("{d}")) != std::string::npos;) {
            text.replace(at, 3, dir);
        }
        return text;
    };
    enum Door { kTyped, kBlock, kSheet, kScript, kDoors };
    const char* const door_names[] = {"typed", "in a lens block", "in the sheet", "in a script"};
    const std::string changed =
        with_dir("new_lens \"{d}/plain.txt/x\" 0 7\nexit_levels\ngto 6\nrd 40\n");
    const std::string after = "print \"AFTER\"\nrd[0]\nrd[6]\nth[6]\n";
    std::string script;
    std::vector<std::string> case_lines;
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const std::string line = with_dir(rows[k].line) + "; print \"SAME LINE\"\n";
        const std::string rest = rows[k].answers + std::string("rd 80\nth 7\n");
        script += "*r" + std::to_string(k) + "\n" + line + "rd 80\nth 7\n";
        case_lines.push_back(changed + line + rest + after);
        case_lines.push_back(changed + "len\ngto 6\n" + line + rest + after);
        case_lines.push_back(changed + "surface_sheet\n" + line + rest + "exit_levels\n" + after);
        case_lines.push_back(changed + "script \"r" + std::to_string(k) + ":qs\"\n" +
                             rows[k].answers + after);
    }
    tree.write_file("data/scp/qs.scp", script + "*end\n");
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        for (int door = 0; door < kDoors; ++door) {
            SCOPED_TRACE(std::string(rows[k].line) + " / " + rows[k].answers + " / " +
                         door_names[door]);
            const std::string& seen = shown[kDoors * k + static_cast<std::size_t>(door)];
            EXPECT_EQ(seen.find("achromat.len opened"), std::string::npos) << seen;
            EXPECT_EQ(tavo_test::times_shown(seen, "SAME LINE"), rows[k].save_fails ? 0 : 1)
                << seen;
            EXPECT_EQ(tavo_test::times_shown(seen, "cannot be written"), rows[k].save_fails ? 1 : 0)
                << seen;
            const bool stopped = door == kScript && rows[k].save_fails;
            EXPECT_EQ(tavo_test::values_shown_after(seen, "AFTER"),
                      stopped ? "0.0;40.0;0.0;" : "0.0;80.0;7.0;")
                << seen;
        }
    }
}

}  // namespace

TEST(SheetTypedCommandsConsole, ARowCommandWorksOnTheCurrentSurfaceOrSaysWhyNot) {
    // The console shows no sheet to pick rows in: a row command works on the surface the sheet
    // is at, and one that cannot work fails its line with the reason. The clipboard is the
    // session's: the case that finds it empty comes before any copy.
    const struct {
        const char* name;
        const char* lines;
        const char* said;
    } cases[] = {
        {"paste of nothing", "surface_sheet\ngrid_paste; print \"RAN_REST\"\nexit_levels\n",
         "The clipboard holds no surfaces to paste"},
        {"no sheet", "grid_copy; print \"RAN_REST\"\n", "No sheet is open"},
        {"wavelength rows", "wavelength_sheet\ngrid_insert; print \"RAN_REST\"\nexit_levels\n",
         "without windows a row command has no row"},
        {"delete", "gto 3\nsurface_sheet\ngrid_delete\nexit_levels\n", "R3    36.400000"},
        {"copy then delete", "gto 3\nsurface_sheet\ngrid_copy\ngrid_delete\nexit_levels\n",
         "R3    36.400000"},
        {"insert before", "gto 3\nsurface_sheet\ngrid_insert 0\nexit_levels\n", "R4   -42.650000"},
        {"insert after", "gto 3\nsurface_sheet\ngrid_insert\nexit_levels\n", "R5    36.400000"},
        {"copy and paste", "gto 3\nsurface_sheet\ngrid_copy\ngto 6\ngrid_paste\nexit_levels\n",
         "R6   -42.650000"},
        // A refused copy keeps the clipboard: surface 3 is pasted at surface 6.
        {"copy of the image row keeps the clipboard",
         "gto 3\nsurface_sheet\ngrid_copy\ngto 8\ngrid_copy; print \"RAN_REST\"\ngto 6\n"
         "grid_paste\nexit_levels\n",
         "grid_copy takes the rows of surfaces 1 to 7: surface 8 is not one of them"},
        {"copy of the object row",
         "surface_sheet\ngto 0\ngrid_copy; print \"RAN_REST\"\nexit_levels\n",
         "grid_copy takes the rows of surfaces 1 to 7: surface 0 is not one of them"},
        // Negating or scaling the object or image row alone is refused; scale refuses before it
        // asks for its factor, so the next line is the sheet's own.
        {"negate on the object row",
         "surface_sheet\ngto 0\ngrid_negate; print \"RAN_REST\"\nexit_levels\n",
         "grid_negate takes the rows of surfaces 1 to 7: surface 0 is not one of them"},
        {"negate on the image row",
         "surface_sheet\ngto 8\ngrid_negate; print \"RAN_REST\"\nexit_levels\n",
         "grid_negate takes the rows of surfaces 1 to 7: surface 8 is not one of them"},
        {"scale on the object row",
         "surface_sheet\ngto 0\ngrid_scale; print \"RAN_REST\"\nexit_levels\n",
         "grid_scale takes the rows of surfaces 1 to 7: surface 0 is not one of them"},
        {"scale on the image row",
         "surface_sheet\ngto 8\ngrid_scale; print \"RAN_REST\"\nexit_levels\n",
         "grid_scale takes the rows of surfaces 1 to 7: surface 8 is not one of them"},
        {"scale", "gto 3\nsurface_sheet\ngrid_scale\n2\nexit_levels\n", "R3   -85.300000"},
        {"lens file refused",
         "surface_sheet\ngrid_insert_lens_file; print \"RAN_REST\"\n\"\"\n"
         "exit_levels\n",
         "\"\" names no file"},
    };
    std::vector<std::string> case_lines;
    for (const auto& c : cases) {
        case_lines.push_back("open . \"" + kTypedCommandsLens + "\" no\n" + c.lines +
                             "print \"R3 \" rd[3] \" R4 \" rd[4] \" R5 \" rd[5] \" R6 \" rd[6]\n");
    }
    const std::vector<std::string> shown_by = run_typed_commands(case_lines);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        const std::string& shown = shown_by[k];
        EXPECT_NE(shown.find(cases[k].said), std::string::npos) << shown;
        EXPECT_EQ(shown.find("RAN_REST"), std::string::npos) << shown;
    }
}
