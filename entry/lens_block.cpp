#include "entry/lens_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entry/entry_frame.h"
#include "entry/glass_entry.h"
#include "entry/grin_prepare.h"
#include "entry/pickups_solves.h"
#include "entry/setup_cause.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/lens_items.h"
#include "lens/lens_reset.h"
#include "lens/lens_value_ranges.h"
#include "lens/optimise_links.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_pickups.h"
#include "lens/surface_setters.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/command_levels.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/lens_setup.h"

namespace {

WholeLensListing g_listing = nullptr;
// A surface number of the lens as a whole (the reference surface, the global coordinate
// surface) that a block or a lens file may name before the surfaces exist: the one it had when
// the block opened and those the block's lines replaced, in order. A block that leaves it past
// the image surface gives back the last one named that lies in the lens. One that was the stop
// went on with the stop as the stop moved: without the line that replaced it, it would be the
// stop as the block leaves it.
struct NamedSurface {
    int surface = 1;
    bool with_stop = false;
};
struct BlockSurfaceWord {
    NamedSurface at_start;
    std::vector<NamedSurface> replaced;
};
BlockSurfaceWord g_reference;
BlockSurfaceWord g_global;
// The stop and the image surface a block's AST, IMS and END n lines replaced. A new lens's stop
// may be named before its image surface exists, so the two are weighed only at END: the line
// named last of the two is the one that gives way. The counts order those lines (0: none).
struct BlockNumberWord {
    int at_start = 1;
    std::vector<int> replaced;
};
BlockNumberWord g_stop;
BlockNumberWord g_image;
int g_lines_named = 0;
int g_stop_named_at = 0;
int g_image_named_at = 0;

void forget_stop_and_image_named() {
    g_stop.replaced.clear();
    g_image.replaced.clear();
    g_lines_named = 0;
    g_stop_named_at = 0;
    g_image_named_at = 0;
}
// The glass of each surface when the block opened (empty for another medium): the image surface
// END leaves keeps a glass the lens held before, as IMS keeps it, and gives up one the block
// entered on it, which no medium follows. A glass the surface held when a line of the block (IMS,
// END n) moved the image back onto it stood before further surfaces: it is kept as IMS typed
// keeps it, hidden until the lens grows again, and a new lens's block keeps it alike.
std::vector<std::string> g_glass_at_start;
std::vector<std::string> g_glass_followed;

void note_glass_followed(int before, int after) {
    if (after >= before || after < 1) return;
    if (g_glass_followed.size() <= static_cast<std::size_t>(after)) {
        g_glass_followed.resize(static_cast<std::size_t>(after) + 1);
    }
    const SurfaceRecord& s = surface(after);
    g_glass_followed[after] =
        image_takes_no_medium(s.medium_kind) ? std::string(s.medium_name) : "";
}
// The lens a block opened on when that lens could not be set up: the block is then one change
// of it, undone at END unless it takes the set-up past the surface where it failed.
std::optional<LensBefore> g_failing_before;

void note_glass_at_start() {
    g_glass_at_start.clear();
    g_glass_followed.clear();
    const LensData& l = lens_data();
    for (int n = 0; n <= l.image_surface && n <= surface_limit(); ++n) {
        const SurfaceRecord& s = surface(n);
        g_glass_at_start.push_back(image_takes_no_medium(s.medium_kind) ? std::string(s.medium_name)
                                                                        : std::string());
    }
}

// A lens read anew without a LEN line of its own (an import): the lens replacement its reading
// began with, -1 when none is being read. Its END then keeps nothing of the lens before it on
// the image surface.
std::int64_t g_read_anew = -1;

void note_surface_words_at_start() {
    const LensData& l = lens_data();
    g_reference = {{l.reference_surface, l.reference_surface == l.aperture_stop}, {}};
    g_global = {{l.global_coordinate_surface, false}, {}};
}

// What END gives back or keeps as it was when the block opened (with no block open, the lens as
// it stands).
void note_lens_at_start() {
    note_surface_words_at_start();
    g_stop = {lens_data().aperture_stop, {}};
    g_image = {lens_data().image_surface, {}};
    forget_stop_and_image_named();
    note_glass_at_start();
    forget_pickups_ahead();
}

bool image_glass_held_before() {
    const int n = lens_data().image_surface;
    if (n < 0) return false;
    const SurfaceRecord& s = surface(n);
    if (!image_takes_no_medium(s.medium_kind)) return false;
    const auto held = [&](const std::vector<std::string>& glass) {
        return static_cast<std::size_t>(n) < glass.size() && !glass[n].empty() &&
               glass[n] == s.medium_name;
    };
    return held(g_glass_at_start) || held(g_glass_followed);
}

// The block LEN opened: the command contexts as they were before it, given back by END, and the
// lens it enters (the count of lens replacements after its own), which another lens ends it.
struct OpenBlock {
    bool open = false;
    bool in_sheet = false;  // begun in the surface sheet, which ends it when left
    CommandContextStack contexts_before;
    std::int64_t lens = 0;
};
OpenBlock g_block;
BlockTraceKeeper g_trace_keeper;

const platform::StateReset lens_block_state_reset{"entry/lens_block",
                                                  [] {
                                                      g_block = {};
                                                      g_reference = {};
                                                      g_global = {};
                                                      g_stop = {};
                                                      g_image = {};
                                                      forget_stop_and_image_named();
                                                      g_glass_at_start.clear();
                                                      g_glass_followed.clear();
                                                      g_failing_before.reset();
                                                      g_read_anew = -1;
                                                  },
                                                  platform::ResetLayer::feature};

// The state before the block comes back: no lens entry in progress, the contexts as they were
// (an L a sheet had on top before stays the sheet's).
void close_block() {
    clear_state_flag(kFlagLensEntryInProgress);
    if (g_block.open) {
        set_command_context_stack(g_block.contexts_before);
        lens_block_ended_under_levels(g_block.contexts_before);
    } else {
        pop_command_context();
    }
    g_block.open = false;
}

void open_block() {
    const int s = current_surface();
    print_msg(kMsgCurrentSurface, s);
    // LEN inside an open block keeps the block END will close.
    if (test_state_flag(kFlagLensEntryInProgress) == 0) {
        g_block.contexts_before = command_context_stack();
        g_block.open = true;
        g_block.in_sheet = test_state_flag(kFlagSpreadsheetOpen) != 0;
        push_command_context(kLensEntryContext);
        note_lens_at_start();
        if (g_trace_keeper.keep != nullptr) g_trace_keeper.keep();
    }
    g_block.lens = lens_flags().replacements;
    set_state_flag(kFlagLensEntryInProgress);
    // A block the program runs quietly (Output on off) leaves the status line alone.
    if (get_setting_flag(kSetOutputOn) != 0) status_msg(kMsgCurrentSurfaceStatus, s);
}

}  // namespace

bool lens_block_open() {
    return g_block.open && test_state_flag(kFlagLensEntryInProgress) != 0;
}

void end_block_of_replaced_lens() {
    if (!g_block.open) return;
    // Closed already by what gave back the state before it (a sheet it was typed in, left).
    if (test_state_flag(kFlagLensEntryInProgress) == 0) {
        g_block.open = false;
        return;
    }
    if (g_block.lens == lens_flags().replacements) return;
    close_block();
    status_msg(0);
}

void lens_block_left_level() {
    if (!g_block.open || test_state_flag(kFlagLensEntryInProgress) == 0) return;
    // A sheet below with its own L on top holds the block's words already.
    if (command_context_letter() == kLensEntryContext) return;
    g_block.contexts_before = command_context_stack();
    push_command_context(kLensEntryContext);
}

void block_reference_replaced(int before) {
    g_reference.replaced.push_back({before, before == lens_data().aperture_stop});
}

void block_global_replaced(int before) {
    g_global.replaced.push_back({before, false});
}

void block_stop_replaced(int before) {
    note_stop_named();
    g_stop.replaced.push_back(before);
    g_stop_named_at = ++g_lines_named;
}

void block_image_replaced(int before, int after) {
    note_glass_followed(before, after);
    g_image.replaced.push_back(before);
    g_image_named_at = ++g_lines_named;
}

void set_whole_lens_listing(WholeLensListing listing) {
    g_listing = listing;
}

void set_block_trace_keeper(const BlockTraceKeeper& keeper) {
    g_trace_keeper = keeper;
}

namespace {
void note_failing_lens() {
    g_failing_before.reset();
    // A file's lines and a copy read back are no change typed on the lens.
    if (lens_flags().reading_lens_file != 0 || lens_flags().reading_sheet_copy != 0) return;
    int failing = 0;
    if (last_lens_setup_result(&failing) != 0) g_failing_before.emplace();
}
}  // namespace

int cmd_lens_new() {
    const ValuePair v = decode_value_pair();
    // A lens file holds one lens. Another LEN NEW in it would drop the lens read so far, and a
    // LEN inside its block take the lines after it on from surface 0 over the surfaces read: the
    // file's lens is kept, as other refused lines keep it, and the reader does not read the lines
    // of the lens this line would begin (lens_file_layout, which tells these lines apart as this
    // test does). After its END, LEN opens it again for the lens's settings, as the writer puts
    // them.
    LensFlags& f = lens_flags();
    if (f.reading_own_file != 0 && f.reading_lens_file != 0 && f.file_lens_begun != 0 &&
        (v.n == 1 || test_state_flag(kFlagLensEntryInProgress) != 0)) {
        return set_error_msg(kMsgSecondLensInFile);
    }
    if (v.n == -1) {
        if (g_listing == nullptr) return set_error_msg(kMsgNoWholeLensListing);
        return g_listing();
    }
    if (v.n == 1) {
        if (const int rc = lens_new(); rc != 0) return rc;
        if (f.reading_own_file != 0) f.file_lens_begun = 1;
        set_state_flag(kFlagLensExists);
        LensData& l = lens_data();
        const std::string title = entry_text(1, kTitleLength);
        if (arg_given(1)) {
            std::snprintf(l.title, sizeof l.title, "%s", title.c_str());
        }
        std::memcpy(l.title_copy, l.title, sizeof l.title_copy);
        print_msg(kMsgLensStarted);
        g_failing_before.reset();
        // A new lens holds no glass the block could drop, nor a reference named before.
        g_glass_at_start.clear();
        g_glass_followed.clear();
        note_surface_words_at_start();
        // Nor a stop or an image surface a line could give way to.
        g_stop = {l.aperture_stop, {}};
        g_image = {l.image_surface, {}};
        forget_stop_and_image_named();
        forget_pickups_ahead();
    } else {
        if (test_state_flag(kFlagLensEntryInProgress) == 0) note_failing_lens();
        print_msg(kMsgLensKept);
        set_current_surface(0);
    }
    if (v.n == 1 || test_state_flag(kFlagLensEntryInProgress) == 0) begin_setup_cause_lines();
    open_block();
    return 0;
}

int cmd_next_surface() {
    LensData& l = lens_data();
    const int next = l.current_surface + 1;
    if (next > l.image_surface) {
        if (l.image_surface >= surface_limit()) {
            return set_error_msg(kMsgSurfaceLimit, surface_limit());
        }
        l.image_surface = next;
        lens_flags().materials_changed = 1;
        update_lens_array_bounds();
    }
    if (!group_being_built()) {
        set_current_surface(next);
        mark_surface_changed(next);
        return 0;
    }
    if (l.group_kind_pending != kGroupNonSequential || l.group_pending < 1) {
        const SurfaceRecord& s = surface(next);
        if (s.group_kind != kGroupNone && s.group_role == kRoleFirst) {
            close_pending_group();
            l.current_surface = next;
            return set_error_msg(kMsgGroupAlreadyStarts, next);
        }
    } else {
        if (l.image_surface >= surface_limit()) {
            return set_error_msg(kMsgSurfaceLimit, surface_limit());
        }
        if (const int rc = insert_surface(next); rc != 0) return rc;
    }
    SurfaceRecord& s = surface(next);
    s.group_kind = static_cast<std::uint8_t>(l.group_kind_pending);
    if (l.group_kind_pending == kGroupNonSequential) {
        set_state_flag(kFlagGroupInner);
        clear_curvature_solve(next);
        clear_thickness_solve(next);
        clear_thickness_pickup(next);
    }
    s.group_role = kRoleInner;
    l.current_surface = next;
    mark_surface_changed(next);
    report_current_surface();
    return 0;
}

namespace {
// What a lens file does not hold, a lens read from one begins without: the values solves,
// pickups and the set-up put on the surfaces.
void forget_derived_values() {
    const LensData& l = lens_data();
    for (int n = 0; n <= l.image_surface; ++n) {
        SurfaceRecord& s = surface(n);
        if (s.curvature_kind != kCurvaturePlain && s.curvature_kind != kCurvatureFixed &&
            s.curvature_kind != kCurvatureFixedRtf) {
            s.curvature = 0.0;
        }
        if (s.thickness_kind != kThicknessPlain && s.thickness_kind != kThicknessFixed) {
            s.thickness = 0.0;
        }
        if (s.aperture_kind == kApertureComputed || s.aperture_kind == kAperturePickup) {
            s.aperture_radius = 0.0;
        }
    }
}
}  // namespace

namespace {

// What a block gives back for a surface word it left where `fits` (surface, image surface)
// refuses it: the last one named before that it takes, else the one the block began with, else
// the fallback.
int kept_block_surface(const BlockSurfaceWord& word, bool (*fits)(int, int), int fallback) {
    const LensData& l = lens_data();
    const auto in_lens = [&l, fits](const NamedSurface& s) {
        return s.with_stop || (s.surface >= 0 && fits(s.surface, l.image_surface));
    };
    const auto kept = [&l](const NamedSurface& s) {
        return s.with_stop ? l.aperture_stop : s.surface;
    };
    for (auto r = word.replaced.rbegin(); r != word.replaced.rend(); ++r) {
        if (in_lens(*r)) return kept(*r);
    }
    return in_lens(word.at_start) ? kept(word.at_start) : fallback;
}

// The last of `word` (the values its lines replaced, newest last, then the one the block began
// with) that `fits` takes, or -1.
template <typename Fits>
int last_fitting(const BlockNumberWord& word, Fits fits) {
    for (auto r = word.replaced.rbegin(); r != word.replaced.rend(); ++r) {
        if (fits(*r)) return *r;
    }
    return fits(word.at_start) ? word.at_start : -1;
}

// A stop left on or past the image surface: of the AST line and the IMS or END n line that
// parted them, the later gives way, as it would have been refused typed on the lens as it stood;
// the other is tried when the later cannot go back to a value that fits. In a lens file the line
// that gave way is named as a refused line is, and no more marks the lens changed than one:
// end_own_line says whether the image surface came last from this END's own line.
void settle_stop_and_image(bool end_own_line) {
    const bool in_file = lens_flags().reading_lens_file != 0;
    bool line_named = false;
    LensData& l = lens_data();
    if (stop_fits_image(l.aperture_stop, l.image_surface)) return;
    const auto put_stop_back = [&] {
        if (g_stop_named_at == 0) return false;
        const int image = l.image_surface;
        const int kept = last_fitting(g_stop, [image](int s) { return stop_fits_image(s, image); });
        if (kept < 0) return false;
        msg_box(kMsgStopLineNotTaken, l.aperture_stop, image, kept);
        if (in_file) {
            say_stop_line();
            line_named = true;
        }
        if (l.reference_surface == l.aperture_stop) l.reference_surface = kept;
        l.aperture_stop = kept;
        return true;
    };
    const auto put_image_back = [&] {
        if (g_image_named_at == 0) return false;
        const int stop = l.aperture_stop;
        const int kept = last_fitting(
            g_image, [stop](int s) { return s <= surface_limit() && stop_fits_image(stop, s); });
        if (kept < 0) return false;
        msg_box(kMsgImageBeforeStop, l.image_surface, stop);
        if (in_file && end_own_line) {
            lens_flags().end_line_not_taken = 1;
            line_named = true;
        }
        l.image_surface = kept;
        return true;
    };
    const bool stop_later = g_stop_named_at > g_image_named_at;
    const bool settled =
        stop_later ? put_stop_back() || put_image_back() : put_image_back() || put_stop_back();
    if (settled && !line_named) lens_flags().changed_in_reading = 1;
}

int end_block_steps(bool given, int n);

// END closes the block (or a line refused keeps it open for the line put right): the traces
// kept at its opening come back when the lens is the one it opened on.
int end_block(bool given, int n) {
    const int rc = end_block_steps(given, n);
    if (test_state_flag(kFlagLensEntryInProgress) == 0 && g_trace_keeper.give_back != nullptr) {
        g_trace_keeper.give_back();
    }
    return rc;
}

int end_block_steps(bool given, int n) {
    LensData& l = lens_data();
    setup_cause_running_line_so_far();
    // A lens file's END names the image surface its lens was saved with, as END typed does: a
    // lens of no surface before its image reads back so, not as the new lens it begins as.
    const bool names_image =
        given && (get_setting_flag(kSetOutputOn) != 0 || lens_flags().reading_own_file != 0);
    // The image surface END n names is refused as IMS refuses it, before anything changes, and
    // the refusal ends only its own line: the block stays open, typed for the line put right, in
    // a file for the lines after it, which are still the lens's (a file that ends there ends its
    // lens as END alone ends it). The statement failed, and the rest of its line does not run,
    // as after any statement that fails.
    if (names_image) {
        if (const int refused = refuse_end_image(n, lens_named_surfaces(), 0); refused != 0) {
            return refused;
        }
    }
    int result = 0;
    const int image = end_open_module(l.image_surface, 0);
    const bool module_moved_image = image != l.image_surface;
    if (module_moved_image) {
        l.image_surface = image;
        lens_flags().materials_changed = 1;
        update_lens_array_bounds();
    }
    if (names_image) {
        g_image.replaced.push_back(l.image_surface);
        g_image_named_at = ++g_lines_named;
        // An image the module moved is said once, by the module.
        const int reached = l.image_surface;
        l.image_surface = image_surface_ended_at(n, l.image_surface, 0, !module_moved_image);
        note_glass_followed(reached, l.image_surface);
    }
    settle_stop_and_image(given && g_image_named_at == g_lines_named && g_image_named_at != 0);
    if (l.current_surface > l.image_surface) l.current_surface = l.image_surface;
    clear_group_selection();
    update_lens_array_bounds();
    print_symbol_and_integer("%s ", kCmdLensEnd, l.image_surface);
    close_block();
    if (get_setting_flag(kSetOutputOn) != 0) status_msg(0);
    lens_flags().materials_changed = 1;
    if (result == 0) result = fold_group_thickness();
    prepare_grin_records();
    // A stop that no line of the block could give way for (named on the last surface before
    // END, which made it the image): no lens has its stop there, and the set-up would move it to
    // surface 1 without a word. A lens cut to its first surface (END 1) has no surface before the
    // image: its stop is surface 1.
    if (l.aperture_stop > 1 && !stop_fits_image(l.aperture_stop, l.image_surface)) {
        msg_box(kMsgStopMovedOffImage, l.aperture_stop, l.image_surface);
        lens_flags().changed_in_reading = 1;
        if (l.reference_surface == l.aperture_stop) l.reference_surface = 1;
        l.aperture_stop = 1;
    }
    // A glass entered on a surface that END left the image surface: no medium follows it. One
    // the surface held before the block stays, as IMS leaves it (its file writes air there).
    if (settle_image_medium(image_glass_held_before())) lens_flags().changed_in_reading = 1;
    settle_pickups_ahead();
    // A reference line on or past the image, or a global coordinate line past it, changes
    // nothing: typed alone on the lens it would be refused, and a file that ends there could not
    // give it back. The lens is then the one the file gives without that line, so a file just
    // read that way is unchanged.
    if (!reference_fits_image(l.reference_surface, l.image_surface)) {
        const int kept = kept_block_surface(g_reference, reference_fits_image, l.aperture_stop);
        if (l.reference_surface == l.image_surface) {
            msg_box(kMsgReferenceOnImageKept, l.reference_surface, kept);
        } else {
            msg_box(kMsgReferencePastImage, l.reference_surface, l.image_surface, kept);
        }
        l.reference_surface = kept;
    }
    if (l.global_coordinate_surface > l.image_surface) {
        const auto on_or_before = [](int s, int image) { return s <= image; };
        const int kept = kept_block_surface(g_global, on_or_before, 1);
        msg_box(kMsgGlobalPastImage, l.global_coordinate_surface, l.image_surface, kept);
        l.global_coordinate_surface = kept;
    }
    fit_drawing_surfaces_to_lens();
    // The surfaces beyond the image stay in memory, but a lens file holds no group that runs on
    // past its image, nor a variable there.
    if (int first = 0, last = 0; ungroup_past_image(&first, &last)) {
        msg_box(kMsgGroupPastImage, first, last, l.image_surface);
        lens_flags().changed_in_reading = 1;
    }
    if (const int dropped = optimise_drop_variables_beyond(l.image_surface); dropped != 0) {
        msg_box(kMsgVariablesPastImage, l.image_surface, dropped);
        lens_flags().changed_in_reading = 1;
    }
    int setup = lens_setup(0);
    if (setup != 0 && lens_flags().reading_lens_file == 0) {
        // A lens that cannot be set up keeps no value a set-up derived before: its file holds
        // none of them, and the lens listed after the block is the lens its file gives back.
        forget_derived_values();
        setup = lens_setup(0);
    }
    l.tolerance_results = 1;
    const std::optional<LensBefore> before = std::exchange(g_failing_before, std::nullopt);
    if (setup != 0 && result == 0) {
        if (lens_flags().reading_lens_file != 0) return set_error_msg(setup, l.failing_surface);
        say_setup_cause_line(setup);
        if (!before || !before->kept()) return set_error_msg(setup, l.failing_surface);
        // On a lens that failed already, the block is one change, as a line typed is.
        std::optional<LensBefore> after;
        const auto put_back = [&] {
            after.emplace();
            return before->put_back();
        };
        if (lens_data().image_surface != before->image_surface()) {
            return entry_setup_or_put_back(put_back, {});
        }
        return entry_setup_or_put_back(put_back, [&] { after->put_back(); });
    }
    return result;
}

}  // namespace

int cmd_lens_end() {
    // With no block open, END run in a sheet (END n typed there, a line of a script entry run
    // there) is the sheet's way out, as END typed there is, once the image surface it names is
    // set.
    const LensFlags& f = lens_flags();
    const bool leaves_level = test_state_flag(kFlagLensEntryInProgress) == 0 && level_count() > 0 &&
                              f.reading_lens_file == 0 && f.reading_own_file == 0 &&
                              f.reading_sheet_copy == 0;
    // With no block open END enters nothing: the image surface it names keeps its glass, as IMS
    // leaves it, and what a block gives back at its end is the lens as it stands.
    if (test_state_flag(kFlagLensEntryInProgress) == 0) {
        const bool read_anew =
            std::exchange(g_read_anew, -1) == static_cast<std::int64_t>(lens_flags().replacements);
        if (!read_anew) note_lens_at_start();
        if (g_trace_keeper.keep != nullptr) g_trace_keeper.keep();
    }
    const int rc = end_block(arg_given(0), arg_int(0));
    if (leaves_level && rc == 0) leave_top_level_by_end(arg_given(0));
    return rc;
}

int end_open_block_before_saving() {
    if (!lens_block_open()) return 0;
    return end_block(false, 0);
}

int end_block_begun_in_sheet() {
    if (!lens_block_open() || !g_block.in_sheet) return 0;
    const int rc = end_block(false, 0);
    if (rc != 0) show_error(rc);
    return rc;
}

void begin_lens_read_anew() {
    note_lens_at_start();
    g_read_anew = static_cast<std::int64_t>(lens_flags().replacements);
    begin_setup_cause_lines();
}
