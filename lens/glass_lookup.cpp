/*
 * Resolves a blank-padded glass name to a position in one of the glass catalogues and keeps the
 * glass cache's indices in step with the lens wavelengths. A name beginning "O_" may first be
 * swapped for the catalogue name its substitution list gives. glass_cache_entry either recomputes
 * an entry already cached or reads the glass from its catalogue and appends it through
 * add_glass_to_cache. Every index computation takes its wavelengths from current_lens_wavelengths,
 * whose array is shared file state rebuilt on each call and released on a lens-layer reset.
 */
#include "lens/glass_lookup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "lens/lens_data.h"
#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/output_options.h"
#include "runtime/parameters.h"
#include "runtime/text_output.h"

namespace {

// Storage behind the wavelength pointer that current_lens_wavelengths returns; it is resized and
// refilled on every call, so a caller must not keep an older pointer across a later call.
std::vector<double> g_wavelengths;

// Prints a message to the text output even while output is off, and beeps: the user must see
// that the glass is not the one the name suggests.
template <typename... Args>
void print_glass_notice(int code, const Args&... args) {
    // The option is restored afterwards, so a caller running with output off gets it off again
    // once the notice is printed.
    const int was_on = output_option(kOptionOutputOn);
    set_output_option(kOptionOutputOn, 1);
    print_msg(code, args...);
    text_newline();
    set_output_option(kOptionOutputOn, was_on);
    if (platform::UiBackend* ui = platform::current_ui()) ui->beep();
}

// The "O_" substitution: the catalogue name the list gives for name, bounded to the name field;
// false when the name has none.
bool substituted_name(const char* name, char (&out)[kGlassNameLength + 1]) {
    if (name[0] != 'O' || name[1] != '_') return false;
    // A failed selection of the list, or an empty list, means no substitution, and the name is
    // searched as written.
    if (select_param_list(kParamGlassSubstitutions) != 0 || value_list_count() == 0) return false;
    const std::string word = shown_glass_name(name);
    int index = -1;
    const char* value = match_list_word(word.c_str(), &index);
    // A null value or a negative index means the word matched no entry of the list.
    if (value == nullptr || index < 0) return false;
    pad_glass_name(value, out);
    return true;
}

// Binary search on raw bytes needs each catalogue sorted in memcmp order over the full padded
// name. Catalogues are tried from the last down, so a name present in several resolves to the
// highest-numbered one. For example, with three catalogues and the name only in catalogue 0, the
// loop tries 2 and 1, then returns catalogue 0's position. On a miss, catalog is reset to 0 and -1
// is returned.
std::int32_t search_catalogs(const char* name, int& catalog) {
    for (int c = kGlassCatalogCount - 1; c >= 0; --c) {
        catalog = c;
        const GlassCatalog& cat = glass_catalog(c);
        int low = 0;
        int high = cat.count - 1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            const int order = std::memcmp(name, cat.glasses[middle].name, kGlassNameLength);
            if (order < 0) {
                high = middle - 1;
            } else if (order > 0) {
                low = middle + 1;
            } else {
                return cat.glasses[middle].file_position;
            }
        }
    }
    catalog = 0;
    return -1;
}

// Indices (and table values) of a catalogue glass at the lens wavelengths; a formula without a
// real index at some wavelength is reported.
void compute_entry_indices(GlassData& entry, const LensWavelengths& lens) {
    // Only the no-real-index result is reported; any other result passes silently.
    if (glass_indices_at_wavelengths(entry, lens, entry.index) == kMsgNoRealIndex) {
        msg_box(kMsgNoRealIndex, shown_glass_name(entry.name).c_str());
    }
}

}  // namespace

// rewritten, when given, must hold kGlassNameLength + 1 bytes. It receives the substituted name
// even when that name is not found, and the notice is printed only on a hit.
std::int32_t find_glass(const char* name, int& catalog, char* rewritten) {
    char substitute[kGlassNameLength + 1];
    if (!substituted_name(name, substitute)) return search_catalogs(name, catalog);
    // This is taken before the copy into rewritten, because glass_cache_entry passes the same
    // buffer as name and rewritten, and the copy would overwrite the original name the notice
    // shows.
    const std::string before = shown_glass_name(name);
    const std::int32_t position = search_catalogs(substitute, catalog);
    if (rewritten != nullptr) std::memcpy(rewritten, substitute, sizeof substitute);
    if (position >= 0)
        print_glass_notice(kMsgGlassSubstituted, before.c_str(),
                           shown_glass_name(substitute).c_str());
    return position;
}

int find_cached_glass(const char* name, CachedGlass which) {
    const GlassCache& cache = glass_cache();
    for (int i = 0; i < cache.count; ++i) {
        const GlassData& g = cache.entries[i];
        const bool model = g.dispersion_kind == kDispersionModelGlass;
        // A model glass's stand-in is neither: a catalogue glass of its name is another glass.
        if ((which == CachedGlass::kModel && !model) ||
            (which == CachedGlass::kCatalogue && (model || g.model_stand_in))) {
            continue;
        }
        // Only the first kGlassNameLength bytes are compared, so the terminator plays no part.
        if (std::memcmp(g.name, name, kGlassNameLength) == 0) return i;
    }
    return -1;
}

LensWavelengths current_lens_wavelengths() {
    const LensData& l = lens_data();
    // The count is clamped to between 0 and max_wavelengths(), and forced to 0 when the lens has
    // no wavelength array.
    int count = std::clamp(l.wavelength_count, 0, max_wavelengths());
    if (l.wavelengths == nullptr) count = 0;
    g_wavelengths.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) g_wavelengths[i] = l.wavelengths[i].wavelength;
    LensWavelengths lens{g_wavelengths.data(), count};
    lens.temperature = l.temperature;
    lens.pressure = l.pressure;
    return lens;
}

int glass_cache_entry(char* name) {
    const int cached = find_cached_glass(name, CachedGlass::kCatalogue);
    // A match at entry 0 is returned as it stands, with no recompute, just as
    // refresh_glass_cache_indices leaves entry 0 alone.
    if (cached == 0) return 0;
    const LensWavelengths lens = current_lens_wavelengths();
    if (cached > 0) {
        GlassData& entry = glass_cache().entries[cached];
        compute_entry_indices(entry, lens);
        if (entry.table_flag == 1 && interpolate_glass_table(entry, lens.wavelengths, lens.count,
                                                             glass_cache().max_wavelengths) != 0) {
            msg_box(kMsgNoMemoryForGlass);
            return -1;
        }
        return cached;
    }
    int catalog = 0;
    // Because name is passed twice, a substituted glass is cached, and reported when missing,
    // under its catalogue name.
    const std::int32_t position = find_glass(name, catalog, name);
    if (position < 0) {
        msg_box(kMsgGlassNotFound, shown_glass_name(name).c_str());
        return -1;
    }
    // An obsolete catalogue still supplies the glass; the user is only told.
    if (catalog == kObsoleteCatalog)
        print_glass_notice(kMsgObsoleteGlass, shown_glass_name(name).c_str());
    GlassData glass{};
    if (read_glass_data(position, catalog, glass) != 0) {
        msg_box(kMsgCatalogUnreadable, glass_catalog_path(catalog, "", "").c_str());
        return -1;
    }
    return add_glass_to_cache(name, glass);
}

int add_glass_to_cache(const char* name, const GlassData& glass) {
    GlassCache& cache = glass_cache();
    if (cache.entries == nullptr || (cache.count >= cache.capacity && grow_glass_cache() == 0)) {
        msg_box(kMsgNoMemoryForGlass);
        return -1;
    }
    // The count grows only at the end, so a failure in table interpolation leaves this slot
    // unclaimed, and the next add reuses it.
    const int index = cache.count;
    GlassData& entry = cache.entries[index];
    std::memcpy(entry.name, name, kGlassNameLength);
    entry.name[kGlassNameLength] = '\0';
    entry.model_stand_in = false;
    // An entry that served a model glass before the last reset still holds its arrays.
    mem_free(entry.model_wavelengths);
    mem_free(entry.model_indices);
    entry.model_wavelengths = nullptr;
    entry.model_indices = nullptr;
    entry.dispersion_kind = glass.dispersion_kind;
    entry.dispersion_count = glass.dispersion_count;
    entry.thermal_kind = glass.thermal_kind;
    entry.thermal_count = glass.thermal_count;
    std::copy(std::begin(glass.dispersion), std::end(glass.dispersion), entry.dispersion);
    std::copy(std::begin(glass.thermal), std::end(glass.thermal), entry.thermal);
    entry.tce = glass.tce;
    entry.table_flag = glass.table_flag;
    // The clamp keeps the table copies below within the entry's fixed arrays.
    entry.table_count = std::clamp(glass.table_count, 0, kMaxTablePairs);
    const LensWavelengths lens = current_lens_wavelengths();
    if (entry.table_flag != 1) {
        mem_free(entry.table_at_wavelengths);
        entry.table_at_wavelengths = nullptr;
    } else {
        std::copy(glass.table_wavelengths, glass.table_wavelengths + entry.table_count,
                  entry.table_wavelengths);
        std::copy(glass.table_values, glass.table_values + entry.table_count, entry.table_values);
        if (interpolate_glass_table(entry, lens.wavelengths, lens.count, cache.max_wavelengths) ==
            kMsgOutOfMemory) {
            msg_box(kMsgNoMemoryForGlass);
            return -1;
        }
    }
    compute_entry_indices(entry, lens);
    ++cache.count;
    return index;
}

void refresh_glass_cache_indices() {
    GlassCache& cache = glass_cache();
    const LensWavelengths lens = current_lens_wavelengths();
    // Model glasses take their indices from model_glass_indices; every other entry is recomputed,
    // with its table interpolated when it has one.
    for (int i = 1; i < cache.count; ++i) {
        GlassData& entry = cache.entries[i];
        if (entry.dispersion_kind == kDispersionModelGlass) {
            // A failure leaves the old indices; the material update reports it.
            model_glass_indices(i, lens);
            continue;
        }
        compute_entry_indices(entry, lens);
        if (entry.table_flag == 1) {
            interpolate_glass_table(entry, lens.wavelengths, lens.count, cache.max_wavelengths);
        }
    }
}

namespace {
void reset_glass_lookup() {
    // Swapping with an empty vector releases the capacity, which clear would keep.
    std::vector<double>().swap(g_wavelengths);
}
const platform::StateReset glass_lookup_state_reset{"lens/glass_lookup", reset_glass_lookup,
                                                    platform::ResetLayer::lens};
}  // namespace

int refuse_unfit_model_index(double index) {
    // The comparison is false for NaN, so NaN reaches the error, as do 0.0 and anything below
    // 1e-20.
    if (index >= kLeastModelIndex) return 0;  // and a NaN is refused
    return set_error_msg(kMsgTableIndexTooSmall, kLeastModelIndex);
}
