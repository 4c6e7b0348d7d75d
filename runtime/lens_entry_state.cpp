/*
 * Reads and writes the lens-entry state: two state flags, the Output on setting and the command
 * context stack. lens_entry_state takes a snapshot of it. restore_lens_entry_state puts it back
 * while keeping the other contexts changed in the meantime. BlocksBegun compares the present flag
 * and stack with a mark taken earlier to count the blocks opened since then, and remembers which
 * line opened each one. end_all runs END until that count reaches zero. end_line_cut_short
 * combines these for a line that was stopped partway.
 */
#include "runtime/lens_entry_state.h"

#include "runtime/command_context.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"

namespace {

// Drops every L letter and keeps the other letters in their order.
CommandContextStack without_lens_letter(const CommandContextStack& s) {
    CommandContextStack out;
    for (int k = 0; k < s.depth; ++k) {
        if (s.letters[k] != kLensEntryContext) out.letters[out.depth++] = s.letters[k];
    }
    return out;
}

void set_flag(int flag, bool on) {
    if (on) {
        set_state_flag(flag);
    } else {
        clear_state_flag(flag);
    }
}

}  // namespace

LensEntryState lens_entry_state() {
    LensEntryState s;
    s.entry_in_progress = test_state_flag(kFlagLensEntryInProgress) != 0;
    s.update_mode = test_state_flag(kFlagSingleCommandUpdate) != 0;
    s.output_on = get_setting_flag(kSetOutputOn);
    s.contexts = command_context_stack();
    return s;
}

void restore_lens_entry_state(const LensEntryState& saved) {
    set_flag(kFlagLensEntryInProgress, saved.entry_in_progress);
    set_flag(kFlagSingleCommandUpdate, saved.update_mode);
    if (get_setting_flag(kSetOutputOn) != saved.output_on) {
        set_setting_flag(kSetOutputOn, saved.output_on);
    }
    const CommandContextStack now = command_context_stack();
    if (now == saved.contexts) return;
    const CommandContextStack others = without_lens_letter(now);
    // When only the L letters differ, the saved stack goes back whole, with L in its old places.
    if (others == without_lens_letter(saved.contexts)) {
        set_command_context_stack(saved.contexts);
        return;
    }
    // Otherwise the present non-L contexts stay, and L is added only on top, only if it was on top
    // before, and only while there is room below kCommandContextLimit. For example, saved [O, L]
    // and now [O, V] give [O, V, L].
    CommandContextStack kept = others;
    const bool lens_on_top = saved.contexts.depth > 0 &&
                             saved.contexts.letters[saved.contexts.depth - 1] == kLensEntryContext;
    if (lens_on_top && kept.depth < kCommandContextLimit)
        kept.letters[kept.depth++] = kLensEntryContext;
    set_command_context_stack(kept);
}

LineEntryMark line_entry_mark() {
    return {test_state_flag(kFlagLensEntryInProgress) != 0, command_context_depth(),
            get_setting_flag(kSetOutputOn)};
}

BlocksBegun::BlocksBegun()
    : entering_before_(test_state_flag(kFlagLensEntryInProgress) != 0),
      depth_before_(command_context_depth()) {}

BlocksBegun::BlocksBegun(const LineEntryMark& since)
    : entering_before_(since.entering), depth_before_(since.depth) {}

int BlocksBegun::count() const {
    // The LEN block counts one only if the flag is set now and was clear at the mark. Each non-L
    // letter above the old depth counts one. For example, with the mark at depth 1 and clear, a
    // set flag and a stack [X, L, O] give 2.
    int n = !entering_before_ && test_state_flag(kFlagLensEntryInProgress) != 0 ? 1 : 0;
    const CommandContextStack now = command_context_stack();
    for (int k = depth_before_; k < now.depth; ++k)
        n += now.letters[k] != kLensEntryContext ? 1 : 0;
    return n;
}

// Trims or pads the list to count entries. New entries name this line, so a line that opens two
// blocks is recorded twice.
void BlocksBegun::follow(int number, const std::string& line) {
    const std::size_t n = static_cast<std::size_t>(count());
    while (openers_.size() > n) openers_.pop_back();
    while (openers_.size() < n) openers_.push_back({number, line});
}

int BlocksBegun::end_all(const std::function<void(int number, const std::string& line)>& tell) {
    int failed = 0;
    // The count is taken again after each END, because one END may close a different number of
    // blocks than expected.
    for (int n = count(); n > 0; n = count()) {
        // With no recorded opener, tell gets number 0 and an empty line.
        const Opener o = openers_.empty() ? Opener{} : openers_.back();
        tell(o.number, o.line);
        // Every block still gets its END, but only the first failure is kept.
        if (const int rc = run_command_string("END", 0); failed == 0 && is_error_code(rc)) {
            failed = rc;
        }
        // An END that ends nothing (a context it does not close) would be asked again forever.
        if (count() >= n) break;
        // This refreshes the list so that back() names the block that is now innermost.
        follow(o.number, o.line);
    }
    return failed;
}

void end_line_cut_short(const LineEntryMark& mark, const std::string& named) {
    // Output on is put back before any END runs.
    if (get_setting_flag(kSetOutputOn) != mark.output_on) {
        set_setting_flag(kSetOutputOn, mark.output_on);
    }
    BlocksBegun blocks(mark);
    if (blocks.count() == 0) return;
    // Every block opened since the mark is credited to named with number 0.
    blocks.follow(0, named);
    const int rc = blocks.end_all(
        [](int, const std::string& line) { msg_box(kMsgLineBlockUnended, line.c_str()); });
    // Only the first failing END's error is shown.
    if (rc != 0) show_error(rc);
}
