#include "entry/glass_entry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "entry/at_surface_entry.h"
#include "entry/entry_frame.h"
#include "entry/lens_block.h"
#include "entry/surface_data.h"
#include "lens/glass_catalog.h"
#include "lens/glass_lookup.h"
#include "lens/lens_data.h"
#include "lens/refractive_index.h"
#include "lens/surface_groups.h"
#include "lens/surface_materials.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/lens_data_guard.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_case.h"
#include "runtime/text_output.h"

namespace {

constexpr double kNoDistance = 1e10;

bool starts(const std::string& name, const char* word) {
    return name.compare(0, std::char_traits<char>::length(word), word) == 0;
}

// The dispersion of three indices as the nearest-glass search compares it.
double dispersion_of(const double* n, int wavelengths) {
    if (wavelengths <= 2) return 0.0;
    const double spread = n[1] - n[2];
    return std::fabs(spread) >= kTiny ? (n[0] - 1.0) / spread : 0.0;
}

// Echo: the medium name, and for a model glass of indices its index at each wavelength.
void echo_medium(int n) {
    const SurfaceRecord& s = surface(n);
    print_msg(kMsgMediumName, without_trailing_blanks(s.medium_name).c_str());
    if (s.medium_kind != kMediumModelGlass) return;
    const int cached = find_cached_glass(s.medium_name, CachedGlass::kModel);
    if (cached < 0) return;
    // The indices the glass has at the lens wavelengths, not its defining values alone: a
    // glass given one index has it at every wavelength. The set-up computes them again.
    model_glass_indices(cached, current_lens_wavelengths());
    const GlassData& entry = glass_cache().entries[cached];
    print_msg(kMsgModelIndices);
    for (int w = 0; w < lens_data().wavelength_count; ++w) {
        if (w > 0) text_spaces(12);
        text_number(entry.index[w]);
        text_newline();
    }
}

// A catalogue glass by name: kind 2 (9 for GLF). A name no catalogue holds fails with -546 and
// leaves the surface as it was (a lens file read keeps the air a new surface has).
int catalogue_glass(int n, int command, const std::string& name) {
    // A name left out is no glass to look up: the user is told to give one.
    if (name.find_first_not_of(' ') == std::string::npos) {
        return set_error_msg(kMsgGlassNameMissing);
    }
    char padded[kGlassNameLength + 1];
    pad_glass_name(name.c_str(), padded);
    int catalog = 0;
    if (find_glass(padded, catalog) < 0) {
        return set_error_msg(kMsgGlassNotInCatalogue, name.c_str());
    }
    const int kind = command == kCmdGlassFixed ? kMediumGlassFixed : kMediumGlass;
    return set_surface_medium(n, kind, name.c_str(), 0);
}

// GLAn: a line of a lens file after the GLA line of a model glass whose indices did not all fit
// on it. The values go to the defining values of the surface's model glass at the lens
// wavelengths from n on.
int continue_model_glass(int n) {
    const SurfaceRecord& s = surface(n);
    const int cached =
        s.medium_kind == kMediumModelGlass || s.medium_kind == kMediumModelGlassComputed
            ? find_cached_glass(s.medium_name, CachedGlass::kModel)
            : -1;
    if (cached < 0) return set_error_msg(kMsgNotModelGlass, n);
    const LensData& l = lens_data();
    const int count = std::min(l.wavelength_count, max_wavelengths());
    const int first = arg_int(0);
    if (first < 1 || first > count) return set_error_msg(kMsgOutsideWavelengths, first);
    std::vector<double> values;
    for (int k = 1; k < arg_count() && arg_given(k); ++k) {
        const int w = first - 1 + k - 1;
        if (w >= count) return set_error_msg(kMsgOutsideWavelengths, w + 1);
        values.push_back(arg_double(k));
    }
    // The glass another surface names too: continued with the indices it has, it stays as it
    // is; with others it would change on that surface as well.
    bool agrees = true;
    if (const int holder = model_glass_shared(n, first - 1, values, &agrees); holder >= 0) {
        if (agrees) return 0;
        return set_error_msg(kMsgModelGlassNameTaken, holder,
                             without_trailing_blanks(s.medium_name).c_str());
    }
    GlassData& g = glass_cache().entries[cached];
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::size_t w = static_cast<std::size_t>(first - 1) + k;
        g.model_wavelengths[w] = l.wavelengths[w].wavelength;
        g.model_indices[w] = values[k];
        g.index[w] = values[k];
    }
    return 0;
}

bool names_mirror(const std::string& name) {
    return starts(name, "RFL") || starts(name, "REFLECT") || starts(name, "RFH") ||
           starts(name, "REFL_HATCH");
}

int enter_glass(int n, int command) {
    if (command == kCmdGlassIndicesFrom) return continue_model_glass(n);
    const bool model = arg_int(0) != 0;
    std::string name = entry_text(1, std::string::npos);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Air and mirrors are named by how their names begin; any other name is a glass's, whole.
    if (!names_mirror(name) && !starts(name, "AIR") && !starts(name, "FIX")) {
        if (const int rc = refuse_long_glass_name(name); rc != 0) return rc;
    }
    if (name.size() > kMediumNameLength) name.resize(kMediumNameLength);
    if (names_mirror(name)) {
        // The object surface cannot reflect: its medium stays. Nor does the image surface, which
        // no medium follows: refused as a glass is.
        if (const int rc = refuse_glass_on_image(n); rc != 0) return rc;
        return n >= 1 ? set_surface_medium(n, kMediumMirror, name.c_str(), 0) : 0;
    }
    if (starts(name, "AIR")) return set_surface_medium(n, kMediumAir, name.c_str(), 0);
    if (const int rc = refuse_glass_on_image(n); rc != 0) return rc;
    if (model) {
        // The second value is an Abbe number, or a place between two normal lines: any number.
        // The index is what the glass's values at other wavelengths are derived from.
        // An index left out is asked for, and checked as it is answered.
        if (arg_given(2)) {
            if (const int rc = refuse_unfit_model_index(arg_double(2)); rc != 0) return rc;
        }
        return set_surface_medium(n, kMediumModelIndexAbbe, name.c_str(), 0);
    }
    if (starts(name, "FIX")) return fix_model_glass(n, -1);
    if (arg_given(2)) return set_surface_medium(n, kMediumModelGlass, name.c_str(), 0);
    return catalogue_glass(n, command, name);
}

// The surface's indices at the first (at most three) lens wavelengths, after its material is
// brought up to date.
int model_indices(int n, double* out) {
    if (const int rc = update_surface_material(n, 0); rc != 0) return rc;
    const int count = std::min(lens_data().wavelength_count, 3);
    for (int w = 0; w < count; ++w) out[w] = surface(n).index[w];
    return 0;
}

// Stores a catalogue glass of the name on surface n, removing the glass's optimisation
// variables first (a glass can be two of them).
int store_catalogue_glass(int n, const std::string& name) {
    for (int pass = 0; pass < 2; ++pass) {
        int variable = 0;
        if (!find_glass_variable(n, &variable)) break;
        char line[80];
        std::snprintf(line, sizeof line, "Add_variable_in_spreadsheet %d del", variable + 1);
        const int output = get_setting_flag(kSetOutputOn);
        const bool entering = test_state_flag(kFlagLensEntryInProgress) != 0;
        set_setting_flag(kSetOutputOn, 0);
        if (entering) clear_state_flag(kFlagLensEntryInProgress);
        {
            // The program's own line, also when lens data set the glass.
            const TrustedCodeScope trusted;
            run_command_string(line, 0);
        }
        if (entering) set_state_flag(kFlagLensEntryInProgress);
        set_setting_flag(kSetOutputOn, output);
    }
    const int rc = set_surface_medium(n, kMediumGlass, name.c_str(), 0);
    lens_flags().materials_changed = 1;
    return rc;
}

}  // namespace

bool names_other_medium(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return names_mirror(upper) || starts(upper, "AIR") || starts(upper, "FIX");
}

bool is_model_glass_kind(int kind) {
    return kind == kMediumModelGlass || kind == kMediumModelIndexAbbe ||
           kind == kMediumModelGlassComputed || kind == kMediumModelIndexAbbeComputed;
}

std::string nearest_catalogue_glass(int n, bool all, int catalog) {
    const int wavelengths = lens_data().wavelength_count;
    double target[3] = {0.0, 0.0, 0.0};
    if (wavelengths < 1 || model_indices(n, target) != 0) return std::string();
    const double v = dispersion_of(target, wavelengths);
    // The catalogue records hold the index at the first lens wavelength and the dispersion of
    // the first three once this has run.
    recompute_catalog_dispersion(current_lens_wavelengths());
    double best = kNoDistance;
    std::string found;
    for (int c = 0; c < kGlassCatalogCount; ++c) {
        if (!all && c != catalog) continue;
        const GlassCatalog& cat = glass_catalog(c);
        for (int g = 0; g < cat.count; ++g) {
            const CatalogGlass& glass = cat.glasses[g];
            if (glass.nd == 0.0) continue;  // no index at these wavelengths
            double distance = 10000.0 * (glass.nd - target[0]) * (glass.nd - target[0]);
            if (wavelengths > 2) distance += (glass.vd - v) * (glass.vd - v);
            if (distance < best) {
                best = distance;
                found.assign(glass.name, kGlassNameLength);
            }
        }
    }
    return found;
}

int fix_model_glass(int n, int catalog) {
    if (!is_model_glass_kind(surface(n).medium_kind)) return set_error_msg(kMsgNotModelGlass, n);
    if (catalog < 0) {
        ArgCell cell{};
        if (const int rc = prompt_param(kParamGlassCatalog, &cell); rc != 0) return rc;
        catalog = int_in_cell(cell);
        if (catalog < 0 || catalog > kAllCatalogs) catalog = kAllCatalogs;
    }
    const std::string name = nearest_catalogue_glass(n, catalog == kAllCatalogs, catalog);
    if (name.empty()) return set_error_msg(kMsgNoNearGlass);
    if (ask_msg(kMsgReplaceModelGlass, without_trailing_blanks(name.c_str()).c_str()) != 0) {
        return set_error_msg(kMsgModelGlassKept);
    }
    return store_catalogue_glass(n, without_trailing_blanks(name.c_str()));
}

int refuse_glass_on_image(int n) {
    if (n < 1 || n != lens_data().image_surface) return 0;
    // A lens entered (a block, a file, an import) may still grow beyond the surface; a command
    // at a named surface enters the lens only for itself. A lens read back while such a command
    // runs (its change undone) is a file read, and grows as any file does. A file's line after
    // its END enters no lens: it is refused as the line typed after END is. A foreign file's
    // lines build its lens up to its last line, whichever surface a native line among them names.
    const bool file_block =
        lens_flags().reading_lens_file != 0 && (lens_block_open() || running_foreign_lens_line());
    if (test_state_flag(kFlagLensEntryInProgress) != 0 &&
        (file_block || !at_surface_outside_entry()))
        return 0;
    return set_error_msg(kMsgGlassOnImage, n);
}

bool image_takes_no_medium(int kind) {
    return is_glass_medium(kind) || kind == kMediumMirror;
}

bool take_glass_off_image() {
    const int n = lens_data().image_surface;
    // A glass picked up is a glass all the same, and a mirror reflects into nothing: the image
    // surface keeps none of them.
    const int kind = surface(n).medium_kind;
    if (n < 1 || !(image_takes_no_medium(kind) || kind == kMediumPickup)) return false;
    const std::string name = without_trailing_blanks(surface(n).medium_name);
    SurfaceRecord& s = surface(n);
    pad_glass_name("AIR", s.medium_name);
    s.medium_kind = kMediumAir;
    s.medium_source = 0;
    s.medium_tce = kAirTce;
    lens_flags().materials_changed = 1;
    msg_box(kMsgGlassOffImage, n, name.c_str());
    return true;
}

bool settle_image_medium(bool glass_held_before) {
    if (glass_held_before &&
        image_takes_no_medium(surface(lens_data().image_surface).medium_kind)) {
        return false;
    }
    return take_glass_off_image();
}

int cmd_glass_commands() {
    const int n = current_surface();
    if (const int rc = refuse_group_medium(); rc != 0) return rc;
    const int command = current_command();
    const LensBefore before;
    int rc = 0;
    {
        UpdateOutputSwitch output;
        rc = enter_glass(n, command);
        if (rc == 0) echo_medium(n);
    }
    if (rc != 0) return rc;
    lens_flags().materials_changed = 1;
    mark_surface_changed(n);
    if (!entry_deferred()) {
        if (const int setup = entry_lens_setup_or_undo(before); setup != 0) return setup;
    }
    return rc;
}

int cmd_nearest_glass() {
    const int n = current_surface();
    const int catalog = arg_given(0) ? arg_int(0) : kAllCatalogs;
    if (catalog < 0 || catalog > kAllCatalogs) return set_error_msg(kMsgNoNearGlass);
    const LensBefore before;
    int rc = 0;
    {
        UpdateOutputSwitch output;
        if (is_model_glass_kind(surface(n).medium_kind)) {
            const std::string name = nearest_catalogue_glass(n, catalog == kAllCatalogs, catalog);
            if (!name.empty()) rc = store_catalogue_glass(n, without_trailing_blanks(name.c_str()));
        }
        print_msg(kMsgMediumName, without_trailing_blanks(surface(n).medium_name).c_str());
    }
    if (rc != 0) return rc;
    mark_surface_changed(n);
    if (entry_deferred()) return 0;
    return entry_lens_setup_or_undo(before);
}
