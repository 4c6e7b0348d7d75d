/*
 * Handles one system-option command per call. cmd_system_options refuses an unlisted first
 * argument when no default is asked for, reads the default flag and the value through read_option,
 * and hands them to system_options_store. The store writes the matching LensData field, echoes it
 * outside update mode, and reports whether the option needs a lens set-up. That set-up runs
 * through entry_lens_setup_or_undo against the LensBefore snapshot taken at entry, so a failed
 * set-up undoes the change. The aiming commands share aiming_switch, which keeps the three aiming
 * flags exclusive and aim_mode in step with them.
 */
#include "entry/system_options.h"

#include <cstdint>
#include <string>

#include "entry/entry_frame.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "runtime/arg_cells.h"
#include "runtime/list_item_text.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "trace/lens_setup.h"

namespace {

// Fan-ray count stored when the command asks for the default.
constexpr int kDefaultFanRays = 21;
// xaba value stored when the command asks for the default.
constexpr double kDefaultXaba = 90.0;

// Indexed by aim_mode. aiming_switch only sets 1, 3, 4 or 5, and the kCmdAimMode case clamps to
// 0..5 before indexing.
const char* const kAimModeNames[] = {"Entrance pupil",         "Central reference ray",
                                     "Rim reference rays",     "Wide angle mode",
                                     "Extended aperture mode", "Telecentric pupil mode"};

// The parsed arguments: use_default comes from argument 0, and argument 1 is held both as an int
// (n) and as a double (d), so each case of the store can read the form it needs.
struct Option {
    bool use_default;
    int n;
    double d;
};

// With no argument 1, n and d stay zero from the value initialisation, so a switch reads as off.
// An int argument also fills d with the same value.
Option read_option() {
    Option o{};
    o.use_default = arg_int(0) != 0;
    const ArgCell* c = arg_cell(1);
    if (c != nullptr) {
        if (c->type == kArgDouble) {
            // A number beyond the int range is no switch or count (0), only a value.
            o.d = c->value.d;
            o.n = int_in_cell(*c);
        } else {
            o.n = arg_int(1);
            o.d = o.n;
        }
    }
    return o;
}

// Prints the command's list item text when its first parameter has a value list that
// select_param_list accepts (returns 0), otherwise On or Off from the value's truth. Nothing is
// printed in update mode.
void system_options_echo_switch(int command, int value) {
    if (update_mode()) return;
    print_symbol_name("%-18s      ", command);
    const char* text = nullptr;
    const int param = param_descriptor_index(command, 1);
    if (param >= 0 && select_param_list(param) == 0) text = list_item_text(value);
    text_printf("%3s\n", text != nullptr ? text : (value != 0 ? "On" : "Off"));
}

// The three exclusive aiming modes: on, the mode is theirs and the other two are off; off, the
// central reference ray.
void aiming_switch(int command, bool on) {
    LensData& l = lens_data();
    l.aim_state = 0;
    l.aim_extended = 0;
    l.aim_telecentric = 0;
    int mode = 1;
    if (on) {
        if (command == kCmdWideAngle) {
            l.aim_state = 1;
            mode = 3;
        } else if (command == kCmdExtendedAperture) {
            l.aim_extended = 1;
            mode = 4;
        } else {
            l.aim_telecentric = 1;
            mode = 5;
        }
    }
    l.aim_mode = mode;
    // The lens fields are already written, so update mode skips only the echo and the message.
    if (update_mode()) return;
    print_symbol_name("%-15s", kCmdAimMode);
    text_printf("%23s\n", kAimModeNames[mode]);
    // No aim-mode message while a lens file is being read.
    if (lens_flags().reading_lens_file != 0) return;
    // Output is forced on with the after-update value for the message. When it had been off (was
    // 0), it is then set to the during-update value rather than back to the saved byte.
    const std::uint8_t was = get_setting_flag(kSetOutputOn);
    set_setting_flag(kSetOutputOn, update_output_flags().after_update);
    // The keyword is copied into its own string before the second symbol_keyword call made in the
    // same print_msg.
    std::string own = symbol_keyword(command);
    print_msg(kMsgAimModeChanged, own.c_str(), symbol_keyword(kCmdAimMode));
    if (was == 0) set_setting_flag(kSetOutputOn, update_output_flags().during_update);
}

// Stores the option; whether it needs a lens set-up.
bool system_options_store(int command, const Option& o) {
    LensData& l = lens_data();
    const int on = o.n != 0 ? 1 : 0;
    // Stores either the fallback or the 0/1 switch derived from n into a byte field, then echoes
    // it. For example, n = 7 stores 1 and n = 0 stores 0.
    auto flag = [&](std::uint8_t& field, int fallback) {
        field = static_cast<std::uint8_t>(o.use_default ? fallback : on);
        system_options_echo_switch(command, field);
    };
    switch (command) {
        case kCmdXyCoupling:
            flag(l.txyc, 1);
            return false;
        case kCmdTiltUnits: {
            static const char* const kUnits[] = {"Degrees", "Radians", "Minutes of arc",
                                                 "Seconds of arc"};
            // Out-of-range units fall back to 0 (Degrees), so kUnits is only indexed 0..3. For
            // example, n = 5 gives Degrees.
            l.tolerance_angle_units = o.use_default || o.n < 0 || o.n > 3 ? 0 : o.n;
            if (!update_mode()) {
                print_symbol_name("%-15s", command);
                text_printf("%14s\n", kUnits[l.tolerance_angle_units]);
            }
            return false;
        }
        case kCmdWavefrontSwitch:
            // The switch is stored inverted: on or default gives wrsp 0 and off gives 2. The echo
            // shows 1 when wrsp is 0.
            l.wrsp = static_cast<std::uint8_t>(o.use_default || on != 0 ? 0 : 2);
            system_options_echo_switch(command, l.wrsp == 0 ? 1 : 0);
            return true;
        case kCmdWavefrontReference: {
            const int v = o.use_default ? 1 : o.n;
            // Any value other than 0 or 2 becomes 1, so kNames is only indexed 0..2. For example,
            // n = 9 stores 1, Exit pupil.
            l.wrsp = static_cast<std::uint8_t>(v == 0 ? 0 : v == 2 ? 2 : 1);
            if (!update_mode()) {
                static const char* const kNames[] = {"Infinity", "Exit pupil", "Last surface"};
                print_symbol_name("%-15s", command);
                text_printf("%14s\n", kNames[l.wrsp]);
            }
            return true;
        }
        case kCmdWideAngle:
        case kCmdExtendedAperture:
        case kCmdTelecentric:
            // Asking for the default turns the mode off, which leaves the central reference ray.
            aiming_switch(command, !o.use_default && on != 0);
            return true;
        case kCmdAimMode:
            // Setting the mode by number clears all three aiming flags even for modes 3 to 5. A
            // default or out-of-range number gives mode 1.
            l.aim_mode = o.use_default || o.n < 0 || o.n > 5 ? 1 : o.n;
            l.aim_state = l.aim_extended = l.aim_telecentric = 0;
            if (!update_mode()) {
                print_symbol_name("%-15s", command);
                text_printf("%23s\n", kAimModeNames[l.aim_mode]);
            }
            return true;
        case kCmdOpdInWaves:
            flag(l.opdw, 1);
            return true;
        case kCmdApertureCheck:
            flag(l.apck, 1);
            return true;
        case kCmdGrck:
            flag(l.grck, 0);
            return true;
        case kCmdEpxy:
            flag(l.epxy, 0);
            return true;
        case kCmdHtnu:
            flag(l.htnu, 0);
            return false;
        case kCmdZrxr:
            flag(l.zrxr, 0);
            return true;
        case kCmdNolc:
            flag(l.nolc, 0);
            return false;
        case kCmdGroupListing:
            flag(l.gprt, 0);
            return false;
        case kCmdSolvesAllConfigurations:
            flag(l.solves_all_configurations, 0);
            return true;
        case kCmdFanRays:
            // Takes n, the int form, so a double argument is stored after int_in_cell's
            // conversion.
            l.fan_rays = o.use_default ? kDefaultFanRays : o.n;
            print_message_and_integer("%-15s", command, l.fan_rays);
            return false;
        case kCmdCallback:
            l.cbk = o.use_default ? 0 : o.n;
            print_message_and_integer("%-15s", command, l.cbk);
            return false;
        case kCmdSasd:
            // sasd and xaba take d, which keeps a fractional argument.
            l.sasd = o.use_default ? 0.0 : o.d;
            print_message_and_number("%-15s", command, l.sasd);
            return true;
        case kCmdXaba:
            l.xaba = o.use_default ? kDefaultXaba : o.d;
            print_message_and_number("%-15s", command, l.xaba);
            return true;
        // An unknown command changes nothing and asks for no set-up.
        default:
            return false;
    }
}

}  // namespace

int cmd_system_options() {
    // The lens as it stood before the change, handed to entry_lens_setup_or_undo.
    const LensBefore before;
    bool setup = false;
    // A value no choice names (TTUN 7) is refused, not taken as the default's choice: a tilt
    // unit so lost would change what the tolerance angles mean.
    if (arg_int(0) == 0) {
        if (const int rc = refuse_unlisted_argument(1); rc != 0) return rc;
    }
    {
        // This block limits the output switch's lifetime to the store and its echo.
        UpdateOutputSwitch output;
        setup = system_options_store(current_command(), read_option());
    }
    LensData& l = lens_data();
    // rule is false only during a lens entry outside update mode, with neither the tolerance-level
    // nor the level-revert flag set.
    const bool rule = test_state_flag(kFlagLensEntryInProgress) == 0 || update_mode() ||
                      test_state_flag(kFlagToleranceLevel) != 0 ||
                      test_state_flag(kFlagLevelRevertCopy) != 0;
    // An option the set-up never reads is still part of the lens: on a lens that fails its
    // set-up it is undone as every other change is, or the lens would take it unset-up.
    int rc = 0;
    // A nonzero result from the last set-up also forces one, even for an option that needs none.
    if (rule && (setup || last_lens_setup_result(nullptr) != 0))
        rc = entry_lens_setup_or_undo(before);
    // Set after every stored option, whether or not a set-up ran or failed.
    l.tolerance_results = 1;
    return rc;
}
