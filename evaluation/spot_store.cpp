#include "evaluation/spot_store.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "evaluation/mtf_shared.h"
#include "evaluation/spot_rays.h"
#include "lens/lens_data.h"
#include "lens/lens_file_commands.h"
#include "numeric/memory.h"
#include "platform/state_reset.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "trace/lens_setup.h"

namespace {

SpotStore g_store;

// Replaces *array by a reallocated block of count elements, only when that succeeded.
template <typename T>
bool grow_array(T*& array, std::size_t count) {
    void* block = mem_realloc(array, count, sizeof(T));
    if (block == nullptr) return false;
    array = static_cast<T*>(block);
    return true;
}

}  // namespace

SpotStore& spot_store() {
    return g_store;
}

int alloc_spot_storage() {
    int setting_result = 0;
    if (get_setting_int(kSetMaxSpdRays, 0, 0) < 1) {
        setting_result = set_setting_int(kSetMaxSpdRays, kDefaultSpotRays, 0, 0);
    }
    const std::int32_t rays = get_setting_int(kSetMaxSpdRays, 0, 0);
    const std::int32_t waves = get_setting_int(kSetMaxWavelengths, 0, 0);
    if (rays < 1 || waves < 1) return -10;
    free_spot_storage();
    SpotStore& s = g_store;
    const auto n = static_cast<std::size_t>(rays);
    const auto w = static_cast<std::size_t>(waves);

    if ((s.rays = alloc_array_of<SpotRay>(n)) == nullptr) return -10;
    if ((s.sort_index = alloc_array_of<std::int32_t>(n + 1)) == nullptr) return -10;
    if ((s.path_to_last_surface = alloc_array_of<double>(n)) == nullptr) return -10;
    if ((s.last_segment = alloc_array_of<double>(n)) == nullptr) return -10;
    if ((s.image_z = alloc_array_of<double>(n)) == nullptr) return -10;
    if ((s.sine_table = alloc_array_of<double>(kSineTableSize)) == nullptr) return -10;
    if ((s.wave_ray_counts = alloc_array_of<std::int32_t>(w)) == nullptr) return -10;
    s.reference_fit_sums = alloc_array_of<double>(w * kReferenceFitSumCount);
    if (s.reference_fit_sums == nullptr) return -10;
    if ((s.airy_radius = alloc_array_of<double>(w)) == nullptr) return -10;
    s.reference_normal = reinterpret_cast<double***>(alloc_array3(w, 3, 4, sizeof(double)));
    if (s.reference_normal == nullptr) return -10;
    if (setting_result != 0) return setting_result;
    if ((s.x_cutoff = alloc_array_of<double>(w)) == nullptr) return -10;
    if ((s.y_cutoff = alloc_array_of<double>(w)) == nullptr) return -10;
    if ((s.x_half_extent = alloc_array_of<double>(w)) == nullptr) return -10;
    if ((s.y_half_extent = alloc_array_of<double>(w)) == nullptr) return -10;

    s.capacity = rays;
    s.wavelength_capacity = waves;
    s.lattice_unit = kLatticeUnit;
    for (int i = 0; i < kSineTableSize; ++i) {
        s.sine_table[i] = std::sin(i * std::numbers::pi / 180.0);
    }
    return 0;
}

int resize_spot_storage(std::int32_t count) {
    if (count < 1) return -10;
    SpotStore& s = g_store;
    const auto n = static_cast<std::size_t>(count);
    if (!grow_array(s.rays, n)) return -10;
    // The rays beyond the new count are gone; the capacity follows each step so that it never
    // claims more than every per-ray array holds.
    if (count < s.capacity) s.capacity = count;
    if (s.ray_count > count) {
        // The rays cut off belonged to the diagram: what is left is no diagram at all.
        s.ray_count = 0;
        for (int w = 0; w < s.wavelength_capacity; ++w) s.wave_ray_counts[w] = 0;
        clear_state_flag(kFlagSpotDiagramCurrent);
    }
    if (!grow_array(s.sort_index, n + 1)) return -10;
    if (!grow_array(s.path_to_last_surface, n)) return -10;
    if (!grow_array(s.last_segment, n)) return -10;
    if (!grow_array(s.image_z, n)) return -10;
    s.capacity = count;
    return 0;
}

void free_spot_storage() {
    SpotStore& s = g_store;
    mem_free(s.rays);
    mem_free(s.sort_index);
    mem_free(s.path_to_last_surface);
    mem_free(s.last_segment);
    mem_free(s.image_z);
    mem_free(s.sine_table);
    mem_free(s.wave_ray_counts);
    mem_free(s.reference_fit_sums);
    mem_free(s.airy_radius);
    free_array3(reinterpret_cast<void***>(s.reference_normal));
    mem_free(s.x_cutoff);
    mem_free(s.y_cutoff);
    mem_free(s.x_half_extent);
    mem_free(s.y_half_extent);
    s = SpotStore{};
}

namespace {

template <typename T>
std::vector<T> copied(const T* from, std::int32_t count) {
    return from != nullptr && count > 0 ? std::vector<T>(from, from + count) : std::vector<T>{};
}

template <typename T>
void put_back(const std::vector<T>& from, T* to) {
    if (to != nullptr) std::copy(from.begin(), from.end(), to);
}

}  // namespace

SpotDiagramCopy kept_spot_diagram() {
    SpotDiagramCopy c;
    c.current = test_state_flag(kFlagSpotDiagramCurrent) != 0;
    if (!c.current) return c;
    const SpotStore& s = g_store;
    c.derived_a = test_state_flag(kFlagSpotDerivedA) != 0;
    c.derived_b = test_state_flag(kFlagSpotDerivedB) != 0;
    c.mtf = mtf_current() != 0;
    c.words = s;
    const std::int32_t n = s.ray_count, w = s.wavelength_capacity;
    c.rays = copied(s.rays, n);
    c.path_to_last_surface = copied(s.path_to_last_surface, n);
    c.last_segment = copied(s.last_segment, n);
    c.image_z = copied(s.image_z, n);
    c.sort_index = copied(s.sort_index, n + 1);
    c.wave_ray_counts = copied(s.wave_ray_counts, w);
    c.airy_radius = copied(s.airy_radius, w);
    c.x_cutoff = copied(s.x_cutoff, w);
    c.y_cutoff = copied(s.y_cutoff, w);
    c.x_half_extent = copied(s.x_half_extent, w);
    c.y_half_extent = copied(s.y_half_extent, w);
    c.reference_fit_sums = copied(s.reference_fit_sums, w * kReferenceFitSumCount);
    for (std::int32_t k = 0; k < w && s.reference_normal != nullptr; ++k) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) c.reference_normal.push_back(s.reference_normal[k][i][j]);
        }
    }
    c.stats = spot_stats();
    return c;
}

bool restore_spot_diagram(const SpotDiagramCopy& c) {
    SpotStore& s = g_store;
    const auto clear = [] {
        clear_state_flag(kFlagSpotDiagramCurrent);
        clear_state_flag(kFlagSpotDerivedA);
        clear_state_flag(kFlagSpotDerivedB);
    };
    if (!c.current) {
        clear();
        return true;
    }
    if (s.capacity < c.words.ray_count || s.wavelength_capacity != c.words.wavelength_capacity) {
        clear();
        return false;
    }
    put_back(c.rays, s.rays);
    put_back(c.path_to_last_surface, s.path_to_last_surface);
    put_back(c.last_segment, s.last_segment);
    put_back(c.image_z, s.image_z);
    put_back(c.sort_index, s.sort_index);
    put_back(c.wave_ray_counts, s.wave_ray_counts);
    put_back(c.airy_radius, s.airy_radius);
    put_back(c.x_cutoff, s.x_cutoff);
    put_back(c.y_cutoff, s.y_cutoff);
    put_back(c.x_half_extent, s.x_half_extent);
    put_back(c.y_half_extent, s.y_half_extent);
    put_back(c.reference_fit_sums, s.reference_fit_sums);
    std::size_t at = 0;
    for (std::int32_t k = 0; k < s.wavelength_capacity && s.reference_normal != nullptr; ++k) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4 && at < c.reference_normal.size(); ++j) {
                s.reference_normal[k][i][j] = c.reference_normal[at++];
            }
        }
    }
    const SpotStore& w = c.words;
    s.ray_count = w.ray_count;
    s.divisions = w.divisions;
    s.grid_weight = w.grid_weight;
    s.y_apodisation = w.y_apodisation;
    s.x_apodisation = w.x_apodisation;
    s.reference_pv = w.reference_pv;
    s.reference_rms = w.reference_rms;
    s.reference_wavelength = w.reference_wavelength;
    s.half_pupil = w.half_pupil;
    s.apodisation_on = w.apodisation_on;
    s.polychromatic = w.polychromatic;
    s.pupil_gap = w.pupil_gap;
    spot_stats() = c.stats;
    mtf_current() = c.mtf ? 1 : 0;
    set_state_flag(kFlagSpotDiagramCurrent);
    if (c.derived_a) {
        set_state_flag(kFlagSpotDerivedA);
    } else {
        clear_state_flag(kFlagSpotDerivedA);
    }
    if (c.derived_b) {
        set_state_flag(kFlagSpotDerivedB);
    } else {
        clear_state_flag(kFlagSpotDerivedB);
    }
    return true;
}

namespace {

// The lens as its file would hold it: what a tool that changed the lens for its run must give
// back for the rays traced before it to hold.
std::string lens_as_written() {
    int failure = 0;
    return lens_file_text(nullptr, nullptr, &failure);
}

}  // namespace

TracedState::TracedState()
    : field_(kept_field_point()),
      spot_(kept_spot_diagram()),
      passes_(lens_setup_passes()),
      replacements_(lens_flags().replacements),
      aims_(reference_rays_aimed()),
      diagrams_(spot_diagrams_made()) {
    // What was traced through a block's lens before its set-up holds for no lens: the field
    // point alone is kept.
    if (lens_flags().awaiting_setup != 0) {
        field_.current = false;
        spot_ = SpotDiagramCopy{};
    }
    // With nothing current there is nothing whose lens would have to be the same: the field point
    // alone comes back either way.
    if (traced()) {
        lens_ = lens_as_written();
        lens_alike_ = lens_text_traced_alike(lens_);
    }
}

bool TracedState::lens_unchanged() const {
    if (lens_flags().replacements != replacements_) return false;
    // Not every change runs a set-up (the spot-diagram settings are the lens's too): what was
    // traced is compared by the lens its file would hold.
    if (traced()) {
        const std::string now = lens_as_written();
        if (now == lens_) return true;
        // A sheet's record as its opening made it, nothing optical in it yet, is no other lens
        // for what was traced: through it, or through the lens it was opened on.
        const std::string now_alike = lens_text_traced_alike(now);
        if (!lens_alike_.empty() && (lens_alike_ == now || lens_alike_ == now_alike)) return true;
        return !now_alike.empty() && now_alike == lens_;
    }
    return lens_setup_passes() == passes_;
}

bool TracedState::restore() const {
    if (lens_flags().replacements != replacements_) return false;
    if (lens_unchanged()) {
        restore_field_point(field_);
        restore_spot_diagram(spot_);
        return true;
    }
    // The lens is another: what its change made stale stays stale, and what has been traced
    // through it since (a tool's own rays) gives way to the field point alone, aimed afresh when
    // next asked for.
    if (traced_since()) {
        object_point() = field_.point;
        clear_state_flag(kFlagReferenceRayCurrent);
        restore_spot_diagram(SpotDiagramCopy{});
    }
    return false;
}

bool TracedState::traced_since() const {
    return reference_rays_aimed() != aims_ || spot_diagrams_made() != diagrams_;
}

namespace {
// The arrays are allocated once at start for the largest diagram the settings allow and stay for
// the next session; what a diagram left in them is forgotten.
void reset_spot_store() {
    SpotStore& s = g_store;
    SpotStore kept;
    kept.rays = s.rays;
    kept.path_to_last_surface = s.path_to_last_surface;
    kept.last_segment = s.last_segment;
    kept.image_z = s.image_z;
    kept.sort_index = s.sort_index;
    kept.wave_ray_counts = s.wave_ray_counts;
    kept.airy_radius = s.airy_radius;
    kept.x_cutoff = s.x_cutoff;
    kept.y_cutoff = s.y_cutoff;
    kept.x_half_extent = s.x_half_extent;
    kept.y_half_extent = s.y_half_extent;
    kept.reference_fit_sums = s.reference_fit_sums;
    kept.reference_normal = s.reference_normal;
    kept.sine_table = s.sine_table;
    kept.lattice_unit = s.lattice_unit;
    kept.capacity = s.capacity;
    kept.wavelength_capacity = s.wavelength_capacity;
    if (kept.wave_ray_counts != nullptr) {
        for (int w = 0; w < kept.wavelength_capacity; ++w) kept.wave_ray_counts[w] = 0;
    }
    s = kept;
}
const platform::StateReset spot_store_state_reset{"evaluation/spot_store", reset_spot_store,
                                                  platform::ResetLayer::feature};
}  // namespace
