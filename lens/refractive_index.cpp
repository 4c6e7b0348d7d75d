/*
 * Computes refractive indices of lens glasses at the lens wavelengths and keeps the catalogue
 * summaries that depend on them. Formula glasses are evaluated by dispersion_index, and model
 * glasses by interpolating their defining indices in model_glass_at_wavelengths.
 * glass_indices_at_wavelengths and model_glass_indices choose between the two and then correct for
 * the lens's temperature and pressure. normal_line_constants derives six constants from five
 * reference glasses, and derive_model_glass_indices uses them to turn an index and Abbe number
 * into defining indices. The file-wide g_index holds those constants with their wavelengths, the
 * wavelengths the catalogue nd and vd were last computed for, and a reusable work array.
 */
#include "lens/refractive_index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lens/glass_cache.h"
#include "numeric/constants.h"
#include "numeric/interpolation.h"
#include "numeric/math_functions.h"
#include "numeric/memory.h"
#include "runtime/messages.h"

namespace {

// Lens wavelengths closer than this count as alike, and model_glass_at_wavelengths then does not
// spread them over the interval −1 to 1.
constexpr double kSameWavelength = 1e-10;
constexpr double kValidModelWavelength = 0.144;  // lens wavelengths below this defeat the model
// An interpolated index below this counts as a failure; a stored defining value below it is
// replaced by the first value.
constexpr double kSmallestIndex = 1e-20;
// Interpolated table values are rounded to this many significant digits; values held at the table
// ends are not rounded.
constexpr int kTableDigits = 3;

// Reference glasses of the normal line (B1, B2, B3, C1, C2, C3 of a Sellmeier formula).
constexpr double kNormalLineGlasses[5][6] = {
    {1.1273555, 0.124412303, 0.827100531, 0.00720341707, 0.0269835916, 100.384588},
    {1.34533359, 0.209073176, 0.937357162, 0.00997743871, 0.0470450767, 111.886764},
    {0.844309338, 0.344147824, 0.910790213, 0.00475111955, 0.0149814849, 97.8600293},
    {1.73848403, 0.311168974, 1.17490871, 0.0136068604, 0.0615960463, 121.922711},
    {1.34317774, 0.241144399, 0.994317969, 0.00704687339, 0.0229005, 92.7508526},
};

// The constants the program starts with, for the d, F and C lines.
constexpr NormalLineConstants kStartConstants = {
    {kLineD, kLineF, kLineC},
    {0.724006757580147, -0.000478971605446, 1.48749006855839, 0.006924105143404, 0.079208499674583,
     0.025283911063413}};

// The normal-line constants of the model glasses for the wavelengths they were last computed
// for, the catalogue wavelengths, and the model glass's work array.
struct RefractiveIndexState {
    // Valid only for constants.wavelengths; normal_line_constants replaces it when a lens brings
    // three other wavelengths.
    NormalLineConstants constants = kStartConstants;
    // recompute_catalog_dispersion replaces only as many leading entries as it used; the rest keep
    // earlier wavelengths.
    double catalog_wavelengths[3] = {kLineD, kLineF, kLineC};
    // Work array of the model-glass computation, kept between calls.
    std::vector<double> work;
};

RefractiveIndexState g_index;

// NaN fails both tests, so an index from a pole or from a negative square is rejected here.
bool usable(double n) {
    return std::isfinite(n) && n > 0.0;
}

// Returns NaN instead of failing when n² is not positive, so normal_line_constants catches it with
// its finiteness check and falls back to the start constants.
double sellmeier_index(const double (&c)[6], double wavelength) {
    double l2 = wavelength * wavelength;
    double n2 = 1.0 + c[0] * l2 / (l2 - c[3]) + c[1] * l2 / (l2 - c[4]) + c[2] * l2 / (l2 - c[5]);
    return n2 > 0.0 ? std::sqrt(n2) : std::nan("");
}

// The air of the lens: index relative to air at 20 degrees and 1 atmosphere turned into the
// index relative to air at temperature and pressure, with the glass's temperature formula.
double correct_for_air(double n, double wavelength, const GlassData& glass, double temperature,
                       double pressure) {
    double dt = temperature - kReferenceTemperature;
    double l2 = wavelength * wavelength;
    double air15;
    // 1/λ² is undefined at zero wavelength, so a fixed value is used there instead.
    if (l2 >= kTiny) {
        double s = 1.0 / l2;
        air15 = 1.0 + 1e-8 * (6432.8 + 2949810.0 / (146.0 - s) + 25540.0 / (41.0 - s));
    } else {
        air15 = 1.000064328;
    }
    // Scales the refractivity of air15 to the 20 degree air that the glass indices are given
    // against.
    double air20 = 1.0 + 0.9828847124 * (air15 - 1.0);
    // Air at the lens's temperature and pressure; pressure enters both linearly and through a
    // small second-order term.
    double air_tp = 1.0 + (air15 - 1.0) * pressure *
                              (1.0 + pressure * (0.00079724 - 1.1932e-5 * temperature)) *
                              1.05426262 / (1.0 + 0.003661 * temperature);
    const double* t = glass.thermal;
    // The absolute formula works on the index against vacuum: multiplying by air20 gives it, the
    // change from the six thermal terms is scaled by (n²−1)/(2n), and dividing by air_tp gives the
    // index against the lens's air.
    if (glass.thermal_kind == kThermalAbsolute) {
        double n_abs = n * air20;
        double change = t[0] * dt + t[1] * dt * dt + t[2] * dt * dt * dt +
                        (t[3] * dt + t[4] * dt * dt) / (l2 - t[5] * t[5]);
        n_abs += (n_abs * n_abs - 1.0) / (2.0 * n_abs) * change;
        return n_abs / air_tp;
    }
    // t[0] is taken in units of 1e-6 per degree: t[0]=3 and dt=5 add 1.5e-5.
    if (glass.thermal_kind == kThermalDndT) {
        n += dt * t[0] * 1e-6;
        // The air is rescaled only when the pressure differs; a temperature change at reference
        // pressure leaves the air term out.
        if (pressure != kReferencePressure) n = n * air20 / air_tp;
        return n;
    }
    // Other kinds get no thermal change, only the air rescaling.
    if (pressure != kReferencePressure) n = n * air20 / air_tp;
    return n;
}

}  // namespace

// Leaves n untouched and returns false where no real, positive index exists, so callers can put in
// a placeholder.
bool dispersion_index(const GlassData& glass, double wavelength, double& n) {
    const double* c = glass.dispersion;
    double value;
    switch (glass.dispersion_kind) {
        case kDispersionNone:
            n = 1.0;
            return true;
        case kDispersionPowerSeries: {
            if (wavelength == 0.0) return false;
            double x = 1.0 / (wavelength * wavelength);
            // The Horner chain ends in c1 and is divided by x, so n² = c0 + c1·λ² + c2·λ⁻² +
            // c3·λ⁻⁴ + c4·λ⁻⁶ + c5·λ⁻⁸.
            double n2 = (((((c[5] * x + c[4]) * x + c[3]) * x + c[2]) * x + c[0]) * x + c[1]) / x;
            if (!std::isfinite(n2)) return false;
            // A series that falls below 1 is taken as no glass at all rather than as a guess.
            value = n2 >= 1.0 ? std::sqrt(n2) : 1.0;
            break;
        }
        case kDispersionSellmeier: {
            double l2 = wavelength * wavelength;
            double n2 =
                1.0 + c[0] * l2 / (l2 - c[3]) + c[1] * l2 / (l2 - c[4]) + c[2] * l2 / (l2 - c[5]);
            // The negated test also rejects NaN, and a wavelength on a pole (λ² equal to a C term)
            // gives an infinity that isfinite rejects.
            if (!(n2 > 0.0) || !std::isfinite(n2)) return false;
            value = std::sqrt(n2);
            break;
        }
        case kDispersionConrady: {
            if (!(wavelength > 0.0)) return false;
            double inverse = 1.0 / wavelength;
            // The last term is c2·λ^−3.5.
            value = c[0] + c[1] * inverse + c[2] * std::sqrt(std::pow(inverse, 7));
            break;
        }
        default:
            return false;
    }
    if (!usable(value)) return false;
    n = value;
    return true;
}

// Writes count indices to out and returns 0, or kMsgNoRealIndex when a wavelength got 1.0 because
// no real index exists there.
int glass_indices_at_wavelengths(const GlassData& glass, const LensWavelengths& lens, double* out) {
    const int count = lens.count;
    if (count <= 0) return 0;
    const bool corrected =
        lens.temperature != kReferenceTemperature || lens.pressure != kReferencePressure;
    int result = 0;
    // Marks the placeholders so the air correction does not turn their 1.0 into a corrected value.
    std::vector<char> no_index(static_cast<std::size_t>(count), 0);
    if (glass.dispersion_kind == kDispersionModelGlass) {
        // The work array only grows, to the largest lens count seen, and lives on in g_index
        // between calls.
        if (static_cast<int>(g_index.work.size()) < count)
            g_index.work.resize(static_cast<std::size_t>(count));
        if (model_glass_at_wavelengths(glass, lens.wavelengths, count, g_index.work.data()) != 0) {
            return 0;
        }
        for (int i = 0; i < count; ++i) out[i] = g_index.work[static_cast<std::size_t>(i)];
    } else if (glass.dispersion_kind >= kDispersionNone &&
               glass.dispersion_kind <= kDispersionConrady) {
        for (int i = 0; i < count; ++i) {
            double n;
            if (dispersion_index(glass, lens.wavelengths[i], n)) {
                out[i] = n;
            } else {
                out[i] = 1.0;
                no_index[static_cast<std::size_t>(i)] = 1;
                result = kMsgNoRealIndex;
            }
        }
    } else {
        // Kind 4 and unknown kinds compute nothing; correcting what the array already holds
        // would apply the air correction again on every call.
        return 0;
    }
    // At reference temperature and pressure the formula indices need no correction.
    if (!corrected) return result;
    for (int i = 0; i < count; ++i) {
        if (no_index[static_cast<std::size_t>(i)]) continue;
        double n =
            correct_for_air(out[i], lens.wavelengths[i], glass, lens.temperature, lens.pressure);
        if (usable(n)) {
            out[i] = n;
        } else {
            // A correction that yields no usable index also falls back to 1.0 and reports
            // kMsgNoRealIndex.
            out[i] = 1.0;
            result = kMsgNoRealIndex;
        }
    }
    return result;
}

// Returns either kStartConstants or g_index.constants, and a reference to the latter sees the next
// call's changes. Wavelengths match the cached ones only when all three are exactly equal.
const NormalLineConstants& normal_line_constants(const double* wavelengths, int count) {
    // Where the wavelengths give no constants of their own the standard lines' stand in, never
    // those of a lens before: a model glass then has the same indices however its lens came
    // to be (typed, or opened from its file).
    if (count < 3) return kStartConstants;
    const double l1 = wavelengths[0], l2 = wavelengths[1], l3 = wavelengths[2];
    if (l1 == g_index.constants.wavelengths[0] && l2 == g_index.constants.wavelengths[1] &&
        l3 == g_index.constants.wavelengths[2]) {
        return g_index.constants;
    }
    // The constants of the standard lines are given, not derived, so a lens that comes back to
    // them gets them again whatever wavelengths it had in between.
    if (l1 == kStartConstants.wavelengths[0] && l2 == kStartConstants.wavelengths[1] &&
        l3 == kStartConstants.wavelengths[2]) {
        g_index.constants = kStartConstants;
        return g_index.constants;
    }
    // Indices of the five reference glasses at the three lens wavelengths.
    double n[5][3];
    for (int g = 0; g < 5; ++g) {
        for (int w = 0; w < 3; ++w) {
            n[g][w] = sellmeier_index(kNormalLineGlasses[g], wavelengths[w]);
        }
    }
    NormalLineConstants next = kStartConstants;
    // v is an Abbe-like number (n1−1)/(n2−n3) and p a partial dispersion (n2−n1)/(n2−n3); k[1] and
    // k[0] are the slope and intercept of the line p = k0 + k1·v through glasses 0 and 1. When the
    // second and third wavelengths coincide, k[0] and k[1] keep their start values.
    if (l2 != l3) {
        auto v = [&](int g) { return (n[g][0] - 1.0) / (n[g][1] - n[g][2]); };
        auto p = [&](int g) { return (n[g][1] - n[g][0]) / (n[g][1] - n[g][2]); };
        next.k[1] = (p(0) - p(1)) / (v(0) - v(1));
        next.k[0] = p(0) - next.k[1] * v(0);
    }
    // k[2] and k[3] are glass 2's index and dispersion; k[4] and k[5] are the slopes of dispersion
    // against index from glass 2 to glasses 3 and 4.
    next.k[2] = n[2][0];
    next.k[3] = n[2][1] - n[2][2];
    next.k[4] = ((n[3][1] - n[3][2]) - next.k[3]) / (n[3][0] - next.k[2]);
    next.k[5] = ((n[4][1] - n[4][2]) - next.k[3]) / (n[4][0] - next.k[2]);
    // A non-finite constant returns the start constants without touching the cache, so the next
    // call with these wavelengths derives them again.
    for (double k : next.k) {
        if (!std::isfinite(k)) return kStartConstants;
    }
    next.wavelengths[0] = l1;
    next.wavelengths[1] = l2;
    next.wavelengths[2] = l3;
    g_index.constants = next;
    return g_index.constants;
}

// values[0] is the index at the first wavelength and values[1] the Abbe number or place. The
// second and third defining indices are written over values[1] and values[2], and a nonzero
// values[2] marks the glass as already derived.
void derive_model_glass_indices(GlassData& glass, const double* wavelengths, int count) {
    if (glass.model_indices == nullptr || glass.model_wavelengths == nullptr) return;
    const double* k = normal_line_constants(wavelengths, count).k;
    double* values = glass.model_indices;
    const bool has_second = glass.model_wavelengths[1] > 0.0;
    const bool has_third = has_second && glass.model_wavelengths[2] > 0.0;
    if (has_second && !has_third && glass.dispersion[0] != 0.0) {
        // With two values nothing marks the second as derived already, and derived again it
        // would be read as a place between the normal lines: each set-up starts from the index
        // and Abbe number as given, which the entry keeps.
        values[0] = glass.dispersion[0];
        values[1] = glass.dispersion[1];
    } else if (values[2] != 0.0) {
        return;
    }
    const double n = values[0];
    const double abbe = values[1];
    // Above 2 the second value is an Abbe number; up to 2 it places the glass between the
    // normal lines through glasses E (0) and D (1).
    double dispersion = abbe > 2.0 ? (n - 1.0) / abbe
                                   : (std::fabs(n) - k[2]) * ((k[4] - k[5]) * abbe + k[5]) + k[3];
    // From p = k0 + k1·v and v·d = n−1, the second index is n + k0·d + k1·(n−1). With the start
    // constants, n=1.5 and Abbe 50 give d=0.01, values[1]≈1.5070006 and values[2]≈1.4970006.
    if (glass.model_wavelengths[1] > 0.0) values[1] = n + (n - 1.0) * k[1] + k[0] * dispersion;
    if (glass.model_wavelengths[2] > 0.0) values[2] = values[1] - dispersion;
}

// The defining array is read at place count, so it must hold more than count entries.
void one_index_per_wavelength(const GlassData& glass, const double* wavelengths, int count,
                              double* indices) {
    const double* defining = glass.model_wavelengths;
    if (defining == nullptr || count < 2) return;
    // Bound to the lens wavelengths: every value defines the glass at the wavelength of its
    // place, or at none, and none lies beyond them. Its values stand as given, which its lens
    // file gives back place by place.
    bool bound = defining[count] <= kModelGlassCutoff;
    for (int w = 0; w < count && bound; ++w) {
        bound = defining[w] <= kModelGlassCutoff || defining[w] == wavelengths[w];
    }
    if (bound) return;
    // Values bound to wavelengths again (as a lens file binds them) are one point where two
    // wavelengths are alike, the later one's: so they are here.
    for (int i = 0; i < count; ++i) {
        for (int j = count - 1; j > i; --j) {
            if (std::fabs(wavelengths[j] - wavelengths[i]) <= kTiny) {
                indices[i] = indices[j];
                break;
            }
        }
    }
}

void model_glass_values_in_place(const GlassData& glass, const double* wavelengths, int count,
                                 int size, double* out) {
    // Counts the leading defining wavelengths above the cutoff, up to size; with either pointer
    // null it stays 0 and every place gets 1.0.
    int defined = 0;
    while (glass.model_indices != nullptr && glass.model_wavelengths != nullptr && defined < size &&
           glass.model_wavelengths[defined] > kModelGlassCutoff) {
        ++defined;
    }
    for (int w = 0; w < size; ++w) out[w] = w < defined ? glass.model_indices[w] : 1.0;
    one_index_per_wavelength(glass, wavelengths, std::min(count, size), out);
}

// Writes out only after every index succeeds, and returns 0 or kMsgModelGlassFailed. A glass whose
// name starts with a blank returns 0 and writes nothing.
int model_glass_at_wavelengths(const GlassData& glass, const double* wavelengths, int count,
                               double* out) {
    if (glass.name[0] == ' ') return 0;
    if (glass.model_wavelengths == nullptr || glass.model_indices == nullptr) {
        return kMsgModelGlassFailed;
    }
    // The scan of defining wavelengths is bounded by the larger of the cache's wavelength count
    // and the lens count.
    const int capacity = std::max(glass_cache().max_wavelengths, count);
    const double* defining = glass.model_wavelengths;
    const double* values = glass.model_indices;

    bool valid = true;
    // Any lens wavelength below 0.144 switches from interpolation to reading the stored values
    // place by place.
    for (int i = 0; i < count; ++i) {
        if (wavelengths[i] < kValidModelWavelength) valid = false;
    }
    double ref = count > 0 ? wavelengths[0] : 0.0;
    double scale = 1.0;
    if (count >= 2) {
        double lo = *std::min_element(wavelengths, wavelengths + count);
        double hi = *std::max_element(wavelengths, wavelengths + count);
        bool equal_pair = false;
        for (int i = 0; i < count && !equal_pair; ++i) {
            for (int j = i + 1; j < count; ++j) {
                if (std::fabs(wavelengths[i] - wavelengths[j]) < kSameWavelength) {
                    equal_pair = true;
                    break;
                }
            }
        }
        // ref and scale make u map the shortest lens wavelength to −1 and the longest to +1. With
        // a = 1/(lo−cutoff) and b = 1/(hi−cutoff), lo−ref = b(lo−hi)/(a+b) and scale =
        // ab(hi−lo)/(a+b). With one wavelength, twins or no spread, u is measured from the first
        // wavelength with scale 1.
        if (!equal_pair && hi - lo >= kSameWavelength) {
            double a = 1.0 / (lo - kModelGlassCutoff);
            double b = 1.0 / (hi - kModelGlassCutoff);
            ref = (lo * a + hi * b) / (a + b);
            scale = (hi - ref) / (hi - kModelGlassCutoff);
        }
    }
    auto u = [&](double w) { return (w - ref) / ((w - kModelGlassCutoff) * scale); };

    std::vector<double> xs, ys;
    if (valid && ref > 0.0) {
        int end = 0;
        while (end < capacity && defining[end] > kModelGlassCutoff) ++end;
        // Of defining wavelengths within kTiny of each other only the last is kept, matching the
        // latest-wins rule of one_index_per_wavelength.
        for (int j = 0; j < end; ++j) {
            bool later_twin = false;
            for (int k = j + 1; k < end; ++k) {
                if (std::fabs(defining[k] - defining[j]) <= kTiny) later_twin = true;
            }
            if (later_twin) continue;
            xs.push_back(u(defining[j]));
            ys.push_back(values[j]);
        }
        // A single point gets a copy at u+0.1, so the interpolation returns that index at every
        // wavelength.
        if (xs.size() == 1) {
            xs.push_back(xs[0] + 0.1);
            ys.push_back(ys[0]);
        }
    }
    std::vector<double> result(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        double n;
        if (ref >= 0.0 && valid) {
            if (poly_interpolate(xs.data(), ys.data(), static_cast<int>(xs.size()),
                                 u(wavelengths[i]), &n) != 0 ||
                !(n >= kSmallestIndex) || !std::isfinite(n)) {
                return kMsgModelGlassFailed;
            }
        } else {
            // Without interpolation each place's stored value stands, and a value below
            // kSmallestIndex is replaced by the first.
            n = values[i] < kSmallestIndex ? values[0] : values[i];
        }
        result[static_cast<std::size_t>(i)] = n;
    }
    if (!(ref >= 0.0 && valid)) one_index_per_wavelength(glass, wavelengths, count, result.data());
    std::copy(result.begin(), result.end(), out);
    return 0;
}

// Returns cache_index on success, its bitwise complement (3 gives −4) when the index is outside
// the cache or the model fails, or kMsgOutOfMemory. Unlike glass_indices_at_wavelengths, a
// correction with no usable result keeps the uncorrected index.
int model_glass_indices(int cache_index, const LensWavelengths& lens) {
    GlassCache& cache = glass_cache();
    if (cache_index < 0 || cache_index >= cache.count) return ~cache_index;
    GlassData& entry = cache.entries[cache_index];
    const int count = std::min(lens.count, cache.max_wavelengths);
    // At least one element is allocated even when count is 0, and it is freed on every path after
    // the allocation succeeds.
    double* work = alloc_array_of<double>(static_cast<std::size_t>(std::max(count, 1)));
    if (work == nullptr) return kMsgOutOfMemory;
    int result = ~cache_index;
    if (model_glass_at_wavelengths(entry, lens.wavelengths, count, work) == 0) {
        if (lens.temperature != kReferenceTemperature || lens.pressure != kReferencePressure) {
            for (int i = 0; i < count; ++i) {
                double n = correct_for_air(work[i], lens.wavelengths[i], entry, lens.temperature,
                                           lens.pressure);
                if (usable(n)) work[i] = n;
            }
        }
        std::copy(work, work + count, entry.index);
        result = cache_index;
    }
    mem_free(work);
    return result;
}

// Handles only glasses with table_flag 1; the per-wavelength array is allocated once at
// max_wavelengths and kept in the glass. With no pairs, the array keeps its earlier contents. The
// search assumes the table wavelengths ascend.
int interpolate_glass_table(GlassData& glass, const double* wavelengths, int count,
                            int max_wavelengths) {
    if (glass.table_flag != 1) return 0;
    if (glass.table_at_wavelengths == nullptr) {
        glass.table_at_wavelengths =
            alloc_array_of<double>(static_cast<std::size_t>(std::max(max_wavelengths, 1)));
        if (glass.table_at_wavelengths == nullptr) return kMsgOutOfMemory;
    }
    const int pairs = std::clamp(glass.table_count, 0, kMaxTablePairs);
    if (pairs == 0) return 0;
    const double* tw = glass.table_wavelengths;
    const double* tv = glass.table_values;
    count = std::min(count, max_wavelengths);
    for (int i = 0; i < count; ++i) {
        double w = wavelengths[i];
        double value;
        // Outside the table the end values are held, not extrapolated.
        if (w <= tw[0]) {
            value = tv[0];
        } else if (w >= tw[pairs - 1]) {
            value = tv[pairs - 1];
        } else {
            int j = 0;
            while (j + 1 < pairs - 1 && w >= tw[j + 1]) ++j;
            // Three points around the interval [j, j+1]: one more to the left where there is one.
            int start = j >= 1 ? j - 1 : j;
            // With 5 pairs, a w in [tw[0], tw[1]) uses points 0 to 2 and a w in [tw[3], tw[4])
            // uses points 2 to 4. With 2 pairs, start becomes −1 and linear interpolation is used.
            if (start + 2 > pairs - 1) start = pairs - 3;
            if (pairs < 3 || start < 0 ||
                poly_interpolate(tw + start, tv + start, 3, w, &value) != 0) {
                double span = tw[j + 1] - tw[j];
                value = span != 0.0 ? tv[j] + (tv[j + 1] - tv[j]) * (w - tw[j]) / span : tv[j];
            }
            value = round_significant(value, kTableDigits);
        }
        glass.table_at_wavelengths[i] = value;
    }
    return 0;
}

int recompute_catalog_dispersion(const LensWavelengths& lens) {
    const int used = std::clamp(lens.count, 0, 3);
    LensWavelengths three = lens;
    three.count = used;
    for (int c = 0; c < kGlassCatalogCount; ++c) {
        GlassCatalog& catalog = glass_catalog(c);
        for (int g = 0; g < catalog.count; ++g) {
            CatalogGlass& record = catalog.glasses[g];
            GlassData data{};
            double n[3] = {0.0, 0.0, 0.0};
            if (used == 0 || read_glass_data(record.file_position, c, data) != 0 ||
                glass_indices_at_wavelengths(data, three, n) != 0) {
                record.nd = 0.0;
                record.vd = 0.0;
                continue;
            }
            record.nd = n[0];
            double spread = n[1] - n[2];
            record.vd = used >= 3 && std::fabs(spread) >= kTiny ? (n[0] - 1.0) / spread : 0.0;
        }
    }
    for (int i = 0; i < used; ++i) g_index.catalog_wavelengths[i] = lens.wavelengths[i];
    return 0;
}

const double* catalog_wavelengths() {
    return g_index.catalog_wavelengths;
}

// An out-of-range catalogue or glass returns kMsgGlassNotDescribed; a null pointer skips that
// output.
int glass_nd_vd(int glass, int catalog, double* nd, double* vd) {
    if (catalog < 0 || catalog >= kGlassCatalogCount) return kMsgGlassNotDescribed;
    const GlassCatalog& cat = glass_catalog(catalog);
    if (glass < 0 || glass >= cat.count) return kMsgGlassNotDescribed;
    if (nd != nullptr) *nd = cat.glasses[glass].nd;
    if (vd != nullptr) *vd = cat.glasses[glass].vd;
    return 0;
}

// Builds a two-line description, with a newline after the chemical class. Each zero property is
// shown as " - " and a zero cost as " * ".
int glass_description(int glass, int catalog, int wavelength_count, std::string& line) {
    if (catalog < 0 || catalog >= kGlassCatalogCount) return kMsgGlassNotDescribed;
    const GlassCatalog& cat = glass_catalog(catalog);
    if (glass < 0 || glass >= cat.count) return kMsgGlassNotDescribed;
    const CatalogGlass& g = cat.glasses[glass];
    char name[kGlassNameLength + 1];
    std::memcpy(name, g.name, sizeof name);
    // Cuts the name at its first blank, so a padded name prints bare.
    if (char* blank = std::strchr(name, ' ')) *blank = '\0';

    char part[128];
    line.clear();
    // snprintf returns the length it wanted, so a piece longer than the buffer is appended only up
    // to the 127 characters written, and a negative return adds nothing.
    auto add = [&](int written) {
        if (written > 0) line.append(part, std::min<std::size_t>(written, sizeof part - 1));
    };
    // V is shown only when three wavelengths are in use, which is also when
    // recompute_catalog_dispersion computes it.
    if (wavelength_count >= 3) {
        add(std::snprintf(part, sizeof part, "%s; n=%.6f; V=%.2f;", name, g.nd, g.vd));
    } else {
        add(std::snprintf(part, sizeof part, "%s; n=%.6f;", name, g.nd));
    }
    auto field = [&](const char* format, double value, const char* empty) {
        if (value == 0.0) {
            line += empty;
        } else {
            add(std::snprintf(part, sizeof part, format, value));
        }
    };
    field(" dens=%.2f;", g.density, " dens= - ;");
    field(" hard=%.0f;", g.hardness, " hard= - ;");
    if (g.chemical_class == 0) {
        line += " chem= - ;\n";
    } else {
        add(std::snprintf(part, sizeof part, " chem=%d;\n", g.chemical_class));
    }
    field(" dndT=%.1f;", g.dn_dt, " dndT= - ;");
    field(" TCE=%.0f;", g.tce, " TCE= - ;");
    if (g.bubble_class[0] == '\0') {
        line += " bub= - ;";
    } else {
        add(std::snprintf(part, sizeof part, " bub=%s;", g.bubble_class));
    }
    field(" trans=%.3f;", g.transmission, " trans= - ;");
    field(" cost=%.2f;", g.cost, " cost= * ;");
    if (g.availability == '\0') {
        line += " avail= -";
    } else {
        add(std::snprintf(part, sizeof part, " avail=%c", g.availability));
    }
    return 0;
}
