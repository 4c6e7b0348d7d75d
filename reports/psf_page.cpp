/*
 * Draws the point spread function report page: a footer, one perspective and caption per field at
 * axis, 0.7 and full field, and a shared section plot. Arguments are read once. Then, for each
 * field in turn, the reference ray is aimed, the image is computed, and a window and normalisation
 * are chosen. The perspective and the section are drawn next. The field's spacing, normalisation
 * and section samples go into the page state that psf_page_state returns, which starts empty on
 * each run and is reset with the feature layer. The first field also fixes the patch size and
 * draws the bottom captions.
 */
#include "reports/psf_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "evaluation/psf.h"
#include "graphics/draw_primitives.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "reports/image_plot_frame.h"
#include "reports/plot_frame.h"
#include "reports/report_page.h"
#include "reports/section_plots.h"
#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/ray_record.h"

namespace {

constexpr int kLeastSamples = 16;
constexpr int kDefaultSamples = 64;
constexpr int kSectionPoints = 41;
constexpr int kSectionDensity = 10;
// 40 intervals of 10 samples plus one end: 401 samples, so every tenth one falls on a cell.
constexpr int kSectionDrawn = (kSectionPoints - 1) * kSectionDensity + 1;
constexpr int kLeastWindow = 3;
constexpr double kCaptionSize = 0.6;
constexpr double kPanelTitleSize = 0.7;

struct PsfField {
    double fraction;
    double x0, x1, y0, y1;  // its perspective
    int colour;
    int marker;  // of its section curve
    const char* name;
};

// The panels cover the lower left, upper right and upper left quarters; the lower right quarter
// holds the section plot.
constexpr PsfField kFields[] = {
    {0.0, 0.0, 0.5, 0.1, 0.55, 3, 1, "axis"},
    {0.7, 0.5, 1.0, 0.55, 1.0, 2, 3, "0.7 field"},
    {1.0, 0.0, 0.5, 0.55, 1.0, 1, 5, "full field"},
};

struct PsfArgs {
    int n = 0;                         // FFT grid
    int samples = 0;                   // across the pupil
    int window = 0;                    // odd, inside the grid
    int mode = kPsfNormalisationPeak;  // of the list psf_normalisation
    double value = 0;                  // kPsfNormalisationValue's
    double patch = 0;                  // plot width, 0 from the window
};

PsfArgs psf_page_read_args() {
    PsfArgs a;
    const bool given = arg_count() >= 7;
    int count = given ? arg_int(0) : kDefaultSamples;
    // A count below 16, or one not given, becomes 64.
    if (count < kLeastSamples) count = kDefaultSamples;
    a.n = fft_grid_size(count);
    a.samples = given ? arg_int(1) : 0;
    // A pupil sample count outside 2..n-1 falls back to half the grid, e.g. 32 for a grid of 64.
    if (a.samples < 2 || a.samples > a.n - 1) a.samples = a.n / 2;
    a.window = given ? arg_int(2) : 0;
    if (a.window < 1 || a.window >= a.n) a.window = a.n - 1;
    // The window is kept odd so that it has a centre cell: a given 10 becomes 9, and an absent one
    // becomes n-1.
    if (a.window % 2 == 0) --a.window;
    if (given) {
        a.mode = arg_int(3);
        a.value = arg_double(4);
        a.patch = arg_double(6);
    }
    return a;
}

std::string field_caption(const PsfField& f, const PageField& field) {
    if (f.fraction <= 0.0) return "ON-AXIS - @1";
    // The @ code matches the marker number that kFields gives that field's section curve, so a
    // caption names its curve.
    const char* mark = f.fraction >= 1.0 ? " - @5" : " - @3";
    std::string where =
        f.fraction >= 1.0 ? full_field_caption(field, true) : field_07_caption(field, true);
    // The angle's number, without the unit the other pages put right after it.
    if (field.angle && where.ends_with("deg")) where.resize(where.size() - 3);
    return where + (field.angle ? " deg FIELD" : " OBJECT") + mark;
}

void draw_bottom_captions(double patch) {
    const LensData& lens = lens_data();
    const std::string size = format_number(patch, 6, 0);
    std::string text;
    if (lens.afocal) {
        text = "IMAGE PATCH SIZE: " + size + " radians";
    } else {
        const std::string unit = unit_word("in", "", "");
        // Without an abbreviation for the lens units, the caption also spells the unit word out
        // together with mm.
        const bool known = unit_abbreviation(lens.units)[0] != '\0';
        text = known ? "IMAGE PATCH SIZE: " + size + " " + unit
                     : "IMAGE PATCH SIZE: " + size + "  UNITS " + unit + " mm";
    }
    page_coordinates();
    gfx_set_color(1);
    page_text(0.2, 0.07, kCaptionSize, 4, text);
    page_text(0.2, 0.04, kCaptionSize, 4, "WAVELENGTHS (microns)");
    static const char* const kLabels[3] = {"WV1: ", "WV2: ", "WV3: "};
    // A two-wavelength list takes a wider gap between its entries.
    page_text(0.2, 0.01, kCaptionSize, 4,
              wavelengths_caption(kLabels, lens.wavelength_count == 2 ? "  " : " "));
}

// The section through the centroid of the central 41 cells, along x, as values over the
// normalisation, in the shared section plot (x from -1 to 1 across the 41 cells, 0 to 1 up):
// the band-limited image itself along the row through the centroid, drawn through ten times as
// many of its points. A spline through the cells' samples, a cell apart on the row nearest the
// centroid, drew the perfect image 0.8 % wide at half maximum; an image the samples do not fix
// is drawn through its samples.
void draw_section(const PsfImage& image, int window, double normalisation, int marker,
                  std::vector<double>& drawn) {
    const int cells = std::min(kSectionPoints, window);
    // With a window of 9, cells is 9 and h is 4, so the section spans cells -4..4.
    const int h = cells / 2;
    const PsfGridView view = image.view(cells);
    // Turns a step of one window cell into a step in the spectrum's own grid units.
    const double per_cell = static_cast<double>(view.n) / image.n();
    drawn.assign(static_cast<std::size_t>(kSectionDrawn), 0.0);
    page_viewport(0.5, 1.0, 0.1, 0.55, 1);
    set_plot_world(-1.1, 1.1, -0.1, 1.1);
    if (view.spectrum != nullptr && !view.spectrum->empty()) {
        const SpectrumLine row = view.spectrum->row(view.y0);
        for (int i = 0; i < kSectionDrawn; ++i) {
            // t runs from -h to +h. For h = 20, sample i = 10 lies at t = -19, one cell on.
            const double t = -h + 2.0 * h * i / (kSectionDrawn - 1);
            drawn[static_cast<std::size_t>(i)] = row.value(view.x0 + t * per_cell);
        }
        const double dx = 2.0 / (kSectionDrawn - 1);
        plot_straight_curve(kSectionDrawn, -1.0, dx, normalisation, kCurveUpward, drawn.data());
        std::vector<double> marked;
        // Every tenth sample gets a marker, 41 when the section spans 41 cells, so markers sit on
        // the cells themselves.
        for (int i = 0; i < kSectionDrawn; i += kSectionDensity) marked.push_back(drawn[i]);
        const int n = static_cast<int>(marked.size());
        plot_curve_markers(n, -1.0, 2.0 / (n - 1), normalisation, kCurveUpward, marker,
                           marked.data());
    } else {
        double* const* rows = image.rows();
        const int n = image.n();
        double cx = 0.0, cy = 0.0;
        psf_centroid(rows, &cx, &cy, n, cells);
        const int c = n / 2;
        // The row subtracts the centroid's y while the column adds its x. Both are clamped into
        // the grid: n = 64 and cy = 1.4 give row 31.
        const int row = std::clamp(c - static_cast<int>(std::lround(cy)), 0, n - 1);
        const int mid = std::clamp(c + static_cast<int>(std::lround(cx)), 0, n - 1);
        std::vector<double> values;
        for (int k = mid - h; k <= mid + h; ++k) {
            // Cells beyond the grid's edge enter the section as 0.
            values.push_back(k >= 0 && k < n ? rows[row][k] : 0.0);
        }
        const int count = static_cast<int>(values.size());
        plot_curve(count, -1.0, 2.0 / (count - 1), 4, normalisation, kCurveUpward, marker,
                   values.data(), nullptr);
        // In this branch drawn holds only the 2h+1 cell values, not 401 samples.
        drawn = values;
    }
    flush_pending_polyline();
}

}  // namespace

PsfPageState& psf_page_state() {
    static PsfPageState state;
    return state;
}

namespace {
void reset_psf_page_state() {
    // Puts the default state back in place when the platform resets the feature layer.
    psf_page_state() = PsfPageState{};
}
const platform::StateReset psf_page_state_reset{"reports/psf_page", reset_psf_page_state,
                                                platform::ResetLayer::feature};
}  // namespace

int cmd_report_psf_page() {
    ReportPage page({PageAxes::kOff, false, false, false});
    // A page that failed to open returns its status before anything is drawn.
    if (page.status() != 0) return page.status();
    const LensData& lens = lens_data();
    const PsfArgs a = psf_page_read_args();

    gfx_set_color(1);
    report_page_footer(page_lens_title().c_str(),
                       configuration_title("POINT SPREAD FUNCTIONS").c_str(),
                       page.labels_were_on() ? 1 : 0, 0.4);
    const PageField field = page_field();
    for (const PsfField& f : kFields) {
        page_text(0.5 * (f.x0 + f.x1), f.y1 - 0.03, kPanelTitleSize, 4, field_caption(f, field));
    }
    // The section plot's axes.
    page_viewport(0.5, 1.0, 0.1, 0.55, 1);
    set_plot_world(-1.1, 1.1, -0.1, 1.1);
    page_rule(-1.0, 0.0, 1.0, 0.0);
    page_rule(0.0, 0.0, 0.0, 1.0);
    gfx_set_color(-1);

    // A single-wavelength lens is never polychromatic, whatever the spot setting says.
    const bool polychromatic = lens.wavelength_count >= 2 && lens.spot_settings->polychromatic;
    double patch = a.patch;
    bool captioned = false;
    PsfPageState& state = psf_page_state();
    // The state is cleared before any field is computed, so after a stop it holds only the fields
    // that were drawn.
    state = PsfPageState{};
    for (const PsfField& f : kFields) {
        // A field whose reference ray cannot be aimed ends the page, and the fields after it are
        // left blank.
        if (!page_reference_ray(f.fraction, true)) break;
        PsfImage image;
        if (image.compute(polychromatic, reference_ray().ray.wavelength, a.n, a.samples) != 0 ||
            image.rows() == nullptr) {
            page_stopped(f.name);
            break;
        }
        const double spacing = image.spacing();
        int window = a.window;
        if (patch > kTiny && spacing > kTiny) {
            // A patch of 0.01 at a spacing of 0.001 gives floor(10.5) + 1 = 11 cells, which
            // narrows a larger window to 11.
            const double cells = std::floor(patch / spacing + 0.5) + 1.0;
            if (cells < window) window = static_cast<int>(cells);
            if (window % 2 == 0) --window;
        }
        // Even after a small patch, at least 3 cells are kept for the perspective and the section.
        window = std::max(window, kLeastWindow);
        // Only the first field sets the patch and its captions; later fields keep that patch but
        // use their own spacing.
        if (!captioned) {
            // Without a given patch it is the window's width, e.g. 62 cells of 0.001 give 0.062.
            if (patch < kTiny) patch = (window - 1) * spacing;
            set_setting_double(kSetGraphicsCurrentScale, patch, 0, 0);
            draw_bottom_captions(patch);
            captioned = true;
        }
        double normalisation = 1.0;
        // Each field over its own peak: the image's highest point in the window, as the
        // listings give it, so that its perspective and its section reach 1 only there.
        if (a.mode == kPsfNormalisationPeak) normalisation = image.peak_value(window);
        if (a.mode == kPsfNormalisationValue) normalisation = a.value;
        // A zero or negative peak or given value would blow up the scale, so 1 is used instead.
        if (normalisation < kTiny) normalisation = 1.0;

        page_viewport(f.x0, f.x1, f.y0, f.y1, 1);
        gfx_set_color(f.colour);
        draw_image_plot_frame(0.0, 0.0, 0.0, (window - 1) * spacing,
                              polychromatic ? get_setting_int(kSetMaxWavelengths, 0, 0)
                                            : reference_ray().ray.wavelength);
        gfx_set_color(f.colour);
        draw_psf_perspective_marks(window, (window - 1) * spacing, false, true);
        plot_psf_perspective(image.rows(), spacing, normalisation, a.n, window, false, f.colour);
        gfx_set_color(f.colour);
        state.spacing = spacing;
        // Saved per field in drawing order, so index k holds the k-th field that was completed.
        state.normalisation[state.fields] = normalisation;
        draw_section(image, window, normalisation, f.marker, state.sections[state.fields]);
        ++state.fields;
        // An escape stops the page after the current field is drawn.
        if (page_escape()) break;
    }
    // A stopped or partial page still returns 0, since whatever was drawn stays on the page.
    return 0;
}
