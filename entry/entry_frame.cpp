#include "entry/entry_frame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "entry/lens_block.h"
#include "lens/lens_data.h"
#include "lens/lens_file_commands.h"
#include "lens/lens_items.h"
#include "numeric/memory.h"
#include "platform/state_reset.h"
#include "platform/text_file.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_lists.h"
#include "trace/lens_setup.h"

namespace {

UpdateOutputFlags g_update_output;

constexpr double kIntLimit = 2e9;

}  // namespace

UpdateOutputFlags& update_output_flags() {
    return g_update_output;
}

ValuePair decode_value_pair() {
    ValuePair v;
    const ArgCell* c = arg_cell(0);
    if (c == nullptr) return v;
    v.given = c->status == kArgGiven;
    switch (c->type) {
        case kArgDouble:
            v.d = c->value.d;
            v.n = std::fabs(v.d) < kIntLimit ? static_cast<int>(v.d) : 0;
            break;
        case kArgInt:
            v.n = c->value.i;
            v.d = c->value.i;
            break;
        case kArgChar:
            if (c->text_length != 0) {
                v.is_text = true;
                v.text = entry_text(0);
            } else {
                v.n = static_cast<unsigned char>(c->value.c);
                v.d = v.n;
            }
            break;
        default:
            break;
    }
    return v;
}

std::string entry_text(int k, std::size_t limit) {
    const ArgCell* c = arg_cell(k);
    if (c == nullptr || c->type != kArgChar || c->text_length == 0 || c->value.text == nullptr) {
        return {};
    }
    const std::size_t n = std::strlen(c->value.text);
    return std::string(c->value.text, std::min(n, limit));
}

bool arg_given(int k) {
    const ArgCell* c = arg_cell(k);
    return c != nullptr && c->status == kArgGiven && c->type != kArgNone;
}

bool update_mode() {
    return test_state_flag(kFlagSingleCommandUpdate) != 0;
}

bool entry_deferred() {
    // A block typed in the surface sheet is a block: its lens is set up at its END, as
    // elsewhere, though the sheet sets up the lens after each line of its own.
    return test_state_flag(kFlagLensEntryInProgress) != 0 && (!update_mode() || lens_block_open());
}

int current_surface() {
    return lens_data().current_surface;
}

bool whole_lens_entry() {
    return test_state_flag(kFlagLensEntryInProgress) == 0 && lens_flags().reading_lens_file == 0;
}

bool block_line() {
    return entry_deferred() && test_state_flag(kFlagEntryAtSurface) == 0;
}

bool whole_surface_line_steps() {
    return test_state_flag(kFlagEntryAtSurface) == 0;
}

void whole_surface_line_refused(const char* line, int surface_before) {
    while (*line == ' ' || *line == '\t') ++line;
    std::string word;
    for (; *line != '\0' && *line != ' ' && *line != '\t'; ++line) {
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(*line)));
    }
    // SRF names the whole-surface command where lens entry reads its commands (context 'L').
    const bool whole_surface =
        word == "SRF_L" || (word == "SRF" && command_context_letter() == 'L');
    if (whole_surface) lens_command_refused(kCmdSrfL, surface_before);
}

void lens_command_refused(int command, int surface_before) {
    if (command != kCmdSrfL || !whole_surface_line_steps()) return;
    const LensData& l = lens_data();
    if (l.current_surface != surface_before) return;
    if (l.current_surface >= l.image_surface && l.image_surface >= surface_limit()) return;
    cmd_next_surface();
}

EntryNote::EntryNote() : output_before_(-1) {
    if (lens_flags().reading_lens_file == 0) return;
    lens_flags().changed_in_reading = 1;
    output_before_ = get_setting_flag(kSetOutputOn);
    if (output_before_ == 0) set_setting_flag(kSetOutputOn, 1);
}

EntryNote::~EntryNote() {
    if (output_before_ == 0) set_setting_flag(kSetOutputOn, 0);
}

UpdateOutputSwitch::UpdateOutputSwitch() : active_(update_mode()) {
    if (active_) set_setting_flag(kSetOutputOn, g_update_output.during_update);
}

UpdateOutputSwitch::~UpdateOutputSwitch() {
    if (active_) set_setting_flag(kSetOutputOn, g_update_output.after_update);
}

int refuse_group_curvature(int n) {
    if (surface(n).curvature_kind == kCurvatureFixed) return set_error_msg(kMsgGroupCurvature, n);
    return 0;
}

int refuse_group_thickness(int n) {
    if (surface(n).thickness_kind == kThicknessFixed) return set_error_msg(kMsgGroupThickness, n);
    return 0;
}

int refuse_group_aperture(int n) {
    if (surface(n).aperture_kind == kApertureFixedByGroup) {
        return set_error_msg(kMsgGroupAperture, n);
    }
    return 0;
}

int refuse_group_medium(int n) {
    const int kind = surface(n).medium_kind;
    if (kind == kMediumGlassFixed || kind == kMediumAirFixed) {
        return set_error_msg(kMsgGroupMedium, n);
    }
    return 0;
}

bool inside_non_sequential_group(int n) {
    const SurfaceRecord& s = surface(n);
    return s.group_kind == kGroupNonSequential && s.group_role != kRoleLast;
}

int refuse_unlisted_choice(int list, int value) {
    const int before = current_list();
    select_list(list);
    bool listed = false;
    const std::string named = choices_with_numbers(current_list_count(), current_list_first,
                                                   current_list_second, value, &listed);
    select_list(before);
    if (listed || named.empty()) return 0;
    return set_error_msg(kMsgNotAChoiceOf, std::to_string(value).c_str(), named.c_str());
}

int refuse_unlisted_argument(int arg) {
    if (!arg_given(arg)) return 0;
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(current_command(), arg));
    if (d == nullptr || (d->list_handle & kHandleKindMask) != kHandleMessagePlus) return 0;
    const ArgCell* c = arg_cell(arg);
    if (c == nullptr || (c->type != kArgInt && c->type != kArgDouble)) return 0;
    return refuse_unlisted_choice(d->list_handle & kHandleNumberMask, int_in_cell(*c));
}

int entry_lens_setup() {
    if (const int rc = lens_setup(0); rc != 0) {
        return set_error_msg(rc, lens_data().failing_surface);
    }
    return 0;
}

void mark_surface_changed(int n) {
    if (n >= 0 && n <= surface_limit()) surface(n).plain_mark = kPlainUnknown;
}

LensBefore::LensBefore() {
    // A lens being read or entered in a block is set up at its END, and a copy per line would
    // cost a file's reading the square of its length. A level that changes the lens itself
    // sets it up after each command, block or not.
    if (lens_flags().reading_lens_file != 0) return;
    if (entry_deferred() && test_state_flag(kFlagToleranceLevel) == 0 &&
        test_state_flag(kFlagLevelRevertCopy) == 0) {
        return;
    }
    int failure = 0;
    text_ = lens_file_text(nullptr, nullptr, &failure);
    kept_ = failure == 0;
    current_ = lens_data().current_surface;
    image_surface_ = lens_data().image_surface;
}

bool LensBefore::put_back() const {
    if (!kept_) return false;
    std::vector<std::string> lines;
    if (platform::split_text_lines(text_, lines) != 0) return false;
    int rc = 0;
    {
        // The lens read back is the one the user had: its reading says nothing of its own.
        const int output = get_setting_flag(kSetOutputOn);
        set_setting_flag(kSetOutputOn, 0);
        rc = read_lens_copy(lines);
        set_setting_flag(kSetOutputOn, output);
    }
    LensData& l = lens_data();
    l.current_surface = std::clamp(current_, 0, l.image_surface);
    int failure = 0;
    return rc == 0 && lens_file_text(nullptr, nullptr, &failure) == text_ && failure == 0;
}

int entry_setup_or_put_back(const std::function<bool()>& put_back,
                            const std::function<void()>& put_again) {
    const int rc = lens_setup(0);
    if (rc == 0) return 0;
    const int failed_at = lens_data().failing_surface;
    const int failed = set_error_msg(rc, failed_at);
    if (!put_back) return failed;
    const bool as_it_was = put_back();
    // The lens as it was set up before the change: its derived data come back with it.
    // A change that renumbers the surfaces has no put_again: where its set-up failed is not
    // comparable with where the lens without it fails.
    const int without = lens_setup(0);
    if (put_again && change_mends_failing_lens(without, rc, failed_at)) {
        // The change is taken, so what runs it (a script, a procedure, the rest of its line)
        // goes on: the lens's failure is said, as a warning, and is no failure of the change.
        const std::string why = error_text_buffer();
        put_again();
        lens_setup(0);
        msg_box(kMsgSetupFailsAsBefore, why.c_str());
        return 0;
    }
    if (as_it_was) print_msg(kMsgCommandUndone);
    return failed;
}

bool change_mends_failing_lens(int setup_without, int setup_with, int failed_at_with) {
    // A lens a block or a file left failing is mended one change at a time: a change that takes
    // the set-up past the surface where it stopped is kept, and the next failure said. One after
    // which the set-up fails where and as it failed without it did not cause the fault: undoing
    // it would lock the lens until the fault is mended by hand, so it is kept and the fault
    // said again. Any other change whose set-up fails is undone as on a lens that sets up.
    if (setup_without == 0) return false;
    const int failed_at_without = lens_data().failing_surface;
    return failed_at_without < failed_at_with ||
           (failed_at_without == failed_at_with && setup_without == setup_with);
}

int entry_lens_setup_or_undo(const LensBefore& before) {
    if (!before.kept()) return entry_lens_setup();
    std::optional<LensBefore> after;
    const auto put_back = [&] {
        after.emplace();
        return before.put_back();
    };
    if (lens_data().image_surface != before.image_surface()) {
        return entry_setup_or_put_back(put_back, {});
    }
    return entry_setup_or_put_back(put_back, [&] { after->put_back(); });
}

namespace {
// The values only: the interpreter's system variables keep pointing at these two.
void reset_entry_frame() {
    g_update_output = UpdateOutputFlags{};
}
const platform::StateReset entry_frame_state_reset{"entry/entry_frame", reset_entry_frame,
                                                   platform::ResetLayer::feature};
}  // namespace
