// A lens whose set-up fails (an axial height solve of 0 in front of the stop), met at the ends of
// what the user does: a file opened and left, a line stopped inside its block, a tool opened in
// the block, a block typed on a lens failing already, the program left with a block open, a
// sheet whose element a line took away, a surface number written as a real. Run through the
// console program as a user types it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace failing_lens_exits {
namespace {

// The Cooke triplet with its stop on surface 3 and its image on 7.
const std::string kCooke =
    "LEN NEW \"Cooke\"\nEBR 6.25\nANG 20\nNXT\nSRF 21.48 2 N-SK16 10\n"
    "SRF -124.1 5.26 AIR 10\nAST\nSRF -19.1 1.25 N-F2 8\nSRF 22 4.69 AIR 8\n"
    "SRF 328.9 2.25 N-SK16 10\nSRF -16.7 43 AIR 10\n";
// Typed on the triplet: the stop's height made 0 by the solve in front of it.
const std::string kFailingBlock = "LEN\ngto 2\nPY 0\nEND\n";
const char* const kZeroHeight = "Zero axial ray height at the aperture stop, surface 3";
const char* const kSaveQuestion = "The lens has changed since it was opened or saved. Save it?";
const char* const kUndone = "The command is undone: the lens stays as it was";

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

void write_profile(tavo_test::TempTree& tree) {
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
}

// A lens file left as it was opened is not offered for saving, whether it ends with END or
// the reading had to end its block, and whether its lens sets up or not.
TEST(FailingLensExitsConsole, AFileOpenedAndLeftIsNotOfferedForSaving) {
    const struct {
        const char* name;
        std::string text;
        bool fails;
    } files[] = {
        {"with_end", kCooke + "END\n", false},
        {"without_end", kCooke, false},
        {"failing_with_end", kCooke + "gto 2\nPY 0\nEND\n", true},
        {"failing_without_end", kCooke + "gto 2\nPY 0\n", true},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        tavo_test::TempTree tree;
        write_profile(tree);
        const std::string name = std::string(f.name) + ".len";
        tree.write_file(name, "// TAVO 5.40\n" + f.text);
        const std::string folder = "\"" + tree.base().string() + "\"";
        const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(
            tree, "open " + folder + " \"" + name + "\" no\n" + mark("opened") + "exit\n", 60);
        EXPECT_EQ(run.exit_code, 0);
        ASSERT_NE(run.shown.find("==opened=="), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find(kSaveQuestion), std::string::npos) << run.shown;
        EXPECT_EQ(run.shown.find(kZeroHeight) != std::string::npos, f.fails) << run.shown;
    }
}

// A lens file line the reading refuses changes nothing, whatever the line was: the lens opened
// and left untouched is not offered for saving. One the reading changed is (the shipped
// triplet's header holds the sums of its lens: a module the reading drops at END leaves the lens
// with those very sums).
TEST(FailingLensExitsConsole, ARefusedLineMarksNothingAndAChangeTheReadingMadeIsOfferedForSaving) {
    const struct {
        const char* name;
        const char* line;
        const char* said;
        bool offered = false;  // leaving the lens asks whether to save it
        bool shipped = false;  // put before the END of the shipped triplet, not into kCooke
        // In the shipped triplet: put before this text, or in its place when replaces is set.
        const char* at = "END";
        bool replaces = false;
        const char* named = nullptr;  // the line the reading names as refused
    } lines[] = {
        {"glass", "GLA N-F2X\n", "Glass N-F2X is in no catalogue"},
        {"model glass", "GLA MOD \"ZZZ\" 1e-25 40\n", "An index must be at least 1e-20"},
        {"radius", "RD 1e-50\n", "The radius 1e-50 is not taken"},
        {"word", "XYZZY 3\n", "Error at line"},
        {"value left out", "TH\n", "A line of lens data gives every value its command needs"},
        {"module dropped at end", "LMO EGR\n",
         "The lens module begun at surface 8 is still open at END and holds that surface alone",
         true, true},
        // A stop and an image surface that cannot both stand: the line that gives way is named.
        {"image on the stop", "END  5\n", "The image surface cannot be 5", false, true, "END  8\n",
         true, "END  5"},
        {"image before the stop", "END  3\n", "The image surface cannot be 3", false, true,
         "END  8\n", true, "END  3"},
        {"stop on the image", "AST 8\n", "AST 8 is not taken", false, true, "NXT  // SRF 7", false,
         "AST 8"},
    };
    const std::string shipped =
        tavo_test::read_file(tavo_test::built_root() / "public" / "len" / "cooke_triplet.len");
    for (const auto& l : lines) {
        SCOPED_TRACE(l.name);
        tavo_test::TempTree tree;
        write_profile(tree);
        std::string text = l.shipped ? shipped : "// TAVO 5.40\n" + kCooke + "END\n";
        if (l.replaces) {
            text.replace(text.rfind(l.at), std::string(l.at).size(), l.line);
        } else {
            text.insert(l.shipped ? text.rfind(l.at) : text.find("SRF 22 "), l.line);
        }
        tree.write_file("refused.len", text);
        const std::string folder = "\"" + tree.base().string() + "\"";
        const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(
            tree, "open " + folder + " refused no\n" + mark("opened") + "exit\nno\n", 60);
        EXPECT_EQ(run.exit_code, 0);
        const std::size_t at = run.shown.find("==opened==");
        ASSERT_NE(at, std::string::npos) << run.shown;
        const std::string opening = run.shown.substr(0, at);
        const std::size_t said = opening.find(l.said);
        EXPECT_NE(said, std::string::npos) << run.shown;
        if (l.named != nullptr) {
            const std::size_t named = opening.find("Error at line", said);
            ASSERT_NE(named, std::string::npos) << run.shown;
            EXPECT_EQ(opening.find(std::string(":\n  ") + l.named, named),
                      opening.find('\n', named) - 1)
                << run.shown;
        }
        EXPECT_EQ(tavo_test::times_shown(run.shown.substr(at), kSaveQuestion), l.offered ? 1 : 0)
            << run.shown;
    }
}

struct Case {
    const char* name;
    const char* lines;                // typed on the triplet
    std::vector<const char*> said;    // shown by the lines, in this order
    std::vector<const char*> unsaid;  // never shown by them
    bool same_lens = false;           // the full listing afterwards is the triplet's before them
};

// Each case on the triplet typed afresh, its lines marked, then the full listing.
const Case kCases[] = {
    // A line that stops inside the block it began: the block is ended for it, and its END says
    // why the lens cannot be set up, as the END typed says it.
    {"line stopped in its block",
     "ast 3\nLEN; gto 2; PY 0; gto 99; rd 5; END\n",
     {"The line stopped inside a block it began", "Error at the line:\n  LEN; gto 2; PY 0;",
      kZeroHeight},
     {}},
    // A tool opened in a block whose lens fails opens on the lens as it stands: END ends the
    // block and names the line to put right, the tool staying open; the next END leaves it.
    {"slider design in a failing block",
     "ast 3\nLEN\ngto 2\nPY 0\nslider_design\nEND\nprintf \"ended\\n\"\nEND\n"
     "exit_levels\n",
     {"Choose surfaces, parameters and ranges; then OK", "Error at the line:\n  PY 0", kZeroHeight,
      "ended", "The command is not available now"},
     {"Both half ranges are 0", "Unknown name end", "Error at the line:\n  END"}},
    {"spot settings in a failing block",
     "ast 3\nLEN\ngto 2\nPY 0\nspot_settings\nEND\nprintf \"ended\\n\"\nEND\nexit_levels\n",
     {"Error at the line:\n  PY 0", kZeroHeight, "ended", "The command is not available now"},
     {"Unknown name end", "Error at line"}},
    // A slider design opened on a lens that cannot be set up says why and opens nothing.
    {"slider design on a failing lens",
     "ast 3\ngto 2\nthkopt py\n1\nLEN\ngto 2\nPY 0\nEND\nprintf \"failing\\n\"\nslider_design\n"
     "exit_levels\n",
     {"failing", kZeroHeight, "The command is not available now"},
     {"Both half ranges are 0"}},
};

TEST(FailingLensExitsConsole, EachEndSaysWhyAndKeepsTheLens) {
    tavo_test::TempTree tree;
    write_profile(tree);
    std::vector<std::string> typed;
    for (const Case& c : kCases) {
        typed.push_back(kCooke + "END\n" + mark("typed") + c.lines + mark("done"));
    }
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", typed);
    ASSERT_EQ(shown.size(), std::size(kCases));
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const Case& c = kCases[k];
        SCOPED_TRACE(c.name);
        const std::string said = tavo_test::shown_between(shown[k], "==typed==", "==done==");
        std::size_t at = 0;
        for (const char* s : c.said) {
            const std::size_t found = said.find(s, at);
            ASSERT_NE(found, std::string::npos) << s << "\n" << said;
            at = found + 1;
        }
        for (const char* s : c.unsaid) EXPECT_EQ(said.find(s), std::string::npos) << s << said;
    }
}

// A block on a lens that fails already: what the block mends is kept; a block after which the
// lens fails where and as it failed before did not cause it, and is kept with the fault said
// again; one whose lens cannot be compared with the lens before it (renumbered) is undone.
TEST(FailingLensExitsConsole, ABlockOnAFailingLensIsUndoneUnlessItMendsOrCausesNothing) {
    // still_failing and the same lens: kept, the fault said again.
    enum class Outcome { undone, same_lens, still_failing, mended };
    const struct {
        const char* name;
        const char* block;
        Outcome outcome;
    } blocks[] = {
        {"a radius behind the stop", "LEN\ngto 6\nRD 50\nEND\n", Outcome::still_failing},
        {"a title and a radius", "LEN\nTIT \"renamed\"\ngto 1\nRD 30\nEND\n",
         Outcome::still_failing},
        {"the solve made again", "LEN\ngto 2\nPY 0\nEND\n", Outcome::same_lens},
        {"a surface inserted", "LEN\ngto 5\ninsert_surface 5\nEND\n", Outcome::undone},
        {"the solve taken away", "LEN\ngto 2\nTH 10\nEND\n", Outcome::mended},
    };
    tavo_test::TempTree tree;
    write_profile(tree);
    const std::string folder = "\"" + tree.base().string() + "\"";
    const std::string listing = "LEN -1\nlist_special 0 0 0 0\n";
    std::string lines;
    for (std::size_t k = 0; k < std::size(blocks); ++k) {
        const std::string n = std::to_string(k);
        lines += kCooke + "END\nast 3\n" + kFailingBlock + mark("before " + n) + listing +
                 "save_as " + folder + " \"a" + n + "\"\n" + mark("block " + n) + blocks[k].block +
                 mark("after " + n) + listing + mark("end " + n) + "save_as " + folder + " \"b" +
                 n + "\"\n";
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 120);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (std::size_t k = 0; k < std::size(blocks); ++k) {
        SCOPED_TRACE(blocks[k].name);
        const std::string n = std::to_string(k);
        const std::string before =
            tavo_test::shown_between(run.shown, "==before " + n + "==\n", "Lens file");
        const std::string said =
            tavo_test::shown_between(run.shown, "==block " + n + "==\n", "==after " + n + "==");
        const std::string after =
            tavo_test::shown_between(run.shown, "==after " + n + "==\n", "==end " + n + "==");
        ASSERT_NE(before.find("RADIUS DATA"), std::string::npos) << before;
        const std::string a = tavo_test::read_file(tree.base() / ("a" + n + ".len"));
        const std::string b = tavo_test::read_file(tree.base() / ("b" + n + ".len"));
        ASSERT_NE(a.find("LEN NEW"), std::string::npos);
        const Outcome outcome = blocks[k].outcome;
        const bool changed = outcome == Outcome::still_failing || outcome == Outcome::mended;
        EXPECT_EQ(after != before, changed);
        EXPECT_EQ(b != a, changed);
        EXPECT_EQ(said.find(kUndone) != std::string::npos, outcome == Outcome::undone) << said;
        EXPECT_EQ(said.find(kZeroHeight) != std::string::npos, outcome != Outcome::mended) << said;
    }
}

// The program left with a lens block open, answered Yes: the block is ended first, so the file
// holds the lens its END gives; a lens that then cannot be set up is said to fail before the
// question is asked.
TEST(FailingLensExitsConsole, ExitEndsAnOpenBlockBeforeOfferingTheLens) {
    const struct {
        const char* name;
        const char* block;  // typed after the triplet was saved as t.len, left open
        bool fails;
        const char* saved;  // a line the saved file holds
    } exits[] = {
        {"a radius", "LEN\ngto 1\nRD 30\n", false, "RD   30.0"},
        {"a failing solve", "ast 3\nLEN\ngto 2\nPY 0\n", true, "PY   0.0"},
    };
    for (const auto& e : exits) {
        SCOPED_TRACE(e.name);
        tavo_test::TempTree tree;
        write_profile(tree);
        const std::string folder = "\"" + tree.base().string() + "\"";
        const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(
            tree,
            kCooke + "END\nsave_as " + folder + " \"t\"\n" + e.block + mark("exit") + "exit\nYes\n",
            60);
        EXPECT_EQ(run.exit_code, 0);
        const std::string said = tavo_test::shown_between(run.shown, "==exit==", "\n@@none@@");
        const std::size_t question = said.find(kSaveQuestion);
        ASSERT_NE(question, std::string::npos) << said;
        const std::size_t ended = said.find("END ");
        ASSERT_NE(ended, std::string::npos) << said;
        EXPECT_LT(ended, question) << said;
        const std::size_t failure = said.find(kZeroHeight);
        if (e.fails) {
            ASSERT_NE(failure, std::string::npos) << said;
            EXPECT_LT(failure, question) << said;
            EXPECT_NE(said.find("Error at the line:\n  PY 0"), std::string::npos) << said;
        } else {
            EXPECT_EQ(failure, std::string::npos) << said;
        }
        const std::string file = tavo_test::read_file(tree.base() / "t.len");
        EXPECT_NE(file.find(e.saved), std::string::npos) << file;
        EXPECT_NE(file.find("\nEND"), std::string::npos) << file;
    }
}

// The element sheet whose element a line typed in it took away closes with a word, the change
// kept; a sheet whose element is still there stays open.
TEST(FailingLensExitsConsole, TheElementSheetGoesWhenItsElementDoes) {
    const struct {
        const char* name;
        const char* line;
        bool closes;
    } lines[] = {
        {"its surfaces deleted", "delete_surfaces 1 2", true},
        {"its first surface deleted", "delete_surfaces 1 1", true},
        {"a surface after it deleted", "delete_surfaces 3 3", false},
    };
    tavo_test::TempTree tree;
    write_profile(tree);
    std::vector<std::string> typed;
    for (const auto& l : lines) {
        typed.push_back(kCooke + "END\nelement_sheet 1\n" + mark("typed") + l.line + "\n" +
                        mark("left") + "exit_levels\n" + mark("listed") + "list_radii\n");
    }
    const std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", typed);
    ASSERT_EQ(shown.size(), std::size(lines));
    for (std::size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(lines[k].name);
        const std::string said = tavo_test::shown_between(shown[k], "==typed==", "==left==");
        const std::string left = tavo_test::shown_between(shown[k], "==left==", "==listed==");
        const std::string listed = tavo_test::shown_between(shown[k], "==listed==", "\n@@none@@");
        EXPECT_EQ(
            said.find(
                "The element sheet is closed: the element it showed, from surface 1, is gone") !=
                std::string::npos,
            lines[k].closes)
            << said;
        EXPECT_EQ(left.find("The command is not available now") != std::string::npos,
                  lines[k].closes)
            << left;
        // The line's change stays: the triplet's first radius is gone with its surface.
        EXPECT_EQ(listed.find("21.480000") == std::string::npos, lines[k].closes) << listed;
    }
}

// A surface number with a fraction is refused alike by every command that takes one, and
// leaves the current surface where it was: the radius typed next lands on it. (A whole number
// written as a real, 5.0, is surface 5, as a lens item takes it.)
TEST(FailingLensExitsConsole, ASurfaceWrittenAsARealIsRefusedAlike) {
    const char* const lines[] = {"gto 5.5", "rd 50 5.5", "ast 5.5", "ims 6.5", "gto 5.5; rd 50"};
    tavo_test::TempTree tree;
    write_profile(tree);
    std::vector<std::string> typed;
    for (const char* l : lines) {
        typed.push_back(kCooke + "END\ngto 2\n" + mark("typed") + l + "\n" + mark("listed") +
                        "rd 77\nlen -1\n");
    }
    std::vector<std::string> shown = tavo_test::shown_by_case(tree, "", typed);
    ASSERT_EQ(shown.size(), std::size(lines));
    const std::string first = tavo_test::shown_between(shown[0], "==listed==", "\n@@none@@");
    ASSERT_NE(first.find("\n  2     77.000000"), std::string::npos) << first;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(lines[k]);
        const std::string said = tavo_test::shown_between(shown[k], "==typed==", "==listed==");
        EXPECT_NE(said.find("surface: A whole number is needed here"), std::string::npos) << said;
        EXPECT_EQ(tavo_test::shown_between(shown[k], "==listed==", "\n@@none@@"), first);
    }
}

}  // namespace
}  // namespace failing_lens_exits
