/*
 * Builds the MTF listings behind the MTF command and prints them. Each listing reads its
 * arguments, fills in default frequency ranges from the spot statistics and cutoffs, prints
 * headings and column titles, and then hands the numbers to the curve routines in mtf_curves.cpp
 * in print mode (mode 1). `cmd_mtf` first makes sure a spot diagram is current. It then picks a
 * diffraction or geometric listing by comparing the reference wavefront's peak-to-valley with the
 * path limit from the settings. On success it marks the MTF as current. Failures come back as
 * -9998, with the message left in the error buffer.
 */
#include "evaluation/mtf_command.h"

#include <cctype>
#include <cmath>
#include <string>

#include "evaluation/mtf_curves.h"
#include "evaluation/mtf_shared.h"
#include "evaluation/spot_rays.h"
#include "evaluation/spot_statistics.h"
#include "evaluation/spot_store.h"
#include "lens/lens_data.h"
#include "lens/lens_echo.h"
#include "numeric/constants.h"
#include "numeric/scale_step.h"
#include "runtime/arg_cells.h"
#include "runtime/list_item_text.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/ray_record.h"

namespace {

// The 0-based wavelength index of a typed number (0 the reference wavelength), or -1 with the
// no-rays refusal left in the error buffer.
int resolve_wavelength(int number) {
    const SpotStore& st = spot_store();
    const int index = number == 0 ? st.reference_wavelength : number - 1;
    // Only wavelengths that both the lens and the store hold can be chosen, so a typed number
    // beyond either count is refused.
    const int known = std::min(lens_data().wavelength_count, st.wavelength_capacity);
    if (index < 0 || index >= known || st.wave_ray_counts[index] <= 0) {
        // For number 0 the refusal names the reference wavelength by its 1-based number (index +
        // 1) rather than the 0 that was typed. For example, number 3 maps to index 2 and is
        // reported as 3.
        set_error_msg(kMsgNoRays, number == 0 ? index + 1 : number);
        return -1;
    }
    return index;
}

// Any index outside the store, including the -1 that stands for all wavelengths, gives a cutoff of
// 0 rather than reading past the arrays.
double cutoff_of(int direction, int wave) {
    const SpotStore& st = spot_store();
    if (wave < 0 || wave >= st.wavelength_capacity) return 0.0;
    return direction == 0 ? st.x_cutoff[wave] : st.y_cutoff[wave];
}

void print_direction(int direction) {
    std::string text = "?";
    // The direction name comes from the MTF direction parameter list. If that list cannot be
    // selected, "?" is printed instead.
    if (select_param_list(kParamMtfDirection) == 0) text = list_item_text(direction);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text_printf("%s\n", text.c_str());
}

void print_wavelength(int index) {
    print_msg(kMsgWavelength, index + 1);
    text_newline();
}

void print_columns(int message) {
    warn_multiple_configurations();
    print_msg(message);
    text_newline();
}

// A failure status as the listings return it: -9998 with the message in the error buffer.
int failed(int status) {
    return status == kErrorTextReady ? status : set_error_msg(status);
}

bool is_direction(int direction) {
    return direction == 0 || direction == 1;
}

}  // namespace

// Fills in F (the last frequency) and S (the frequency step) only where the caller left them zero.
// F and S are defaulted independently.
void default_mtf_frequencies(int direction, double C, double dz, double& F, double& S) {
    if (std::fabs(F) < kTiny) {
        const SpotStats& s = spot_stats();
        const double a = direction == 0 ? s.var_tx : s.var_ty;
        const double b = direction == 0 ? s.cov_x_tx : s.cov_y_ty;
        const double c = direction == 0 ? s.var_x : s.var_y;
        const double U = mtf_unit_factor();
        // This is the variance of the ray position after moving focus by dz: var(x + dz·t) = var_x
        // + 2·dz·cov + dz²·var_t, scaled to MTF units by U². An afocal lens uses the angle
        // variance alone.
        const double sigma2 = lens_data().afocal ? a : (a * dz * dz + 2.0 * b * dz + c) * U * U;
        // A spread of zero or NaN has no meaningful width, so F falls back to the cutoff C.
        if (!(sigma2 > kTiny)) {
            F = C;
        } else {
            const double f0 = 2.0 / (std::sqrt(sigma2) * 4.442882938158366);
            // A derived frequency above the cutoff is capped at C. Otherwise it is raised to at
            // least 10. For example, f0 = 3.2 with C = 50 gives F = 10.
            F = f0 > C ? C : std::max(f0, 10.0);
        }
        // Frequencies above 1 are rounded to whole numbers, so 37.4 becomes 37. Smaller values
        // keep their fraction.
        if (F > 1.0) F = std::floor(F + 0.5);
    }
    // The default step gives ten frequency steps up to F. For example, F = 50 gives S = 5.
    if (std::fabs(S) < kTiny) S = F * 0.1;
}

// A wave_number of -1 selects all wavelengths pooled together. An invalid direction returns 0 and
// prints nothing.
int geometric_mtf_listing(int direction, int wave_number, double F, double S, double dz) {
    if (!is_direction(direction)) return 0;
    const bool all = wave_number == -1;
    print_msg(all ? (direction == 0 ? kMsgMtfHeadingGeoAllX : kMsgMtfHeadingGeoAllY)
                  : (direction == 0 ? kMsgMtfHeadingGeoX : kMsgMtfHeadingGeoY));
    text_newline();
    int wave = -1;
    if (!all) {
        wave = resolve_wavelength(wave_number);
        // The heading is already printed when the wavelength is refused, so the error follows the
        // heading in the output.
        if (wave < 0) return kErrorTextReady;
    }
    if (!all) print_wavelength(wave);
    print_columns(kMsgMtfColumns);
    const SpotStore& st = spot_store();
    double C = cutoff_of(direction, wave);
    // For the pooled listing, the x cutoff comes from the reference wavelength and the y cutoff
    // from wavelength index 0.
    if (all) C = direction == 0 ? cutoff_of(0, st.reference_wavelength) : cutoff_of(1, 0);
    default_mtf_frequencies(direction, C, dz, F, S);
    const int r = mtf_frequency_scan(
        {.mode = 1, .direction = direction, .wave = wave, .F = F, .S = S, .dz = dz}, nullptr,
        nullptr);
    if (r != 0) return failed(r);
    // The scan prints its cutoff line with a zero shift, so the focus shift is printed here, after
    // the table.
    if (std::fabs(dz) > 0.0) {
        print_msg(kMsgMtfFocusShift);
        text_out("           ");
        text_number(dz);
        text_newline();
    }
    return 0;
}

int diffraction_mtf_listing(int direction, int wave_number, double F, double S, double dz) {
    if (!is_direction(direction)) return 0;
    print_msg(kMsgMtfHeadingDiffraction);
    print_direction(direction);
    const int wave = resolve_wavelength(wave_number);
    if (wave < 0) return kErrorTextReady;
    double y = 0.0, x = 0.0;
    // The reference offset for this wavelength and defocus dz is computed before the MTF. It is
    // passed on as the lateral shift of the wavefront.
    spot_reference_offset(wave, y, x, dz);
    default_mtf_frequencies(direction, cutoff_of(direction, wave), dz, F, S);
    print_wavelength(wave);
    print_columns(kMsgMtfColumns);
    double cutoff = 0.0;
    const int r = mtf_at_frequency({.mode = 1,
                                    .direction = direction,
                                    .wave = wave,
                                    .F = F,
                                    .S = S,
                                    .shift_y = y,
                                    .shift_x = x,
                                    .dz = dz},
                                   nullptr, nullptr, &cutoff);
    // `ShiftedWavefront` returns zero path difference while this flag is set. Clearing it here
    // means later evaluations use the real OPD.
    mtf_ideal_pupil() = false;
    return r != 0 ? failed(r) : 0;
}

int polychromatic_mtf_listing(int direction, double F, double S, double dz) {
    if (!is_direction(direction)) return 0;
    print_msg(kMsgMtfHeadingPoly);
    print_direction(direction);
    default_mtf_frequencies(direction, cutoff_of(direction, 0), dz, F, S);
    print_columns(kMsgMtfColumns);
    double y = 0.0, x = 0.0;
    // The store's wavelength capacity is passed as the wavelength. This is the value used for
    // all-wavelength offsets, here and in `through_focus_mtf`.
    spot_reference_offset(spot_store().wavelength_capacity, y, x, dz);
    double cutoff = 0.0;
    const int r = mtf_polychromatic(
        {.mode = 1, .direction = direction, .F = F, .S = S, .shift_y = y, .shift_x = x, .dz = dz},
        nullptr, nullptr, &cutoff);
    return r != 0 ? failed(r) : 0;
}

int through_focus_mtf_listing(bool polychromatic, int wave_number, int direction, double f,
                              double d, double s) {
    if (!is_direction(direction)) return 0;
    const SpotStore& st = spot_store();
    const LensData& lens = lens_data();
    // The diffraction MTF is used when the reference peak-to-valley is within the path limit from
    // the settings. Otherwise the geometric MTF is used.
    const bool diffraction = std::fabs(st.reference_pv) <= lens.spot_settings->mtf_path_limit;
    // The polychromatic case keeps the reference wavelength, which supplies the cutoff for the
    // default frequency.
    int wave = st.reference_wavelength;
    if (!polychromatic) {
        wave = resolve_wavelength(wave_number);
        if (wave < 0) return kErrorTextReady;
    }
    print_msg(diffraction ? (polychromatic ? kMsgMtfFocusHeadingDiffAll : kMsgMtfFocusHeadingDiff)
                          : (polychromatic ? kMsgMtfFocusHeadingGeoAll : kMsgMtfFocusHeadingGeo));
    print_direction(direction);
    if (std::fabs(f) < kTiny) {
        f = lens.spot_settings->through_focus_frequency;
        // The frequency falls back first to the configured through-focus frequency. If that is
        // also zero, it becomes a tenth of the stepped cutoff.
        if (std::fabs(f) < kTiny) f = scale_step(cutoff_of(direction, wave), 1) * 0.1;
    }
    print_msg(kMsgMtfFocusFrequency);
    text_out(format_number(f, 6, 0));
    text_newline();
    if (std::fabs(d) < kTiny) {
        const double A = reference_aperture_slope();
        // The default half-range is one over (units × aperture slope × frequency), rounded by
        // `scale_step`.
        d = scale_step(1.0 / (mtf_unit_factor() * A * f), 3);
    }
    // The default step is d/5. `through_focus_step_count` then makes 2d/s = 10 steps, which gives
    // 11 focus rows from -d to +d.
    if (std::fabs(s) < kTiny) s = d * 0.2;
    if (!polychromatic) print_wavelength(wave);
    print_columns(kMsgMtfFocusColumns);
    const int r =
        through_focus_mtf(true, polychromatic, diffraction, direction, wave, f, d, s, nullptr);
    mtf_ideal_pupil() = false;
    return r != 0 ? failed(r) : 0;
}

int geometric_mtf_report() {
    return geometric_mtf_listing(arg_int(0), arg_int(1), arg_double(2), arg_double(3),
                                 arg_double(4));
}

int diffraction_mtf_report() {
    return diffraction_mtf_listing(arg_int(0), arg_int(1), arg_double(2), arg_double(3),
                                   arg_double(4));
}

int polychromatic_mtf_report() {
    return polychromatic_mtf_listing(arg_int(0), arg_double(1), arg_double(2), arg_double(3));
}

// This reads the same argument cells as `cmd_mtf`'s through-focus branch: 1 is the polychromatic
// switch, 2 the wavelength, 3 the direction, and 7 to 9 the frequency, range and step.
int through_focus_mtf_report() {
    return through_focus_mtf_listing(arg_int(1) == 1, arg_int(2), arg_int(3), arg_double(7),
                                     arg_double(8), arg_double(9));
}

int cmd_mtf() {
    // When the spot diagram is stale it is rebuilt first. Any failure from that rebuild is
    // returned unchanged.
    if (test_state_flag(kFlagSpotDiagramCurrent) == 0) {
        const int r = ensure_spot_diagram();
        if (r != 0) return r;
    }
    const int kind = arg_int(0);
    int polychromatic = arg_int(1);
    int wave_number = arg_int(2);
    // With fewer than two wavelengths, a polychromatic request becomes a single-wavelength request
    // on the reference wavelength (number 0).
    if (polychromatic == 1 && lens_data().wavelength_count < 2) {
        polychromatic = 0;
        wave_number = 0;
    }
    const int direction = arg_int(3);
    int r = 0;
    // Kind 1 is the through-focus listing and kind 0 the frequency listing. Any other kind does
    // nothing and returns 0.
    if (kind == 1) {
        if (polychromatic != 0 && polychromatic != 1) return 0;
        r = through_focus_mtf_listing(polychromatic == 1, wave_number, direction, arg_double(7),
                                      arg_double(8), arg_double(9));
    } else if (kind == 0) {
        const double F = arg_double(4), S = arg_double(5), dz = arg_double(6);
        const bool diffraction =
            std::fabs(spot_store().reference_pv) <= lens_data().spot_settings->mtf_path_limit;
        if (polychromatic == 0) {
            r = diffraction ? diffraction_mtf_listing(direction, wave_number, F, S, dz)
                            : geometric_mtf_listing(direction, wave_number, F, S, dz);
        } else if (polychromatic == 1) {
            r = diffraction ? polychromatic_mtf_listing(direction, F, S, dz)
                            : geometric_mtf_listing(direction, -1, F, S, dz);
        }
    }
    // Success marks the MTF as current. This also happens when nothing was listed, such as for an
    // unknown kind or a polychromatic switch other than 0 or 1.
    if (r == 0) mtf_current() = 1;
    return r;
}
