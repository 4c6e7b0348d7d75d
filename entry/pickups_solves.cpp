#include "entry/pickups_solves.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "entry/entry_frame.h"
#include "entry/glass_entry.h"
#include "entry/setup_cause.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_pickups.h"
#include "lens/surface_setters.h"
#include "numeric/memory.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/text_output.h"

namespace {

// PK's arguments after its surface, from the first one the pickup reads.
constexpr int kArgType = 0;
constexpr int kArgSource = 1;
constexpr int kArgSecondSource = 2;
constexpr int kArgOffset = 3;

const char* pickup_keyword(int type) {
    switch (type) {
        case kPickGlass:
            return "GLA";
        case kPickCurvature:
            return "CV ";
        case kPickCurvatureNegated:
            return "CVM";
        case kPickThickness:
            return "TH ";
        case kPickThicknessNegated:
            return "THM";
        case kPickLength:
            return "LN ";
        case kPickLengthNegated:
            return "LNM";
        case kPickAperture:
            return "AP ";
        case kPickDecentre:
            return "TD ";
        case kPickDecentreNegated:
            return "TDM";
        case kPickDiffractive:
            return "DFC";
        default:
            return nullptr;
    }
}

// Parameters the pickup asks for when a value is missing.
constexpr int kParamCurvatureOffset = 223;
constexpr int kParamThicknessOffset = 1174;
constexpr int kParamLastSurfaceMirrored = 596;
constexpr int kParamLastSurface = 597;

// The offset the line left out.
int ask_left_out_double(int param, double* value) {
    ArgCell cell{};
    if (const int rc = prompt_param_left_out(param, &cell); rc != 0) return rc;
    *value = cell.type == kArgInt ? cell.value.i : cell.value.d;
    return 0;
}

int ask_int(int param, int* value) {
    ArgCell cell{};
    if (const int rc = prompt_param(param, &cell); rc != 0) return rc;
    *value = int_in_cell(cell);
    return 0;
}

// The second surface of a range the line left out.
int ask_left_out_int(int param, int* value) {
    ArgCell cell{};
    if (const int rc = prompt_param_left_out(param, &cell); rc != 0) return rc;
    *value = int_in_cell(cell);
    return 0;
}

int copy_diffractive(int cur, int source) {
    SurfaceRecord& s = surface(cur);
    mem_free(s.diffractive);
    s.diffractive = nullptr;
    mark_lens_bounds_stale();
    const DiffractiveRecord* from = surface(source).diffractive;
    if (from == nullptr) return 0;
    const int c1 = from->working_count;
    const int c2 = from->entered_count;
    const std::size_t bytes = sizeof(DiffractiveRecord) + sizeof(double) * (c1 + c2);
    auto* record = static_cast<DiffractiveRecord*>(mem_alloc(bytes));
    if (record == nullptr) return kMsgNoSpecialDataMemory;
    std::memset(record, 0, bytes);
    record->working_count = from->working_count;
    record->entered_count = from->entered_count;
    record->kind = from->kind;
    record->pickup_source = static_cast<std::int16_t>(source);
    record->working = reinterpret_cast<double*>(reinterpret_cast<unsigned char*>(record) +
                                                sizeof(DiffractiveRecord));
    record->entered = record->working + c1;
    record->design_wavelength = from->design_wavelength;
    s.diffractive = record;
    s.diffraction_word = surface(source).diffraction_word;
    s.grating_companion = surface(source).grating_companion;
    return 0;
}

int pickup(int type, int cur, int source, int second, double offset) {
    SurfaceRecord& s = surface(cur);
    int variable = 0;
    switch (type) {
        case kPickGlass: {
            if (const int rc = refuse_group_medium(cur); rc != 0) return rc;
            // The image surface takes no glass, picked up or named.
            if (const int rc = refuse_glass_on_image(cur); rc != 0) return rc;
            if (surface(source).medium_kind == kMediumMirror) return kMsgGlassFromMirror;
            char name[kMediumNameLength + 1];
            std::memcpy(name, surface(source).medium_name, sizeof name);
            if (const int rc =
                    set_surface_medium(cur, kMediumPickup, name, static_cast<std::int16_t>(source));
                rc != 0) {
                return rc;
            }
            lens_flags().materials_changed = 1;
            return 0;
        }
        case kPickCurvature:
        case kPickCurvatureNegated:
            if (!update_mode() && find_curvature_variable(cur, &variable)) {
                return kMsgCurvatureIsVariable;
            }
            if (const int rc = refuse_group_curvature(cur); rc != 0) return rc;
            if (const int rc =
                    set_curvature_data(cur, static_cast<std::uint8_t>(type),
                                       static_cast<std::int16_t>(source), offset, s.curvature);
                rc != 0) {
                return rc;
            }
            mem_free(s.asphere);
            s.asphere = nullptr;
            mark_lens_bounds_stale();
            return 0;
        case kPickThickness:
        case kPickThicknessNegated:
        case kPickLength:
        case kPickLengthNegated: {
            if (const int rc = check_thickness_entry(cur); rc != 0) return rc;
            const bool range = type == kPickLength || type == kPickLengthNegated;
            return set_thickness_data(
                cur, static_cast<std::uint8_t>(type - 2), static_cast<std::int16_t>(source),
                static_cast<std::int16_t>(range ? second : 0), offset, 0.0, s.thickness);
        }
        case kPickAperture:
            if (const int rc = refuse_group_aperture(cur); rc != 0) return rc;
            if (const int rc =
                    set_aperture_data(cur, kAperturePickup, static_cast<std::int16_t>(source), 0.0);
                rc != 0) {
                return rc;
            }
            s.aperture_check = 0;
            return 0;
        case kPickDecentre:
        case kPickDecentreNegated:
            if (type == kPickDecentreNegated && surface(source).decentre_reference != nullptr) {
                return kMsgDecentreFromGlobal;
            }
            if (const int rc = ensure_decentre_record(cur); rc != 0) return rc;
            s.decentre->pickup_source = static_cast<std::int16_t>(source);
            s.decentre->pickup_negated = static_cast<std::int16_t>(type == kPickDecentre ? 1 : -1);
            return 0;
        case kPickDiffractive:
            return copy_diffractive(cur, source);
        default:
            return kMsgPickupType;
    }
}

// The keyword as the messages name it (empty for no pickup type).
std::string pickup_word(int type) {
    const char* keyword = pickup_keyword(type);
    std::string word = keyword != nullptr ? keyword : "";
    while (!word.empty() && word.back() == ' ') word.pop_back();
    return word;
}

bool takes_offset(int type) {
    return type >= kPickCurvature && type <= kPickLengthNegated;
}

}  // namespace

int pickup_from_arguments(int first, int cur) {
    if (cur < 1) return set_error_msg(kMsgPickupOnObject);
    const int type = arg_int(first + kArgType);
    int source = arg_int(first + kArgSource);
    int second = arg_int(first + kArgSecondSource);
    if (source < 0) source += cur;
    if (source < 0 || source >= cur) return set_error_msg(kMsgPickupSource, cur);
    const char* keyword = pickup_keyword(type);
    if (keyword == nullptr) return set_error_msg(kMsgPickupType, cur);
    const bool range = type == kPickLength || type == kPickLengthNegated;
    // A value the pickup has no use for is refused rather than dropped: the line meant something
    // else (a 0 in its place, as every argument written out gives, means nothing).
    const std::string word = pickup_word(type);
    if (!range && arg_given(first + kArgSecondSource) && second != 0) {
        return set_error_msg(kMsgPickupSecondUnused, word.c_str(), cur, second);
    }
    if (!takes_offset(type) && arg_given(first + kArgOffset) &&
        arg_double(first + kArgOffset) != 0.0) {
        return set_error_msg(kMsgPickupOffsetUnused, word.c_str(), cur,
                             shortest_number_text(arg_double(first + kArgOffset)));
    }
    const int second_param = type == kPickLength ? kParamLastSurface : kParamLastSurfaceMirrored;
    // A range has two ends: one left out is asked, as a left-out offset is, never taken to be
    // the surface itself (a 0 written out still counts back to it).
    if (range && !arg_given(first + kArgSecondSource)) {
        if (const int rc = ask_left_out_int(second_param, &second); rc != 0) return rc;
    }
    if (second <= 0) second += cur;

    double offset = arg_double(first + kArgOffset);
    if (takes_offset(type) && !arg_given(first + kArgOffset)) {
        const bool curvature = type <= kPickCurvatureNegated;
        const int param = curvature ? kParamCurvatureOffset : kParamThicknessOffset;
        if (const int rc = ask_left_out_double(param, &offset); rc != 0) return rc;
    }
    if (range && (second < source || second > cur)) {
        if (const int rc = ask_int(second_param, &second); rc != 0) return rc;
        if (second <= 0) second += cur;
        if (second < source || second > cur) return set_error_msg(kMsgPickupSource, cur);
    }
    const LensBefore before;
    int rc = 0;
    {
        UpdateOutputSwitch output;
        rc = pickup(type, cur, source, second, offset);
        if (rc == 0 && !update_mode()) {
            print_msg(kMsgPickupEcho, keyword);
            text_printf("%3d", source);
            if (range) text_printf(" %d", second);
            if (offset != 0.0) {
                text_printf("  %c ", '+');
                text_number(offset);
            }
            text_newline();
        }
    }
    if (rc == kErrorTextReady || rc == kStopped) return rc;
    if (rc != 0) return set_error_msg(rc, cur);
    mark_surface_changed(cur);
    if (entry_deferred()) return 0;
    return entry_lens_setup_or_undo(before);
}

namespace {

int run_solve(int command, double d, double d2) {
    const int cur = current_surface();
    if (cur < 1) return set_error_msg(kMsgSolveOnObject, cur);
    SurfaceRecord& s = surface(cur);
    int variable = 0;
    if (command >= kCmdAxialSlopeSolve && command <= kCmdChiefAplanaticSolve) {
        if (!update_mode() && find_curvature_variable(cur, &variable)) {
            return set_error_msg(kMsgCurvatureIsVariable, cur);
        }
        if (const int rc = refuse_group_curvature(); rc != 0) return rc;
        static const std::uint8_t kKinds[] = {kCurvatureAxialSlope,     kCurvatureChiefSlope,
                                              kCurvatureAxialIncidence, kCurvatureChiefIncidence,
                                              kCurvatureAxialAplanatic, kCurvatureChiefAplanatic};
        const std::uint8_t kind = kKinds[command - kCmdAxialSlopeSolve];
        const bool valued = command < kCmdAxialAplanaticSolve;
        if (const int rc = set_curvature_data(cur, kind, 0, valued ? d : 0.0, s.curvature);
            rc != 0) {
            return rc;
        }
        if (update_mode()) return 0;
        if (valued) {
            print_symbol_name("%-3s ", command);
            print_number_cell_eol(d);
        } else {
            print_symbol_name("%s\n", command);
        }
        return 0;
    }
    if (command >= kCmdAxialHeightSolve && command <= kCmdEdgeThickness) {
        if (!update_mode() && find_thickness_variable(cur, &variable)) {
            return set_error_msg(kMsgThicknessIsVariable, cur);
        }
        if (const int rc = refuse_group_thickness(); rc != 0) return rc;
        if (inside_non_sequential_group(cur)) {
            return set_error_msg(kMsgGroupNonSequentialThickness, cur);
        }
        std::uint8_t kind = kThicknessEdge;
        if (command == kCmdAxialHeightSolve) kind = kThicknessAxialHeight;
        if (command == kCmdChiefHeightSolve) kind = kThicknessChiefHeight;
        const double second = command == kCmdEdgeThickness ? d2 : 0.0;
        if (const int rc = set_thickness_data(cur, kind, 0, 0, d, second, s.thickness); rc != 0) {
            return rc;
        }
        if (update_mode()) return 0;
        if (kind == kThicknessEdge) {
            print_symbol_name("%-3s ", kCmdEdgeThickness);
            print_number_cell(d);
            print_number_cell_eol(second);
        } else {
            print_symbol_name("%-3s ", command);
            print_number_cell_eol(d);
        }
        return 0;
    }
    if (command == kCmdDropCurvatureSolve) {
        end_curvature_pickup(cur);
        clear_curvature_solve(cur);
    } else if (command == kCmdDropThicknessSolve) {
        clear_thickness_pickup(cur);
        clear_thickness_solve(cur);
    } else {
        return 0;
    }
    if (!update_mode()) print_symbol_name("%s\n", command);
    return 0;
}

}  // namespace

namespace {

// A pickup a block or a lens file put on a surface past the image surface, as it stood then: the
// surface as it was before (the records the pickup replaces held apart, not freed), until END
// tells whether the lens reaches it.
struct PickupAhead {
    int surface = 0;
    int type = 0;
    SurfaceRecord before{};
    std::int16_t decentre_source = 0;
    std::int16_t decentre_negated = 0;
    // What the pickup would have freed, held until END: the surface's again when it is given
    // back, freed when the pickup stays.
    AsphereRecord* held_asphere = nullptr;
    DiffractiveRecord* held_diffractive = nullptr;
};
std::vector<PickupAhead> g_pickups_ahead;

// The records the pickup frees (an asphere under a curvature pickup, the diffractive data under
// another's) are held by `ahead` instead, so that the surface can be given back whole.
PickupAhead hold_surface_for_pickup(int n, int type) {
    SurfaceRecord& s = surface(n);
    PickupAhead ahead;
    ahead.surface = n;
    ahead.type = type;
    ahead.before = s;
    if (s.decentre != nullptr) {
        ahead.decentre_source = s.decentre->pickup_source;
        ahead.decentre_negated = s.decentre->pickup_negated;
    }
    if (type == kPickCurvature || type == kPickCurvatureNegated) {
        ahead.held_asphere = std::exchange(s.asphere, nullptr);
    }
    if (type == kPickDiffractive) ahead.held_diffractive = std::exchange(s.diffractive, nullptr);
    return ahead;
}

// The surface as it was before the pickup; what the pickup made is freed.
void give_surface_back(const PickupAhead& ahead) {
    SurfaceRecord& s = surface(ahead.surface);
    if (s.asphere != ahead.before.asphere) mem_free(s.asphere);
    if (s.diffractive != ahead.before.diffractive) mem_free(s.diffractive);
    if (s.decentre != ahead.before.decentre) {
        mem_free(s.decentre);
    } else if (s.decentre != nullptr) {
        s.decentre->pickup_source = ahead.decentre_source;
        s.decentre->pickup_negated = ahead.decentre_negated;
    }
    s = ahead.before;
    mark_lens_bounds_stale();
}

// The pickup stays: the records it replaced go, as they go when it is typed.
void free_records_replaced(const PickupAhead& ahead) {
    mem_free(ahead.held_asphere);
    mem_free(ahead.held_diffractive);
}

const platform::StateReset pickups_solves_state_reset{
    "entry/pickups_solves", [] { g_pickups_ahead.clear(); }, platform::ResetLayer::feature};

}  // namespace

int cmd_pickup() {
    constexpr int kArgSurface = 0;
    if (!arg_given(kArgSurface)) return pickup_from_arguments(kArgSurface + 1, current_surface());
    // The surface named takes the pickup and the current surface stays: the lines after this
    // one, in a block or a lens file, go on at the surface they were at.
    // A lens block or file may name a surface its lines have not reached yet (the image surface
    // grows with them), as a block on a lens that holds it already does: it reads what a block
    // takes. Its END weighs it (settle_pickups_ahead).
    const int n = arg_int(kArgSurface);
    const int image = lens_data().image_surface;
    const int type = arg_int(kArgSurface + 1 + kArgType);
    if (whole_lens_entry()) {
        if (const int rc = refuse_pickup_past_image(n, type); rc != 0) return rc;
    }
    const int last = whole_lens_entry() ? image : surface_limit();
    if (n < 0 || n > last) return set_error_msg(kMsgSurfaceOutside, n, last);
    if (n <= image) return pickup_from_arguments(kArgSurface + 1, n);
    const PickupAhead ahead = hold_surface_for_pickup(n, type);
    const int rc = pickup_from_arguments(kArgSurface + 1, n);
    if (rc != 0) {
        give_surface_back(ahead);
        return rc;
    }
    g_pickups_ahead.push_back(ahead);
    note_pickup_ahead();
    return 0;
}

int refuse_pickup_past_image(int n, int type) {
    const int image = lens_data().image_surface;
    if (n <= image || n > surface_limit() || pickup_word(type).empty()) return 0;
    return set_error_msg(kMsgPickupPastImage, pickup_word(type).c_str(), n, image);
}

void forget_pickups_ahead() {
    // The lens they were put on is gone, or they stay: what they replaced is freed either way.
    for (const PickupAhead& ahead : g_pickups_ahead) free_records_replaced(ahead);
    g_pickups_ahead.clear();
}

void settle_pickups_ahead() {
    const int image = lens_data().image_surface;
    // Newest first: a surface that took two is given back as it was before the first.
    for (std::size_t k = g_pickups_ahead.size(); k-- > 0;) {
        const PickupAhead& ahead = g_pickups_ahead[k];
        if (ahead.surface <= image) {
            free_records_replaced(ahead);
            continue;
        }
        // Typed, a pickup there is refused: the block's is refused at its END, the same lens
        // kept, and its line named.
        give_surface_back(ahead);
        msg_box(kMsgPickupPastImage, pickup_word(ahead.type).c_str(), ahead.surface, image);
        say_pickup_ahead_line(static_cast<int>(k));
    }
    g_pickups_ahead.clear();
    forget_pickup_ahead_lines();
}

int cmd_surface_solves() {
    const ValuePair v = decode_value_pair();
    // A solve the lens cannot be set up with is refused, the lens kept as it was.
    const LensBefore before;
    int rc = 0;
    {
        UpdateOutputSwitch output;
        rc = run_solve(current_command(), v.d, arg_double(1));
    }
    if (rc != 0) return rc;
    mark_surface_changed(current_surface());
    if (entry_deferred()) return 0;
    return entry_lens_setup_or_undo(before);
}
