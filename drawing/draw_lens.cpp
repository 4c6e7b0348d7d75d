/*
 * Turns the lens-drawing commands into a picture: the lens drawing, a note added to it, the DXF
 * and IGES exports, and the lens picture. Arguments are first parsed into the file-wide g_state
 * (surface range, stub lengths, shifts, style, rim arcs). Extents are then measured in the rotated
 * view, and a fit factor and magnification are derived from them. Title block, scale bar, elements
 * or model and stop mark are drawn last. CAD output modes skip the window, extent and scale steps.
 * A note relies on the state left by the last drawing, and the lens picture builds its own
 * argument vector, runs the lens drawing under its own command and restores the caller's
 * arguments.
 */
#include "drawing/draw_lens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "drawing/cad_output.h"
#include "drawing/draw_rays.h"
#include "drawing/element_outlines.h"
#include "drawing/hidden_lines.h"
#include "drawing/lens_model.h"
#include "drawing/surface_walk.h"
#include "graphics/draw_primitives.h"
#include "graphics/graphics_commands.h"
#include "graphics/graphics_replay.h"
#include "graphics/graphics_text.h"
#include "graphics/graphics_window.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/command_levels.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"
#include "trace/drawing_buffers.h"
#include "trace/paraxial_trace.h"
#include "trace/ray_record.h"
#include "trace/ray_trace.h"
#include "trace/sag_point.h"
#include "trace/surface_frames.h"
#include "trace/surface_sag.h"
#include "ui/plot_scale.h"

namespace {

// Read and written by every command here, and kept between calls. A later note or pre-view redraw
// reuses the extents, fit and magnification left by the last drawing. reset_lens_drawing_state
// returns it to a value-initialised state.
LensDrawingState g_state;

// With labels on, the drawing viewport keeps this fraction of its height, and the rest above it
// holds the title block's header, which begins at world y 0.88.
constexpr double kLabelsFactor = 0.88;
// Values of the note's kind cell. 8 prints text and 10 places a marker. Any other kind is an
// outline point, with kind != 9 passed as outline_point's flag.
constexpr int kNoteText = 8;
constexpr int kNoteStart = 9;
constexpr int kNoteMarker = 10;

// The argument cells of the commands drawn here, in the order of their parameters in
// tables/definitions/drawing.def. draw_picture takes the cells of draw_lens and one more, its
// rays.
enum DrawLensCell : int {
    kLensCellView = 0,
    kLensCellSelection = 1,
    kLensCellEvery = 2,
    kLensCellObjectLength = 3,
    kLensCellImageLength = 4,
    kLensCellFirst = 5,
    kLensCellLast = 6,
    kLensCellShiftX = 7,
    kLensCellShiftY = 8,
    kLensCellScale = 9,
    kLensCells = 10,
    // Shares index 10 with kLensCells, so the picture's extra cell sits directly after draw_lens's
    // ten.
    kPictureCellRaysAsked = 10,
    kPictureCells = 11,
};
// export_dxf and export_iges draw with their own cells: view and selection where draw_lens has
// them, then the every-surface switch (DXF only) and the range, without lengths or shifts.
enum ExportDxfCell : int {
    kDxfCellEvery = 2,
    kDxfCellFirst = 3,
    kDxfCellLast = 4,
};
enum ExportIgesCell : int {
    kIgesCellFirst = 2,
    kIgesCellLast = 3,
};
enum DrawNoteCell : int {
    kNoteCellKind = 0,
    kNoteCellX = 1,
    kNoteCellY = 2,
    kNoteCellZ = 3,
    kNoteCellSurface = 4,
    kNoteCellText = 5,
    kNoteCellMarker = 6,
    kNoteCellSize = 7,
};
enum LensPictureCell : int {
    kPictureCellView = 0,
    kPictureCellVariant = 1,
    kPictureCellConditions = 2,
    kPictureCellFirst = 3,
    kPictureCellLast = 4,
    kPictureCellRays = 5,
    kPictureCellScale = 6,
};

// Every output mode numbered at or above kCadModeDxf counts as CAD output.
bool cad_mode() {
    return drawing_buffers().output_mode >= kCadModeDxf;
}

// Returns a static value-initialised DrawingConditions when the lens holds none, so callers read
// zeros instead of testing for null.
const DrawingConditions& conditions() {
    static const DrawingConditions kNone{};
    const DrawingConditions* c = lens_data().drawing_conditions;
    return c != nullptr ? *c : kNone;
}

// A cell counts only when it exists, lies below the current argument count and has status
// kArgGiven; otherwise callers fall back to conditions or defaults.
bool cell_given(int i) {
    const ArgCell* c = arg_cell(i);
    return c != nullptr && i < arg_count() && c->status == kArgGiven;
}

// Half the largest minus the smallest corner coordinate of the surface's obstructions.
double special_aperture_span(const SurfaceRecord& s) {
    // Starting at ±1e300 lets the first corner set both bounds. x and y share one range, so
    // corners with x from -2 to 3 and y from -1 to 1 give 5.
    double lo = 1e300;
    double hi = -1e300;
    for (int i = 0; i < s.special_aperture_count && s.special_apertures != nullptr; ++i) {
        const SpecialAperture& a = s.special_apertures[i];
        if (a.action != kActionUntouched && a.action != kActionObstruct) continue;
        for (int k = 0; k < 4; ++k) {
            lo = std::min({lo, a.x[k], a.y[k]});
            hi = std::max({hi, a.x[k], a.y[k]});
        }
    }
    // With no untouched or obstructing aperture, hi stays below lo and the span is 0.
    return hi >= lo ? hi - lo : 0.0;
}

// Stub length for the object or image side: half the aperture radius's magnitude, or, when that is
// below kTiny, a quarter of the obstruction span (radius 0 and span 8 give 2).
double default_stub(int n) {
    const SurfaceRecord& s = surface(n);
    double length = 0.5 * std::fabs(s.aperture_radius);
    if (length < kTiny) length = 0.25 * special_aperture_span(s);
    return length;
}

// The axial ray of the field centre traced from the object to surface last.
RayRecord axial_ray(int last) {
    RayRecord ray{};
    ray.kind = kRayPlain;
    ray.wavelength = lens_data().current_wavelength;
    // With setup failing, the trace is skipped and the nonzero failure tells the caller the ray is
    // unusable.
    setup_ray_at_object(ray, nullptr);
    if (ray.failure == 0) trace_to_surface(ray, last);
    return ray;
}

// Decides whether a default range starts at surface 1 rather than 2. Any listed property of
// surface 1, any selection or every switch, a change of drawing index between surfaces 0 and 1, or
// a lens of fewer than three surfaces before the image keeps surface 1.
bool surface_starts_drawn_range(int n, int selection, int every) {
    const SurfaceRecord& s = surface(n);
    const LensData& lens = lens_data();
    return s.drawing_mode == kDrawingOn || starts_nonsequential_group(n) || s.drawing_break == 1 ||
           selection == 1 || every == 1 || surface_is_mirror(s) ||
           std::fabs(drawing_index(0) / drawing_index(1) - 1.0) > kTiny || s.hologram != nullptr ||
           s.diffractive != nullptr || s.grin != nullptr || s.perfect_lens != nullptr ||
           s.mesh != nullptr || s.special_aperture_count > 0 ||
           has_further_special_records(s, false) ||
           (conditions().dlas == 1 && lens.aperture_stop == n) || lens.image_surface < 3;
}

// Reads the arguments into the drawing state; the abort flag stops the drawing.
void parse_drawing_arguments() {
    LensDrawingState& st = g_state;
    const LensData& lens = lens_data();
    const DrawingConditions& c = conditions();
    const int image = lens.image_surface;
    const int mode = drawing_buffers().output_mode;
    // A nonzero abort is a message id that draw_lens returns without drawing.
    st.abort = 0;
    st.axis_h = 0;
    st.axis_v = 1;
    const int view = arg_int(kLensCellView);
    const int selection = arg_int(kLensCellSelection);
    // A pre-view after an earlier drawing keeps the last style, extents and scale and only clamps
    // the range, so just annotation follows.
    if (view == kDrawViewPre && st.style != kStyleNone) {
        st.annotation_only = true;
        if (st.last > image - 1) st.last = image - 1;
        st.ray_last = std::min(st.ray_last, st.last);
        return;
    }
    st.annotation_only = false;
    // Cleared here so that a fixed scale, stop mark or hatching from an earlier drawing does not
    // carry into a new one.
    st.fixed_scale = st.stop_mark = st.hatching = false;
    int every = 0;
    int first_cell = kLensCellFirst;
    int last_cell = kLensCellLast;
    bool lengths_defaulted = false;
    // The export commands read shorter cell layouts. Their lengths and shifts never come from
    // cells, only from the drawing conditions or defaults.
    if (mode == kCadModeDxf) {
        every = arg_int(kDxfCellEvery);
        first_cell = kDxfCellFirst;
        last_cell = kDxfCellLast;
        lengths_defaulted = true;
    } else if (mode == kCadModeIges) {
        first_cell = kIgesCellFirst;
        last_cell = kIgesCellLast;
        lengths_defaulted = true;
    } else {
        every = arg_int(kLensCellEvery);
    }
    int first = arg_int(first_cell);
    int last = arg_int(last_cell);
    // A zero range cell takes the conditions' first or last surface when that is positive.
    if (first == 0 && c.first_surface > 0) first = c.first_surface;
    if (last == 0 && c.last_surface > 0) last = c.last_surface;
    // With no first surface, the object surface is drawn when its drawing mode is on; otherwise
    // the range starts at 1 or 2.
    if (first < 1) {
        if (surface(0).drawing_mode == kDrawingOn) {
            first = 0;
        } else {
            first = surface_starts_drawn_range(1, selection, every) ? 1 : 2;
        }
    }
    // Any last outside 1 to image-2 becomes image-1; with image 12, a last of 0 or 15 gives 11.
    last = last > 0 && last < image - 1 ? last : image - 1;
    if (last < first) {
        st.abort = kMsgDrawingRangeReversed;
        return;
    }
    st.first = first;
    st.last = last;
    const bool shifts_given = !lengths_defaulted;
    st.shift_x =
        shifts_given && cell_given(kLensCellShiftX) ? arg_double(kLensCellShiftX) : c.view[2];
    st.shift_y =
        shifts_given && cell_given(kLensCellShiftY) ? arg_double(kLensCellShiftY) : c.view[3];
    st.ray_first = first;
    st.ray_last = last;
    // Traced to the last surface so that the image stub can be turned to follow the ray.
    const RayRecord ray = axial_ray(last);

    bool object_from_dlid = false;
    double object_length = 0.0;
    // Precedence runs from a given cell, to the conditions' view[0], to the stub of the first
    // surface. A given 0 also falls to the stub.
    if (!lengths_defaulted && cell_given(kLensCellObjectLength)) {
        object_length = arg_double(kLensCellObjectLength);
    } else if (c.view[0] != 0.0) {
        object_length = c.view[0];
        object_from_dlid = true;
    }
    if (object_length == 0.0 && !object_from_dlid) object_length = default_stub(first);
    // With extended aim and the range starting at 1, an object thickness below 10000 in magnitude
    // replaces the length, unless the conditions supplied it.
    if (!object_from_dlid && first == 1 && lens.aim_extended != 0 &&
        std::fabs(surface(0).thickness) < 10000.0) {
        object_length = surface(0).thickness;
    }
    // When the object surface itself is drawn, no object stub is drawn before it.
    if (first == 0) object_length = 0.0;
    st.object_length = object_length;

    double image_length = 0.0;
    if (!lengths_defaulted && cell_given(kLensCellImageLength)) {
        image_length = arg_double(kLensCellImageLength);
    } else {
        image_length = c.view[1];
    }
    if (image_length == 0.0) image_length = default_stub(last);
    // When the range ends just before the image, this ray-end setting stretches the stub across
    // both remaining thicknesses to reach the image.
    if (c.dlrs == kRayEndToImage && last == image - 1) {
        image_length = surface(last).thickness + surface(image).thickness;
    }
    // A ray reaching the last surface with negative m travels backwards, so the stub is drawn
    // backwards too.
    if (ray.failure == 0 && ray.surface == last && ray.m < 0.0 && image_length > 0.0) {
        image_length = -image_length;
    }
    st.image_length = image_length;

    // Unknown views fall to elevation.
    switch (view) {
        case kDrawViewPlan:
            st.style = kStylePlan;
            break;
        case kDrawViewWire:
            st.style = kStyleWireFixed;
            break;
        case kDrawViewModel:
            st.style = kStyleModel;
            break;
        case kDrawViewView:
            st.style = kStyleWireView;
            break;
        default:
            st.style = kStyleElevation;
            break;
    }
    // Plan and elevation draw no rims but may mark the stop and hatch. The other styles take their
    // rim appearance from dlap.
    if (st.style == kStylePlan || st.style == kStyleElevation) {
        st.rim_appearance = kRimsNone;
        st.stop_mark = c.dlas != 0;
        st.hatching = c.dlhr != 0;
    } else {
        st.rim_appearance = c.dlap;
    }
    // Rim arcs default to steps 0 to 27. Each appearance narrows or widens the span, and kRimsNone
    // leaves it empty.
    st.arc_start = 0;
    st.arc_end = 27;
    switch (st.rim_appearance) {
        case kRimsTo180:
            st.arc_end = 18;
            break;
        case kRimsFrom90:
            st.arc_start = 9;
            break;
        case kRimsWhole:
            st.arc_end = 36;
            break;
        case kRimsNone:
            st.arc_end = 0;
            break;
        default:
            break;
    }
    // Selection 1 draws every surface, 2 the plan variant, 3 omits edges, 4 draws full rims.
    st.every_surface = selection == 1 || every == 1;
    st.edges = selection != 3;
    st.plan_variant = selection == 2;
    st.full_rims = selection == 4;
}

void widen(double x, double y) {
    LensDrawingState& st = g_state;
    st.xmin = std::min(st.xmin, x);
    st.xmax = std::max(st.xmax, x);
    st.ymin = std::min(st.ymin, y);
    st.ymax = std::max(st.ymax, y);
}

// With with_sag, z is replaced by the surface's sag at (x, y). The point then goes through its
// surface frame to global coordinates and the view rotation, keeping only the horizontal and
// vertical axes.
void add_extent_point(int n, double x, double y, double z, bool with_sag) {
    if (with_sag) {
        SagPoint p{};
        surface_sag_normal(surface(n), x, y, p);
        z = p.z;
    }
    double g[3];
    double v[3];
    frame_xyz_to_global(x, y, z, n, g);
    mat3_times_vector(g, drawing_views().other_view, v);
    widen(v[g_state.axis_h], v[g_state.axis_v]);
}

void add_surface_extents(int n) {
    SurfaceOutline o;
    surface_outline_points(n, o);
    // Rim points 1 to 4 of the outline, placed on the surface by its sag.
    for (int k = 1; k <= 4; ++k) add_extent_point(n, o.rim[k][0], o.rim[k][1], 0.0, true);
}

void compute_drawing_extents() {
    LensDrawingState& st = g_state;
    // Starting at ±1e20 lets the first point set every bound.
    st.xmin = st.ymin = 1e20;
    st.xmax = st.ymax = -1e20;
    const int image = lens_data().image_surface;
    bool first_added = false;
    auto add = [&](int n) {
        add_surface_extents(n);
        if (!first_added) {
            // The first surface added also contributes the object stub's end, object_length before
            // its vertex on the local axis.
            add_extent_point(n, 0.0, 0.0, -st.object_length, false);
            first_added = true;
        }
    };
    start_surface_walk();
    while (next_drawn_surface() != 0) {
        // Hidden surfaces are skipped except at either end of the range, so the range always sets
        // the extents.
        if (!surface_hidden_in_drawing(true) || st.walker == st.first || st.walker == st.last) {
            add(st.walker);
        }
    }
    // If the walk added nothing, the clamped first surface is still measured, so the extents are
    // never left at ±1e20.
    if (!first_added) add(std::clamp(st.first, 0, image));
    // The image stub's end, image_length along the last surface's axis.
    add_extent_point(std::clamp(st.last, 0, image), 0.0, 0.0, st.image_length, false);
    for (int n = std::max(st.first, 0); n <= st.last && n <= image; ++n) {
        const SurfaceMesh* mesh = surface(n).mesh;
        if (mesh == nullptr || mesh->vertices == nullptr) continue;
        for (int v = 0; v < mesh->vertex_count; ++v) {
            const MeshVertex& mv = mesh->vertices[v];
            // Mesh vertices belong to the surface offset from n. Negative offsets and owners
            // beyond the image are ignored.
            const int owner = n + mv.surface_offset;
            if (mv.surface_offset < 0 || owner > image) continue;
            add_extent_point(owner, mv.x, mv.y, mv.z, false);
        }
    }
    // A drawing with no width or height is widened by half the stubs or half the entrance beam
    // radius. Points all at y 0 with beam radius 10 give y from -5 to 5.
    if (st.xmax - st.xmin < 1e-10) {
        st.xmin -= 0.5 * std::fabs(st.object_length);
        st.xmax += 0.5 * std::fabs(st.image_length);
    }
    if (st.ymax - st.ymin < 1e-10) {
        const double r = 0.5 * std::fabs(lens_data().entrance_beam_radius);
        st.ymin -= r;
        st.ymax += r;
    }
    const double width = st.xmax - st.xmin;
    // Height over width; a huge value for zero width and a tiny one for zero height, so later
    // ratios never divide by zero.
    st.aspect = width == 0.0 ? 1e40 : (st.ymax - st.ymin) / width;
    if (st.aspect == 0.0) st.aspect = 1e-40;
}

// The fit factor and the aspect correction of a fixed scale.
void compute_drawing_scale() {
    LensDrawingState& st = g_state;
    int w = 0;
    int h = 0;
    graphwin_get_size(&w, &h);
    FrameBox vp;
    gfx_frame(2, 1, &vp);
    const double fx = vp.xmax - vp.xmin;
    const double fy = vp.ymax - vp.ymin;
    const double unit = lens_data().units;
    const double span_x = (st.xmax - st.xmin) * unit;
    const double span_y = (st.ymax - st.ymin) * unit;
    // Without a window size there is nothing to fit, so fit and correction are left at 1.
    if (w == 0 || h == 0) {
        st.fit = 1.0;
        st.correction = 1.0;
        return;
    }
    int px = 0, mmx = 0, py = 0, mmy = 0;
    gfx_device_width(&px, &mmx);
    gfx_device_height(&py, &mmy);
    // Millimetres per pixel from the device, falling back to 0.375 when it reports nothing or a
    // value outside 0.1 to 0.4.
    double rx = px > 0 ? static_cast<double>(mmx) / px : 0.375;
    double ry = py > 0 ? static_cast<double>(mmy) / py : 0.375;
    if (rx < 0.1 || rx > 0.4) rx = 0.375;
    if (ry < 0.1 || ry > 0.4) ry = 0.375;
    const double width_mm = w * fx * rx;
    const double height_mm = h * fy * ry;
    // The drawing is fitted by height when the viewport is relatively wider than the drawing. A 1
    // by 1 frame in an 800 by 500 window gives 0.625, so a drawing of aspect 0.8 is fitted by
    // height.
    const bool height_limited = fy * h / (fx * w) <= st.aspect;
    if (height_limited) {
        st.fit = span_y == 0.0 ? 1e40 : height_mm / span_y;
    } else {
        st.fit = span_x == 0.0 ? 1e40 : width_mm / span_x;
    }
    // With equal frame sides q is 1.6. A drawing 100 wide and 50 high has r 2, and either branch
    // gives 1. A square drawing fitted by height gets 1.6.
    const double q = 1.6 * fx / fy;
    const double r = std::fabs((st.xmax - st.xmin) / (st.ymax - st.ymin));
    if (height_limited) {
        st.correction = q > 0 && q > r ? q / r : 1.0;
    } else {
        st.correction = q > 0 && q < r ? 1.0 : q / r;
    }
}

void apply_scale(double scale_argument) {
    LensDrawingState& st = g_state;
    // A nonzero scale argument is stored in the graphics scale setting and used below.
    if (std::fabs(scale_argument) > kTiny) {
        set_setting_double(kSetGraphicsScale, scale_argument, 0, 0);
    }
    const double s = get_setting_double(kSetGraphicsScale, 0, 0);
    // A stored scale fixes the magnification once and is then cleared, so the next drawing fits
    // again unless given a scale. Fit 2, span 50 and scale 5 give 100/50 = 2.
    if (!st.annotation_only && std::fabs(s) > kTiny) {
        set_setting_double(kSetGraphicsCurrentScale, s, 0, 0);
        const double span = (st.xmax - st.xmin) * std::fabs(st.correction);
        st.magnification = std::fabs(st.fit * span) / (10.0 * s);
        set_setting_double(kSetGraphicsScale, 0.0, 0, 0);
        st.fixed_scale = true;
    } else if (!st.fixed_scale) {
        st.magnification = plot_scale_step(0.9 * st.fit, 2);
    }
}

// The lens units by their millimetres: as the title block names them, and as a length on the
// scale bar is written.
struct DrawingUnit {
    double mm;
    const char* title;
    const char* length;
};
// Matched against the lens units within kTiny. No match gives nullptr, so the title writes UNK and
// the scale bar writes the millimetre count.
constexpr DrawingUnit kDrawingUnits[] = {{1.0, "MM", "mm"},
                                         {10.0, "CM", "cm"},
                                         {25.4, "IN", "in"},
                                         {1000.0, "M", "m"},
                                         {0.001, "UM", "mu"}};

const DrawingUnit* drawing_unit() {
    const double u = lens_data().units;
    for (const DrawingUnit& unit : kDrawingUnits) {
        if (std::fabs(u - unit.mm) < kTiny) return &unit;
    }
    return nullptr;
}

void print_units_and_designer() {
    const LensData& lens = lens_data();
    const DrawingUnit* unit = drawing_unit();
    const char* text = unit != nullptr ? unit->title : "UNK";
    // x 0.875 is the middle of the quarter right of the divider drawn at 0.75.
    gfx_move_to(0.875, 0.95);
    gfx_set_text_anchor(4, 0);
    // The units and the designer keep to their quarter of the header, whole.
    const std::string designer = lens.designer;
    const FormatArg args[] = {FormatArg(text), FormatArg(designer)};
    gfx_print_within(0.25, format_message(kMsgDrawingUnits, args));
}

// Only a lens with none of the listed surface features, between 1 and image-1, counts as plain.
// Its range must also start at 1 or have equal drawing indices across surface 1, and reach
// image-1. Plain lenses get focal values in the title.
bool lens_is_plain() {
    const LensData& lens = lens_data();
    const LensDrawingState& st = g_state;
    for (int n = 1; n < lens.image_surface; ++n) {
        const SurfaceRecord& s = surface(n);
        if (s.toric != 0 || s.asphere_term != 0.0 || s.decentre != nullptr || s.spline != nullptr ||
            nonsequential_group_start(n) != 0 || has_further_special_records(s, true)) {
            return false;
        }
        if (s.asphere != nullptr && s.asphere->kind > kAsphereSeries) return false;
        if (s.diffractive != nullptr && s.diffractive->kind != kDiffractiveRadial &&
            s.diffractive->kind != kDiffractiveZernike) {
            return false;
        }
        if (s.grin != nullptr) {
            const int k = s.grin->kind;
            if (!(k == kGrinArg || k == kGrinWod || k == kGrinAeg ||
                  (k >= kGrinSns && k <= kGrinGrd))) {
                return false;
            }
        }
        if (s.hologram != nullptr) {
            const HologramRecord& h = *s.hologram;
            if (h.first_point[1] != 0.0 || h.first_point[2] != 0.0 || h.second_point[1] != 0.0 ||
                h.second_point[2] != 0.0) {
                return false;
            }
        }
    }
    const bool first_ok = st.first <= 1 || std::fabs(drawing_index(0) - drawing_index(1)) <= kTiny;
    return first_ok && st.last >= lens.image_surface - 1;
}

void draw_title_block() {
    const LensData& lens = lens_data();
    const LensDrawingState& st = g_state;
    // Scales the viewport back to full height, so the header above the drawing area can be drawn
    // in world 0 to 1.
    set_drawing_viewport(1.0 / st.viewport_factor);
    FrameBox world{0.0, 1.0, 0.0, 1.0, 0};
    gfx_frame(1, 2, &world);
    gfx_frame_box();
    gfx_move_to(0.0, 0.88);
    gfx_draw_to(1.0, 0.88);
    gfx_move_to(0.75, 1.0);
    gfx_draw_to(0.75, 0.88);
    std::string title = lens.title;
    while (!title.empty() && title.back() == ' ') title.pop_back();
    if (lens.current_configuration >= 2) {
        title += " - CFG " + std::to_string(lens.current_configuration);
    }
    const bool plain = lens_is_plain();
    if (plain && st.style == kStylePlan) {
        title += " - PLAN VIEW";
        // Long plan titles get smaller text to stay within the header's first three quarters.
        if (title.size() > 47) gfx_set_text_size(0.9, 0, 0);
    }
    gfx_move_to(0.375, 0.95);
    gfx_set_text_anchor(4, 0);
    // The title with its focal values keeps to the header's first three quarters, whole.
    if (plain) {
        double first = 0.0;
        double second = 0.0;
        bool afocal = false;
        drawing_title_values(&first, &second, &afocal);
        const std::string a = format_number(first, 7, 0);
        const std::string b = afocal ? std::string() : format_number(second, 7, 0);
        const FormatArg args[] = {FormatArg(title), FormatArg(a), FormatArg(b)};
        // An afocal lens gets only the title and first value, so the second is never formatted.
        gfx_print_within(0.75, afocal ? format_message(kMsgDrawingTitleAfocal,
                                                       std::span<const FormatArg>(args, 2))
                                      : format_message(kMsgDrawingTitleFocal, args));
    } else {
        const FormatArg args[] = {FormatArg(title)};
        gfx_print_within(
            0.75,
            format_message(st.style == kStylePlan ? kMsgDrawingTitlePlan : kMsgDrawingTitle, args));
    }
    print_units_and_designer();
    // Shrinks the viewport back to the drawing area before the window is set.
    set_drawing_viewport(st.viewport_factor);
}

void draw_scale_bar() {
    FrameBox world;
    gfx_frame(2, 2, &world);
    const double w = world.xmax - world.xmin;
    const double h = world.ymax - world.ymin;
    const double x0 = world.xmin + 0.02 * w;
    const double y0 = world.ymax - 0.075 * h;
    gfx_move_to(x0, y0);
    // A bar 0.1 of the world width with end ticks ±0.01 width high; its printed length is that
    // tenth in lens units.
    gfx_draw_to(x0 + 0.1 * w, y0);
    gfx_move_to(x0 + 0.1 * w, y0 - 0.01 * w);
    gfx_draw_to(x0 + 0.1 * w, y0 + 0.01 * w);
    gfx_move_to(x0, y0 - 0.01 * w);
    gfx_draw_to(x0, y0 + 0.01 * w);
    gfx_move_to(world.xmin + 0.07 * w, world.ymax - 0.05 * h);
    gfx_set_text_anchor(4, 0);
    gfx_set_text_size(1.2, 0, 0);
    // The bar's length in lens units, which are named; a unit of another size is written as
    // its millimetres ("x 2 mm").
    const DrawingUnit* unit = drawing_unit();
    const std::string length = format_number(0.1 * w, 6, 0);
    const std::string name =
        unit != nullptr ? std::string(unit->length)
                        : "x " + std::string(format_number(lens_data().units, 6, 0)) + " mm";
    gfx_print_msg(kMsgDrawingScaleBar, length, name);
}

// Command 808: one note into the drawing there is.
int run_annotation() {
    LensDrawingState& st = g_state;
    // Notes draw into a window, so CAD output refuses them with a message.
    if (cad_mode()) return kMsgDrawingNoteInCad;
    const int image = lens_data().image_surface;
    // Rebuilds the viewport and window from the last drawing's state before placing anything.
    set_drawing_viewport(st.viewport_factor);
    if (!st.fixed_scale) st.magnification = plot_scale_step(0.9 * st.fit, 2);
    set_drawing_window();
    const int kind = arg_int(kNoteCellKind);
    // The surface is clamped into 0 to image, so an out-of-range surface uses the nearest end.
    const int n = std::clamp(arg_int(kNoteCellSurface), 0, image);
    const double p[3] = {arg_double(kNoteCellX), arg_double(kNoteCellY), arg_double(kNoteCellZ)};
    if (kind == kNoteMarker) {
        gfx_marker(arg_int(kNoteCellMarker), arg_double(kNoteCellSize));
    } else if (kind == kNoteText) {
        gfx_set_color(0);
        const std::string text = arg_string(kNoteCellText);
        gfx_print_msg(kMsgDrawingNoteText, text.c_str());
    } else {
        outline_point(n, p, kind != kNoteStart);
        graphwin_refresh(0);
    }
    // Undoes the shrink made above, pairing with it.
    set_drawing_viewport(1.0 / st.viewport_factor);
    return 0;
}

void open_window_if_none() {
    if (graphics_current() == 0) graphwin_open(1, 0, 0, 0, 0);
}

}  // namespace

LensDrawingState& lens_drawing_state() {
    return g_state;
}

void reset_lens_drawing_state() {
    g_state = LensDrawingState{};
}

// Scales the viewport's height from its bottom edge. Callers shrink by the factor before drawing
// and scale by its inverse afterwards, so viewport y 0 to 1 becomes 0 to 0.88 and then returns.
void set_drawing_viewport(double factor) {
    FrameBox vp;
    gfx_frame(2, 1, &vp);
    vp.ymax = vp.ymin + (vp.ymax - vp.ymin) * factor;
    gfx_frame(1, 1, &vp);
}

void set_drawing_window() {
    const LensDrawingState& st = g_state;
    // fit over magnification is the factor by which the window exceeds the drawing. Shifts move
    // the centre, so a positive shift_x moves the lens to the right.
    const double ratio = st.magnification != 0.0 ? st.fit / st.magnification : st.fit;
    const double cx = 0.5 * (st.xmin + st.xmax) - st.shift_x;
    const double cy = 0.5 * (st.ymin + st.ymax) - st.shift_y;
    double hw = 0.5 * (st.xmax - st.xmin) * ratio;
    double hh = 0.5 * (st.ymax - st.ymin) * ratio;
    // The window as the isotropic mapping widens it to the viewport's shape, so that its width
    // is the one the scale bar measures.
    FrameBox vp;
    gfx_frame(2, 1, &vp);
    const GraphicsWindow* g = graphics_current_record();
    // Uses the window's aspect, or 0.625 with no window record. Half-sizes 10 by 10 against a
    // viewport 1 wide and 0.625 high give rv 1.6, so hw becomes 16.
    const double vy = (vp.ymax - vp.ymin) * (g != nullptr ? g->aspect : 0.625);
    if (hh > 0.0 && vy > 0.0) {
        const double rw = std::fabs(hw / hh);
        const double rv = (vp.xmax - vp.xmin) / vy;
        if (rw < rv && rw > 0.0) {
            hw *= rv / rw;
        } else if (rw > rv && rv > 0.0) {
            hh *= rw / rv;
        }
    }
    FrameBox world{cx - hw, cx + hw, cy - hh, cy + hh, 1};
    gfx_frame(1, 2, &world);
}

void drawing_title_values(double* first, double* second, bool* afocal) {
    double v[6] = {};
    // v[0] and v[2] are the two title values. Non-finite ones print as 0, and an afocal lens has
    // no second value.
    paraxial_setup_data(0, 0, v);
    *afocal = lens_data().afocal != 0;
    *first = std::isfinite(v[0]) ? v[0] : 0.0;
    *second = *afocal ? 0.0 : (std::isfinite(v[2]) ? v[2] : 0.0);
}

namespace {

int draw_lens() {
    LensDrawingState& st = g_state;
    // Notes skip parsing and extents entirely and need an earlier drawing, marked by
    // kFlagLensDrawingShown.
    if (current_command() == kCmdDrawNote) {
        if (!test_state_flag(kFlagLensDrawingShown)) return kMsgNoLensDrawing;
        open_window_if_none();
        const int noted = run_annotation();
        // A redraw of the window draws the note again.
        if (noted == 0 && !cad_mode()) add_to_page_command(graphics_current());
        return noted;
    }
    // The model storage, made for the lens as it is now.
    const int view = arg_int(kLensCellView);
    // Model storage is rebuilt when its capacity or the lens's image surface changed. A failed
    // allocation is freed and aborts.
    if (view == kDrawViewModel || (view == kDrawViewPre && st.style == kStyleModel)) {
        ModelStorage& m = model_storage();
        if (m.capacity != model_capacity() || m.made_for != lens_data().image_surface) {
            const int r = alloc_model_storage();
            if (r != 0) {
                free_model_storage();
                st.abort = 1;
                return kMsgDrawingModelStorage;
            }
        }
    }
    // Only a tenth cell that is given supplies a scale; 0 means fit to the window.
    const double scale =
        arg_count() >= kLensCells && cell_given(kLensCellScale) ? arg_double(kLensCellScale) : 0.0;
    if (!cad_mode()) open_window_if_none();
    parse_drawing_arguments();
    if (st.abort != 0) return st.abort;
    const DrawingConditions& c = conditions();
    // Elevation keeps 0 and -90. These angles set the view rotation and surface frames that
    // compute_drawing_extents uses, so they must come first.
    int angles[2] = {0, -90};
    switch (st.style) {
        case kStylePlan:
            angles[0] = 90;
            angles[1] = -90;
            break;
        case kStyleWireFixed:
            angles[0] = 0;
            angles[1] = -180;
            break;
        case kStyleWireView:
        case kStyleModel:
            angles[0] = c.view_angle1;
            angles[1] = c.view_angle2;
            break;
        default:
            break;
    }
    drawing_views().other_angles[0] = angles[0];
    drawing_views().other_angles[1] = angles[1];
    view_rotation_from_angles(0);
    build_surface_frames(0);
    // CAD output draws straight from the frames, with no window, extents or scale.
    if (cad_mode()) {
        if (st.style == kStyleModel) {
            draw_lens_model();
        } else {
            draw_elements();
        }
        set_state_flag(kFlagLensDrawingShown);
        return 0;
    }
    // Autoclear starts a new page only for output mode 0.
    if (drawing_buffers().output_mode == 0 && get_setting_flag(kSetGraphicsAutoclear) != 0) {
        graphwin_new_page(1);
    }
    const bool labels = get_setting_flag(kSetGraphicsLabels) != 0;
    st.viewport_factor = labels ? kLabelsFactor : 1.0;
    set_drawing_viewport(st.viewport_factor);
    // A pre-view keeps the earlier extents and fit.
    if (!st.annotation_only) {
        compute_drawing_extents();
        compute_drawing_scale();
    }
    apply_scale(scale);
    if (labels) draw_title_block();
    set_drawing_window();
    if (get_setting_flag(kSetGraphicsAxes) != 0) draw_scale_bar();
    // Records the scale bar's length, a tenth of the world width, as the current scale.
    if (!st.fixed_scale) {
        FrameBox world;
        gfx_frame(2, 2, &world);
        set_setting_double(kSetGraphicsCurrentScale, 0.1 * (world.xmax - world.xmin), 0, 0);
    }
    if (st.style == kStyleModel) {
        draw_lens_model();
    } else {
        draw_elements();
    }
    if (st.stop_mark) {
        // The stop mark is drawn in colour 1 and the pen restored afterwards.
        const int pen = graphics_pen_colour();
        gfx_set_color(1);
        draw_stop_mark();
        gfx_set_color(pen);
    }
    set_drawing_viewport(1.0 / st.viewport_factor);
    set_state_flag(kFlagLensDrawingShown);
    return 0;
}

// The lens picture's line asks for the ray sets in its last cell.
bool picture_rays_asked() {
    return current_command() == kCmdDrawPicture && arg_count() > kPictureCellRaysAsked &&
           cell_given(kPictureCellRaysAsked) && arg_int(kPictureCellRaysAsked) != 0;
}

}  // namespace

// The rays are drawn here rather than by the lens picture alone: the line it records, and with
// it the line that redraws its window, then shows the rays it drew.
int cmd_draw_lens() {
    int result = draw_lens();
    // Rays are drawn only after a successful drawing.
    if (result == 0 && picture_rays_asked()) result = cmd_draw_field_rays();
    return result;
}

int cmd_draw_lens_picture() {
    const LensData& lens = lens_data();
    const DrawingConditions& c = conditions();
    const int view = arg_int(kPictureCellView);
    const int variant = arg_int(kPictureCellVariant);
    int kind = kDrawViewModel;
    // View 0 is plan, elevation or wire by variant, view 1 is the view style, and any other view
    // is the model.
    if (view == 0) {
        kind = variant == 0 ? kDrawViewPlan : variant == 1 ? kDrawViewElev : kDrawViewWire;
    } else if (view == 1) {
        kind = kDrawViewView;
    }
    int first = arg_int(kPictureCellFirst);
    int last = arg_int(kPictureCellLast);
    // The conditions switch replaces both ends of the range. A zero end then becomes 1 or image-1,
    // so the picture never draws the object surface.
    if (arg_int(kPictureCellConditions) != 0) {
        first = c.first_surface;
        last = c.last_surface;
    }
    if (first == 0) first = 1;
    if (last == 0) last = lens.image_surface - 1;
    const bool rays = arg_int(kPictureCellRays) != 0;
    const double scale = arg_double(kPictureCellScale);
    ArgCell cells[kPictureCells];
    cells[kLensCellView] = int_cell(kind);
    cells[kLensCellSelection] = int_cell(0);
    cells[kLensCellEvery] = int_cell(0);
    cells[kLensCellObjectLength] = double_cell(c.view[0]);
    cells[kLensCellImageLength] = double_cell(c.view[1]);
    cells[kLensCellFirst] = int_cell(first);
    cells[kLensCellLast] = int_cell(last);
    cells[kLensCellShiftX] = double_cell(c.view[2]);
    cells[kLensCellShiftY] = double_cell(c.view[3]);
    cells[kLensCellScale] = double_cell(scale);
    cells[kPictureCellRaysAsked] = int_cell(rays ? 1 : 0);
    ArgCell* vector[kPictureCells];
    for (int i = 0; i < kPictureCells; ++i) {
        // Every cell is marked given, so draw_lens reads them instead of falling back to defaults.
        cells[i].status = kArgGiven;
        vector[i] = &cells[i];
    }
    // The caller's arguments and command are saved so they can be restored whatever the result.
    ArgCell** saved_vector = arg_vector();
    const int saved_count = arg_count();
    const int saved_command = current_command();
    set_arg_vector(vector, kPictureCells);
    set_current_command(kCmdDrawPicture);
    // Recorded after the switch, so the recorded line is the picture's own one.
    record_command_text();
    const int result = cmd_draw_lens();
    set_arg_vector(saved_vector, saved_count);
    set_current_command(saved_command);
    return result;
}

namespace {
// Registers reset_lens_drawing_state with the platform's feature reset layer.
const platform::StateReset draw_lens_state_reset{"drawing/draw_lens", reset_lens_drawing_state,
                                                 platform::ResetLayer::feature};
}  // namespace
