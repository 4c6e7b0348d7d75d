#include "entry/at_surface_entry.h"

#include <vector>

#include "entry/entry_frame.h"
#include "entry/glass_entry.h"
#include "entry/grin_prepare.h"
#include "entry/pickups_solves.h"
#include "lens/lens_data.h"
#include "lens/surface_insert_delete.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/command_text.h"
#include "runtime/dispatch.h"
#include "runtime/lens_entry_state.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"

namespace {

constexpr int kFirstGrinAtSurface = 388;
constexpr int kLastGrinAtSurface = 395;
constexpr int kFirstGrinEntry = 608;
constexpr int kLastGrinEntry = 615;

CatalogPartsOpener g_parts_opener = nullptr;
// At-surface commands running that began outside any lens entry.
int g_outside_entry = 0;

// The lens-entry state an at-surface command runs in, and the state before it afterwards (an L
// already on top, of a LEN block or a sheet, stays theirs).
class AtSurfaceScope {
public:
    explicit AtSurfaceScope(bool at_surface_flag)
        : at_surface_(test_state_flag(kFlagEntryAtSurface) != 0),
          outside_entry_(test_state_flag(kFlagLensEntryInProgress) == 0) {
        if (outside_entry_) ++g_outside_entry;
        push_command_context(kLensEntryContext);
        set_state_flag(kFlagLensEntryInProgress);
        if (at_surface_flag) set_state_flag(kFlagEntryAtSurface);
        if (!update_mode()) flush_output_line();
    }
    ~AtSurfaceScope() {
        if (outside_entry_) --g_outside_entry;
        clear_group_selection();
        if (!at_surface_) clear_state_flag(kFlagEntryAtSurface);
        // A refusal the command showed itself stays in view: "Ready" would cover it on the
        // status line, where a typed line's errors show.
        if (result_ == 0) status_msg(0);
    }
    // What the command run in the scope gave back.
    int ended(int rc) {
        result_ = rc;
        return rc;
    }
    AtSurfaceScope(const AtSurfaceScope&) = delete;
    AtSurfaceScope& operator=(const AtSurfaceScope&) = delete;

private:
    LensEntryScope entry_;  // first made, last given back
    bool at_surface_;
    bool outside_entry_;
    int result_ = 0;
};

// The argument vector of the running command put back whatever the call in between did.
class ArgumentsKept {
public:
    ArgumentsKept() : vector_(arg_vector()), count_(arg_count()) {}
    ~ArgumentsKept() { set_arg_vector(vector_, count_); }
    ArgumentsKept(const ArgumentsKept&) = delete;
    ArgumentsKept& operator=(const ArgumentsKept&) = delete;

private:
    ArgCell** vector_;
    int count_;
};

int checked_surface(int n) {
    if (n < 0 || n > lens_data().image_surface) {
        return set_error_msg(kMsgSurfaceOutside, n, lens_data().image_surface);
    }
    return 0;
}

}  // namespace

int at_surface_answer_refusal(const ArgCell& answer, const void*) {
    return checked_surface(int_in_cell(answer));
}

namespace {

// The surface an at-surface argument names: a missing one is the current surface.
int surface_argument(int k) {
    return arg_given(k) ? arg_int(k) : current_surface();
}

// The command text of the running command from argument first on, formatted from a copy of
// the cells in which argument `into` holds the value of argument `from` (given); the caller's
// cells stay as they are.
std::string text_with_copied_argument(int first, int from, int into) {
    const int count = arg_count();
    std::vector<ArgCell> cells(static_cast<std::size_t>(count));
    std::vector<ArgCell*> pointers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        cells[i] = *arg_cell(i);
        pointers[i] = &cells[i];
    }
    if (from >= 0 && from < count && into < count) {
        cells[into] = cells[from];
        cells[into].status = kArgGiven;
    }
    std::string text;
    ArgumentsKept kept;
    set_arg_vector(pointers.data(), count);
    format_command_text(text, first);
    return text;
}

int finish_handler_run(const LensBefore& before, int rc) {
    if (rc != 0) return rc;
    return entry_lens_setup_or_undo(before);
}

// A command run at a surface makes that surface the user's; refused, it leaves the user at the
// surface they were at, as it leaves the lens (the next line without a surface acts there, not
// on the surface the refused one named). The surface it named was announced as current: the
// surface gone back to is announced in its turn, so that the last word said is where the user is.
class BackAtSurfaceOnFailure {
public:
    BackAtSurfaceOnFailure() : at_(current_surface()) {}
    int ended(int rc) const {
        if (rc != 0 && at_ >= 0 && at_ <= lens_data().image_surface && current_surface() != at_) {
            set_current_surface(at_);
            // Said in the text output only: the status line keeps the refusal.
            if (test_state_flag(kFlagLensEntryInProgress) == 0 && !update_mode()) {
                const int kind = surface(at_).group_kind;
                if (kind != kGroupNone) {
                    print_msg(kMsgCurrentGroupSurface, at_, group_kind_label(kind));
                } else {
                    print_msg(kMsgCurrentSurface, at_);
                }
            }
        }
        return rc;
    }

private:
    int at_;
};

// Runs text at surface n: the command's failure, or the set-up's after it.
int run_at_surface(int n, const std::string& text) {
    const LensBefore before;
    int rc = 0;
    int command = 0;
    {
        AtSurfaceScope scope(true);
        set_current_surface(n);
        rc = scope.ended(run_command_string(text.c_str(), 0));
        command = current_command();
    }
    if ((command >= kFirstGrinEntry && command <= kLastGrinEntry) ||
        (command >= kFirstGrinAtSurface && command <= kLastGrinAtSurface)) {
        prepare_grin_record(n);
    }
    if (rc != 0) return rc;
    return entry_lens_setup_or_undo(before);
}

}  // namespace

bool at_surface_outside_entry() {
    return g_outside_entry > 0;
}

void set_catalog_parts_opener(CatalogPartsOpener opener) {
    g_parts_opener = opener;
}

int run_command_at_surface(int n, const std::string& text) {
    if (const int rc = checked_surface(n); rc != 0) return rc;
    const BackAtSurfaceOnFailure back;
    return back.ended(run_at_surface(n, text));
}

int cmd_at_surface() {
    return run_command_at_surface(surface_argument(0), text_with_copied_argument(1, -1, -1));
}

int cmd_at_surface_first_arg() {
    const int n = surface_argument(1);
    return run_command_at_surface(n, text_with_copied_argument(1, 0, 1));
}

int cmd_glass_at_surface() {
    const int n = surface_argument(1);
    if (const int rc = checked_surface(n); rc != 0) return rc;
    // The glass handler sees model switch, name and values: argument 1 (the surface) leaves.
    const int count = arg_count();
    std::vector<ArgCell*> cells;
    for (int i = 0; i < count; ++i) {
        if (i != 1) cells.push_back(arg_cell(i));
    }
    cells.push_back(nullptr);
    const BackAtSurfaceOnFailure back;
    const LensBefore before;
    int rc = 0;
    {
        AtSurfaceScope scope(false);
        ArgumentsKept kept;
        set_current_surface(n);
        set_current_command(kCmdGlass);
        set_arg_vector(cells.data(), count - 1);
        rc = scope.ended(cmd_glass_commands());
    }
    lens_flags().materials_changed = 1;
    return back.ended(finish_handler_run(before, rc));
}

int cmd_at_surface_values() {
    lens_flags().materials_changed = 1;
    return run_command_at_surface(arg_int(0), text_with_copied_argument(1, -1, -1));
}

int cmd_pickup_at_surface() {
    const int n = surface_argument(0);
    if (const int rc = refuse_pickup_past_image(n, arg_int(1)); rc != 0) return rc;
    if (const int rc = checked_surface(n); rc != 0) return rc;
    // The pickup goes on surface n and the current surface stays, so that a lens file's lines
    // after it go on at their own surface.
    const LensBefore before;
    int rc = 0;
    {
        AtSurfaceScope scope(false);
        const int count = arg_count();
        std::vector<ArgCell*> shifted;
        for (int i = 1; i < count; ++i) shifted.push_back(arg_cell(i));
        shifted.push_back(nullptr);
        ArgumentsKept kept;
        set_arg_vector(shifted.data(), count - 1);
        rc = scope.ended(pickup_from_arguments(0, n));
    }
    return finish_handler_run(before, rc);
}

int cmd_current_surface() {
    const BackAtSurfaceOnFailure back;
    if (current_command() == kCmdStockLensAt) {
        const int n = surface_argument(0);
        if (const int rc = checked_surface(n); rc != 0) return rc;
        set_current_surface(n);
    } else if (current_surface() == 0) {
        return set_error_msg(kMsgNoCurrentSurface);
    }
    if (g_parts_opener == nullptr) return back.ended(set_error_msg(kMsgCatalogPartsUnavailable));
    return back.ended(g_parts_opener());
}
