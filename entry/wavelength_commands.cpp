/*
 * Enters the lens's wavelengths and weights from commands. WV and WW replace the entries in order,
 * and the numbered forms set one entry, growing the table when needed. cmd_wavelengths snapshots
 * the lens and runs the case under UpdateOutputSwitch. It then calls wavelengths_entered, which
 * flags the change, rebinds index-and-Abbe model glasses, marks tolerance results stale and,
 * unless entry is deferred, prepares gradient records. Unless entry is deferred, the set-up
 * follows and undoes the change on failure. Out-of-range wavelengths are replaced by the default
 * through wavelength_taken.
 */
#include "entry/wavelength_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "entry/entry_frame.h"
#include "entry/grin_prepare.h"
#include "lens/glass_cache.h"
#include "lens/glass_lookup.h"
#include "lens/lens_data.h"
#include "lens/lens_value_ranges.h"
#include "lens/surface_materials.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"

bool model_glass_holds_indices() {
    const int image = lens_data().image_surface;
    // Scans surfaces 1 through the image surface. A model glass counts when the magnitude of its
    // first defining value differs from 1 by more than kTiny.
    for (int n = 1; n <= image; ++n) {
        const SurfaceRecord& s = surface(n);
        const double* values = s.medium_work[kMediumDefiningValues];
        if (s.medium_kind == kMediumModelGlass && values != nullptr &&
            std::fabs(std::fabs(values[0]) - 1.0) > kTiny) {
            return true;
        }
    }
    return false;
}

namespace {

double default_wavelength() {
    // The setting is taken by magnitude. Zero, or more than kMaxDefaultWavelength, gives
    // kFallbackWavelength.
    const double w = std::fabs(get_setting_double(kSettingWavelengthDefaults, 0, 0));
    return w > 0.0 && w <= kMaxDefaultWavelength ? w : kFallbackWavelength;
}

// A wavelength out of range is refused with the range, and its entry (from 1) takes the default
// wavelength, as the new lens's first is.
double wavelength_taken(double w, int entry) {
    if (wavelength_in_range(w)) return w;
    const double taken = default_wavelength();
    char given[40];
    // The refused value is written with up to ten significant digits into a bounded buffer for the
    // message.
    std::snprintf(given, sizeof given, "%.10g", w);
    msg_box(kMsgWavelengthOutOfRange, entry, taken, given, kMaxDefaultWavelength,
            "the default wavelength");
    return taken;
}

int all_wavelengths() {
    // Outside a lens entry or bulk read, new wavelengths are refused while a model glass holds its
    // own indices.
    if (test_state_flag(kFlagLensEntryInProgress) == 0 &&
        test_state_flag(kFlagLensReadInBulk) == 0 && model_glass_holds_indices()) {
        return set_error_msg(kMsgModelGlassHoldsIndices);
    }
    // No arguments leave the table as it was.
    if (!arg_given(0)) return 0;
    LensData& l = lens_data();
    // The reference wavelength goes back to the first entry.
    l.current_wavelength = 0;
    const int capacity = max_wavelengths();
    int count = 0;
    bool overflow = false;
    // Arguments are taken up to the first missing one, and each entry's weight is reset to 1. Past
    // capacity the rest are dropped and reported after the echo. For example, capacity 10 with 12
    // arguments stores 10.
    for (int i = 0; i < kWavelengthArguments && arg_given(i); ++i) {
        if (i >= capacity) {
            overflow = true;
            break;
        }
        l.wavelengths[i].wavelength = wavelength_taken(arg_double(i), i + 1);
        l.wavelengths[i].weight = 1.0;
        count = i + 1;
    }
    l.wavelength_count = count;
    print_msg(kMsgWavelengthEcho);
    for (int i = 0; i < count; ++i) {
        if (i > 0) text_spaces(12);
        text_number(l.wavelengths[i].wavelength);
        text_newline();
    }
    if (overflow) msg_box(kMsgTooManyWavelengths, capacity);
    return 0;
}

int all_weights() {
    if (!arg_given(0)) return 0;
    LensData& l = lens_data();
    // Only existing entries get weights, and extra arguments are ignored. A missing argument keeps
    // its entry's weight. A negative weight is reported and kept out, while the other entries are
    // still set.
    const int count = std::min(l.wavelength_count, kWavelengthArguments);
    for (int i = 0; i < count; ++i) {
        if (!arg_given(i)) continue;
        const double g = arg_double(i);
        if (g >= 0.0) {
            l.wavelengths[i].weight = g;
        } else {
            msg_box(kMsgNegativeWeight);
        }
    }
    print_msg(kMsgWeightEcho);
    for (int i = 0; i < count; ++i) {
        if (i > 0) text_spaces(12);
        text_number(l.wavelengths[i].weight);
        text_newline();
    }
    return 0;
}

int one_entry(int command) {
    const ArgCell* first = arg_cell(0);
    const ArgCell* second = arg_cell(1);
    // Needs an int entry number followed by a double value. Anything else returns 1 without a
    // message.
    if (first == nullptr || second == nullptr || first->type != kArgInt ||
        second->type != kArgDouble) {
        return 1;
    }
    const int k = first->value.i;
    double value = second->value.d;
    const int capacity = max_wavelengths();
    // Entry numbers count from 1 up to capacity.
    if (k < 1 || k > capacity) return set_error_msg(kMsgTooManyWavelengths, capacity);
    LensData& l = lens_data();
    WavelengthEntry* table = l.wavelengths;
    const bool wavelength = command == kCmdWavelengthEntry;
    // As WV and WW take them, which is how the lens file gives them back.
    if (wavelength) value = wavelength_taken(value, k);
    // A negative weight is reported and nothing is stored, yet the result is 0.
    if (!wavelength && value < 0.0) {
        msg_box(kMsgNegativeWeight);
        return 0;
    }
    if (k - 1 < l.wavelength_count) {
        (wavelength ? table[k - 1].wavelength : table[k - 1].weight) = value;
    } else {
        // Beyond the table, the gap entries take the first wavelength (or the new value when the
        // table is empty) and weight 0. For example, with two entries, WW5 0.3 fills entries 3 and
        // 4 with table[0]'s wavelength and weight 0, gives entry 5 weight 0.3, and sets the count
        // to 5.
        const double first_wavelength = l.wavelength_count > 0 ? table[0].wavelength : value;
        for (int i = l.wavelength_count; i < k - 1; ++i) {
            table[i].wavelength = first_wavelength;
            table[i].weight = 0.0;
        }
        table[k - 1].wavelength = wavelength ? value : first_wavelength;
        table[k - 1].weight = wavelength ? 1.0 : value;
        l.wavelength_count = k;
    }
    print_msg(wavelength ? kMsgWavelengthEntryEcho : kMsgWeightEntryEcho, k);
    text_out(" ");
    text_number(value);
    text_newline();
    return 0;
}

int wavelength_commands_run_case(int command) {
    switch (command) {
        case kCmdWavelengths:
            return all_wavelengths();
        case kCmdWeights:
            return all_weights();
        case kCmdWavelengthEntry:
        case kCmdWeightEntry:
            return one_entry(command);
        default:
            return 0;
    }
}

// A model glass given by index and Abbe number is bound to the lens's wavelengths, as its lens
// file reads it (GLA MOD takes the index at the first wavelength): new wavelengths bind it anew,
// so that the lens saved opens as it lists.
void rebind_index_abbe_glasses() {
    const LensData& l = lens_data();
    GlassCache& cache = glass_cache();
    // Runs from surface 0 to the image surface, never past surface_limit.
    for (int n = 0; n <= l.image_surface && n <= surface_limit(); ++n) {
        const SurfaceRecord& s = surface(n);
        if (s.medium_kind != kMediumModelIndexAbbe &&
            s.medium_kind != kMediumModelIndexAbbeComputed) {
            continue;
        }
        const int cached = find_cached_glass(s.medium_name, CachedGlass::kModel);
        // Only glasses found in the model cache with model_wavelengths set are rebound.
        if (cached < 0 || cache.entries[cached].model_wavelengths == nullptr) continue;
        bind_index_abbe_glass(cache.entries[cached]);
    }
}

}  // namespace

void wavelengths_entered() {
    // Set whenever wavelengths change, whichever path entered them.
    lens_flags().wavelengths_changed = 1;
    lens_flags().bounds_stale = 1;
    rebind_index_abbe_glasses();
    lens_data().tolerance_results = 1;
    // Gradient records are prepared only when entry is not deferred.
    if (!entry_deferred()) prepare_grin_records();
}

int cmd_wavelengths() {
    const LensBefore before;
    int rc = 0;
    {
        UpdateOutputSwitch output;
        rc = wavelength_commands_run_case(current_command());
        // A failed case returns before wavelengths_entered, so nothing is flagged.
        if (rc != 0) return rc;
        wavelengths_entered();
        // A deferred entry skips the set-up. The output switch ends with this block, before the
        // set-up runs.
        if (entry_deferred()) return 0;
    }
    return entry_lens_setup_or_undo(before);
}
