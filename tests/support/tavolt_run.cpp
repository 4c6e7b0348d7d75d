#include "tests/support/tavolt_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

namespace tavo_test {

namespace {

TavoltRun run(const TempTree& tree, const std::string& lines, const std::string& folder,
              int seconds) {
    const auto input = tree.write_file("lines.txt", lines);
    const std::filesystem::path output = tree.base() / "out.txt";
    // A program that never ends by itself (a loop that spins) is stopped, and the test fails
    // on its exit code, rather than hanging until ctest gives up on the whole program.
    const std::string command = folder + "TAVO_UI=console timeout -k 10 " +
                                std::to_string(seconds) + " '" TAVO_INSTALL_DIR "/tavolt' < '" +
                                input.string() + "' > '" + output.string() + "' 2>&1";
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

}  // namespace tavo_test
