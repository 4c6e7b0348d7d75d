#include "tests/support/tavolt_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/support/session_options.h"
#include "tests/support/sweep_parts.h"

namespace tavo_test {

namespace {

TavoltRun run(const TempTree& tree, const std::string& lines, const std::string& folder,
              int seconds, const std::string& arguments = {}) {
    const auto input = tree.write_file("lines.txt", lines);
    const std::filesystem::path output = tree.base() / "out.txt";
    // A program that never ends by itself (a loop that spins) is stopped, and the test fails
    // on its exit code, rather than hanging until ctest gives up on the whole program.
    const std::string command = folder + session_sanitizer_options() +
                                "TAVO_UI=console timeout -k 10 " + std::to_string(seconds) +
                                " '" TAVO_INSTALL_DIR "/tavolt' " + arguments + " < '" +
                                input.string() + "' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Its input ends, so nothing but a program that spins runs that long.
    EXPECT_NE(exit_code, 124) << "the console program did not end within five minutes: stopped";
    return {exit_code, read_file(output)};
}

}  // namespace

// Where the program carries the sanitizers, a session is short and starts afresh: a small
// quarantine of freed memory still finds a block used after it was freed, where the full one
// only makes the session touch fresh memory it never gives back, and eight frames name where
// a block was taken. Leaks are looked for in the first session a test program starts and in
// every eighth after it, a fixed sample; the test programs themselves look for theirs always.
std::string session_sanitizer_options() {
    const std::string added = session_sanitizer_settings();
    return added.empty() ? added : "ASAN_OPTIONS=\"$ASAN_OPTIONS:" + added + "\" ";
}

std::string session_sanitizer_settings() {
    if (!sanitizer_build()) return {};
    static int sessions = 0;
    const bool leaks = sessions++ % 8 == 0;
    return std::string("quarantine_size_mb=16:malloc_context_size=8:") +
           (leaks ? "detect_leaks=1" : "detect_leaks=0");
}

TavoltRun run_tavolt(const TempTree& tree, const std::string& lines) {
    return run(tree, lines, "", 300);
}

TavoltRun run_tavolt_in_tree(const TempTree& tree, const std::string& lines, int seconds) {
    return run(tree, lines, "cd '" + tree.base().string() + "' && ", seconds);
}

TavoltRun run_tavolt_limited(const TempTree& tree, const std::string& lines,
                             const std::string& limits, int seconds) {
    return run(tree, lines, "cd '" + tree.base().string() + "' && " + limits + " && ", seconds);
}

TavoltRun run_tavolt_with_arguments(const TempTree& tree, const std::string& lines,
                                    const std::string& arguments, int seconds) {
    return run(tree, lines, "cd '" + tree.base().string() + "' && ", seconds, arguments);
}

std::string shown_between(const std::string& shown, const std::string& from,
                          const std::string& to) {
    const std::size_t a = shown.find(from);
    if (a == std::string::npos) return "(none: " + from + ")";
    const std::size_t b = shown.find(to, a + from.size());
    return shown.substr(a + from.size(),
                        b == std::string::npos ? std::string::npos : b - a - from.size());
}

std::string values_shown_after(const std::string& shown, const std::string& mark) {
    const std::size_t at = shown.find(mark);
    if (at == std::string::npos) return {};
    std::string out;
    for (std::size_t p = shown.find("Value: ", at); p != std::string::npos;
         p = shown.find("Value: ", p + 1)) {
        const std::size_t end = shown.find('\n', p);
        out += shown.substr(p + 7, end - p - 7) + ";";
    }
    return out;
}

int times_shown(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

namespace {

std::string case_mark(std::size_t k) {
    return "w_case " + std::to_string(k);
}

}  // namespace

std::string lines_marked_by_case(const std::string& before,
                                 const std::vector<std::string>& case_lines) {
    std::string typed = before;
    for (std::size_t k = 0; k < case_lines.size(); ++k)
        typed += "print \"" + case_mark(k) + "\"\n" + case_lines[k];
    return typed + "print \"w_case end\"\n";
}

std::vector<std::string> shown_by_mark(const std::string& shown, std::size_t cases) {
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < cases; ++k) {
        parts.push_back(shown_between(shown, case_mark(k) + "\n",
                                      k + 1 < cases ? case_mark(k + 1) + "\n" : "w_case end\n"));
    }
    return parts;
}

std::vector<std::string> shown_by_case(const TempTree& tree, const std::string& before,
                                       const std::vector<std::string>& case_lines, TavoltRun* run) {
    const TavoltRun done = run_tavolt(tree, lines_marked_by_case(before, case_lines));
    EXPECT_EQ(done.exit_code, 0);
    if (run != nullptr) *run = done;
    return shown_by_mark(done.shown, case_lines.size());
}

std::vector<std::string> files_written(const TempTree& tree) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree.base())) {
        const std::string below = fs::relative(e.path(), tree.base()).string();
        if (e.is_directory() || below.rfind("root/", 0) == 0 || below == "lines.txt" ||
            below == "out.txt" || below == "profile.ini" || below == "data/tavo.ini") {
            continue;
        }
        files.push_back(below);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace tavo_test
