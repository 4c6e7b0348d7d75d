// The console program carries no graphical toolkit: the built tavolt needs none of its libraries
// and a running console session maps none, while the graphical backend lives in a module beside
// it that a graphical start opens. A graphical start whose module cannot be loaded says which
// module and why, and ends there.
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend_module.h"
#include "tests/support/session_options.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Libraries of the graphical toolkit and of what it draws with (X, OpenGL, fonts).
const char* const kGuiLibraries[] = {
    "libQt",     "libX11",       "libxcb",        "libGL",       "libEGL",
    "libOpenGL", "libxkbcommon", "libfontconfig", "libfreetype", platform::kQtBackendModule};

std::vector<std::string> gui_libraries_in(const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const std::string& name : names) {
        for (const char* gui : kGuiLibraries) {
            if (name.find(gui) != std::string::npos) found.push_back(name);
        }
    }
    return found;
}

// The libraries a file's dynamic section asks for (its NEEDED entries), as readelf lists them.
std::vector<std::string> needed_libraries(const fs::path& file) {
    std::vector<std::string> needed;
    const std::string command = "readelf -d --wide '" + file.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return needed;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text = line;
        if (text.find("(NEEDED)") == std::string::npos) continue;
        const std::size_t open = text.find('[');
        const std::size_t close = text.find(']', open);
        if (open != std::string::npos && close != std::string::npos) {
            needed.push_back(text.substr(open + 1, close - open - 1));
        }
    }
    ::pclose(pipe);
    return needed;
}

TEST(ConsoleLibraries, TheProgramNeedsNoGuiLibraryItsBackendModuleDoes) {
    const fs::path root = TAVO_INSTALL_DIR;
    const std::vector<std::string> program = needed_libraries(root / "tavolt");
    // What the loader binds at start is there: the ray-source library and the C++ library.
    EXPECT_NE(std::find(program.begin(), program.end(), "libkolvane.so"), program.end());
    EXPECT_TRUE(gui_libraries_in(program).empty()) << ::testing::PrintToString(program);

    const std::vector<std::string> module = needed_libraries(root / platform::kQtBackendModule);
    EXPECT_NE(std::find(module.begin(), module.end(), "libQt6Widgets.so.6"), module.end())
        << ::testing::PrintToString(module);
}

// The files a process has mapped, from /proc/<pid>/maps.
std::vector<std::string> mapped_files(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos) files.push_back(line.substr(slash));
    }
    return files;
}

enum class Waiting { yes, not_yet, unknown };

// Whether the process is blocked in the system call that waits for its input (a read, or the
// poll in front of it), from /proc/<pid>/stat and /proc/<pid>/syscall; unknown where the system
// does not tell.
Waiting waits_for_input(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t after_name = text.rfind(')');
    if (after_name == std::string::npos || text.size() < after_name + 3) return Waiting::unknown;
    if (text[after_name + 2] != 'S') return Waiting::not_yet;
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    if (!call) return Waiting::unknown;
    long number = -1;
    if (!(call >> number)) return Waiting::not_yet;  // "running"
    bool waiting = number == SYS_read || number == SYS_ppoll || number == SYS_pselect6;
#ifdef SYS_poll
    waiting = waiting || number == SYS_poll;
#endif
#ifdef SYS_select
    waiting = waiting || number == SYS_select;
#endif
    return waiting ? Waiting::yes : Waiting::not_yet;
}

// Reads the child's output until `text` shows (true) or its output ends (false); an empty text
// reads to the end.
bool read_until(int fd, const std::string& text, std::string& shown) {
    char buffer[4096];
    while (text.empty() || shown.find(text) == std::string::npos) {
        struct pollfd p = {fd, POLLIN, 0};
        // A bound for a program that hangs, so that the test fails by its name.
        if (::poll(&p, 1, 120000) <= 0) return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

TEST(ConsoleLibraries, ARunningConsoleSessionMapsNoGuiLibrary) {
    tavo_test::TempTree tree;
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    int to_program[2];
    int from_program[2];
    ASSERT_EQ(::pipe(to_program), 0);
    ASSERT_EQ(::pipe(from_program), 0);
    const std::string program = TAVO_INSTALL_DIR "/tavolt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(to_program[0], 0);
        ::dup2(from_program[1], 1);
        ::dup2(from_program[1], 2);
        for (int fd : {to_program[0], to_program[1], from_program[0], from_program[1]}) ::close(fd);
        ::setenv("TAVO_UI", "console", 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(to_program[0]);
    ::close(from_program[1]);

    // The answer is one the typed line does not hold, in case lines are echoed.
    const std::string first = "print 6*7\n";
    ASSERT_EQ(::write(to_program[1], first.data(), first.size()),
              static_cast<ssize_t>(first.size()));
    std::string shown;
    const bool answered = read_until(from_program[0], "42\n", shown);
    EXPECT_TRUE(answered) << shown;
    // It has answered; the maps are read once it asks for its next line.
    Waiting waiting = Waiting::not_yet;
    while (answered && (waiting = waits_for_input(pid)) == Waiting::not_yet) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != 0) break;  // ended, or gone
        ::sched_yield();
    }
    EXPECT_EQ(waiting, Waiting::yes) << shown;
    const std::vector<std::string> mapped = mapped_files(pid);

    const std::string last = "exit\n";
    EXPECT_EQ(::write(to_program[1], last.data(), last.size()), static_cast<ssize_t>(last.size()));
    ::close(to_program[1]);
    read_until(from_program[0], "", shown);
    ::close(from_program[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;

    // The maps were the session's: the program and the libraries it is bound to are in them.
    bool has_kolvane = false;
    for (const std::string& file : mapped)
        has_kolvane |= file.find("libkolvane.so") != std::string::npos;
    EXPECT_TRUE(has_kolvane) << ::testing::PrintToString(mapped);
    EXPECT_TRUE(gui_libraries_in(mapped).empty()) << ::testing::PrintToString(mapped);
}

// The built program copied into a folder of its own (with the library it is bound to), so that
// the module beside it can be missing or damaged.
struct ModuleCase {
    const char* what;
    const char* module_from;  // a file of the installation copied in as the module, or null
    const char* module_text;  // else the module's bytes, or null for none
    const char* reason;       // a part of the loader's words
};

TEST(GraphicalStart, AModuleThatCannotBeLoadedIsNamedWithTheLoadersReasonAndTheStartEnds) {
    const ModuleCase cases[] = {
        {"missing", nullptr, nullptr, "No such file or directory"},
        {"not a library", nullptr,
         "not a shared library, only a text longer than the header the loader reads first\n",
         "invalid ELF header"},
        {"a library without the entry", "libkolvane.so", nullptr, "tavo_make_qt_backend"},
    };
    const fs::path installed = TAVO_INSTALL_DIR;
    for (const ModuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        tavo_test::TempTree tree;
        tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
        for (const char* file : {"tavolt", "libkolvane.so"}) {
            fs::copy_file(installed / file, tree.root() / file);
        }
        // The program names its module by its own folder's real path.
        const fs::path module = fs::canonical(tree.root()) / platform::kQtBackendModule;
        if (c.module_from != nullptr) fs::copy_file(installed / c.module_from, module);
        if (c.module_text != nullptr) std::ofstream(module) << c.module_text;
        const fs::path input = tree.write_file("lines.txt", "print \"a line that ran\"\n");
        const fs::path output = tree.base() / "out.txt";
        // A display is reachable for the toolkit (its offscreen one), so the start is graphical.
        const std::string command = tavo_test::session_sanitizer_options() +
                                    "env -u TAVO_UI QT_QPA_PLATFORM=offscreen '" +
                                    (tree.root() / "tavolt").string() + "' < '" + input.string() +
                                    "' > '" + output.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string shown = tavo_test::read_file(output);
        EXPECT_EQ(
            shown.rfind(
                "TAVO LT: Can't load the graphical user interface " + module.string() + ":\n", 0),
            0u)
            << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        EXPECT_NE(shown.find("TAVO_UI=console runs the program without windows."),
                  std::string::npos)
            << shown;
        // Nothing of the program ran: no line, no settings file.
        EXPECT_EQ(shown.find("a line that ran"), std::string::npos) << shown;
        EXPECT_FALSE(fs::exists(tree.data() / "tavo.ini"));
    }
}

}  // namespace
