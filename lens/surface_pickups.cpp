/*
 * Applies and ends the pickups and solves stored on surface records. apply_curvature_pickup copies
 * conic, toric, curvature, asphere and spline from a source record, negating them for the negated
 * kind, and reverts the target to a plain curvature when memory runs out. The clear functions
 * return a pickup or solve to its plain kind and zero its sources and solve values;
 * end_curvature_pickup applies the pickup once more first, so the surface keeps the shape it had
 * picked up.
 */
#include "lens/surface_pickups.h"

#include "lens/lens_data.h"
#include "lens/surface_groups.h"
#include "runtime/state_flags.h"
#include "tables/table_names.h"

namespace {

int surface_number(const SurfaceRecord& s) {
    // The number comes from the pointer difference, so the record must lie in the surface array.
    return static_cast<int>(&s - surface_array());
}

int copy_asphere(const AsphereRecord& from, SurfaceRecord& target, bool negate) {
    AsphereRecord* a = target.asphere;
    // A new record is needed when the kind or a count differs, including a working count that
    // differs from the source's entered count.
    if (a == nullptr || a->kind != from.kind || a->entered_count != from.entered_count ||
        a->working_count != from.entered_count) {
        AsphereRecord* fresh = alloc_coefficients<AsphereRecord>(from.entered_count);
        if (fresh == nullptr) return kMsgPickupNoMemory;
        // The old record is freed only after the new one is allocated, so a failure leaves the
        // target's asphere as it was.
        mem_free(a);
        target.asphere = a = fresh;
        lens_flags().bounds_stale = 1;
    }
    a->kind = from.kind;
    a->sub_kind = from.sub_kind;
    for (int i = 0; i < from.entered_count; ++i) {
        a->entered[i] = negate ? -from.entered[i] : from.entered[i];
    }
    a->changed = 1;
    return 0;
}

int copy_spline(const SplineRecord& from, SurfaceRecord& target, bool negate) {
    const int n = surface_number(target);
    // An empty source spline leaves the target unchanged.
    if (from.count < 1) return 0;
    if (target.spline == nullptr || target.spline->count != from.count) {
        if (resize_spline_record(n, from.count - 1) != 0) return kMsgPickupNoMemory;
    }
    SplineRecord& s = *target.spline;
    for (int i = 0; i < from.count; ++i) {
        s.radius[i] = from.radius[i];
        s.slope[i] = negate ? -from.slope[i] : from.slope[i];
        // The copied points get zeroed profiles and are flagged as changed.
        s.curvature_profile[i] = 0.0;
        s.sag_profile[i] = 0.0;
    }
    s.changed = 1;
    return 0;
}

}  // namespace

int apply_curvature_pickup(const SurfaceRecord& source, SurfaceRecord& target) {
    const bool negated = target.curvature_kind == kCurvaturePickupNegated;
    target.conic = source.conic;
    target.x_conic = source.x_conic;
    target.toric = source.toric;
    // The x curvature is copied only from toric or special-base sources.
    const bool second = source.toric != 0 || source.shape == kShapeSpecialBase;
    if (negated) {
        // The target's solve value is added as an offset. With a solve value of 0.01 and a source
        // curvature of 0.02, a negated pickup gives -0.01 and a plain one gives 0.03.
        target.curvature = target.curvature_solve_value - source.curvature;
        if (second) target.x_curvature = -source.x_curvature;
    } else {
        target.curvature = target.curvature_solve_value + source.curvature;
        if (second) target.x_curvature = source.x_curvature;
    }
    int rc = 0;
    if (source.asphere != nullptr) {
        rc = copy_asphere(*source.asphere, target, negated);
    } else if (target.asphere != nullptr && target.asphere->kind == kAsphereBiconicPairs) {
        mem_free(target.asphere);
        target.asphere = nullptr;
        lens_flags().bounds_stale = 1;
    }
    if (rc == 0 && source.spline != nullptr) rc = copy_spline(*source.spline, target, negated);
    // If either copy fails, the pickup ends as a plain curvature.
    if (rc != 0) {
        target.curvature_kind = kCurvaturePlain;
        return kMsgPickupNoMemory;
    }
    return 0;
}

void end_curvature_pickup(int n) {
    SurfaceRecord& s = surface(n);
    if (s.curvature_kind != kCurvaturePickup && s.curvature_kind != kCurvaturePickupNegated) return;
    const int source = s.curvature_source;
    // The final apply happens only for a source before n.
    if (source >= 0 && source < n) apply_curvature_pickup(surface(source), s);
    clear_curvature_pickup(n);
}

void clear_curvature_pickup(int n) {
    SurfaceRecord& s = surface(n);
    if (s.curvature_kind != kCurvaturePickup && s.curvature_kind != kCurvaturePickupNegated) return;
    s.curvature_kind = kCurvaturePlain;
    s.curvature_solve_value = 0.0;
    s.curvature_source = 0;
}

void clear_thickness_pickup(int n) {
    SurfaceRecord& s = surface(n);
    // Every kind from kThicknessPickup through kThicknessLengthNegated counts as a thickness
    // pickup.
    if (s.thickness_kind < kThicknessPickup || s.thickness_kind > kThicknessLengthNegated) return;
    s.thickness_source = 0;
    s.thickness_source2 = 0;
    s.thickness_solve_value = 0.0;
    s.thickness_solve_value2 = 0.0;
    s.thickness_kind = kThicknessPlain;
}

void clear_curvature_solve(int n) {
    SurfaceRecord& s = surface(n);
    if (is_curvature_solve(s.curvature_kind)) s.curvature_kind = kCurvaturePlain;
}

void clear_thickness_solve(int n) {
    SurfaceRecord& s = surface(n);
    // Only these three solve kinds are cleared.
    if (s.thickness_kind != kThicknessAxialHeight && s.thickness_kind != kThicknessChiefHeight &&
        s.thickness_kind != kThicknessEdge) {
        return;
    }
    s.thickness_source = 0;
    s.thickness_source2 = 0;
    s.thickness_solve_value = 0.0;
    s.thickness_solve_value2 = 0.0;
    s.thickness_kind = kThicknessPlain;
}

int check_thickness_entry(int n) {
    const SurfaceRecord& s = surface(n);
    // Checks run in order, and the first reason found is returned.
    if (s.group_kind == kGroupNonSequential && s.group_role != kRoleLast) {
        return kMsgGroupNonSequentialThickness;
    }
    int variable = 0;
    // The variable check is skipped during a single-command update.
    if (test_state_flag(kFlagSingleCommandUpdate) == 0 && find_thickness_variable(n, &variable)) {
        return kMsgThicknessIsVariable;
    }
    if (s.thickness_kind == kThicknessFixed) return kMsgGroupThickness;
    return 0;
}

void clear_aperture_pickup(int n) {
    SurfaceRecord& s = surface(n);
    if (s.aperture_kind != kAperturePickup) return;
    s.aperture_source = 0;
    // An ended aperture pickup becomes a fixed value.
    s.aperture_kind = kApertureFixedValue;
}

void reset_decentre_tilt(int n) {
    SurfaceRecord& s = surface(n);
    s.bend = 0;
    if (s.decentre == nullptr) return;
    DecentreRecord& d = *s.decentre;
    // The record is zeroed, then diagonal elements 0, 4 and 8 of the rotation are set to 1, giving
    // the identity.
    d = {};
    d.rotation[0] = d.rotation[4] = d.rotation[8] = 1.0;
    d.tilt_mode = 1;
}
