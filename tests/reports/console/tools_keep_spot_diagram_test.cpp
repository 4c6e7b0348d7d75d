// A tool that aims rays at fields or wavelengths of its own leaves the user's field point, its
// reference ray and the spot diagram the user made by hand as it found them: on the shipped
// Cooke triplet at the 0.7 field, a diagram of 20 divisions in the first wavelength ("spd mon
// 20") lists the same set-up and sizes after each report page, the longitudinal aberration plot,
// the field rays of a lens drawing, the astigmatic beam and the fans of other wavelengths as
// before it. Each of them left the diagram of the spot-diagram settings in its place (all
// wavelengths, 17.03 divisions: RMS 0.036069 for 0.031592). So did the slider design's sheet, in
// it and after it, the Gaussian-beam sheet and the operand quantities.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

struct Tool {
    const char* before;      // typed before the diagram is made
    const char* lines;       // the tool
    const char* after = "";  // typed after the diagram is listed again
};

TEST(ToolsKeepTheSpotDiagram, TheDiagramMadeByHandListsAsBeforeAfterEachTool) {
    const Tool tools[] = {
        {"", "report_spot 1 0.4"},
        {"", "report_wavefront"},
        {"", "report_ray_trace"},
        {"", "report_mtf"},
        {"", "report_tf_mtf 30"},
        {"", "report_psf"},
        {"", "report_procedure"},
        {"", "report_graphics rptg_fans"},
        {"", "pla"},
        {"", "draw_lens\ndraw_field_rays"},
        {"", "astigmatic_beam 0 0 0.01"},
        // The fans aim the first wavelength and come back to the second.
        {"wl 2\n", "plr wvt"},
        {"wl 2\n", "plo all"},
        // The slider design's sheet brings the lens up to date: the diagram is listed in the
        // sheet, and after the sheet is closed and escaped.
        {"", "slider_design", "exit_levels"},
        {"", "slider_design\nexit_levels"},
        {"", "slider_design\nexit_levels 1"},
        // The Gaussian-beam sheet brings the lens up to date as it opens, and escaped it reads
        // its copy of the lens back, at the wavelength chosen; the operand quantities trace rays
        // at fields 0, 0.7 and 1 of their own.
        {"wl 1\n", "gaussian_beam\nexit_levels"},
        {"wl 2\n", "gaussian_beam\nexit_levels 1"},
        {"", "oprd_quantities"},
    };
    std::string lines = "open \"" TAVO_INSTALL_DIR "/public/len\" \"cooke_triplet\"\n";
    for (std::size_t k = 0; k < std::size(tools); ++k) {
        const std::string n = std::to_string(k);
        lines += std::string("trr 0.7 0 0 0 0\n") + tools[k].before + "spd mon 20\nprint \"<A" + n +
                 "\"\nspot_setup\nspot_sizes\nprint \"A" + n + ">\"\n" + tools[k].lines +
                 "\nprint \"<B" + n + "\"\nspot_setup\nspot_sizes\nprint \"B" + n + ">\"\n" +
                 tools[k].after + "\n";
    }
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt(tree, lines);
    ASSERT_EQ(run.exit_code, 0) << run.shown;
    for (std::size_t k = 0; k < std::size(tools); ++k) {
        const std::string n = std::to_string(k);
        const std::string before = tavo_test::shown_between(run.shown, "<A" + n, "A" + n + ">");
        ASSERT_NE(before.find("SPOT DIAGRAM MON"), std::string::npos) << before;
        ASSERT_NE(before.find("APERTURE DIVISIONS   20.0"), std::string::npos) << before;
        std::string after = tavo_test::shown_between(run.shown, "<B" + n, "B" + n + ">");
        if (tools[k].after[0] != '\0') {
            // Listed in the sheet, which writes itself again after each line: its lines, as the
            // tool first wrote it, are no part of the listing.
            const std::string sheet = tavo_test::shown_between(run.shown, "A" + n + ">", "<B" + n);
            std::istringstream in(after);
            after.clear();
            for (std::string line; std::getline(in, line);) {
                if (line.empty() || sheet.find("\n" + line + "\n") == std::string::npos) {
                    after += line + "\n";
                }
            }
        }
        EXPECT_EQ(after, before) << "after " << tools[k].lines;
    }
}

}  // namespace
