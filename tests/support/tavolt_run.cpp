#include "tests/support/tavolt_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

namespace tavo_test {

namespace {

TavoltRun run(const TempTree& tree, const std::string& lines, const std::string& folder,
              int seconds, const std::string& arguments = {}) {
    const auto input = tree.write_file("lines.txt", lines);
    const std::filesystem::path output = tree.base() / "out.txt";
    // A program that never ends by itself (a loop that spins) is stopped, and the test fails
    // on its exit code, rather than hanging until ctest gives up on the whole program.
    const std::string command = folder + "TAVO_UI=console timeout -k 10 " +
                                std::to_string(seconds) + " '" TAVO_INSTALL_DIR "/tavolt' " +
                                arguments + " < '" + input.string() + "' > '" + output.string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Its input ends, so nothing but a program that spins runs that long.
    EXPECT_NE(exit_code, 124) << "the console program did not end within five minutes: stopped";
    return {exit_code, read_file(output)};
}

}  // namespace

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

}  // namespace tavo_test
