/*
 * Reads the command definitions under tables/definitions and the word lists of
 * tables/lists/alists.lst into plain structs that sweeping tests walk. Each definition file is
 * scanned line by line: a "command" line opens a command, indented "  param" lines after it add
 * its parameters, and other unindented lines close it. Trailing key=value words become maps that
 * the accessors decode. Both readers parse once per process into function-local statics, so
 * callers can keep the references they return.
 */
#include "tests/support/definition_sources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavo_test {
namespace fs = std::filesystem;

namespace {

// Splits on whitespace, so a blank line gives no words.
std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// "key=value" words into keys; bare words are keys with an empty value.
std::map<std::string, std::string> keys_of(const std::vector<std::string>& words,
                                           std::size_t from) {
    // Uses the words from index from onward; a repeated key keeps its last value, and "a=b=c"
    // gives key "a" with value "b=c" because only the first '=' splits.
    std::map<std::string, std::string> keys;
    for (std::size_t k = from; k < words.size(); ++k) {
        const std::size_t eq = words[k].find('=');
        if (eq == std::string::npos) {
            keys[words[k]] = "";
        } else {
            keys[words[k].substr(0, eq)] = words[k].substr(eq + 1);
        }
    }
    return keys;
}

}  // namespace

bool SourceParam::by_reference() const {
    const auto flags = keys.find("flags");
    // flags is a decimal bit set, so "flags=68" makes both this and leading_word true; std::stoi
    // throws on a value that is not a number.
    return flags != keys.end() && (std::stoi(flags->second) & 4) != 0;
}

bool SourceParam::leading_word() const {
    const auto flags = keys.find("flags");
    return flags != keys.end() && (std::stoi(flags->second) & 64) != 0;
}

int SourceParam::list_number() const {
    const auto list = keys.find("list");
    const std::string prefix = "list:";
    // Only a value starting with "list:" counts: "list=list:12" gives 12, and anything else gives
    // -1.
    if (list == keys.end() || list->second.rfind(prefix, 0) != 0) return -1;
    return std::stoi(list->second.substr(prefix.size()));
}

std::string SourceCommand::symbol() const {
    // A command line always yields at least one name, so front() is safe to read; "th" with suffix
    // "l" gives "th_l".
    return suffix.empty() ? names.front() : names.front() + "_" + suffix;
}

namespace {

std::vector<SourceCommand> parse_definition_sources() {
    std::vector<fs::path> files;
    for (const auto& entry :
         fs::directory_iterator(fs::path(TAVO_SOURCE_DIR) / "tables" / "definitions")) {
        if (entry.path().extension() == ".def") files.push_back(entry.path());
    }
    // Sorting fixes the command order across files, whatever order the directory iteration
    // returns.
    std::sort(files.begin(), files.end());
    std::vector<SourceCommand> out;
    for (const fs::path& file : files) {
        std::ifstream in(file);
        bool lens_data = false;
        bool in_command = false;
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> w = words_of(line);
            // A "lens_data on" line marks every later command of the same file; the flag starts
            // false again for each file.
            if (line.rfind("lens_data ", 0) == 0 && w.size() == 2) {
                lens_data = w[1] == "on";
            } else if (line.rfind("command ", 0) == 0 && w.size() >= 3) {
                SourceCommand c;
                c.number = std::stoi(w[1]);
                std::istringstream names(w[2]);
                for (std::string n; std::getline(names, n, ',');) c.names.push_back(n);
                c.file = file.filename().string();
                const auto keys = keys_of(w, 3);
                if (const auto s = keys.find("suffix"); s != keys.end() && !s->second.empty()) {
                    // Keeps only the first letter, lower-cased: "suffix=Lens" gives "l".
                    c.suffix = std::string(1, static_cast<char>(std::tolower(s->second[0])));
                }
                c.lens_data = lens_data || keys.count("lens_data") != 0;
                c.keys = keys;
                // Without plain= the handler stays 0.
                if (const auto h = keys.find("plain"); h != keys.end()) {
                    c.handler = std::stoi(h->second);
                }
                out.push_back(c);
                in_command = true;
            } else if (line.rfind("  param ", 0) == 0 && w.size() >= 3 && in_command) {
                out.back().params.push_back({w[1], w[2], keys_of(w, 3)});
            } else if (!line.empty() && line[0] != ' ') {
                in_command = false;
            }
        }
    }
    return out;
}

}  // namespace

// The sources do not change while a test program runs, and the sweeps read them as they
// register their parts, in every process ctest starts for one test: they are read once.
const std::vector<SourceCommand>& read_definition_sources() {
    static const std::vector<SourceCommand> commands = parse_definition_sources();
    return commands;
}

namespace {

std::map<int, std::vector<SourceListItem>> parse_source_lists() {
    std::ifstream in(fs::path(TAVO_SOURCE_DIR) / "tables" / "lists" / "alists.lst");
    std::map<int, std::vector<SourceListItem>> lists;
    std::vector<SourceListItem>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = words_of(line);
        // A repeated list number appends to the same vector; the pointer stays valid because
        // inserting into a std::map does not move existing elements.
        if (line.rfind("list ", 0) == 0 && w.size() >= 3) {
            current = &lists[std::stoi(w[1])];
            continue;
        }
        // Items outside any list, and lines after "end", are skipped.
        if (line.rfind("end", 0) == 0) current = nullptr;
        if (current == nullptr || w.empty() || w[0] != "item") continue;
        // item "word" "value": the two quoted texts.
        std::vector<std::string> quoted;
        // Only the first two quoted texts are taken; an item with fewer is dropped.
        for (std::size_t at = line.find('"'); at != std::string::npos && quoted.size() < 2;) {
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string::npos) break;
            quoted.push_back(line.substr(at + 1, close - at - 1));
            at = line.find('"', close + 1);
        }
        if (quoted.size() < 2) continue;
        SourceListItem item;
        item.word = quoted[0];
        std::string value = quoted[1];
        while (value.size() >= 4 && value.compare(0, 2, "\\x") == 0) value.erase(0, 4);
        char* end = nullptr;
        item.code = std::strtoll(value.c_str(), &end, 10);
        // Numbered only when the whole remainder is a decimal: "*.dat" leaves code 0 and numbered
        // false, and so does an empty value.
        item.numbered = !value.empty() && end != nullptr && *end == '\0';
        current->push_back(item);
    }
    return lists;
}

}  // namespace

const std::map<int, std::vector<SourceListItem>>& read_source_lists() {
    static const std::map<int, std::vector<SourceListItem>> lists = parse_source_lists();
    return lists;
}

}  // namespace tavo_test
