/*
 * Builds and draws one MTF report page. The left strip holds a title footer and a legend, and the
 * plot on the right shows MTF curves for the axis, the 0.7 field and the full field. Each curve
 * comes from a plm command line that MtfLines composes from the command's arguments and hands to
 * page_line. Spot diagrams run first at the fields to pick one MTF type, geometrical or
 * diffraction, for the whole page. The axis curve is drawn first with axes, and its scale is then
 * forced onto the other two fields so that all three share one frame.
 */
#include "reports/mtf_page.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "evaluation/spot_store.h"
#include "graphics/draw_primitives.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "reports/plot_frame.h"
#include "reports/report_page.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/settings.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"

namespace {

constexpr double kHuge = 1e40;
constexpr int kCaptionNumber = 6;
constexpr int kMtfPageLeastPoints = 2;
constexpr int kDefaultPoints = 21;
constexpr double kLegendSize = 0.7;

template <typename... Args>
std::string composed(const char* format, Args... args) {
    // Output longer than the buffer is cut off by snprintf, so a composed line holds at most 159
    // characters.
    char line[160];
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// Holds the choices for one page's plm lines; wave is only read when chromatic is false, and range
// only when through_focus is true.
struct MtfLines {
    bool through_focus = false;
    bool chromatic = false;
    int wave = 1;
    double frequency = 0;
    double range = 0;
    int points = kDefaultPoints;

    // The plot line of one field: its first marker, and whether the ideal curve is drawn.
    std::string line(int marker, bool ideal) const {
        const char* tail = ideal ? "Yes" : "No";
        if (through_focus) {
            return chromatic ? composed("plm tfo chr %f %f %d %d %s", frequency, range, marker,
                                        points, tail)
                             : composed("plm tfo mon %d %f %f %d %d %s", wave, frequency, range,
                                        marker, points, tail);
        }
        return chromatic ? composed("plm tfr chr 0.0 %f %d %d %s", frequency, marker, points, tail)
                         : composed("plm tfr mon %d 0.0 %f %d %d %s", wave, frequency, marker,
                                    points, tail);
    }
};

// The spot diagram's peak-to-valley of the last computation, or -1 when it failed.
double spot_pv(const char* line) {
    // A nonzero page_line result, or a store that traced no rays, counts as failure. Returning the
    // magnitude of reference_pv means any non-negative value signals success.
    if (page_line(line) != 0 || spot_store().ray_count <= 0) return -1.0;
    return std::fabs(spot_store().reference_pv);
}

void legend_marker(double x, double y, int type) {
    const double xs[] = {x}, ys[] = {y};
    gfx_polymarker(xs, ys, 1, type, plot_marker_size());
}

// Labels sit at fixed page positions, with wavelength rows 0.035 apart. The T keys of the 0.7 and
// full field show markers 3 and 5, the same numbers the command passes for those fields' lines.
void draw_legend(bool geometric) {
    const LensData& lens = lens_data();
    page_text(0.125, 0.06, kLegendSize, 4, "MTF TYPE");
    page_text(0.125, 0.015, kLegendSize, 4, geometric ? "GEOMETRICAL" : "DIFFRACTION");
    page_text(0.125, 0.95, kLegendSize, 4, "FIELD POINTS");
    page_text(0.01, 0.9, kLegendSize, 1, "ON-AXIS");
    legend_marker(0.2, 0.91, 1);
    page_text(0.01, 0.85, kLegendSize, 1, "0.7 FIELD");
    page_text(0.13, 0.85, kLegendSize, 1, "T");
    legend_marker(0.165, 0.86, 3);
    page_text(0.19, 0.85, kLegendSize, 1, "S");
    legend_marker(0.225, 0.86, 4);
    page_text(0.01, 0.8, kLegendSize, 1, "FULL FIELD");
    page_text(0.13, 0.8, kLegendSize, 1, "T");
    legend_marker(0.165, 0.81, 5);
    page_text(0.19, 0.8, kLegendSize, 1, "S");
    legend_marker(0.225, 0.81, 6);
    page_text(0.01, 0.75, kLegendSize, 1, "IDEAL");
    legend_marker(0.2, 0.76, 7);
    page_text(0.125, 0.675, kLegendSize, 4, "WAVELENGTHS");
    page_text(0.125, 0.64, kLegendSize, 4, "WVL      WGT");
    for (int i = 0; i < lens.wavelength_count; ++i) {
        page_text(
            0.125, 0.605 - 0.035 * i, kLegendSize, 4,
            composed("%.4f   %.4f", lens.wavelengths[i].wavelength, lens.wavelengths[i].weight));
    }
}

}  // namespace

int cmd_report_mtf_page() {
    // A nonzero setup status is passed back unchanged; every later exit returns 0, and
    // page_stopped names the field that failed.
    ReportPage page({PageAxes::kOn, false, true, false});
    if (page.status() != 0) return page.status();
    LensData& lens = lens_data();
    SpotSettings& settings = *lens.spot_settings;

    MtfLines m;
    const bool through_focus_command =
        current_command() == kCmdReportTfMtf || current_command() == kCmdReportTfMtf2;
    // An afocal lens gets the plain MTF lines even from a through-focus command, but its point
    // count is still read from the third argument.
    m.through_focus = through_focus_command && !lens.afocal;
    m.frequency = arg_double(0);
    if (through_focus_command) {
        // A frequency below kTiny falls back to the stored through-focus frequency, but only when
        // the lens is not afocal.
        if (m.frequency < kTiny && m.through_focus) m.frequency = settings.through_focus_frequency;
        m.range = arg_double(1);
        m.points = arg_int(2);
    } else {
        m.points = arg_int(1);
    }
    // Fewer than two points cannot make a curve, so a count of 0, 1 or less becomes 21.
    if (m.points < kMtfPageLeastPoints) m.points = kDefaultPoints;
    m.chromatic = lens.wavelength_count >= 2 && settings.polychromatic != 0;

    // One MTF type for all three fields, from the path differences of the spot diagrams.
    double pv = 0;
    // With the flag set, the three fields' peak-to-valley values are averaged at a third each. The
    // order full, 0.7, axis leaves the axis spot diagram as the last one computed.
    if (get_setting_flag(kSetQrMtf) != 0) {
        const double fractions[] = {1.0, 0.7, 0.0};
        const char* spots[] = {"spot_diagram mon", "spot_diagram mon", "spot_diagram"};
        for (int k = 0; k < 3; ++k) {
            if (!page_reference_ray(fractions[k], true)) return 0;
            const double v = spot_pv(spots[k]);
            if (v < 0) {
                // k follows the fractions array: 0 is the full field, 1 the 0.7 field, 2 the axis.
                page_stopped(k == 0 ? "full field" : k == 1 ? "0.7 field" : "axis");
                return 0;
            }
            pv += v / 3.0;
        }
    } else {
        // Traces the full field and then the axis, again leaving the axis computation last; only
        // the axis value decides the type here.
        if (!page_reference_ray(1.0, true) || !page_reference_ray(0.0, true)) return 0;
        pv = spot_pv("spot_diagram");
        if (pv < 0) {
            page_stopped("axis");
            return 0;
        }
    }
    // Pins the limit so that any later comparison of a non-negative peak-to-valley with it agrees
    // with this one: every value exceeds -kTiny, none exceeds kHuge.
    const bool geometric = pv > settings.mtf_path_limit;
    settings.mtf_path_limit = geometric ? -kTiny : kHuge;
    // One above the store's reference_wavelength, the numbering the monochromatic lines carry.
    if (!m.chromatic) m.wave = spot_store().reference_wavelength + 1;

    gfx_set_color(1);
    char title[kTitleLength + 1];
    // Copies the fixed-width title and terminates it at kTitleLength, so configuration_title gets
    // a terminated string of at most that length.
    std::memcpy(title, lens.title, sizeof title);
    title[kTitleLength] = '\0';
    const std::string page_title =
        m.through_focus
            ? "THROUGH-FOCUS MTF AT " + std::string(format_number(m.frequency, kCaptionNumber, 0)) +
                  " CYCLES/MM"
            : std::string("MODULATION TRANSFER FUNCTIONS");
    report_page_footer(configuration_title(title).c_str(), page_title.c_str(),
                       page.labels_were_on() ? 1 : 0, 0.25);
    page_rule(0.25, 0.1, 0.25, 1.0);
    draw_legend(geometric);
    gfx_set_color(-1);

    // On axis first (its spot diagram is the last computed): its scale is the common one.
    page_viewport(0.25, 1.0, 0.2, 1.0, 0);
    gfx_set_color(1);
    // Only the axis line carries marker -1 and the ideal curve. The scale it leaves as current is
    // read next and forced onto the other fields.
    page_line(m.line(-1, true));
    const double common = get_setting_double(kSetGraphicsCurrentScale, 0, 0);
    if (page_escape()) return 0;

    struct Field {
        double fraction;
        int colour;
        int marker;
        const char* name;
    };
    // The 0.7 field is traced before the full field, and each field's spot diagram is recomputed
    // so it is the last computed before its line, as the axis one was.
    for (const Field& f : {Field{0.7, 3, 3, "0.7 field"}, Field{1.0, 4, 5, "full field"}}) {
        if (!page_reference_ray(f.fraction, true)) return 0;
        if (spot_pv("spot_diagram") < 0) {
            page_stopped(f.name);
            return 0;
        }
        page_viewport(0.25, 1.0, 0.2, 1.0, 0);
        gfx_set_color(f.colour);
        // Axes are turned off and the axis scale is forced, so these curves overlay the axis plot
        // instead of redrawing it at their own scale.
        set_setting_flag(kSetGraphicsAxes, 0);
        set_setting_double(kSetGraphicsScale, common, 0, 0);
        page_line(m.line(f.marker, false));
        if (page_escape()) return 0;
    }
    return 0;
}
