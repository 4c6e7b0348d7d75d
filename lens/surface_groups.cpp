/*
 * Keeps surface groups, marked on each surface by a group kind and a first, inner or last role,
 * and finds, dissolves, builds and closes them, including a module still open when a lens is
 * ended. It also decides where the image surface may lie relative to a group. The same file
 * manages the decentre, spline and mesh blocks that hang off a surface record, and looks up
 * optimiser variables by surface. drop_empty_decentre reruns the lens set-up only through a runner
 * installed with set_lens_setup_runner. ungroup_range restores group-fixed kinds and drops empty
 * decentres as it clears each member.
 */
#include "lens/surface_groups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lens/lens_data.h"
#include "lens/optimise_links.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_pickups.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"
#include "tables/table_names.h"

namespace {

// Optimiser variable type codes compared with v.type in find_variable; the glass lookup accepts
// either of the two glass codes.
constexpr int kVariableCurvature = 1;
constexpr int kVariableThickness = 3;
constexpr int kVariableGlassIndex = 5;
constexpr int kVariableGlassDispersion = 6;

// Null until set_lens_setup_runner installs one; while null, run_lens_setup_hook returns 0 and
// drop_empty_decentre skips the set-up.
LensSetupRunner g_setup_runner = nullptr;

// Scans variables 0..highest in order and stops at the first whose type is either code, whose
// configuration is 0 or the current one, and whose surface is n; index is written only on a match
// and may be null.
bool find_variable(int n, int type_a, int type_b, int* index) {
    const int configuration = lens_data().current_configuration;
    const int highest = optimise_highest_variable();
    for (int i = 0; i <= highest; ++i) {
        OptimiseVariableRef v = optimise_variable_at(i);
        if ((v.type == type_a || v.type == type_b) &&
            (v.configuration == 0 || v.configuration == configuration) && v.surface == n) {
            if (index != nullptr) *index = i;
            return true;
        }
    }
    return false;
}

// Frees only the four profile arrays, not the record that holds them.
void free_spline_arrays(SplineRecord& spline) {
    mem_free(spline.radius);
    mem_free(spline.slope);
    mem_free(spline.curvature_profile);
    mem_free(spline.sag_profile);
}

}  // namespace

void set_lens_setup_runner(LensSetupRunner runner) {
    g_setup_runner = runner;
}

int run_lens_setup_hook(int mode) {
    return g_setup_runner != nullptr ? g_setup_runner(mode) : 0;
}

// Walks back from n to the nearest surface with the first role; a walk that meets an ungrouped
// surface stops there and returns it. For example, with 3 first and 4, 5 inner, n = 5 gives 3.
int group_start_surface(int n) {
    if (surface(n).group_kind == kGroupNone) return 0;
    for (int j = n; j >= 0; --j) {
        const SurfaceRecord& s = surface(j);
        if (s.group_kind == kGroupNone) return j;
        if (s.group_role == kRoleFirst) return j;
    }
    return 0;
}

// From a non-last surface, skips inner surfaces up to the image. With 3 first, 4 inner and 5 last,
// j stops at 5 and 5 is returned; if 5 were ungrouped, 4 would be returned.
int group_end_surface(int n) {
    const SurfaceRecord& s = surface(n);
    if (s.group_kind == kGroupNone) return 0;
    if (s.group_role == kRoleLast) return n;
    const int image = lens_data().image_surface;
    int j = n + 1;
    while (j <= image && surface(j).group_kind != kGroupNone &&
           surface(j).group_role == kRoleInner) {
        ++j;
    }
    if (j <= image && surface(j).group_kind != kGroupNone && surface(j).group_role == kRoleLast) {
        return j;
    }
    return j - 1;
}

// Precedence: the end jump of a non-sequential group's first surface, then a forward skip link on
// j + 1 within the image. With surface 3 linking to 6, j = 2 gives 6. Links that point back or
// past the image are ignored.
int next_walk_surface(int j) {
    const int image = lens_data().image_surface;
    const SurfaceRecord& s = surface(j);
    if (s.group_kind == kGroupNonSequential && s.group_role == kRoleFirst) {
        const int end = group_end_surface(j);
        if (end > j && end <= image) return end;
    }
    if (j + 1 <= image) {
        const int link = surface(j + 1).skip_to;
        if (link > j + 1 && link <= image) return link;
    }
    return j + 1;
}

namespace {

// The kind is read before the loop because the loop clears group_kind on start itself. Decentres
// are dropped with update false, so no set-up runs here, and only from the second member on. Notes
// beginning "MG" are freed.
void ungroup_range(int start, int end) {
    LensData& l = lens_data();
    SurfaceRecord& first = surface(start);
    mem_free(first.group);
    first.group = nullptr;
    const bool non_sequential = first.group_kind == kGroupNonSequential;
    if (start <= end) {
        for (int j = start; j <= end; ++j) {
            SurfaceRecord& s = surface(j);
            s.group_role = 0;
            s.group_kind = kGroupNone;
            if (non_sequential) {
                s.group_extra = 0;
                for (int b = 0; b < kGroupPortBytes; ++b) {
                    if (b != kGroupPortKeptByte) s.group_port_flags[b] = 0;
                }
                if (j > start) drop_empty_decentre(j, false);
            }
            if (s.curvature_kind == kCurvatureFixed) s.curvature_kind = kCurvaturePlain;
            if (s.thickness_kind == kThicknessFixed) s.thickness_kind = kThicknessPlain;
            if (s.aperture_kind == kApertureFixedByGroup) s.aperture_kind = kApertureFixedValue;
            if (s.medium_kind == kMediumGlassFixed) s.medium_kind = kMediumGlass;
            if (s.medium_kind == kMediumAirFixed) s.medium_kind = kMediumAir;
            if (s.note != nullptr && std::strncmp(s.note, "MG", 2) == 0) {
                mem_free(s.note);
                s.note = nullptr;
            }
        }
    }
    // The selection is cleared only when the dissolved group is the one being built.
    if (start == l.group_start) clear_group_selection();
}

}  // namespace

// Unlike group_end_surface, this is bounded by surface_limit and not by the image, so it follows a
// group past the image. It stops at a last role, before an ungrouped surface, or before a new
// first surface.
int group_last_held_surface(int n) {
    if (surface(n).group_kind == kGroupNone) return 0;
    int last = n;
    while (surface(last).group_role != kRoleLast && last < surface_limit() &&
           surface(last + 1).group_kind != kGroupNone &&
           surface(last + 1).group_role != kRoleFirst) {
        ++last;
    }
    return last;
}

// Returns false when the image is ungrouped or ends its group; otherwise it fills both outputs
// before dissolving.
bool ungroup_past_image(int* first, int* last) {
    const int image = lens_data().image_surface;
    const SurfaceRecord& s = surface(image);
    if (s.group_kind == kGroupNone || s.group_role == kRoleLast) return false;
    *first = group_start_surface(image);
    *last = group_last_held_surface(image);
    ungroup_range(*first, *last);
    return true;
}

bool image_may_lie_on(int n) {
    const SurfaceRecord& s = surface(n);
    return s.group_kind == kGroupNone || s.group_role == kRoleLast;
}

// Returns n itself when n is at or past the image or may be the image. Otherwise s advances over
// grouped surfaces: with n = 4, surfaces 4..6 grouped, 7 ungrouped and image 9, s = 7 and
// kMsgEndInsideGroup names 4 and 7.
int image_surface_ended_at(int n, int image, int offset, bool say, const char* word) {
    if (n >= image || image_may_lie_on(n + offset)) return n;
    int s = n;
    while (s < image && surface(s + offset).group_kind != kGroupNone) ++s;
    if (!say) return s;
    if (surface(s + offset).group_kind == kGroupNone) {
        msg_box(kMsgEndInsideGroup, word, n, s);
    } else {
        // No surface before the image belongs to no group: the group ends on the image surface,
        // which stays where it is.
        msg_box(kMsgEndInsideGroupOnImage, word, n, group_start_surface(s + offset) - offset, s);
    }
    return s;
}

bool group_being_built() {
    const LensData& l = lens_data();
    return l.group_kind_pending != 0 && l.group_pending != 0;
}

// start and reached are in the entered lens's numbering, and reached is never below start. Example
// with start 3, reached 6, image 6 and room to spare: current becomes 6 and 7 is returned as the
// new image.
int end_open_module(int image, int offset) {
    if (!group_being_built()) return image;
    LensData& l = lens_data();
    const int start = l.group_start - offset;
    const int reached = std::max(l.current_surface - offset, start);
    if (reached >= image && reached > start && image < surface_limit()) {
        l.current_surface = reached + offset;
        close_pending_group();
        clear_group_selection();
        msg_box(kMsgModuleTakesImageSurface, start, reached + 1);
        lens_flags().changed_in_reading = 1;
        return reached + 1;
    }
    // On a full lens, last stops before the image. With start 3, reached 6 and image 6, last is 5,
    // surface 6 is ungrouped and 5 becomes the last role.
    const int last = std::min(reached, image - 1);
    if (last == reached && last > start) {
        close_pending_group();
        return image;
    }
    // When only the first surface would remain, from is start, so the whole module, start
    // included, is ungrouped and reported as dropped.
    const int from = last > start ? last + 1 : start;
    for (int s = from; s <= reached; ++s) {
        surface(s + offset).group_kind = kGroupNone;
        surface(s + offset).group_role = 0;
    }
    if (last > start) {
        surface(last + offset).group_kind = static_cast<std::uint8_t>(l.group_kind_pending);
        surface(last + offset).group_role = kRoleLast;
        msg_box(kMsgModuleEndedBeforeImage, start, last);
    } else {
        msg_box(kMsgModuleDroppedAtEnd, start);
    }
    lens_flags().changed_in_reading = 1;
    clear_group_selection();
    return image;
}

void ungroup_surfaces(int n) {
    if (surface(n).group_kind == kGroupNone) return;
    ungroup_range(group_start_surface(n), group_end_surface(n));
}

// carried is reset at each non-sequential group's first surface, whose spacing it takes. Each
// later member gets a decentre record, and the last adds carried to dcz. A failed allocation
// returns at once, with earlier groups already folded.
int fold_group_thickness() {
    double carried = 0.0;
    const int image = lens_data().image_surface;
    for (int j = 1; j <= image; ++j) {
        SurfaceRecord& s = surface(j);
        if (s.group_kind != kGroupNonSequential) continue;
        if (s.group_role == kRoleFirst) {
            carried = s.thickness;
            s.thickness = 0.0;
            s.thickness_kind = kThicknessPlain;
            continue;
        }
        if (int rc = ensure_decentre_record(j); rc != 0) return rc;
        if (s.group_role == kRoleLast) s.decentre->dcz += carried;
    }
    return 0;
}

bool find_curvature_variable(int n, int* index) {
    return find_variable(n, kVariableCurvature, kVariableCurvature, index);
}

bool find_thickness_variable(int n, int* index) {
    return find_variable(n, kVariableThickness, kVariableThickness, index);
}

bool find_glass_variable(int n, int* index) {
    return find_variable(n, kVariableGlassIndex, kVariableGlassDispersion, index);
}

// Returns 0 without touching an existing record; a new one is initialised through
// reset_decentre_tilt.
int ensure_decentre_record(int n) {
    SurfaceRecord& s = surface(n);
    if (s.decentre != nullptr) return 0;
    s.decentre = alloc_array_of<DecentreRecord>(1);
    if (s.decentre == nullptr) return kMsgNoSpecialDataMemory;
    const std::uint8_t bend = s.bend;
    reset_decentre_tilt(n);
    s.bend = bend;  // making the record changes no surface setting
    return 0;
}

// Decentres are kept on inner and last members of non-sequential groups, where
// fold_group_thickness stores offsets. They are also kept when the surface has a decentre
// reference or any offset, tilt or negated pickup is non-zero.
int drop_empty_decentre(int n, bool update) {
    SurfaceRecord& s = surface(n);
    if (s.group_kind == kGroupNonSequential &&
        (s.group_role == kRoleInner || s.group_role == kRoleLast)) {
        return 0;
    }
    const DecentreRecord* d = s.decentre;
    if (d == nullptr || s.decentre_reference != nullptr) return 0;
    if (d->dcx != 0.0 || d->dcy != 0.0 || d->dcz != 0.0 || d->tla != 0.0 || d->tlb != 0.0 ||
        d->tlc != 0.0 || d->pickup_negated != 0) {
        return 0;
    }
    mem_free(s.decentre);
    s.decentre = nullptr;
    if (update && g_setup_runner != nullptr) {
        int rc = g_setup_runner(0);
        if (rc != 0) return set_error_msg(rc, lens_data().failing_surface);
    }
    return 0;
}

// Acts on the current surface. A pickup there is cleared with a notice, or refused when refuse is
// set. With refuse, a later surface whose decentre picks up from this one is also refused.
int check_decentre_pickups(bool refuse) {
    const LensData& l = lens_data();
    const int current = l.current_surface;
    DecentreRecord* d = surface(current).decentre;
    if (d != nullptr && (d->pickup_source != 0 || d->pickup_negated != 0)) {
        if (!refuse) {
            d->pickup_source = 0;
            d->pickup_negated = 0;
            msg_box(kMsgDecentrePickupCleared);
            return 0;
        }
        return set_error_msg(kMsgDecentreIsPickup, static_cast<int>(d->pickup_source));
    }
    if (refuse && current >= 1) {
        for (int j = current + 1; j <= l.image_surface; ++j) {
            const DecentreRecord* later = surface(j).decentre;
            if (later != nullptr && later->pickup_source == current) {
                return set_error_msg(kMsgDecentrePickedUpLater, j);
            }
        }
    }
    return 0;
}

// Accepts whole numbers from 0 to kMaxSplinePoints; 2.5, -1 and NaN all fail. %.15g prints the
// value as given in the message.
int refuse_spline_points(double points) {
    if (points >= 0 && points <= kMaxSplinePoints && points == static_cast<int>(points)) return 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", points);
    return set_error_msg(kMsgSplinePointsRange, kMaxSplinePoints, text);
}

// Negative counts clamp to 0, and each array holds points + 1 entries (10 points gives 11). Any
// failed allocation frees what was had and leaves s.spline null.
int alloc_spline_record(int n, int points) {
    SurfaceRecord& s = surface(n);
    if (points < 0) points = 0;
    const auto count = static_cast<std::size_t>(points) + 1;
    auto* spline = alloc_array_of<SplineRecord>(1);
    if (spline == nullptr) {
        s.spline = nullptr;
        return kMsgOutOfMemory;
    }
    spline->radius = alloc_array_of<double>(count);
    spline->slope = alloc_array_of<double>(count);
    spline->curvature_profile = alloc_array_of<double>(count);
    spline->sag_profile = alloc_array_of<double>(count);
    if (spline->radius == nullptr || spline->slope == nullptr ||
        spline->curvature_profile == nullptr || spline->sag_profile == nullptr) {
        free_spline_arrays(*spline);
        mem_free(spline);
        s.spline = nullptr;
        return kMsgOutOfMemory;
    }
    spline->count = points + 1;
    spline->changed = 1;
    s.spline = spline;
    lens_flags().bounds_stale = 1;
    return 0;
}

// A missing record is allocated, and an unchanged count returns without touching any flags. keep
// is the smaller count: going from 11 entries to 5 points (6 entries) copies the first 6 of each
// array.
int resize_spline_record(int n, int points) {
    SplineRecord* spline = surface(n).spline;
    if (spline == nullptr) return alloc_spline_record(n, points);
    if (points < 0) points = 0;
    const int count = points + 1;
    if (spline->count == count) return 0;
    // Every new array is had before any old one is let go, so a failure leaves the record
    // exactly as it was.
    double* fresh[4] = {};
    double* old[4] = {spline->radius, spline->slope, spline->curvature_profile,
                      spline->sag_profile};
    const int keep = spline->count < count ? spline->count : count;
    for (int a = 0; a < 4; ++a) {
        fresh[a] = alloc_array_of<double>(static_cast<std::size_t>(count));
        if (fresh[a] == nullptr) {
            for (double* f : fresh) mem_free(f);
            return kMsgOutOfMemory;
        }
        if (keep > 0 && old[a] != nullptr) {
            std::memcpy(fresh[a], old[a], static_cast<std::size_t>(keep) * sizeof(double));
        }
    }
    for (double* o : old) mem_free(o);
    spline->radius = fresh[0];
    spline->slope = fresh[1];
    spline->curvature_profile = fresh[2];
    spline->sag_profile = fresh[3];
    spline->count = count;
    spline->changed = 1;
    lens_flags().bounds_stale = 1;
    return 0;
}

// Frees the vertex and face arrays before the mesh holding them, then nulls the pointer; does
// nothing when there is no mesh.
void free_surface_mesh(SurfaceRecord& record) {
    if (record.mesh == nullptr) return;
    mem_free(record.mesh->vertices);
    mem_free(record.mesh->faces);
    mem_free(record.mesh);
    record.mesh = nullptr;
}

int group_range_refusal(int a, int b) {
    // The object surface starts no group: the lens file writes a group at its first surface,
    // and a module named on the object surface is no module.
    if (a < 1) return set_error_msg(kMsgGroupRange, lens_data().image_surface - 1, a, b);
    if (a == b) return kMsgGroupSingleSurface;
    if (b >= lens_data().image_surface) return kMsgGroupReachesImage;
    return 0;
}

// Any group touching a..b is dissolved first, so no surface ends up in two groups.
int make_group(int a, int b) {
    LensData& l = lens_data();
    if (const int rc = group_range_refusal(a, b); rc != 0) return rc;
    for (int j = a; j <= b; ++j) ungroup_surfaces(j);
    std::uint8_t kind = kGroupElement;
    // Only surfaces a..b-1 are checked, since the medium after b lies outside the group; any air
    // there makes the kind an element group.
    for (int j = a; j < b; ++j) {
        if (surface(j).medium_kind == kMediumAir) kind = kGroupElementGroup;
    }
    for (int j = a; j <= b; ++j) {
        SurfaceRecord& s = surface(j);
        s.group_kind = kind;
        s.group_role = j == a ? kRoleFirst : j == b ? kRoleLast : kRoleInner;
    }
    const int cur = l.current_surface;
    const bool entering = test_state_flag(kFlagSingleCommandUpdate) != 0 ||
                          test_state_flag(kFlagLensEntryInProgress) != 0;
    // During lens entry with the current surface in range, the range is recorded as the pending
    // group. The inner flag is set only when the current surface lies strictly between a and b.
    if (entering && cur >= a && cur <= b) {
        l.group_pending = 0;
        l.group_kind_pending = kind;
        l.group_start = a;
        set_state_flag(kFlagGroupStarted);
        if (cur > a && cur < b) set_state_flag(kFlagGroupInner);
    }
    return 0;
}
