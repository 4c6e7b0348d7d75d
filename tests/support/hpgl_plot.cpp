#include "tests/support/hpgl_plot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tavo_test {
namespace {

std::vector<double> numbers_of(const std::string& args) {
    std::vector<double> numbers;
    std::stringstream in(args);
    std::string n;
    while (std::getline(in, n, ',')) {
        if (n.find_first_not_of(" \n") != std::string::npos)
            numbers.push_back(std::atof(n.c_str()));
    }
    return numbers;
}

}  // namespace

HpglPlot read_hpgl(const std::string& text) {
    HpglPlot plot;
    int pen = 0;
    // The user units SC maps the area between P1 and P2 to.
    double ux0 = 0, ux1 = 10000, uy0 = 0, uy1 = 10000;
    double size_w = 0.75, size_h = 1.5, extra = 0, run = 1, rise = 0;
    double x = 0, y = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const std::string name = text.substr(i, 2);
        i += 2;
        if (name == "LB") {
            const std::size_t end = text.find('\x03', i);
            std::string label =
                text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? text.size() : end + 1;
            label.erase(std::remove(label.begin(), label.end(), '\n'), label.end());
            // Sizes across and up the label, in user units, as the plotter takes them from the
            // scaled area's side along the label and across it.
            const bool across_x = std::fabs(run) >= std::fabs(rise);
            const double along = across_x ? ux1 - ux0 : uy1 - uy0;
            const double up = across_x ? uy1 - uy0 : ux1 - ux0;
            const double width = size_w / 100.0 * along;
            const double height = size_h / 100.0 * up;
            const double spacing = 1.5 * width * (1.0 + extra);
            const double n = static_cast<double>(label.size());
            const double length = n > 0 ? (n - 1) * spacing + width : 0;
            const double norm = std::hypot(run, rise);
            const double dx = run / norm, dy = rise / norm;
            // Corners: along the direction by length, across it (to the left) by height.
            const double xs[] = {x, x + dx * length, x - dy * height,
                                 x + dx * length - dy * height};
            const double ys[] = {y, y + dy * length, y + dx * height,
                                 y + dy * length + dx * height};
            HpglLabel l;
            l.pen = pen;
            l.text = label;
            l.char_width = width;
            l.box = {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                     *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
            plot.labels.push_back(l);
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ';' &&
               !std::isalpha(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        const std::vector<double> v = numbers_of(text.substr(i, end - i));
        i = end;
        if (name == "SP" && !v.empty()) pen = static_cast<int>(v[0]);
        if (name == "SC" && v.size() >= 4) ux0 = v[0], ux1 = v[1], uy0 = v[2], uy1 = v[3];
        if (name == "SR" && v.size() >= 2) size_w = v[0], size_h = v[1];
        if (name == "ES") extra = v.empty() ? 0 : v[0];
        if (name == "DI") {
            run = v.size() >= 2 ? v[0] : 1;
            rise = v.size() >= 2 ? v[1] : 0;
        }
        if ((name == "PU" || name == "PD") && v.size() >= 2) {
            if (name == "PU") plot.strokes.push_back({pen, {}});
            if (plot.strokes.empty()) plot.strokes.push_back({pen, {}});
            for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
                x = v[k];
                y = v[k + 1];
                // A pen lifted marks where the next stroke or label starts; only the last of
                // its points is one.
                if (name == "PU") {
                    plot.strokes.back().points = {{x, y}};
                } else {
                    plot.strokes.back().points.push_back({x, y});
                }
            }
        }
    }
    // A stroke of one point drew nothing.
    plot.strokes.erase(std::remove_if(plot.strokes.begin(), plot.strokes.end(),
                                      [](const HpglStroke& s) { return s.points.size() < 2; }),
                       plot.strokes.end());
    return plot;
}

bool stroke_crosses(const HpglStroke& stroke, const HpglBox& box) {
    const auto& p = stroke.points;
    for (std::size_t k = 0; k < p.size(); ++k) {
        if (box.contains(p[k].first, p[k].second)) return true;
        if (k + 1 == p.size()) break;
        // A segment through the box without a point in it: sampled finely enough for boxes a
        // few user units across.
        const double ax = p[k].first, ay = p[k].second, bx = p[k + 1].first, by = p[k + 1].second;
        const double length = std::hypot(bx - ax, by - ay);
        const int steps = static_cast<int>(std::ceil(length)) + 1;
        for (int s = 1; s < steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            if (box.contains(ax + t * (bx - ax), ay + t * (by - ay))) return true;
        }
    }
    return false;
}

std::string box_text(const HpglBox& box) {
    std::ostringstream out;
    out << box.x0 << "," << box.y0 << ".." << box.x1 << "," << box.y1;
    return out.str();
}

}  // namespace tavo_test
