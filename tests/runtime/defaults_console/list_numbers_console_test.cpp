// A choice typed by its number is the choice its word is: the console program, on the Cooke
// triplet, lists and draws for a line with a list parameter's number in its place what it lists
// and draws for the same line with the word, the given values after it in their places. The
// numbers are those a question of the parameter lists; the commands swept are read from the
// definitions' sources, so that a parameter whose list word may be left out is swept too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/defaults_console/triplet_lines.h"
#include "tests/support/definition_sources.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace list_numbers {
namespace {

namespace fs = std::filesystem;

struct Entry {
    std::string first;
    std::string second;
    std::set<std::size_t> skips;  // the 1-based positions the word leaves out
};
using Entries = std::vector<Entry>;

std::set<std::size_t> positions_of(const std::string& ranges) {
    std::set<std::size_t> out;
    std::istringstream in(ranges);
    for (std::string range; std::getline(in, range, ',');) {
        const std::size_t dash = range.find('-');
        const std::size_t from = std::stoul(range.substr(0, dash));
        const std::size_t to =
            dash == std::string::npos ? from : std::stoul(range.substr(dash + 1));
        for (std::size_t k = from; k <= to; ++k) out.insert(k);
    }
    return out;
}

std::map<int, Entries> read_lists() {
    std::map<int, Entries> lists;
    std::ifstream in(fs::path(TAVO_SOURCE_DIR) / "tables" / "lists" / "alists.lst");
    const std::regex head(R"(^list (\d+) )");
    const std::regex item(R"re(^\s+item "([^"]*)" "([^"]*)"(?: skips=(\S+))?)re");
    Entries* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, head)) {
            current = &lists[std::stoi(m[1])];
        } else if (current != nullptr && std::regex_search(line, m, item)) {
            current->push_back(
                {m[1], m[2], m[3].matched ? positions_of(m[3]) : std::set<std::size_t>{}});
        }
    }
    return lists;
}

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The number a question lists for an entry: the whole number it stands for, else its place.
std::string question_number(const Entries& entries, std::size_t i) {
    const std::string& value = entries[i].second;
    return value.empty() ? std::to_string(i) : value;
}

// Lines that give every argument; each list parameter in them gets its turn at every choice,
// once by word and once by number. A word that leaves later positions out stands in the short
// form too (the positions after it shift as the word makes them).
struct Row {
    const char* line;
    bool plot = false;
};

const Row kRows[] = {
    {"spot_diagram mon none 0 1 0 0"},
    {"spd chr none 10"},
    {"mtf tfr mon 0 y 60 10 0 0 0 0"},
    {"mtf tfo mon 0 y 0 0 0.01 20 0.1 0.02"},
    {"psf_encircled mon 1 128 64 0 0 0.05 0 5"},
    {"psf_ensquared mon 1 128 64 0 0 0.1 0 11"},
    {"psf_sections 0 mon 0 0 0 21 128 64 0"},
    {"coupling_efficiency 0 0 0.01 1.5 0 0.01 none 128 64 0 0 0 0"},
    {"plot_ray_intercepts cur yx 0 0 0 0", true},
    {"plot_opd_fans cur 0 0 0 0", true},
    {"plot_astigmatism cur 0", true},
    {"plot_distortion cur 0", true},
    {"plot_longitudinal_aberration cur 0", true},
    {"plot_intensity_sections mon 0 0 21 0 0", true},
    {"plot_psf x mon 0 0 64 one 0 0 0", true},
    {"plot_psf_encircled mon 0 64 128 0 0", true},
    {"plot_psf_ensquared mon 0 64 128 0 0", true},
    {"plot_line_spread lsf 0 0 0 201", true},
    {"plot_psf_line_spread lsf mon 0 0 64 128 0", true},
    {"plot_rad_energy_dist geo smo 0 20 0 1", true},
    {"plot_rad_energy_dist dif bfp mon 0 0 0 24", true},
    {"plot_ensquared_energy smo 0 12 0", true},
    {"plot_mtf tfr mon 0 0 0 1 21 yes", true},
    {"plot_mtf tfo chr 0 0 1 7 yes", true},
    {"plot_intensity_perspective y mon 0 0 32 0 1", true},
    {"plot_spot_diagram cen spt 0 0", true},
    {"plot_wavefront map 1 0.1 0", true},
    {"plot_wavefront con none x 1 0.5 0 32", true},
    {"select_ray_aberration 2 0 cur yx -1 1 -1 1 0 0 0 0 0", true},
    {"select_spot 1 cen 0 spt 0 0 0 1 1 0", true},
    {"select_wavefront map bfp y 0 0 0 32", true},
    {"select_diffraction 0 1 0 mon 0 0 0 0 y 0 32 one 0 0 64 0"},
    {"select_mtf tfr mon 0 0 y 0 0 0 0 0 0 0 0 1 21 7", true},
    {"select_geo_sections 1 lsf 0 0 0 21 0 0 201", true},
    {"select_psf_sections 0 lsf 0 mon 0 0 0 21 128 64 0"},
    {"select_energy 2 0.1 smo 0 0 0", true},
    {"select_psf 0 mon 0 128 64 0 0 0 0 0.05 0 21"},
};

struct Pair {
    std::string word;
    std::string number;
    bool plot = false;
};

// The pairs of every row, by row, and the commands whose rows swept a word.
struct Sweep {
    std::vector<std::vector<Pair>> pairs;  // by row of kRows
    std::set<std::string> swept;
};

Sweep sweep_rows() {
    const std::vector<tavo_test::SourceCommand> commands = tavo_test::read_definition_sources();
    const std::map<int, Entries> lists = read_lists();
    std::map<std::string, const tavo_test::SourceCommand*> by_name;
    for (const auto& c : commands) {
        for (const std::string& n : c.names) by_name[n] = &c;
    }
    // The list of a parameter whose words a question numbers: a list of the list table, of a
    // number parameter that takes any of its words (not only them).
    auto numbered_list = [&lists](const tavo_test::SourceParam& p) -> const Entries* {
        const auto list = p.keys.find("list");
        if (list == p.keys.end() || !list->second.starts_with("list:")) return nullptr;
        if (p.kind != "int" && p.kind != "char" && p.kind != "double") return nullptr;
        const auto flags = p.keys.find("flags");
        const int f = flags != p.keys.end() ? std::stoi(flags->second) : 0;
        if ((f & 2) != 0) return nullptr;
        const auto entries = lists.find(std::stoi(list->second.substr(5)));
        return entries != lists.end() ? &entries->second : nullptr;
    };
    // A word that may be left out whose list holds its default is a choice among alternatives;
    // one whose list lacks it marks something by standing there, and a number in its place is
    // the next argument's.
    auto optional_choice = [&](const tavo_test::SourceParam& p) {
        const auto flags = p.keys.find("flags");
        if (flags == p.keys.end() || (std::stoi(flags->second) & 64) == 0) return false;
        const Entries* entries = numbered_list(p);
        const auto fallback = p.keys.find("default");
        if (entries == nullptr || fallback == p.keys.end()) return false;
        for (std::size_t i = 0; i < entries->size(); ++i) {
            if (question_number(*entries, i) == fallback->second) return true;
        }
        return false;
    };

    Sweep out;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.line);
        std::vector<Pair>& pairs = out.pairs.emplace_back();
        const std::vector<std::string> words = words_of(row.line);
        const auto command = by_name.find(words[0]);
        EXPECT_NE(command, by_name.end());
        if (command == by_name.end()) continue;
        const std::vector<tavo_test::SourceParam>& params = command->second->params;
        // Each word of the line is matched to its parameter as the program reads it: a word of
        // a list whose entry leaves positions out moves the next words past them; where that
        // reading runs out of parameters, every word stands in its own position.
        auto placed = [&](bool masked) {
            std::vector<std::size_t> at_of(words.size(), 0);
            std::set<std::size_t> left_out;
            std::size_t at = 0;
            for (std::size_t w = 1; w < words.size(); ++w, ++at) {
                while (masked && left_out.count(at + 1) != 0) ++at;
                if (at >= params.size()) return std::vector<std::size_t>();
                at_of[w] = at;
                if (const Entries* entries = numbered_list(params[at])) {
                    for (const Entry& e : *entries) {
                        if (e.first == words[w]) left_out.insert(e.skips.begin(), e.skips.end());
                    }
                }
            }
            return at_of;
        };
        std::vector<std::size_t> at_of = placed(true);
        if (at_of.empty()) at_of = placed(false);
        EXPECT_FALSE(at_of.empty());
        if (at_of.empty()) continue;
        for (std::size_t w = 1; w < words.size(); ++w) {
            const tavo_test::SourceParam& param = params[at_of[w]];
            const Entries* entries = numbered_list(param);
            if (entries == nullptr) continue;
            const auto chosen = std::find_if(entries->begin(), entries->end(),
                                             [&](const Entry& e) { return e.first == words[w]; });
            if (chosen == entries->end()) continue;  // a number typed in the line itself
            const auto flags = param.keys.find("flags");
            if (flags != param.keys.end() && (std::stoi(flags->second) & 64) != 0 &&
                !optional_choice(param)) {
                continue;
            }
            out.swept.insert(command->second->names[0]);
            for (std::size_t e = 0; e < entries->size(); ++e) {
                const std::string number = question_number(*entries, e);
                if (number.starts_with("$") || (*entries)[e].first.starts_with("@")) continue;
                std::string by_word = words[0], by_number = words[0];
                for (std::size_t k = 1; k < words.size(); ++k) {
                    by_word += " " + (k == w ? (*entries)[e].first : words[k]);
                    by_number += " " + (k == w ? number : words[k]);
                }
                // Where the choice leaves other positions out than the line's own, the values
                // after it go elsewhere; the pair still holds, word against number.
                pairs.push_back({by_word, by_number, row.plot});
            }
        }
        EXPECT_FALSE(pairs.empty()) << "no list word swept";
    }
    // Every command with a word that may be left out and that names a choice by number is swept.
    for (const auto& c : commands) {
        for (const auto& p : c.params) {
            if (optional_choice(p)) {
                EXPECT_EQ(out.swept.count(c.names[0]), 1u) << c.names[0] << " has no row";
            }
        }
    }
    return out;
}

TEST(ListNumbers, EveryRowSweepsAWordAndEveryNumberedChoiceThatMayBeLeftOutHasARow) {
    EXPECT_EQ(sweep_rows().pairs.size(), std::size(kRows));
}

// A class of row: a listing or a plot, and whether it is an analysis dialog.
std::string row_class(const std::size_t& row) {
    return std::string(kRows[row].plot ? "plot" : "listing") +
           (std::string(kRows[row].line).starts_with("select_") ? " dialog" : "");
}

// The rows of a part run in one session.
constexpr std::size_t kRowsPerPart = 6;
// The sanitizer build's sample: the first row of every class and every fourth.
constexpr std::size_t kSampleStride = 4;

class ListNumbersSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(ListNumbersSweep, AChoiceByNumberGivesWhatItsWordGivesWithTheArgumentsAfterItInPlace) {
    std::vector<std::size_t> all(std::size(kRows));
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
    const std::vector<std::size_t> rows =
        tavo_test::rows_of(all, GetParam(), kSampleStride, row_class);
    ASSERT_FALSE(rows.empty());
    const Sweep sweep = sweep_rows();
    ASSERT_EQ(sweep.pairs.size(), std::size(kRows));
    std::vector<Pair> pairs;
    for (const std::size_t row : rows) {
        pairs.insert(pairs.end(), sweep.pairs[row].begin(), sweep.pairs[row].end());
    }

    std::vector<tavo_test::TypedLine> typed;
    for (const Pair& p : pairs) {
        typed.push_back({p.word, p.plot});
        typed.push_back({p.number, p.plot});
    }
    const tavo_test::TripletRun run = tavo_test::run_on_triplet(typed);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t j = 0; j < pairs.size(); ++j) {
        const Pair& p = pairs[j];
        SCOPED_TRACE(p.number + "  against  " + p.word);
        const tavo_test::LineShown& by_word = run.lines[2 * j];
        const tavo_test::LineShown& by_number = run.lines[2 * j + 1];
        if (p.plot) {
            if (by_word.shown.find("Error") == std::string::npos) {
                EXPECT_GT(by_word.drawn.size(), 100u);
            }
            EXPECT_TRUE(by_number.drawn == by_word.drawn);
        }
        EXPECT_EQ(by_number.shown, by_word.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ListNumbersSweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             std::size(kRows), tavo_test::sampled_part_rows(kRowsPerPart))),
                         tavo_test::sweep_part_name);

}  // namespace
}  // namespace list_numbers
