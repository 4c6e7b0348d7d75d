// A lens-entry line gives one outcome whatever path it comes by, in the console program: a
// command-language item sets the lens up after it as the typed line does (refused, the lens as
// it was, when the set-up fails), and a whole-surface line refused in the surface sheet steps
// to the next surface as the same line does in a lens block.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

const std::string kOneLineLens = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

std::string run_one_line(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    return tavo_test::run_tavolt(tree, lines).shown;
}

std::string opened() {
    return "open . \"" + kOneLineLens + "\" no\n";
}

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

// The text a listing shows from its first line holding `from` to the end of that listing's line
// holding `to`.
std::string listed_lines(const std::string& shown, const std::string& from, const std::string& to) {
    const std::size_t a = shown.find(from);
    if (a == std::string::npos) return {};
    const std::size_t b = shown.find(to, a + from.size());
    if (b == std::string::npos) return {};
    const std::size_t end = std::min(shown.find('\n', b), shown.size());
    return shown.substr(a, end - a);
}

TEST(OneLensLineConsole, AnItemSetsTheLensUpAsItsTypedLineDoes) {
    struct Case {
        const char* name;
        std::string typed;
        std::string item;
        const char* listing;  // what both list afterwards
        const char* from;
        const char* to;
    };
    const std::vector<Case> cases = {
        {"a thickness changes the f-number", "gto 4\nth 20\n", "th[4] = 20\n", "first_order",
         "F-NUMBER", "FOCAL LENGTH"},
        {"a thickness changes the image aperture", "gto 8\nth 4\n", "th[8] = 4\n", "len -1", "IMS",
         "\n"},
        {"a curvature changes the focal length", "gto 2\nrd -250\n", "cv[2] = -0.004\n",
         "first_order", "F-NUMBER", "FOCAL LENGTH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown =
            run_one_line(opened() + c.typed + mark("typed") + c.listing + "\n" + mark("end") +
                         opened() + c.item + mark("item") + c.listing + "\n" + mark("done"));
        ASSERT_NE(shown.find("==done=="), std::string::npos) << shown;
        const std::string typed =
            listed_lines(tavo_test::shown_between(shown, "==typed==", "==end=="), c.from, c.to);
        const std::string item =
            listed_lines(tavo_test::shown_between(shown, "==item==", "==done=="), c.from, c.to);
        ASSERT_FALSE(typed.empty()) << shown;
        EXPECT_EQ(item, typed) << shown;
    }
}

TEST(OneLensLineConsole, AnItemWhoseSetUpFailsIsRefusedWithTheLensAsItWas) {
    // A height solve of 1 on surface 4, before the stop, is set up; a height of 0 cannot be,
    // typed in the surface sheet or stored as the solve's value.
    const std::string values = "printf \"TH4 %.6f PY %.6f\\n\", th[4], thickness_value[4]\n";
    for (const char* change :
         {"surface_sheet\ngto 4\npy 0\nexit_levels\n", "thickness_value[4] = 0\n"}) {
        SCOPED_TRACE(change);
        const std::string shown = run_one_line(
            opened() + "len\ngto 4\npy 1\nend\n" + mark("before") + values + "first_order\n" +
            mark("change") + change + mark("after") + values + "first_order\n" + mark("done"));
        ASSERT_NE(shown.find("==done=="), std::string::npos) << shown;
        const std::string before = tavo_test::shown_between(shown, "==before==", "==change==");
        const std::string refusal = tavo_test::shown_between(shown, "==change==", "==after==");
        const std::string after = tavo_test::shown_between(shown, "==after==", "==done==");
        EXPECT_NE(refusal.find("Zero axial ray height at the aperture stop, surface 5"),
                  std::string::npos)
            << shown;
        EXPECT_NE(refusal.find("The command is undone"), std::string::npos) << shown;
        EXPECT_NE(before.find("PY 1.000000"), std::string::npos) << shown;
        EXPECT_EQ(after, before) << shown;
    }
}

TEST(OneLensLineConsole, AWholeSurfaceLineRefusedInTheSheetStepsAsInABlock) {
    // A line the compiler refuses (one argument too many) and one whose glass is in no
    // catalogue: the row steps, and the next line is the next surface's.
    for (const char* line : {"SRF 21.48 3 N-BK7 10 7", "SRF 21.48 3 N-SK16X 10"}) {
        SCOPED_TRACE(line);
        const std::string block = run_one_line(opened() + "LEN\ngto 1\n" + line + "\nRD 30\nEND\n" +
                                               mark("list") + "list_radii\n" + mark("done"));
        const std::string sheet =
            run_one_line(opened() + "surface_sheet\ngto 1\n" + line + "\nRD 30\nexit_levels\n" +
                         mark("list") + "list_radii\n" + mark("done"));
        const std::string in_block = tavo_test::shown_between(block, "==list==", "==done==");
        const std::string in_sheet = tavo_test::shown_between(sheet, "==list==", "==done==");
        const std::string surface2 = listed_lines(in_block, "\n  2 ", "\n");
        EXPECT_NE(surface2.find(" 30.000000"), std::string::npos) << block;
        EXPECT_EQ(listed_lines(in_sheet, "\n  1 ", "\n"), listed_lines(in_block, "\n  1 ", "\n"))
            << sheet;
        EXPECT_EQ(listed_lines(in_sheet, "\n  2 ", "\n"), surface2) << sheet;
    }
}

}  // namespace
