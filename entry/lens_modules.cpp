#include "entry/lens_modules.h"

#include <cstring>
#include <string>

#include "entry/entry_frame.h"
#include "entry/surface_data.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"

namespace {

const char* const kModuleWords[] = {"", "NSS", "ELE", "EGR"};

// A refused line changes nothing: the group being built is closed only once the line is taken.
int group_range() {
    int a = arg_int(0);
    int b = arg_int(1);
    if (b < a) std::swap(a, b);
    if (const int rc = group_range_refusal(a, b); rc != 0) return rc;
    close_pending_group();
    const int rc = make_group(a, b);
    if (rc != 0) return rc;
    if (!update_mode()) {
        print_symbol_name("%s ", kCmdGroupRange);
        text_int(a);
        text_int(b);
        text_newline();
    }
    return 0;
}

// A surface past the lens starts no group; the module being built at n is a group that starts
// there: closed, it may hold n alone and so be none, which leaves nothing to ungroup. UGR and
// its question both ask this, so every surface UGR refuses is asked again.
int ungroup_refusal(int n) {
    if (n < 0 || n > lens_data().image_surface || surface(n).group_kind == kGroupNone ||
        surface(n).group_role != kRoleFirst) {
        return set_error_msg(kMsgNoGroupStarts, n);
    }
    return 0;
}

int ungroup_answer_refusal(const ArgCell& answer, const void*) {
    return ungroup_refusal(int_in_cell(answer));
}

int ungroup(int n) {
    if (const int rc = ungroup_refusal(n); rc != 0) return rc;
    close_pending_group();
    if (surface(n).group_kind != kGroupNone) ungroup_surfaces(n);
    print_message_and_integer("%s ", kCmdUngroup, n);
    return 0;
}

int module_start(int kind) {
    LensData& l = lens_data();
    const int cur = l.current_surface;
    const bool building = l.group_kind_pending != 0 && l.group_pending != 0;
    if (const int rc = refuse_unlisted_choice(kListModuleKinds, kind); rc != 0) return rc;
    if (cur < 1 && !building && kind >= kGroupNonSequential && kind <= kGroupElementGroup) {
        return set_error_msg(kMsgModuleOnObject);
    }
    // A module grows by the NXT lines of a lens block (or of lines the program runs in bulk, a
    // file's or a stock part's) and ends at its LME: begun anywhere else it would be a module of
    // its first surface alone, which no file can give back.
    if (test_state_flag(kFlagLensEntryInProgress) == 0 &&
        test_state_flag(kFlagLensReadInBulk) == 0) {
        return set_error_msg(kMsgModuleOutsideBlock);
    }
    if (cur < 1 || kind < kGroupNonSequential || kind > kGroupElementGroup) return 0;
    SurfaceRecord& s = surface(cur);
    // Modules do not overlap: one begun on a surface of another (the one being built, or the
    // last surface of one just ended) would leave that one without its own ends.
    if (building || s.group_kind != kGroupNone) {
        return set_error_msg(kMsgModuleInModule, cur, group_start_surface(cur));
    }
    s.group_kind = static_cast<std::uint8_t>(kind);
    s.group_role = kRoleFirst;
    l.group_pending = -1;
    l.group_kind_pending = kind;
    l.group_start = cur;
    set_state_flag(kFlagGroupStarted);
    if (!update_mode()) {
        print_symbol_name("%s ", kCmdModuleStart);
        text_printf("%s\n", kModuleWords[kind]);
    }
    return 0;
}

// The name takes its 11 places, blank-padded; the echo quotes it so that blanks read back.
int module_name() {
    const int cur = current_surface();
    SurfaceRecord& s = surface(cur);
    // The name is the module's, kept on its first surface: on another it names nothing a listing
    // or a file shows.
    if (s.group_kind == kGroupNone || s.group_role != kRoleFirst) {
        return set_error_msg(kMsgModuleNameNotFirst, cur);
    }
    const std::string text = entry_text(0, kGroupLabelLength);
    std::memset(s.group_label, ' ', kGroupLabelLength);
    std::memcpy(s.group_label, text.data(), text.size());
    s.group_label[kGroupLabelLength] = '\0';
    if (!update_mode()) {
        print_symbol_name("%s ", kCmdModuleName);
        text_printf("\"%s\"\n", s.group_label);
    }
    return 0;
}

}  // namespace

int cmd_element_group() {
    UpdateOutputSwitch output;
    return current_command() == kCmdGroupRange
               ? group_range()
               : ungroup(arg_given(0) ? arg_int(0) : current_surface());
}

void install_lens_module_checks() {
    set_argument_check(kCmdUngroup, 0, ungroup_answer_refusal, nullptr);
}

int cmd_lens_module() {
    UpdateOutputSwitch output;
    switch (current_command()) {
        case kCmdModuleStart:
            return module_start(arg_int(0));
        case kCmdModuleEnd:
            close_pending_group();
            clear_group_selection();
            if (!update_mode()) print_symbol_name("%s\n", kCmdModuleEnd);
            return 0;
        default:
            return module_name();
    }
}
