// Every number of every lens-data keyword, whole numbers as well as the others, at 0, -1 and 1,
// at each end of the range its cell takes, just inside and just outside each end (a whole number
// also at 32767, 32768 and the ends of 32 bits; a number also at long numbers of every digit and
// at random), entered three ways: typed at its surface, in a
// lens block (LEN ... END) and in a lens file that is opened. The keywords and their cells are
// read from the definitions' sources, and each runs on a lens that holds every kind of special
// data, at the surface that holds its kind. Each value either is refused with a message and
// leaves the lens as it was (the lens saved is the lens it came into), or is taken, and then the
// lens saved, opened again and saved again lists the same and gives the same bytes. A command
// that fails says so: a failure without a message is a fault, and so is a value beyond its
// cell's range that is taken. A fault names the way in, the line, and what differed. Each way
// in runs in parts of neighbouring keywords, one session of the program a part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/definition_sources.h"
#include "tests/support/special_data_lens.h"
#include "tests/support/sweep_parts.h"
#include "tests/support/tavolt_run.h"
#include "tests/support/temp_tree.h"

namespace lens_value_table {
namespace {

using tavo_test::SourceCommand;
using tavo_test::SourceParam;

const std::string kLens =
    tavo_test::special_data_lens("Table") + tavo_test::special_data_optimisation();
const int kImageSurface = 12;

struct Value {
    std::string text;
    bool beyond;  // beyond what its cell takes: refused on every way in
};

// The sizes a lens's number takes (0, or from 1e-100 to 1e100), narrower where the keyword's
// value is: a radius below 1e-40 is a plane, a curvature beyond 1e40 its inverse, and a beam
// radius of 1e-39 or less leaves no axial ray at the stop.
struct Sizes {
    std::string low = "1e-100", low_inside = "1.0000001e-100", low_outside = "9.999999e-101";
    std::string high = "1e100", high_inside = "9.999999e99", high_outside = "1.0000001e100";
};

Sizes sizes_of(const std::string& keyword) {
    Sizes r;
    if (keyword == "rd" || keyword == "rdf" || keyword == "rtf") {
        r.low = "1e-40", r.low_inside = "1.0000001e-40", r.low_outside = "9.999999e-41";
    } else if (keyword == "cv" || keyword == "cvf" || keyword == "ctf") {
        r.high = "1e40", r.high_inside = "9.999999e39", r.high_outside = "1.0000001e40";
    } else if (keyword == "ebr") {
        r.low = "1e-39", r.low_inside = "1.0000001e-39", r.low_outside = "9.999999e-40";
    }
    return r;
}

bool has_key(const SourceParam& p, const char* key) {
    return p.keys.count(key) != 0;
}

std::string number_text(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Numbers whose every digit counts, where a file's text and its reader part most easily: whole
// numbers of 15 to 17 digits, 1e15 to 1e17 with and without a fraction, each also negative.
// Each cell takes a few of them in turn (every one comes to many cells), and two doubles drawn
// at random over the cell's sizes, written with all 17 digits: each must come back from its
// file to the bit, which the file saved again giving the same bytes shows.
const char* const kLongNumbers[] = {"123456789012345.0",     "1234567890123456.0",
                                    "12345678901234567.0",   "1e15",
                                    "1.234567890123457e15",  "1e16",
                                    "1.0000000000000002e16", "1e17",
                                    "1.2345678901234567e17", "-1.723329998058221e15",
                                    "-9007199254740993.0"};
constexpr std::size_t kLongNumbersPerCell = 3;

std::vector<std::string> long_number_texts(std::size_t cell, const Sizes& r) {
    std::vector<std::string> texts;
    const std::size_t count = std::size(kLongNumbers);
    for (std::size_t k = 0; k < kLongNumbersPerCell; ++k) {
        texts.push_back(kLongNumbers[(cell * kLongNumbersPerCell + k) % count]);
    }
    std::mt19937_64 draw(0x7a40 + cell);
    const double least = std::log10(std::stod(r.low)), most = std::log10(std::stod(r.high));
    for (int k = 0; k < 2; ++k) {
        const double power = least + (most - least) * std::uniform_real_distribution<>(0, 1)(draw);
        const double mantissa = std::uniform_real_distribution<>(1, 10)(draw);
        const double v = (draw() % 2 == 0 ? 1 : -1) * mantissa * std::pow(10.0, std::floor(power));
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", v);
        texts.push_back(text);
    }
    return texts;
}

std::vector<Value> double_values(const SourceCommand& c, const SourceParam& p, std::size_t cell) {
    const Sizes r = sizes_of(c.names.front());
    std::vector<std::string> texts = {"0", "-1", "1"};
    for (const std::string& t : long_number_texts(cell, r)) texts.push_back(t);
    for (const std::string sign : {"", "-"}) {
        for (const std::string* t :
             {&r.low, &r.low_inside, &r.low_outside, &r.high, &r.high_inside, &r.high_outside}) {
            texts.push_back(sign + *t);
        }
    }
    // A bound of the cell's own: its end, just inside and just outside.
    for (const char* key : {"lower", "upper"}) {
        if (!has_key(p, key)) continue;
        const double end = std::stod(p.keys.at(key));
        const double step = std::max(std::fabs(end), 1.0) * 1e-7;
        const double inward = key[0] == 'l' ? step : -step;
        for (const double v : {end, end + inward, end - inward}) texts.push_back(number_text(v));
    }
    const double least = std::stod(r.low), most = std::stod(r.high);
    std::vector<Value> values;
    std::set<std::string> seen;
    for (const std::string& t : texts) {
        if (!seen.insert(t).second) continue;
        const double v = std::stod(t);
        bool beyond = v != 0.0 && (std::fabs(v) < least || std::fabs(v) > most);
        beyond = beyond || (has_key(p, "lower") && v < std::stod(p.keys.at("lower")));
        beyond = beyond || (has_key(p, "upper") && v > std::stod(p.keys.at("upper")));
        values.push_back({t, beyond});
    }
    return values;
}

// A whole number (int) or a character's code (char, 0 to 255) is probed at the ends of the words
// of its list where it has one, else of its bounds, a surface at the ends of the lens (0 to its
// image surface), else at the ends of its type; it is beyond at a number outside its bounds or
// its type (the words of a list name values, not a range: a switch takes 0 besides its word).
std::vector<Value> whole_values(const SourceParam& p,
                                const std::map<int, std::vector<tavo_test::SourceListItem>>& lists,
                                int image_surface) {
    const bool character = p.kind == "char";
    long long least = character ? 0 : INT_MIN, most = character ? 255 : INT_MAX;
    if (has_key(p, "lower")) least = std::stoll(p.keys.at("lower"));
    if (has_key(p, "upper")) most = std::stoll(p.keys.at("upper"));
    long long low = least, high = most;
    if (p.name == "surface" || p.name == "first" || p.name == "last") {
        low = 0;
        high = image_surface;
    }
    if (lists.count(p.list_number()) != 0) {
        bool any = false;
        for (const tavo_test::SourceListItem& item : lists.at(p.list_number())) {
            if (!item.numbered) continue;
            low = any ? std::min(low, item.code) : item.code;
            high = any ? std::max(high, item.code) : item.code;
            any = true;
        }
    }
    std::vector<long long> numbers = {0,        -1,       1,     low,   low + 1, low - 1, high,
                                      high - 1, high + 1, 32767, 32768, INT_MAX, INT_MIN};
    if (character) numbers.insert(numbers.end(), {255, 256});
    std::vector<Value> values;
    std::set<long long> seen;
    for (const long long v : numbers) {
        if (seen.insert(v).second) values.push_back({std::to_string(v), v < least || v > most});
    }
    return values;
}

// A keyword's number with the ways it comes in: a plain name typed, in a block and in a file; a
// plain name that a name of context L shadows, typed only; a name of a context in a block and in
// a file.
struct Cell {
    const SourceCommand* command;
    std::size_t param;
    std::vector<std::string> ways;
};

std::vector<Cell> keyword_cells(const std::vector<SourceCommand>& commands) {
    std::vector<Cell> cells;
    for (const SourceCommand& c : commands) {
        // The foreign formats' keywords read other programs' files, not lens files.
        if (!c.lens_data || c.file == "import.def") continue;
        bool shadowed = false;
        for (const SourceCommand& other : commands) {
            shadowed = shadowed || (c.suffix.empty() && other.suffix == "l" &&
                                    other.names.front() == c.names.front());
        }
        std::vector<std::string> ways = {"block", "file"};
        if (shadowed) ways = {"typed"};
        if (c.suffix.empty() && !shadowed) ways = {"typed", "block", "file"};
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            const SourceParam& p = c.params[i];
            // A leading word takes no number: a number there is the next parameter's.
            if (p.leading_word() || p.by_reference()) continue;
            if (p.kind == "double" || p.kind == "int" || p.kind == "char") {
                cells.push_back({&c, i, ways});
            }
        }
    }
    return cells;
}

std::string mark(const std::string& name) {
    return tavo_test::output_mark(name);
}

// The program's output cut at its marks: the text after each ==name== line up to the next mark.
// The output is megabytes: each part is copied out of it once, as one piece.
std::map<std::string, std::string> parts_of(const std::string& shown) {
    std::map<std::string, std::string> parts;
    std::string* current = nullptr;
    std::size_t from = 0;  // where the current part's text begins
    const auto close_part = [&](std::size_t end) {
        if (current != nullptr) current->assign(shown, from, end - from);
    };
    for (std::size_t at = 0; at < shown.size();) {
        std::size_t end = shown.find('\n', at);
        if (end == std::string::npos) end = shown.size();
        const std::string_view line(shown.data() + at, end - at);
        if (line.size() > 4 && line.substr(0, 2) == "==" && line.substr(line.size() - 2) == "==" &&
            line.find(' ') == std::string_view::npos) {
            close_part(at);
            current = &parts[std::string(line.substr(2, line.size() - 4))];
            from = std::min(end + 1, shown.size());
        }
        at = end + 1;
    }
    close_part(shown.size());
    return parts;
}

const std::string& part(const std::map<std::string, std::string>& parts, const std::string& name) {
    static const std::string kNotShown = "(not shown)";
    const auto it = parts.find(name);
    return it == parts.end() ? kNotShown : it->second;
}

// Where two texts part: the first line that differs, as each has it, after the last line before
// it that names a part of the text (a surface of a lens file, a heading of a listing).
std::string first_difference(const std::string& a, const std::string& b) {
    const bool file = a.rfind("// TAVO", 0) == 0;
    std::istringstream x(a), y(b);
    std::string p, q, heading;
    for (int n = 1;; ++n) {
        const bool more_x = static_cast<bool>(std::getline(x, p));
        const bool more_y = static_cast<bool>(std::getline(y, q));
        if (!more_x && !more_y) return "(the same)";
        if (!more_x) p = "(end)";
        if (!more_y) q = "(end)";
        // A file's header holds its sums, which differ wherever its lines do.
        const bool header = n == 1 && p.rfind("// TAVO", 0) == 0 && q.rfind("// TAVO", 0) == 0;
        if (!header && (p != q || !more_x || !more_y)) {
            return "line " + std::to_string(n) + (heading.empty() ? "" : " (" + heading + ")") +
                   ": [" + p + "] then [" + q + "]";
        }
        const bool names_part =
            file ? p.find("// SRF") != std::string::npos
                 : p.size() > 3 && std::isupper(static_cast<unsigned char>(p[0])) != 0 &&
                       std::none_of(p.begin(), p.end(), [](char ch) {
                           return std::islower(static_cast<unsigned char>(ch)) != 0;
                       });
        if (names_part) heading = p;
    }
}

// The first line of text that holds word, with the line after it (a message's reason).
std::string line_with(const std::string& text, const std::string& word) {
    const std::size_t at = text.find(word);
    if (at == std::string::npos) return "";
    const std::size_t from = text.rfind('\n', at);
    const std::size_t start = from == std::string::npos ? 0 : from + 1;
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? end : text.find('\n', end + 1);
    std::string lines = text.substr(start, next == std::string::npos ? next : next - start);
    std::replace(lines.begin(), lines.end(), '\n', ' ');
    return lines;
}

// The lens file text with line added at the end of surface n's lines. A line that steps to the
// next surface itself (SRF) stands in the place of the NXT that would: the file then has the
// surfaces it had. A line that begins a block (LEN, OPE, VAR) stands before the file's own line
// of its word, and one that ends a block (END) in the place of the file's own, the end of the
// lens block.
std::string with_line_at(const std::string& file, int n, const std::string& line,
                         const SourceCommand& c) {
    std::string word = c.names.front();
    for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::size_t own = file.find("\n" + word + " ");
    if (c.keys.count("context") != 0 && own != std::string::npos) {
        const std::size_t at = own + 1;
        const std::size_t end = c.keys.at("context") == "!" ? file.find('\n', at) + 1 : at;
        return file.substr(0, at) + line + "\n" + file.substr(end);
    }
    const std::string next = "NXT  // SRF " + std::to_string(n + 1) + "\n";
    std::size_t at = file.find(next);
    if (at == std::string::npos) at = file.find("\nEND ") + 1;
    const bool steps = c.names.front() == "srf";
    const std::size_t after = steps && file.compare(at, next.size(), next) == 0 ? next.size() : 0;
    return file.substr(0, at) + line + "\n" + file.substr(at + after);
}

// Every listing of the lens: its surfaces and special data, the operating conditions with the
// notes, the tolerances, the operands (as texts: their values would trace the lens again) and
// the variables.
const std::string kListing =
    "LEN -1\nlist_special 0 0 0 0\nlist_conditions 0\nlist_conditions 1\nlist_conditions 2\n"
    "list_conditions 3\nlist_conditions 4\nlist_conditions 5\nlist_conditions 6\n"
    "list_conditions 7\ntolerance_table\nelement_tolerances\nope TEXT\nvar LIST\n";

struct Case {
    std::string line;
    bool beyond;
    std::string id;
    std::size_t cell;  // its number among the part's cells
    // A number every digit of which counts (a long or random one): its file holds it, read back
    // to the bit, where its keyword keeps it as typed.
    std::string every_digit;
};

// Keywords that keep another number than the one typed, or keep it in another form: a radius
// or a curvature written as the other, an angle held in radians, a value and its tolerance held
// as a pair, a size held without its sign, a wavelength or a weight out of range replaced with
// a message, a count, a new lens's focal length (the lens computes it), and the indices and
// values they stand beside. Their files give back the number held, which the listings and the
// file saved again show; every other keyword's file holds the number typed.
bool kept_as_typed(const SourceCommand& c) {
    static const std::set<std::string> kNotAsTyped = {
        "rd",  "rdf", "rtf", "ang", "cv",  "cvf", "ctf", "rdx",   "srf",
        "ap",  "apf", "nao", "wv",  "wv_", "ww",  "ww_", "len",   "gla",
        "glf", "tn5", "v",   "o",   "gdt", "gwv", "dth", "elmsf1"};
    return kNotAsTyped.count(c.names.front()) == 0;
}

// Whether a number of the file's text reads back to the double the text given reads to.
bool holds_number(const std::string& file, const std::string& given) {
    const double wanted = std::strtod(given.c_str(), nullptr);
    std::istringstream words(file);
    for (std::string word; words >> word;) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end != word.c_str() && *end == '\0' && v == wanted) return true;
    }
    return false;
}

// Whether a case's line was refused: it failed or said an error; in a file, an error names its
// line, or no line (the set-up at the end of the reading). A later line of a file that fails
// after it refuses nothing of it: the lens is then what the file makes.
bool refused(const std::string& way, const std::string& entering, const std::string& line) {
    const bool error = entering.find("Error") != std::string::npos;
    if (way != "file") return error || entering.find("[rc ") != std::string::npos;
    return error && (entering.find("Error at line") == std::string::npos ||
                     entering.find(":\n  " + line + "\n") != std::string::npos);
}

// What is wrong with a case, or "" when nothing is: refused with a message and the lens as it
// was, or taken and the lens saved, opened and saved again the same.
std::string fault_of(const std::string& way, const Case& c,
                     const std::map<std::string, std::string>& parts,
                     const std::filesystem::path& folder, const std::string& base) {
    const std::string& entering = part(parts, "in" + c.id);
    const bool failed = entering.find("[rc ") != std::string::npos;
    const bool said = entering.find("Error") != std::string::npos ||
                      entering.find("TAVO LT:") != std::string::npos ||
                      entering.find("cancelled") != std::string::npos;
    const std::string a = tavo_test::read_file(folder / ("a" + c.id + ".len"));
    if (failed && !said) return "failed without a message: " + line_with(entering, "[rc ");
    if (refused(way, entering, c.line)) {
        if (a == base) return "";
        return "refused (" + line_with(entering, failed ? "[rc " : "Error") +
               "), yet the lens changed: " + first_difference(base, a);
    }
    if (c.beyond) return "taken without a message, beyond its range";
    const std::string& opening = part(parts, "saved" + c.id);
    if (opening.find("Error") != std::string::npos) {
        return "opens again with an error: " + line_with(opening, "Error");
    }
    const std::string& before = part(parts, "listing" + c.id);
    const std::string& after = part(parts, "opened" + c.id);
    if (before.find("RADIUS DATA") == std::string::npos) return "lists no lens";
    if (after != before) {
        return "lists otherwise when opened again: " + first_difference(before, after);
    }
    const std::string b = tavo_test::read_file(folder / ("b" + c.id + ".len"));
    if (b != a) return "saves otherwise when opened again: " + first_difference(a, b);
    if (!c.every_digit.empty() && !holds_number(a, c.every_digit)) {
        return "its file holds no number that reads back to " + c.every_digit;
    }
    return "";
}

const std::vector<SourceCommand>& commands() {
    return tavo_test::read_definition_sources();
}

// Every keyword's cells, found once a process: each process ctest starts registers the parts of
// all three ways.
const std::vector<Cell>& all_cells() {
    static const std::vector<Cell> kCells = keyword_cells(commands());
    return kCells;
}

// The cells that come in one way, in the order of the definitions.
const std::vector<Cell>& cells_of(const std::string& way) {
    static std::map<std::string, std::vector<Cell>> ways;
    const auto known = ways.find(way);
    if (known != ways.end()) return known->second;
    std::vector<Cell>& cells = ways[way];
    for (const Cell& cell : all_cells()) {
        if (std::find(cell.ways.begin(), cell.ways.end(), way) != cell.ways.end()) {
            cells.push_back(cell);
        }
    }
    return cells;
}

// A part of a way's sweep: one run of the program over its keywords' cells and every value of
// each. The cells of a part are neighbours in the definitions.
constexpr std::size_t kCellsPerPart = 24;

// A cell's class, for the sanitizer build's sample: its kind of number, whether a list names its
// values, whether it has bounds of its own, the block it belongs to, and whether its keyword's
// sizes are narrower than a lens's numbers. Each class runs there on every way in, beside every
// sixteenth cell: the three ways' sweeps were the most of their program's processor time there.
constexpr std::size_t kSampleStride = 16;

std::string cell_class(const Cell& cell) {
    const SourceCommand& c = *cell.command;
    const SourceParam& p = c.params[cell.param];
    const Sizes plain;
    const Sizes own = sizes_of(c.names.front());
    return p.kind + (p.list_number() != 0 ? " listed" : "") +
           (has_key(p, "lower") || has_key(p, "upper") ? " bounded" : "") +
           (c.keys.count("context") != 0 ? " context " + c.keys.at("context") : "") +
           (own.low != plain.low || own.high != plain.high ? " sized" : "");
}

void sweep(const std::string& way, const tavo_test::SweepPart& share) {
    ASSERT_GT(all_cells().size(), 400u);
    const auto lists = tavo_test::read_source_lists();
    const std::vector<Cell> cells =
        tavo_test::rows_of(cells_of(way), share, kSampleStride, cell_class);
    ASSERT_FALSE(cells.empty());

    tavo_test::TempTree tree(tavo_test::memory_temp_folder());
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    const std::filesystem::path base_path = tree.base() / "base.len";
    const std::string folder = "\"" + tree.base().string() + "\"";
    const tavo_test::TavoltRun made = tavo_test::run_tavolt_in_tree(
        tree, kLens + std::string("save_as ") + folder + " base\n", 60);
    ASSERT_EQ(made.exit_code, 0);
    const std::string base_file = tavo_test::read_file(base_path);
    // The lens the cases come into holds what they need: every surface and its special data.
    for (const char* word : {"END  12", "GC   1",  "ELMTTL",     "RDT HLD",        "LME",
                             "NOT ",    "DRW ON",  "RFS",        "PK CV",          "PK TH",
                             "RCO 1",   "AD ",     "GOR ",       "FRN FRESNEL",    "CVX ",
                             "PU ",     "SPL 3",   "PF 1 1 2 3", "GLA \"G2\" 1.5", "PY ",
                             "PFL ",    "VAR NEW", "OPE NEW",    "SNO1",           "ELMDF1"}) {
        ASSERT_NE(base_file.find(word), std::string::npos) << word << "\n" << base_file;
    }

    // While a case's lines run, a command that fails says which code it failed with, so that a
    // failure shows whatever the command said itself (a line of a file that fails is named by
    // the reading).
    const std::string failures_said = "on_error_line \"printf \\\"[rc %d]\\\\n\\\", error_code\"\n";
    std::string lines;
    std::vector<Case> cases;
    for (std::size_t n = 0; n < cells.size(); ++n) {
        const Cell& cell = cells[n];
        const SourceCommand& c = *cell.command;
        const SourceParam& p = c.params[cell.param];
        const int s = tavo_test::special_data_surface(c.symbol());
        const auto place = static_cast<std::size_t>(&cell - cells.data());
        const std::vector<Value> values =
            p.kind == "double" ? double_values(c, p, place) : whole_values(p, lists, kImageSurface);
        std::set<std::string> long_texts;
        if (p.kind == "double" && kept_as_typed(c)) {
            for (const std::string& t : long_number_texts(place, sizes_of(c.names.front()))) {
                long_texts.insert(t);
            }
        }
        for (const Value& v : values) {
            const std::string line = tavo_test::keyword_line(c, cell.param, v.text, "\"Table\"");
            const std::string id = std::to_string(cases.size());
            cases.push_back({line, v.beyond, id, n, long_texts.count(v.text) != 0 ? v.text : ""});
            std::string entered;
            if (way == "file") {
                // Opened over the base: a file refused whole (more surfaces than the lens holds)
                // leaves the base in hand.
                tree.write_file("case" + id + ".len", with_line_at(base_file, s, line, c));
                entered = "open " + folder + " base no\nopen " + folder + " case" + id + " no\n";
            } else {
                // A line that ends the block (END) is the block's end; a line typed that begins
                // one (LEN, OPE, VAR) is followed by its end, as a file has it.
                const bool block = way == "block";
                const bool context = c.keys.count("context") != 0;
                const bool ends = context && c.keys.at("context") == "!";
                entered = "open " + folder + " base no\n" + failures_said + (block ? "LEN\n" : "") +
                          "gto " + std::to_string(s) + "\n" + line + "\n" +
                          ((block && !ends) || (!block && context) ? "END\n" : "") +
                          "on_error_line \"\"\n";
            }
            lines += mark("in" + id) + entered + mark("entered" + id) + "save_as " + folder + " a" +
                     id + "\n";
            // A value beyond the range is refused, and its file is the base's: a value taken
            // fails that already, without the round trip.
            if (v.beyond) continue;
            lines += mark("listing" + id) + kListing + mark("saved" + id) + "open " + folder +
                     " a" + id + " no\n" + mark("opened" + id) + kListing + mark("listed" + id) +
                     "save_as " + folder + " b" + id + "\n";
        }
    }
    lines += mark("done");
    const tavo_test::TavoltRun run = tavo_test::run_tavolt_in_tree(tree, lines, 280);
    EXPECT_EQ(run.exit_code, 0);
    const std::map<std::string, std::string> parts = parts_of(run.shown);
    ASSERT_NE(parts.find("done"), parts.end())
        << run.shown.substr(run.shown.size() > 3000 ? run.shown.size() - 3000 : 0);

    std::vector<std::size_t> taken(cells.size(), 0);
    for (const Case& c : cases) {
        const std::string fault = fault_of(way, c, parts, tree.base(), base_file);
        if (!fault.empty()) ADD_FAILURE() << way << ": " << c.line << " -- " << fault;
        if (!refused(way, part(parts, "in" + c.id), c.line)) ++taken[c.cell];
    }
    // Values are taken (the ends and the values inside them) in many of the part's cells: the
    // sweep is no sweep of refusals alone. (A cell of a list's codes, such as a glass's, may
    // refuse every value it is given here.)
    const std::size_t taking =
        std::count_if(taken.begin(), taken.end(), [](std::size_t t) { return t > 0; });
    EXPECT_GT(3 * taking, cells.size())
        << way << ": " << taking << " of " << cells.size() << " cells take a value";
}

// Each way in is a sweep of its own, cut into parts of neighbouring cells.
class LensValueTyped : public ::testing::TestWithParam<tavo_test::SweepPart> {};
class LensValueInABlock : public ::testing::TestWithParam<tavo_test::SweepPart> {};
class LensValueInAFile : public ::testing::TestWithParam<tavo_test::SweepPart> {};

TEST_P(LensValueTyped, EveryKeywordValueIsRefusedOrSavesAndOpensAsItLists) {
    sweep("typed", GetParam());
}

TEST_P(LensValueInABlock, EveryKeywordValueIsRefusedOrSavesAndOpensAsItLists) {
    sweep("block", GetParam());
}

TEST_P(LensValueInAFile, EveryKeywordValueIsRefusedOrSavesAndOpensAsItLists) {
    sweep("file", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, LensValueTyped,
    ::testing::ValuesIn(tavo_test::sweep_parts(cells_of("typed").size(),
                                               tavo_test::sampled_part_rows(kCellsPerPart))),
    tavo_test::sweep_part_name);
INSTANTIATE_TEST_SUITE_P(
    Keywords, LensValueInABlock,
    ::testing::ValuesIn(tavo_test::sweep_parts(cells_of("block").size(),
                                               tavo_test::sampled_part_rows(kCellsPerPart))),
    tavo_test::sweep_part_name);
INSTANTIATE_TEST_SUITE_P(Keywords, LensValueInAFile,
                         ::testing::ValuesIn(tavo_test::sweep_parts(
                             cells_of("file").size(), tavo_test::sampled_part_rows(kCellsPerPart))),
                         tavo_test::sweep_part_name);

}  // namespace
}  // namespace lens_value_table
