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
#include "lens/lens_items.h"
#include "numeric/memory.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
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

int refuse_group_curvature() {
    const int n = current_surface();
    if (surface(n).curvature_kind == kCurvatureFixed) return set_error_msg(kMsgGroupCurvature, n);
    return 0;
}

int refuse_group_thickness() {
    const int n = current_surface();
    if (surface(n).thickness_kind == kThicknessFixed) return set_error_msg(kMsgGroupThickness, n);
    return 0;
}

int refuse_group_aperture() {
    const int n = current_surface();
    if (surface(n).aperture_kind == kApertureFixedByGroup) {
        return set_error_msg(kMsgGroupAperture, n);
    }
    return 0;
}

int refuse_group_medium() {
    const int n = current_surface();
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
    std::string named;
    bool listed = false;
    for (int i = 0; i < current_list_count(); ++i) {
        const char* word = current_list_first(i);
        const char* text = current_list_second(i);
        if (word == nullptr || text == nullptr) continue;
        const long number = std::strtol(strip_value_mask(text), nullptr, 10);
        listed = listed || number == value;
        if (!named.empty()) named += ", ";
        named += std::string(list_entry_word(word)) + " (" + std::to_string(number) + ")";
    }
    select_list(before);
    if (listed || named.empty()) return 0;
    return set_error_msg(kMsgNotAChoiceOf, std::to_string(value).c_str(), named.c_str());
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

LensValuesBefore::LensValuesBefore(int n) : surface_number(n) {
    const SurfaceRecord& s = surface(n >= 0 && n <= surface_limit() ? n : 0);
    curvature = s.curvature;
    conic = s.conic;
    curvature_solve_value = s.curvature_solve_value;
    thickness = s.thickness;
    thickness_solve_value = s.thickness_solve_value;
    thickness_solve_value2 = s.thickness_solve_value2;
    aperture_radius = s.aperture_radius;
    medium_tce = s.medium_tce;
    grating_spacing = s.grating_spacing;
    fresnel_curvature = s.fresnel_curvature;
    fresnel_conic = s.fresnel_conic;
    diffraction_order = s.diffraction_order;
    skip_to = s.skip_to;
    curvature_source = s.curvature_source;
    thickness_source = s.thickness_source;
    thickness_source2 = s.thickness_source2;
    aperture_source = s.aperture_source;
    curvature_kind = s.curvature_kind;
    thickness_kind = s.thickness_kind;
    aperture_kind = s.aperture_kind;
    aperture_check = s.aperture_check;
    fresnel = s.fresnel;
    alternate_intersection = s.alternate_intersection;
    tir_only = s.tir_only;
    rod = s.rod;
    const LensData& l = lens_data();
    units = l.units;
    object_height = l.object_height;
    field_angle = l.field_angle;
    temperature = l.temperature;
    reference_temperature = l.reference_temperature;
    pressure = l.pressure;
    entrance_beam_radius = l.entrance_beam_radius;
    object_na = l.object_na;
    field_is_angle = l.field_is_angle;
    aperture_is_na = l.aperture_is_na;
    thermal_expansion = l.thermal_expansion;
    aperture_stop = l.aperture_stop;
    reference_surface = l.reference_surface;
    current = l.current_surface;
    image_surface = l.image_surface;
    medium_kind = s.medium_kind;
    std::memcpy(medium_name, s.medium_name, sizeof medium_name);
    if (s.perfect_lens != nullptr) {
        perfect_lens = true;
        perfect_focal_length = s.perfect_lens->focal_length;
        perfect_magnification = s.perfect_lens->magnification;
    }
    if (s.spline != nullptr && s.spline->radius != nullptr && s.spline->slope != nullptr) {
        spline_radius.assign(s.spline->radius, s.spline->radius + s.spline->count);
        spline_slope.assign(s.spline->slope, s.spline->slope + s.spline->count);
    }
}

bool LensValuesBefore::medium_kept() const {
    if (surface_number < 0 || surface_number > surface_limit()) return true;
    const SurfaceRecord& s = surface(surface_number);
    return s.medium_kind == medium_kind &&
           std::memcmp(s.medium_name, medium_name, sizeof medium_name) == 0;
}

namespace {

// The perfect lens comes back as it was: made again, or freed, when a command made or removed it.
void restore_perfect_lens(SurfaceRecord& s, const LensValuesBefore& b) {
    if (!b.perfect_lens) {
        mem_free(s.perfect_lens);
        s.perfect_lens = nullptr;
        return;
    }
    if (s.perfect_lens == nullptr) s.perfect_lens = alloc_array_of<PerfectLensRecord>(1);
    if (s.perfect_lens == nullptr) return;
    s.perfect_lens->focal_length = b.perfect_focal_length;
    s.perfect_lens->magnification = b.perfect_magnification;
}

void restore_lens_values(const LensValuesBefore& b) {
    if (b.surface_number >= 0 && b.surface_number <= surface_limit()) {
        SurfaceRecord& s = surface(b.surface_number);
        s.curvature = b.curvature;
        s.conic = b.conic;
        s.curvature_solve_value = b.curvature_solve_value;
        s.thickness = b.thickness;
        s.thickness_solve_value = b.thickness_solve_value;
        s.thickness_solve_value2 = b.thickness_solve_value2;
        s.aperture_radius = b.aperture_radius;
        s.medium_tce = b.medium_tce;
        s.grating_spacing = b.grating_spacing;
        s.fresnel_curvature = b.fresnel_curvature;
        s.fresnel_conic = b.fresnel_conic;
        s.diffraction_order = b.diffraction_order;
        s.skip_to = b.skip_to;
        s.curvature_source = b.curvature_source;
        s.thickness_source = b.thickness_source;
        s.thickness_source2 = b.thickness_source2;
        s.aperture_source = b.aperture_source;
        s.curvature_kind = b.curvature_kind;
        s.thickness_kind = b.thickness_kind;
        s.aperture_kind = b.aperture_kind;
        s.aperture_check = b.aperture_check;
        s.fresnel = b.fresnel;
        s.alternate_intersection = b.alternate_intersection;
        s.tir_only = b.tir_only;
        s.rod = b.rod;
        restore_perfect_lens(s, b);
        SplineRecord* spline = s.spline;
        if (spline != nullptr && spline->radius != nullptr && spline->slope != nullptr &&
            static_cast<std::size_t>(spline->count) == b.spline_radius.size()) {
            std::copy(b.spline_radius.begin(), b.spline_radius.end(), spline->radius);
            std::copy(b.spline_slope.begin(), b.spline_slope.end(), spline->slope);
            spline->changed = 1;
        }
        mark_surface_changed(b.surface_number);
    }
    LensData& l = lens_data();
    l.units = b.units;
    l.object_height = b.object_height;
    l.field_angle = b.field_angle;
    l.temperature = b.temperature;
    l.reference_temperature = b.reference_temperature;
    l.pressure = b.pressure;
    l.entrance_beam_radius = b.entrance_beam_radius;
    l.object_na = b.object_na;
    l.field_is_angle = b.field_is_angle;
    l.aperture_is_na = b.aperture_is_na;
    l.thermal_expansion = b.thermal_expansion;
    l.aperture_stop = b.aperture_stop;
    l.reference_surface = b.reference_surface;
    l.current_surface = b.current;
    if (l.image_surface != b.image_surface) {
        l.image_surface = b.image_surface;
        update_lens_array_bounds();
    }
    lens_flags().materials_changed = 1;
}

}  // namespace

int entry_setup_or_put_back(const std::function<void()>& put_back,
                            const std::function<void()>& put_again) {
    const int rc = lens_setup(0);
    if (rc == 0) return 0;
    const int failed_at = lens_data().failing_surface;
    const int failed = set_error_msg(rc, failed_at);
    if (!put_back) return failed;
    put_back();
    // The lens as it was set up before the change: its derived data come back with it.
    if (change_mends_failing_lens(lens_setup(0), failed_at)) {
        if (put_again) put_again();
        lens_setup(0);
        return failed;
    }
    print_msg(kMsgCommandUndone);
    return failed;
}

bool change_mends_failing_lens(int setup_without, int failed_at_with) {
    // A lens a block or a file left failing is mended one change at a time: a change that takes
    // the set-up past the surface where it stopped is kept, and the next failure said. Any other
    // change whose set-up fails is undone as on a lens that sets up, or a failing lens would
    // take every change without being set up once.
    return setup_without != 0 && lens_data().failing_surface < failed_at_with;
}

int entry_lens_setup_or_undo(const LensValuesBefore& b) {
    if (!b.medium_kept()) return entry_setup_or_put_back({}, {});
    std::optional<LensValuesBefore> after;
    return entry_setup_or_put_back(
        [&] {
            after.emplace(b.surface_number);
            restore_lens_values(b);
        },
        [&] { restore_lens_values(*after); });
}

namespace {
// The values only: the interpreter's system variables keep pointing at these two.
void reset_entry_frame() {
    g_update_output = UpdateOutputFlags{};
}
const platform::StateReset entry_frame_state_reset{"entry/entry_frame", reset_entry_frame,
                                                   platform::ResetLayer::feature};
}  // namespace
