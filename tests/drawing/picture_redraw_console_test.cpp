// The lens picture in the console program, as Drawing > Lens drawing (Ctrl+D) runs it: the
// rays it draws come back when its window is redrawn and when the line it recorded is typed
// again, since each of them draws from that line.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

const std::string kTripletFile = TAVO_INSTALL_DIR "/public/len/cooke_triplet.len";

class PictureRedraw : public ::testing::Test {
protected:
    PictureRedraw() {
        tree_.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree_.data().string() + "\n");
    }
    // The lines after the lens is opened; the run's output.
    std::string run(const std::string& lines) {
        const tavo_test::TavoltRun r =
            tavo_test::run_tavolt(tree_, "open . \"" + kTripletFile + "\" no\n" + lines + "exit\n");
        EXPECT_EQ(r.exit_code, 0) << r.shown;
        return r.shown;
    }
    // The picture of graphics window 1 saved as HPGL under name, as a line that saves it.
    std::string plot(const char* name) const {
        return "plot 1 \"" + (tree_.base() / name).string() + "\"\n";
    }
    std::string picture(const char* name) const {
        const fs::path p = tree_.base() / name;
        return fs::exists(p) ? tavo_test::read_file(p) : std::string("(no file)");
    }
    // How many different pens the picture draws with.
    static int pens(const std::string& hpgl) {
        const std::regex pen("(^|[;\n])SP([0-9]+)");
        std::set<std::string> seen;
        for (auto it = std::sregex_iterator(hpgl.begin(), hpgl.end(), pen);
             it != std::sregex_iterator(); ++it) {
            seen.insert((*it)[2].str());
        }
        return static_cast<int>(seen.size());
    }
    tavo_test::TempTree tree_;
};

TEST_F(PictureRedraw, TheRedrawAndTheRecordedLineDrawTheRaysThePictureDrew) {
    // The picture, the window redrawn (from its stored line), and the history that holds the
    // line the picture recorded; the lens alone to tell its rays apart.
    const std::string shown =
        run("draw_lens\n" + plot("lens.hgl") + "lens_picture\n" + plot("drawn.hgl") +
            "graphwin_update 1\n" + plot("redrawn.hgl") + "history\n");
    const std::string drawn = picture("drawn.hgl");
    const std::string lens = picture("lens.hgl");
    ASSERT_NE(drawn, "(no file)") << shown;
    ASSERT_NE(lens, "(no file)") << shown;
    // The triplet's two ray sets that hold rays (the third holds none) are drawn each in a pen
    // of its own beside the lens's.
    EXPECT_EQ(pens(drawn), pens(lens) + 2) << drawn;
    EXPECT_EQ(picture("redrawn.hgl"), drawn);

    std::smatch recorded;
    const std::regex line("\n(draw_picture [^\n]*)\n");
    ASSERT_TRUE(std::regex_search(shown, recorded, line)) << shown;
    // Typed again in a new run, the line draws the same picture, rays and all, and so does the
    // redraw of the window it drew in.
    fs::remove(tree_.base() / "drawn.hgl");
    fs::remove(tree_.base() / "redrawn.hgl");
    const std::string again = run(recorded[1].str() + "\n" + plot("drawn.hgl") +
                                  "graphwin_update 1\n" + plot("redrawn.hgl"));
    EXPECT_EQ(picture("drawn.hgl"), drawn) << recorded[1] << again;
    EXPECT_EQ(picture("redrawn.hgl"), drawn) << recorded[1] << again;
    EXPECT_EQ(again.find("Error"), std::string::npos) << again;
}

// A line recorded before the picture kept its rays, without the last word, still draws the lens
// alone; the word 0 does the same, and the word 1 adds the ray sets.
TEST_F(PictureRedraw, TheLastWordOfTheLineDecidesTheRays) {
    const std::string shown = run(
        "draw_lens\n" + plot("lens.hgl") + "draw_picture elev 0 0 0.0 0.0 1 7 0.0 0.0 0.0\n" +
        plot("ten.hgl") + "draw_picture elev 0 0 0.0 0.0 1 7 0.0 0.0 0.0 0\n" + plot("none.hgl") +
        "draw_picture elev 0 0 0.0 0.0 1 7 0.0 0.0 0.0 1\n" + plot("rays.hgl"));
    const std::string lens = picture("lens.hgl");
    EXPECT_EQ(pens(picture("ten.hgl")), pens(lens)) << shown;
    EXPECT_EQ(pens(picture("none.hgl")), pens(lens)) << shown;
    EXPECT_EQ(pens(picture("rays.hgl")), pens(lens) + 2) << shown;
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
}

// Rays and notes typed into a lens drawing are drawn again by the window's redraw, which runs
// the typed lines after the drawing's own (it drew the lens alone before); a note's quotes and
// backslashes are kept in the line as the command line reads them back.
TEST_F(PictureRedraw, RaysAndNotesTypedIntoADrawingComeBackWithItsRedraw) {
    const std::string shown =
        run("draw_lens elev\n" + plot("lens.hgl") +
            "draw_rays field 0 0.7\ndraw_field_rays\ndraw_note start 0 5 0 1\n"
            "draw_note line 0 5 20 1\ndraw_note text 0 0 0 0 \"say \\\"hi\\\" a\\\\b\"\n" +
            plot("drawn.hgl") + "graphwin_update 1\n" + plot("redrawn.hgl"));
    const std::string lens = picture("lens.hgl");
    const std::string drawn = picture("drawn.hgl");
    ASSERT_NE(drawn, "(no file)") << shown;
    EXPECT_GT(drawn.size(), lens.size() + 100) << shown;
    EXPECT_EQ(picture("redrawn.hgl"), drawn);
    EXPECT_EQ(shown.find("Error"), std::string::npos) << shown;
}

}  // namespace
