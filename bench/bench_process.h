// Programs a benchmark starts as a user's shell would, each in a process of its own: its wall
// time, and its processor time (user and system) and peak memory as the kernel counted them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct ProcessFigures {
    bool ok = false;  // ended by itself with exit code 0
    double seconds = 0.0;
    double cpu_seconds = 0.0;
    double peak_mb = 0.0;
};

// Runs args (args[0] the program's path) with its standard input from the file `input` (none:
// /dev/null), what it writes thrown away, and the variables of `environment` set.
ProcessFigures run_process(const std::vector<std::string>& args, const std::filesystem::path& input,
                           const std::vector<std::pair<std::string, std::string>>& environment);

// A folder of this benchmark program's own under the temporary folder, made, named `name` and
// the process: benchmark programs running side by side (the suite runs its orders so) write no
// file of each other's. It goes at the program's end.
std::filesystem::path own_temp_folder(const std::string& name);

// The installed program in its console user interface on a script of typed lines, with
// `folder` as its data folder (its profile written there); the script is kept there as
// `name`.txt.
ProcessFigures run_console_script(const std::filesystem::path& folder, const std::string& name,
                                  const std::string& script);
