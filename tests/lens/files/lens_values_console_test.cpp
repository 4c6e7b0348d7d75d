// Every number a lens file's keywords take, at and beyond the sizes a lens holds, through the
// console program: a value beyond them (1e300, 1e-300, just past 1e100 and 1e-100, either sign)
// is refused with a message and changes nothing; the values at the limits are taken, and the
// lens saved with them opens again without an error, lists the same and saves the same file.
// The keywords are read from the definitions' own sources (the lens-data commands that take a
// number), so that a keyword added there is swept too; each runs at a surface that carries the
// record it needs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/definition_sources.h"
#include "tests/support/special_data_lens.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace lens_values {
namespace {

const std::string kLens = tavo_test::special_data_lens("Limits");

int surface_for(const std::string& symbol) {
    return tavo_test::special_data_surface(symbol);
}

std::string keyword_line(const tavo_test::SourceCommand& c, std::size_t i,
                         const std::string& value) {
    return tavo_test::keyword_line(c, i, value, "\"Limits\"");
}

struct Cell {
    const tavo_test::SourceCommand* command;
    std::size_t param;
    // Inside a lens block a name finds its form of context L first: a command that has one
    // runs outside the block.
    bool in_block;
};

std::vector<Cell> keyword_cells(const std::vector<tavo_test::SourceCommand>& commands) {
    std::vector<Cell> cells;
    for (const tavo_test::SourceCommand& c : commands) {
        // The foreign formats' keywords read other programs' files, not lens files.
        if (!c.lens_data || c.file == "import.def") continue;
        bool has_block_form = false;
        for (const tavo_test::SourceCommand& other : commands) {
            has_block_form = has_block_form || (c.suffix.empty() && other.suffix == "l" &&
                                                other.names.front() == c.names.front());
        }
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            if (c.params[i].kind == "double") cells.push_back({&c, i, !has_block_form});
        }
    }
    return cells;
}

// A saved file after its header line (the sums) and its first line (the focal length, which a
// file writes for information and the reader ignores).
std::string file_body(const std::filesystem::path& path) {
    const std::string text = tavo_test::read_file(path);
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    return second == std::string::npos ? "(empty)" : text.substr(second);
}

std::string mark(const std::string& name) {
    return tavo_test::output_mark(name);
}

TEST(LensValuesConsole, ValuesBeyondWhatALensHoldsAreRefusedAndTheLimitsOpenAgainAsSaved) {
    const std::vector<tavo_test::SourceCommand> commands = tavo_test::read_definition_sources();
    const std::vector<Cell> cells = keyword_cells(commands);
    ASSERT_GT(cells.size(), 200u);

    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    // b and t: 1e300 and 1e-300, which no typed number reaches.
    std::string lines = kLens + std::string("h = 1e30\nb = h*h*h*h*h*h*h*h*h*h\nt = 1 / b\n");
    auto run_cells = [&](const std::string& round, const std::vector<std::string>& values) {
        for (const bool block : {true, false}) {
            if (block) lines += "LEN\n";
            for (std::size_t k = 0; k < cells.size(); ++k) {
                if (cells[k].in_block != block) continue;
                for (std::size_t v = 0; v < values.size(); ++v) {
                    lines += mark(round + std::to_string(k) + "." + std::to_string(v)) + "gto " +
                             std::to_string(surface_for(cells[k].command->symbol())) + "\n" +
                             keyword_line(*cells[k].command, cells[k].param, values[v]) + "\n";
                }
            }
            if (block) lines += mark(round + "end") + "END\n";
        }
    };
    auto listings = [&](const std::string& name, bool whole) {
        lines += mark(name) + (whole ? "LEN -1\n" : "") + "list_special 0 0 0 0\nwl\n";
        for (int group = 0; group <= 7; ++group) {
            lines += "list_conditions " + std::to_string(group) + "\n";
        }
        lines += mark(name + "-end");
    };
    auto save_open_save = [&](const std::string& name) {
        lines += "save_as " + folder + " " + name + "\n" + mark(name + "-open") + "open " + folder +
                 " " + name + " no\n" + mark(name + "-opened");
    };

    lines += "save_as " + folder + " base\n";
    const std::vector<std::string> beyond = {"(b)",           "(-b)",          "(t)",
                                             "(-t)",          "1.0000001e100", "-1.0000001e100",
                                             "9.999999e-101", "-9.999999e-101"};
    run_cells("beyond", beyond);
    lines += "save_as " + folder + " refused\n";
    // The limits, the large ones with every listing, the small ones with the lens's data (a beam
    // radius of 1e-100 leaves no axial ray to set the lens up with).
    run_cells("high", {"1e100"});
    listings("high-before", true);
    save_open_save("high");
    listings("high-after", true);
    lines += "save_as " + folder + " high_again\n";
    run_cells("low", {"-1e-100"});
    listings("low-before", false);
    save_open_save("low");
    listings("low-after", false);
    lines += "save_as " + folder + " low_again\n" + mark("done");

    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 300);
    EXPECT_EQ(run.exit_code, 0);
    const std::string& shown = run.shown;
    ASSERT_NE(shown.find("==done=="), std::string::npos) << shown;

    // Beyond the limits: every value is refused with a message, and the lens is as it was.
    for (std::size_t k = 0; k < cells.size(); ++k) {
        for (std::size_t v = 0; v < beyond.size(); ++v) {
            const std::string item = "beyond" + std::to_string(k) + "." + std::to_string(v);
            const std::string said = tavo_test::shown_between(shown, "==" + item + "==\n", "==");
            SCOPED_TRACE(keyword_line(*cells[k].command, cells[k].param, beyond[v]));
            EXPECT_TRUE(said.find("beyond what a lens holds") != std::string::npos ||
                        said.find("TAVO LT: Error") != std::string::npos)
                << said;
        }
    }
    EXPECT_EQ(file_body(tree.base() / "refused.len"), file_body(tree.base() / "base.len"));

    // At the limits: most keywords take the value (the others refuse it by a bound or a rule of
    // their own), and the lens opens again as it was saved.
    std::size_t taken = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const std::string said =
            tavo_test::shown_between(shown, "==high" + std::to_string(k) + ".0==\n", "==");
        if (said.find("Error") == std::string::npos) ++taken;
    }
    EXPECT_GT(taken, cells.size() * 3 / 5);
    for (const char* round : {"high", "low"}) {
        SCOPED_TRACE(round);
        const std::string r = round;
        const std::string opening =
            tavo_test::shown_between(shown, "==" + r + "-open==\n", "==" + r + "-opened==");
        EXPECT_EQ(opening.find("Error"), std::string::npos) << opening;
        EXPECT_NE(opening.find("opened"), std::string::npos) << opening;
        const std::string before =
            tavo_test::shown_between(shown, "==" + r + "-before==\n", "==" + r + "-before-end==");
        const std::string after =
            tavo_test::shown_between(shown, "==" + r + "-after==\n", "==" + r + "-after-end==");
        EXPECT_GT(before.size(), 1000u);
        EXPECT_EQ(after, before);
        EXPECT_EQ(file_body(tree.base() / (r + "_again.len")),
                  file_body(tree.base() / (r + ".len")));
        EXPECT_NE(file_body(tree.base() / (r + ".len")), file_body(tree.base() / "base.len"));
    }
    const std::string high = tavo_test::read_file(tree.base() / "high.len");
    EXPECT_NE(high.find("DCX  1.0e+100"), std::string::npos) << high;
    const std::string low = tavo_test::read_file(tree.base() / "low.len");
    EXPECT_NE(low.find("DCX  -1.0e-100"), std::string::npos) << low;
}

// The lens items that are whole numbers, assigned in the command language: a value its lens-file
// command would not give back (a surface beyond the lens, a switch of 9, a kind, a count beyond
// the entries the lens holds) is refused and the lens keeps what it had; the values its file
// gives back are taken and the lens saved with them opens as it was. Surfaces, wavelengths and
// ray sets beyond the lens's own once ran past their tables.
TEST(LensValuesConsole, WholeNumberItemsTakeOnlyWhatTheirFileGivesBack) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    std::string lines =
        "LEN NEW \"Whole\"\nEBR 5\nANG 5\nWV 0.58756 0.48613 0.65627\nWW 1 1 1\n"
        "NXT\nRD 40\nTH 5\nGLA MOD \"G1\" 1.6 50\nAP 10\nDT 1\nDCY 0.1\n"
        "NXT\nRD -40\nTH 3\nNXT\nTH 2\nNXT\nTH 40\nNXT\nEND\n";
    lines += "save_as " + folder + " base\n";
    const char* const refused[] = {
        "image_surface = 2000",
        "image_surface = 0",
        "wavelength_count = 100",
        "wavelength_count = 0",
        "dlnf = 100000",
        "ast = 0",
        "ast = 50",
        "rfs = -1",
        "rfs = 99",
        "gcs = 2000000000",
        "amo = 200",
        "afo = 2",
        "ttun = 9",
        "raim = 99",
        "wrsp = 9",
        "txyc = 7",
        "frn[2] = 9",
        "tir[2] = 3",
        "drw[2] = 200",
        "ben[1] = 1",
        "dt[1] = -2",
        "curvature_kind[2] = 200",
        "medium_kind[1] = 200",
        "thickness_kind[3] = 9",
        "sdpc = 9",
        "opvd = 9",
        "dlas = 9",
        "ttun = 3\nttun++",
        "ast = 4\nast += 3",
        "++dlnf",
        "dt[1] = 7",
    };
    for (std::size_t k = 0; k < std::size(refused); ++k) {
        lines += mark("refused" + std::to_string(k)) + refused[k] + "\n";
    }
    lines += mark("refused-end") + "ttun = 0\nast = 1\nsave_as " + folder + " refused\n";
    const char* const taken[] = {
        "ast = 2",           "rfs = 3",
        "gcs = 2",           "amo = 1",
        "ttun = 2",          "wrsp = 2",
        "frn[2] = 1",        "tir[2] = 1",
        "drw[2] = 2",        "dt[1] = -1",
        "sdpc = 0",          "opvd = 1",
        "dlnf = 2",          "wavelength_count = 2",
        "image_surface = 6", "txyc = 0",
    };
    for (const char* line : taken) lines += line + std::string("\n");
    const std::string listing =
        "lens_setup\nLEN -1\nlist_special 0 0 0 0\nwl\nlist_conditions 0\nlist_conditions 1\n"
        "list_conditions 2\nlist_conditions 3\nlist_conditions 4\nlist_conditions 5\n"
        "list_conditions 6\nlist_conditions 7\n";
    lines += mark("before") + listing + mark("before-end") + "save_as " + folder + " taken\n" +
             mark("open") + "open " + folder + " taken no\n" + mark("opened") + listing +
             mark("after-end") + "save_as " + folder + " taken_again\n" + mark("done");

    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    const std::string& shown = run.shown;
    ASSERT_NE(shown.find("==done=="), std::string::npos) << shown;

    for (std::size_t k = 0; k < std::size(refused); ++k) {
        SCOPED_TRACE(refused[k]);
        const std::string said =
            tavo_test::shown_between(shown, "==refused" + std::to_string(k) + "==\n", "==");
        EXPECT_NE(said.find("is not taken here"), std::string::npos) << said;
    }
    EXPECT_EQ(file_body(tree.base() / "refused.len"), file_body(tree.base() / "base.len"));

    const std::string taking = tavo_test::shown_between(shown, "==refused-end==\n", "==before==");
    EXPECT_EQ(taking.find("Error"), std::string::npos) << taking;
    const std::string opening = tavo_test::shown_between(shown, "==open==\n", "==opened==");
    EXPECT_EQ(opening.find("Error"), std::string::npos) << opening;
    const std::string before = tavo_test::shown_between(shown, "==before==\n", "==before-end==");
    const std::string after = tavo_test::shown_between(shown, "==opened==\n", "==after-end==");
    EXPECT_GT(before.size(), 1000u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(file_body(tree.base() / "taken_again.len"), file_body(tree.base() / "taken.len"));
    const std::string file = tavo_test::read_file(tree.base() / "taken.len");
    for (const char* word : {"TTUN Min", "WRSP Lsf", "AMO ANG", "DT   -1", "FRN FRESNEL"}) {
        EXPECT_NE(file.find(word), std::string::npos) << word << "\n" << file;
    }
}

// Numbers of foreign lens files that no lens holds (1e300, 1e-300, a NaN, a radius whose
// curvature is beyond 1e100) are left out with a note naming the value, as other values the
// import cannot use: the lens imported saves and opens again as it was, without an error.
TEST(LensValuesConsole, ForeignNumbersALensCannotHoldAreLeftOutAndTheImportSavesAsItLists) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"extreme.dat",
         "Extreme\r\nDAT,0\r\n0,10,0,0\r\n0,1\r\n3,0,1,3,3\r\n-\r\n"
         "0.0005875618,0.0004861327,0.0006562725,0,0,1,1,1,0,0\r\n0,1e300,-7,0,0\r\n-\r\n"
         "S,,,1e-300,0,0,0,1,1,1,0,1e300\r\n1,0,0,0,0,0,0,0,0,0,AIR,\r\n"
         "S,,,0.02,nan,0,0,1.5168,1.52237,1.51432,0,0\r\n1,0,0,0,0,0,0,0,0,0,XA,\r\n"
         "S,,,-0.0077,2.5,0,0,1e300,1.6,1.59,0,0\r\n1,0,0,0,0,0,0,0,0,0,XB,\r\n"
         "S,,,0,95,0,0,1,1,1,0,0\r\n1,0,0,0,0,0,0,0,0,0,AIR,\r\n",
         // Its lines have no keywords: a value is named by its field.
         {"Line 8: the field 2 1e+300 ignored (beyond what a lens holds)",
          "Line 10: the field 4 1e-300 ignored (beyond what a lens holds)",
          "Line 10: the field 12 1e+300 ignored (beyond what a lens holds)",
          "Line 12: the field 5 nan ignored (not a finite number)",
          "Line 14: the field 8 1e+300 ignored (beyond what a lens holds)"}},
        {"extreme.zmx",
         "VERS 140101 100 123457\nMODE SEQ\nNAME Extreme\nUNIT MM X W X CM MR CPMM\nENPD 20\n"
         "FTYP 0 0 1 1 0 0 0\nYFLN 0\nWAVL 0.5875618\nSURF 0\n  TYPE STANDARD\n  DISZ INFINITY\n"
         "SURF 1\n  STOP\n  TYPE STANDARD\n  RADI 1e-120\n  DISZ 1e300\n"
         "SURF 2\n  TYPE STANDARD\n  RADI nan\n  DISZ 1e-300\nSURF 3\n  TYPE STANDARD\n"
         "  DISZ -inf\nSURF 4\n  TYPE STANDARD\n  DISZ 0\n",
         // The radius is named as the file gives it: the curvature it makes is as far out.
         {"Line 15: the RADI radius 1e-120 ignored (beyond what a lens holds)",
          "Line 16: the DISZ thickness 1e+300 ignored (beyond what a lens holds)",
          "Line 19: the RADI radius nan ignored (not a finite number)",
          "Line 20: the DISZ thickness 1e-300 ignored (beyond what a lens holds)",
          "Line 23: the DISZ thickness -inf ignored (not a finite number)"}},
        {"extreme.lns",
         "Extreme\nNSURF,3\nINFIN,0\nFNUM,4\nSTOP,1\nWAVL,0.0005875618\nFIELD,0,5\nOBJECT\n"
         "0,1e300,0\nSURFACE,1\nCURV,0.02,0,0\nSURFACE,2\nCURV,-0.02,0,0\nTHICK,4\n"
         "GLASS,XA,1.5168\nSURFACE,3\nCURV,0,0,0\nTHICK,50\nGLASS, ,1.0\nENDFILE\n",
         {"Line 9: the object curvature 1e+300 ignored (beyond what a lens holds)"}},
    };
    std::string lines;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string path = tree.write_file(cases[k].name, cases[k].text).string();
        const std::string n = std::to_string(k);
        lines += mark("import" + n) + "import_lens 0 \"" + path + "\"\n" + mark("before" + n) +
                 "LEN -1\n" + mark("save" + n) + "save_as \"" + tree.base().string() + "\" saved" +
                 n + "\n" + mark("open" + n) + "open \"" + tree.base().string() + "\" saved" + n +
                 " no\n" + mark("after" + n) + "LEN -1\n" + mark("end" + n);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines + "\n", 120);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        const std::string n = std::to_string(k);
        const std::string imported =
            tavo_test::shown_between(run.shown, "==import" + n + "==\n", "==before");
        for (const std::string& note : cases[k].notes) {
            EXPECT_NE(imported.find(note), std::string::npos) << note << "\n" << imported;
        }
        EXPECT_NE(imported.find("The imported lens may differ"), std::string::npos) << imported;
        const std::string before =
            tavo_test::shown_between(run.shown, "==before" + n + "==\n", "==save");
        const std::string opening =
            tavo_test::shown_between(run.shown, "==open" + n + "==\n", "==after");
        const std::string after =
            tavo_test::shown_between(run.shown, "==after" + n + "==\n", "==end");
        EXPECT_EQ(opening.find("Error"), std::string::npos) << opening;
        EXPECT_EQ(before.find("nan"), std::string::npos) << before;
        EXPECT_GT(before.size(), 500u);
        EXPECT_EQ(after, before);
    }
}

// The six scratch arrays of the command language are no part of the lens: they take any number
// a variable takes, beyond what a lens holds as well, and give it back as stored; a lens item
// beside them still refuses it.
TEST(LensValuesConsole, ScratchArraysTakeAnyNumberAVariableTakes) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(
        tree,
        "h = 1e30\nb = h*h*h*h*h*h*h*h*h*h\nt = 1 / b\np = b * h * h\n"
        "array1[0] = b\narray2[5] = -t\narray6[1999] = p\narray3[7] = t\narray3[7] *= 2\n"
        "printf \"==%g %g %g %g==\\n\", array1[0], array2[5], array6[1999], array3[7]\n"
        "LEN NEW \"S\"\nEBR 5\nNXT\nTH 5\nNXT\nEND\nth[1] = b\n",
        60);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.shown.find("== 1.0000e+300 -1.0000e-300          inf  2.0000e-300=="),
              std::string::npos)
        << run.shown;
    EXPECT_EQ(run.shown.find("beyond what a lens holds"),
              run.shown.rfind("beyond what a lens holds"))
        << run.shown;
    EXPECT_NE(run.shown.find("The value 1e+300 is beyond what a lens holds"), std::string::npos)
        << run.shown;
}

}  // namespace
}  // namespace lens_values
