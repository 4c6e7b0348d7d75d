// A report page leaves the graphics windows as it found them: on the shipped Cooke triplet, a
// spot diagram of the 0.7 field is plotted in graphics windows 2 and 1 and written as HPGL; after
// each report page, drawn in window 1, the same plot in window 1 and in window 2 is written
// again, and its letters have the sizes ("SR") they had before the page, each label at its size.
// The page's fields and spot diagrams are its own: the plot after it is the plot before it,
// number for number (the MTF and point-spread pages left the full field behind, the wavefront
// page its one-wavelength diagram).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

// The character size ("SR" of an HPGL file) each label is drawn at, in the order of the labels.
std::vector<std::string> letters(const std::string& hpgl) {
    std::vector<std::string> out;
    std::string size = "none";
    for (std::size_t at = 0; at < hpgl.size();) {
        if (hpgl.compare(at, 2, "LB") == 0) {
            const std::size_t end = hpgl.find('\x03', at);
            if (end == std::string::npos) break;
            out.push_back(size);
            at = end + 1;
        } else if (hpgl.compare(at, 2, "SR") == 0) {
            const std::size_t end = hpgl.find(';', at);
            size = hpgl.substr(at, end - at);
            at = end == std::string::npos ? hpgl.size() : end;
        } else {
            ++at;
        }
    }
    return out;
}

TEST(ReportPagesLeaveWindows, APlotAfterEveryPageIsLetteredAsBefore) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::vector<std::string> pages = {
        "report_spot 1 0.4", "report_wavefront", "report_ray_trace", "report_mtf",
        "report_tf_mtf 30",  "report_psf",       "report_procedure", "report_graphics rptg_fans",
    };
    auto file = [&](const std::string& name) { return (tree.base() / name).string(); };
    auto plot_both = [&](const std::string& tag) {
        return "graphwin_open 1\npls\nplot 1 \"" + file(tag + "_1.hgl") +
               "\"\ngraphwin_open 2\npls\nplot 1 \"" + file(tag + "_2.hgl") +
               "\"\ngraphwin_open 1\n";
    };
    std::string lines = "open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\"\n";
    lines += "trr 0.7 0 0 0 0\ngraphwin_open 2\n" + plot_both("before");
    for (std::size_t k = 0; k < pages.size(); ++k) {
        lines += pages[k] + "\n" + plot_both("after" + std::to_string(k));
    }
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    ASSERT_EQ(run.exit_code, 0) << run.shown;

    for (const char* window : {"_1.hgl", "_2.hgl"}) {
        const std::string picture = tavo_test::read_file(file(std::string("before") + window));
        const std::vector<std::string> before = letters(picture);
        ASSERT_GE(before.size(), 10u) << window << "\n" << run.shown;
        ASSERT_NE(picture.find("FIELD 0.7"), std::string::npos) << picture;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const std::string after =
                tavo_test::read_file(file("after" + std::to_string(k) + window));
            EXPECT_EQ(letters(after), before) << "after " << pages[k] << ", window" << window;
            EXPECT_TRUE(after == picture) << "after " << pages[k] << ", window" << window;
        }
    }
}

}  // namespace
