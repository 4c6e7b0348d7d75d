// A change whose lens set-up fails is undone whole: whatever the command changed (general data,
// a title, the wavelengths, a glass, a switch, surfaces inserted or deleted, a radius), the full
// listing and the file saved afterwards are those of before, and "undone" is said only then.
// On a lens that fails already, a change after which it fails where and as it failed before
// caused nothing: it is kept and the fault said again, or no change would be taken until the
// fault is mended by hand.
// Run through the console program as a user types it: typed, in the surface sheet, and from
// the command language.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace failed_change {
namespace {

// The Cooke triplet, its stop on surface 3 and its image on 7.
const std::string kCooke =
    "LEN NEW \"Cooke\"\nEBR 6.25\nANG 20\nNXT\nSRF 21.48 2 N-SK16 10\n"
    "SRF -124.1 5.26 AIR 10\nAST\nSRF -19.1 1.25 N-F2 8\nSRF 22 4.69 AIR 8\n"
    "SRF 328.9 2.25 N-SK16 10\nSRF -16.7 43 AIR 10\nEND\n";
// The triplet whose surface 2 has an axial height solve of 0 in place of its distance: the block
// takes it, and the lens then fails its set-up at the stop.
const std::string kFailing = kCooke + "LEN\ngto 2\nPY 0\nEND\n";

const std::string kListing = "LEN -1\nlist_special 0 0 0 0\n";
const char* const kUndone = "The command is undone: the lens stays as it was";

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

struct Change {
    const char* name;
    bool failing;  // on the triplet left failing, else on the triplet
    const char* lines;
    bool kept = false;  // the set-up fails as it did before: the change is no cause of it
};

// Each change on a lens whose set-up it fails, by each way in.
const Change kChanges[] = {
    // Lens-wide data: none of it is the cause of a solve that fails, so each one is kept.
    {"title", true, "tit \"renamed\"\n", true},
    {"designer", true, "des \"me\"\n", true},
    {"surface note", true, "sno_ 1 \"xx\"\n", true},
    {"coordinates", true, "gcs 2\n", true},
    {"model", true, "amo 1\n", true},
    {"focus", true, "afo 1\n", true},
    {"temperature", true, "tem 30 1\n", true},
    {"wavelength", true, "wv 0.5\n", true},
    {"weights", true, "ww 2 1 1\n", true},
    {"switch", true, "sasd 1\n", true},
    {"other switch", true, "xaba 1\n", true},
    // Surfaces: the set-up fails at the same surface; a renumbered lens is not comparable with
    // the lens before it, so an insertion or a deletion is taken back.
    {"insert", true, "insert_surface 1\n"},
    {"delete", true, "delete_surfaces 1\n"},
    {"glass", true, "gla SF2 6\n", true},
    {"radius", true, "rd 50 6\n", true},
    {"radius here", true, "gto 6\nrd 50\n", true},
    {"sheet radius", true, "surface_sheet\ngto 6\nRD 50\nexit_levels\n", true},
    {"sheet distance", true, "surface_sheet\ngto 4\nTH 6\nexit_levels\n", true},
    // A change at a surface gone to in the sheet (which reads a line as a lens block does, with
    // no room for a surface named in it): the lens read back keeps every glass.
    {"sheet radius elsewhere", true, "surface_sheet\ngto 1\nrd 50\nexit_levels\n", true},
    {"sheet glass elsewhere", true, "surface_sheet\ngto 6\ngla SF2\nexit_levels\n", true},
    // Switches with a value of their own.
    {"tuning", true, "ttun 2\n", true},
    {"fan rays", true, "fanr 15\n", true},
    {"unit switch", true, "htnu 1\n", true},
    {"colour switch", true, "nolc 1\n", true},
    {"language title", true, "if (1) { tit \"renamed\" }\n", true},
    {"language wavelength", true, "if (1) { wv 0.5 }\n", true},
    {"language insert", true, "if (1) { insert_surface 1 }\n"},
    {"language glass", true, "if (1) { gla SF2 6 }\n", true},
    {"item wavelength", true, "if (1) { wavelength[1] = 0.5 }\n", true},
    {"item distance", true, "if (1) { th[5] = 8 }\n", true},
    // A lens that sets up: the solve that makes it fail is refused.
    {"solve", false, "gto 2\nthkopt py\n0\n"},
    {"sheet solve", false, "surface_sheet\ngto 2\nPY 0\nexit_levels\n"},
};

TEST(FailedChangeConsole, IsUndoneWholeAndTheListingAndFileAreAsBefore) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string folder = "\"" + tree.base().string() + "\"";
    std::string lines;
    int i = 0;
    for (const Change& c : kChanges) {
        const std::string n = std::to_string(i++);
        lines += (c.failing ? kFailing : kCooke) + mark("before " + n) + kListing + "save_as " +
                 folder + " \"a" + n + "\"\n" + mark("do " + n) + c.lines + mark("after " + n) +
                 kListing + mark("end " + n) + "save_as " + folder + " \"b" + n + "\"\n";
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 200);
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    i = 0;
    for (const Change& c : kChanges) {
        const std::string n = std::to_string(i++);
        SCOPED_TRACE(c.name);
        const std::string before =
            tavo_test::shown_between(run.shown, "==before " + n + "==\n", "Lens file");
        const std::string said =
            tavo_test::shown_between(run.shown, "==do " + n + "==\n", "==after " + n + "==");
        const std::string after =
            tavo_test::shown_between(run.shown, "==after " + n + "==\n", "==end " + n + "==");
        ASSERT_NE(before.find("FOCAL LENGTH"), std::string::npos) << before;
        const std::string saved_before = tavo_test::read_file(tree.base() / ("a" + n + ".len"));
        ASSERT_NE(saved_before.find("LEN NEW"), std::string::npos) << saved_before;
        const std::string saved_after = tavo_test::read_file(tree.base() / ("b" + n + ".len"));
        if (c.kept) {
            EXPECT_NE(saved_after, saved_before);
            EXPECT_EQ(said.find(kUndone), std::string::npos) << said;
            EXPECT_NE(said.find("Zero axial ray height at the aperture stop"), std::string::npos)
                << said;
            // Said as what it is: the change taken, on a lens that could not be set up before
            // it either; no error of the command's.
            EXPECT_NE(said.find("The change is kept, and the lens still cannot be set up, as "
                                "before it: Zero axial ray height"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("Error"), std::string::npos) << said;
            continue;
        }
        EXPECT_EQ(after, before);
        EXPECT_EQ(saved_after, saved_before);
        const std::size_t undone = said.rfind(kUndone);
        ASSERT_NE(undone, std::string::npos) << said;
        EXPECT_NE(said.find("Zero axial ray height at the aperture stop", undone),
                  std::string::npos)
            << said;
    }
}

// A lens with operand and variable sections is read back without a word of their entry.
TEST(FailedChangeConsole, IsUndoneQuietlyOnALensWithOperandsAndVariables) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string lines =
        kCooke + "OPE NEW\nO 1 \"OP1-100\" 1 \"focal length\"\nEND\nVAR NEW\nV 1 6 0 CV\nEND\n" +
        mark("do") + "gto 2\nthkopt py\n0\n" + mark("after") +
        "surface_sheet\ngto 2\nPY 0\nexit_levels\n" + mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 60);
    EXPECT_EQ(run.exit_code, 0);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"==do==\n", "==after=="},
                                   {"==after==\n", "==done=="}}) {
        const std::string said = tavo_test::shown_between(run.shown, from, to);
        EXPECT_NE(said.find(kUndone), std::string::npos) << said;
        EXPECT_EQ(said.find("entry: "), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace failed_change
