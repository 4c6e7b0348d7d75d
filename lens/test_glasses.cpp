/*
 * Keeps one sorted list of test-glass radii read from a text file, and steps a radius to the
 * list's next radius above or below it. read_test_glass_list fills the list: it strips comments
 * line by line and skips lines without a digit. It takes the first number as a count, and scales
 * each number after it by kTestGlassScale and rounds it to a 32-bit integer. The count, radius and
 * stepping queries read that list. install_test_glasses registers the loader and the count query,
 * and the lens-layer state reset frees the list.
 */
#include "lens/test_glasses.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/text_file.h"
#include "runtime/settings.h"
#include "runtime/settings_commands.h"
#include "runtime/table_files.h"

namespace {

// Scaled, rounded radii, sorted ascending once a read ends, duplicates kept; emptied by a failed
// open or a read error.
std::vector<std::int32_t> g_radii;

// The part of a line that counts, given whether a block comment is open before it.
std::string line_text(const std::string& line, bool& in_block) {
    if (in_block) {
        const std::size_t end = line.find("*/");
        if (end == std::string::npos) return {};
        in_block = false;
        return line.substr(end + 2);
    }
    std::string text = line.substr(0, line.find("//"));
    const std::size_t open = text.find("/*");
    if (open == std::string::npos) return text;
    const std::string before = text.substr(0, open);
    const std::size_t close = text.find("*/", open + 2);
    if (close == std::string::npos) {
        in_block = true;
        return before;
    }
    const bool nothing_before = std::all_of(before.begin(), before.end(),
                                            [](unsigned char c) { return std::isspace(c) != 0; });
    return nothing_before ? text.substr(close + 2) : before;
}

bool holds_digit(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The number a text starts with (after blanks); false when it starts with anything else.
bool leading_number(const std::string& text, double& value) {
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t') ++start;
    // Only decimal numbers: no "inf", "nan" or hexadecimal forms from the file.
    const char* p = start;
    if (*p == '+' || *p == '-') ++p;
    if (*p == '.') ++p;
    // A sign and a leading point are allowed, so "-.5" and "+3" read; a line starting "e5" is bad.
    if (std::isdigit(static_cast<unsigned char>(*p)) == 0) return false;
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end != start;
}

int load_for_setting(const char* name) {
    return read_test_glass_list(name);
}

}  // namespace

std::string test_glass_path(const char* name) {
    const std::string text = name != nullptr ? name : "";
    // A name holding a slash or backslash is a path of its own. A bare name is looked up in
    // bin/lmo under the root folder, and a null name is taken as empty.
    if (text.find_first_of("/\\") != std::string::npos) return platform::to_native_path(text);
    return platform::join_path(platform::join_path(root_folder(), "bin/lmo"), text);
}

int read_test_glass_list(const char* name) {
    g_radii.clear();
    platform::LineReader reader;
    if (name == nullptr || *name == '\0' || reader.open(test_glass_path(name)) != 0) {
        return kMsgTestGlassFileUnreadable;
    }
    bool in_block = false;
    bool count_read = false;
    int result = 0;
    std::string line;
    while (reader.next_line(line)) {
        const std::string text = line_text(line, in_block);
        if (!holds_digit(text)) continue;
        double value = 0;
        // A line whose first non-blank text is not a number ends the read. The radii read so far
        // stay and are sorted, and they come back with kMsgTestGlassLineBad.
        if (!leading_number(text, value)) {
            result = kMsgTestGlassLineBad;
            break;
        }
        if (!count_read) {
            // The count only sizes the list; the radii that follow decide how many there are.
            count_read = true;
            if (value > 0 && value < 10000) g_radii.reserve(static_cast<std::size_t>(value));
            continue;
        }
        const double scaled = value * kTestGlassScale;
        // Infinite, NaN or too-large scaled radii are dropped without a message, so lround only
        // sees finite values below the limit.
        if (!std::isfinite(scaled) || std::fabs(scaled) >= kTestGlassScaledLimit) continue;
        g_radii.push_back(static_cast<std::int32_t>(std::lround(scaled)));
    }
    // A file read only in part (a line too long, a NUL byte) gives no list: its rest unread, the
    // plates would be those of another list.
    if (reader.error()) {
        g_radii.clear();
        return kMsgTestGlassFileUnreadable;
    }
    std::sort(g_radii.begin(), g_radii.end());
    return result;
}

int test_glass_count() {
    return static_cast<int>(g_radii.size());
}

std::int32_t test_glass_radius(int i) {
    if (i < 0 || i >= test_glass_count()) return 0;
    return g_radii[static_cast<std::size_t>(i)];
}

void clear_test_glass_list() {
    g_radii.clear();
}

int step_test_glass_radius(double radius, int direction, double* out) {
    if (g_radii.size() < 2 || direction == 0 || out == nullptr) return -1;
    const double scaled = radius * kTestGlassScale;
    if (!std::isfinite(scaled)) return -1;
    // Rounding puts a radius that came from the list back exactly on its entry, so a step leaves
    // that entry instead of landing on it again. A value at or beyond the limit is above or below
    // every entry anyway.
    const double r = std::fabs(scaled) < kTestGlassScaledLimit ? std::round(scaled) : scaled;
    if (direction > 0) {
        // Up gives the first entry strictly greater. With entries 100, 250, 400, r = 250 or r =
        // 260 gives 400, and r = 400 gives -1.
        const auto it = std::upper_bound(g_radii.begin(), g_radii.end(), r,
                                         [](double v, std::int32_t e) { return v < e; });
        if (it == g_radii.end()) return -1;
        *out = *it / kTestGlassScale;
        return 0;
    }
    // Down gives the largest entry strictly smaller. The same list gives 100 for r = 250 and 250
    // for r = 260, and r = 100 gives -1.
    const auto it = std::lower_bound(g_radii.begin(), g_radii.end(), r,
                                     [](std::int32_t e, double v) { return e < v; });
    if (it == g_radii.begin()) return -1;
    *out = *(it - 1) / kTestGlassScale;
    return 0;
}

void install_test_glasses() {
    set_test_glass_loader(load_for_setting);
    set_test_glass_count(test_glass_count);
}

namespace {
void reset_test_glasses() {
    // Swapping with an empty vector frees the storage too, which clear() would keep.
    std::vector<std::int32_t>().swap(g_radii);
}
const platform::StateReset test_glasses_state_reset{"lens/test_glasses", reset_test_glasses,
                                                    platform::ResetLayer::lens};
}  // namespace
