// What the plots draw keeps to its place: with the longest lens title a lens holds, the title is
// drawn whole inside its cell left of the split and every legend right of it ends inside the
// window; curves at a scale that their values pass stop at the graph's edge; and the spot page's
// energy curves, drawn at the full field's radius scale, end at its frame.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics_window.h"
#include "reports/plot_frame.h"
#include "reports/report_page.h"
#include "tests/reports/plot_fixture.h"

namespace plot_test {
namespace {

// A text of the list, its left end and width as fractions of the surface's width.
struct PlacedText {
    std::string text;
    double left = 0, width = 0, y = 0;
};

// The texts of the current window's list with their extents: a character cell is 6 units wide
// and each further character a pitch on, a unit being the size (tenths) x 3.2 surface units.
std::vector<PlacedText> placed_texts() {
    std::vector<PlacedText> out;
    std::istringstream list(tavo_test::display_list_text(display_list_words()));
    const PlotSurface& s = plot_surface();
    int size = 10, pitch = 10;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "attributes") {
            std::vector<int> v;
            std::string w;
            while (words >> w) {
                if (w != "default") v.push_back(std::atoi(w.c_str()));
            }
            size = v.size() >= 4 ? (v[3] & 0xFF) : 10;
            pitch = v.size() >= 4 ? v[1] : 10;
        } else if (kind == "text" && line.find('+') == std::string::npos) {
            int x = 0, y = 0;
            char comma = 0;
            words >> x >> comma >> y;
            const std::size_t q = line.find('"');
            const std::string text = line.substr(q + 1, line.size() - q - 2);
            int n = 0;
            for (std::size_t i = 0; i < text.size(); ++i, ++n) {
                if (text[i] == '@' && i + 1 < text.size()) ++i;
            }
            const double wide = n > 0 ? size * 3.2 * (6.0 + (n - 1) * pitch) : 0.0;
            out.push_back({text, static_cast<double>(x + s.cx) / s.width, wide / s.width,
                           1.0 - static_cast<double>(y + s.cy) / s.height});
        }
    }
    return out;
}

class PlotTitles : public PlotLoop {};

TEST_F(PlotTitles, ALongLensTitleStaysWholeInItsCell) {
    const std::string title(32, 'W');
    type_all({"LEN NEW \"" + title + "\"", "EBR 10", "ANG 5", "NXT", "RD -200", "TH -100", "RFL",
              "NXT", "END", "WV 0.58756 0.48613 0.65627", "spd"});
    ASSERT_EQ(boxes(), 0u) << last_box();
    struct Case {
        const char* line;
        double split;  // the right end of the title's cell
    };
    const Case cases[] = {
        {"plo", 0.75},
        {"pla", 0.75},
        {"plot_distortion", 1.0},
        {"plot_distortion all", 0.75},
        {"plot_lateral_color", 0.75},
        {"plr", 0.75},
        {"plot_intensity_sections", 0.6},
        {"plot_line_spread", 0.6},
        {"plot_psf_line_spread", 0.6},
        {"plot_psf_encircled", 0.6},
        {"plot_mtf", 0.6},
        {"plot_spot_diagram", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        type(c.line);
        ASSERT_EQ(boxes(), 0u) << last_box();
        int titles = 0;
        for (const PlacedText& t : placed_texts()) {
            if (t.y < 0.88) continue;  // below the title block
            if (t.text.find('W' + std::string(3, 'W')) != std::string::npos) {
                ++titles;
                EXPECT_NE(t.text.find(title), std::string::npos) << t.text;
                EXPECT_GE(t.left, 0.0) << t.text;
                EXPECT_LE(t.left + t.width, c.split + 0.002) << t.text;
            } else if (t.left > c.split) {
                EXPECT_LE(t.left + t.width, 1.002) << t.text;
            }
        }
        EXPECT_EQ(titles, 1);
    }
}

// The points of the list's polylines that lie right of the surface x `edge` (with a margin of
// two units for the rounding) and within the box x < right, top < y < bottom.
int points_past(int edge, int right, int top, int bottom) {
    int past = 0;
    for (const auto& line : tavo_test::display_list_polylines(display_list_words())) {
        for (const ListPoint& p : line) {
            if (p.x > edge + 2 && p.x < right - 2 && p.y > top + 2 && p.y < bottom - 2) ++past;
        }
    }
    return past;
}

TEST_F(PlotTitles, CurvesStopAtTheEdgeOfTheirGraph) {
    type("open " TAVO_INSTALL_DIR "/public/len cooke_triplet");
    ASSERT_EQ(boxes(), 0u) << last_box();
    // Scales well below the largest size and aberration: the energy graphs end at world 1 of
    // their frame (-0.2 .. 1.15), the field curves at world 1 of theirs (-1.5 .. 1.5).
    struct Case {
        const char* line;
        double xmin, xmax;
    };
    const Case cases[] = {{"plot_ensquared_energy smo 0 12 0.01", -0.2, 1.15},
                          {"plot_rad_energy_dist geo smo 0 20 0.005", -0.2, 1.15},
                          {"plot_rad_energy_dist geo stair 0 20 0.005", -0.2, 1.15},
                          {"plot_lateral_color 0.0001", -1.5, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        type(c.line);
        ASSERT_EQ(boxes(), 0u) << last_box();
        const ListPoint end = stored(1.0, 0.0), top = stored(c.xmax, 0.85);
        const ListPoint right = stored(c.xmax, 0.0), bottom = stored(1.0, 0.0);
        EXPECT_EQ(points_past(end.x, right.x, top.y, bottom.y + 1000), 0);
    }
}

TEST_F(PlotTitles, TheSpotPagesEnergyCurvesEndAtTheirFrame) {
    // The example triplet's 0.7 field spot is wider than its full field's, whose radius scale
    // the page's energy graph takes.
    type_all({"open " TAVO_INSTALL_DIR "/public/len cooke_triplet", "report_spot"});
    ASSERT_EQ(boxes(), 0u) << last_box();
    page_viewport(0.4, 0.85, 0.15, 0.675, 13);
    set_plot_world(-0.2, 1.15, -0.2, 1.3);
    const ListPoint end = stored(1.0, 0.0), corner = stored(1.15, 1.3), low = stored(1.0, -0.2);
    EXPECT_EQ(points_past(end.x, corner.x, corner.y, low.y), 0);
}

}  // namespace
}  // namespace plot_test
