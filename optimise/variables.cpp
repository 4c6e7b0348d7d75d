/*
 * Keeps the optimiser's table of variables, each naming a surface, a configuration, a type and
 * sometimes an item, and reads or writes the lens value it stands for through a pointer resolved
 * from those four. define_variable checks and inserts or replaces entries, and sort_variables then
 * rebuilds a linked order by configuration and surface through sorted_head and each entry's next
 * field. Values go through variable_address, except index and dispersion, which remap the model
 * glass's defining indices; setters raise the change flag of the record they touch. Derivative
 * increments come from the global setting or are estimated from a variable's kind, the beam or
 * aperture radius and the first wavelength. install_optimise_links registers hooks that keep the
 * table in step with surface insertion, deletion, reversal, image changes and lens file writing.
 */
#include "optimise/variables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lens/glass_cache.h"
#include "lens/glass_lookup.h"
#include "lens/lens_data.h"
#include "lens/lens_file_format.h"
#include "lens/lens_reader.h"
#include "lens/optimise_links.h"
#include "lens/refractive_index.h"
#include "lens/surface_materials.h"
#include "optimise/operands.h"
#include "optimise/tolerance_results.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/settings.h"
#include "runtime/text_output.h"
#include "trace/lens_setup.h"

namespace {

// The step derivative_step takes when no increment is set and the value lies within 1e-6 of zero.
constexpr double kSmallestStep = 1e-9;
// Otherwise the step is this fraction of the value's size: a value of 25 gives 0.025.
constexpr double kRelativeStep = 0.001;
// The increment fill_zero_increments gives when the lens has no optimise parameters or a zero
// global increment, and suggested_increment's fallback without parameters.
constexpr double kDefaultIncrement = 1e-7;
constexpr double kDefaultWavelength = 0.58756;  // micrometres, when the lens has none
// The GRD medium (gradient kind 11) keeps its axial polynomial GNZ0..GNZ11 after the sixteen
// chromatic coefficients GRA1..GRD4.
constexpr int kGrinKindGrd = 11;
// GNZ item i lives at grd[16 + i], after the chromatic terms.
constexpr int kGrinGnzFirst = 16;
// So a GNZ item must be 0 to 11.
constexpr int kGrinGnzTerms = 12;

// Null for a number outside 0..highest_variable, so callers test one pointer instead of the range.
Variable* variable_at(int number) {
    OptimiseTables& t = optimise_tables();
    if (number < 0 || number > t.highest_variable) return nullptr;
    return &t.variables[number];
}

// Surfaces run from 0 up to and including the image surface.
bool surface_in_lens(int s) {
    return s >= 0 && s <= lens_data().image_surface;
}

// The type's keyword from the variable-type list; an itemised type's stem ("AS_") takes the
// item in place of its '_' ("AS3"), the name a variable line reads back.
void set_type_name(Variable& v) {
    std::string name;
    // The list pairs a keyword (first) with its numeric type as text (second); the first entry
    // whose second parses to v.type wins, and an unmatched type leaves the name empty.
    select_table_value_list(kListVariableTypes);
    for (int i = 0; i < value_list_count(); ++i) {
        const char* second = value_list_second(i);
        if (second != nullptr && std::atoi(second) == v.type) {
            name = list_entry_word(value_list_first(i));
            break;
        }
    }
    // The selection is released before the name is finished, on every path.
    clear_value_list();
    // Every trailing '_' is stripped, not just one, before the item number is appended.
    if (variable_type_itemised(v.type)) {
        while (!name.empty() && name.back() == '_') name.pop_back();
        name += std::to_string(v.item);
    }
    // snprintf truncates a name longer than the field and always terminates it.
    std::snprintf(v.type_name, sizeof v.type_name, "%s", name.c_str());
}

// The four model media: model glass and index/Abbe, each in its entered and computed form.
bool model_medium(const SurfaceRecord& r) {
    return r.medium_kind == kMediumModelGlass || r.medium_kind == kMediumModelIndexAbbe ||
           r.medium_kind == kMediumModelGlassComputed ||
           r.medium_kind == kMediumModelIndexAbbeComputed;
}

// Only these two keep their index and Abbe number in dispersion[0] and dispersion[1], which the
// medium setters rewrite.
bool given_by_abbe(const SurfaceRecord& r) {
    return r.medium_kind == kMediumModelIndexAbbe || r.medium_kind == kMediumModelIndexAbbeComputed;
}

// The glass-cache entry of the model glass behind s; null for any other medium.
GlassData* model_glass_of(int s) {
    const SurfaceRecord& r = surface(s);
    if (!model_medium(r)) return nullptr;
    // A negative result means no cached model glass of that name.
    const int cached = find_cached_glass(r.medium_name, CachedGlass::kModel);
    if (cached < 0) return nullptr;
    GlassData& g = glass_cache().entries[cached];
    // An entry without both model arrays cannot be remapped, so it counts as no model glass.
    return g.model_indices != nullptr && g.model_wavelengths != nullptr ? &g : nullptr;
}

// A surface without an index array reads as 1.5.
double lens_index(int s, int wavelength) {
    const SurfaceRecord& r = surface(s);
    return r.index != nullptr ? r.index[wavelength] : 1.5;
}

// The Abbe number of the medium behind s over the first three lens wavelengths; a glass given
// by index and Abbe number keeps the number it was given. 1.0 without three wavelengths, 0 for
// a medium without dispersion.
double medium_dispersion(int s) {
    const SurfaceRecord& r = surface(s);
    // Checked before the index array is read, so indices 0 to 2 below exist.
    if (r.index == nullptr || lens_data().wavelength_count < 3) return 1.0;
    if (given_by_abbe(r)) {
        // Without a cache entry the number is computed from the indices like any other glass.
        if (const GlassData* g = model_glass_of(s)) return g->dispersion[1];
    }
    // Abbe number (n0 - 1) / (n1 - n2): indices 1.5168, 1.5224, 1.5143 give 0.5168 / 0.0081, about
    // 63.8; a near-zero spread gives 0.
    const double d = r.index[1] - r.index[2];
    return std::fabs(d) < kOptimiseZero ? 0.0 : (r.index[0] - 1.0) / d;
}

// Every defining index of a model glass mapped by n -> a + b n, so that the indices at the lens
// wavelengths, which the glass model interpolates linearly in them, follow the same map.
void map_defining_indices(GlassData& g, double a, double b) {
    // The loop stops at the capacity or at the first wavelength at or below the cutoff, whichever
    // comes first.
    const int capacity = glass_cache().max_wavelengths;
    for (int j = 0; j < capacity && g.model_wavelengths[j] > kModelGlassCutoff; ++j) {
        g.model_indices[j] = a + b * g.model_indices[j];
    }
}

// A glass given by index and Abbe number is derived again from the two.
void derive_again(GlassData& g) {
    // Copies the stored index and Abbe number into the first two defining slots and clears the
    // third.
    g.model_indices[0] = g.dispersion[0];
    g.model_indices[1] = g.dispersion[1];
    g.model_indices[2] = 0.0;
}

// The index at the first wavelength becomes n. A glass given by index and Abbe number keeps its
// number; a glass given by its indices keeps its Abbe number with three wavelengths or more,
// and with fewer every index moves by the same amount.
void set_medium_index(int s, double n) {
    // Any other medium is left unchanged and raises no flag.
    GlassData* g = model_glass_of(s);
    if (g == nullptr) return;
    if (given_by_abbe(surface(s))) {
        g->dispersion[0] = n;
        derive_again(*g);
    } else {
        const double n0 = lens_index(s, 0);
        // With b = (n - 1)/(n0 - 1) the map keeps 1 fixed and sends n0 to n, so every n - 1 and
        // every index difference scale by b and the Abbe ratio stays. E.g. n0 = 1.5, n = 1.6: b =
        // 1.2, a = -0.2, and 1.0 maps to 1.0.
        if (lens_data().wavelength_count >= 3 && std::fabs(n0 - 1.0) > kOptimiseZero) {
            const double b = (n - 1.0) / (n0 - 1.0);
            map_defining_indices(*g, n - b * n0, b);
        } else {
            // A plain shift by n - n0 moves every index alike; it is also taken when n0 is 1,
            // where b would divide by zero.
            map_defining_indices(*g, n - n0, 1.0);
        }
    }
    lens_flags().materials_changed = 1;
}

// The Abbe number becomes v; the index at the first wavelength stays.
void set_medium_dispersion(int s, double v) {
    GlassData* g = model_glass_of(s);
    // Without three wavelengths there is no Abbe number to move.
    if (g == nullptr || lens_data().wavelength_count < 3) return;
    if (given_by_abbe(surface(s))) {
        g->dispersion[1] = v;
        derive_again(*g);
    } else {
        const double now = medium_dispersion(s);
        // A zero current or target number would make b zero or infinite, so nothing changes.
        if (std::fabs(now) < kOptimiseZero || std::fabs(v) < kOptimiseZero) return;
        // The map fixes n0 (a = n0 - b n0) and scales index differences by b, so the Abbe number
        // becomes now / b = v; e.g. from 60 to 40 gives b = 1.5.
        const double b = now / v;
        const double n0 = lens_index(s, 0);
        map_defining_indices(*g, n0 - b * n0, b);
    }
    lens_flags().materials_changed = 1;
}

// Where in the asphere record the polynomial term k lives (the place the term command writes),
// -1 for a term the record's kind does not hold.
int asphere_term_place(const AsphereRecord& a, int k) {
    int low = 0;
    int high = 0;
    bool even = false;
    int place = -1;
    const int count = a.entered_count;
    // Each kind sets the range of terms it holds, whether only even terms exist, and how term k
    // maps to an entered slot.
    switch (a.kind) {
        case kAsphereOdd:
        case kAsphereBiconicPairs:
            // E.g. with 5 entered coefficients an odd asphere holds terms 3 to 7, term 5 at slot
            // 2.
            low = 3;
            high = count + 2;
            place = k - 3;
            break;
        case kAsphereCone:
            low = 3;
            high = count + 1;
            place = k - 2;
            break;
        case kAsphereToricX:
            low = 4;
            high = count + 2;
            even = true;
            place = k - 3;
            break;
        case kAsphereBiconic:
            low = 4;
            // E.g. 10 entered coefficients give high 7, so terms 4 and 6, at slots 2 and 6.
            high = (count - 4) / 2 + 4;
            even = true;
            place = 2 * (k - 3);
            break;
        case kAsphereEllipticCone:
            low = 4;
            // E.g. 11 entered coefficients give high 6: term 4 at slot 5, term 6 at slot 9.
            high = (count - 7) / 2 + 4;
            even = true;
            place = 2 * k - 3;
            break;
        default:
            return -1;
    }
    // Range and parity first, then the slot must exist in the entered array.
    if (k < low || k > high || (even && k % 2 != 0)) return -1;
    return place >= 0 && place < count ? place : -1;
}

bool polynomial_diffractive(const DiffractiveRecord& d) {
    // Kinds up to kDiffractiveLastPolynomial are polynomial; the others take Zernike items.
    return d.kind <= kDiffractiveLastPolynomial;
}

// Whether the surface's gradient-index medium uses coefficient row `row` (the radial NR1..NR4
// are rows 0 to 3, the axial NZ1..NZ4 rows 4 to 7), as its lens-file lines write them.
bool grin_row_used(const SurfaceRecord& r, int row) {
    // Any missing array or row, or a row outside the table, counts as unused.
    const GrinRecord* g = r.grin;
    if (g == nullptr || g->coefficients == nullptr || row < 0 || row >= kGrinCoefficientRows ||
        g->coefficients[row] == nullptr) {
        return false;
    }
    const auto kind_in = [g](std::initializer_list<int> kinds) {
        for (const int k : kinds) {
            if (g->kind == k) return true;
        }
        return false;
    };
    // Row 0 is used by every kind but 7, 11 and 12; rows 1 to 3 only by kinds 1, 3, 4, 8, 9 and
    // 10; rows 4 to 7 only by kinds 1, 3, 8 and 9.
    if (row == 0) return !kind_in({7, 11, 12});
    if (row < 4) return kind_in({1, 3, 4, 8, 9, 10});
    return kind_in({1, 3, 8, 9});
}

double* asphere_coefficient(int s, int type) {
    AsphereRecord* a = surface(s).asphere;
    // The asphere types follow one another from slot 2 upward.
    const int k = type - kVarAsphereFirst + 2;  // AD is entered coefficient 2
    // A type whose slot is past the entered count yields null.
    if (a == nullptr || a->entered == nullptr || k >= a->entered_count) return nullptr;
    return &a->entered[k];
}

double* decentre_field(int s, int type) {
    DecentreRecord* d = surface(s).decentre;
    if (d == nullptr) return nullptr;
    // The six decentre types run in this order from kVarDecentreFirst; the callers keep type
    // within that range.
    double* fields[] = {&d->dcx, &d->dcy, &d->dcz, &d->tla, &d->tlb, &d->tlc};
    return fields[type - kVarDecentreFirst];
}

// Where a variable's value lives; null when the surface has no such record.
double* variable_address(int type, int s, int item) {
    if (!surface_in_lens(s)) return nullptr;
    SurfaceRecord& r = surface(s);
    // Itemised types are checked first, so an invalid item returns null before any record is read.
    if (variable_type_itemised(type)) {
        if (is_variable_item_invalid(type, item, s)) return nullptr;
        if (type == kVarAsphereItem) return &r.asphere->entered[item];
        if (type == kVarAsphereTerm)
            return &r.asphere->entered[asphere_term_place(*r.asphere, item)];
        if (type == kVarSplineSlope) return &r.spline->slope[item];
        if (type == kVarGrinGnz) return &r.grin->grd[kGrinGnzFirst + item];
        if (type >= kVarGrinFirst && type <= kVarGrinLast)
            return &r.grin->coefficients[item][type - kVarGrinFirst];
        // Diffractive and Zernike items both live in the diffractive record's entered array.
        return &r.diffractive->entered[item];
    }
    switch (type) {
        case kVarCurvature:
            return &r.curvature;
        case kVarConic:
            return &r.conic;
        case kVarThickness:
            return &r.thickness;
        case kVarAperture:
            return &r.aperture_radius;
        case kVarXCurvature:
            return &r.x_curvature;
        default:
            break;
    }
    if (type >= kVarAsphereFirst && type <= kVarAsphereLast) return asphere_coefficient(s, type);
    // GOZ and GMZ exist only on a GRD medium.
    if ((type == kVarGrinGoz || type == kVarGrinGmz) && r.grin != nullptr &&
        r.grin->kind == kGrinKindGrd) {
        return type == kVarGrinGoz ? &r.grin->goz : &r.grin->gmz;
    }
    if (type >= kVarDecentreFirst && type <= kVarDecentreLast) return decentre_field(s, type);
    return nullptr;
}

// number is the slot to skip (-1 skips none). An existing entry clashes only when its
// configuration is 0, whatever the configuration asked for.
bool duplicate_of(int number, int surface, int type, int item) {
    const OptimiseTables& t = optimise_tables();
    for (int i = 0; i <= t.highest_variable; ++i) {
        if (i == number) continue;
        const Variable& v = t.variables[i];
        if (v.surface == surface && v.type == type && v.item == item && v.configuration == 0) {
            return true;
        }
    }
    return false;
}

// Equal or crossed bounds leave the variable unbounded (0); only lower < upper bounds it.
void update_bound_state(Variable& v) {
    v.bound_state = v.lower < v.upper ? 1 : 0;
}

void print_variable_cell(double value) {
    text_out(" ");
    text_number(value);
}

}  // namespace

bool variable_type_itemised(int type) {
    return type == kVarAsphereItem || type == kVarDiffractiveItem || type == kVarZernikeItem ||
           type == kVarAsphereTerm || type == kVarSplineSlope || type == kVarGrinGnz ||
           (type >= kVarGrinFirst && type <= kVarGrinLast);
}

bool variable_type_known(int type) {
    return type == kVarCurvature || type == kVarConic || type == kVarThickness ||
           type == kVarAperture || type == kVarIndex || type == kVarDispersion ||
           type == kVarXCurvature || (type >= kVarAsphereFirst && type <= kVarAsphereLast) ||
           (type >= kVarDecentreFirst && type <= kVarDecentreLast) || type == kVarGrinGoz ||
           type == kVarGrinGmz || variable_type_itemised(type);
}

// True when an itemised type's item addresses no slot on surface s; plain types are never invalid
// here.
bool is_variable_item_invalid(int type, int item, int s) {
    if (!variable_type_itemised(type)) return false;
    if (!surface_in_lens(s)) return true;
    const SurfaceRecord& r = surface(s);
    switch (type) {
        case kVarAsphereItem:
            return r.asphere == nullptr || r.asphere->entered == nullptr || item < 0 ||
                   item >= r.asphere->entered_count;
        case kVarAsphereTerm:
            return r.asphere == nullptr || r.asphere->entered == nullptr ||
                   asphere_term_place(*r.asphere, item) < 0;
        case kVarDiffractiveItem:
        case kVarZernikeItem: {
            const DiffractiveRecord* d = r.diffractive;
            if (d == nullptr || d->entered == nullptr || item < 0 || item >= d->entered_count) {
                return true;
            }
            // Polynomial surfaces take only diffractive items, the rest only Zernike items.
            return polynomial_diffractive(*d) != (type == kVarDiffractiveItem);
        }
        case kVarSplineSlope:
            return r.spline == nullptr || r.spline->slope == nullptr || item < 0 ||
                   item >= r.spline->count;
        case kVarGrinGnz:
            return r.grin == nullptr || r.grin->kind != kGrinKindGrd || item < 0 ||
                   item >= kGrinGnzTerms;
        default:
            if (type >= kVarGrinFirst && type <= kVarGrinLast) {
                // A used row is not enough: the wavelength column must also be below
                // max_wavelengths().
                return !grin_row_used(r, item) || type - kVarGrinFirst >= max_wavelengths();
            }
            return false;
    }
}

// A value tied by a pickup or a non-plain kind is not offered; the result follows the surface as
// it stands now.
bool variable_type_offered(int type, int s) {
    if (!surface_in_lens(s) || !variable_type_known(type)) return false;
    const SurfaceRecord& r = surface(s);
    // Curvature is free when plain or fixed-RTF; a curvature pickup also withholds conic and
    // X-curvature.
    const bool curvature_free =
        r.curvature_kind == kCurvaturePlain || r.curvature_kind == kCurvatureFixedRtf;
    const bool curvature_picked =
        r.curvature_kind == kCurvaturePickup || r.curvature_kind == kCurvaturePickupNegated;
    switch (type) {
        case kVarCurvature:
            return curvature_free;
        case kVarConic:
            return !curvature_picked;
        case kVarThickness:
            return r.thickness_kind == kThicknessPlain;
        case kVarAperture:
            return r.aperture_kind == kApertureFixedValue;
        case kVarIndex:
            return model_glass_of(s) != nullptr;
        case kVarDispersion:
            return model_glass_of(s) != nullptr && lens_data().wavelength_count >= 3;
        case kVarXCurvature:
            return r.toric != 0 && !curvature_picked;
        case kVarAsphereItem:
        case kVarAsphereTerm:
            // Term variables need a kind that holds term 3 or term 4.
            return r.asphere != nullptr && r.asphere->entered_count > 0 &&
                   (type == kVarAsphereItem || asphere_term_place(*r.asphere, 4) >= 0 ||
                    asphere_term_place(*r.asphere, 3) >= 0);
        case kVarDiffractiveItem:
        case kVarZernikeItem:
            return r.diffractive != nullptr && r.diffractive->entered_count > 0 &&
                   r.diffractive->pickup_source == 0 &&
                   polynomial_diffractive(*r.diffractive) == (type == kVarDiffractiveItem);
        default:
            // A GRIN type is offered when any row of it is valid.
            if (type >= kVarGrinFirst && type <= kVarGrinLast) {
                for (int row = 0; row < kGrinCoefficientRows; ++row) {
                    if (!is_variable_item_invalid(type, row, s)) return true;
                }
                return false;
            }
            // The remaining types are offered when their value has an address at item 0.
            return variable_address(type, s, 0) != nullptr;
    }
}

// A code above kItemisedTypeCode packs type × kItemisedTypeCode + item; a smaller code is a plain
// type with item 0.
void split_variable_code(int code, int* type, int* item) {
    *type = code > kItemisedTypeCode ? code / kItemisedTypeCode : code;
    *item = code > kItemisedTypeCode ? code % kItemisedTypeCode : 0;
}

std::vector<int> offered_variable_type_entries() {
    // A filter surface set in the tables takes precedence; a negative one means the current
    // surface.
    const int at = optimise_tables().type_filter_surface;
    const int s = at >= 0 ? at : lens_data().current_surface;
    std::vector<int> entries;
    select_table_value_list(kListVariableTypes);
    for (int i = 0; i < value_list_count(); ++i) {
        const char* second = value_list_second(i);
        // Returned are list positions, not types.
        if (second != nullptr && variable_type_offered(std::atoi(second), s)) entries.push_back(i);
    }
    clear_value_list();
    return entries;
}

double get_variable_value(int type, int surface, int item) {
    // Index and dispersion have no stored value of their own; they are read from the medium, and 0
    // off the lens.
    if (type == kVarIndex) return surface_in_lens(surface) ? lens_index(surface, 0) : 0.0;
    if (type == kVarDispersion) return surface_in_lens(surface) ? medium_dispersion(surface) : 0.0;
    const double* p = variable_address(type, surface, item);
    return p != nullptr ? *p : 0.0;
}

void set_variable_value(const Variable& v, double value) {
    if (!surface_in_lens(v.surface)) return;
    // Both medium setters flag the change themselves.
    if (v.type == kVarIndex) return set_medium_index(v.surface, value);
    if (v.type == kVarDispersion) return set_medium_dispersion(v.surface, value);
    double* p = variable_address(v.type, v.surface, v.item);
    if (p == nullptr) return;
    *p = value;
    SurfaceRecord& r = surface(v.surface);
    // A direct write raises the record's changed flag; curvature, conic, thickness, aperture and
    // decentre writes raise none.
    if ((v.type >= kVarAsphereFirst && v.type <= kVarAsphereLast) || v.type == kVarAsphereItem ||
        v.type == kVarAsphereTerm) {
        r.asphere->changed = 1;
    } else if (v.type == kVarDiffractiveItem || v.type == kVarZernikeItem) {
        r.diffractive->changed = 1;
    } else if (v.type == kVarSplineSlope) {
        r.spline->changed = 1;
    } else if (v.type == kVarGrinGnz || v.type == kVarGrinGoz || v.type == kVarGrinGmz ||
               (v.type >= kVarGrinFirst && v.type <= kVarGrinLast)) {
        lens_flags().materials_changed = 1;
    }
}

// Returns 0 or a message code. Action 3 inserts before number; any other action replaces the entry
// at number, or appends when number is past the end.
int define_variable(int action, int number, int surface, int configuration, int type, double lower,
                    double upper, double damping, double increment, bool print) {
    OptimiseTables& t = optimise_tables();
    int item = 0;
    // A packed type must be itemised, and an itemised type must be packed.
    if (type > kItemisedTypeCode) {
        item = type % kItemisedTypeCode;
        type /= kItemisedTypeCode;
        if (!variable_type_itemised(type)) return kMsgVariableTypeUnknown;
    } else if (variable_type_itemised(type)) {
        return kMsgVariableTypeUnknown;  // an itemised type names its item
    }
    if (!variable_type_known(type)) return kMsgVariableTypeUnknown;
    if (!surface_in_lens(surface))
        return set_error_msg(kMsgVariableSurfaceRange, lens_data().image_surface);
    // The lens holds its configurations' count; a variable names one of them or 0 (all).
    const int configurations = std::max(1, lens_data().configuration_count);
    if (configuration < 0 || configuration > configurations) {
        return set_error_msg(kMsgVariableConfigurationRange, configurations);
    }
    if (is_variable_item_invalid(type, item, surface)) {
        return set_error_msg(kMsgVariableItemInvalid, item, surface);
    }
    if (number < 0) return kMsgNoSuchVariable;
    // A number past the end means the next variable.
    if (number > t.highest_variable + 1) number = t.highest_variable + 1;
    // A number equal to highest_variable + 1 always inserts, whatever the action.
    const bool insert = action == 3 || number > t.highest_variable;
    if (insert) {
        // The table is full when the next slot would reach its size.
        if (t.highest_variable + 1 >= static_cast<int>(t.variables.size())) {
            return kMsgVariableTableFull;
        }
        // A new entry is checked against every existing one.
        if (duplicate_of(-1, surface, type, item)) return kMsgDuplicateVariable;
        // Entries and their last steps shift up one to open slot number.
        for (int i = t.highest_variable + 1; i > number; --i) {
            t.variables[i] = t.variables[i - 1];
            t.last_steps[i] = t.last_steps[i - 1];
        }
        t.variables[number] = Variable{};
        t.last_steps[number] = 0.0;
        ++t.highest_variable;
        // The notice is printed only when the new entry landed before an existing one.
        if (number < t.highest_variable && print) print_msg(kMsgInsertedBefore);
    } else if (duplicate_of(number, surface, type, item)) {
        return kMsgDuplicateVariable;
    }
    Variable& v = t.variables[number];
    // Resets the slot, clearing any old link, violation and stored value.
    v = Variable{};
    // The fields are 16-bit; the range checks above keep surface and configuration within the
    // lens.
    v.surface = static_cast<std::uint16_t>(surface);
    v.type = static_cast<std::uint16_t>(type);
    v.item = static_cast<std::uint16_t>(item);
    v.configuration = static_cast<std::int16_t>(configuration);
    set_type_name(v);
    v.lower = lower;
    v.upper = upper;
    update_bound_state(v);
    v.damping_weight = damping;
    // Goes through action 8 so a zero increment picks up the automatic or global one.
    set_variable_attribute(number, 8, increment);
    // The current lens value becomes the stored value.
    v.value = get_variable_value(v.type, v.surface, v.item);
    // Sorting after every change keeps sorted_head and next in step with the table.
    sort_variables();
    if (print) print_variable_line(number, -1);
    return 0;
}

// Entries above shift down with their last steps, and the old last slot is cleared before the
// count drops.
int delete_variable(int number) {
    OptimiseTables& t = optimise_tables();
    if (variable_at(number) == nullptr) return kMsgNoSuchVariable;
    for (int i = number; i < t.highest_variable; ++i) {
        t.variables[i] = t.variables[i + 1];
        t.last_steps[i] = t.last_steps[i + 1];
    }
    t.variables[t.highest_variable] = Variable{};
    --t.highest_variable;
    sort_variables();
    return 0;
}

// Actions: 4 value, 5 lower bound, 6 upper bound, 7 damping weight, 8 increment; any other returns
// kMsgNoSuchVariable.
int set_variable_attribute(int number, int action, double value) {
    Variable* v = variable_at(number);
    if (v == nullptr) return kMsgNoSuchVariable;
    const OptimiseParams* params = lens_data().optimise_params;
    switch (action) {
        case 4: {
            const double old = get_variable_value(v->type, v->surface, v->item);
            set_variable_value(*v, value);
            // The lens is set up with the new value; on failure the old value is restored, the
            // lens set up again, and the setup's code returned.
            const int rc = lens_setup(0);
            if (rc != 0) {
                set_variable_value(*v, old);
                lens_setup(0);
                return rc;
            }
            update_bound_state(*v);
            return 0;
        }
        case 5:
            v->lower = value;
            update_bound_state(*v);
            return 0;
        case 6:
            v->upper = value;
            update_bound_state(*v);
            return 0;
        case 7:
            v->damping_weight = value;
            return 0;
        case 8: {
            v->increment = value;
            // A zero increment stays zero when the global increment is zero or absent; otherwise
            // it becomes the automatic estimate or the global value.
            if (value == 0.0 && params != nullptr && params->derivative_increment != 0.0) {
                v->increment = params->automatic_increments != 0 ? auto_derivative_increment(*v)
                                                                 : params->derivative_increment;
            }
            return 0;
        }
        default:
            return kMsgNoSuchVariable;
    }
}

// Only bounded variables are checked. The violation is signed: positive below the lower bound,
// negative above the upper; lower 1 and value 0.4 give 0.6.
void check_variable_bounds(Variable& v) {
    if (v.bound_state == 0) return;
    v.violation = 0.0;
    v.bound_state = 1;
    const double x = get_variable_value(v.type, v.surface, v.item);
    if (v.lower - x > 0.0) {
        v.violation = v.lower - x;
    } else if (v.upper - x < 0.0) {
        v.violation = v.upper - x;
    } else {
        return;
    }
    // A violated variable is marked -1 and the error's flag raised; a value within bounds leaves
    // that flag as it was.
    v.bound_state = -1;
    optimise_tables().error.bound_violated = true;
}

// A set increment is used by its size; otherwise 0.1% of the value, or 1e-9 near zero.
double derivative_step(double increment, double value) {
    if (increment != 0.0) return std::fabs(increment);
    if (std::fabs(value) > 1e-6) return kRelativeStep * std::fabs(value);
    return kSmallestStep;
}

namespace {

// The total degree of the k-th term of a polynomial in x and y in triangular order.
int xy_term_order(int k) {
    // The k-th term (from 0) of 1; x, y; x², xy, y²; ... has degree n, the largest with n(n+1)/2 ≤
    // k. E.g. k = 3: sqrt(25)/2 - 0.5 = 2.
    return static_cast<int>(std::floor(std::sqrt(8.0 * k + 1.0) / 2.0 - 0.5));
}

// The order (power of the aperture radius) of the term an item of the surface's asphere record
// addresses: entered coefficient k is the r^2k term of a series, the r^k term of a radial form,
// and a term of total degree n of an XY polynomial. -1 for the forms the step is not scaled for.
int asphere_item_order(const AsphereRecord& a, int item) {
    switch (a.kind) {
        case kAsphereSeries:
            return 2 * item;
        case kAsphereXy:
        case kAsphereAbsXy:
            return xy_term_order(item);
        case kAsphereRadial:
            return item;
        default:
            return -1;
    }
}

// The same for a coefficient of a polynomial diffractive surface (kinds 0 to 3).
int diffractive_item_order(const DiffractiveRecord& d, int item) {
    switch (d.kind) {
        case 0:
            return 2 * item;
        case 1:
        case 3:
            return xy_term_order(item);
        case 2:
            return item;
        default:
            return -1;
    }
}

// |n - n'| across surface s at the first wavelength; 0.5 where there is no step to take.
double index_step(int s) {
    // Where the step is unknown or zero, 0.5 keeps the division in suggested_increment finite.
    constexpr double kNoStep = 0.5;
    const LensData& l = lens_data();
    // Only surfaces between the first and the image have a medium before and after.
    if (s <= 0 || s >= l.image_surface) return kNoStep;
    const SurfaceRecord& before = surface(s - 1);
    const SurfaceRecord& after = surface(s);
    if (before.index == nullptr || after.index == nullptr) return kNoStep;
    const double t = std::fabs(after.index[0] - before.index[0]);
    return t < kOptimiseZero ? kNoStep : t;
}

// Zero, NaN and infinity come back unchanged. E.g. 0.0001234: exponent -4, unit 1e-5, 12.34 rounds
// to 12, giving 0.00012.
double two_significant_digits(double x) {
    if (!(std::fabs(x) > 0.0) || !std::isfinite(x)) return x;
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 1.0);
    return std::round(x / unit) * unit;
}

// The increment a variable's kind and place suggest, before it is brought within what a lens
// holds.
double suggested_increment(const Variable& v) {
    const LensData& l = lens_data();
    // An unset beam radius counts as 1.
    const double b = l.entrance_beam_radius > kOptimiseZero ? l.entrance_beam_radius : 1.0;
    const double fallback =
        l.optimise_params != nullptr ? l.optimise_params->derivative_increment : kDefaultIncrement;
    switch (v.type) {
        case kVarCurvature:
        case kVarXCurvature:
            // Curvature steps scale inversely with the beam radius, thickness steps with it: b =
            // 10 gives 1e-5 and 1e-3.
            return 0.0001 / b;
        case kVarConic:
            return 0.0001;
        case kVarThickness:
            return 0.0001 * b;
        case kVarIndex:
        case kVarDispersion:
            return 0.001;
        default:
            break;
    }
    // A coefficient moves the wavefront at the rim by about a ten-thousandth of a wavelength:
    // q / (r^k t) for a term of order k, with q the first wavelength in lens units over 10^4.
    if (!surface_in_lens(v.surface)) return fallback;
    const SurfaceRecord& r = surface(v.surface);
    const double units = l.units > kOptimiseZero ? l.units : 1.0;
    const double lambda = l.wavelength_count > 0 && l.wavelengths != nullptr
                              ? l.wavelengths[0].wavelength
                              : kDefaultWavelength;
    // E.g. a wavelength of 0.5 with units 1 gives q = 5e-5.
    const double q = lambda * 0.0001 / units;
    // The surface's aperture radius, else the beam radius.
    const double radius = r.aperture_radius > kOptimiseZero ? r.aperture_radius : b;
    int order = -1;
    // Divided by |n - n'|, since a larger index step makes the same sag move the wavefront more.
    double step = q / index_step(v.surface);
    if (v.type >= kVarAsphereFirst && v.type <= kVarAsphereLast) {
        order = 2 * (v.type - kVarAsphereFirst) + 4;  // AD is the r^4 term
    } else if (v.type == kVarAsphereItem && r.asphere != nullptr) {
        order = asphere_item_order(*r.asphere, v.item);
    } else if (v.type == kVarAsphereTerm) {
        order = v.item;
    } else if (v.type == kVarDiffractiveItem && r.diffractive != nullptr) {
        // A diffractive phase is measured in its own design wavelength, with no index step.
        order = diffractive_item_order(*r.diffractive, v.item);
        step = r.diffractive->design_wavelength * 0.0001 / units;
    }
    // Other types, and forms with no order, take the fallback increment.
    if (order < 0) return fallback;
    // E.g. q = 5e-5, index step 0.5, radius 10, order 4: 1e-4 / 1e4 = 1e-8.
    return two_significant_digits(step / std::pow(radius, order));
}

}  // namespace

double auto_derivative_increment(const Variable& v) {
    // A beam or an aperture far out of the ordinary makes a step no lens holds, which its file
    // could not give back: the nearest size a lens holds.
    const double step = suggested_increment(v);
    const double size = std::fabs(step);
    // Zero, NaN and in-range sizes come back as they are; others are clamped to the nearer limit,
    // keeping the sign.
    if (!(size > 0.0) || (size >= kLensValueMin && size <= kLensValueMax)) return step;
    return std::copysign(size < kLensValueMin ? kLensValueMin : kLensValueMax, step);
}

// Only zero increments are filled, in the same order of choice as action 8, except that an absent
// or zero global increment gives kDefaultIncrement.
void fill_zero_increments() {
    OptimiseTables& t = optimise_tables();
    const OptimiseParams* params = lens_data().optimise_params;
    for (int i = 0; i <= t.highest_variable; ++i) {
        Variable& v = t.variables[i];
        if (v.increment != 0.0) continue;
        if (params == nullptr || params->derivative_increment == 0.0) {
            v.increment = kDefaultIncrement;
        } else if (params->automatic_increments == 0) {
            v.increment = params->derivative_increment;
        } else {
            v.increment = auto_derivative_increment(v);
        }
    }
}

// Orders an index array and rebuilds the list through sorted_head and each entry's next; the table
// itself is not moved, so variable numbers stay.
void sort_variables() {
    OptimiseTables& t = optimise_tables();
    const int n = t.highest_variable + 1;
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[i] = i;
    // By configuration, then surface; at one surface an index variable first.
    const auto before = [&t](int a, int b) {
        const Variable& x = t.variables[a];
        const Variable& y = t.variables[b];
        if (x.configuration != y.configuration) return x.configuration < y.configuration;
        if (x.surface != y.surface) return x.surface < y.surface;
        return x.type == kVarIndex && y.type != kVarIndex;
    };
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            if (before(order[b], order[a])) std::swap(order[a], order[b]);
        }
    }
    // An empty table leaves the head at -1.
    t.sorted_head = n > 0 ? order[0] : -1;
    for (int a = 0; a < n; ++a) {
        t.variables[order[a]].next = static_cast<std::int16_t>(a + 1 < n ? order[a + 1] : -1);
    }
    // Step mode prints the sorted order, numbered from 1.
    if (get_setting_flag(kSetStepMode) != 0 && n > 0) {
        text_printf("Sorted variables:\n");
        for (int at = t.sorted_head; at >= 0; at = t.variables[at].next) {
            const Variable& v = t.variables[at];
            text_printf("  v# = %3d  cfg = %3d  sn = %2d  typ = %2d\n", at + 1, v.configuration,
                        v.surface, v.type);
        }
    }
}

// Mode -1 prints bounds, damping, increment and value; any other mode prints the last step taken.
void print_variable_line(int number, int mode) {
    Variable* v = variable_at(number);
    if (v == nullptr) return;
    const OptimiseTables& t = optimise_tables();
    text_printf("V %-2d %3d", number + 1, v->surface);
    // Configuration 0 prints as '-' unless the print-zero setting is on.
    if (v->configuration == 0 && get_setting_flag(kSetPrintZero) == 0) {
        text_out("   -");
    } else {
        text_printf(" %3d", v->configuration);
    }
    const std::size_t length = std::strlen(v->type_name);
    // Names of up to five characters are padded to one width; longer ones follow straight on.
    if (length <= 4) {
        text_printf("  %-4s", v->type_name);
    } else if (length == 5) {
        text_printf(" %-5s", v->type_name);
    } else {
        text_printf("%s", v->type_name);
    }
    const double x = get_variable_value(v->type, v->surface, v->item);
    if (mode == -1) {
        // Checked here so the trailing '*' reflects the current value.
        check_variable_bounds(*v);
        print_variable_cell(v->lower);
        print_variable_cell(v->upper);
        print_variable_cell(v->damping_weight);
        // A zero increment shows the step derivative_step would take, marked '*'.
        if (v->increment == 0.0) {
            print_variable_cell(derivative_step(0.0, x));
            text_out("*");
        } else {
            print_variable_cell(v->increment);
        }
        print_variable_cell(x);
        if (v->bound_state == -1) text_out("*");
    } else {
        print_variable_cell(t.last_steps[number]);
    }
    text_newline();
}

// has_bounds is found afresh on each call; bounds are checked before the value is stored.
void store_variable_values() {
    OptimiseTables& t = optimise_tables();
    t.error.has_bounds = false;
    for (int i = 0; i <= t.highest_variable; ++i) {
        Variable& v = t.variables[i];
        if (v.bound_state != 0) {
            t.error.has_bounds = true;
            check_variable_bounds(v);
        }
        v.value = get_variable_value(v.type, v.surface, v.item);
    }
}

// Writes V lines numbered from 1 with surface, configuration, type name, bounds, damping and
// increment between VAR NEW and END; an empty table writes nothing.
void write_variables() {
    const OptimiseTables& t = optimise_tables();
    if (t.highest_variable < 0) return;
    write_lens_line("VAR NEW");
    for (int i = 0; i <= t.highest_variable; ++i) {
        const Variable& v = t.variables[i];
        char head[96];
        std::snprintf(head, sizeof head, "V %d %d %d %s", i + 1, v.surface, v.configuration,
                      v.type_name);
        std::string line = head;
        for (const double x : {v.lower, v.upper, v.damping_weight, v.increment}) {
            line += " " + std::string(compact_file_number_text(x));
        }
        write_lens_line(line);
    }
    write_lens_line("END");
}

namespace {

int link_highest_variable() {
    return optimise_tables().highest_variable;
}

OptimiseVariableRef link_variable_at(int index) {
    const Variable* v = variable_at(index);
    // An out-of-range index gives an all-zero reference.
    if (v == nullptr) return {0, 0, 0};
    return {v->type, v->surface, v->configuration};
}

// Variables at or after the inserted surface move up by one.
void link_surface_inserted(int s) {
    OptimiseTables& t = optimise_tables();
    for (int i = 0; i <= t.highest_variable; ++i) {
        if (t.variables[i].surface >= s) ++t.variables[i].surface;
    }
}

// Walks backwards, so each deletion shifts down only entries already visited.
void link_surface_deleted(int s) {
    OptimiseTables& t = optimise_tables();
    for (int i = t.highest_variable; i >= 0; --i) {
        if (t.variables[i].surface == s) {
            delete_variable(i);
        } else if (t.variables[i].surface > s) {
            --t.variables[i].surface;
        }
    }
    sort_variables();
    // A deleted surface changes what the operand command measures: compile again.
    t.chain_compiled = false;
}

void link_new_lens() {
    clear_optimise_tables();
    free_tolerance_results();
}

int link_current_configuration() {
    return 1;
}

void link_set_configuration(int) {}

void link_after_lens_read() {
    store_variable_values();
}

// The gap after a surface: thickness, the medium's index and dispersion, gradient-index terms.
bool is_gap_type(int type) {
    return type == kVarThickness || type == kVarIndex || type == kVarDispersion ||
           (type >= kVarGrinFirst && type <= kVarGrinGmz) || type == kVarGrinGnz;
}

// Mirrors surfaces in a..b by s -> a + b - s. A gap type belongs to the space after its surface,
// so it moves one further back, and the mirror of b goes to b: with a = 2, b = 5, thickness at 2
// goes to 4, at 3 stays 3, at 5 stays 5.
void link_surfaces_reversed(int a, int b) {
    OptimiseTables& t = optimise_tables();
    for (int i = 0; i <= t.highest_variable; ++i) {
        Variable& v = t.variables[i];
        if (v.surface < a || v.surface > b) continue;
        int s = a + b - v.surface;
        if (is_gap_type(v.type)) s = s == a ? b : s - 1;
        v.surface = static_cast<std::uint16_t>(s);
    }
    sort_variables();
}

void link_image_surface_changed() {
    optimise_tables().chain_compiled = false;
}

// Type 0 entries are skipped; the loop runs backwards so deletion does not skip entries.
int link_drop_variables_beyond(int image) {
    OptimiseTables& t = optimise_tables();
    int dropped = 0;
    for (int i = t.highest_variable; i >= 0; --i) {
        if (t.variables[i].type != 0 && t.variables[i].surface > image) {
            delete_variable(i);
            ++dropped;
        }
    }
    if (dropped != 0) t.chain_compiled = false;
    return dropped;
}

// The next free variable number in 1-based terms.
int link_current_variable_entry() {
    return optimise_tables().highest_variable + 2;
}

constexpr OptimiseLinks make_links() {
    OptimiseLinks links{};
    links.highest_variable = link_highest_variable;
    links.variable_at = link_variable_at;
    links.surface_inserted = link_surface_inserted;
    links.surface_deleted = link_surface_deleted;
    links.new_lens = link_new_lens;
    links.fill_derivative_increments = fill_zero_increments;
    links.current_variable_entry = link_current_variable_entry;
    links.surfaces_reversed = link_surfaces_reversed;
    links.image_surface_changed = link_image_surface_changed;
    links.drop_variables_beyond = link_drop_variables_beyond;
    return links;
}

// Built at compile time, so that it is a constant table for every compiler.
constexpr OptimiseLinks kLinks = make_links();

// Writers for variables and operands, configuration hooks fixed to configuration 1 with a setter
// that does nothing, and a read hook that stores values again.
const OptimiseFileLinks kFileLinks = {
    write_variables,        write_operands,       link_current_configuration,
    link_set_configuration, link_after_lens_read,
};

}  // namespace

// Both tables have static storage, so the registered pointers stay valid.
void install_optimise_links() {
    set_optimise_links(&kLinks);
    set_optimise_file_links(&kFileLinks);
}
