// The spot-diagram store: the rays of the current spot diagram and the per-ray and
// per-wavelength work arrays of every evaluation that reads it. Allocated once at start-up
// from Max_spd_rays (setting 10) and Max_wavelengths (setting 9); the per-ray arrays are
// reallocated when Max_spd_rays changes during the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evaluation/spot_statistics.h"
#include "trace/object_point.h"

// One stored ray, fields in the order the evaluations rely on.
struct SpotRay {
    double dx = 0;   // x intercept relative to the reference ray
    double dy = 0;   // y intercept relative to the reference ray
    double tx = 0;   // change of dx per unit focus shift
    double ty = 0;   // change of dy per unit focus shift
    double opd = 0;  // optical path difference at the reference sphere
    double nx = 0;   // pupil triple of the reference-sphere fit
    double ny = 0;
    double nz = 0;
    double amplitude = 0;  // relative field amplitude; its square is the ray's weight
    double px = 0;         // point on the reference sphere
    double py = 0;
    double pz = 0;
    double apod = 0;        // apodisation factor
    std::int32_t col = 0;   // pupil lattice column
    std::int32_t row = 0;   // pupil lattice row
    std::int32_t wave = 0;  // wavelength index, 0-based
};

inline constexpr int kReferenceFitSumCount = 14;
inline constexpr int kSineTableSize = 452;  // sin of the whole degrees 0..451
inline constexpr double kLatticeUnit = 1.0 / 16200.0;
// The fewest aperture divisions: the lattice's half step (1 / (kLatticeUnit divisions)) and the
// grid's corners must fit its 32-bit integers many times over.
inline constexpr double kLeastDivisions = 1e-4;

struct SpotStore {
    SpotRay* rays = nullptr;  // [capacity]
    std::int32_t ray_count = 0;
    double* path_to_last_surface = nullptr;   // [capacity]
    double* last_segment = nullptr;           // [capacity]
    double* image_z = nullptr;                // [capacity]
    std::int32_t* sort_index = nullptr;       // [capacity + 1]
    std::int32_t* wave_ray_counts = nullptr;  // [wavelength capacity]
    double* airy_radius = nullptr;            // [wavelength capacity]
    double* x_cutoff = nullptr;               // [wavelength capacity]
    double* y_cutoff = nullptr;
    double* x_half_extent = nullptr;
    double* y_half_extent = nullptr;
    double* reference_fit_sums = nullptr;  // [wavelength capacity][14]
    double*** reference_normal = nullptr;  // [wavelength capacity][3][4]
    double* sine_table = nullptr;          // [452]
    double lattice_unit = 0;
    double divisions = 0;
    double grid_weight = 0;
    double y_apodisation = 0;
    double x_apodisation = 0;
    double reference_pv = 0;
    double reference_rms = 0;
    std::int32_t reference_wavelength = 0;
    std::uint8_t half_pupil = 0;
    std::uint8_t apodisation_on = 0;
    std::uint8_t polychromatic = 0;
    std::uint8_t pupil_gap = 0;

    std::int32_t capacity = 0;             // rays the per-ray arrays hold
    std::int32_t wavelength_capacity = 0;  // wavelengths the per-wavelength arrays hold
};

SpotStore& spot_store();

// The store's ray count when Max_spd_rays gives none it can have.
inline constexpr std::int32_t kDefaultSpotRays = 10000;

// Allocates the store for Max_spd_rays rays (a count below 1 is first set to 10000) and
// Max_wavelengths wavelengths, fills the sine table; 0 or -10 at the first failed allocation
// (or the result of setting the count, when that failed). Called once at start-up.
int alloc_spot_storage();
// Reallocates, keeping contents, the rays to count records, the sort index to count + 1 and
// the three per-ray work arrays to count doubles. Each array is replaced only when its
// reallocation succeeded; -10 at the first failure (and for a count below 1), 0 otherwise.
// Per-wavelength arrays are not touched.
int resize_spot_storage(std::int32_t count);
// Frees every array (end of the program; tests).
void free_spot_storage();

// A copy of the spot diagram: the stored rays with their per-ray work, the per-wavelength
// results, the set-up words and the statistics, and whether the diagram and what was derived
// from it are current. Empty when no diagram was current.
struct SpotDiagramCopy {
    bool current = false;
    bool derived_a = false, derived_b = false, mtf = false;
    SpotStore words;  // the store's scalar words; its pointers are not the copy's
    std::vector<SpotRay> rays;
    std::vector<double> path_to_last_surface, last_segment, image_z;
    std::vector<std::int32_t> sort_index, wave_ray_counts;
    std::vector<double> airy_radius, x_cutoff, y_cutoff, x_half_extent, y_half_extent;
    std::vector<double> reference_fit_sums, reference_normal;
    SpotStats stats{};
};
SpotDiagramCopy kept_spot_diagram();
// Puts the copy back into the store and its flags back as they were (a copy of no current
// diagram leaves the store and clears them). false, with the flags cleared, when the store no
// longer holds as many rays or wavelengths as the copy.
bool restore_spot_diagram(const SpotDiagramCopy& copy);

// What the user's analyses have traced: the stored field point with its reference ray, and the
// spot diagram. Kept by a tool that aims rays at fields or wavelengths of its own or makes spot
// diagrams of its own (a report page, a plot of other fields or wavelengths), and by every
// command level for its whole life (evaluation/level_traces.h), and put back at its end, so
// that the next analysis reads them as it would have without the tool.
class TracedState {
public:
    TracedState();
    // Puts back what was kept when the lens is the one it was kept with (lens_unchanged); else
    // false, and when a reference ray was aimed or a diagram made since (through the lens as it
    // now is), the field point alone, with neither a ray nor a diagram current. Another lens
    // read meanwhile keeps its own field point: nothing is put back.
    bool restore() const;
    // A reference ray has been aimed or a spot diagram made since it was kept.
    bool traced_since() const;
    // The lens reads as it did when it was kept (a tool that changed it for its run put it
    // back), or differs from it by a record an open sheet's opening made that traces alike, and
    // no other lens has been read since.
    bool lens_unchanged() const;
    // A reference ray, a spot diagram was current when it was kept.
    bool ray_current() const { return field_.current; }
    bool spot_current() const { return spot_.current; }
    bool traced() const { return ray_current() || spot_current(); }
    const ObjectPoint& field_point() const { return field_.point; }

private:
    AimedFieldPoint field_;
    SpotDiagramCopy spot_;
    std::int64_t passes_;
    std::int64_t replacements_;
    std::int64_t aims_;
    std::int64_t diagrams_;
    // The lens as its file would hold it, when something traced through it was kept.
    std::string lens_;
    // The lens an open sheet was opened on, where lens_ is as that sheet showed it with a record
    // that traces alike (lens_text_traced_alike); else empty.
    std::string lens_alike_;
};

// A tool's run, with what was traced before it put back at its end.
class TracedStateScope {
public:
    TracedStateScope() = default;
    ~TracedStateScope() { kept_.restore(); }
    TracedStateScope(const TracedStateScope&) = delete;
    TracedStateScope& operator=(const TracedStateScope&) = delete;

private:
    TracedState kept_;
};
