#include "runtime/lens_entry_state.h"

#include "runtime/settings.h"
#include "runtime/state_flags.h"

namespace {

constexpr char kLensLetter = 'L';

CommandContextStack without_lens_letter(const CommandContextStack& s) {
    CommandContextStack out;
    for (int k = 0; k < s.depth; ++k) {
        if (s.letters[k] != kLensLetter) out.letters[out.depth++] = s.letters[k];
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
    if (others == without_lens_letter(saved.contexts)) {
        set_command_context_stack(saved.contexts);
        return;
    }
    CommandContextStack kept = others;
    const bool lens_on_top =
        saved.contexts.depth > 0 && saved.contexts.letters[saved.contexts.depth - 1] == kLensLetter;
    if (lens_on_top && kept.depth < kCommandContextLimit) kept.letters[kept.depth++] = kLensLetter;
    set_command_context_stack(kept);
}
