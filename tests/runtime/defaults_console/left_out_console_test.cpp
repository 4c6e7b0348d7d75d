// What a command's help writes as a parameter's default is what leaving the argument out gives:
// the console program, on the Cooke triplet, lists and draws for a command typed alone what it
// lists and draws for the command with every default its help writes typed out. Where the help
// says what leaving the argument out takes instead (the spot-diagram settings, the lens's FANR,
// the diagram's last ray), the written line leaves that one out too ('*'). The commands are
// read from the definitions' sources: the analyses, the traces, the paraxial and lens listings
// and the plots, so that a command or parameter added there is swept too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/runtime/defaults_console/triplet_lines.h"
#include "tests/support/definition_sources.h"

namespace left_out {
namespace {

namespace fs = std::filesystem;

using Lists = std::map<int, std::vector<std::pair<std::string, std::string>>>;

Lists read_lists() {
    Lists lists;
    std::ifstream in(fs::path(TAVO_SOURCE_DIR) / "tables" / "lists" / "alists.lst");
    const std::regex head(R"(^list (\d+) )");
    const std::regex item(R"re(^\s+item "([^"]*)" "([^"]*)")re");
    std::vector<std::pair<std::string, std::string>>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, head)) {
            current = &lists[std::stoi(m[1])];
        } else if (current != nullptr && std::regex_search(line, m, item)) {
            current->emplace_back(m[1], m[2]);
        }
    }
    return lists;
}

// The default the help writes, as a typed line writes it: the number, or its word in the
// parameter's list. None where the help writes none: what leaving it out takes instead, or a
// value the program makes.
std::optional<std::string> written_default(const Lists& lists, const tavo_test::SourceParam& p) {
    if (p.keys.count("left_out") != 0) return std::nullopt;
    const auto def = p.keys.find("default");
    if (def == p.keys.end() || def->second.find(':') != std::string::npos) return std::nullopt;
    if (p.kind != "int" && p.kind != "double") return std::nullopt;
    const auto list = p.keys.find("list");
    if (list == p.keys.end()) return def->second;
    if (!list->second.starts_with("list:")) return std::nullopt;
    const auto entries = lists.find(std::stoi(list->second.substr(5)));
    if (entries == lists.end()) return std::nullopt;
    for (const auto& [word, value] : entries->second) {
        if (value == def->second) return word;
    }
    return std::nullopt;
}

bool with_default(const tavo_test::SourceParam& p) {
    const auto mode = p.keys.find("mode");
    return mode != p.keys.end() && mode->second != "0";
}

// The commands swept: those of these sources that list or draw and that take a default for
// every argument, by the name they are typed by.
bool swept(const tavo_test::SourceCommand& c) {
    const std::string& name = c.names.front();
    static const std::set<std::string> kWhole = {"evaluation.def", "mtf.def", "paraxial.def",
                                                 "trace.def"};
    // Not listings of the lens as it is: the speed test times the machine.
    static const std::set<std::string> kLeftAlone = {"ray_speed_test"};
    if (kLeftAlone.count(name) != 0) return false;
    if (kWhole.count(c.file) != 0) return true;
    if (c.file == "listings.def") return name.starts_with("list_");
    if (c.file == "tolerancing.def") {
        return name.ends_with("tolerances") || name == "tolerance_table";
    }
    // The plots and the analysis dialogs; the report pages are pages of several plots, each
    // swept here by itself.
    if (c.file == "reports.def") return name.starts_with("plot_") || name.starts_with("select_");
    return false;
}

struct Pair {
    std::string alone;
    std::string written;
    bool plot = false;
};

std::vector<Pair> pairs_of(bool plots) {
    const Lists lists = read_lists();
    std::vector<Pair> out;
    for (const tavo_test::SourceCommand& c : tavo_test::read_definition_sources()) {
        if (c.params.empty() || !swept(c)) continue;
        const bool plot = c.file == "reports.def";
        if (plot != plots) continue;
        bool all = true, any = false;
        std::string written = c.names.front();
        for (const tavo_test::SourceParam& p : c.params) {
            all = all && with_default(p);
            const std::optional<std::string> value = written_default(lists, p);
            any = any || value.has_value();
            written += " " + value.value_or("*");
        }
        if (all && any) out.push_back({c.names.front(), written, plot});
    }
    return out;
}

void expect_alike(bool plots) {
    const std::vector<Pair> pairs = pairs_of(plots);
    ASSERT_GT(pairs.size(), 10u);
    std::vector<tavo_test::TypedLine> typed;
    for (const Pair& p : pairs) {
        typed.push_back({p.written, p.plot});
        typed.push_back({p.alone, p.plot});
    }
    const tavo_test::TripletRun run = tavo_test::run_on_triplet(typed);
    EXPECT_EQ(run.exit_code, 0);
    for (std::size_t j = 0; j < pairs.size(); ++j) {
        const Pair& p = pairs[j];
        SCOPED_TRACE(p.alone + "  against  " + p.written);
        const tavo_test::LineShown& written = run.lines[2 * j];
        const tavo_test::LineShown& alone = run.lines[2 * j + 1];
        EXPECT_EQ(alone.shown, written.shown);
        if (p.plot) {
            EXPECT_TRUE(alone.drawn == written.drawn);
        }
    }
}

TEST(LeftOut, ListingsTypedAloneListWhatTheirHelpsDefaultsList) {
    expect_alike(false);
}

TEST(LeftOut, PlotsTypedAloneDrawWhatTheirHelpsDefaultsDraw) {
    expect_alike(true);
}

}  // namespace
}  // namespace left_out
