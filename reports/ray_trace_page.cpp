/*
 * Draws the ray trace analysis page: ray-intercept or path-difference fans for the full field, 0.7
 * field and axis on the left, astigmatism, distortion and (above two wavelengths) lateral-colour
 * plots at the top right, and the lens drawing with its field rays below them.
 * cmd_report_ray_trace_page opens a ReportPage, which holds the page's settings until it goes out
 * of scope, draws the footer and captions in page coordinates, then sets one viewport at a time.
 * Each plot runs either as a command line through page_line or as a handler through
 * page_direct_call, and page_escape is checked after each one. The full-field fan is drawn first
 * so that the 0.7 and axis fans reuse its scale.
 */
#include "reports/ray_trace_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "graphics/draw_primitives.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "numeric/math_functions.h"
#include "reports/field_plots.h"
#include "reports/report_page.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "tables/table_names.h"
#include "trace/ray_trace.h"

namespace {

constexpr double kRayTracePageCaptionSize = 0.6;
constexpr double kTitleSize = 0.7;

// A direction cosine within kTiny of zero gives a slope of 0 rather than a division by zero.
double tangent_of(double a, double n) {
    return std::fabs(n) < kTiny ? 0.0 : a / n;
}

struct FanRow {
    double fraction;
    double y0, y1;
    const char* name;
};

// The full field must come first: the loop reads its scale back and imposes it on the two rows
// after it.
constexpr FanRow kFans[] = {
    {1.0, 0.725, 0.975, "full field"},
    {0.7, 0.425, 0.675, "0.7 field"},
    {0.0, 0.125, 0.375, "axis"},
};

// The curve caption depends on the fan kind: waves for path differences, radians for an afocal
// lens, otherwise the lens unit word.
void draw_captions(bool opd) {
    const LensData& lens = lens_data();
    std::string curves;
    if (opd) {
        curves = "OPTICAL PATH DIFFERENCE CURVES (waves)";
    } else if (lens.afocal) {
        curves = "RAY INTERCEPT CURVES (radians)";
    } else {
        curves = "RAY INTERCEPT CURVES (" + unit_word("inches", "", "mm") + ")";
    }
    page_text(0.2, 0.07, kRayTracePageCaptionSize, 4, curves);
    page_text(0.2, 0.04, kRayTracePageCaptionSize, 4, "WAVELENGTHS (microns)");
    static const char* const kMarks[3] = {"@1:", "@3:", "@5:"};
    page_text(0.2, 0.01, kRayTracePageCaptionSize, 4, wavelengths_caption(kMarks, " "));

    // Each field's name with its angle or height after it.
    const PageField field = page_field();
    const std::string values[] = {full_field_caption(field, true), field_07_caption(field, true),
                                  on_axis_caption(field)};
    const char* names[] = {"FULL FIELD", "0.7 FIELD", "ON-AXIS"};
    const double ys[] = {0.96, 0.66, 0.36};
    for (int k = 0; k < 3; ++k) {
        page_text(0.02, ys[k], kRayTracePageCaptionSize, 1, names[k]);
        // Each value starts 0.01 past the end of its name, measured at the caption size in the
        // current frame.
        const double after = 0.02 + page_text_width(kRayTracePageCaptionSize, names[k]) + 0.01;
        page_text(after, ys[k], kRayTracePageCaptionSize, 1, values[k]);
    }

    page_text(0.5, 0.95, kTitleSize, 4, "ASTIGMATISM");
    page_text(0.5, 0.915, kTitleSize, 4, "S @2   T @1");
    page_text(0.7, 0.95, kTitleSize, 4, "% DISTORTION");
    // The lateral-colour titles appear only when the lateral-colour plot below is drawn, for more
    // than two wavelengths.
    if (lens.wavelength_count > 2) {
        page_text(0.9, 0.95, kTitleSize, 4, "LATERAL COLOR");
        page_text(0.9, 0.915, kTitleSize, 4, "P @1   S @2");
    }
    // The vertical rule separates the fans from the right half, and the horizontal one separates
    // the field plots from the lens drawing.
    page_rule(0.4, 0.1, 0.4, 1.0);
    page_rule(0.4, 0.6, 1.0, 0.6);
}

template <typename... Args>
std::string ray_trace_page_composed(const char* format, Args... args) {
    char line[160];
    // The result is cut at 159 characters, because snprintf truncates and always terminates the
    // buffer.
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

// A field plot called directly into its viewport; its failure is shown, the page goes on.
void field_plot(int command, int (*handler)(), ArgCell* cells, int count) {
    // A failed plot only shows its message and returns nothing, so the caller's Escape check and
    // the next plot still run.
    const int rc = page_direct_call(command, handler, cells, count);
    if (rc != 0) show_error(rc);
}

}  // namespace

// Requires a traced reference ray, because rim rays start from its record. The result is the
// largest deviation of rim-ray slope (or angle sine, for path differences) from the chief slope in
// the same plane, rounded to three significant digits. For example, chief slope 0 and a rim slope
// of 0.1 give 0.1, or sin(atan 0.1) ≈ 0.0995 for OPD. Failed rims are skipped, and if all fail the
// result is 0.
double report_fan_abscissa_scale(bool opd) {
    const LensData& lens = lens_data();
    const RayRecord& r0 = reference_ray().ray;
    double tx = tangent_of(r0.k, r0.m);
    double ty = tangent_of(r0.l, r0.m);
    if (opd) {
        tx = std::atan(tx);
        ty = std::atan(ty);
    }
    // Unless aiming is at the entrance pupil, the rims are offset by the reference ray's effective
    // pupil coordinates.
    const bool aimed = lens.aim_mode != kAimEntrancePupil;
    const double px0 = aimed ? r0.eff_pup_x : 0.0;
    const double py0 = aimed ? r0.eff_pup_y : 0.0;
    struct Rim {
        double px, py;
        bool meridional;
    };
    const Rim rims[] = {{px0, 1.0, true}, {px0, -1.0, true}, {1.0, py0, false}, {-1.0, py0, false}};
    // A plane-symmetric lens leaves out the fourth rim, the ray at pupil x = -1, because it
    // mirrors the third.
    const int count = lens.plane_symmetric != 0 ? 3 : 4;
    double largest = 0.0;
    for (int k = 0; k < count; ++k) {
        // Each rim is a copy of the reference ray, traced as a Gaussian ray at the current
        // wavelength.
        RayRecord ray = r0;
        ray.kind = kRayGaussian;
        ray.wavelength = lens.current_wavelength;
        ray.pup_x = rims[k].px;
        ray.pup_y = rims[k].py;
        trace_ray(ray);
        if (ray.failure != 0) continue;
        const double t = rims[k].meridional ? tangent_of(ray.l, ray.m) : tangent_of(ray.k, ray.m);
        const double chief = rims[k].meridional ? ty : tx;
        const double deviation = opd ? std::sin(std::atan(t) - chief) : t - chief;
        largest = std::max(largest, std::fabs(deviation));
    }
    return round_significant(largest, 3);
}

int cmd_report_ray_trace_page() {
    // Axes are left as set, the scale starts automatic, path differences are in waves, and the
    // scale goes back to 0 when the page ends.
    ReportPage page({PageAxes::kKept, true, true, false});
    if (page.status() != 0) return page.status();
    LensData& lens = lens_data();
    // The fans plot against the image-space slope.
    lens.htnu = 1;
    // The arguments are: fan kind, fan scale, abscissa scale, astigmatism, distortion and
    // lateral-colour scales, and lens-drawing scale.
    const bool opd = arg_int(0) != 0;
    const double scale = arg_double(1);
    double abscissa_scale = arg_double(2);
    const double astigmatism = arg_double(3);
    const double distortion = arg_double(4);
    const double lateral = arg_double(5);
    const double drawing = arg_double(6);

    gfx_set_color(1);
    // The footer is split at 0.4, and its titles appear only if labels were on before the page
    // turned them off.
    report_page_footer(page_lens_title().c_str(), configuration_title("RAY TRACE ANALYSIS").c_str(),
                       page.labels_were_on() ? 1 : 0, 0.4);
    draw_captions(opd);
    gfx_set_color(-1);

    if (lens.htnu != 0 && std::fabs(abscissa_scale) < kTiny) {
        // A zero abscissa scale is derived from the axis reference ray. A failed trace has already
        // posted its status warning, so the page just ends.
        if (!page_reference_ray(0.0, false)) return 0;
        abscissa_scale = report_fan_abscissa_scale(opd);
    }

    // The three fans share the first one's scale.
    const std::string fans =
        opd ? ray_trace_page_composed("plot_opd_fans wvt %g %g", scale, abscissa_scale)
            : ray_trace_page_composed("plot_ray_intercepts wvt yx %g %g", scale, abscissa_scale);
    // After the full-field fan, the scale it was drawn at is read back into common and set before
    // each smaller fan.
    double common = 0.0;
    for (const FanRow& row : kFans) {
        if (!page_reference_ray(row.fraction, false)) return 0;
        page_viewport(0.03, 0.375, row.y0, row.y1, 20);
        gfx_set_color(1);
        if (row.fraction < 1.0) set_setting_double(kSetGraphicsScale, common, 0, 0);
        page_line(fans);
        if (row.fraction >= 1.0) common = get_setting_double(kSetGraphicsCurrentScale, 0, 0);
        if (page_escape()) return 0;
    }
    // The scale returns to automatic so that the field plots choose their own.
    set_setting_double(kSetGraphicsScale, 0.0, 0, 0);

    page_viewport(0.4, 0.6, 0.6, 0.95, 23);
    gfx_set_color(1);
    // The field plots get their arguments as cells, with int_cell(0) first, and run in viewports
    // with flag 23.
    ArgCell astigmatism_cells[] = {int_cell(0), double_cell(astigmatism)};
    field_plot(kCmdPlotAstigmatism, cmd_plot_astigmatism, astigmatism_cells, 2);
    if (page_escape()) return 0;

    page_viewport(0.6, 0.8, 0.6, 0.95, 23);
    ArgCell distortion_cells[] = {int_cell(0), double_cell(distortion)};
    field_plot(kCmdPlotDistortion, cmd_plot_distortion, distortion_cells, 2);
    if (page_escape()) return 0;

    if (lens.wavelength_count > 2) {
        page_viewport(0.8, 1.0, 0.6, 0.95, 23);
        ArgCell lateral_cells[] = {double_cell(lateral)};
        field_plot(kCmdPlotLateralColor, cmd_plot_lateral_color, lateral_cells, 1);
        if (page_escape()) return 0;
    }

    page_viewport(0.4, 1.0, 0.1, 0.575, 1);
    gfx_set_color(1);
    // The drawing scale set here lasts until the ReportPage puts the scale back to 0 at the end.
    set_setting_double(kSetGraphicsScale, drawing, 0, 0);
    page_line("draw_lens");
    if (page_escape()) return 0;
    // The units in the drawing's corner; the drawing's own frame stays for its rays.
    FrameBox drawn{};
    // The lens drawing's frame is read into drawn, replaced by a 0..1 frame for the units text,
    // then set again for the field rays.
    gfx_frame(2, 0, &drawn);
    FrameBox corner{0.0, 1.0, 0.0, 1.0, 0};
    gfx_frame(1, 0, &corner);
    gfx_set_color(1);
    page_text(0.025, 0.075, 1.4, 1, "UNITS: " + unit_word("inches", "", "mm"));
    gfx_frame(1, 0, &drawn);
    // The field rays come from the handler table's slot, and their result is the page's result.
    return page_direct_call(kCmdDrawFieldRays, handler_table().slots[kSlotDrawFieldRays], nullptr,
                            0);
}
