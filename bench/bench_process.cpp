/*
 * Runs a benchmarked program as a child process and measures it: the wall time comes from a steady
 * clock around fork and wait4, and the CPU time and peak memory from the child's rusage.
 * Per-process temporary folders are created and recorded so they are removed when the program
 * exits. run_console_script writes a script and a profile into such a folder and runs the
 * installed program on it through run_process.
 */
#include "bench/bench_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

ProcessFigures run_process(const std::vector<std::string>& args, const fs::path& input,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
    ProcessFigures figures;
    if (args.empty()) return figures;
    std::vector<char*> argv;
    // The pointers point into args, which outlives the child's execv because the child is a copy
    // of this process.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string in = input.empty() ? std::string("/dev/null") : input.string();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    // A failed fork returns the figures with ok false and every time zero.
    if (child < 0) return figures;
    if (child == 0) {
        const int from = ::open(in.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        // Exit code 127 on a failed open, or on a failed execv below, makes ok false in the
        // parent.
        if (from < 0 || out < 0) ::_exit(127);
        ::dup2(from, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 blocks until the child ends and fills usage with that child's counts only.
    if (::wait4(child, &status, 0, &usage) != child) return figures;
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds_of = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    figures.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    // For example, 2048 kilobytes gives 2.0.
    figures.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    // A child killed by a signal, or one exiting with a nonzero code, gives ok false.
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return figures;
}

fs::path own_temp_folder(const std::string& name) {
    struct Made {
        std::vector<fs::path> folders;
        ~Made() {
            std::error_code ignored;
            for (const fs::path& f : folders) fs::remove_all(f, ignored);
        }
    };
    // Static, so its destructor removes the recorded folders at program exit.
    static Made made;
    const fs::path folder =
        fs::temp_directory_path() / (name + "-" + std::to_string(static_cast<long>(::getpid())));
    // Only a folder this call created is recorded, so a folder that already existed is not removed
    // at exit.
    if (fs::create_directories(folder)) made.folders.push_back(folder);
    return folder;
}

ProcessFigures run_console_script(const fs::path& folder, const std::string& name,
                                  const std::string& script) {
    const fs::path file = folder / (name + ".txt");
    // The script file is also the child's standard input, so the program reads the script as typed
    // lines.
    std::ofstream(file) << script;
    // The profile names the data folder, or the settings would go to the installation's.
    std::ofstream(folder / "profile.ini") << "[TAVO LT 5.40]\nTVDATA=" << folder.string() << "\n";
    return run_process({std::string(TAVO_INSTALL_DIR) + "/tavolt"}, file,
                       {{"TAVO_UI", "console"},
                        {"TVDATA", folder.string()},
                        {"TAVO_PROFILE", (folder / "profile.ini").string()}});
}
