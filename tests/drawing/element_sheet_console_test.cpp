// The element sheet in the console program as the Drawing menu's item opens it, without a
// surface: the program asks which, offering the element the user is at, and a blank line takes
// the offer; a surface given on the line opens its element without a question.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/hpgl_plot.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

const std::string kLens = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

std::string run_lines(const std::string& lines) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const tavo_test::TavoltRun run =
        tavo_test::run_tavolt(tree, "open . \"" + kLens + "\" no\n" + lines + "exit\nNo\n");
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    return run.shown;
}

TEST(ElementSheetConsole, WithoutASurfaceTheElementTheUserIsAtIsOffered) {
    // The triplet's elements are surfaces 1-2, 3-4 and 6-7; surface 5 is the stop in air.
    const struct {
        const char* lines;
        const char* shows;  // the sheet's heading, or the refusal
        bool asked;
    } cases[] = {
        {"gto 6\nelement_sheet\n\n", "Element Surfaces 6 - 7", true},
        // At the back of an element the user is at that element.
        {"gto 7\nelement_sheet\n\n", "Element Surfaces 6 - 7", true},
        {"gto 2\nelement_sheet\n\n", "Element Surfaces 1 - 2", true},
        // Another element typed as the answer.
        {"gto 7\nelement_sheet\n3\n", "Element Surfaces 3 - 4", true},
        {"gto 6\nelement_sheet 1\n", "Element Surfaces 1 - 2", false},
        {"gto 5\nelement_sheet\n\n", "Surface 5 begins no element", true},
        {"gto 6\nelement_sheet\n12\n", "There is no surface 12", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string shown = run_lines(std::string(c.lines) + "exit_levels 1\n");
        EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Enter surface:") != std::string::npos, c.asked) << shown;
    }
}

// A line typed into the sheet that changes the element's glass or thickness shows at once in
// the sheet written again after it.
TEST(ElementSheetConsole, ALineTypedIntoTheSheetShowsItsChange) {
    const struct {
        const char* line;
        const char* shows;
    } cases[] = {
        {"GLA N-BK7", "N-BK7 SCHOTT  n d 1.516800"},
        {"TH 5.5", "Thickness    5.500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string shown =
            run_lines("element_sheet 6\n" + std::string(c.line) + "\nexit_levels 1\n");
        EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
    }
}

// A line that is no answer (a statement) cancels the question and then runs; no sheet opens.
TEST(ElementSheetConsole, ALineThatIsNoAnswerCancelsTheQuestionAndRuns) {
    const std::string shown = run_lines("gto 6\nelement_sheet\nprint \"went on\"\n");
    EXPECT_NE(shown.find("Enter surface:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nwent on\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Element Surfaces"), std::string::npos) << shown;
}

// The element drawing's labels, as a plotter letters them from the drawing's HP-GL file, lie
// apart: the datum labels above the two vertices of a thin element, the dimensions and the
// table's lines, each readable by itself.
TEST(ElementSheetConsole, TheDrawingsLabelsLieApart) {
    const auto example = [](const char* lens, int surface) {
        return std::string("open . \"") + TAVO_INSTALL_DIR + "/public/len/" + lens +
               ".len\" no\nelement_sheet " + std::to_string(surface) + "\n";
    };
    const struct {
        const char* what;
        std::string lines;
    } cases[] = {
        {"triplet, first element: 5.9 thick, 29.4 across", example("cooke_triplet", 1)},
        {"triplet, thin negative element", example("cooke_triplet", 3)},
        {"triplet, last element", example("cooke_triplet", 6)},
        {"achromat, first element", example("achromat", 1)},
        {"double Gauss, a thin element", example("double_gauss", 3)},
        // A lens typed in, 1.5 thick and 24 across.
        {"a thin element typed in",
         "LEN NEW \"Thin\"\nEBR 8\nNXT\nSRF 60 1.5 N-BK7 12\nSRF 90 20 AIR 9\nEND\n"
         "element_sheet 1\n"},
        // Further shapes: a cemented doublet, a film of glass 0.2 thick, a thick
        // hemisphere, a large element, a small one, an element with a tilted face.
        {"a cemented doublet",
         "LEN NEW \"Doublet\"\nEBR 8\nNXT\nSRF 60 6 N-BK7 12\nSRF -40 2 N-SF6 12\n"
         "SRF -120 20 AIR 12\nEND\nelement_sheet 1\n"},
        {"a film 0.2 thick",
         "LEN NEW \"Film\"\nEBR 8\nNXT\nSRF 200 0.2 N-BK7 12\nSRF 210 20 AIR 12\nEND\n"
         "element_sheet 1\n"},
        {"a thick hemisphere",
         "LEN NEW \"Hemi\"\nEBR 8\nNXT\nSRF 12.5 12.5 N-BK7 12\nSRF 0 20 AIR 12.5\nEND\n"
         "element_sheet 1\n"},
        {"a large element",
         "LEN NEW \"Large\"\nEBR 80\nNXT\nSRF 800 40 N-BK7 150\nSRF -800 200 AIR 150\n"
         "END\nelement_sheet 1\n"},
        {"a small element",
         "LEN NEW \"Small\"\nEBR 0.4\nNXT\nSRF 4 0.8 N-BK7 0.6\nSRF -4 5 AIR 0.6\nEND\n"
         "element_sheet 1\n"},
        {"a tilted face",
         "LEN NEW \"Tilt\"\nEBR 8\nNXT\nSRF 60 4 N-BK7 12\nSRF -60 20 AIR 12\nTLA 5\nEND\n"
         "element_sheet 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        const std::string plot = (tree.base() / "element.hgl").string();
        const tavo_test::TavoltRun run = tavo_test::run_tavolt(
            tree, c.lines + "exit_levels\nplot 1 \"" + plot + "\"\nexit\nNo\n");
        ASSERT_EQ(run.exit_code, 0) << run.shown;
        const tavo_test::HpglPlot hpgl = tavo_test::read_hpgl(tavo_test::read_file(plot));
        ASSERT_GT(hpgl.labels.size(), 10u) << run.shown;
        bool datum = false;
        for (std::size_t a = 0; a < hpgl.labels.size(); ++a) {
            const tavo_test::HpglLabel& la = hpgl.labels[a];
            datum = datum || la.text == "PA";
            for (std::size_t b = a + 1; b < hpgl.labels.size(); ++b) {
                const tavo_test::HpglLabel& lb = hpgl.labels[b];
                // Two labels side by side are read as two with a character's room between
                // them, not as one word.
                tavo_test::HpglBox room = la.box;
                room.x0 -= la.char_width / 2;
                room.x1 += la.char_width / 2;
                tavo_test::HpglBox other = lb.box;
                other.x0 -= lb.char_width / 2;
                other.x1 += lb.char_width / 2;
                EXPECT_FALSE(room.overlaps(other))
                    << "\"" << la.text << "\" " << tavo_test::box_text(la.box) << " and \""
                    << lb.text << "\" " << tavo_test::box_text(lb.box);
            }
        }
        EXPECT_TRUE(datum) << "no datum label";
    }
}

}  // namespace
