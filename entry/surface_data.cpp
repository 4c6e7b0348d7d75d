#include "entry/surface_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "entry/entry_frame.h"
#include "entry/glass_entry.h"
#include "entry/lens_block.h"
#include "entry/toric_hologram_entry.h"
#include "lens/glass_catalog.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/lens_items.h"
#include "lens/lens_value_ranges.h"
#include "lens/surface_setters.h"
#include "numeric/memory.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/parameters.h"
#include "runtime/state_flags.h"
#include "runtime/text_case.h"
#include "runtime/text_output.h"

namespace {

// CV, RD and their group-fixed forms on surface n, without the echo.
int enter_curvature(int n, int command, double value, bool from_radius) {
    std::uint8_t kind = kCurvaturePlain;
    if (command == kCmdCurvatureFixed || command == kCmdRadiusFixed) kind = kCurvatureFixed;
    if (command == kCmdCurvatureFixedRtf || command == kCmdRadiusFixedRtf) {
        kind = kCurvatureFixedRtf;
    }
    if (kind == kCurvaturePlain) {
        if (const int rc = refuse_group_curvature(n); rc != 0) return rc;
    }
    // A radius is refused as typed, not as the curvature it would give.
    if (from_radius) {
        if (const int rc = refuse_radius(value); rc != 0) return rc;
    }
    return set_curvature_data(n, kind, 0, 0.0,
                              from_radius ? curvature_of_held_radius(value) : value);
}

// The echo shows the value as typed.
int curvature(int command, double value, bool from_radius) {
    if (const int rc = enter_curvature(current_surface(), command, value, from_radius); rc != 0) {
        return rc;
    }
    const bool plain = command == kCmdCurvature || command == kCmdRadius;
    print_message_and_number(plain ? "%s  " : "%s ", command, value);
    return 0;
}

int enter_thickness(int n, int command, double t) {
    if (command == kCmdThickness) {
        if (const int rc = refuse_group_thickness(n); rc != 0) return rc;
    }
    if ((update_mode() || test_state_flag(kFlagEntryAtSurface) != 0) &&
        inside_non_sequential_group(n)) {
        return set_error_msg(kMsgGroupNonSequentialThickness, n);
    }
    const std::uint8_t kind = command == kCmdThickness ? kThicknessPlain : kThicknessFixed;
    return set_thickness_data(n, kind, 0, 0, 0.0, 0.0, t);
}

int thickness(int command, double t) {
    if (const int rc = enter_thickness(current_surface(), command, t); rc != 0) return rc;
    print_message_and_number(command == kCmdThickness ? "%s  " : "%s ", command, t);
    return 0;
}

// AP r on surface n; check 1 is AP CHK, which on a picked-up aperture only marks it checked
// (*check_only set).
int enter_aperture(int n, int command, double r, int check, bool* check_only) {
    SurfaceRecord& s = surface(n);
    if (command == kCmdAperture) {
        if (const int rc = refuse_group_aperture(n); rc != 0) return rc;
        if (s.aperture_kind == kAperturePickup && check == 1) {
            s.aperture_check = 1;
            *check_only = true;
            return 0;
        }
    }
    std::uint8_t kind = kApertureComputed;
    if (r != 0.0) kind = command == kCmdAperture ? kApertureFixedValue : kApertureFixedByGroup;
    if (const int rc = set_aperture_data(n, kind, 0, r); rc != 0) return rc;
    s.aperture_check = check == 1 ? 1 : 0;
    return 0;
}

int aperture(int command, int check) {
    const int cur = current_surface();
    const double r = arg_given(1) ? arg_double(1) : surface(cur).aperture_radius;
    bool check_only = false;
    if (const int rc = enter_aperture(cur, command, r, check, &check_only); rc != 0) return rc;
    if (check_only) {
        print_message_text("%s CHK\n", command);
        return 0;
    }
    const char* format = check == 1 ? "%s CHK " : command == kCmdAperture ? "%s  " : "%s ";
    print_message_and_number(format, command, r);
    return 0;
}

// The same refusal of the answer at the stop's question, which is then asked again.
int stop_answer_refusal(const ArgCell& answer, const void*) {
    return stop_surface_refusal(int_in_cell(answer));
}

// AST: the stop moves to n (the current surface when no number is given), the reference
// surface with it when both were the same.
int stop_here(const ValuePair& v) {
    LensData& l = lens_data();
    const int n = v.given ? v.n : current_surface();
    if (const int rc = stop_surface_refusal(n); rc != 0) return rc;
    if (!whole_lens_entry()) block_stop_replaced(l.aperture_stop);
    if (l.reference_surface == l.aperture_stop) l.reference_surface = n;
    l.aperture_stop = n;
    print_message_and_integer("%s ", kCmdStopHere, l.aperture_stop);
    return 0;
}

int named_medium(int command) {
    const int cur = current_surface();
    if (const int rc = refuse_group_medium(); rc != 0) return rc;
    const char* name = "AIR";
    int kind = kMediumAir;
    if (command == kCmdAirFixed) kind = kMediumAirFixed;
    if (command == kCmdMirror || command == kCmdMirrorHatched) {
        if (const int rc = refuse_glass_on_image(cur); rc != 0) return rc;
        name = command == kCmdMirror ? "REFLECT" : "REFL_HATCH";
        kind = kMediumMirror;
    }
    int rc = 0;
    if (kind != kMediumMirror || cur >= 1) rc = set_surface_medium(cur, kind, name, 0);
    print_msg(kMsgMediumName, without_trailing_blanks(surface(cur).medium_name).c_str());
    lens_flags().materials_changed = 1;
    return rc;
}

int note(const ValuePair& v) {
    SurfaceRecord& s = surface(current_surface());
    mem_free(s.note);
    s.note = nullptr;
    const std::string text = v.is_text ? v.text.substr(0, kNoteLength) : std::string();
    if (text.empty()) return 0;
    s.note = static_cast<char*>(mem_alloc(kNoteLength + 1));
    if (s.note == nullptr) return kMsgNoSpecialDataMemory;
    std::memset(s.note, 0, kNoteLength + 1);
    std::memcpy(s.note, text.data(), text.size());
    print_msg(kMsgNoteEntered);
    text_printf("%s\n", s.note);
    return 0;
}

// The medium SRF names, decided before anything of the surface changes: a glass that no
// catalogue holds leaves air, says so, and the rest of its surface is entered, wherever the line
// runs (a lens block, a lens file, the surface sheet, or at a surface it names).
struct WholeSurfaceMedium {
    std::string name;
    int kind = kMediumAir;
    bool keep = false;     // a mirror named on the object surface leaves its medium
    bool missing = false;  // a glass that no catalogue holds: air in its place
};

int whole_surface_medium(int cur, WholeSurfaceMedium& m) {
    m.name = arg_given(2) ? entry_text(2, std::string::npos) : std::string("AIR");
    for (char& c : m.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (m.name.compare(0, 3, "AIR") == 0) {
        m.name.resize(std::min<std::size_t>(m.name.size(), kMediumNameLength));
        return 0;
    }
    if (m.name.compare(0, 3, "RFL") == 0 || m.name.compare(0, 7, "REFLECT") == 0) {
        m.name.resize(std::min<std::size_t>(m.name.size(), kMediumNameLength));
        m.kind = kMediumMirror;
        m.keep = cur < 1;
        return 0;
    }
    // A name longer than a glass's is no catalogue's, whole: never the glass it would be cut to.
    const bool too_long = !glass_name_fits(m.name);
    int catalog = 0;
    char padded[kGlassNameLength + 1];
    pad_glass_name(m.name.c_str(), padded);
    if (!too_long && find_glass(padded, catalog) >= 0) {
        m.kind = kMediumGlass;
        return 0;
    }
    m.missing = true;
    return 0;
}

// SRF r t medium a: the whole surface, then the next one. Every part is checked before the
// surface changes, so that a line refused leaves it as it was.
int whole_surface() {
    const int cur = current_surface();
    const LensData& l = lens_data();
    if (cur + 1 > l.image_surface && l.image_surface >= surface_limit()) {
        return set_error_msg(kMsgSurfaceLimit, surface_limit());
    }
    if (const int rc = refuse_group_curvature(); rc != 0) return rc;
    const double r = arg_double(0);
    const double t = arg_double(1);
    const double a = arg_double(3);
    if (const int rc = refuse_radius(r); rc != 0) return rc;
    // Every value is one the surface holds before any of it is stored.
    for (const double v : {t, a}) {
        if (const int rc = refuse_unkept_lens_value(v); rc != 0) return rc;
    }
    WholeSurfaceMedium medium;
    if (const int rc = whole_surface_medium(cur, medium); rc != 0) return rc;
    if (const int rc =
            set_curvature_data(cur, kCurvaturePlain, 0, 0.0, curvature_of_held_radius(r));
        rc != 0) {
        return rc;
    }
    print_message_and_number("%s  ", kCmdRadius, r);
    if (const int rc = set_thickness_data(cur, kThicknessPlain, 0, 0, 0.0, 0.0, t); rc != 0) {
        return rc;
    }
    print_message_and_number("%s  ", kCmdThickness, t);

    lens_flags().materials_changed = 1;
    if (medium.missing) {
        entry_note(kMsgSurfaceGlassMissingAir, medium.name.c_str(), cur);
        medium.name = "AIR";
    }
    if (!medium.keep) {
        if (const int rc = set_surface_medium(cur, medium.kind, medium.name.c_str(), 0); rc != 0) {
            return rc;
        }
    }
    print_msg(kMsgMediumName, without_trailing_blanks(surface(cur).medium_name).c_str());

    // The object surface's aperture is the object height, which the set-up takes from the field
    // each time and its file does not write: SRF leaves the object's aperture as it was.
    if (cur > 0) {
        if (const int rc =
                set_aperture_data(cur, a == 0.0 ? kApertureComputed : kApertureFixedValue, 0, a);
            rc != 0) {
            return rc;
        }
        surface(cur).aperture_check = 0;
    }
    print_message_and_number("%s ", kCmdAperture, a);
    mark_surface_changed(cur);
    return cmd_next_surface();
}

// The surface SKP n names (a file's numbers move with the file's offset), in *target: 0, or
// why the current surface cannot skip to it.
int skip_target_refusal(int n, int* target) {
    const int cur = current_surface();
    *target = n;
    if (n != 0 && lens_flags().reading_lens_file != 0) *target += lens_data().file_surface_offset;
    if (*target != 0 && (*target <= cur || *target > surface_limit())) {
        return set_error_msg(kMsgSkipTarget, cur, *target);
    }
    return 0;
}

// The same refusal of the answer at SKP's question, which is then asked again.
int skip_answer_refusal(const ArgCell& answer, const void*) {
    int target = 0;
    return skip_target_refusal(int_in_cell(answer), &target);
}

// SKP n: the paraxial pass and the trace go from this surface straight to n (0 clears).
int skip_to(const ValuePair& v) {
    const int cur = current_surface();
    int target = 0;
    if (const int rc = skip_target_refusal(v.n, &target); rc != 0) return rc;
    surface(cur).skip_to = target;
    print_message_and_integer("%s ", kCmdSkip, target);
    return 0;
}

int surface_data_run_case(int command, const ValuePair& v) {
    const int cur = current_surface();
    SurfaceRecord& s = surface(cur);
    switch (command) {
        case kCmdCurvature:
        case kCmdCurvatureFixed:
        case kCmdCurvatureFixedRtf:
            return curvature(command, v.d, false);
        case kCmdRadius:
        case kCmdRadiusFixed:
        case kCmdRadiusFixedRtf:
            return curvature(command, v.d, true);
        case kCmdThickness:
        case kCmdThicknessFixed:
            return thickness(command, v.d);
        case kCmdAperture:
        case kCmdApertureFixed:
            return aperture(command, v.n);
        case kCmdStopHere:
            return stop_here(v);
        case kCmdAirFixed:
        case kCmdAir:
        case kCmdMirror:
        case kCmdMirrorHatched:
            return named_medium(command);
        case kCmdTce:
            if (const int rc = set_medium_tce(cur, v.d); rc != 0) return rc;
            print_message_and_number("%s  ", command, v.d);
            return 0;
        case kCmdWholeSurface:
            return whole_surface();
        case kCmdConic:
            if (const int rc = set_conic_constant(cur, v.d); rc != 0) return rc;
            print_message_and_number("%s  ", command, v.d);
            return 0;
        case kCmdNote:
            return note(v);
        case kCmdGratingOrder:
        case kCmdDiffractionOrder:
            s.diffraction_order = v.n;
            print_message_and_integer("%s ", command, v.n);
            return 0;
        case kCmdGratingSpacing:
            s.grating_spacing = v.d;
            print_message_and_number("%s ", command, v.d);
            return 0;
        case kCmdFresnel:
            s.fresnel = v.n >= 1 ? 1 : 0;
            print_message_and_integer("%s ", command, s.fresnel);
            return 0;
        case kCmdFresnelCurvature:
            s.fresnel_curvature = v.d;
            print_message_and_number("%s ", command, v.d);
            return 0;
        case kCmdFresnelConic:
            s.fresnel_conic = v.d;
            print_message_and_number("%s ", command, v.d);
            return 0;
        case kCmdRod:
            s.rod = v.n >= 1 ? 1 : 0;
            print_message_and_integer("%s ", command, s.rod);
            return 0;
        case kCmdAlternateIntersection:
            s.alternate_intersection = v.n >= 1 ? 1 : 0;
            print_message_and_integer("%s ", command, s.alternate_intersection);
            return 0;
        case kCmdTotalInternalReflection:
            if (cur < 1) return set_error_msg(kMsgNoObjectSurfaceEntry);
            s.tir_only = v.n >= 1 ? 1 : 0;
            print_message_and_integer("%s ", command, s.tir_only);
            return 0;
        case kCmdSkip:
            return skip_to(v);
        default:
            return 0;
    }
}

int enter_surface_item_value(int item, int n, double value, bool* entered) {
    *entered = true;
    bool check_only = false;
    int rc = 0;
    switch (item) {
        case kItemCurvature:
            rc = enter_curvature(n, kCmdCurvature, value, false);
            break;
        case kItemThickness:
            rc = enter_thickness(n, kCmdThickness, value);
            break;
        case kItemApertureRadius:
            rc = enter_aperture(n, kCmdAperture, value, 0, &check_only);
            break;
        case kItemConic:
            rc = set_conic_constant(n, value);
            break;
        case kItemXCurvature:
            rc = enter_toric_curvature(n, value);
            break;
        default:
            *entered = false;
            return 0;
    }
    if (rc == 0) mark_surface_changed(n);
    return rc;
}

}  // namespace

// Why surface n cannot be the stop, or 0: outside the surfaces the program holds, on or past the
// image surface of a lens entered whole (no stop a lens file can keep), or the object surface.
// Typed, asked or read from a file, AST gives the same reason.
int stop_surface_refusal(int n) {
    const LensData& l = lens_data();
    if (n < 0 || n > surface_limit()) {
        return set_error_msg(kMsgSurfaceOutside, n, surface_limit());
    }
    if (n > 0 && whole_lens_entry() && !stop_fits_image(n, l.image_surface)) {
        return set_error_msg(kMsgStopOutsideLens, n, l.image_surface);
    }
    // The user who went to surface 0 learns why the stop stays where it was.
    if (n == 0) return set_error_msg(kMsgStopOnObject, l.aperture_stop);
    return 0;
}

int enter_surface_item(int item, int n, double value, bool* entered) {
    // An item names its surface, as a command run at a surface does: the checks such a line
    // meets there (a thickness inside a non-sequential group) are the item's too.
    const bool at_surface = test_state_flag(kFlagEntryAtSurface) != 0;
    if (!at_surface) set_state_flag(kFlagEntryAtSurface);
    const int rc = enter_surface_item_value(item, n, value, entered);
    if (!at_surface) clear_state_flag(kFlagEntryAtSurface);
    return rc;
}

int cmd_surface_data() {
    const ValuePair v = decode_value_pair();
    const int command = current_command();
    const int cur = current_surface();
    const LensBefore before;
    int rc = 0;
    {
        UpdateOutputSwitch output;
        rc = surface_data_run_case(command, v);
    }
    if (rc != 0) return rc;
    // SRF stepped on; the surface it entered is the one that changed.
    mark_surface_changed(cur);
    if (entry_deferred()) return 0;
    return entry_lens_setup_or_undo(before);
}

void install_surface_data_checks() {
    set_argument_check(kCmdStopHere, 0, stop_answer_refusal, nullptr);
    set_argument_check(kCmdSkip, 0, skip_answer_refusal, nullptr);
}
