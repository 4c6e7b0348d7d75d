/*
 * Runs the spot-diagram commands and prints their reports from the shared spot store.
 * cmd_spot_diagram takes mode, reference wavelength, divisions and apodisation from the argument
 * cells, or from the lens's spot settings where cells are absent. It checks them before the store
 * changes, fills the store's words and calls generate_spot_rays. If no ray passes, it puts the old
 * store back. On success it marks the diagram current, runs spot_statistics and prints ray counts,
 * relative energy and spot sizes. cmd_spot_sizes and cmd_spot_setup_listing reuse the stored
 * diagram and rebuild it through ensure_spot_diagram when the current flag is clear.
 */
#include "evaluation/spot_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "evaluation/spot_rays.h"
#include "evaluation/spot_statistics.h"
#include "evaluation/spot_store.h"
#include "evaluation/wavefront_stats.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "numeric/constants.h"
#include "runtime/arg_cells.h"
#include "runtime/list_item_text.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/object_point.h"
#include "trace/ray_trace.h"

namespace {

// zero_small prints any value within this of zero as 0, so a centroid or rms that is zero up to
// rounding shows as 0.
constexpr double kPrintZero = 1e-10;
constexpr int kWavesPerLine = 6;

// A cell that does not exist counts as not given, the same as one that was left out.
bool spot_commands_given(int i) {
    const ArgCell* c = arg_cell(i);
    return c != nullptr && c->status == kArgGiven;
}

// The value's entry in the value list of parameter n, upper-cased, through the format.
void print_list_choice(int parameter, int value, const char* format) {
    // The text stays "?" when select_param_list returns nonzero.
    std::string text = "?";
    if (select_param_list(parameter) == 0) text = list_item_text(value);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text_printf(format, text.c_str());
}

double zero_small(double v) {
    return std::fabs(v) <= kPrintZero ? 0.0 : v;
}

// The ray count of wavelength w as the report shows it: each stored ray of a half-pupil
// diagram stands also for its mirror image.
long long shown_ray_count(int w) {
    const SpotStore& st = spot_store();
    // Wavelengths past the store's capacity report 0 rather than reading past wave_ray_counts; for
    // example, 150 stored rays in a half-pupil diagram show as 300.
    if (w >= st.wavelength_capacity) return 0;
    return static_cast<long long>(st.wave_ray_counts[w]) * (st.half_pupil ? 2 : 1);
}

// Headings of a group of up to six wavelengths, numbered from first + 1, each moved right by
// shift blanks.
void print_group_heading(int message, int first, int count, int shift = 0) {
    text_spaces(2);
    for (int k = 0; k < count; ++k) {
        text_spaces(shift);
        print_msg(message, first + k + 1);
    }
    text_newline();
}

// The single wavelength line, numbered from 1, appears only for a monochromatic diagram. The
// widths appear only when apodisation is on.
void print_report_header_lines(bool apodisation, double gy, double gx) {
    const SpotStore& st = spot_store();
    print_msg(kMsgDivisions);
    print_number_cell_eol(st.divisions);
    if (!st.polychromatic) {
        print_msg(kMsgWavelength, st.reference_wavelength + 1);
        text_newline();
    }
    print_msg(kMsgWeights);
    text_newline();
    print_wavelength_weights();
    if (apodisation) {
        print_msg(kMsgApodisationWidths);
        print_number_cell(gy);
        print_number_cell_eol(gx);
    }
}

}  // namespace

double spot_relative_energy() {
    const SpotStore& st = spot_store();
    // Gives the passing rays' weight as a percentage of the whole grid's weight, for example 45 of
    // 50 gives 90. A grid weight of zero or less gives 0 instead of a division by it.
    return st.grid_weight <= 0.0 ? 0.0 : 100.0 * spot_stats().weight / st.grid_weight;
}

void print_wavelength_weights() {
    const LensData& lens = lens_data();
    // With 8 wavelengths the groups are 0..5 and 6..7. The last cell of each group ends its line.
    for (int first = 0; first < lens.wavelength_count; first += kWavesPerLine) {
        const int count = std::min(kWavesPerLine, lens.wavelength_count - first);
        print_group_heading(kMsgWeightHeading, first, count);
        for (int k = 0; k < count; ++k) {
            const double weight = lens.wavelengths[first + k].weight;
            if (k + 1 == count) {
                print_number_cell_eol(weight);
            } else {
                print_number_cell(weight);
            }
        }
    }
}

void print_ray_counts() {
    const LensData& lens = lens_data();
    // A count ends under the last digit of its heading; counts of more than four digits widen
    // every column of their group, headings included, so that the columns stay in line.
    constexpr int kCountWidth = 4;
    for (int first = 0; first < lens.wavelength_count; first += kWavesPerLine) {
        const int count = std::min(kWavesPerLine, lens.wavelength_count - first);
        std::string counts[kWavesPerLine];
        // For example, counts 12 and 123456 give a width of 6, so each heading of that group moves
        // right by 2 blanks.
        int width = kCountWidth;
        for (int k = 0; k < count; ++k) {
            counts[k] = std::to_string(shown_ray_count(first + k));
            width = std::max(width, static_cast<int>(counts[k].size()));
        }
        print_group_heading(kMsgCountHeading, first, count, width - kCountWidth);
        text_spaces(6);
        for (int k = 0; k < count; ++k) {
            text_spaces(width - static_cast<int>(counts[k].size()));
            text_printf("%s", counts[k].c_str());
            text_spaces(8);
        }
        text_newline();
    }
}

void print_focus_shift(double z) {
    // Printed only when the shift is not negligible and the system is not afocal.
    if (std::fabs(z) > kTiny && !lens_data().afocal) {
        print_msg(kMsgFocusShift);
        print_number_cell_eol(z);
    }
}

void print_spot_sizes(int mode, double z) {
    const LensData& lens = lens_data();
    const SpotStats& s = spot_stats();
    print_msg(kMsgSpotSizes);
    if (!lens.afocal) {
        // A slope variance of 0 (every ray parallel) has no focus of least rms: z stays.
        if (mode == 1) {
            print_msg(kMsgLeastRms);
            // Setting the derivative of var(x + z·tx) + var(y + z·ty) to zero gives this z; a
            // covariance sum of -2 and a variance sum of 4 give z = 0.5. Modes 2 and 3 use one
            // axis only, and any other mode keeps the z it was given.
            if (s.var_tx + s.var_ty > kTiny) z = -(s.cov_x_tx + s.cov_y_ty) / (s.var_tx + s.var_ty);
        } else if (mode == 2) {
            print_msg(kMsgLeastRmsX);
            if (s.var_tx > kTiny) z = -s.cov_x_tx / s.var_tx;
        } else if (mode == 3) {
            print_msg(kMsgLeastRmsY);
            if (s.var_ty > kTiny) z = -s.cov_y_ty / s.var_ty;
        }
    }
    text_newline();
    warn_multiple_configurations();
    print_focus_shift(z);
    print_msg(lens.afocal ? kMsgSizeHeadingAfocal : kMsgSizeHeading);
    text_newline();
    double rms_y, rms_x, centroid_y, centroid_x;
    // Afocal sizes are angular: they come from the slope statistics alone and ignore z.
    if (lens.afocal) {
        rms_y = std::sqrt(std::max(0.0, s.var_ty));
        rms_x = std::sqrt(std::max(0.0, s.var_tx));
        centroid_y = s.mean_ty;
        centroid_x = s.mean_tx;
    } else {
        // This is var(y + z·ty) expanded. A negative result from rounding is clamped to 0 before
        // the square root.
        const double vy = s.var_ty * z * z + 2.0 * s.cov_y_ty * z + s.var_y;
        const double vx = s.var_tx * z * z + 2.0 * s.cov_x_tx * z + s.var_x;
        rms_y = vy > 0.0 ? std::sqrt(vy) : 0.0;
        rms_x = vx > 0.0 ? std::sqrt(vx) : 0.0;
        const RayRecord& ref = reference_ray().ray;
        const bool slope = std::fabs(ref.m) >= kTiny;
        // The centroid moves with the mean slope plus the reference ray's own slope. That slope is
        // dropped when m is below kTiny.
        centroid_y = s.mean_y + z * (s.mean_ty + (slope ? ref.l / ref.m : 0.0));
        centroid_x = s.mean_x + z * (s.mean_tx + (slope ? ref.k / ref.m : 0.0));
    }
    const SpotStore& st = spot_store();
    const int w = st.reference_wavelength;
    // The Airy radius of the reference wavelength, or 0 when that index lies outside the store.
    const double airy = w >= 0 && w < st.wavelength_capacity ? st.airy_radius[w] : 0.0;
    print_number_cell(zero_small(rms_y));
    print_number_cell(zero_small(rms_x));
    // Root-sum-square of the two axes: rms values of 3 and 4 give 5.
    print_number_cell(zero_small(std::sqrt(rms_x * rms_x + rms_y * rms_y)));
    print_number_cell(airy);
    print_number_cell(zero_small(centroid_y));
    print_number_cell_eol(zero_small(centroid_x));
}

int cmd_spot_diagram() {
    // The reference ray must be current. Any error from set_object_point is passed straight back.
    if (test_state_flag(kFlagReferenceRayCurrent) == 0) {
        const int r = set_object_point();
        if (r != 0) return r;
    }
    SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    const SpotSettings& settings = *lens.spot_settings;
    const RayRecord& ref = reference_ray().ray;

    // The argument cells are the caller's: what the settings fill in stays local.
    int mode = arg_int(0);
    // Cells: 0 is the wavelength mode, 1 apodisation, 2 divisions, 3 the wavelength number (from
    // 1), 4 and 5 the y and x widths.
    int reference = ref.wavelength;
    bool poly;
    // With no mode given, the settings decide, and polychromatic needs at least two wavelengths. A
    // nonzero mode means polychromatic. Mode 0 uses cell 3, or the reference ray's wavelength by
    // default.
    if (!spot_commands_given(0)) {
        poly = lens.wavelength_count >= 2 && settings.polychromatic;
        mode = settings.polychromatic;
    } else if (mode != 0) {
        poly = true;
    } else {
        const int number = spot_commands_given(3) ? arg_int(3) : ref.wavelength + 1;
        if (number < 1 || number > lens.wavelength_count) {
            return set_error_msg(kMsgSpotWavelengthNumber, lens.wavelength_count);
        }
        reference = number - 1;
        poly = false;
    }
    // A polychromatic request on a single-wavelength lens falls back to monochromatic mode 0.
    if (mode != 0 && lens.wavelength_count < 2) {
        poly = false;
        mode = 0;
    }
    const double given_divisions = arg_double(2);
    // Divisions of 0, or none given, take the settings' aperture_divisions.
    const SpotGrid grid{!spot_commands_given(2) || given_divisions == 0.0
                            ? settings.aperture_divisions
                            : given_divisions,
                        spot_half_pupil() != 0, poly, reference};
    // Whatever refuses the diagram does so before a line of its report shows and before the
    // store is touched: the diagram the user had stays.
    if (const int refused = spot_grid_refusal(grid); refused != 0) return refused;
    int apodisation = arg_int(1);
    // Apodised when cell 1 is nonzero, or when the settings have it on and cell 1 was not given.
    // An explicit 0 turns it off.
    const bool apodised = apodisation != 0 || (settings.apodisation_on && !spot_commands_given(1));
    double gy = 0.0, gx = 0.0, y_factor = 1.0, x_factor = 1.0;
    if (apodised) {
        if (settings.apodisation_on) apodisation = 1;
        // A width comes from its own cell only when both cell 1 and that width's cell were given.
        gy = !spot_commands_given(1) || !spot_commands_given(4) ? settings.apodisation_width_y
                                                                : arg_double(4);
        gx = !spot_commands_given(1) || !spot_commands_given(5) ? settings.apodisation_width_x
                                                                : arg_double(5);
        if (const int refused = spot_apodisation_factors(gy, gx, y_factor, x_factor);
            refused != 0) {
            return refused;
        }
    }

    // Rays that all fail store none: the diagram the user had is then put back as it was, its
    // words and counts being all the attempt changed.
    const SpotStore kept_words = st;
    // The counts are saved in their own vector and copied back after the store's words.
    const std::vector<std::int32_t> kept_counts(st.wave_ray_counts,
                                                st.wave_ray_counts + st.wavelength_capacity);
    st.half_pupil = grid.half_pupil ? 1 : 0;
    st.reference_wavelength = reference;
    st.polychromatic = poly ? 1 : 0;
    st.divisions = grid.divisions;
    // Counts and ray_count start from zero because generate_spot_rays fills them per wavelength.
    for (int w = 0; w < st.wavelength_capacity; ++w) st.wave_ray_counts[w] = 0;
    st.ray_count = 0;
    st.apodisation_on = apodised ? 1 : 0;
    if (apodised) {
        st.y_apodisation = y_factor;
        st.x_apodisation = x_factor;
    }
    const int generated = generate_spot_rays();
    if (generated == kMsgSpotNoRays) {
        st = kept_words;
        std::copy(kept_counts.begin(), kept_counts.end(), st.wave_ray_counts);
        return set_error_msg(generated);
    }
    print_msg(kMsgSpotDiagram);
    // The header prints even when generation ends with some error other than no rays.
    print_list_choice(kParamSpotWavelengths, mode != 0 ? 1 : 0, "%s ");
    if (apodised) {
        print_list_choice(kParamSpotApodisation, apodisation != 0 ? 1 : 0, "%s\n");
    } else {
        text_newline();
    }
    print_report_header_lines(st.apodisation_on != 0, gy, gx);

    // Both derived flags are cleared on every attempt that reaches here, whatever the result.
    clear_state_flag(kFlagSpotDerivedA);
    clear_state_flag(kFlagSpotDerivedB);
    // Results such as the ray limit or a missed sphere leave the diagram marked not current.
    // kErrorTextReady returns as it is; any other code goes through set_error_msg.
    if (generated != 0) {
        clear_state_flag(kFlagSpotDiagramCurrent);
        return generated == kErrorTextReady ? generated : set_error_msg(generated);
    }
    set_state_flag(kFlagSpotDiagramCurrent);
    spot_statistics();
    print_msg(kMsgRayCounts);
    text_newline();
    print_ray_counts();
    print_msg(kMsgEnergy);
    print_number_cell_eol(spot_relative_energy());
    print_spot_sizes(0, 0.0);
    // Wavefront statistics run only when the reference wavelength has stored rays.
    if (reference < st.wavelength_capacity && st.wave_ray_counts[reference] > 0) {
        wavefront_stats(1, reference, 0.0, 0.0, 0.0);
    }
    return 0;
}

int cmd_spot_sizes() {
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        const int r = ensure_spot_diagram();
        if (r != 0) return r;
    }
    // Cell 0 picks the focus rule (1 to 3 for least rms); cell 1 gives z, which is kept when no
    // rule applies.
    print_spot_sizes(arg_int(0), arg_double(1));
    return 0;
}

int cmd_spot_setup_listing() {
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        const int r = ensure_spot_diagram();
        if (r != 0) return r;
    }
    const SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    const SpotSettings& settings = *lens.spot_settings;
    print_msg(kMsgSpotDiagram);
    print_list_choice(kParamSpotWavelengths, st.polychromatic ? 1 : 0, "%s ");
    if (st.apodisation_on) print_list_choice(kParamSpotApodisation, 1, "%s");
    text_newline();
    // The widths shown here are the settings' ones, not any that were given as arguments to the
    // diagram command.
    print_report_header_lines(st.apodisation_on != 0, settings.apodisation_width_y,
                              settings.apodisation_width_x);
    print_msg(kMsgRayCounts);
    text_newline();
    print_ray_counts();
    print_msg(kMsgEnergy);
    print_number_cell_eol(spot_relative_energy());
    print_msg(kMsgHalfPupil);
    // The half-pupil state prints as 1 or 0.
    print_number_cell_eol(st.half_pupil ? 1.0 : 0.0);
    return 0;
}
