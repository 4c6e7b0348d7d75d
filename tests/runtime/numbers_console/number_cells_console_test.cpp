// Every number cell of every command, given +inf, -inf, a NaN, 3e9 and 1e20 through the console
// program: none crashes it, trips the sanitizers of the sanitizer build or makes it spin, a value
// that is not finite is refused with a message wherever the parameter does not take any number,
// and every refusal says why. The commands and their parameters are read from the definitions'
// own sources, so that a command added there is swept too; the other arguments of a line are
// left out ('*'), as a user leaves them.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/definition_sources.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace number_cells {
namespace {

struct Value {
    const char* typed;  // the command language cannot type an infinity: variables hold them
    bool finite;
};

const Value kValues[] = {
    {"(p)", false}, {"(n)", false}, {"(q)", false}, {"3e9", true}, {"1e20", true}};

// The variables, and a failure shown with its code.
const char kPrologue[] =
    "h = 1e30\np = h*h*h*h*h*h*h*h*h*h*h\nn = -p\nq = p - p\n"
    "on_error_line \"printf \\\"[rc %d]\\\\n\\\", error_code\"\n";

struct Item {
    const tavo_test::SourceCommand* command;
    std::size_t param;
    const Value* value;
    bool must_refuse;  // a value that is not finite reaching a number cell
    std::string line;
};

// halt stops the running lines on purpose: with its format left out it says nothing.
bool stops_silently(const tavo_test::SourceCommand& c) {
    return c.symbol() == "halt";
}

bool is_number(const tavo_test::SourceParam& p) {
    return (p.kind == "int" || p.kind == "double" || p.kind == "any") && !p.by_reference();
}

// A word a parameter does not take as one of its list's words leaves it to its default and is
// read as the next argument: an optional leading word, or an int whose default is a list's.
bool passes_word_on(const tavo_test::SourceParam& p) {
    const auto flags = p.keys.find("flags");
    if (flags != p.keys.end() && (std::stoi(flags->second) & 64) != 0) return true;
    return p.kind == "int" && p.keys.count("list") != 0 && p.keys.count("default") != 0;
}

// Where the value typed for parameter i lands: that parameter, or the first after it that takes
// a word passed on; none when that is a text.
const tavo_test::SourceParam* landing(const tavo_test::SourceCommand& c, std::size_t i) {
    while (i < c.params.size() && passes_word_on(c.params[i])) ++i;
    if (i >= c.params.size() || !is_number(c.params[i])) return nullptr;
    return &c.params[i];
}

std::vector<Item> sweep_items(const std::vector<tavo_test::SourceCommand>& commands) {
    std::vector<Item> items;
    for (const tavo_test::SourceCommand& c : commands) {
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            if (!is_number(c.params[i])) continue;
            const tavo_test::SourceParam* lands = landing(c, i);
            // Another parameter asked for when left out, before it or after it (the line leaves
            // out every one after it): the question, which the next line does not answer,
            // cancels the command before its values are run.
            bool asked_first = false;
            for (std::size_t k = 0; k < c.params.size(); ++k) {
                asked_first = asked_first || (k != i && c.params[k].keys.count("asked") != 0);
            }
            for (const Value& v : kValues) {
                std::string line = c.symbol();
                for (std::size_t k = 0; k < i; ++k) line += " *";
                line += std::string(" ") + v.typed;
                const bool must_refuse = !v.finite && lands != nullptr && !asked_first &&
                                         lands->keys.count("any_number") == 0;
                items.push_back({&c, i, &v, must_refuse, line});
            }
        }
    }
    return items;
}

std::string marker(std::size_t k) {
    return "==[" + std::to_string(k) + "]==";
}

// What the program showed for item k: from its marker to the next marker of any kind.
std::string shown_for(const std::string& shown, std::size_t k) {
    const std::string mark = marker(k) + "\n";
    const std::size_t from = shown.find(mark);
    if (from == std::string::npos) return "(none)";
    const std::size_t begin = from + mark.size();
    const std::size_t end = shown.find("==", begin);
    return shown.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The lines of a text that are not the on-error line's code.
bool says_something(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.rfind("[rc ", 0) != 0) return true;
    }
    return false;
}

// The commands read from the definitions' sources, once a process.
const std::vector<tavo_test::SourceCommand>& all_commands() {
    static const std::vector<tavo_test::SourceCommand> commands =
        tavo_test::read_definition_sources();
    return commands;
}

const std::vector<Item>& all_items() {
    static const std::vector<Item> items = sweep_items(all_commands());
    return items;
}

// A class of row: the value typed, the kind of the parameter, and whether the value must be
// refused there.
std::string item_class(const Item& item) {
    return std::string(item.value->typed) + " " + item.command->params[item.param].kind +
           (item.must_refuse ? " refused" : "");
}

// The items of a part run in one session.
constexpr std::size_t kItemsPerPart = 800;
// The sanitizer build's sample: the first item of every class and every sixth (six and the five
// values have no common divisor, so the sample takes every value in turn).
constexpr std::size_t kSampleStride = 6;

TEST(NumberCellsConsole, TheSweepReadsTheWholeVocabulary) {
    const std::vector<Item>& items = all_items();
    std::size_t swept_commands = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k == 0 || items[k].command != items[k - 1].command) ++swept_commands;
    }
    // The vocabulary's size, so that a sweep that lost its sources fails.
    EXPECT_GT(swept_commands, 500u);
    EXPECT_GT(items.size(), 9000u);
}

class NumberCellsSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(NumberCellsSweep, EveryCellTakesInfinitiesNansAndLargeNumbersWithoutHarm) {
    const std::vector<Item> items =
        tavo_test::rows_of(all_items(), GetParam(), kSampleStride, item_class);
    ASSERT_FALSE(items.empty());

    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::filesystem::path lenses = tavo_test::with_cooke_triplet(tree);
    // Each command starts on the triplet as the file has it: what an accepted value did to the
    // lens before does not carry over.
    const std::string reopen =
        "printf \"==reopen==\\n\"\nopen \"" + lenses.string() + "\" cooke_triplet no\n";

    // The part's commands in one run, with a time limit: a command that spins fails the run's
    // exit code, and its marker names it. The limit ends the run well before the suite's limit
    // of the test (a part is a test of its own in the normal build; the sanitizer build runs its
    // sample inside a program's shard), so that the test can say which command it was.
    const std::size_t last = items.size();
    std::string lines = kPrologue;
    for (std::size_t k = 0; k < last; ++k) {
        if (k == 0 || items[k].command != items[k - 1].command) lines += reopen;
        lines += "printf \"" + marker(k) + "\\n\"\n" + items[k].line + "\n";
    }
    lines += "printf \"" + marker(last) + "\\n\"\n";
    const tavo_test::TavoltRun run =
        tavo_test::run_tavolt_in_tree(tree, lines, tavo_test::sanitizer_build() ? 600 : 200);
    SCOPED_TRACE(items.front().line + " .. " + items.back().line);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.shown.find("runtime error"), std::string::npos) << run.shown;
    EXPECT_EQ(run.shown.find("Sanitizer"), std::string::npos) << run.shown;
    ASSERT_NE(run.shown.find(marker(last) + "\n"), std::string::npos)
        << run.shown.substr(run.shown.size() > 3000 ? run.shown.size() - 3000 : 0);
    std::size_t refusals = 0;
    for (std::size_t k = 0; k < last; ++k) {
        const Item& item = items[k];
        SCOPED_TRACE(item.line);
        const std::string shown = shown_for(run.shown, k);
        if (item.must_refuse) {
            EXPECT_TRUE(shown.find("is not a finite number") != std::string::npos ||
                        shown.find("TAVO LT: Error") != std::string::npos)
                << shown;
        }
        if (shown.find("[rc ") != std::string::npos && !stops_silently(*item.command)) {
            ++refusals;
            EXPECT_TRUE(says_something(shown)) << shown;
        }
    }
    std::cout << "swept " << items.size() << " values; " << refusals
              << " refused by their command\n";
}

INSTANTIATE_TEST_SUITE_P(Commands, NumberCellsSweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             all_items().size(), tavo_test::sampled_part_rows(kItemsPerPart))),
                         tavo_test::sweep_part_name);

}  // namespace
}  // namespace number_cells
