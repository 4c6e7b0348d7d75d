#include "lens/surface_setters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lens/glass_cache.h"
#include "lens/glass_lookup.h"
#include "lens/lens_data.h"
#include "lens/lens_value_ranges.h"
#include "lens/surface_groups.h"
#include "lens/surface_materials.h"
#include "lens/surface_pickups.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/state_flags.h"

namespace {

MediumEntrySource g_medium_source = {nullptr, nullptr};

constexpr int kPromptAbbeNumber = 763;
constexpr int kPromptAbbeTwoWavelengths = 764;
// The switch, the name and the 24 values of a GLA line: a value is read only from a cell the
// command filled.
constexpr int kMediumArgumentCells = 26;
constexpr int kLargestCoefficientOrder = 20;
// Counts are 16-bit words of the records; larger requests are refused, never wrapped.
constexpr int kMaxCoefficientCount = 32767;
constexpr int kNoAsphereForm = -100000;  // an asphere kind that has no stored form
// Two indices closer than this (relative) are one: a glass named again with the index it has.
constexpr double kSameIndex = 1e-12;
// A lens being entered has no object space yet: its numerical aperture is held to none.
constexpr double kIndexWhileEntered = 1e40;

int argument_value(int cell, double* value) {
    if (g_medium_source.argument == nullptr || cell >= kMediumArgumentCells) return 0;
    return g_medium_source.argument(cell, value);
}

int prompt_value(int param, double* value) {
    if (g_medium_source.prompt == nullptr) return kStopped;
    return g_medium_source.prompt(param, value);
}

bool is_curvature_pickup(const SurfaceRecord& s) {
    return s.curvature_kind == kCurvaturePickup || s.curvature_kind == kCurvaturePickupNegated;
}

bool is_thickness_pickup(int kind) {
    return kind == kThicknessPickup || kind == kThicknessPickupNegated ||
           kind == kThicknessLength || kind == kThicknessLengthNegated;
}

double catalog_glass_tce(const char* padded) {
    int cached = find_cached_glass(padded, CachedGlass::kCatalogue);
    if (cached >= 0) return glass_cache().entries[cached].tce;
    int catalog = 0;
    std::int32_t position = find_glass(padded, catalog);
    if (position < 0) return 0.0;
    GlassData glass = {};
    if (read_glass_data(position, catalog, glass) != 0) return 0.0;
    return glass.tce;
}

// The model-glass entry of this name: reused when there is one, else a new one at the end.
// Its index, wavelength and defining arrays are ready on success; -9998 or -353 otherwise.
int model_glass_entry(const char* padded, GlassData** out) {
    GlassCache& cache = glass_cache();
    if (cache.entries == nullptr) return set_error_msg(kMsgGlassCacheFull);
    int found = find_cached_glass(padded, CachedGlass::kModel);
    const auto capacity = static_cast<std::size_t>(max_wavelengths());
    auto* wavelengths = alloc_array_of<double>(capacity + 1);
    auto* indices = alloc_array_of<double>(capacity);
    if (wavelengths == nullptr || indices == nullptr) {
        mem_free(wavelengths);
        mem_free(indices);
        return kMsgNoSpecialDataMemory;
    }
    if (found < 0) {
        if (cache.count >= cache.capacity && grow_glass_cache() == 0) {
            mem_free(wavelengths);
            mem_free(indices);
            return set_error_msg(kMsgGlassCacheFull);
        }
        found = cache.count++;
        std::memcpy(cache.entries[found].name, padded, kGlassNameLength + 1);
    }
    GlassData& entry = cache.entries[found];
    mem_free(entry.model_wavelengths);
    mem_free(entry.model_indices);
    entry.model_wavelengths = wavelengths;
    entry.model_indices = indices;
    entry.dispersion_kind = kDispersionModelGlass;
    entry.model_stand_in = false;
    // A model glass has no temperature formula and no wavelength table. The slot may have held
    // a catalogue glass before the last new lens, whose formula would otherwise bend the first
    // indices computed at a temperature other than 20 degrees, and a lens typed would list
    // other indices than the same lens opened from its file.
    entry.thermal_kind = kThermalNone;
    entry.thermal_count = 0;
    std::fill(std::begin(entry.thermal), std::end(entry.thermal), 0.0);
    entry.table_flag = 0;
    entry.table_count = 0;
    entry.tce = 0.0;
    *out = &entry;
    return 0;
}

bool is_model_medium(int kind) {
    return kind == kMediumModelGlass || kind == kMediumModelIndexAbbe ||
           kind == kMediumModelGlassComputed || kind == kMediumModelIndexAbbeComputed;
}

// The first surface other than n that takes its indices from the model glass of this name, or
// -1.
int model_glass_holder(int n, const char* padded) {
    for (int k = 0; k <= lens_data().image_surface; ++k) {
        const SurfaceRecord& other = surface(k);
        if (k != n && is_model_medium(other.medium_kind) &&
            std::memcmp(other.medium_name, padded, kMediumNameLength) == 0) {
            return k;
        }
    }
    return -1;
}

bool model_glass_named_elsewhere(int n, const char* padded) {
    return model_glass_holder(n, padded) >= 0;
}

bool is_abbe_medium(int kind) {
    return kind == kMediumModelIndexAbbe || kind == kMediumModelIndexAbbeComputed;
}

// What a model glass is entered with, one slot per lens wavelength: the wavelength the value
// defines the glass at (0 where it defines nothing) and the value.
struct ModelGlassValues {
    std::vector<double> wavelengths;
    std::vector<double> values;
    bool abbe_given = false;  // a lens of one wavelength: the Abbe number given all the same
    double abbe = 0.0;
};

// The values of the running command's cells, asked for where a glass by index and Abbe number
// needs them. 0, or the result of a prompt that failed.
int entered_model_values(int kind, ModelGlassValues& out) {
    const LensData& l = lens_data();
    const int count = std::clamp(l.wavelength_count, 0, max_wavelengths());
    out.wavelengths.assign(static_cast<std::size_t>(count), 0.0);
    out.values.assign(static_cast<std::size_t>(count), 0.0);
    auto lens_wavelength = [&](int i) { return i < count ? l.wavelengths[i].wavelength : 0.0; };
    for (int i = 0; i < count; ++i) {
        double w = 0.0;
        double v = 0.0;
        double given = 0.0;
        const int cell = argument_value(i + 2, &given);
        if (cell != 0) {
            w = lens_wavelength(i);
            v = cell == 1 ? given : 1.0;
        } else if (i == 0 && kind == kMediumModelGlass) {
            w = lens_wavelength(0);
            v = 1.0;
        } else if (i == 0) {
            if (const int rc = prompt_value(kPromptModelIndex, &v); rc != 0) return rc;
            if (const int rc = refuse_unfit_model_index(v); rc != 0) return rc;
            w = lens_wavelength(0);
        } else if (i == 1 && kind == kMediumModelIndexAbbe) {
            const int param = count == 2 ? kPromptAbbeTwoWavelengths : kPromptAbbeNumber;
            if (const int rc = prompt_value(param, &v); rc != 0) return rc;
            w = lens_wavelength(1);
        } else if (i == 2 && kind == kMediumModelIndexAbbe) {
            w = lens_wavelength(2);
            v = 0.0;
        } else {
            v = kind == kMediumModelGlass ? 1.0 : 0.0;
        }
        out.wavelengths[static_cast<std::size_t>(i)] = w;
        out.values[static_cast<std::size_t>(i)] = v;
    }
    // A lens of one wavelength has no second index to hold the Abbe number, yet keeps the
    // number given, as its file writes it.
    if (kind == kMediumModelIndexAbbe && count == 1) {
        out.abbe_given = argument_value(3, &out.abbe) == 1;
    }
    return 0;
}

void store_model_values(GlassData& entry, int kind, const ModelGlassValues& in) {
    const std::size_t count = in.values.size();
    for (std::size_t i = 0; i < count; ++i) {
        entry.model_wavelengths[i] = in.wavelengths[i];
        entry.model_indices[i] = in.values[i];
        entry.index[i] = in.values[i];
    }
    entry.model_wavelengths[count] = 0.0;
    // The index and Abbe number as given: the indices derived from them replace the second
    // value, and the lens file writes the glass by these two again.
    if (kind == kMediumModelIndexAbbe) {
        entry.dispersion[0] = count > 0 ? in.values[0] : 0.0;
        entry.dispersion[1] = count > 1 ? in.values[1] : 0.0;
        if (in.abbe_given) entry.dispersion[1] = in.abbe;
    }
}

// The values entered name the model glass surface holder has: the same kind of glass, and
// where a value defines the glass, the index the glass has at that wavelength (before the
// correction for the air of the lens). A value written in a lens file is compared with the
// value that defines the glass there, exactly.
bool agrees_with_holder(int holder, const char* padded, int kind, const ModelGlassValues& in) {
    const int cached = find_cached_glass(padded, CachedGlass::kModel);
    if (cached < 0) return false;
    const GlassData& g = glass_cache().entries[cached];
    const bool abbe = kind == kMediumModelIndexAbbe;
    if (abbe != is_abbe_medium(surface(holder).medium_kind)) return false;
    const std::size_t count = in.values.size();
    if (abbe) {
        const double second = count > 1 ? in.values[1] : (in.abbe_given ? in.abbe : 0.0);
        return count > 0 && in.values[0] == g.dispersion[0] && second == g.dispersion[1];
    }
    if (g.model_wavelengths == nullptr || g.model_indices == nullptr) return false;
    std::size_t defined = 0;
    while (defined < count && g.model_wavelengths[defined] > kModelGlassCutoff) ++defined;
    const LensWavelengths lens = current_lens_wavelengths();
    std::vector<double> now(count, 0.0);
    const bool interpolated =
        model_glass_at_wavelengths(g, lens.wavelengths, static_cast<int>(count), now.data()) == 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (in.wavelengths[i] <= 0.0) continue;
        double held = now[i];
        if (i < defined && g.model_wavelengths[i] == in.wavelengths[i]) {
            held = g.model_indices[i];
        } else if (!interpolated) {
            return false;
        }
        if (std::fabs(held - in.values[i]) > kSameIndex * std::max(1.0, std::fabs(held))) {
            return false;
        }
    }
    return true;
}

// A name for a new model glass of surface n: GLASS<n>, then GLASS<n>A to GLASS<n>Z, skipping
// the names that other surfaces or the catalogues hold. False when all are taken.
bool free_model_glass_name(int n, char (&padded)[kGlassNameLength + 1]) {
    for (int suffix = 0; suffix <= 26; ++suffix) {
        std::string name = "GLASS" + std::to_string(n);
        if (suffix > 0) name += static_cast<char>('A' + suffix - 1);
        pad_glass_name(name.c_str(), padded);
        int catalog = 0;
        if (!model_glass_named_elsewhere(n, padded) &&
            find_cached_glass(padded, CachedGlass::kCatalogue) < 0 &&
            find_glass(padded, catalog) < 0) {
            return true;
        }
    }
    return false;
}

int asphere_count(SurfaceRecord& s, int kind, int order, int* sub_kind) {
    switch (kind) {
        case kAsphereEven:
        case kAsphereSeries:
            return order == 0 ? 6 : order / 2 + 1;
        case kAsphereOdd:
            return order < 3 ? 8 : order - 2;
        case kAsphereCone:
            s.curvature = s.conic = s.x_curvature = s.x_conic = 0.0;
            s.toric = 0;
            if (order == 0) return 1;
            return order < 3 ? 9 : order - 1;
        case kAsphereZernike:
            if (order < 0 || order > kLargestCoefficientOrder) {
                msg_box(kMsgTooManyCoefficients, kLargestCoefficientOrder);
                return kLargestCoefficientOrder + 1;
            }
            return order + 1;
        case kAsphereRadial:
            return order == 0 ? 11 : order + 1;
        case kAsphereBiconicPairs: {
            s.toric = 0;
            const int form = order / 1000;
            const int sub = order % 1000;
            *sub_kind = form;
            if (form == kAsphereEven) return 6;
            if (sub < 1) return 0;
            if (form == kAsphereSeries) return sub / 2 + 1;
            if (form == kAsphereOdd) return sub < 3 ? 8 : sub - 2;
            if (form == kAsphereZernike) return sub >= 21 ? 21 : sub + 1;
            if (form == kAsphereRadial) return sub + 1;
            return 0;
        }
        default:
            return kNoAsphereForm;
    }
}

}  // namespace

bool is_glass_medium(int kind) {
    return is_model_medium(kind) || kind == kMediumGlass || kind == kMediumGlassFixed;
}

void set_medium_entry_source(const MediumEntrySource* source) {
    g_medium_source = source != nullptr ? *source : MediumEntrySource{nullptr, nullptr};
}

int set_curvature_data(int n, std::uint8_t kind, std::int16_t source, double solve_value,
                       double curvature) {
    const bool stored =
        kind == kCurvaturePlain || kind == kCurvatureFixed || kind == kCurvatureFixedRtf;
    if (n == 0 && !stored) {
        return kind == kCurvaturePickup || kind == kCurvaturePickupNegated
                   ? set_error_msg(kMsgPickupOnObject)
                   : set_error_msg(kMsgSolveOnObject, n);
    }
    if (stored) {
        if (const int rc = refuse_curvature(curvature); rc != 0) return rc;
    }
    if (kind != kCurvaturePlain) {
        if (const int rc = refuse_unkept_lens_value(solve_value); rc != 0) return rc;
    }
    SurfaceRecord& s = surface(n);
    s.curvature_kind = kind;
    s.curvature_source = source;
    if (stored) s.curvature = curvature;
    if (kind != kCurvaturePlain) s.curvature_solve_value = solve_value;
    return 0;
}

int set_thickness_data(int n, std::uint8_t kind, std::int16_t source1, std::int16_t source2,
                       double value1, double value2, double thickness) {
    const bool stored = kind == kThicknessPlain || kind == kThicknessFixed;
    if (n == 0 && !stored) {
        return is_thickness_pickup(kind) ? set_error_msg(kMsgPickupOnObject)
                                         : set_error_msg(kMsgSolveOnObject, n);
    }
    if (stored) {
        if (const int rc = refuse_unkept_lens_value(thickness); rc != 0) return rc;
    }
    if (kind != kThicknessPlain) {
        if (const int rc = refuse_unkept_lens_value(value1); rc != 0) return rc;
    }
    if (kind == kThicknessEdge) {
        if (const int rc = refuse_unkept_lens_value(value2); rc != 0) return rc;
    }
    SurfaceRecord& s = surface(n);
    s.thickness_kind = kind;
    s.thickness_source = source1;
    s.thickness_source2 = source2;
    if (stored) s.thickness = thickness;
    if (kind != kThicknessPlain) s.thickness_solve_value = value1;
    if (kind == kThicknessEdge) s.thickness_solve_value2 = value2;
    return 0;
}

int refuse_own_tce(int n) {
    if (n < 0 || n > surface_limit()) return 0;
    const SurfaceRecord& s = surface(n);
    if (s.medium_kind != kMediumPickup) return 0;
    return set_error_msg(kMsgTceOfGlassPickup, n, static_cast<int>(s.medium_source));
}

int set_medium_tce(int n, double tce) {
    if (const int rc = refuse_own_tce(n); rc != 0) return rc;
    surface(n).medium_tce = tce;
    // The surfaces that pick up this one's glass take the new value at the next set-up.
    lens_flags().materials_changed = 1;
    return 0;
}

int set_conic_constant(int n, double conic) {
    if (const int rc = refuse_unkept_lens_value(conic); rc != 0) return rc;
    // A pickup takes over the source's conic as well, so a conic of its own ends the pickup.
    if (is_curvature_pickup(surface(n))) end_curvature_pickup(n);
    surface(n).conic = conic;
    return 0;
}

int set_aperture_data(int n, std::uint8_t kind, std::int16_t source, double radius) {
    if (n == 0 && kind == kAperturePickup) return set_error_msg(kMsgPickupOnObject);
    if (const int rc = refuse_unkept_lens_value(radius); rc != 0) return rc;
    SurfaceRecord& s = surface(n);
    // An aperture fixed at 0 lets no ray through and reads back from its file as the aperture
    // the set-up computes, which AP 0 typed gives: it is that one on every way in.
    if (radius == 0.0 && (kind == kApertureFixedValue || kind == kApertureFixedByGroup)) {
        kind = kApertureComputed;
    }
    // The object surface's aperture is the object height the field sets: it stays of the kind
    // every lens gives it, which its file gives back.
    if (n == 0 && kind == kApertureComputed) kind = kApertureFixedValue;
    s.aperture_kind = kind;
    s.aperture_source = source;
    s.aperture_radius = std::fabs(radius);
    return 0;
}

int set_entrance_beam_radius(double radius) {
    if (const int rc = refuse_beam_radius(radius); rc != 0) return rc;
    LensData& l = lens_data();
    l.entrance_beam_radius = radius;
    l.aperture_is_na = 0;
    return 0;
}

int set_object_numerical_aperture(double aperture, double object_index) {
    if (const int rc = refuse_numerical_aperture(aperture, object_index); rc != 0) return rc;
    LensData& l = lens_data();
    l.object_na = aperture;
    l.aperture_is_na = 1;
    return 0;
}

double numerical_aperture_index_limit() {
    const SurfaceRecord& object = surface(0);
    if (object.index != nullptr) return object.index[0];
    return test_state_flag(kFlagLensEntryInProgress) != 0 ? kIndexWhileEntered : 1.0;
}

int set_object_height(double height) {
    if (const int rc = refuse_object_height(height); rc != 0) return rc;
    LensData& l = lens_data();
    l.object_height = height;
    l.field_is_angle = 0;
    return 0;
}

int set_field_angle_degrees(double degrees, bool* on_axis) {
    if (const int rc = refuse_field_angle(degrees); rc != 0) return rc;
    LensData& l = lens_data();
    l.field_angle = field_angle_held(degrees, on_axis);
    l.field_is_angle = 1;
    return 0;
}

int set_surface_medium(int n, int kind, const char* name, std::int16_t source) {
    SurfaceRecord& s = surface(n);
    int variable = 0;
    if (test_state_flag(kFlagSingleCommandUpdate) == 0 && find_glass_variable(n, &variable)) {
        return set_error_msg(kMsgGlassIsVariable, n);
    }
    // Air is named by how its name begins, and there is one air: "AIRX" kept as typed would
    // be looked up as a glass by the set-up, and the file would give back "AIR".
    const bool air = kind == kMediumAir || kind == kMediumAirFixed;
    char padded[kGlassNameLength + 1];
    pad_glass_name(air ? "AIR" : name != nullptr ? name : "", padded);
    for (int i = 0; i < kMediumNameLength; ++i) {
        padded[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(padded[i])));
    }
    const bool model = kind == kMediumModelGlass || kind == kMediumModelIndexAbbe;
    ModelGlassValues values;
    bool shared = false;
    if (model) {
        // Everything is asked and checked before the surface changes: a refusal leaves it as
        // it was.
        if (const int rc = entered_model_values(kind, values); rc != 0) return rc;
        const int holder = model_glass_holder(n, padded);
        if (holder >= 0) {
            if (!agrees_with_holder(holder, padded, kind, values)) {
                return set_error_msg(kMsgModelGlassNameTaken, holder,
                                     shown_glass_name(padded).c_str());
            }
            shared = true;
        }
    }
    GlassData* entry = nullptr;
    if (model && !shared) {
        if (const int rc = model_glass_entry(padded, &entry); rc != 0) return rc;
        store_model_values(*entry, kind, values);
    }
    std::memcpy(s.medium_name, padded, kMediumNameLength + 1);
    s.medium_kind = static_cast<std::uint8_t>(kind);
    s.medium_source = source;
    lens_flags().materials_changed = 1;

    switch (kind) {
        case kMediumAir:
        case kMediumAirFixed:
            s.medium_tce = n == 0 ? 0.0 : kAirTce;
            break;
        case kMediumGlass:
        case kMediumGlassFixed:
            s.medium_tce = catalog_glass_tce(s.medium_name);
            break;
        case kMediumMirror:
            s.medium_tce = n > 0 ? surface(n - 1).medium_tce : 0.0;
            break;
        case kMediumPickup:
            s.medium_tce = source >= 0 && source <= lens_data().image_surface
                               ? surface(source).medium_tce
                               : 0.0;
            break;
        default:
            s.medium_tce = 0.0;
            break;
    }
    return 0;
}

int alloc_asphere_record(int n, int kind, int order) {
    SurfaceRecord& s = surface(n);
    int sub_kind = 0;
    const int count = asphere_count(s, kind, order, &sub_kind);
    if (count == kNoAsphereForm) {
        mem_free(s.asphere);
        s.asphere = nullptr;
        return 0;
    }
    if (count > kMaxCoefficientCount)
        return set_error_msg(kMsgTooManyCoefficients, kMaxCoefficientCount);
    const int n_entries = count < 0 ? 0 : count;
    AsphereRecord* old = s.asphere;
    AsphereRecord* record = alloc_coefficients<AsphereRecord>(n_entries);
    if (old != nullptr && old->kind == kind) {
        if (record == nullptr) return kMsgOutOfMemory;
        const int keep = old->entered_count < n_entries ? old->entered_count : n_entries;
        for (int i = 0; i < keep; ++i) record->entered[i] = old->entered[i];
    } else if (record == nullptr) {
        // The old record of another kind would be replaced anyway; without memory it goes.
        mem_free(old);
        s.asphere = nullptr;
        return set_error_msg(kMsgNoSpecialDataMemory);
    }
    record->sub_kind = static_cast<std::uint16_t>(kind == kAsphereBiconicPairs ? sub_kind : 0);
    record->kind = static_cast<std::uint8_t>(kind);
    record->changed = 1;
    mem_free(old);
    s.asphere = record;
    lens_flags().bounds_stale = 1;
    return 0;
}

int model_glass_shared(int n, int first, const std::vector<double>& values, bool* agrees) {
    *agrees = true;
    const SurfaceRecord& s = surface(n);
    if (!is_model_medium(s.medium_kind)) return -1;
    const int holder = model_glass_holder(n, s.medium_name);
    if (holder < 0) return -1;
    const LensData& l = lens_data();
    const int count = std::clamp(l.wavelength_count, 0, max_wavelengths());
    ModelGlassValues in;
    in.wavelengths.assign(static_cast<std::size_t>(count), 0.0);
    in.values.assign(static_cast<std::size_t>(count), 0.0);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const int w = first + static_cast<int>(k);
        if (w < 0 || w >= count) {
            *agrees = false;
            return holder;
        }
        in.wavelengths[static_cast<std::size_t>(w)] = l.wavelengths[w].wavelength;
        in.values[static_cast<std::size_t>(w)] = values[k];
    }
    *agrees = agrees_with_holder(holder, s.medium_name, s.medium_kind, in);
    return holder;
}

int make_model_glass_own(int n) {
    SurfaceRecord& s = surface(n);
    int variable = 0;
    if (find_glass_variable(n, &variable)) return set_error_msg(kMsgGlassIsVariable, n);
    const LensData& l = lens_data();
    const int count = std::clamp(l.wavelength_count, 0, max_wavelengths());
    std::vector<double> values(static_cast<std::size_t>(count), 1.0);
    for (int w = 0; w < count && s.index != nullptr; ++w) values[w] = s.index[w];

    const bool own =
        is_model_medium(s.medium_kind) && !model_glass_named_elsewhere(n, s.medium_name);
    if (own && (s.medium_kind == kMediumModelGlass || s.medium_kind == kMediumModelGlassComputed)) {
        // Already defined at the lens wavelengths: a store needs nothing more.
        const int cached = find_cached_glass(s.medium_name, CachedGlass::kModel);
        const GlassData* g = cached >= 0 ? &glass_cache().entries[cached] : nullptr;
        bool defined_here = g != nullptr && g->model_wavelengths != nullptr &&
                            g->model_indices != nullptr && g->index == s.index &&
                            (count == max_wavelengths() || g->model_wavelengths[count] <= 0.0);
        for (int w = 0; w < count && defined_here; ++w) {
            defined_here = g->model_wavelengths[w] == l.wavelengths[w].wavelength;
        }
        if (defined_here) return 0;
    }
    char padded[kGlassNameLength + 1];
    if (own) {
        std::memcpy(padded, s.medium_name, kGlassNameLength);
        padded[kGlassNameLength] = '\0';
    } else if (!free_model_glass_name(n, padded)) {
        return set_error_msg(kMsgGlassCacheFull);
    }
    GlassData* entry = nullptr;
    if (const int rc = model_glass_entry(padded, &entry); rc != 0) return rc;
    for (int w = 0; w < count; ++w) {
        entry->model_wavelengths[w] = l.wavelengths[w].wavelength;
        entry->model_indices[w] = values[w];
        entry->index[w] = values[w];
    }
    entry->model_wavelengths[count] = 0.0;
    entry->thermal_kind = kThermalNone;
    entry->table_flag = 0;
    std::memcpy(s.medium_name, padded, kMediumNameLength + 1);
    s.medium_kind = kMediumModelGlass;
    s.medium_source = 0;
    s.index = entry->index;
    s.medium_work[kMediumDefiningValues] = entry->model_indices;
    s.medium_work[kMediumTableValues] = nullptr;
    lens_flags().materials_changed = 1;
    return 0;
}

int set_polynomial_asphere_term(int n, int order, double value) {
    if (const int rc = refuse_unkept_lens_value(value); rc != 0) return rc;
    SurfaceRecord& s = surface(n);
    // No asphere stands beside a spline profile, on whatever way the term comes (an import's
    // asphere after its native SPL line): the file saved would not open again with both.
    if (s.spline != nullptr) return set_error_msg(kMsgAsphereBesideSpline, n);
    if (is_curvature_pickup(s)) end_curvature_pickup(n);
    if (s.asphere == nullptr ||
        (s.asphere->kind != kAsphereEven && s.asphere->kind != kAsphereBiconicPairs)) {
        if (const int rc = alloc_asphere_record(n, kAsphereEven, 0); rc != 0) return rc;
    }
    AsphereRecord& a = *s.asphere;
    // The terms r^4 to r^10 stand in entries 2 to 5.
    const int entry = order >= 4 && order <= 10 && order % 2 == 0 ? order / 2 : -1;
    if (entry >= 0 && entry < a.entered_count) a.entered[entry] = value;
    a.changed = 1;
    return 0;
}

int alloc_diffractive_record(int n, int kind, int order) {
    if (n < 1) return 0;
    SurfaceRecord& s = surface(n);
    int count = 0;
    int stored_kind = kind;
    switch (kind) {
        case kDiffractiveRadial:
            count = order == 0 ? 6 : order / 2 + 1;
            break;
        case kDiffractiveRadialOdd:
            count = order == 0 ? 11 : order + 1;
            break;
        case kDiffractiveZernike:
            if (order < 0 || order > kLargestCoefficientOrder) {
                msg_box(kMsgTooManyCoefficients, kLargestCoefficientOrder);
                count = kLargestCoefficientOrder + 1;
            } else {
                count = order + 1;
            }
            break;
        default:
            count = 0;
            stored_kind = kDiffractiveRadial;
            break;
    }
    if (count < 0) count = 0;
    if (count > kMaxCoefficientCount)
        return set_error_msg(kMsgTooManyCoefficients, kMaxCoefficientCount);
    DiffractiveRecord* old = s.diffractive;
    DiffractiveRecord* record = alloc_coefficients<DiffractiveRecord>(count);
    if (old != nullptr && old->kind == stored_kind) {
        if (record == nullptr) return kMsgOutOfMemory;
        record->pickup_source = old->pickup_source;
        record->zernike_switch = old->zernike_switch;
        std::memcpy(record->kind_text, old->kind_text, sizeof record->kind_text);
        record->design_wavelength = old->design_wavelength;
        const int keep = old->entered_count < count ? old->entered_count : count;
        for (int i = 0; i < keep; ++i) record->entered[i] = old->entered[i];
    } else {
        if (record == nullptr) {
            mem_free(old);
            s.diffractive = nullptr;
            return set_error_msg(kMsgNoSpecialDataMemory);
        }
        record->design_wavelength = lens_data().wavelengths[0].wavelength;
        s.diffraction_order = 1;
        s.diffraction_word = 1;
    }
    record->kind = static_cast<std::uint8_t>(stored_kind);
    record->changed = 1;
    mem_free(old);
    s.diffractive = record;
    lens_flags().bounds_stale = 1;
    return 0;
}

int set_toric_curvature(int n, double x_curvature) {
    if (const int rc = refuse_unkept_lens_value(x_curvature); rc != 0) return rc;
    SurfaceRecord& s = surface(n);
    if (is_curvature_pickup(s)) end_curvature_pickup(n);
    s.x_curvature = x_curvature;
    s.toric = s.asphere != nullptr && s.asphere->kind == kAsphereBiconic ? 0 : 1;
    return 0;
}

void remove_toric(int n) {
    SurfaceRecord& s = surface(n);
    if (is_curvature_pickup(s)) end_curvature_pickup(n);
    s.x_curvature = 0.0;
    s.x_conic = 0.0;
    s.toric = 0;
}

void bind_index_abbe_glass(GlassData& glass) {
    const LensData& l = lens_data();
    double* bound = glass.model_wavelengths;
    if (bound == nullptr) return;
    const int binding = std::min(std::min(l.wavelength_count, max_wavelengths()), 3);
    if (glass.model_indices == nullptr || glass.dispersion[0] == 0.0) {
        for (int w = 0; w < binding; ++w) {
            if (bound[w] != 0.0) bound[w] = l.wavelengths[w].wavelength;
        }
        return;
    }
    // Three values given as they stand (the third other than 0) are the glass's indices at
    // their places, derived from nothing: new wavelengths move them with their places, as its
    // GLA MOD line binds them.
    const bool as_given = binding == 3 && bound[1] > 0.0 && bound[2] > 0.0 &&
                          glass.model_indices[1] == glass.dispersion[1] &&
                          glass.model_indices[2] != 0.0;
    for (int w = 0; w < binding; ++w) bound[w] = l.wavelengths[w].wavelength;
    lens_flags().materials_changed = 1;
    if (as_given) return;
    if (binding >= 0 && binding < 3) bound[binding] = 0.0;
    glass.model_indices[0] = glass.dispersion[0];
    if (binding > 1) glass.model_indices[1] = glass.dispersion[1];
    if (binding > 2) glass.model_indices[2] = 0.0;
}
