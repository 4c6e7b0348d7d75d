// The special-data sheets in the console program: the special-data command asks which sheet,
// offering the surface's choices with the numbers that answer for them; the surface-note sheet
// opens with the current cell on the note, and a typed line is the note; a lens that replaces the
// one a sheet edits ends the sheet; a sheet cancelled untouched asks nothing and leaves the lens
// as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

std::string run_special_console(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::filesystem::create_directories(tree.data() / "len");
    return tavo_test::run_tavolt(tree, lines).shown;
}

TEST(SpecialSheetConsole, ATypedNoteIsTheSurfaceNote) {
    // The choice list's first entry is the surface note (value 1).
    const std::string shown = run_special_console(
        "new_lens t 0 2\nexit_levels\ngto 1\nspecialspr\n1\nFRONT ELEMENT\nexit_levels\n"
        "list_radii\n");
    const std::size_t listing = shown.rfind("FRONT ELEMENT");
    ASSERT_NE(listing, std::string::npos) << shown;
    // The listing's row of surface 1 (the stop of the new lens) ends with the note.
    const std::size_t row = shown.rfind("\n", listing);
    EXPECT_EQ(shown.substr(row + 1, 5), " AST ") << shown;
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
}

TEST(SpecialSheetConsole, TheQuestionOffersTheSurfacesChoicesAndTheOnePickedOpens) {
    // A line typed as the list enters an entry picks it; the sheet is the conic sheet (value 10),
    // not the fourth entry's number.
    const std::string shown = run_special_console(
        "new_lens t 0 2\nexit_levels\ngto 1\nspecialspr\n     ~ Conic and toric\nexit_levels\n");
    const std::size_t asked = shown.find("Enter choice:\n");
    ASSERT_NE(asked, std::string::npos) << shown;
    const std::size_t conic = shown.find("~ Conic and toric\n", asked);
    EXPECT_NE(shown.find("~ Surface note\n", asked), std::string::npos) << shown;
    ASSERT_NE(conic, std::string::npos) << shown;
    EXPECT_NE(shown.find("Conic constant", conic), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
}

// The installed example lens the runs open, by its whole name.
const std::string kLens = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

TEST(SpecialSheetConsole, TheNumberShownBesideAChoiceIsTheNumberThatOpensIt) {
    const std::string opened = "open . \"" + kLens + "\" no\ngto 1\n";
    // The list as the question shows it on surface 1 (the first of an element).
    const std::string listed = run_special_console(opened + "specialspr\n");
    const std::size_t asked = listed.find("Enter choice:\n");
    ASSERT_NE(asked, std::string::npos) << listed;
    // Each choice and the text its sheet shows first.
    const std::map<std::string, std::string> sheets = {
        {"Coordinates", "Coordinate return:"},
        {"Conic and toric", "Conic constant:"},
        {"Standard asphere", "th order deformation coefficient:"},
        {"Even polynomial asphere (ASR)", "ASP ASR"},
        {"Radial polynomial asphere (ARA)", "ASP ARA"},
        {"Odd polynomial asphere (ISR)", "ASP ISR"},
        {"Cone (CNR)", "ASP CNR"},
        {"Zernike asphere (ZSR)", "ASP ZSR"},
        {"Grating", "Grating spacing:"},
        {"Diffractive surface", "DOE DFR"},
        {"Kinoform", "DOE DRA"},
        {"Zernike phase surface", "ZOE ZRR"},
        {"Axial and radial gradient (ARG)", "GDT ARG"},
        {"Radial gradient (WOD)", "GDT WOD"},
        {"Radial gradient (SEL)", "GDT SEL"},
    };
    std::map<std::string, std::string> numbers;
    std::istringstream lines(listed.substr(asked));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.size() > 2 ? line.substr(2) : "");
        std::string number;
        words >> number;
        for (const auto& [label, shows] : sheets) {
            if (line.size() > label.size() &&
                line.compare(line.size() - label.size(), label.size(), label) == 0) {
                numbers[label] = number;
            }
        }
    }
    ASSERT_EQ(numbers.size(), sheets.size()) << listed;
    // Each number typed as the answer opens the sheet beside which it stands (on the lens as
    // read, which no sheet before has given a record); a number beside no sheet is refused and
    // the question asked again, which the next line answers.
    std::string script;
    for (const auto& [label, number] : numbers) {
        script += opened + "print \"at " + label + "\"\nspecialspr\n" + number + "\nexit_levels\n";
    }
    script += "print \"at none\"\nspecialspr\n2\n" + numbers["Coordinates"] + "\nexit_levels\n";
    const std::string shown = run_special_console(script);
    for (const auto& [label, shows] : sheets) {
        const std::size_t at = shown.find("at " + label + "\n");
        ASSERT_NE(at, std::string::npos) << label << shown;
        const std::size_t next = shown.find("\nat ", at + 1);
        EXPECT_NE(shown.substr(at, next - at).find(shows), std::string::npos)
            << label << " (" << numbers[label] << ")" << shown.substr(at, next - at);
    }
    const std::size_t none = shown.find("at none");
    const std::size_t refused = shown.find("2 is not one of the choices: 1, 3,", none);
    ASSERT_NE(refused, std::string::npos) << shown.substr(none);
    const std::size_t again = shown.find("Enter choice:", refused);
    ASSERT_NE(again, std::string::npos) << shown.substr(none);
    EXPECT_NE(shown.find("Coordinate return:", again), std::string::npos) << shown.substr(none);
}

// Every special-data sheet, open on surface 1, with each line that replaces the lens typed into
// it: the run goes on to the next line and ends (it never spins), line after line.
TEST(SpecialSheetConsole, EveryLensReplacingLineEndsEverySheet) {
    const std::string seq = TAVO_SOURCE_DIR "/tests/fixtures/foreign/singlet_curvatures.seq";
    // The lens is changed first, so that the lines that ask to save it always ask.
    const std::string opened = "open . \"" + kLens + "\" no\ngto 7\nTH 77\ngto 1\n";
    const std::vector<std::string> replacing = {
        "new_lens t 0 2",
        "new_lens_value t 50",
        "new_perfect_lens t 2 0 100 0 0.1",
        "open . \"" + kLens + "\" no",
        "open_lens_dialog\nNo\n" + kLens,
        "revert\nNo",
        "import_lens 0 \"" + seq + "\"\nNo",
        "LEN NEW \"anew\"\nNXT\nEND",
    };
    // The list values of the sheets that open on surface 1.
    std::vector<int> sheets = {1, 3, 6, 7, 8, 10, 11, 12, 14, 16, 20, 22, 24, 26, 27, 28, 30, 32};
    for (int v = 36; v <= 47; ++v) sheets.push_back(v);
    std::string script;
    for (std::size_t c = 0; c < replacing.size(); ++c) {
        for (const int v : sheets) {
            script += opened + "specialspr " + std::to_string(v) + "\n" + replacing[c] +
                      "\nprint \"ended " + std::to_string(v) + " " + std::to_string(c) +
                      "\"\nexit_levels\n";
        }
    }
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::filesystem::create_directories(tree.data() / "len");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, script);
    EXPECT_EQ(run.exit_code, 0);
    std::size_t at = 0;
    for (std::size_t c = 0; c < replacing.size(); ++c) {
        for (const int v : sheets) {
            const std::string ended = "ended " + std::to_string(v) + " " + std::to_string(c) + "\n";
            const std::size_t found = run.shown.find(ended, at);
            ASSERT_NE(found, std::string::npos) << ended << replacing[c] << run.shown.substr(at);
            at = found;
        }
    }
}

// What each case's lines show, each in a session of its own, in a tree of its own profile.
std::vector<std::string> shown_by_case_in_a_tree(const std::vector<std::string>& case_lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::filesystem::create_directories(tree.data() / "len");
    return tavo_test::shown_by_case(tree, "", case_lines);
}

// A record sheet under a level whose lines move the surfaces (a surface inserted ahead of its
// record, another surface made current) finds its record again when it is shown again: its
// surface is current once more, and a line typed next edits the record where it now is, never
// the surface made current above it.
TEST(SpecialSheetConsole, ASheetShownAgainEditsItsRecordWhereTheLevelAboveMovedIt) {
    struct Sheet {
        int value;           // the special-data list's value of the sheet
        const char* line;    // a line that sets a value of the record
        const char* list;    // the listing of such records
        const char* listed;  // the record's row, now on surface 4
    };
    const Sheet sheets[] = {
        {7, "dcx 1.5", "list_decentres", "  4     DT    1         DCX     1.500000"},
        {8, "pfl 50", "list_perfect_lenses", "  4     PFL    50.000000"},
        {12, "as_ 1 0.002", "list_aspheres",
         "  4   ASP ASR   10  (series in r)\n      AS0       --     AS1     0.002000"},
        {27, "hor 2", "list_holograms", "  4     HOR   2"},
    };
    std::vector<std::string> case_lines;
    for (const Sheet& sheet : sheets) {
        // The note sheet is the level above, where surface 1 is inserted and surface 6 made
        // current; END leaves it.
        case_lines.push_back("open . \"" + kLens + "\" no\ngto 3\nspecialspr " +
                             std::to_string(sheet.value) +
                             "\nspecialspr 1\nins 1\ngto 6\nEND\nprint \"w_back\"\n" + sheet.line +
                             "\nexit_levels\nprint \"w_list\"\n" + sheet.list + "\n");
    }
    const std::vector<std::string> shown = shown_by_case_in_a_tree(case_lines);
    ASSERT_EQ(shown.size(), std::size(sheets));
    for (std::size_t k = 0; k < std::size(sheets); ++k) {
        SCOPED_TRACE(sheets[k].line);
        EXPECT_EQ(
            tavo_test::times_shown(shown[k],
                                   "Surface 4 is current again: the special-data sheet shows its "
                                   "data there, where surface 6 was current above it"),
            1)
            << shown[k];
        const std::size_t list_at = shown[k].find("w_list\n");
        ASSERT_NE(list_at, std::string::npos) << shown[k];
        const std::string listed = shown[k].substr(list_at);
        EXPECT_EQ(tavo_test::times_shown(listed, sheets[k].listed), 1) << listed;
        // No record of the kind on the surface made current above the sheet, nor anywhere else.
        EXPECT_EQ(tavo_test::times_shown(listed, "\n  6 "), 0) << listed;
        EXPECT_EQ(tavo_test::times_shown(listed, "\n  3 "), 0) << listed;
    }
}

// A record sheet whose record went with its surface, deleted in a level above it, is left when
// it is shown again: it makes no record on the surface that took the deleted one's place, whose
// radius stays its own.
TEST(SpecialSheetConsole, ASheetShownAgainWhoseRecordWasDeletedAboveItIsLeftMakingNone) {
    const struct {
        const char* name;
        const char* lines;  // run at surface 3 of the lens
        int left = 1;       // sheets left so
    } cases[] = {
        {"coordinates", "specialspr 7\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"perfect lens", "specialspr 8\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"hologram", "specialspr 27\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"standard asphere", "specialspr 11\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"asphere", "specialspr 12\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"spline", "specialspr 24\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"diffractive", "specialspr 28\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"gradient index", "specialspr 36\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        // Sheets of no record of their own: the surface's fields, its note, its options.
        {"conic", "specialspr 10\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"note", "specialspr 1\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"options", "specialspr 3\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"grating", "specialspr 26\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        {"perfect lens given a value, then cut",
         "specialspr 8\npfl 50\nsurface_sheet\ngto 3\ngrid_cut\nexit_levels\n"},
        {"hologram given an order",
         "specialspr 27\nhor 1\nsurface_sheet\ngto 3\ngrid_delete\nexit_levels\n"},
        // Sheets over sheets: the asphere sheet is shown again, then the coordinates sheet, both
        // records long gone.
        {"nested sheets",
         "specialspr 7\nsurface_sheet\nspecialspr 12\nsurface_sheet\ngto 3\ngrid_delete\n"
         "exit_levels\n",
         2},
    };
    std::vector<std::string> case_lines;
    for (const auto& c : cases) {
        case_lines.push_back("open . \"" + kLens + "\" no\ngto 3\n" + c.lines +
                             "print \"w_list\"\nlist_special\nprint \"RD3 \" rd[3] \" IMS \" "
                             "image_surface\n");
    }
    const std::vector<std::string> shown = shown_by_case_in_a_tree(case_lines);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_EQ(tavo_test::times_shown(shown[k],
                                         "Special-data sheet left: its data went with surface 3, "
                                         "deleted above it, and none are made on surface 3"),
                  cases[k].left)
            << shown[k];
        const std::size_t list_at = shown[k].find("w_list\n");
        ASSERT_NE(list_at, std::string::npos) << shown[k];
        const std::string listed = shown[k].substr(list_at);
        EXPECT_EQ(tavo_test::times_shown(listed, "No special data"), 1) << listed;
        EXPECT_EQ(tavo_test::times_shown(listed, "RD3    36.400000  IMS    7"), 1) << listed;
    }
}

// A sheet of no record of its own edits the surface it opened on: after a level above it deleted
// a surface before that one, it says where its surface is now, and the line typed next in it
// lands there, not on the surface that took the old number.
TEST(SpecialSheetConsole, ASheetOfNoRecordFollowsItsSurfaceThroughTheLevelAbove) {
    const struct {
        const char* name;
        const char* lines;   // run at surface 5 of the lens, the stop
        const char* listed;  // by list_special afterwards
    } cases[] = {
        {"conic", "specialspr 10\nsurface_sheet\ngto 2\ngrid_delete\nexit_levels 1\ncc -0.5\n",
         "\n  4      -0.500000"},
        {"grating", "specialspr 26\nsurface_sheet\ngto 2\ngrid_delete\nexit_levels 1\ngsp 0.002\n",
         "\n  4     SFT"},
    };
    std::vector<std::string> case_lines;
    for (const auto& c : cases) {
        case_lines.push_back("open . \"" + kLens + "\" no\ngto 5\n" + c.lines +
                             "exit_levels\nprint \"w_list\"\nlist_special\nlist_conics\n");
    }
    const std::vector<std::string> shown = shown_by_case_in_a_tree(case_lines);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_EQ(tavo_test::times_shown(shown[k], "Surface 4 is current again"), 1) << shown[k];
        const std::size_t list_at = shown[k].find("w_list\n");
        ASSERT_NE(list_at, std::string::npos) << shown[k];
        EXPECT_NE(shown[k].find(cases[k].listed, list_at), std::string::npos) << shown[k];
    }
}

TEST(SpecialSheetConsole, ASheetOpenedAloneLeavesTheLensEntryEchoOnAfterIt) {
    // The sheets edit in update mode, which quiets the lens-entry echo; opened from the command
    // line they must not leave it on, or every surface typed after them goes unconfirmed.
    for (const char* opener : {"open_aux_sheet 7", "open_aux_sheet 6", "wavelength_sheet"}) {
        SCOPED_TRACE(opener);
        const std::string shown = run_special_console(
            std::string("LEN NEW \"a\"\nNXT\nSRF 50 5 N-BK7 10\nEND\n") + opener +
            "\nexit_levels\nLEN NEW \"b\"\nNXT\nSRF 50 6.5 N-BK7 10\nEND\n");
        EXPECT_NE(shown.find("TH      5.000000"), std::string::npos) << shown;
        EXPECT_NE(shown.find("TH      6.500000"), std::string::npos) << shown;
    }
}

// Every sheet the special-data list offers on a surface without special data (the first of an
// element, so that its element drawing is offered too), opened and left at once by Cancel or by
// OK: nothing is asked or reported (no question about changes, no set-up of a record the opening
// made), and the lens saved afterwards is the lens saved before: the empty record the opening
// made, and what making it changed (the radius a perfect lens or a cone puts aside), go. OK on the
// element drawing draws the element from the data its opening made, and that data goes too.
TEST(SpecialSheetConsole, ASheetLeftUntouchedAsksNothingAndLeavesTheLens) {
    const std::string opened = "open . \"" + kLens + "\" no\ngto 6\n";
    const std::string listed = run_special_console(opened + "specialspr\n");
    const std::size_t asked = listed.find("Enter choice:\n");
    ASSERT_NE(asked, std::string::npos) << listed;
    // The number of each entry of the list ("  7      ~ Coordinates").
    std::vector<std::string> numbers;
    std::string element_drawing;
    std::istringstream lines(listed.substr(asked));
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" ~ ") == std::string::npos) continue;
        std::istringstream words(line.substr(2));
        std::string number;
        words >> number;
        numbers.push_back(number);
        if (line.ends_with("~ Element drawing")) element_drawing = number;
    }
    ASSERT_GE(numbers.size(), 20u) << listed;
    EXPECT_FALSE(element_drawing.empty()) << listed;

    for (const char* end : {"exit_levels 1", "exit_levels"}) {
        SCOPED_TRACE(end);
        const bool ok = std::string(end) == "exit_levels";
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const auto saved = [&](const std::string& name) { return (tree.base() / name).string(); };
        std::string script = opened + "save_as . \"" + saved("before") + "\"\n";
        for (const std::string& n : numbers) {
            script += opened + "print \"at " + n + "\"\nspecialspr " + n + "\n" + end +
                      "\nprint \"left " + n + "\"\nsave_as . \"" + saved(n) + "\"\n";
        }
        // The element drawing last, unsaved: the run's end finds the lens unchanged.
        script += opened + "specialspr " + element_drawing + "\n" + end + "\n";
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, script);
        EXPECT_EQ(run.exit_code, 0);
        const std::string before = tavo_test::read_file(tree.base() / "before.len");
        ASSERT_FALSE(before.empty()) << run.shown;
        for (const std::string& n : numbers) {
            SCOPED_TRACE(n);
            const std::size_t at = run.shown.find("at " + n + "\n");
            const std::size_t left = run.shown.find("left " + n + "\n", at);
            ASSERT_NE(left, std::string::npos)
                << run.shown.substr(at == std::string::npos ? 0 : at);
            // Between opening and leaving, the sheet and nothing else: no question, no message.
            const std::string between = run.shown.substr(at, left - at);
            EXPECT_EQ(between.find("TAVO LT:"), std::string::npos) << between;
            EXPECT_EQ(between.find("Element drawing made") != std::string::npos,
                      ok && n == element_drawing)
                << between;
            EXPECT_EQ(tavo_test::read_file(tree.base() / (n + ".len")), before);
        }
        // Nothing was left changed: the run ends without asking to save.
        EXPECT_EQ(run.shown.find("Save it?", run.shown.rfind("left ")), std::string::npos)
            << run.shown.substr(run.shown.rfind("left "));
    }
}

// The triplet typed as a block, its stop named on the surface where it stands and printed at
// once, then a radius typed at a named surface: lines whose echo and whose lens show the mode
// lens entry runs in.
const char* const kTypedTriplet =
    "LEN NEW \"Cooke\"\nEBR 14.6\nANG 11.86\nWV 0.58756 0.48613 0.65627\nTH 1e20\nNXT\n"
    "GLA N-SK4\nRD 37.4\nTH 5.9\nNXT\nRD -341.48\nTH 12.93\nNXT\nGLA SF2\nRD -42.65\nTH 2.5\n"
    "NXT\nRD 36.4\nTH 2.0\nNXT\nTH 9.85\nAST\nprint ast\nNXT\nGLA N-SK4\nRD 204.52\nTH 5.9\n"
    "NXT\nRD -37.05\nTH 77.405\nNXT\nEND\nrd 22.5 4\n";

// Every special-data sheet, left every way, untouched or changed, alone or over the lens's sheet:
// the triplet typed afterwards echoes as it does after a fresh start, and its saved file is the
// file saved after a fresh start. The sheets edit in update mode; none may leave it (or its
// quiet output, or its context) behind. One run of the program holds every row, each marked.
// A way to leave a sheet.
struct Way {
    const char* name;
    bool over_lens_sheet;
    const char* end;
    bool asks_when_changed;  // the lens differs from a copy the end gives back
};

const Way kWays[] = {
    {"left", false, "exit_levels", false},
    {"cancelled", false, "exit_levels 1", true},
    {"left with the lens sheet", true, "exit_levels", false},
    // OK on the sheet on top, then Cancel on the lens's sheet.
    {"OK, the lens sheet cancelled", true, "exit_levels 1", true},
};

// A row: a sheet, left one way, changed or untouched.
struct SheetRow {
    int sheet;
    const Way* way;
    bool changed;
};

std::vector<SheetRow> sheet_rows() {
    // The list values of the sheets that open on surface 1 (the first of an element).
    std::vector<int> sheets = {1, 3, 6, 7, 8, 10, 11, 12, 14, 16, 20, 22, 24, 26, 27, 28, 30, 32};
    for (int v = 36; v <= 47; ++v) sheets.push_back(v);
    std::vector<SheetRow> rows;
    for (const int v : sheets) {
        for (const Way& way : kWays) {
            for (const bool changed : {false, true}) rows.push_back({v, &way, changed});
        }
    }
    return rows;
}

// The rows of a part run in one session, after a session of a fresh start.
constexpr std::size_t kSheetRowsPerPart = 40;
// The sanitizer build's sample: the first row of every way and change, and every fifth.
constexpr std::size_t kSheetSampleStride = 5;

class LensAfterSheetSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(LensAfterSheetSweep, ALensTypedAfterAnySheetIsTheLensOfAFreshStart) {
    const std::vector<SheetRow> part =
        tavo_test::rows_of(sheet_rows(), GetParam(), kSheetSampleStride, [](const SheetRow& r) {
            return std::string(r.way->name) + (r.changed ? ", changed" : ", untouched");
        });
    ASSERT_FALSE(part.empty());
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const auto saved = [&](const std::string& name) { return (tree.base() / name).string(); };
    // The text the marked triplet echoed, up to its file's save.
    const auto echo = [](const std::string& shown, const std::string& mark) {
        const std::size_t at = shown.find("\n" + mark + "\n");
        if (at == std::string::npos) return "(not reached: " + mark + ")";
        const std::size_t from = at + mark.size() + 2;
        return shown.substr(from, shown.find("Lens file ", from) - from);
    };
    const auto typed = [&](const std::string& mark) {
        return "print \"" + mark + "\"\n" + kTypedTriplet + "save_as . \"" + saved(mark) + "\"\n";
    };
    const tavo_test::TavoltRun fresh = tavo_test::run_tavolt(tree, typed("fresh"));
    const std::string fresh_echo = echo(fresh.shown, "fresh");
    const std::string fresh_file = tavo_test::read_file(saved("fresh") + ".len");
    // The stop stays where it was named, and the radius is entered at its surface.
    ASSERT_NE(fresh_echo.find("AST            5\n  5\n"), std::string::npos) << fresh_echo;
    ASSERT_NE(fresh_echo.find("CURRENT SURFACE 4\nSurface 4\nRD     22.500000\n"),
              std::string::npos)
        << fresh_echo;
    ASSERT_NE(fresh_file.find("\nAST \n"), std::string::npos) << fresh_file;

    const std::string opened =
        "open . \"" TAVO_INSTALL_DIR "/public/len/cooke_triplet.len\" no\ngto 1\n";
    std::string script;
    std::vector<std::string> rows;
    for (const SheetRow& r : part) {
        const Way& way = *r.way;
        const std::string row = "row " + std::to_string(rows.size());
        rows.push_back("sheet " + std::to_string(r.sheet) + " " + way.name +
                       (r.changed ? ", changed" : ", untouched"));
        script += opened + (way.over_lens_sheet ? "surface_sheet\n" : "") + "specialspr " +
                  std::to_string(r.sheet) + "\n" + (r.changed ? "TH 6\n" : "") + way.end + "\n" +
                  (r.changed && way.asks_when_changed ? "ok\n" : "") + typed(row);
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, script);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(rows[k]);
        const std::string row = "row " + std::to_string(k);
        EXPECT_EQ(echo(run.shown, row), fresh_echo);
        EXPECT_EQ(tavo_test::read_file(saved(row) + ".len"), fresh_file);
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, LensAfterSheetSweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             sheet_rows().size(), tavo_test::sampled_part_rows(kSheetRowsPerPart))),
                         tavo_test::sweep_part_name);

// What is typed into a sheet whose opening made its record stays with OK; typed back to what the
// sheet first showed, the sheet was left untouched, and the surface keeps its radius.
TEST(SpecialSheetConsole, OkKeepsWhatWasTypedIntoANewRecord) {
    const std::string opened = "open . \"" + kLens + "\" no\ngto 6\n";
    const struct {
        const char* typed;
        const char* kept;  // a line of the saved lens, "" when the lens is as it was
    } cases[] = {
        {"specialspr 8\npfl 50", "PFL    50.0"},
        {"specialspr 8\npfl 50\npfl 0", ""},
        {"specialspr 20\ncns 0.5", "CNS  0.5"},
        {"specialspr 12\nas_ 1 1e-5", "AS1 0.00001"},
        // Every value of a new hologram counts, not its construction points alone.
        {"specialspr 27\nhwv 0.6", "HWV  0.6"},
        {"specialspr 27\nhor 1", "HOR  1"},
        {"specialspr 27\nhv2 1", "HV2  1"},
        {"specialspr 27\nhwv 0.6\nhwv 0.58756", ""},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const auto saved = [&](const std::string& name) { return (tree.base() / name).string(); };
    std::string script = opened + "save_as . \"" + saved("before") + "\"\n";
    int k = 0;
    for (const auto& c : cases) {
        script +=
            opened + c.typed + "\nexit_levels\nsave_as . \"" + saved(std::to_string(k++)) + "\"\n";
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, script);
    EXPECT_EQ(run.exit_code, 0);
    const std::string before = tavo_test::read_file(tree.base() / "before.len");
    ASSERT_NE(before.find("RD   204.52"), std::string::npos) << before;
    k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string after =
            tavo_test::read_file(tree.base() / (std::to_string(k++) + ".len"));
        if (c.kept[0] == '\0') {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_NE(after.find(std::string("\n") + c.kept + "\n"), std::string::npos) << after;
        }
    }
}

// One rule for every kind of special data, left by END: a record the opening made goes when each
// of its values is as the opening made it (untouched, typed back, or only a line that is none of
// its values typed), and with it what the opening changed of the surface (the radius a perfect
// lens or a cone puts aside); a value typed stays. Surface 2 has a radius to lose.
TEST(SpecialSheetConsole, LeavingANewRecordDropsItUnlessAValueOfItWasTyped) {
    const struct {
        int kind;           // the special-data choice
        const char* typed;  // a value of the record typed
        const char* back;   // the same value typed back
        const char* kept;   // a line of the saved lens after typed
    } kinds[] = {
        {7, "dcy 1", "dcy 0", "DCY  1.0"},          {8, "pfl 50", "pfl 0", "PFL    50.0"},
        {11, "ad 1e-6", "ad 0", "AD    1.0e-06"},   {12, "as_ 1 1e-5", "as_ 1 0", "AS1 0.00001"},
        {12, "ad 1e-6", "ad 0", "AD    1.0e-06"},   {20, "cns 0.5", "cns 0", "CNS  0.5"},
        {20, "ad 1e-6", "ad 0", "AD    1.0e-06"},   {24, "sh 1 2", "sh 1 0", "SH 1 2.0"},
        {27, "hwv 0.6", "hwv 0.58756", "HWV  0.6"}, {28, "dwv 0.6", "dwv 0.58756", "DWV  0.6"},
        {28, "dor 2", "dor 1", "DOR  2"},           {36, "dth 0.2", "dth 0.1", "DTH  0.2"},
    };
    enum Way { kUntouched, kTyped, kTypedBack, kThicknessOnly };
    const char* const way_names[] = {"untouched", "a value typed", "typed back", "th 13 only"};
    const std::string opened = "open . \"" + kLens + "\" no\n";
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const auto saved = [&](const std::string& name) { return (tree.base() / name).string(); };
    // The lens before, and the lens with only the thickness changed, neither through a sheet.
    std::string script = opened + "save_as . \"" + saved("before") + "\"\n" + opened +
                         "gto 2\nth 13\nsave_as . \"" + saved("thick") + "\"\n";
    std::vector<std::string> rows;
    for (const auto& k : kinds) {
        for (const Way way : {kUntouched, kTyped, kTypedBack, kThicknessOnly}) {
            std::string lines = "special_data_sheet 2 " + std::to_string(k.kind) + "\n";
            if (way == kTyped || way == kTypedBack) lines += std::string(k.typed) + "\n";
            if (way == kTypedBack) lines += std::string(k.back) + "\n";
            if (way == kThicknessOnly) lines += "th 13\n";
            const std::string name = "row" + std::to_string(rows.size());
            rows.push_back("kind " + std::to_string(k.kind) + " " + k.typed + ", " +
                           way_names[way]);
            script += opened + lines + "END\nsave_as . \"" + saved(name) + "\"\n";
        }
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, script);
    EXPECT_EQ(run.exit_code, 0);
    const std::string before = tavo_test::read_file(tree.base() / "before.len");
    const std::string thick = tavo_test::read_file(tree.base() / "thick.len");
    ASSERT_NE(before.find("RD   -341.48"), std::string::npos) << before;
    ASSERT_NE(thick.find("TH   13.0"), std::string::npos) << thick;
    std::size_t k = 0;
    for (const auto& kind : kinds) {
        for (const Way way : {kUntouched, kTyped, kTypedBack, kThicknessOnly}) {
            SCOPED_TRACE(rows[k]);
            const std::string after =
                tavo_test::read_file(tree.base() / ("row" + std::to_string(k++) + ".len"));
            if (way == kTyped) {
                EXPECT_NE(after.find(std::string("\n") + kind.kept + "\n"), std::string::npos)
                    << after;
            } else {
                EXPECT_EQ(after, way == kThicknessOnly ? thick : before);
            }
        }
    }
}

// A sheet left with nothing of its record filled in gives back the surface it found, whatever
// the surface held: a conic, typed terms, a record of another kind the opening replaced (an even
// asphere by a series or a cone, a diffractive surface by a Zernike one), with its radius,
// conic, terms and diffraction order. Every door (END after special_data_sheet, OK and Cancel
// after specialspr), untouched or with only the thickness typed in the sheet (so that no copy of
// the lens taken at the opening hides a fault); the radii listed and the lens saved are those of
// the same lines typed without the sheet. One session for each thing held.
enum HeldRecord { kOther, kAsphere, kProfile };
struct HeldBefore {
    const char* name;
    const char* lines;  // typed at surface 2 before the sheet
    HeldRecord record;
};
const HeldBefore kHeldBefore[] = {
    {"a conic", "cc -1\n", kOther},
    {"a conic and a typed term", "cc -1\nad 1e-5\n", kAsphere},
    {"a series asphere", "special_data_sheet 2 12\nas_ 1 1e-5\nEND\n", kAsphere},
    {"a cone", "special_data_sheet 2 20\ncns 0.5\nEND\n", kAsphere},
    {"a diffractive surface of order 2", "special_data_sheet 2 28\ndwv 0.6\ndor 2\nEND\n", kOther},
    {"a spline profile", "special_data_sheet 2 24\nsh 1 2\nEND\n", kProfile},
};

void PrintTo(const HeldBefore& h, std::ostream* out) {
    *out << h.name;
}

class UnfilledSheetByHeld : public ::testing::TestWithParam<HeldBefore> {};

TEST_P(UnfilledSheetByHeld, AnUnfilledSheetGivesBackTheSurfaceItFound) {
    const HeldBefore& h = GetParam();
    // Perfect lens, standard asphere, series, odd, cone, spline profile, diffractive, Zernike
    // phase, gradient.
    const int kinds[] = {8, 11, 12, 16, 20, 24, 28, 32, 36};
    // An asphere and a profile exclude each other: the opening asks, and is answered OK.
    const auto asks = [](HeldRecord h, int kind) {
        return h == kAsphere ? kind == 24 : h == kProfile && kind >= 11 && kind <= 20;
    };
    const struct {
        const char* name;
        const char* open;  // followed by the kind
        const char* end;
        bool keeps_typed;  // a thickness typed in the sheet stays
    } doors[] = {
        {"END", "special_data_sheet 2 ", "END\n", true},
        {"OK", "gto 2\nspecialspr ", "exit_levels\n", true},
        {"Cancel", "gto 2\nspecialspr ", "exit_levels 1\n", false},
    };
    const std::string opened = "open . \"" + kLens + "\" no\ngto 2\n";
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const auto saved = [&](const std::string& name) { return (tree.base() / name).string(); };
    const auto leave = [&](const std::string& name) {
        return "save_as . \"" + saved(name) + "\"\nprint \"radii\"\nlist_radii\n";
    };
    std::vector<std::string> cases;
    struct Row {
        std::string name;
        std::size_t at;        // its case
        std::size_t expected;  // the case of the same lines without the sheet
    };
    std::vector<Row> rows;
    // Cases 0 and 1: the lines without the sheet, and with the thickness typed after them.
    cases.push_back(opened + h.lines + leave("plain0"));
    cases.push_back(opened + h.lines + "th 13\n" + leave("plain1"));
    for (const int kind : kinds) {
        for (const auto& d : doors) {
            for (const bool thick : {false, true}) {
                const std::size_t k = cases.size();
                cases.push_back(
                    opened + h.lines + d.open + std::to_string(kind) + "\n" +
                    (asks(h.record, kind) ? "ok\n" : "") + (thick ? "th 13\n" : "") + d.end +
                    // Cancel asks before it drops a typed line.
                    (thick && !d.keeps_typed ? "ok\n" : "") + leave("case" + std::to_string(k)));
                rows.push_back({"kind " + std::to_string(kind) + ", " + d.name +
                                    (thick ? ", th 13" : ", untouched"),
                                k, thick && d.keeps_typed ? 1u : 0u});
            }
        }
    }
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", cases);
    ASSERT_EQ(shown.size(), cases.size());
    const auto radii = [&](std::size_t k) {
        const std::size_t at = shown[k].find("radii\n");
        return at == std::string::npos ? "(none) " + shown[k] : shown[k].substr(at);
    };
    const auto file = [&](std::size_t k, const char* kind) {
        return tavo_test::read_file(tree.base() / (kind + std::to_string(k) + ".len"));
    };
    ASSERT_NE(file(1, "plain").find("TH   13.0"), std::string::npos) << file(1, "plain");
    ASSERT_NE(radii(1).find("13.000000"), std::string::npos) << radii(1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(radii(row.at), radii(row.expected));
        EXPECT_EQ(file(row.at, "case"), file(row.expected, "plain"));
    }
}

INSTANTIATE_TEST_SUITE_P(SpecialSheetConsole, UnfilledSheetByHeld, ::testing::ValuesIn(kHeldBefore),
                         [](const ::testing::TestParamInfo<HeldBefore>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

// A value typed into the record that replaced another keeps the new one, and the one it replaced
// is gone, on OK as on END.
TEST(SpecialSheetConsole, AFilledRecordKeepsNothingOfTheOneItReplaced) {
    const struct {
        const char* lines;
        const char* kept;  // a line of the saved lens
        const char* gone;  // a line of the record replaced, no more in it
    } cases[] = {
        {"cc -1\nad 1e-5\nspecial_data_sheet 2 20\ncns 0.5\nEND", "CNS  0.5", "AD    0.00001"},
        {"ad 1e-5\nspecialspr 12\nas_ 1 1e-5\nexit_levels", "AS1 0.00001", "AD    0.00001"},
        {"special_data_sheet 2 20\ncns 0.5\nEND\nspecial_data_sheet 2 11\nad 1e-6\nEND",
         "AD    1.0e-06", "CNS  0.5"},
        {"special_data_sheet 2 28\ndwv 0.6\ndor 2\nEND\nspecial_data_sheet 2 32\ndwv 0.5\nEND",
         "ZOE ZRR  5", "DOE DFR  10"},
        {"ad 1e-5\nspecial_data_sheet 2 24\nok\nsh 1 2\nEND", "SH 1 2.0", "AD    0.00001"},
        {"special_data_sheet 2 24\nsh 1 2\nEND\nspecialspr 12\nok\nas_ 1 1e-5\nexit_levels",
         "AS1 0.00001", "SH 1 2.0"},
    };
    const std::string opened = "open . \"" + kLens + "\" no\ngto 2\n";
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string script;
    int k = 0;
    for (const auto& c : cases) {
        script += opened + c.lines + "\nsave_as . \"" +
                  (tree.base() / std::to_string(k++)).string() + "\"\n";
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, script);
    EXPECT_EQ(run.exit_code, 0);
    k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string after =
            tavo_test::read_file(tree.base() / (std::to_string(k++) + ".len"));
        EXPECT_NE(after.find(std::string("\n") + c.kept + "\n"), std::string::npos) << after;
        EXPECT_EQ(after.find(std::string("\n") + c.gone + "\n"), std::string::npos) << after;
    }
}

// A save made while a sheet shows the record its opening made, unfilled, writes the lens the user
// gets back on leaving the sheet: with the record the opening replaced (the even asphere under a
// cone or a series asphere) or the radius it put aside (a perfect lens), not the empty record, by
// every door (save_as typed in the sheet, file_save, the command-language call, a script entry).
// The lens so saved is the lens in hand: opening another asks nothing. Where a line typed since
// changed the lens elsewhere, no such lens is at hand: the save is refused with its reason and
// writes nothing, and once the sheet is left the lens saves with the change and the record given
// back. A record filled in is saved as it stands.
TEST(SpecialSheetConsole, ASaveAtAnUnfilledSheetWritesTheLensLeavingItGivesBack) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/scp/saving.scp", "*entry\nfile_save\n");
    const auto file = [&](const std::string& name) {
        return (tree.base() / (name + ".len")).string();
    };
    const auto save_as = [&](const std::string& name) {
        return "save_as . \"" + file(name).substr(0, file(name).size() - 4) + "\"\n";
    };
    // The lens held: surface 2 with a conic and an even asphere, saved under a name per case.
    const auto held = [&](const std::string& name) {
        return "open . \"" + kLens + "\" no\ngto 2\ncc -1\nad 1e-5\n" + save_as(name);
    };
    const std::string changed_question = "The lens has changed since it was opened or saved";
    const std::string refusal =
        "The sheet open on surface 2 shows special data not filled in, which leaving it takes "
        "away: fill it in or leave the sheet, then save. Nothing is written";
    const struct {
        const char* what;
        std::string lines;  // after the lens held, in the sheet
        std::string written;
        bool as_held;  // the file written is the lens held
    } cases[] = {
        {"cone, save_as", "specialspr 20\n" + save_as("c0") + "exit_levels\n", "c0", true},
        {"series asphere, file_save",
         "specialspr 12\nfile_save\nexit_levels\nopen . \"" + kLens + "\"\nn\n", "held1", true},
        {"cone, script entry", "specialspr 20\nscript \"entry:saving\"\nexit_levels\n", "held2",
         true},
        {"series asphere, call",
         "specialspr 12\nsave_as(\".\", \"" + file("c3").substr(0, file("c3").size() - 4) +
             "\")\nexit_levels\n",
         "c3", true},
        {"perfect lens, save_as", "specialspr 8\n" + save_as("c4") + "exit_levels\n", "c4", true},
        {"cone, thickness typed",
         "specialspr 20\nth 13\n" + save_as("c5") + "exit_levels\n" + save_as("c5_left"), "c5_left",
         false},
        {"cone filled", "specialspr 20\ncns 0.5\n" + save_as("c6") + "exit_levels\n", "c6", false},
    };
    std::vector<std::string> case_lines;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        case_lines.push_back(held("held" + std::to_string(k)) + cases[k].lines);
    }
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, held("base"), case_lines);
    ASSERT_EQ(shown.size(), std::size(cases));
    const std::string base = tavo_test::read_file(file("base"));
    ASSERT_NE(base.find("\nAD    0.00001\n"), std::string::npos) << base;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.what);
        const std::string written = tavo_test::read_file(file(c.written));
        if (c.as_held) {
            EXPECT_EQ(written, base) << shown[k];
        }
        EXPECT_EQ(shown[k].find(changed_question), std::string::npos) << shown[k];
    }
    // The thickness typed in the sheet: refused there, saved with the asphere once it is left.
    EXPECT_NE(shown[5].find(refusal), std::string::npos) << shown[5];
    EXPECT_FALSE(std::filesystem::exists(file("c5"))) << shown[5];
    const std::string left = tavo_test::read_file(file("c5_left"));
    EXPECT_NE(left.find("\nAD    0.00001\n"), std::string::npos) << left;
    EXPECT_NE(left.find("\nTH   13.0\n"), std::string::npos) << left;
    // Filled in, the cone is the lens, and the asphere it replaced is gone.
    const std::string filled = tavo_test::read_file(file("c6"));
    EXPECT_NE(filled.find("\nCNS  0.5\n"), std::string::npos) << filled;
    EXPECT_EQ(filled.find("\nAD    0.00001\n"), std::string::npos) << filled;
}

// END typed alone at the surface note, a text cell, is the way out of the sheet (or of the lens
// block open in it), never the note's text: the sheet is left as Cancel when untouched, as OK
// after a change; a note "end" is typed in quotes. A word typed after the way out is no note,
// and the note saved is the one the sheet left.
TEST(SpecialSheetConsole, EndAtTheNoteLeavesTheSheetAndIsNoNote) {
    const struct {
        const char* lines;  // after the lens opened
        const char* note;   // the NOT line of surface 2 saved ("" for none)
    } cases[] = {
        {"gto 2\nspecialspr 1\nend", ""},
        {"gto 2\nspecialspr 1\n  End  ", ""},
        // The first END ends the block, the second leaves the sheet.
        {"len\ngto 2\nspecialspr 1\nend\nend", ""},
        {"gto 2\nspecialspr 1\nFRONT\nEND", "NOT  \"FRONT\""},
        {"gto 2\nspecialspr 1\n\"end\"\nend", "NOT  \"end\""},
        // The note already reads "end": END is still the way out, not the cell's own text.
        {"gto 2\nspecialspr 1\n\"end\"\nend\nspecialspr 1\nend", "NOT  \"end\""},
        {"len\ngto 2\nspecialspr 1\n\"end\"\nend\nend", "NOT  \"end\""},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::vector<std::string> case_lines;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string saved = (tree.base() / ("note" + std::to_string(k) + ".len")).string();
        case_lines.push_back("open . \"" + kLens + "\" no\n" + cases[k].lines +
                             "\nzzqq\nsave_as . \"" + saved + "\"\nexit_levels\n");
    }
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", case_lines);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].lines);
        // The word after the way out ran as a line of its own.
        EXPECT_NE(shown[k].find("Unknown name zzqq"), std::string::npos) << shown[k];
        const std::string file =
            tavo_test::read_file(tree.base() / ("note" + std::to_string(k) + ".len"));
        ASSERT_FALSE(file.empty()) << shown[k];
        // Surface 2 is the only one the lines reach.
        std::string notes;
        std::istringstream lines(file);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("NOT ")) notes += line;
        }
        EXPECT_EQ(notes, cases[k].note) << file;
    }
}

}  // namespace
