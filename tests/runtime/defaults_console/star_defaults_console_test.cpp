// '*' in a typed line is its parameter's default wherever it stands: the console program, on the
// Cooke triplet, lists and draws for a line with '*' in any one place, given values after it,
// what it lists and draws for the same line with the default the definitions declare for that
// parameter written out. The listings, plots and analysis dialogs are swept parameter by
// parameter; the defaults are read from the definitions' own sources, so that a parameter added
// there is swept too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/defaults_console/triplet_lines.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace star_defaults {
namespace {

namespace fs = std::filesystem;

struct Param {
    std::string kind;
    std::map<std::string, std::string> keys;
};

struct Definitions {
    std::map<std::string, std::vector<Param>> commands;  // by every name and alias
    std::map<int, std::vector<std::pair<std::string, std::string>>> lists;
};

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

Definitions read_definitions() {
    Definitions d;
    const fs::path sources = fs::path(TAVO_SOURCE_DIR) / "tables";
    for (const auto& entry : fs::directory_iterator(sources / "definitions")) {
        if (entry.path().extension() != ".def") continue;
        std::ifstream in(entry.path());
        std::vector<std::string> names;
        std::vector<Param> params;
        auto finish = [&] {
            for (const std::string& n : names) d.commands[n] = params;
            names.clear();
            params.clear();
        };
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> w = words_of(line);
            if (line.starts_with("command ") && w.size() >= 3) {
                finish();
                std::istringstream aliases(w[2]);
                for (std::string n; std::getline(aliases, n, ',');) names.push_back(n);
            } else if (line.starts_with("  param ") && w.size() >= 3 && !names.empty()) {
                Param p{w[2], {}};
                for (std::size_t k = 3; k < w.size(); ++k) {
                    const std::size_t eq = w[k].find('=');
                    if (eq != std::string::npos) p.keys[w[k].substr(0, eq)] = w[k].substr(eq + 1);
                }
                params.push_back(p);
            } else if (!line.starts_with(" ")) {
                finish();
            }
        }
        finish();
    }
    std::ifstream lists(sources / "lists" / "alists.lst");
    const std::regex list_head(R"(^list (\d+) )");
    const std::regex item(R"re(^\s+item "([^"]*)" "([^"]*)")re");
    std::vector<std::pair<std::string, std::string>>* current = nullptr;
    for (std::string line; std::getline(lists, line);) {
        std::smatch m;
        if (std::regex_search(line, m, list_head)) {
            current = &d.lists[std::stoi(m[1])];
        } else if (current != nullptr && std::regex_search(line, m, item)) {
            current->emplace_back(m[1], m[2]);
        }
    }
    return d;
}

// The declared default of a parameter as a typed line writes it: a number, or the word of the
// parameter's list whose value it is. None for a parameter without a number default (a text, a
// value the program makes), which the sweep leaves out.
std::optional<std::string> written_default(const Definitions& d, const Param& p) {
    const auto def = p.keys.find("default");
    if (def == p.keys.end() || def->second.find(':') != std::string::npos) return std::nullopt;
    if (p.kind != "int" && p.kind != "double") return std::nullopt;
    const auto list = p.keys.find("list");
    if (list == p.keys.end()) return def->second;
    if (!list->second.starts_with("list:")) return std::nullopt;
    const auto entries = d.lists.find(std::stoi(list->second.substr(5)));
    if (entries == d.lists.end()) return std::nullopt;
    for (const auto& [word, value] : entries->second) {
        if (value == def->second) return word;
    }
    return std::nullopt;
}

// A line of the sweep: every parameter gets its turn at '*'. Where the command's own rule gives
// a left-out argument a value its declared default cannot hold, that value stands written out
// (position counted from 1).
struct Row {
    const char* line;
    bool plot = false;
    std::map<int, const char*> left_out_means = {};
    const char* before = "";  // run before each of the row's lines
};

const Row kRows[] = {
    // The spot diagram takes left-out values from the spot-diagram settings: all wavelengths.
    {"spot_diagram mon none 0 1 0 0", false, {{1, "chr"}}},
    {"spot_sizes 0 0"},
    {"spot_sizes 1 0.01"},
    {"point_intensity 0 0 0 0 0 0"},
    {"diffraction_energy 0 0 0 0 24 0"},
    {"wavefront_stats 1 0 0 0 0"},
    {"wavefront_stats_chr 1 0 0 0"},
    // The last ray left out is the last of the diagram: any number above the count.
    {"spot_rays 0 0 1 1 0 0 0", false, {{4, "100000"}}},
    {"spot_rays 2 0 3 8 0.001 0 0.01", false, {{4, "100000"}}},
    {"encircled_energy 0.1 0"},
    {"ensquared_energy 0.2 0.01"},
    {"zernike_fit 13 0 0 0 0 0"},
    {"zernike_fit_chr 13 0 0 0 0"},
    {"spot_report 1 1 0"},
    {"mtf tfr mon 0 y 60 10 0 0 0 0"},
    {"mtf tfo mon 0 y 0 0 0.01 20 0.1 0.02"},
    {"psf_encircled mon 1 128 64 0 0 0.05 0 5"},
    {"psf_ensquared mon 1 128 64 0 0 0.1 0 11"},
    {"psf_ensquared mon 0 128 64 0 1 0.05 0.001 5"},
    {"spot_sections 0 0 0 21 0 0 201"},
    {"psf_sections 0 mon 0 0 0 21 128 64 0"},
    {"coupling_efficiency 0 0 0.01 1.5 0 0.01 none 128 64 0 0 0 0"},
    {"coupling 0 0 0.01 1.5 0 0.01 128 64 0 0 0 0"},
    {"trace_ref_ray 0 0 0 0 0"},
    {"ref_ray_derivatives 0 0 0 0 0"},
    {"object_point 0.5 0 0 0 0"},
    {"trace_single_ray 0 0 0 0 0 0 0 1 0 0 0"},
    {"trace_pupil_ray 0 0 1 0 0 0 0 0"},
    {"ray_fan 0 1 7 -1 1 0.1"},
    // An x fan whose first value is left out starts on the axis.
    {"ray_fan 1 2 5 -1 1 0.1", false, {{4, "0"}}},
    {"surface_distance 1 4 0 0 0 0"},
    {"surface_sag 2 0 0"},
    {"par_rays 1 0 0 0 1 1"},
    {"par_setup 0 1 1"},
    {"par_chromatic 1 0 0"},
    {"par_seidel 1 0 0"},
    {"par_pupil_seidel 1 0 0"},
    {"par_fifth 1 0 0"},
    {"par_fifth_parts 1 0 0"},
    {"par_fifth_summary 1 0 0"},
    {"par_select 0 1 0 0 0 1 1"},
    {"par_aberrations 1 1 0 0"},
    {"list_curvatures 0 0 0"},
    {"list_radii 0 0 0"},
    {"list_indices 0 0 0"},
    {"list_apertures 0 0 0"},
    {"list_special 0 0 0 0"},
    {"list_conditions Drawing"},
    {"tolerance_table 1 0 0"},
    {"element_tolerances 1 0 0"},
    // The fans' rays left out are the lens's rays per fan.
    {"plot_ray_intercepts cur yx 0 0 0 0", true, {{5, "fanr"}}},
    {"plot_opd_fans cur 0 0 0 0", true, {{4, "fanr"}}},
    {"plot_astigmatism cur 0", true},
    {"plot_distortion cur 0", true},
    {"plot_lateral_color 0", true},
    {"plot_longitudinal_aberration cur 0", true},
    {"plot_intensity_sections mon 0 0 21 0 0", true},
    {"plot_psf x mon 0 0 64 one 0 0 0", true},
    {"plot_psf_encircled mon 0 64 128 0 0", true},
    {"plot_psf_ensquared mon 0 64 128 0 0", true},
    {"plot_line_spread lsf 0 0 0 201", true},
    {"plot_psf_line_spread lsf mon 0 0 64 128 0", true},
    {"plot_rad_energy_dist geo smo bfp mon 0 0 20 0 24 1", true},
    {"plot_ensquared_energy smo 0 12 0", true},
    {"plot_mtf tfr mon 0 0 0 0 0 1 21 7 yes", true},
    {"plot_intensity_perspective y mon 0 0 32 0 1", true},
    {"plot_spot_diagram cen spt 0 0", true},
    {"plot_wavefront map bfp y 0 0 0 32", true},
    {"draw_lens elev 0 0 0 0 0 0 0 0 0", true},
    {"lens_picture 0 1 1 0 0 1 0", true},
    {"draw_rays field 0 0 0 3 -1 1 0 0 0 0", true, {}, "draw_lens elev 0 0 0 0 0 0 0 0 0\n"},
    // The analysis dialogs: '*' is the dialog's default, whatever the command it runs takes.
    {"select_ray_aberration 0 0 cur yx -1 1 -1 1 0 0 0 0 0"},
    {"select_ray_aberration 2 0 cur yx -1 1 -1 1 0 0 0 0 0", true},
    {"select_spot 0 cen 0 spt 0 0 0 1 1 0", false, {{9, "100000"}}},
    {"select_spot 1 cen 0 spt 0 0 0 1 1 0", true},
    {"select_wavefront map bfp y 0 0 0 32", true},
    {"select_diffraction 0 1 0 mon 0 0 0 0 y 0 32 one 0 0 64 0"},
    {"select_diffraction 1 1 0 mon 0 0 0 0 y 0 32 one 0 0 64 0", true},
    {"select_diffraction 2 1 0 mon 0 0 0 0 y 0 32 one 0 0 64 0", true},
    // The listing, but at its output field, whose default is the plot.
    {"select_mtf tfr mon 0 0 y 0 0 0 0 0 0 0 0 1 21 7", true},
    {"select_mtf tfr mon 0 1 y 0 0 0 0 0 0 0 0 1 21 7", true},
    {"select_geo_sections 1 lsf 0 0 0 21 0 0 201", true},
    {"select_psf_sections 0 lsf 0 mon 0 0 0 21 128 64 0"},
    {"select_energy 2 0.1 smo 0 0 0", true},
    {"select_psf 0 mon 0 128 64 0 0 0 0 0.05 0 21"},
    {"select_psf 3 mon 0 128 64 0 0 0 0 0.05 0 21", true},
};

// Lines with several '*' before given values, and the line with the defaults written out.
struct Pair {
    std::string star;
    std::string written;
    bool plot = false;
    std::string before = {};
};

const Pair kSeveral[] = {
    {"psf_encircled mon 1 * * 0 0 0.05 0 5", "psf_encircled mon 1 128 64 0 0 0.05 0 5"},
    {"psf_ensquared * * * * * 0 0.1 * 11", "psf_ensquared mon 0 128 64 0 0 0.1 0 11"},
    {"mtf tfr * * * 60", "mtf tfr mon 0 y 60"},
    {"ray_fan 1 0 5 * * 0.1", "ray_fan 1 0 5 0 1 0.1"},
    {"plot_intensity_sections * * * * * 0.5", "plot_intensity_sections mon 0 0 21 0 0.5", true},
    {"plot_psf_encircled * * * * * 0.4", "plot_psf_encircled mon 0 64 128 0 0.4", true},
};

// A row's lines, one with '*' for each parameter that has a default, and each with that default
// written out.
std::vector<Pair> pairs_of(const Definitions& defs, const Row& row) {
    std::vector<Pair> pairs;
    const std::vector<std::string> words = words_of(row.line);
    const auto command = defs.commands.find(words[0]);
    EXPECT_NE(command, defs.commands.end());
    if (command == defs.commands.end()) return pairs;
    const std::vector<Param>& params = command->second;
    EXPECT_LT(words.size(), params.size() + 2);
    if (words.size() >= params.size() + 2) return pairs;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const auto means = row.left_out_means.find(static_cast<int>(i));
        const std::optional<std::string> value = means != row.left_out_means.end()
                                                     ? std::optional<std::string>(means->second)
                                                     : written_default(defs, params[i - 1]);
        if (!value) continue;
        std::string star = words[0], written = words[0];
        for (std::size_t k = 1; k < words.size(); ++k) {
            star += " " + (k == i ? std::string("*") : words[k]);
            written += " " + (k == i ? *value : words[k]);
        }
        pairs.push_back({star, written, row.plot, row.before});
    }
    return pairs;
}

// Runs the pairs in one session on the triplet: each line with '*' shows and draws what its line
// written out does.
void expect_stars_as_written(const std::vector<Pair>& pairs) {
    // A line written out is the same for every parameter of its row whose given value is the
    // default already: it runs once, followed by every line with '*' it stands for.
    std::vector<std::string> written_lines;
    std::map<std::string, std::vector<std::size_t>> stars_of;  // by the written line
    for (std::size_t j = 0; j < pairs.size(); ++j) {
        const std::string key = pairs[j].before + pairs[j].written + (pairs[j].plot ? "\n" : "");
        if (stars_of.find(key) == stars_of.end()) written_lines.push_back(key);
        stars_of[key].push_back(j);
    }
    std::vector<tavo_test::TypedLine> typed;
    std::vector<std::size_t> written_at(pairs.size()), star_at(pairs.size());
    for (const std::string& key : written_lines) {
        const std::vector<std::size_t>& stars = stars_of[key];
        const Pair& first = pairs[stars.front()];
        for (const std::size_t j : stars) written_at[j] = typed.size();
        typed.push_back({first.before + first.written, first.plot});
        for (const std::size_t j : stars) {
            star_at[j] = typed.size();
            typed.push_back({pairs[j].before + pairs[j].star, pairs[j].plot});
        }
    }
    const tavo_test::TripletRun run = tavo_test::run_on_triplet(typed);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t j = 0; j < pairs.size(); ++j) {
        const Pair& p = pairs[j];
        SCOPED_TRACE(p.star + "  against  " + p.written);
        const tavo_test::LineShown& written = run.lines[written_at[j]];
        const tavo_test::LineShown& star = run.lines[star_at[j]];
        EXPECT_EQ(written.shown.find("Error"), std::string::npos) << written.shown;
        if (p.plot) {
            EXPECT_GT(written.drawn.size(), 100u);
            EXPECT_TRUE(star.drawn == written.drawn);
        } else {
            EXPECT_GT(written.shown.size(), 20u);
        }
        EXPECT_EQ(star.shown, written.shown);
    }
}

// A class of row: a listing or a plot, an analysis dialog or not, and whether the command's own
// rule gives a left-out argument its value.
std::string row_class(const Row& row) {
    return std::string(row.plot ? "plot" : "listing") +
           (std::string(row.line).starts_with("select_") ? " dialog" : "") +
           (row.left_out_means.empty() ? "" : " rule") + (*row.before != 0 ? " after" : "");
}

std::vector<Row> all_rows() {
    return std::vector<Row>(std::begin(kRows), std::end(kRows));
}

// The rows of a part run in one session.
constexpr std::size_t kRowsPerPart = 12;
// The sanitizer build's sample: the first row of every class and every fourth.
constexpr std::size_t kSampleStride = 4;

class StarDefaultsSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(StarDefaultsSweep, AStarAnywhereGivesWhatTheDefaultWrittenOutGives) {
    const Definitions defs = read_definitions();
    std::vector<Pair> pairs;
    const std::vector<Row> rows =
        tavo_test::rows_of(all_rows(), GetParam(), kSampleStride, row_class);
    ASSERT_FALSE(rows.empty());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const std::size_t before = pairs.size();
        const std::vector<Pair> more = pairs_of(defs, row);
        pairs.insert(pairs.end(), more.begin(), more.end());
        // Every row sweeps its parameters: one the sources do not give a default is no row.
        EXPECT_GT(pairs.size(), before);
    }
    expect_stars_as_written(pairs);
}

INSTANTIATE_TEST_SUITE_P(Lines, StarDefaultsSweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             std::size(kRows), tavo_test::sampled_part_rows(kRowsPerPart))),
                         tavo_test::sweep_part_name);

TEST(StarDefaults, SeveralStarsBeforeGivenValuesGiveWhatTheDefaultsWrittenOutGive) {
    expect_stars_as_written(std::vector<Pair>(std::begin(kSeveral), std::end(kSeveral)));
}

}  // namespace
}  // namespace star_defaults
