#include "entry/general_data.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "entry/entry_frame.h"
#include "entry/glass_entry.h"
#include "entry/lens_block.h"
#include "entry/surface_data.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/lens_items.h"
#include "lens/lens_value_ranges.h"
#include "lens/optimise_links.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"

namespace {

// The question whether the lens expands from the old temperature (TEM's own second argument).
constexpr int kParamThermalExpansion = 201;

// Why AST, RFS, IMS or GCS cannot name surface n (the image surface is never the object), or 0.
int surface_range_refusal(int command, int n) {
    const int lowest = command == kCmdImageSurface ? 1 : 0;
    if (n < lowest || n > surface_limit()) {
        if (command == kCmdImageSurface) {
            return set_error_msg(-3994, n, surface_limit());
        }
        return set_error_msg(kMsgSurfaceOutside, n, surface_limit());
    }
    return 0;
}

// Everything that refuses the surface of AST, RFS, IMS or GCS, or 0: the command and its
// question both ask this, so that whatever the command would refuse is asked again. A lens
// entered whole keeps the surfaces it names inside it, as a lens file must.
int surface_refusal(int command, int n) {
    if (command == kCmdStop) return stop_surface_refusal(n);
    if (const int rc = surface_range_refusal(command, n); rc != 0) return rc;
    if (command == kCmdImageSurface) {
        const int image = image_surface_ended_at(n, lens_data().image_surface, 0, false);
        if (const int rc = refuse_image_cutting_lens(image); rc != 0) return rc;
    }
    if (!whole_lens_entry()) return 0;
    const LensData& l = lens_data();
    switch (command) {
        case kCmdReferenceSurface:
            if (reference_fits_image(n, l.image_surface)) return 0;
            if (n == l.image_surface) return set_error_msg(kMsgReferenceOnImage, n);
            return set_error_msg(kMsgReferenceOutsideLens, n, l.image_surface);
        case kCmdImageSurface:
            return refuse_image_surface(n);
        case kCmdGlobalSurface:
            if (n > l.image_surface)
                return set_error_msg(kMsgGlobalOutsideLens, n, l.image_surface);
            return 0;
        default:
            return 0;
    }
}

}  // namespace

int reference_surface_refusal(int n) {
    return surface_refusal(kCmdReferenceSurface, n);
}

namespace {

int surface_number(int command, const ValuePair& v) {
    return surface_refusal(command, v.given ? v.n : current_surface());
}

// The same refusal of the answer at the surface's question, which is then asked again.
int surface_answer_refusal(const ArgCell& answer, const void* command) {
    return surface_refusal(*static_cast<const int*>(command), int_in_cell(answer));
}
constexpr int kSurfaceCommands[] = {kCmdStop, kCmdReferenceSurface, kCmdImageSurface,
                                    kCmdGlobalSurface};

void echo_units(double units) {
    print_symbol_name("%s ", kCmdUnits);
    struct Unit {
        double value;
        const char* name;
    };
    static const Unit kUnits[] = {{1.0, "mm"}, {10.0, "cm"}, {25.4, "in"}, {0.001, "mu"}};
    for (const Unit& u : kUnits) {
        if (std::fabs(units - u.value) <= kTiny) {
            text_printf("\\10%s\n", u.name);
            return;
        }
    }
    if (std::fabs(units - 1000.0) <= kTiny) {
        text_printf("\\11%c\n", 'm');
        return;
    }
    print_number_cell_eol(units);
}

int temperature(double d) {
    if (const int rc = refuse_temperature(d); rc != 0) return rc;
    LensData& l = lens_data();
    if (lens_flags().reading_lens_file != 0) {
        l.reference_temperature = d;
        l.thermal_expansion = 0;
    } else {
        int expand = arg_int(1);
        if (!arg_given(1)) {
            ArgCell cell{};
            // The answer is the argument's: it joins the line the history keeps.
            if (const int rc = prompt_param_completing(kParamThermalExpansion, nullptr, &cell);
                rc != 0) {
                return rc;
            }
            expand = int_in_cell(cell);
        }
        l.reference_temperature = l.temperature;
        l.thermal_expansion = expand != 0 ? 1 : 0;
    }
    l.temperature = d;
    lens_flags().materials_changed = 1;
    print_message_and_number("%s ", kCmdTemperature, d);
    return 0;
}

int numerical_aperture(double d) {
    if (const int rc = set_object_numerical_aperture(d, numerical_aperture_index_limit());
        rc != 0) {
        return rc;
    }
    print_message_and_number("%s ", kCmdNumericalAperture, d);
    return 0;
}

int double_case(int command, double d) {
    LensData& l = lens_data();
    switch (command) {
        case kCmdUnits:
            // Every conversion of lens units divides by them.
            if (d <= 0.0) return set_error_msg(kMsgUnitsNotPositive, d);
            l.units = d;
            if (!update_mode()) echo_units(d);
            return 0;
        case kCmdObjectHeight:
            if (const int rc = set_object_height(d); rc != 0) return rc;
            print_message_and_number("%s ", command, l.object_height);
            return 0;
        case kCmdFieldAngle: {
            bool on_axis = false;
            if (const int rc = set_field_angle_degrees(d, &on_axis); rc != 0) return rc;
            if (on_axis) entry_note(kMsgFieldAngleOnAxis, l.field_angle * kDegreesPerRadian);
            print_message_and_number("%s ", command, l.field_angle * kDegreesPerRadian);
            return 0;
        }
        case kCmdTemperature:
            return temperature(d);
        case kCmdPressure:
            if (const int rc = refuse_pressure(d); rc != 0) return rc;
            l.pressure = d;
            lens_flags().materials_changed = 1;
            print_message_and_number("%s ", command, d);
            return 0;
        case kCmdBeamRadius:
            if (const int rc = set_entrance_beam_radius(d); rc != 0) return rc;
            print_message_and_number("%s ", command, d);
            return 0;
        case kCmdNumericalAperture:
            return numerical_aperture(d);
        default:
            return 0;
    }
}

int int_case(int command, const ValuePair& v) {
    LensData& l = lens_data();
    const int n = v.given ? v.n : current_surface();
    switch (command) {
        case kCmdStop:
            if (const int rc = surface_number(command, v); rc != 0) return rc;
            if (!whole_lens_entry()) block_stop_replaced(l.aperture_stop);
            if (l.reference_surface == l.aperture_stop) l.reference_surface = n;
            l.aperture_stop = n;
            print_message_and_integer("%s ", command, l.aperture_stop);
            return 0;
        case kCmdReferenceSurface:
            if (const int rc = surface_number(command, v); rc != 0) return rc;
            if (!whole_lens_entry()) block_reference_replaced(l.reference_surface);
            l.reference_surface = n;
            print_message_and_integer("%s ", command, n);
            return 0;
        case kCmdImageSurface: {
            // The surfaces past the image stay in memory, but the stop, the reference surface,
            // the variables and the groups are the lens's own: cut off, a saved lens would read
            // back otherwise.
            if (const int rc = surface_number(command, v); rc != 0) return rc;
            // Inside a group it is the image END n takes there, said as END says it.
            const int image = image_surface_ended_at(n, l.image_surface, 0, true, "IMS");
            if (!whole_lens_entry()) block_image_replaced(l.image_surface, image);
            l.image_surface = image;
            // In a block or a file the lines after go on to the surface they were at, which the
            // next step past the image takes back into the lens; moved to the image, they would
            // give their data to another surface. Alone on the lens the current surface is one
            // of it.
            if (l.current_surface > image && whole_lens_entry()) l.current_surface = image;
            if (whole_lens_entry()) {
                fit_drawing_surfaces_to_lens();
                // A block and a file leave this to their END, which settles it the same way.
                settle_image_medium(true);
            }
            optimise_image_surface_changed();
            lens_flags().materials_changed = 1;
            update_lens_array_bounds();
            print_message_and_integer("%s ", command, image);
            return 0;
        }
        case kCmdGlobalSurface:
            if (const int rc = surface_number(command, v); rc != 0) return rc;
            if (!whole_lens_entry()) block_global_replaced(l.global_coordinate_surface);
            l.global_coordinate_surface = n;
            print_message_and_integer("%s ", command, n);
            return 0;
        case kCmdAfocalMode: {
            l.afocal_mode = static_cast<std::uint8_t>(v.n == 0 ? 0 : v.n == 1 ? 1 : 2);
            if (update_mode()) return 0;
            static const char* const kModes[] = {"TRA", "ANG", "UNC"};
            print_symbol_name("%s    ", command);
            text_printf(" %s \n", kModes[l.afocal_mode]);
            return 0;
        }
        case kCmdAfocal:
            if (v.n != 0) {
                l.afocal = 1;
                if (l.afocal_mode == 0) l.afocal_mode = 1;
            } else {
                l.afocal = 0;
                if (l.afocal_mode == 1) l.afocal_mode = 0;
            }
            if (update_mode()) return 0;
            print_symbol_name("%s       ", command);
            text_printf("%s\n", l.afocal != 0 ? "Afocal" : "Focal");
            return 0;
        case kCmdLensInteger:
            l.user_integer = v.n;
            print_message_and_integer("%s ", command, v.n);
            return 0;
        case kCmdLensNote: {
            if (v.n < 1 || v.n > kNoteLines) return set_error_msg(kMsgNoteNumber, v.n, kNoteLines);
            const std::string text = entry_text(1, kNoteLength);
            char* line = l.notes[v.n - 1];
            std::memset(line, 0, kNoteLength + 1);
            std::memcpy(line, text.data(), text.size());
            if (update_mode()) return 0;
            print_symbol_name("%s", command);
            text_printf("%d\n", v.n);
            text_printf("%s\n", line);
            return 0;
        }
        default:
            return 0;
    }
}

int text_case(int command, const ValuePair& v) {
    LensData& l = lens_data();
    if (command == kCmdTitle) {
        std::snprintf(l.title, sizeof l.title, "%.*s", kTitleLength, v.text.c_str());
        std::memcpy(l.title_copy, l.title, sizeof l.title_copy);
        if (update_mode()) return 0;
        print_symbol_name("%s: ", command);
        text_printf("%s\n", l.title);
    } else if (command == kCmdDesigner) {
        std::snprintf(l.designer, sizeof l.designer, "%.*s", kDesignerLength, v.text.c_str());
        std::memcpy(l.designer_copy, l.designer, sizeof l.designer_copy);
        if (update_mode()) return 0;
        print_symbol_name("%s   ", command);
        text_printf("%s\n", l.designer);
    }
    return 0;
}

int general_data_run_case(int command) {
    const ValuePair v = decode_value_pair();
    const ArgCell* first = arg_cell(0);
    // The first argument's type decides which group of commands runs.
    if (v.is_text) return text_case(command, v);
    if (first != nullptr && first->type == kArgDouble) return double_case(command, v.d);
    return int_case(command, v);
}

}  // namespace

int cmd_general_data() {
    const LensBefore before;
    // A mode no choice names (AMO 7) is refused, not taken as another.
    if (const int rc = refuse_unlisted_argument(0); rc != 0) return rc;
    int rc = 0;
    {
        UpdateOutputSwitch output;
        rc = general_data_run_case(current_command());
    }
    if (rc != 0) return rc;
    LensData& l = lens_data();
    if (entry_deferred() && test_state_flag(kFlagToleranceLevel) == 0 &&
        test_state_flag(kFlagLevelRevertCopy) == 0) {
        l.tolerance_results = 1;
        return 0;
    }
    rc = entry_lens_setup_or_undo(before);
    l.tolerance_results = 1;
    return rc;
}

void install_general_data_checks() {
    for (const int& command : kSurfaceCommands)
        set_argument_check(command, 0, surface_answer_refusal, &command);
}
