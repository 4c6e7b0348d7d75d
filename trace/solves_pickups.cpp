/*
 * Checks the lens's pickup links for sources outside the lens and for loops, and computes the
 * curvature and thickness solves of the paraxial set-up. check_pickup_chains walks each pickup
 * kind from every surface with walk_chain, which follows one link at a time through pickup_source.
 * A faulty link is shown with msg_box and cleared with remove_pickup. Length thicknesses and
 * special-aperture entries are checked in a second pass. The solves read a SolveRay and return 0
 * with their output set, or a message number with the output untouched; solve_edge_thickness
 * applies and refreshes the next surface before reading both sags.
 */
#include "trace/solves_pickups.h"

#include <cmath>
#include <cstring>

#include "lens/lens_data.h"
#include "lens/surface_groups.h"
#include "lens/surface_pickups.h"
#include "numeric/constants.h"
#include "numeric/memory.h"
#include "runtime/messages.h"
#include "trace/surface_sag.h"

namespace {

// Surface numbers from 0 up to and including the image surface count as inside the lens.
bool solves_pickups_in_lens(int n) {
    return n >= 0 && n <= lens_data().image_surface;
}

// The pickup source of one kind of pickup on surface n, or -1 when n has none of that kind.
enum class PickupKind { kCurvature, kThickness, kAperture, kDiffractive, kDecentre };

// For curvature, thickness and aperture the kind word decides whether a source exists, so surface
// 0 can be a source. Diffractive and decentre records need a source above 0, so 0 there means no
// pickup.
int pickup_source(int n, PickupKind kind) {
    const SurfaceRecord& s = surface(n);
    switch (kind) {
        case PickupKind::kCurvature:
            return s.curvature_kind == kCurvaturePickup ||
                           s.curvature_kind == kCurvaturePickupNegated
                       ? s.curvature_source
                       : -1;
        case PickupKind::kThickness:
            return s.thickness_kind == kThicknessPickup ||
                           s.thickness_kind == kThicknessPickupNegated
                       ? s.thickness_source
                       : -1;
        case PickupKind::kAperture:
            return s.aperture_kind == kAperturePickup ? s.aperture_source : -1;
        case PickupKind::kDiffractive:
            return s.diffractive != nullptr && s.diffractive->pickup_source > 0
                       ? s.diffractive->pickup_source
                       : -1;
        case PickupKind::kDecentre:
            return s.decentre != nullptr && s.decentre->pickup_source > 0
                       ? s.decentre->pickup_source
                       : -1;
    }
    return -1;
}

// Reached only for a kind whose walk found a fault, which needs pickup_source to have returned a
// source; for the diffractive and decentre kinds that means their records exist.
void remove_pickup(int n, PickupKind kind) {
    SurfaceRecord& s = surface(n);
    switch (kind) {
        case PickupKind::kCurvature:
            clear_curvature_pickup(n);
            break;
        case PickupKind::kThickness:
            clear_thickness_pickup(n);
            break;
        case PickupKind::kAperture:
            clear_aperture_pickup(n);
            break;
        case PickupKind::kDiffractive:
            s.diffractive->pickup_source = 0;
            break;
        case PickupKind::kDecentre:
            s.decentre->pickup_source = 0;
            s.decentre->pickup_negated = 0;
            break;
    }
}

// 0 when the chain from n ends, -336 when a link leaves the lens, -335 when it returns to a
// surface already passed (at most one step per surface is taken).
int walk_chain(int n, PickupKind kind) {
    // The loop allows image + 2 steps, one more than the number of surfaces, so a chain that never
    // ends must revisit a surface within the bound.
    const int image = lens_data().image_surface;
    int at = n;
    for (int steps = 0; steps <= image + 1; ++steps) {
        const int next = pickup_source(at, kind);
        if (next < 0) return 0;
        // Only n's own first link is reported as leaving the lens. With links 2 -> 4 -> 99, the
        // walk from 2 returns 0 and the walk from 4 returns the message.
        if (!solves_pickups_in_lens(next)) return at == n ? kMsgPickupSourceOutside : 0;
        // With links 3 -> 5 -> 3, the walk from 3 reaches 5, then finds 3 again and reports a
        // cycle.
        if (next == n) return kMsgPickupCycle;
        at = next;
    }
    // More steps than surfaces: the chain runs round a cycle that n leads into; the surface
    // on the cycle reports it itself.
    return 0;
}

// Checks the special-aperture pickups of surface n, where an entry names a source surface and a
// letter choosing one of that surface's entries. Each faulty entry is shown and its pickup
// cleared; returns how many were cleared.
int walk_aperture_entries(int n) {
    SurfaceRecord& s = surface(n);
    int removed = 0;
    // The null test keeps a count without an array from being read.
    for (int e = 0; e < s.special_aperture_count && s.special_apertures != nullptr; ++e) {
        SpecialAperture& a = s.special_apertures[e];
        if (a.pickup_source <= 0 || a.pickup_id_letter == ' ' || a.pickup_id_letter == 0) {
            continue;
        }
        int at_surface = n, at_entry = e, code = 0;
        for (int steps = 0;; ++steps) {
            const SurfaceRecord& here = surface(at_surface);
            const SpecialAperture& h = here.special_apertures[at_entry];
            if (h.pickup_source <= 0 || h.pickup_id_letter == ' ' || h.pickup_id_letter == 0) {
                break;
            }
            const int src = h.pickup_source;
            // Letter 'A' is entry 0, so 'C' gives entry 2 of the source surface.
            const int src_entry = h.pickup_id_letter - 'A';
            if (!solves_pickups_in_lens(src)) {
                // As for the other kinds, only the first link from entry e is reported as leaving
                // the lens.
                if (at_surface == n && at_entry == e) code = kMsgPickupSourceOutside;
                break;
            }
            const SurfaceRecord& next = surface(src);
            // A letter past the source's entries ends the chain without a message.
            if (src_entry < 0 || src_entry >= next.special_aperture_count ||
                next.special_apertures == nullptr) {
                break;
            }
            if (src == n && src_entry == e) {
                code = kMsgPickupCycle;
                break;
            }
            // Up to 26 entries per surface can be visited, so a longer walk has entered a loop
            // that does not pass back through entry e; an entry on that loop reports it.
            if (steps > 26 * (lens_data().image_surface + 1)) break;
            at_surface = src;
            at_entry = src_entry;
        }
        // The entry is cleared at once, so later entries whose chains reach it now end there.
        if (code != 0) {
            msg_box(code, n);
            a.pickup_source = 0;
            a.pickup_id_letter = ' ';
            ++removed;
        }
    }
    return removed;
}

}  // namespace

// A new record is allocated when the target has none or its kind or coefficient count differ. On
// allocation failure the function returns before touching target, so its old record stays. The old
// record is freed only after the new one exists, and bounds are marked stale.
int apply_diffractive_pickup(const SurfaceRecord& source, SurfaceRecord& target,
                             int source_number) {
    const DiffractiveRecord* from = source.diffractive;
    if (from == nullptr) return 0;
    DiffractiveRecord* d = target.diffractive;
    if (d == nullptr || d->kind != from->kind || d->entered_count != from->entered_count) {
        DiffractiveRecord* fresh = alloc_coefficients<DiffractiveRecord>(from->entered_count);
        if (fresh == nullptr) return kMsgPickupNoMemory;
        mem_free(d);
        target.diffractive = d = fresh;
        lens_flags().bounds_stale = 1;
    }
    d->kind = from->kind;
    // The working count is clamped to the entered count: 12 working with 10 entered gives 10.
    d->working_count =
        from->working_count <= from->entered_count ? from->working_count : from->entered_count;
    d->entered_count = from->entered_count;
    d->zernike_switch = from->zernike_switch;
    d->pupil_search_exempt = from->pupil_search_exempt;
    std::memcpy(d->kind_text, from->kind_text, sizeof d->kind_text);
    d->design_wavelength = from->design_wavelength;
    // Only the entered coefficients are copied, and the record is flagged as changed.
    for (int i = 0; i < from->entered_count; ++i) d->entered[i] = from->entered[i];
    // Storing the source number makes the copy a pickup that check_pickup_chains walks.
    d->pickup_source = static_cast<std::int16_t>(source_number);
    d->changed = 1;
    target.grating_companion = source.grating_companion;
    target.diffraction_word = source.diffraction_word;
    return 0;
}

// Clearing a pickup at once changes later walks of the same kind. With links 3 -> 5 -> 3, surface
// 3 is reported and cleared, then the walk from 5 ends at 3, so one message is shown and one link
// of the cycle is broken.
int check_pickup_chains() {
    const int image = lens_data().image_surface;
    int removed = 0;
    const PickupKind kinds[] = {PickupKind::kCurvature, PickupKind::kThickness,
                                PickupKind::kAperture, PickupKind::kDiffractive,
                                PickupKind::kDecentre};
    for (PickupKind kind : kinds) {
        for (int n = 0; n <= image; ++n) {
            const int code = walk_chain(n, kind);
            if (code == 0) continue;
            msg_box(code, n);
            remove_pickup(n, kind);
            ++removed;
        }
    }
    // "LN"/"LNM" take vertex positions, not values, so they form no chain; only their
    // sources must lie in the lens.
    for (int n = 0; n <= image; ++n) {
        const SurfaceRecord& s = surface(n);
        // Both sources of a length thickness must lie in the lens; either one outside clears the
        // pickup.
        if ((s.thickness_kind == kThicknessLength || s.thickness_kind == kThicknessLengthNegated) &&
            (!solves_pickups_in_lens(s.thickness_source) ||
             !solves_pickups_in_lens(s.thickness_source2))) {
            msg_box(kMsgPickupSourceOutside, n);
            clear_thickness_pickup(n);
            ++removed;
        }
        removed += walk_aperture_entries(n);
    }
    return removed;
}

// Each case solves a paraxial relation for c and refuses a near-zero denominator. Slope solves use
// v = r·u + (r − 1)·y·c: r = 0.5, u = 0.1, y = 2 and target 0 give d = −1 and c = 0.05. Incidence
// solves use v = u + y·c. Aplanatic solves ignore v and take c = (1/r − r)·u / ((r − 1)·y).
// Chief-ray solves are refused before the stop.
int solve_curvature(int kind, double v, const SolveRay& ray, bool before_stop, double* c) {
    const double r = ray.r;
    double d = 0.0;
    switch (kind) {
        case kCurvatureAxialSlope:
            d = (r - 1.0) * ray.ya;
            if (std::fabs(d) < kTiny) return kMsgSolveZeroHeight;
            *c = (v - r * ray.ua) / d;
            return 0;
        case kCurvatureChiefSlope:
            if (before_stop) return kMsgChiefSolveBeforeStop;
            d = (r - 1.0) * ray.yc;
            if (std::fabs(d) < kTiny) return kMsgSolveZeroHeight;
            *c = (v - r * ray.uc) / d;
            return 0;
        case kCurvatureAxialIncidence:
            if (std::fabs(ray.ya) < kTiny) return kMsgSolveZeroHeight;
            *c = (v - ray.ua) / ray.ya;
            return 0;
        case kCurvatureChiefIncidence:
            if (before_stop) return kMsgChiefSolveBeforeStop;
            if (std::fabs(ray.yc) < kTiny) return kMsgSolveZeroHeight;
            *c = (v - ray.uc) / ray.yc;
            return 0;
        case kCurvatureAxialAplanatic:
            d = (r - 1.0) * ray.ya;
            if (std::fabs(d) < kTiny) return kMsgSolveZeroHeight;
            *c = ((1.0 / r - r) * ray.ua) / d;
            return 0;
        case kCurvatureChiefAplanatic:
            if (before_stop) return kMsgChiefSolveBeforeStop;
            d = (r - 1.0) * ray.yc;
            if (std::fabs(d) < kTiny) return kMsgSolveZeroHeight;
            *c = ((1.0 / r - r) * ray.uc) / d;
            return 0;
        default:
            return 0;
    }
}

// Solves the transfer y' = y + u·t for t: y = 3, u = −0.1 and target 0 give t = 30. Any other kind
// returns 0 with t untouched.
int solve_height_thickness(int kind, double v, const SolveRay& ray, bool before_stop, double* t) {
    if (kind == kThicknessAxialHeight) {
        if (std::fabs(ray.ua) < kTiny) return kMsgSolveZeroSlope;
        *t = (v - ray.ya) / ray.ua;
        return 0;
    }
    if (kind == kThicknessChiefHeight) {
        if (before_stop) return kMsgChiefSolveBeforeStop;
        if (std::fabs(ray.uc) < kTiny) return kMsgSolveZeroSlope;
        *t = (v - ray.yc) / ray.uc;
    }
    return 0;
}

namespace {

// The sag of surface n at height h; beyond the surface the depth of its hemisphere, or 0.
double edge_sag(int n, double h) {
    const SurfaceRecord& s = surface(n);
    SagPoint p{};
    surface_sag_normal(s, 0.0, h, p);
    if (p.beyond_edge == 0) return p.z;
    const double c = s.curvature;
    if (std::fabs(c) > kTiny && h >= 1.0 / c) return 1.0 / c;
    return 0.0;
}

bool next_curvature_is_solved(int kind) {
    // 13 and 14: solves no command makes; the command language may store them.
    return is_curvature_solve(kind) || kind == 13 || kind == 14;
}

}  // namespace

// The thickness is the sag of j minus the sag of k at height h, plus thickness_solve_value2 when
// that is nonzero: sags 0.4 and −0.2 with 1.0 give 1.6. The solve is refused when k lies outside
// the lens or its curvature is itself solved.
int solve_edge_thickness(int j, int k, bool before_stop, void (*refresh)(int surface), double* t) {
    SurfaceRecord& s = surface(j);
    if (!solves_pickups_in_lens(k)) return kMsgEdgeSolveNoHeight;
    SurfaceRecord& next = surface(k);
    if (next_curvature_is_solved(next.curvature_kind)) return kMsgEdgeSolveNextSolved;
    const double entered = s.thickness_solve_value;
    if (s.aperture_kind == kApertureComputed && before_stop && std::fabs(entered) < kTiny) {
        return kMsgEdgeSolveNoHeight;
    }
    // The entered value is the height; zero falls back to surface j's aperture radius, which the
    // check above refuses for a computed aperture before the stop.
    const double h = std::fabs(entered) < kTiny ? s.aperture_radius : entered;
    if (next.curvature_kind == kCurvaturePickup || next.curvature_kind == kCurvaturePickupNegated) {
        if (solves_pickups_in_lens(next.curvature_source)) {
            // A failing pickup returns its message and leaves t unset.
            const int rc = apply_curvature_pickup(surface(next.curvature_source), next);
            if (rc != 0) return rc;
        }
    }
    // The pass reaches the next surface only after this one: its shape word may still describe
    // the surface as it was before the change that this set-up follows.
    if (refresh != nullptr) refresh(k);
    double thickness = edge_sag(j, h) - edge_sag(k, h);
    if (std::fabs(s.thickness_solve_value2) > kTiny) thickness += s.thickness_solve_value2;
    *t = thickness;
    return 0;
}
