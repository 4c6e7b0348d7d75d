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
};

struct SourceCommand {
    int number = 0;
    std::vector<std::string> names;  // the name and its aliases
    std::string file;                // the source it stands in ("entry.def")
    std::string suffix;              // the context letter of a suffixed name, lower case
    bool lens_data = false;
    int handler = 0;  // the handler slot (plain=)
    std::vector<SourceParam> params;
    // The name a line anywhere calls it by: "th_l" for th of context L.
    std::string symbol() const;
};

// Every command of the sources, in their order.
std::vector<SourceCommand> read_definition_sources();

}  // namespace tavo_test
