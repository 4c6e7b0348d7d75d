#include "evaluation/level_traces.h"

#include <array>
#include <optional>
#include <utility>

#include "evaluation/spot_store.h"
#include "platform/state_reset.h"
#include "trace/object_point.h"

namespace {

// One level's hold: the traces it opened on, the latest a line typed while it was open left, and
// those from before the line that opened it (the command may have made a record for the level
// to fill in, which leaving it untouched takes away again).
struct Held {
    std::optional<TracedState> found;
    std::optional<TracedState> users;
    std::optional<TracedState> before;
};

struct Keeper {
    std::array<Held, kLevelLimit> held;
    bool in_user_line = false;
    // The traces as the running line, or the line that asked for a level not yet open, began.
    std::optional<TracedState> line_start;
    // What the running line traced, before the level's set-up after it.
    std::optional<TracedState> line_ran;
    // The traces as the open lens block began.
    std::optional<TracedState> block;
};
Keeper g_keeper;

bool same_point(const ObjectPoint& a, const ObjectPoint& b) {
    return a.y == b.y && a.z == b.z && a.x == b.x && a.pupil_x == b.pupil_x &&
           a.pupil_y == b.pupil_y && a.selected == b.selected && a.selection == b.selection;
}

// The latest traces come back through the lens they were made with; a lens changed since (the
// level's edits, cancelled) may be one that earlier traces of the same field point were made
// with, which come back; otherwise the latest field point alone.
void give_back(const Held& h) {
    if (!h.found.has_value()) return;
    const TracedState& latest = h.users.has_value() ? *h.users : *h.found;
    for (const std::optional<TracedState>* kept : {&h.users, &h.found, &h.before}) {
        if (!kept->has_value()) continue;
        const TracedState& t = **kept;
        if (same_point(t.field_point(), latest.field_point()) && t.lens_unchanged()) {
            t.restore();
            return;
        }
    }
    latest.restore();
}

void give_back_top() {
    const int n = level_count();
    if (n > 0 && n <= kLevelLimit) give_back(g_keeper.held[n - 1]);
}

void opened(int level) {
    if (level < 0 || level >= kLevelLimit) return;
    Held& h = g_keeper.held[level];
    h.found.emplace();
    h.users.reset();
    h.before = std::move(g_keeper.line_start);
    g_keeper.line_start.reset();
}

// The user's own line gives the traces back when it has ended.
void event_handled() {
    if (!g_keeper.in_user_line) give_back_top();
}

void closed(int level) {
    if (level < 0 || level >= kLevelLimit) return;
    Held& h = g_keeper.held[level];
    give_back(h);
    h = Held{};
}

const platform::StateReset level_traces_state_reset{
    "evaluation/level_traces", [] { g_keeper = Keeper{}; }, platform::ResetLayer::feature};

}  // namespace

namespace {

void line_ran() {
    if (g_keeper.in_user_line) g_keeper.line_ran.emplace();
}

// A set-up after the line made stale what the line had traced at the same field point through
// the same lens: it is the user's, and comes back.
void keep_what_line_ran() {
    const std::optional<TracedState> ran = std::exchange(g_keeper.line_ran, std::nullopt);
    if (!ran.has_value()) return;
    const TracedState now;
    const bool lost =
        (ran->ray_current() && !now.ray_current()) || (ran->spot_current() && !now.spot_current());
    if (lost && same_point(now.field_point(), ran->field_point()) && ran->lens_unchanged()) {
        ran->restore();
    }
}

}  // namespace

LevelTraceKeeper level_trace_keeper() {
    LevelTraceKeeper k;
    k.opened = opened;
    k.event_handled = event_handled;
    k.closed = closed;
    k.line_ran = line_ran;
    return k;
}

void user_line_begins() {
    g_keeper.in_user_line = true;
    give_back_top();
    g_keeper.line_start.emplace();
    g_keeper.line_ran.reset();
}

void user_line_ended() {
    g_keeper.in_user_line = false;
    keep_what_line_ran();
    const int n = level_count();
    if (!level_push_pending()) {
        // A line typed with no level open that left the lens as it read (a value set to the one
        // it had) and traced nothing of its own takes nothing of the user's: what its set-up
        // made stale comes back.
        const std::optional<TracedState> start = std::exchange(g_keeper.line_start, std::nullopt);
        if (n == 0 && start.has_value() && start->traced() && !start->traced_since()) {
            const TracedState now;
            const bool lost = (start->ray_current() && !now.ray_current()) ||
                              (start->spot_current() && !now.spot_current());
            if (lost && same_point(now.field_point(), start->field_point())) start->restore();
        }
    }
    if (n <= 0 || n > kLevelLimit || !g_keeper.held[n - 1].found.has_value()) return;
    const Held& top = g_keeper.held[n - 1];
    const TracedState now;
    const TracedState& held = top.users.has_value() ? *top.users : *top.found;
    // At the same field point, a line that left less current than the level holds (a sheet's
    // set-up or redisplay after the line made it stale) leaves nothing of its own to keep: what
    // the level holds comes back.
    const bool lost = (held.ray_current() && !now.ray_current()) ||
                      (held.spot_current() && !now.spot_current()) || !now.traced();
    if (lost && same_point(now.field_point(), held.field_point())) {
        give_back(top);
        return;
    }
    for (int k = 0; k < n; ++k) {
        if (g_keeper.held[k].found.has_value()) g_keeper.held[k].users = now;
    }
}

void keep_traces_for_block() {
    g_keeper.block.emplace();
}

void give_back_traces_after_block() {
    const std::optional<TracedState> kept = std::exchange(g_keeper.block, std::nullopt);
    // A lens changed, or another lens, leaves what its set-up made stale as it is.
    if (kept.has_value()) kept->restore();
}
