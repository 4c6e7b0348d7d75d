// The command vocabulary as the definitions' text sources write it (tables/definitions/*.def),
// for tests that sweep every command or parameter: a command added there is swept too.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tavo_test {

struct SourceParam {
    std::string name;
    std::string kind;                         // int, double, char, text, plain_text, any
    std::map<std::string, std::string> keys;  // default=, list=, flags=, ...
    // A variable passed by name (flags 4): its cell is the command's to fill.
    bool by_reference() const;
    // The list of its words (list=list:n): n, or -1 when it has none.
    int list_number() const;
    // An optional leading word of its list (flags 64): a number in its place is the next
    // parameter's.
    bool leading_word() const;
};

struct SourceCommand {
    int number = 0;
    std::vector<std::string> names;  // the name and its aliases
    std::string file;                // the source it stands in ("entry.def")
    std::string suffix;              // the context letter of a suffixed name, lower case
    bool lens_data = false;
    std::map<std::string, std::string> keys;  // plain=, context=, ...
    int handler = 0;                          // the handler slot (plain=)
    std::vector<SourceParam> params;
    // The name a line anywhere calls it by: "th_l" for th of context L.
    std::string symbol() const;
};

// Every command of the sources, in their order (read once in a process).
const std::vector<SourceCommand>& read_definition_sources();

// One word of a list and the whole number it stands for; a value that marks the arguments its
// word leaves out ("\x01\x02" before the number) stands for the number after the marks, and one
// that is no whole number (a file pattern, a command text) for none.
struct SourceListItem {
    std::string word;
    bool numbered = false;
    long long code = 0;
};

// The lists of the lists' source (tables/lists/alists.lst) by number, their words in order (read
// once in a process).
const std::map<int, std::vector<SourceListItem>>& read_source_lists();

}  // namespace tavo_test
