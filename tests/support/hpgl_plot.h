// A plot file in HP-GL, as "plot 1 file.hgl" writes it, read back as a plotter reads it: the pen
// strokes (PU starts one, PD points extend it) and the labels (LB) with the box each takes on the
// paper, from the character size (SR, per cent of the scaled area), the extra spacing (ES) and
// the direction (DI) in force. Coordinates are the user units of the file's scaling (SC).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavo_test {

struct HpglBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool overlaps(const HpglBox& other) const {
        return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
    }
    bool contains(double x, double y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};

struct HpglStroke {
    int pen = 0;
    std::vector<std::pair<double, double>> points;
};

struct HpglLabel {
    int pen = 0;
    std::string text;
    // A character cell wide and high for each character, spaced as ES sets, along the
    // direction in force: the whole label's extent, axis-aligned.
    HpglBox box;
    double char_width = 0;  // of one character cell, in user units
};

struct HpglPlot {
    std::vector<HpglStroke> strokes;
    std::vector<HpglLabel> labels;
};

HpglPlot read_hpgl(const std::string& text);

// Whether a stroke passes through the box (a point of it inside, or a segment crossing it).
bool stroke_crosses(const HpglStroke& stroke, const HpglBox& box);

// Text of a box for messages: "x0,y0..x1,y1".
std::string box_text(const HpglBox& box);

}  // namespace tavo_test
