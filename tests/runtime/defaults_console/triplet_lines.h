// Lines typed one after another into one console run on the Cooke triplet, and what each showed:
// the sweeps of this folder compare a line with the line it should equal, so each line's output
// is cut from the run at a marker printed before it, and a line that plots writes its picture to
// a file of its own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace tavo_test {

struct TypedLine {
    std::string line;
    bool plot = false;  // the line draws: its picture is written and given back
};

struct LineShown {
    std::string shown;  // what the line showed, but the name of its picture file
    std::string drawn;  // the picture it drew, for a line that plots
};

struct TripletRun {
    int exit_code = 0;
    std::vector<LineShown> lines;
};

inline TripletRun run_on_triplet(const std::vector<TypedLine>& typed) {
    namespace fs = std::filesystem;
    const auto marker = [](std::size_t k) { return "==[" + std::to_string(k) + "]=="; };
    TempTree tree;
    const fs::path lenses = with_cooke_triplet(tree);
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const auto picture = [&tree](std::size_t k) {
        return tree.base() / (std::to_string(k) + ".hgl");
    };
    std::string lines = "open \"" + lenses.string() + "\" cooke_triplet no\n";
    for (std::size_t k = 0; k < typed.size(); ++k) {
        lines += "printf \"" + marker(k) + "\\n\"\n" + typed[k].line + "\n";
        if (typed[k].plot) lines += "plot 1 \"" + picture(k).string() + "\"\n";
    }
    lines += "printf \"" + marker(typed.size()) + "\\n\"\n";
    const TavoltRun run = run_tavolt(tree, lines);

    TripletRun out;
    out.exit_code = run.exit_code;
    for (std::size_t k = 0; k < typed.size(); ++k) {
        LineShown shown;
        const std::size_t from = run.shown.find(marker(k) + "\n");
        const std::size_t to = run.shown.find(marker(k + 1) + "\n");
        if (from == std::string::npos || to == std::string::npos) {
            shown.shown = "(none)";
        } else {
            std::istringstream text(run.shown.substr(from, to - from));
            std::string line;
            std::getline(text, line);  // the marker
            while (std::getline(text, line)) {
                if (!line.ends_with(".hgl written")) shown.shown += line + "\n";
            }
        }
        if (typed[k].plot) shown.drawn = read_file(picture(k));
        out.lines.push_back(std::move(shown));
    }
    return out;
}

}  // namespace tavo_test
