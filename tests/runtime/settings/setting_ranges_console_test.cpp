// Every number setting of the tables' ranges list, at each end of its range, just beyond each
// end, at 0, -1 and 2147483647, set by its number, by its name and at its question in the
// console program, and held by the settings file the program starts with: a value inside the
// range is taken (a capacity at the next start), one beyond it is refused with the range and
// the setting keeps its value (at its question the empty answer after the refusal keeps it
// without a failure); a settings file holding one beyond starts the program with the
// setting's default and says which setting it put back, with the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/settings.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace setting_ranges_console {
namespace {

struct Range {
    int id;
    std::string name;
    double low;
    double high;
};

// The items of one list of the tables' lists source, first and second texts, in order.
std::vector<std::pair<std::string, std::string>> list_items(const std::string& list_name) {
    std::ifstream in(std::string(TAVO_SOURCE_DIR) + "/tables/lists/alists.lst");
    std::vector<std::pair<std::string, std::string>> items;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word, number, name;
        words >> word;
        if (word == "list") {
            words >> number >> name;
            inside = name == list_name;
        } else if (word == "end") {
            inside = false;
        } else if (inside && word == "item") {
            const std::size_t a = line.find('"');
            const std::size_t b = line.find('"', a + 1);
            const std::size_t c = line.find('"', b + 1);
            const std::size_t d = line.find('"', c + 1);
            items.emplace_back(line.substr(a + 1, b - a - 1), line.substr(c + 1, d - c - 1));
        }
    }
    return items;
}

const std::vector<Range>& ranges() {
    static const std::vector<Range> kRanges = [] {
        std::map<std::string, int> ids;
        const auto names = list_items("setting_names");
        for (std::size_t k = 0; k < names.size(); ++k) ids[names[k].first] = static_cast<int>(k);
        std::vector<Range> r;
        for (const auto& [name, range] : list_items("setting_ranges")) {
            double low = 0, high = 0;
            std::istringstream(range) >> low >> high;
            r.push_back({ids.at(name), name, low, high});
        }
        return r;
    }();
    return kRanges;
}

std::string number_text(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

struct Row {
    Range range;
    std::string value;
    bool beyond;
    std::string way;  // "number", "name", "question" or "file"
};

bool whole(const Range& r) {
    return setting_def(r.id)->type == kSettingInt;
}

// The values of a setting: its ends, just beyond each, 0, -1 and 2147483647, and for a whole
// number one with a fraction inside its range (refused, not cut to a whole number). A whole
// number a command line cannot carry (beyond 32 bits) is left out.
std::vector<std::pair<std::string, bool>> values_of(const Range& r) {
    std::vector<double> values;
    if (whole(r)) {
        values = {r.low, r.high, r.low - 1, r.high + 1, r.low + 0.5};
    } else {
        const double below = std::max(std::fabs(r.low), 1.0) * 1e-7;
        const double above = std::max(std::fabs(r.high), 1.0) * 1e-7;
        values = {r.low, r.high, r.low - below, r.high + above};
    }
    values.insert(values.end(), {0, -1, 2147483647});
    std::vector<std::pair<std::string, bool>> out;
    std::set<std::string> seen;
    for (const double v : values) {
        if (whole(r) && std::fabs(v) > 2147483647) continue;
        // A number beyond 32 bits is typed with its point: without, it is no number a command
        // line reads.
        std::string text = number_text(v);
        if (!whole(r) && text.find_first_of(".e") == std::string::npos) text += ".0";
        const bool refused = v < r.low || v > r.high || (whole(r) && std::trunc(v) != v);
        if (seen.insert(text).second) out.emplace_back(text, refused);
    }
    return out;
}

// The settings the file holds no key of: fixed at every start, or kept for the run.
bool in_file(const Range& r) {
    return r.id != kSetOperandCapacity && r.id != kSetSurfaceLimit && r.id != kSetSpareInt &&
           r.id != kSetProgramLevel;
}

const std::vector<Row>& rows(bool file) {
    static const auto make = [](bool from_file) {
        std::vector<Row> all;
        for (const Range& r : ranges()) {
            // A file may hold a text that is no number at all: put back as one beyond.
            if (from_file && in_file(r)) all.push_back({r, "many", true, "file"});
            for (const auto& [value, beyond] : values_of(r)) {
                if (from_file) {
                    if (in_file(r)) all.push_back({r, value, beyond, "file"});
                    continue;
                }
                for (const char* way : {"number", "name", "question"}) {
                    all.push_back({r, value, beyond, way});
                }
            }
        }
        return all;
    };
    static const std::vector<Row> kTyped = make(false), kFile = make(true);
    return file ? kFile : kTyped;
}

// The index of the element a row sets, as the set and show lines give it ("" for a scalar).
std::string index_of(const Range& r) {
    const SettingDef& d = *setting_def(r.id);
    if (d.dim2 != 0) return " 2 3";
    if (d.dim1 != 0) return " 1";
    return "";
}

// The value a show_setting line showed ("Max wavelengths = 10"), or NaN.
double shown_value(const std::string& text) {
    const std::size_t at = text.find(" = ");
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + 3, nullptr);
}

bool same(double a, double b) {
    return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

std::string range_said(const Range& r) {
    return (whole(r) ? "takes a whole number from " : "takes a number from ") + number_text(r.low) +
           " to " + number_text(r.high);
}

std::string mark(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

// What is wrong with a row, "" when nothing is: `said` what the setting line showed, `before`
// and `after` the values shown around it.
std::string fault_of(const Row& row, const std::string& said, double before, double after) {
    const double v = std::strtod(row.value.c_str(), nullptr);
    if (row.beyond) {
        if (said.find(range_said(row.range)) == std::string::npos)
            return "refused without its range";
        if (!same(after, before)) return "refused, yet the setting changed";
        // The empty answer after the refusal takes the value offered, not the one refused.
        if (row.way == "question" && said.find("Error in the call") != std::string::npos)
            return "the empty answer after the refusal failed";
        return "";
    }
    if (said.find(" takes a ") != std::string::npos) return "refused inside its range";
    // A value inside the range serves: the store is made for it.
    if (said.find("cannot hold") != std::string::npos) return "inside its range, yet not held";
    // A capacity taken for the next start: the setting as it was.
    if (said.find("next start") != std::string::npos) {
        return same(after, before) ? "" : "changed, though said to change at the next start";
    }
    return same(after, v) ? "" : "taken without a word, yet shows " + number_text(after);
}

class TypedSettingSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(TypedSettingSweep, AValueBeyondItsRangeIsRefusedWithTheRangeByNumberByNameAndAtItsQuestion) {
    const std::vector<Row> part = tavo_test::rows_of(rows(false), GetParam());
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string lines;
    for (std::size_t k = 0; k < part.size(); ++k) {
        const Row& row = part[k];
        const std::string id = std::to_string(k);
        const std::string index = index_of(row.range);
        const std::string show = "show_setting " + row.range.name + index + "\n";
        std::string set;
        if (row.way == "number") {
            set = "set_setting " + std::to_string(row.range.id) + index + " " + row.value + "\n";
        } else if (row.way == "name") {
            set = "set_setting " + row.range.name + index + " " + row.value + "\n";
        } else {
            // The index answered, then the value; a value refused is asked again, and the
            // empty answer after it keeps the setting's own.
            std::string answers;
            std::istringstream parts(index);
            for (std::string part_index; parts >> part_index;) answers += part_index + "\n";
            set =
                "set_setting " + std::to_string(row.range.id) + "\n" + answers + row.value + "\n\n";
        }
        lines += mark("before" + id) + show + mark("set" + id) + set + mark("after" + id) + show;
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 90);
    ASSERT_NE(run.shown.find("==done=="), std::string::npos) << run.shown;
    for (std::size_t k = 0; k < part.size(); ++k) {
        const Row& row = part[k];
        const std::string id = std::to_string(k);
        const std::string before =
            tavo_test::shown_between(run.shown, "==before" + id + "==", "==set");
        const std::string said =
            tavo_test::shown_between(run.shown, "==set" + id + "==", "==after");
        const std::string after = tavo_test::shown_between(run.shown, "==after" + id + "==", "==");
        const std::string fault = fault_of(row, said, shown_value(before), shown_value(after));
        if (!fault.empty()) {
            ADD_FAILURE() << row.way << ": " << row.range.name << " " << row.value << " -- "
                          << fault << "\n"
                          << said << after;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, TypedSettingSweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(rows(false).size(), 90)),
                         tavo_test::sweep_part_name);

// The key lines of a settings file that give a row's value to its setting, in every section (the
// reader looks in the setting's own).
std::string file_of(const Row& row) {
    const SettingDef& d = *setting_def(row.range.id);
    std::string line = row.range.name;
    if (row.range.id == kSetWindowGeometry) {
        line += "_2=0 0 0 " + row.value;
    } else if (d.dim1 != 0 && row.range.id != kSetGraphicsPenSequence) {
        line += "_1=" + row.value;
    } else {
        line += "=" + row.value;
    }
    std::string text;
    for (const char* section : {"Graphics", "Lens", "Optimization", "Program"}) {
        text += "[" + std::string(section) + "]\n" + line + "\n";
    }
    return text;
}

std::string file_index_of(const Range& r) {
    if (r.id == kSetWindowGeometry) return " 2 3";
    if (r.id == kSetGraphicsPenSequence) return " 0";
    return index_of(r);
}

class SettingsFileSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(SettingsFileSweep, AFileValueBeyondItsRangeStartsWithTheDefaultAndSaysWhichItPutBack) {
    const std::vector<Row> part = tavo_test::rows_of(rows(true), GetParam());
    const auto show_of = [](const Row& row) {
        return "show_setting " + row.range.name + file_index_of(row.range) + "\n";
    };
    // Each setting as a start without a settings file gives it: one such start shows them all.
    std::vector<double> fallbacks;
    {
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        std::string lines;
        for (std::size_t k = 0; k < part.size(); ++k) {
            lines += mark("shown" + std::to_string(k)) + show_of(part[k]);
        }
        const tavo_test::TavoltRun plain = tavo_test::run_tavolt_in_tree(tree, lines, 60);
        for (std::size_t k = 0; k < part.size(); ++k) {
            fallbacks.push_back(shown_value(tavo_test::shown_between(
                plain.shown, "==shown" + std::to_string(k) + "==", "\n\n")));
        }
    }
    for (std::size_t k = 0; k < part.size(); ++k) {
        const Row& row = part[k];
        SCOPED_TRACE(row.range.name + " " + row.value);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        tree.write_file("data/tavo.ini", file_of(row));
        const tavo_test::TavoltRun run =
            tavo_test::run_tavolt_in_tree(tree, mark("shown") + show_of(row), 30);
        const double shown = shown_value(tavo_test::shown_between(run.shown, "==shown==", "\n\n"));
        const double fallback = fallbacks[k];
        // A number beyond the range is named with its range; a text that is no number (or no
        // whole number, for a whole-number setting) as the file gives it, with the range.
        const double v = std::strtod(row.value.c_str(), nullptr);
        const bool number = row.value != "many" && (!whole(row.range) || std::trunc(v) == v);
        const std::string range = number_text(row.range.low) + " to " + number_text(row.range.high);
        const std::string kind = whole(row.range) ? "whole number" : "number";
        const std::string put_back = number ? "outside its range " + range
                                            : row.value + "\", which is no " + kind +
                                                  ": it takes a " + kind + " from " + range;
        if (row.beyond) {
            EXPECT_EQ(run.exit_code, 0) << run.shown;
            EXPECT_EQ(tavo_test::times_shown(run.shown, put_back), 1) << run.shown;
            EXPECT_NE(run.shown.find("gives " + row.range.name), std::string::npos) << run.shown;
            EXPECT_TRUE(same(shown, fallback)) << run.shown;
            continue;
        }
        EXPECT_EQ(run.shown.find("outside its range"), std::string::npos) << run.shown;
        EXPECT_EQ(run.exit_code, 0) << run.shown;
        EXPECT_TRUE(same(shown, std::strtod(row.value.c_str(), nullptr))) << run.shown;
    }
}

// The tester's counts: the range the refusal states is the one the store serves, and a file
// holding a count beyond it starts the program with the default, said once, not at every start.
TEST(SpotRayBound, TheStatedRangeServesAndAFileCountBeyondItIsPutBackOnce) {
    const auto at = std::find_if(ranges().begin(), ranges().end(),
                                 [](const Range& r) { return r.id == kSetMaxSpdRays; });
    ASSERT_NE(at, ranges().end());
    const Range& r = *at;
    const std::string high = number_text(r.high);
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    tree.write_file("data/tavo.ini", "[Program]\nMax_spd_rays=1073741824\n");
    const std::string show = "show_setting Max_spd_rays\n";
    const tavo_test::TavoltRun first = tavo_test::run_tavolt_in_tree(
        tree,
        mark("start") + show + mark("zero") + "set_setting 10 0\n" + mark("big") +
            "set_setting 10 1073741823\n" + mark("mid") + "set_setting 10 536870912\n" +
            mark("high") + "set_setting 10 " + high + "\n" + mark("after") + show + mark("back") +
            "set_setting 10 10000\n" + mark("done"),
        90);
    ASSERT_NE(first.shown.find("==done=="), std::string::npos) << first.shown;
    EXPECT_EQ(first.exit_code, 0) << first.shown;
    EXPECT_EQ(tavo_test::times_shown(first.shown, "gives Max_spd_rays the value 1073741824"), 1)
        << first.shown;
    EXPECT_EQ(shown_value(tavo_test::shown_between(first.shown, "==start==", "==")), 10000);
    for (const char* refused : {"zero", "big", "mid"}) {
        SCOPED_TRACE(refused);
        const std::string said =
            tavo_test::shown_between(first.shown, "==" + std::string(refused) + "==", "==");
        EXPECT_NE(said.find(range_said(r)), std::string::npos) << said;
    }
    const std::string said_high = tavo_test::shown_between(first.shown, "==high==", "==");
    EXPECT_EQ(said_high.find("cannot hold"), std::string::npos) << said_high;
    EXPECT_TRUE(same(shown_value(tavo_test::shown_between(first.shown, "==after==", "==")), r.high))
        << first.shown;
    // The file now holds a count that serves: the next start says nothing of it.
    const tavo_test::TavoltRun second =
        tavo_test::run_tavolt_in_tree(tree, mark("start") + show + mark("done"), 30);
    EXPECT_EQ(second.exit_code, 0) << second.shown;
    EXPECT_EQ(second.shown.find("Max_spd_rays the value"), std::string::npos) << second.shown;
    EXPECT_EQ(shown_value(tavo_test::shown_between(second.shown, "==start==", "==")), 10000);
}

// An on/off setting of the file is On or Off in any case: any other text starts the program
// with the setting's default, said once with the key, the text found and the value used, and the
// file keeps its other lines.
TEST(SettingsFileFlags, ATextNeitherOnNorOffStartsWithTheDefaultAndSaysSo) {
    const struct {
        const char* key;
        const char* value;
        const char* shown;  // show_setting's line
        const char* used;   // the default said, null: taken without a word
        // The text as the message names it, when not the value in double quotes.
        const char* said_as = nullptr;
    } cases[] = {
        {"Graphics_axes", "banana", "Graphics axes = On", "On"},
        {"Graphics_labels", "oFf", "Graphics labels = Off", nullptr},
        {"Print_zero", "1", "Print zero = Off", "Off"},
        {"Show_toolbar", "Of", "Show toolbar = On", "On"},
        {"Qr_mtf", "ON", "Qr mtf = On", nullptr},
        // A text in quotes is no On or Off either, and is named with its quotes, once.
        {"Output_echo", "\"Off\"", "Output echo = Off", "Off", "'\"Off\"'"},
        {"Graphics_white_bkgnd", "a\"b'c", "Graphics white bkgnd = On", "On", "\"a\\\"b'c\""},
        // An empty value is a key left out: the default, without a word.
        {"Show_menubar", "", "Show menubar = On", nullptr},
    };
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    std::string file = "; the user's own note\n";
    std::string lines;
    for (const auto& c : cases) {
        file += "[Graphics]\n" + std::string(c.key) + "=" + c.value + "\n[Program]\n" + c.key +
                "=" + c.value + "\n[Lens]\n" + c.key + "=" + c.value + "\n";
        lines += "show_setting " + std::string(c.key) + "\n";
    }
    tree.write_file("data/tavo.ini", file);
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 30);
    EXPECT_EQ(run.exit_code, 0) << run.shown;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_NE(run.shown.find(c.shown), std::string::npos) << run.shown;
        const std::string named = c.said_as ? c.said_as : "\"" + std::string(c.value) + "\"";
        const std::string said = "gives " + std::string(c.key) + " " + named +
                                 ", which is neither On nor Off: the program starts with ";
        EXPECT_EQ(tavo_test::times_shown(run.shown, said + (c.used ? c.used : "")),
                  c.used != nullptr ? 1 : 0)
            << run.shown;
        if (c.used == nullptr) {
            EXPECT_EQ(run.shown.find("gives " + std::string(c.key)), std::string::npos)
                << run.shown;
        }
    }
    const std::string kept = tavo_test::read_file(tree.data() / "tavo.ini");
    EXPECT_NE(kept.find("; the user's own note"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Graphics_axes=On"), std::string::npos) << kept;
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsFileSweep,
                         ::testing::ValuesIn(tavo_test::sweep_parts(rows(true).size(), 16)),
                         tavo_test::sweep_part_name);

}  // namespace
}  // namespace setting_ranges_console
