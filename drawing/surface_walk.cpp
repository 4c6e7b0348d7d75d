/*
 * Walks the lens surfaces for drawing. start_surface_walk sets the shared walker to -1,
 * next_drawn_surface moves it forward, and surface_hidden_in_drawing, drawing_current_surface and
 * track_mirror_parity act on the surface it then stands on. LensDrawingState holds the walker, the
 * drawn range, the style and the mirror parity between calls, so a walk must be started before its
 * first step. Dummy surfaces are found by comparing refractive indices at the current wavelength.
 */
#include "drawing/surface_walk.h"

#include <cmath>

#include "drawing/draw_lens.h"
#include "lens/lens_data.h"
#include "lens/surface_groups.h"
#include "numeric/constants.h"
#include "tables/table_names.h"

namespace {

bool in_nonsequential_group(int n) {
    return nonsequential_group_start(n) != 0;
}

bool first_of_nonsequential_group(int n) {
    const int start = nonsequential_group_start(n);
    return start != 0 && start == n;
}

bool last_of_nonsequential_group(int n) {
    const int start = nonsequential_group_start(n);
    // A group of one surface has its only member counted as first, never as last.
    return start != 0 && group_end_surface(n) == n && n != start;
}

}  // namespace

int nonsequential_group_start(int n) {
    if (n < 1 || n > lens_data().image_surface) return 0;
    const int start = group_start_surface(n);
    // Zero means "not in a non-sequential group". It is returned outside 1..image and for groups
    // of other kinds, so surface 0 never qualifies.
    return start > 0 && surface(start).group_kind == kGroupNonSequential ? start : 0;
}

bool starts_nonsequential_group(int n) {
    const SurfaceRecord& s = surface(n);
    return s.group_kind == kGroupNonSequential && s.group_role == kRoleFirst;
}

bool has_further_special_records(const SurfaceRecord& s, bool third_alone) {
    if (s.unsupported_records[0] != nullptr || s.unsupported_records[1] != nullptr) return true;
    // The third record counts only when asked for alone or when an asphere term is set.
    return s.unsupported_records[2] != nullptr && (third_alone || s.asphere_term != 0.0);
}

double drawing_index(int n) {
    const SurfaceRecord& s = surface(n);
    const int w = lens_data().current_wavelength;
    // With no index table or a negative wavelength, the surface is treated as air (1.0).
    return s.index != nullptr && w >= 0 ? s.index[w] : 1.0;
}

double drawing_index_before(int n) {
    // Surfaces with reversing set are passed over. With none found, for example when n is 0, the
    // medium before is air.
    for (int j = n - 1; j >= 0; --j) {
        if (surface(j).reversing == 0) return drawing_index(j);
    }
    return 1.0;
}

bool surface_is_mirror(const SurfaceRecord& s) {
    return s.medium_kind == kMediumMirror;
}

void start_surface_walk() {
    lens_drawing_state().walker = -1;
}

int next_drawn_surface() {
    LensDrawingState& st = lens_drawing_state();
    const LensData& lens = lens_data();
    const int image = lens.image_surface;
    int next = st.walker + 1;
    if (next <= image && next > 0) {
        const int link = surface(next).skip_to;
        // A forward skip link jumps the walk. If it lands past last, the walk ends instead of
        // stopping short: walker 3, skip_to 7, last 6 gives 0.
        if (link > next) {
            if (link > st.last) return 0;
            next = link;
        }
    }
    // Past the range, only the image surface is still reached: dlrs 3, last one before image,
    // image drawing on.
    if (next > st.last) {
        const DrawingConditions* c = lens.drawing_conditions;
        const bool to_image = c != nullptr && c->dlrs == 3 && st.last == image - 1 &&
                              next == image && surface(image).drawing_mode == kDrawingOn;
        if (!to_image) return 0;
    }
    if (next > image) return 0;
    st.walker = next;
    return 1;
}

bool surface_hidden_in_drawing(bool strict) {
    const LensDrawingState& st = lens_drawing_state();
    const LensData& lens = lens_data();
    const int n = st.walker;
    const int image = lens.image_surface;
    if (n < 0 || n > image) return true;
    const SurfaceRecord& s = surface(n);
    // In strict mode an object or image surface switched on is drawn even outside the range.
    if (strict && (n == image || n == 0) && s.drawing_mode == kDrawingOn) return false;
    if (n < st.first || n > st.last) return true;
    if (strict) {
        if (s.drawing_mode == kDrawingOff) return true;
        if (st.style == kStyleModel && s.drawing_mode == kDrawingAp) return true;
    }
    if (n == 0) return !st.every_surface;
    // Group members after the first are drawn only when they carry an aperture.
    if (in_nonsequential_group(n) && !first_of_nonsequential_group(n)) {
        return !(s.special_aperture_count > 0 || s.aperture_radius != 0.0);
    }
    if (s.drawing_break == 1 || (n > 0 && surface(n - 1).drawing_break == 2)) return false;
    if (n == image) return !st.every_surface;
    if (s.drawing_mode == kDrawingOn) return false;
    if (st.every_surface) return false;
    // A surface that changes nothing optically is hidden, for example index 1.5 on both sides with
    // no special records.
    const bool dummy = !surface_is_mirror(s) &&
                       std::fabs(drawing_index(n) / drawing_index_before(n) - 1.0) <= kTiny &&
                       s.hologram == nullptr && s.diffractive == nullptr &&
                       s.perfect_lens == nullptr && s.grin == nullptr &&
                       s.special_aperture_count <= 0 && !has_further_special_records(s, false) &&
                       surface(n - 1).grin == nullptr;
    return dummy;
}

void drawing_current_surface(const SurfaceRecord** record, int* index) {
    const int n = lens_drawing_state().walker;
    if (index != nullptr) *index = n;
    if (record != nullptr) *record = n >= 0 ? &surface(n) : nullptr;
}

void track_mirror_parity() {
    LensDrawingState& st = lens_drawing_state();
    const int n = st.walker;
    const LensData& lens = lens_data();
    if (n < 0 || n > lens.image_surface) return;
    const SurfaceRecord& s = surface(n);
    const bool flips = surface_is_mirror(s) || s.reversing != 0;
    if (first_of_nonsequential_group(n)) {
        if (flips) st.mirror_parity ^= 1;
        double d = s.thickness;
        const int end = group_end_surface(n);
        // The group's net axial travel is its thickness plus the end surface's z decentre. Travel
        // against the current direction flips the exit parity: parity 0 with d = -5 gives exit
        // parity 1.
        if (end > n && surface(end).decentre != nullptr) d += surface(end).decentre->dcz;
        const bool turn =
            (st.mirror_parity == 0 && d <= 0.0) || (st.mirror_parity == 1 && d >= 0.0);
        st.exit_parity = turn ? 1 - st.mirror_parity : st.mirror_parity;
        return;
    }
    if (last_of_nonsequential_group(n)) {
        // Leaving the group restores the parity worked out on entry, not one counted surface by
        // surface.
        st.mirror_parity = st.exit_parity;
        return;
    }
    if (in_nonsequential_group(n) || n >= lens.image_surface) return;
    // Return coordinates with a positive thickness reset the frame, so the parity goes back to 0
    // instead of toggling.
    if (s.return_coordinates != nullptr && s.thickness > 0.0) {
        st.mirror_parity = 0;
    } else if (flips) {
        st.mirror_parity ^= 1;
    }
}
