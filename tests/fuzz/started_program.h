// The program a lens fuzz target reads its files into: started once on the console user
// interface, with the built tables of the main build copied into a temporary installation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/main_loop.h"
#include "app/startup.h"
#include "lens/lens_file_commands.h"
#include "lens/lens_reader.h"
#include "platform/console/console_backend.h"
#include "platform/ui.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"

#ifndef TAVO_BUILT_TABLES
#define TAVO_BUILT_TABLES "build/tavo"
#endif

namespace fuzz_program {

namespace fs = std::filesystem;

inline std::istringstream input;
inline std::ostringstream output;
inline std::ostringstream errors;

// Starts the program with an empty lens; the temporary folder goes to *folder. 0, or 1 (said on
// standard error under the target's name) when it cannot start.
inline int start(const char* target, std::string* folder) {
    const char* tables = std::getenv("TAVO_FUZZ_TABLES");
    const fs::path built = tables != nullptr ? tables : TAVO_BUILT_TABLES;
    char pattern[] = "/tmp/tavo-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path base = pattern;
    for (const char* sub : {"bin/amo", "bin/glc", "bin/lmo", "bin/bma", "bin/mov", "public/kpl",
                            "public/scp", "public/len", "public/mov", "hlp"}) {
        fs::create_directories(base / "root" / sub);
    }
    for (const char* sub :
         {"bin", "bin/amo", "bin/glc", "bin/lmo", "bin/mov", "kpl", "scp", "len", "mov"}) {
        fs::create_directories(base / "data" / sub);
    }
    std::error_code ec;
    for (const char* sub : {"bin/amo", "bin/glc"}) {
        fs::copy(built / sub, base / "root" / sub,
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
        if (ec) {
            std::fprintf(stderr, "%s: no built tables in %s (TAVO_FUZZ_TABLES)\n", target,
                         (built / sub).c_str());
            return 1;
        }
    }
    ::setenv("TVROOT", (base / "root").c_str(), 1);
    ::setenv("TVDATA", (base / "data").c_str(), 1);
    ::setenv("TAVO_PROFILE", (base / "profile.ini").c_str(), 1);
    *folder = base.string();

    platform::ConsoleOptions options;
    options.input = &input;
    options.output = &output;
    options.errors = &errors;
    options.manual_clock = true;
    auto* ui = new platform::ConsoleBackend(options);
    platform::set_current_ui(ui);
    int step = runtime_init(0);
    if (step == 0) step = install_main_loop();
    if (step == 0) step = app_init(0, 0, 0);
    // The windows a user's program has, so that listings reach the output.
    if (step == 0) step = ui->create_frame("TAVO LT", nullptr);
    if (step == 0) step = register_window_classes();
    if (step == 0) open_first_text_window();
    // Text reaches the windows only while the program runs.
    if (step == 0) set_running_flag(1);
    if (step != 0) {
        std::fprintf(stderr, "%s: the program did not start (%d)\n%s\n", target, step,
                     errors.str().c_str());
        return 1;
    }
    run_command_string("LEN NEW", 0);
    run_command_string("END", 0);
    return 0;
}

// The program makes its lens folder the current one; the fuzzer's corpus paths are relative to
// the folder it was started in.
inline void start_or_abort(const char* target, std::string* folder) {
    const fs::path started_in = fs::current_path();
    if (start(target, folder) != 0) std::abort();
    std::error_code ec;
    fs::current_path(started_in, ec);
}

// The output streams would grow without end.
inline void forget_output() {
    output.str("");
    errors.str("");
}

// What the lens in hand lists, every way: its surfaces, first-order data and special data.
inline std::string full_listing() {
    forget_output();
    run_command_string("len -1", 0);
    run_command_string("list_special 0 0 0 0", 0);
    return output.str();
}

// The number a listed word is, when it is one ("--" is how a listing shows a zero).
inline bool listed_number(const std::string& word, double* value) {
    if (word == "--") {
        *value = 0.0;
        return true;
    }
    char* end = nullptr;
    *value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && std::isfinite(*value);
}

// The size of the lens a listing shows: its largest number short of the distances that stand
// for infinity.
inline double listing_scale(const std::string& listing) {
    std::istringstream words(listing);
    std::string word;
    double scale = 1.0;
    double v = 0.0;
    while (words >> word) {
        if (listed_number(word, &v) && std::fabs(v) < 1e15) scale = std::max(scale, std::fabs(v));
    }
    return scale;
}

// Whether a number printed twice is the same: a derived value whose true value is 0 prints the
// rounding noise of its computation, of the size of the lens's largest values times the
// precision of a double, which differs with the last bits of a value that a lens file gives
// back to the last digit it writes (a curvature through the radius written).
inline bool same_number(const std::string& a, const std::string& b, double scale) {
    double x = 0.0;
    double y = 0.0;
    if (!listed_number(a, &x) || !listed_number(b, &y)) return false;
    return std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y)) + 1e-12 * scale;
}

// Whether two listed lines are the same: the same text, or the same words but for numbers that
// differ by rounding noise (whose widths may move the columns). Words alike but blanks moved
// are a difference of their own.
inline bool same_line(const std::string& x, const std::string& y, double scale) {
    if (x == y) return true;
    std::istringstream first(x);
    std::istringstream second(y);
    std::string a;
    std::string b;
    bool noise = false;
    for (;;) {
        const bool more_a = static_cast<bool>(first >> a);
        const bool more_b = static_cast<bool>(second >> b);
        if (more_a != more_b) return false;
        if (!more_a) return noise;
        if (a == b) continue;
        if (!same_number(a, b, scale)) return false;
        noise = true;
    }
}

// The first line (from 1) in which two texts differ, both ways, or 0 when none does.
inline int differing_line(const std::string& a, const std::string& b, std::string* shown) {
    const double scale = std::max(listing_scale(a), listing_scale(b));
    std::istringstream first(a);
    std::istringstream second(b);
    std::string x;
    std::string y;
    for (int line = 1;; ++line) {
        const bool more_x = static_cast<bool>(std::getline(first, x));
        const bool more_y = static_cast<bool>(std::getline(second, y));
        if (!more_x && !more_y) return 0;
        if (!more_x || !more_y || !same_line(x, y, scale)) {
            *shown = "line " + std::to_string(line) + ":\n  " + (more_x ? x : "(end)") + "\n  " +
                     (more_y ? y : "(end)");
            return line;
        }
    }
}

// A lens file's text after its header line, whose sums differ wherever the text does.
inline std::string without_header(const std::string& text) {
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// The lens in hand, saved to path and read again, is the lens it was: the same full listing
// (numbers alike to rounding noise) and the same saved file, byte for byte. A lens that lists one
// way and comes back from its own file another has lost or changed data on the way. Traps
// (after saying where they differ) when not.
inline void check_round_trip(const std::string& path) {
    const std::string listed = full_listing();
    int failure = 0;
    LensSums sums;
    const std::string saved = lens_file_text(nullptr, &sums, &failure);
    if (saved.empty()) __builtin_trap();
    if (failure != 0) return;  // a lens the writer says it cannot write is not written
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(saved.data(), 1, saved.size(), f);
        std::fclose(f);
    }
    forget_output();
    const int reopened = read_lens_file(path, nullptr);
    const std::string read_back = errors.str() + output.str();
    const std::string listed_again = full_listing();
    const std::string saved_again = lens_file_text(nullptr, &sums, &failure);
    std::string listing_difference = "(none)";
    std::string file_difference = "(none)";
    const bool listing_differs = differing_line(listed, listed_again, &listing_difference) != 0;
    if (reopened == 0 && !listing_differs && saved_again == saved) return;
    differing_line(without_header(saved), without_header(saved_again), &file_difference);
    std::fprintf(stderr,
                 "round trip: the lens saved and read again differs (read: %d)\n"
                 "saved file:\n%s\nwhile reading it:\n%s\nlisting, %s\nfile, %s\n",
                 reopened, saved.c_str(), read_back.c_str(), listing_difference.c_str(),
                 file_difference.c_str());
    if (listing_differs) {
        std::fprintf(stderr, "listed first:\n%s\nlisted again:\n%s\n", listed.c_str(),
                     listed_again.c_str());
    }
    __builtin_trap();
}

}  // namespace fuzz_program
