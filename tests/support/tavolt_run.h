// The installed console program run as a user scripts it: typed lines in on its standard input,
// what it shows on standard output and standard error back, in a test's temporary tree.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace tavo_test {

struct TavoltRun {
    int exit_code = -1;  // 128 + the signal's number when a signal ended it (a crash)
    std::string shown;
};

// Runs the installed tavolt with TAVO_UI=console on lines, written to lines.txt in the tree; what
// it shows is kept in out.txt there. A run that does not end by itself within five minutes is
// stopped (exit code 124), which fails a test that expects it to end.
TavoltRun run_tavolt(const TempTree& tree, const std::string& lines);
// The same run with the tree's base folder as the program's working folder (what a command
// writes into the current folder lands there) and a time limit of its own, in seconds.
TavoltRun run_tavolt_in_tree(const TempTree& tree, const std::string& lines, int seconds);
// The same run under the shell's resource limits (limits: "ulimit -v 200000", the address
// space in kilobytes), as a user's shell may set them.
TavoltRun run_tavolt_limited(const TempTree& tree, const std::string& lines,
                             const std::string& limits, int seconds);

// The same run started with arguments on its command line, each one word as the program gets
// it, as a user starts it on a file.
TavoltRun run_tavolt_with_arguments(const TempTree& tree, const std::string& lines,
                                    const std::vector<std::string>& arguments, int seconds);

// The text a run showed between the first `from` and the `to` after it ("(none: from)" when
// `from` is not there), for tests that mark the parts of a run with printed lines.
std::string shown_between(const std::string& shown, const std::string& from, const std::string& to);

// The values the lines after the first `mark` showed, in order ("Value: ..." lines), each
// followed by ";".
std::string values_shown_after(const std::string& shown, const std::string& mark);

// How many times part shows in text (runs that do not overlap).
int times_shown(const std::string& text, const std::string& part);

// One run of the program for many cases: the lines `before`, then each case's lines after a
// printed mark of its own. What each case showed, between its mark and the next, in the order
// of the cases; run, when given, gets the whole run.
std::vector<std::string> shown_by_case(const TempTree& tree, const std::string& before,
                                       const std::vector<std::string>& case_lines,
                                       TavoltRun* run = nullptr);
// The same in two halves, for a run started otherwise: the lines to type (before, each case's
// lines after its mark, then a mark of the end), and what each of cases showed in the run.
std::string lines_marked_by_case(const std::string& before,
                                 const std::vector<std::string>& case_lines);
std::vector<std::string> shown_by_mark(const std::string& shown, std::size_t cases);

// The files below the tree, as paths relative to it, sorted, but for the ones every run of the
// program leaves (the installation, the run's input and output, the profile and the settings).
std::vector<std::string> files_written(const TempTree& tree);

}  // namespace tavo_test
