// Where the console program's plots put their strokes, read back from the HPGL file "plot"
// writes: markers centred on the points they mark, whatever their symbol, on a bare window and
// on a plotted curve; the fan plots' captions clear of the fans and of the other labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/hpgl_plot.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace {

struct Stroke {
    int pen = 0;
    std::vector<std::pair<double, double>> points;
};

// The pen strokes of an HPGL file: each PU starts one, PD points extend it.
std::vector<Stroke> hpgl_strokes(const std::string& text) {
    std::vector<Stroke> strokes;
    int pen = 0;
    std::stringstream commands(text);
    std::string command;
    while (std::getline(commands, command, ';')) {
        command.erase(std::remove(command.begin(), command.end(), '\n'), command.end());
        if (command.size() < 2) continue;
        const std::string name = command.substr(0, 2);
        std::vector<double> numbers;
        std::stringstream args(command.substr(2));
        std::string n;
        while (std::getline(args, n, ',')) {
            if (!n.empty()) numbers.push_back(std::atof(n.c_str()));
        }
        if (name == "SP" && !numbers.empty()) pen = static_cast<int>(numbers[0]);
        if (name == "PU" && numbers.size() >= 2) {
            strokes.push_back({pen, {{numbers[0], numbers[1]}}});
        } else if (name == "PD" && !strokes.empty()) {
            for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
                strokes.back().points.push_back({numbers[i], numbers[i + 1]});
            }
        }
    }
    return strokes;
}

struct Extent {
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    void add(double x, double y) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    double cx() const { return 0.5 * (x0 + x1); }
    double cy() const { return 0.5 * (y0 + y1); }
    double size() const { return std::max(x1 - x0, y1 - y0); }
};

std::string plotted(const std::string& lines, const char* file) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::string path = (tree.base() / file).string();
    const auto run = tavo_test::run_tavolt(tree, lines + "plot 1 \"" + path + "\"\n");
    const std::string hpgl = tavo_test::read_file(path);
    EXPECT_FALSE(hpgl.empty()) << run.shown;
    EXPECT_EQ(run.shown.find("rror"), std::string::npos) << run.shown;
    return hpgl;
}

TEST(PlotGeometry, EveryMarkerSymbolIsCentredOnItsPoint) {
    // A diagonal whose ends give the mapping of world to plotter units, then each symbol at a
    // point of its own, well apart.
    std::string lines = "graphwin_open 1\nmove_to 0.1 0.1\ndraw_to 0.9 0.9\n";
    std::vector<std::pair<double, double>> at;
    for (int type = 1; type <= 20; ++type) {
        const double x = 0.15 + 0.175 * ((type - 1) % 5), y = 0.2 + 0.2 * ((type - 1) / 5);
        at.push_back({x, y});
        lines += "move_to " + std::to_string(x) + " " + std::to_string(y) + "\nmarker " +
                 std::to_string(type) + " 2\n";
    }
    const auto strokes = hpgl_strokes(plotted(lines, "markers.hgl"));
    ASSERT_GE(strokes.size(), 2u);
    const auto& diagonal = strokes[0].points;
    ASSERT_EQ(diagonal.size(), 2u);
    const double sx = (diagonal[1].first - diagonal[0].first) / 0.8;
    const double sy = (diagonal[1].second - diagonal[0].second) / 0.8;
    auto plotter = [&](std::pair<double, double> w) {
        return std::pair{diagonal[0].first + (w.first - 0.1) * sx,
                         diagonal[0].second + (w.second - 0.1) * sy};
    };
    // Every stroke point belongs to the marker nearest it.
    std::vector<Extent> extents(at.size());
    for (std::size_t s = 1; s < strokes.size(); ++s) {
        for (const auto& [x, y] : strokes[s].points) {
            std::size_t nearest = 0;
            double best = 1e30;
            for (std::size_t k = 0; k < at.size(); ++k) {
                const auto [px, py] = plotter(at[k]);
                const double d = std::hypot(x - px, y - py);
                if (d < best) best = d, nearest = k;
            }
            extents[nearest].add(x, y);
        }
    }
    for (std::size_t k = 0; k < at.size(); ++k) {
        const auto [px, py] = plotter(at[k]);
        const Extent& e = extents[k];
        ASSERT_GT(e.size(), 20.0) << "marker " << k + 1 << " drew nothing";
        // Within a tenth of the symbol's size: the glyph grid's rounding, never its radius.
        EXPECT_NEAR(e.cx(), px, 0.1 * e.size()) << "marker " << k + 1;
        EXPECT_NEAR(e.cy(), py, 0.1 * e.size()) << "marker " << k + 1;
    }
}

TEST(PlotGeometry, TheMarkersOfAPlottedCurveSitOnItsPoints) {
    // The radial energy of the example triplet: its curve passes through the points it marks
    // with circles, one closed stroke each.
    const auto strokes = hpgl_strokes(plotted(
        "open " TAVO_INSTALL_DIR "/public/len cooke_triplet\nplot_rad_energy_dist\n", "e.hgl"));
    const Stroke* curve = nullptr;
    for (const Stroke& s : strokes) {
        if (s.pen != 1 && (curve == nullptr || s.points.size() > curve->points.size())) curve = &s;
    }
    ASSERT_NE(curve, nullptr);
    int markers = 0;
    for (const Stroke& s : strokes) {
        if (&s == curve || s.pen != curve->pen) continue;
        Extent e;
        for (const auto& [x, y] : s.points) e.add(x, y);
        double best = 1e30;
        for (const auto& [x, y] : curve->points)
            best = std::min(best, std::hypot(x - e.cx(), y - e.cy()));
        EXPECT_LT(best, 0.1 * e.size()) << "marker about " << e.cx() << "," << e.cy();
        ++markers;
    }
    EXPECT_GE(markers, 4);
}

// The captions of the fan plots ("TANGENTIAL", "SAGITTAL") stand clear of the fans, whose edge
// rays end at the right end of the axis, and of every other label, with half a character's room
// around them, for the intercepts and the optical path differences, on axis (half a sagittal
// fan) and off axis, for one wavelength and for all.
TEST(PlotGeometry, TheFanCaptionsStandClearOfTheFans) {
    const std::string open = "open " TAVO_INSTALL_DIR "/public/len ";
    const char* const cases[] = {
        "cooke_triplet\nplr\n",
        "cooke_triplet\nplo\n",
        "cooke_triplet\ntrr 1 0 0 0 0\nplr 2\n",
        "cooke_triplet\ntrr 0.7 0 0 0 0\nplo 2\n",
        "double_gauss\ntrr 1 0 0 0 0\nplr 2\n",
        "achromat\nplr 2\n",
        // A scale smaller than the fans, the other intercepts, few rays and many.
        "cooke_triplet\ntrr 1 0 0 0 0\nplr all yx 0.001\n",
        "cooke_triplet\ntrr 1 0 0 0 0\nplo all 0.05\n",
        "double_gauss\ntrr 0.7 0 0 0 0\nplr all xy\n",
        "double_gauss\ntrr 0.7 0 0 0 0\nplr cur yy 0 0 7\n",
        "achromat\ntrr 1 0 0 0 0\nplr wvt xx 0 0 41\n",
    };
    for (const char* lines : cases) {
        SCOPED_TRACE(lines);
        const tavo_test::HpglPlot plot = tavo_test::read_hpgl(plotted(open + lines, "fans.hgl"));
        int captions = 0;
        for (const tavo_test::HpglLabel& label : plot.labels) {
            if (label.text != "TANGENTIAL" && label.text != "SAGITTAL") continue;
            ++captions;
            tavo_test::HpglBox room = label.box;
            const double margin = label.char_width / 2;
            room.x0 -= margin, room.x1 += margin, room.y0 -= margin, room.y1 += margin;
            // The frame, axes and labels are drawn with pen 1, the fans and their markers with
            // the wavelengths' pens.
            for (const tavo_test::HpglStroke& stroke : plot.strokes) {
                if (stroke.pen == 1) continue;
                EXPECT_FALSE(tavo_test::stroke_crosses(stroke, room))
                    << label.text << " " << tavo_test::box_text(label.box) << " crossed by pen "
                    << stroke.pen << " from " << stroke.points.front().first << ","
                    << stroke.points.front().second;
            }
            for (const tavo_test::HpglLabel& other : plot.labels) {
                if (&other == &label) continue;
                EXPECT_FALSE(room.overlaps(other.box))
                    << label.text << " " << tavo_test::box_text(label.box) << " and \""
                    << other.text << "\" " << tavo_test::box_text(other.box);
            }
        }
        EXPECT_EQ(captions, 2);
    }
}

}  // namespace
