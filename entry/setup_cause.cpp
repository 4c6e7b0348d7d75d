#include "entry/setup_cause.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "entry/entry_frame.h"
#include "lens/lens_data.h"
#include "platform/state_reset.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "tables/table_names.h"

namespace {

// What of a surface the lines of an entry may leave so that the rays cannot pass: the distance
// behind it, and everything else entered on it.
struct SurfaceMark {
    int thickness_kind = 0;
    double thickness = 0.0;
    double solve_value = 0.0;
    double solve_value2 = 0.0;
    int source = 0;
    int source2 = 0;
    bool operator==(const SurfaceMark&) const = default;
};

SurfaceMark mark_of(int n) {
    const SurfaceRecord& s = surface(n);
    // A distance a solve or a pickup gives is the set-up's, not a line's: a set-up run between
    // the lines (a tool opened in the block, a listing) changes it without anyone entering it.
    const bool entered = s.thickness_kind == kThicknessPlain || s.thickness_kind == kThicknessFixed;
    return {s.thickness_kind,         entered ? s.thickness : 0.0, s.thickness_solve_value,
            s.thickness_solve_value2, s.thickness_source,          s.thickness_source2};
}

struct LineSeen {
    std::int64_t order = 0;  // 0: no line
    std::string text;
    int number = 0;
};

struct Journal {
    std::int64_t lines = 0;
    std::vector<SurfaceMark> marks;  // each surface as the last line left it
    std::vector<LineSeen> distance;  // the last line that changed the distance behind it
    std::vector<LineSeen> ran_at;    // the last line that ran at it
    int stop = 0;
    LineSeen stop_line;  // the last line that moved the stop
    // The last line that named the stop (AST), whether the stop moved then or not, and whether
    // the line running names it.
    LineSeen stop_named_line;
    bool stop_being_named = false;
    int image = -1;  // the image surface as the last line left it
    // The lines that put a pickup past the image surface, in order, and how many the line
    // running put there.
    std::vector<LineSeen> pickup_ahead_lines;
    int pickups_ahead_running = 0;
};

Journal g_journal;
std::string g_running_line;

const platform::StateReset setup_cause_state_reset{"entry/setup_cause",
                                                   [] {
                                                       g_journal = Journal{};
                                                       g_running_line.clear();
                                                   },
                                                   platform::ResetLayer::feature};

bool entering_lens() {
    return test_state_flag(kFlagLensEntryInProgress) != 0 || lens_flags().reading_lens_file != 0;
}

void grow_to(int image) {
    const auto size = static_cast<std::size_t>(image + 1);
    if (g_journal.marks.size() >= size) return;
    // A surface the entry grows the lens by begins as a new lens's surface does.
    g_journal.marks.resize(size);
    g_journal.distance.resize(size);
    g_journal.ran_at.resize(size);
}

const LineSeen* later(const LineSeen* a, const LineSeen* b) {
    if (a == nullptr || a->order == 0) return b != nullptr && b->order != 0 ? b : nullptr;
    if (b == nullptr || b->order == 0) return a;
    return a->order > b->order ? a : b;
}

// A line that inserted or deleted surfaces renumbered the ones after them: what the journal
// holds of those moves with them, so that the line that renumbered them is not taken for the
// one that changed them. Surfaces inserted are the line's own.
void follow_renumbering(int image, const LineSeen& seen) {
    const int before = g_journal.image;
    const int d = image - before;
    if (d == 0 || before < 0) return;
    int p = 0;
    while (p <= std::min(image, before) && mark_of(p) == g_journal.marks[p]) ++p;
    const int moved = d > 0 ? before : image;
    for (int n = p; n <= moved; ++n) {
        const int old = d > 0 ? n : n - d;
        const int now = d > 0 ? n + d : n;
        if (!(mark_of(now) == g_journal.marks[old])) return;
    }
    const auto at = [p](auto& v) { return v.begin() + p; };
    if (d > 0) {
        std::vector<SurfaceMark> inserted;
        std::vector<LineSeen> by;
        for (int n = p; n < p + d; ++n) {
            inserted.push_back(mark_of(n));
            by.push_back(inserted.back() == SurfaceMark{} ? LineSeen{} : seen);
        }
        g_journal.marks.insert(at(g_journal.marks), inserted.begin(), inserted.end());
        g_journal.distance.insert(at(g_journal.distance), by.begin(), by.end());
        g_journal.ran_at.insert(at(g_journal.ran_at), static_cast<std::size_t>(d), LineSeen{});
        if (g_journal.stop >= p) g_journal.stop += d;
    } else {
        g_journal.marks.erase(at(g_journal.marks), at(g_journal.marks) - d);
        g_journal.distance.erase(at(g_journal.distance), at(g_journal.distance) - d);
        g_journal.ran_at.erase(at(g_journal.ran_at), at(g_journal.ran_at) - d);
        if (g_journal.stop >= p - d) g_journal.stop += d;
    }
}

}  // namespace

void begin_setup_cause_lines() {
    // A copy read back (a tool left by Cancel, a change undone) is the lens the lines gave.
    if (lens_flags().reading_sheet_copy != 0) return;
    g_journal = Journal{};
    const LensData& l = lens_data();
    for (int n = 0; n <= l.image_surface && n <= surface_limit(); ++n) {
        g_journal.marks.push_back(mark_of(n));
    }
    g_journal.distance.resize(g_journal.marks.size());
    g_journal.ran_at.resize(g_journal.marks.size());
    g_journal.stop = l.aperture_stop;
    g_journal.image = std::min(l.image_surface, surface_limit());
}

void setup_cause_line_ended(const char* line, int number, int begun) {
    if (!entering_lens() || line == nullptr) return;
    const LensData& l = lens_data();
    const int image = std::min(l.image_surface, surface_limit());
    if (image < 0) return;
    grow_to(std::max(image, g_journal.image));
    if (lens_flags().reading_sheet_copy != 0) {
        // The lines of a copy read back enter nothing of their own: the lens is the one the
        // lines before gave, and whatever they had changed since is given back with it.
        for (int n = 0; n <= image; ++n) g_journal.marks[n] = mark_of(n);
        g_journal.stop = l.aperture_stop;
        g_journal.image = image;
        return;
    }
    const LineSeen seen{++g_journal.lines, line, number};
    follow_renumbering(image, seen);
    g_journal.image = image;
    grow_to(image);
    for (int n = 0; n <= image; ++n) {
        const SurfaceMark now = mark_of(n);
        if (now == g_journal.marks[n]) continue;
        g_journal.marks[n] = now;
        g_journal.distance[n] = seen;
    }
    if (std::exchange(g_journal.stop_being_named, false)) g_journal.stop_named_line = seen;
    for (int k = std::exchange(g_journal.pickups_ahead_running, 0); k > 0; --k) {
        g_journal.pickup_ahead_lines.push_back(seen);
    }
    if (l.aperture_stop != g_journal.stop) {
        g_journal.stop = l.aperture_stop;
        g_journal.stop_line = seen;
    }
    // A line that stepped on (NXT, SRF) ended its surface rather than entered on it.
    if (begun >= 0 && begun <= image && l.current_surface == begun) g_journal.ran_at[begun] = seen;
}

namespace {
void say_line(const LineSeen* cause) {
    if (cause == nullptr || cause->order == 0) return;
    const std::uint8_t output = get_setting_flag(kSetOutputOn);
    set_setting_flag(kSetOutputOn, 1);
    if (cause->number > 0) {
        print_msg(kMsgErrorAtLine, cause->number, cause->text.c_str());
    } else {
        print_msg(kMsgErrorAtTypedLine, cause->text.c_str());
    }
    set_setting_flag(kSetOutputOn, output);
}
}  // namespace

void say_setup_cause_line(int error) {
    const int failing = lens_data().failing_surface;
    const auto in_journal = [](int n) {
        return n >= 0 && static_cast<std::size_t>(n) < g_journal.distance.size();
    };
    const LineSeen* cause = nullptr;
    if (error == kMsgZeroStopHeight) {
        // The axial ray meets the axis at the stop. A height solve of 0 in front of it sends the
        // ray through the axis: the latest line that gave one is the cause, however many plain
        // distances a file writes after it. Else the distance in front of the stop put it there,
        // or the stop was moved to where it crosses (a file names its stop after the surfaces
        // before it, which does not make the stop's line the cause).
        for (int n = 0; n < failing && in_journal(n); ++n) {
            const SurfaceMark& m = g_journal.marks[static_cast<std::size_t>(n)];
            if (m.thickness_kind == kThicknessAxialHeight && m.solve_value == 0.0)
                cause = later(cause, &g_journal.distance[static_cast<std::size_t>(n)]);
        }
        if (cause == nullptr && in_journal(failing - 1)) cause = &g_journal.distance[failing - 1];
        if (cause == nullptr || cause->order == 0) cause = &g_journal.stop_line;
    } else if (in_journal(failing)) {
        cause = later(&g_journal.distance[failing], &g_journal.ran_at[failing]);
    }
    say_line(cause);
}

void note_stop_named() {
    g_journal.stop_being_named = true;
}

void say_stop_line() {
    say_line(&g_journal.stop_named_line);
}

void note_pickup_ahead() {
    ++g_journal.pickups_ahead_running;
}

void say_pickup_ahead_line(int k) {
    if (k < 0 || static_cast<std::size_t>(k) >= g_journal.pickup_ahead_lines.size()) return;
    say_line(&g_journal.pickup_ahead_lines[static_cast<std::size_t>(k)]);
}

void forget_pickup_ahead_lines() {
    g_journal.pickup_ahead_lines.clear();
    g_journal.pickups_ahead_running = 0;
}

void set_setup_cause_running_line(const char* line) {
    g_running_line = line != nullptr ? line : "";
}

void setup_cause_running_line_so_far() {
    // No surface is said to be the one it ran at: only what it changed counts.
    if (!g_running_line.empty()) setup_cause_line_ended(g_running_line.c_str(), 0, -1);
}
