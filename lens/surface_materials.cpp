/*
 * Points each surface's index arrays at values for the current lens wavelengths, taken from the
 * glass cache. update_surface_materials walks surfaces 0 to image in order, tracks the start of
 * any non-sequential group, and calls update_surface_material on each. The medium kind picks the
 * source: cache entries for air and glass, computed values for model glasses, the medium before a
 * mirror or the group start, and the source surface for pickups. A model glass that cannot be
 * computed falls back to a reused cache entry holding its defining values.
 * update_materials_for_wavelengths refreshes the cache and reruns the walk only when a surface has
 * a model glass.
 */
#include "lens/surface_materials.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lens/glass_lookup.h"
#include "lens/lens_data.h"
#include "lens/refractive_index.h"
#include "lens/thermal_expansion.h"
#include "runtime/messages.h"

namespace {

// Backs program_fixed_medium; it only ever grows, and new entries start at 1.0.
std::vector<double> g_fixed_medium;

// The entry that stands in for a model glass whose indices cannot be interpolated: its index
// array holds the defining values. Dispersion kind 4 computes nothing, so refreshing the cache
// keeps those values. Reused from one update to the next instead of adding an entry each time.
int fallback_entry(const char* name) {
    GlassCache& cache = glass_cache();
    for (int i = 1; i < cache.count; ++i) {
        const GlassData& g = cache.entries[i];
        if (g.model_stand_in && std::memcmp(g.name, name, kGlassNameLength) == 0) return i;
    }
    // If the cache cannot grow, the result is -1, which the caller reports as
    // kMsgGlassCacheCannotGrow.
    if (cache.count >= cache.capacity && grow_glass_cache() == 0) return -1;
    GlassData& entry = cache.entries[cache.count];
    std::memcpy(entry.name, name, kGlassNameLength);
    entry.name[kGlassNameLength] = '\0';
    // The slot may still hold arrays from an earlier use, so they are freed before being nulled.
    mem_free(entry.model_wavelengths);
    mem_free(entry.model_indices);
    entry.model_wavelengths = nullptr;
    entry.model_indices = nullptr;
    mem_free(entry.table_at_wavelengths);
    entry.table_at_wavelengths = nullptr;
    entry.dispersion_kind = kDispersionKeep;
    entry.dispersion_count = 0;
    entry.model_stand_in = true;
    entry.tce = 0.0;
    // Returns the new entry's index, then counts the entry.
    return cache.count++;
}

// Model glasses: kinds 0 and 6 given by their indices, 3 and 7 by index and Abbe number.
int update_model_medium(int n, bool from_abbe) {
    SurfaceRecord& s = surface(n);
    // A model glass missing from the cache shows a message and fails the update.
    const int index = find_cached_glass(s.medium_name, CachedGlass::kModel);
    if (index < 0) {
        msg_box(from_abbe ? kMsgAbbeModelGlassMissing : kMsgModelGlassMissing,
                shown_glass_name(s.medium_name).c_str());
        return kMsgMaterialsFailed;
    }
    const LensWavelengths lens = current_lens_wavelengths();
    if (from_abbe) {
        // A glass by index and Abbe number holds its values by place: the index at the first
        // wavelength, the derived ones at the second and third, a further one at the place it
        // was given, as its lens file writes them. New lens wavelengths move the values with
        // their places, and a place the lens no longer has keeps nothing its file could not.
        GlassData& entry = glass_cache().entries[index];
        if (entry.model_wavelengths != nullptr) {
            int w = 0;
            // Lens wavelengths are copied place by place while the model's place is above the
            // cutoff. A lens wavelength at or below the cutoff leaves the model's value in place.
            for (; w < lens.count && entry.model_wavelengths[w] > kModelGlassCutoff; ++w) {
                if (lens.wavelengths[w] > kModelGlassCutoff) {
                    entry.model_wavelengths[w] = lens.wavelengths[w];
                }
            }
            // If every lens place was walked, the next place is set to 0, which ends the list.
            // With 3 lens wavelengths and 4 model places, the fourth place is dropped.
            if (w == lens.count) entry.model_wavelengths[w] = 0.0;
        }
        derive_model_glass_indices(entry, lens.wavelengths, lens.count);
    }
    // On success this returns index. Out of memory is passed on, and any other result falls back.
    const int computed = model_glass_indices(index, lens);
    if (computed == kMsgOutOfMemory) return kMsgOutOfMemory;
    s.medium_work[kMediumTableValues] = nullptr;
    s.medium_work[kMediumDefiningValues] = glass_cache().entries[index].model_indices;
    if (computed == index) {
        GlassData& entry = glass_cache().entries[index];
        s.index = entry.index;
        // An index-only model glass becomes the computed kind; an Abbe model keeps its kind.
        if (!from_abbe) s.medium_kind = kMediumModelGlassComputed;
        entry.thermal_kind = kThermalNone;
        entry.table_flag = 0;
        return 0;
    }
    msg_box(kMsgModelGlassFailed, shown_glass_name(s.medium_name).c_str());
    const int fallback = fallback_entry(s.medium_name);
    if (fallback < 0) return kMsgGlassCacheCannotGrow;
    // The cache may have moved while it grew.
    GlassCache& cache = glass_cache();
    const GlassData& model = cache.entries[index];
    GlassData& entry = cache.entries[fallback];
    // The fallback entry's index array is filled from the model's values.
    model_glass_values_in_place(model, lens.wavelengths, lens.count, cache.max_wavelengths,
                                entry.index);
    entry.thermal_kind = kThermalNone;
    entry.table_flag = 0;
    s.index = entry.index;
    s.medium_work[kMediumDefiningValues] = model.model_indices;
    // The non-computed kind is restored, so the next update tries the computation again.
    s.medium_kind = from_abbe ? kMediumModelIndexAbbe : kMediumModelGlass;
    return 0;
}

// Takes the medium arrays of surface source.
void take_medium_of(SurfaceRecord& s, int source) {
    const SurfaceRecord& from = surface(source);
    s.index = from.index;
    // Only pointers are copied: the surface shares the source's cache arrays.
    s.medium_work[kMediumTableValues] = from.medium_work[kMediumTableValues];
    s.medium_work[kMediumTableCompanion] = from.medium_work[kMediumTableCompanion];
}

}  // namespace

int update_materials_for_wavelengths() {
    refresh_glass_cache_indices();
    const LensData& l = lens_data();
    for (int n = 0; n <= l.image_surface; ++n) {
        // The first model-glass surface found triggers the full update and returns its result;
        // otherwise only the cache is refreshed.
        switch (surface(n).medium_kind) {
            case kMediumModelGlass:
            case kMediumModelGlassComputed:
            case kMediumModelIndexAbbe:
            case kMediumModelIndexAbbeComputed:
                return update_surface_materials();
            default:
                break;
        }
    }
    return 0;
}

double* program_fixed_medium() {
    // At least one entry is kept even when max_wavelengths() is 0 or less.
    const auto size = static_cast<std::size_t>(std::max(max_wavelengths(), 1));
    // Growing may move the data, so older pointers from this function can dangle.
    if (g_fixed_medium.size() < size) g_fixed_medium.resize(size, 1.0);
    return g_fixed_medium.data();
}

int glass_pickup_origin(int n) {
    const int image = lens_data().image_surface;
    int current = n;
    // A chain longer than the lens must repeat a surface, so image + 2 steps is enough to detect a
    // cycle. For example, 3 → 1 → 3 runs out of steps and returns -1.
    for (int steps = 0; steps <= image + 1; ++steps) {
        if (current < 0 || current > image) return -1;
        if (surface(current).medium_kind != kMediumPickup) return current;
        current = surface(current).medium_source;
    }
    return -1;
}

int update_surface_material(int n, int group_start) {
    SurfaceRecord& s = surface(n);
    switch (s.medium_kind) {
        case kMediumModelGlass:
        case kMediumModelGlassComputed:
            return update_model_medium(n, false);
        case kMediumModelIndexAbbe:
        case kMediumModelIndexAbbeComputed:
            return update_model_medium(n, true);
        case kMediumAir:
        // Air entries clear their thermal kind and table flag and carry no table values.
        case kMediumAirFixed: {
            const int index = glass_cache_entry(s.medium_name);
            if (index < 0) return kMsgMaterialsFailed;
            GlassData& entry = glass_cache().entries[index];
            s.index = entry.index;
            entry.thermal_kind = kThermalNone;
            entry.table_flag = 0;
            s.medium_work[kMediumTableValues] = nullptr;
            return 0;
        }
        case kMediumGlass:
        case kMediumGlassFixed: {
            const int index = glass_cache_entry(s.medium_name);
            if (index < 0) return kMsgMaterialsFailed;
            const GlassData& entry = glass_cache().entries[index];
            s.index = entry.index;
            s.medium_work[kMediumTableValues] = entry.table_at_wavelengths;
            return 0;
        }
        case kMediumMirror: {
            // Rays travel back through the medium in front of the mirror.
            const int source = group_start != 0 && n > group_start ? group_start : n - 1;
            if (source >= 0) take_medium_of(s, source);
            return 0;
        }
        case kMediumPickup: {
            // The whole chain is checked before anything is copied.
            if (glass_pickup_origin(n) < 0) return set_error_msg(kMsgBadGlassPickup, n);
            const int source = s.medium_source;
            // The name comes from the immediate source, even when that source is itself a pickup.
            std::memcpy(s.medium_name, surface(source).medium_name, kMediumNameLength + 1);
            int material = source;
            // When the source is a mirror, the arrays come from the surface before n or the group
            // start, not from the mirror's own neighbour.
            if (surface(source).medium_kind == kMediumMirror) {
                material = group_start != 0 && n > group_start ? group_start : n - 1;
            }
            if (material < 0) return set_error_msg(kMsgBadGlassPickup, n);
            take_medium_of(s, material);
            s.medium_tce = surface(material).medium_tce;
            return 0;
        }
        case kMediumProgramFixed:
            s.index = program_fixed_medium();
            return 0;
        default:
            return 0;
    }
}

int update_surface_materials() {
    LensData& l = lens_data();
    int group_start = 0;
    for (int n = 0; n <= l.image_surface; ++n) {
        const SurfaceRecord& s = surface(n);
        // group_start is set before the first surface is updated and cleared only after the last,
        // so every group member, including the last, sees it.
        if (s.group_kind == kGroupNonSequential && s.group_role == kRoleFirst) group_start = n;
        if (const int rc = update_surface_material(n, group_start); rc != 0) {
            show_error(rc);
            return rc;
        }
        if (s.group_kind == kGroupNonSequential && s.group_role == kRoleLast) group_start = 0;
    }
    if (l.thermal_expansion != 0) {
        const int rc = expand_lens(l.reference_temperature);
        // The pending expansion flag is cleared even when expansion fails.
        l.thermal_expansion = 0;
        if (rc != 0) {
            show_error(rc);
            return rc;
        }
    }
    return 0;
}
