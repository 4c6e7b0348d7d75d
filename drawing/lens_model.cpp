/*
 * Builds a polygon model of the drawn lens in one shared store of global-coordinate vertices and
 * four-corner faces, which the DXF writer and the hidden-line pass then read. alloc_model_storage
 * sizes the store from model_capacity and must run before draw_lens_model; with capacity 0,
 * draw_lens_model adds nothing. draw_lens_model adds each surface's own mesh first. It then walks
 * the drawn surfaces and models each element or lone surface as patches of rings and spokes,
 * joined by edge, cut and obstruction-slab faces. A negative corner index marks an edge to leave
 * undrawn, which is why vertex 0 is kept spare. In DXF mode each call's new faces are written
 * straight away; in lower modes the finished model goes to the hidden-line pass, and aperture
 * outlines are drawn as lines.
 */
#include "drawing/lens_model.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "drawing/cad_output.h"
#include "drawing/draw_lens.h"
#include "drawing/element_outlines.h"
#include "drawing/hidden_lines.h"
#include "drawing/surface_walk.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "tables/table_names.h"
#include "trace/drawing_buffers.h"
#include "trace/sag_point.h"
#include "trace/surface_frames.h"
#include "trace/surface_sag.h"

namespace {

// The single model store: vertices hold three doubles each and faces five int32 each (four corners
// and a zero), both limited by capacity.
ModelStorage g_model;

// Ceiling on automatically chosen rings, also the ring count model_capacity assumes when none is
// set.
constexpr int kMaxAutomaticRings = 7;
// Half the thickness, in global z, of the two-layer slab drawn for an obstruction.
constexpr double kSlabHalf = 0.005;

// One patch of vertices as laid down: the centre, then per angle its rings (and the border or
// step vertex when there is one).
struct Patch {
    std::int32_t centre = 0;
    int rings = 0;
    bool outer = false;  // one more vertex per angle beyond the last ring
    int angles = 0;
    // Index of a ring vertex, rings counted from 1. Example: centre 10, rings 3 with outer gives 4
    // vertices per angle, so at(2,1) = 10+1+8+0 = 19.
    std::int32_t at(int angle, int ring) const {
        return centre + 1 + angle * (rings + (outer ? 1 : 0)) + (ring - 1);
    }
    // The last vertex laid for an angle, which is the step or border vertex when outer is set;
    // edge and slab faces join patches here.
    std::int32_t outermost(int angle) const { return at(angle, outer ? rings + 1 : rings); }
};

// Rings grow with semi-aperture times curvature. Example: semi 10, curvature 0.05 gives
// floor(1.05)+3 = 4 rings; results from 7 up are capped at 7.
int automatic_rings(double semi, double curvature) {
    const double rings = std::floor(2.1 * std::fabs(semi * curvature)) + 3.0;
    return rings < kMaxAutomaticRings ? static_cast<int>(rings) : kMaxAutomaticRings;
}

// Spokes are angle steps per 90 degrees: 4 below 5 rings, else rings-1, or dlsp when set, then
// rounded up to even. Example: 6 rings give 5, then 6.
int spokes_for(int rings, int dlsp) {
    int spokes = rings < 5 ? 4 : rings - 1;
    if (dlsp > 0) spokes = dlsp;
    if (spokes % 2 != 0) ++spokes;
    return spokes;
}

// Falls back to default-constructed conditions when the lens has none, so callers never need a
// null check.
const DrawingConditions& lens_model_conditions() {
    static const DrawingConditions kNone{};
    const DrawingConditions* c = lens_data().drawing_conditions;
    return c != nullptr ? *c : kNone;
}

// Counts the angles swept from arc_start to arc_end, both scaled by 10 to degrees. Example: 0 to
// 36 with 4 spokes steps 22.5 degrees from 0 to 360, giving 17 angles.
int angle_count(int spokes) {
    const LensDrawingState& st = lens_drawing_state();
    const double step = 90.0 / spokes;
    int count = 0;
    // The 1e-5*step slack keeps the end angle despite rounding in the summed steps.
    for (double t = 10.0 * st.arc_start; t < 10.0 * st.arc_end + 1e-5 * step; t += step) ++count;
    return count;
}

// Checks vertex and face room together, since both arrays share one capacity.
bool room(int vertices, int faces) {
    const ModelStorage& m = g_model;
    return m.vertex_count + vertices <= m.capacity && m.face_count + faces <= m.capacity;
}

// Returns the new vertex index, or -1 without storing when the store is full.
std::int32_t add_vertex(const double g[3]) {
    ModelStorage& m = g_model;
    if (m.vertex_count >= m.capacity) return -1;
    double* v = &m.vertices[3 * static_cast<std::size_t>(m.vertex_count)];
    v[0] = g[0];
    v[1] = g[1];
    v[2] = g[2];
    return m.vertex_count++;
}

// Takes coordinates in surface n's frame and stores them as global ones.
std::int32_t add_local_vertex(int n, double x, double y, double z) {
    double g[3];
    frame_xyz_to_global(x, y, z, n, g);
    return add_vertex(g);
}

double lens_model_sag_at(int n, double x, double y) {
    SagPoint p{};
    surface_sag_normal(surface(n), x, y, p);
    return p.z;
}

// rim[0] is the centre and rim[2], rim[1] the x and y extremes; the larger half-axis is the
// semi-aperture.
double semi_aperture(const SurfaceOutline& o) {
    const double ax = std::fabs(o.rim[2][0] - o.rim[0][0]);
    const double ay = std::fabs(o.rim[1][1] - o.rim[0][1]);
    return std::max(ax, ay);
}

// The vertices of one surface's patch. other_semi > own semi adds the step vertex per angle
// at the other surface's semi-axes; a rectangle outline adds its border instead.
Patch add_surface_patch(int n, const SurfaceOutline& o, int rings, int spokes,
                        const SurfaceOutline* other, bool rectangle) {
    const LensDrawingState& st = lens_drawing_state();
    Patch patch;
    patch.rings = rings;
    patch.angles = angle_count(spokes);
    const double xc = o.rim[0][0];
    const double yc = o.rim[0][1];
    const double ax = o.rim[2][0] - xc;
    const double ay = o.rim[1][1] - yc;
    double oax = 0.0;
    double oay = 0.0;
    // The step vertex is added only when the other surface is wider, so the narrower surface
    // reaches out to meet the wider one's edge.
    if (!rectangle && other != nullptr && semi_aperture(*other) > semi_aperture(o)) {
        patch.outer = true;
        oax = other->rim[2][0] - other->rim[0][0];
        oay = other->rim[1][1] - other->rim[0][1];
    }
    // A rectangle always gets a border vertex per angle, even when the other surface is wider.
    if (rectangle) patch.outer = true;
    const int per_angle = rings + (patch.outer ? 1 : 0);
    // The whole patch is checked up front so no partial patch is laid; angles 0 tells callers
    // nothing was added.
    if (!room(1 + patch.angles * per_angle, 0)) {
        patch.angles = 0;
        return patch;
    }
    patch.centre = add_local_vertex(n, xc, yc, lens_model_sag_at(n, xc, yc));
    const double step = 90.0 / spokes;
    // Rectangle rings stop at 99.5 percent so the last ring stays inside the border vertex laid
    // after it.
    const double shrink = rectangle ? 0.995 : 1.0;
    for (int a = 0; a < patch.angles; ++a) {
        // Directions use sin for x and cos for y, so angle 0 points along +y; rings follow the
        // outline's ellipse of semi-axes ax, ay.
        const double t = 10.0 * st.arc_start + a * step;
        const double s = std::sin(t * kRadiansPerDegree);
        const double c = std::cos(t * kRadiansPerDegree);
        double last_z = 0.0;
        for (int j = 1; j <= rings; ++j) {
            const double f = shrink * j / rings;
            const double x = xc + f * ax * s;
            const double y = yc + f * ay * c;
            last_z = lens_model_sag_at(n, x, y);
            add_local_vertex(n, x, y, last_z);
        }
        if (rectangle) {
            // Where the direction from the centre meets the rectangle; the corners exactly at
            // the diagonals.
            const double along = std::min(std::fabs(s) > 1e-12 ? std::fabs(ax / s) : 1e300,
                                          std::fabs(c) > 1e-12 ? std::fabs(ay / c) : 1e300);
            double x = xc + along * s;
            double y = yc + along * c;
            // Example: ax 2, ay 1 at t = 45 meets the top edge at (1,1); this step moves it to the
            // corner (2,1).
            const double mod = std::fmod(t, 90.0);
            if (std::fabs(mod - 45.0) < 1e-9) {
                x = xc + std::copysign(std::fabs(ax), s);
                y = yc + std::copysign(std::fabs(ay), c);
            }
            add_local_vertex(n, x, y, lens_model_sag_at(n, x, y));
        } else if (patch.outer) {
            // The step vertex keeps the last ring's z, so the band to the wider rim lies flat at
            // that height.
            add_local_vertex(n, xc + oax * s, yc + oay * c, last_z);
        }
    }
    return patch;
}

// The faces of a patch; reversed for the back of an element.
void add_patch_faces(const Patch& p, bool reversed) {
    // The outer vertex counts as one more ring, so the band out to the step or border is filled
    // too.
    const int rings = p.rings + (p.outer ? 1 : 0);
    // angles-1 intervals are filled; adjacent angles pair up and the last angle is never paired
    // with the first.
    for (int a = 0; a + 1 < p.angles; ++a) {
        const std::int32_t i1 = p.at(a, 1);
        const std::int32_t j1 = p.at(a + 1, 1);
        if (reversed) {
            // The innermost band is a triangle given as a quad whose last two corners are both the
            // centre.
            add_model_face(j1, i1, p.centre, p.centre);
        } else {
            add_model_face(i1, j1, p.centre, p.centre);
        }
        // Each band between ring r and r+1 becomes one quad; reversed swaps the winding for the
        // back-facing side.
        for (int r = 1; r < rings; ++r) {
            const std::int32_t a0 = p.at(a, r);
            const std::int32_t b0 = p.at(a + 1, r);
            const std::int32_t a1 = p.at(a, r + 1);
            const std::int32_t b1 = p.at(a + 1, r + 1);
            if (reversed) {
                add_model_face(a0, b0, b1, a1);
            } else {
                add_model_face(a1, b1, b0, a0);
            }
        }
    }
}

// An obstruction: its patch moved half a slab back along z, a copy a slab further, and the
// faces of both layers and of the border between them.
void add_obstruction_slab(int n, const SurfaceOutline& o, int rings, int spokes) {
    // The copy keeps the obstruction pointer but takes the obstructed points as its rim, so the
    // patch is laid on the obstruction's outline.
    SurfaceOutline ob = o;
    for (int k = 0; k < 5; ++k) {
        for (int c = 0; c < 3; ++c) ob.rim[k][c] = o.obstructed[k][c];
    }
    const bool rectangle = o.obstruction->shape == kApertureRectangle;
    const std::int32_t start = g_model.vertex_count;
    Patch a = add_surface_patch(n, ob, rings, spokes, nullptr, rectangle);
    if (a.angles == 0) return;
    const std::int32_t count = g_model.vertex_count - start;
    // The second layer needs as many vertices again as the first one took.
    if (!room(count, 0)) return;
    // Shifts the first layer in global z, after the frame transform, not along the surface normal.
    for (std::int32_t i = start; i < start + count; ++i) {
        g_model.vertices[3 * static_cast<std::size_t>(i) + 2] -= kSlabHalf;
    }
    // Each copy sits 2*kSlabHalf further, so the layers lie at -0.005 and +0.005 from the surface.
    for (std::int32_t i = start; i < start + count; ++i) {
        double g[3];
        for (int c = 0; c < 3; ++c) g[c] = g_model.vertices[3 * static_cast<std::size_t>(i) + c];
        g[2] += 2.0 * kSlabHalf;
        add_vertex(g);
    }
    // The copy's vertices follow the first layer in the same order, so the same layout with the
    // centre moved by count indexes them.
    Patch b = a;
    b.centre = a.centre + count;
    add_patch_faces(a, false);
    add_patch_faces(b, true);
    // Closing quads join matching outermost vertices of both layers around the rim.
    for (int i = 0; i + 1 < a.angles; ++i) {
        add_model_face(a.outermost(i + 1), a.outermost(i), b.outermost(i), b.outermost(i + 1));
    }
}

// In DXF mode, publishes the store's arrays and counts to the CAD output, then writes faces from
// first_face to the current count, tagged with the two surfaces.
void write_new_faces(int first_face, int front, int back) {
    if (drawing_buffers().output_mode != kCadModeDxf) return;
    CadOutput& out = cad_output();
    out.model_vertices = g_model.vertices.data();
    out.model_faces = g_model.faces.data();
    out.model_vertex_count = g_model.vertex_count;
    out.model_face_count = g_model.face_count;
    dxf_3dface(first_face, g_model.face_count, front, back);
}

}  // namespace

ModelStorage& model_storage() {
    return g_model;
}

// Returns a size for both vertices and faces; a result above kModelFaceLimit means the model
// cannot be held.
std::int64_t model_capacity() {
    const LensData& lens = lens_data();
    const DrawingConditions& c = lens_model_conditions();
    std::int64_t rings = c.dlri > 0 ? c.dlri : kMaxAutomaticRings;
    std::int64_t spokes = c.dlsp > 0 ? c.dlsp : (rings < 5 ? 4 : rings - 1);
    if (spokes % 2 != 0) ++spokes;
    // 4*spokes+1 is the angle count of a full turn, the most angle_count can give.
    const std::int64_t angles = 4 * spokes + 1;
    // Per surface: its patch with a step or border ring, two obstruction slabs of two layers,
    // the edge, the two cut faces and the repeated faces of a single surface.
    const std::int64_t per_surface = 8 * angles * (rings + 2) + 16;
    std::int64_t total = 1;  // the spare vertex 0
    for (int n = 0; n <= lens.image_surface; ++n) {
        total += per_surface;
        const SurfaceMesh* mesh = surface(n).mesh;
        if (mesh != nullptr) total += 2 * std::int64_t{mesh->face_count} + mesh->vertex_count;
        // Stops early once past the limit, since the caller only needs to know it was exceeded.
        if (total > kModelFaceLimit) return total;
    }
    return total;
}

// Returns 0 on success, kMsgDrawingModelStorage when the model would be too large, and -10 when
// any allocation fails, leaving nothing held.
int alloc_model_storage() {
    free_model_storage();
    const std::int64_t capacity = model_capacity();
    if (capacity > kModelFaceLimit) return kMsgDrawingModelStorage;
    try {
        // One extra slot beyond capacity in each array.
        g_model.vertices.assign(3 * static_cast<std::size_t>(capacity + 1), 0.0);
        g_model.faces.assign(5 * static_cast<std::size_t>(capacity + 1), 0);
    } catch (const std::bad_alloc&) {
        free_model_storage();
        return -10;
    }
    // The hidden-line store is sized to the same capacity, since that pass reads this model.
    if (alloc_hidden_line_store(capacity) != 0) {
        free_model_storage();
        return -10;
    }
    g_model.capacity = capacity;
    g_model.made_for = lens_data().image_surface;
    return 0;
}

// Clearing the CAD output fields keeps it from pointing into the arrays this call releases.
void free_model_storage() {
    g_model = ModelStorage{};
    free_hidden_line_store();
    CadOutput& out = cad_output();
    out.model_vertices = nullptr;
    out.model_faces = nullptr;
    out.model_vertex_count = 0;
    out.model_face_count = 0;
}

// A face is dropped silently when the store is full or any corner is not yet a vertex; corners are
// compared by absolute value because the sign only marks a hidden edge.
void add_model_face(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    ModelStorage& m = g_model;
    if (m.face_count >= m.capacity) return;
    for (std::int32_t v : {a, b, c, d}) {
        if (std::abs(v) >= m.vertex_count) return;
    }
    std::int32_t* f = &m.faces[5 * static_cast<std::size_t>(m.face_count)];
    f[0] = a;
    f[1] = b;
    f[2] = c;
    f[3] = d;
    f[4] = 0;
    ++m.face_count;
}

// Adds surface n's own mesh, each face in both windings so it shows from either side;
// model_capacity counts it as vertices plus twice the faces.
void add_model_surface_mesh(int n) {
    const SurfaceMesh* mesh = surface(n).mesh;
    if (mesh == nullptr || mesh->vertices == nullptr || mesh->faces == nullptr) return;
    const int image = lens_data().image_surface;
    const int first_face = g_model.face_count;
    const std::int32_t base = g_model.vertex_count;
    // The whole mesh is checked for room so no partial mesh is added.
    if (!room(mesh->vertex_count, 2 * mesh->face_count)) return;
    for (int v = 0; v < mesh->vertex_count; ++v) {
        const MeshVertex& mv = mesh->vertices[v];
        // Each mesh vertex belongs to the surface at its offset from n, clamped to the
        // object-to-image range, and is placed in that surface's frame.
        const int owner = std::clamp(n + mv.surface_offset, 0, image);
        add_local_vertex(owner, mv.x, mv.y, mv.z);
    }
    for (int f = 0; f < mesh->face_count; ++f) {
        const MeshFace& face = mesh->faces[f];
        std::int32_t v[4];
        int count = 0;
        // Mesh corners are 1-based, a 0 ends the list, and a negative corner keeps its sign on the
        // model index to hide that edge.
        bool usable = face.vertices[0] != 0;
        for (int k = 0; k < 4 && face.vertices[k] != 0 && usable; ++k) {
            const int index = std::abs(face.vertices[k]) - 1;
            if (index >= mesh->vertex_count) usable = false;  // beyond its mesh: skipped
            v[count++] = face.vertices[k] < 0 ? -(base + index) : base + index;
        }
        if (!usable || count < 3) continue;
        // A triangle repeats its third corner to fill the quad.
        if (count == 3) v[3] = v[2];
        add_model_face(v[0], v[1], v[2], v[3]);
        add_model_face(v[3], v[2], v[1], v[0]);
    }
    write_new_faces(first_face, n, n);
}

// Models one element, or a lone surface when front equals back: one patch per surface, the edge
// band between them, cut faces for a partial sweep and any obstruction slabs. Both patches use the
// same spokes, so their angle counts match and outermost(a) pairs up.
void add_model_element(int front, int back, bool cemented) {
    (void)cemented;
    const DrawingConditions& c = lens_model_conditions();
    const int first_face = g_model.face_count;
    SurfaceOutline fo;
    SurfaceOutline bo;
    surface_outline_points(front, fo);
    surface_outline_points(back, bo);
    const bool single = front == back;
    int rings_front = automatic_rings(semi_aperture(fo), surface(front).curvature);
    int rings_back = automatic_rings(semi_aperture(bo), surface(back).curvature);
    // A set ring count replaces both automatic ones.
    if (c.dlri > 0) rings_front = rings_back = c.dlri;
    const int k = single ? rings_front : std::max(rings_front, rings_back);
    const int spokes = spokes_for(k, c.dlsp);
    const bool front_rect = fo.special != nullptr && fo.special->shape == kApertureRectangle;
    const bool back_rect = bo.special != nullptr && bo.special->shape == kApertureRectangle;
    // A single surface gets no step vertex, since there is no other rim to reach.
    const Patch f =
        add_surface_patch(front, fo, rings_front, spokes, single ? nullptr : &bo, front_rect);
    if (f.angles == 0) return;
    add_patch_faces(f, false);
    if (single) {
        // A lone surface gets both windings of the same patch.
        add_patch_faces(f, true);
    } else {
        const Patch b = add_surface_patch(back, bo, rings_back, spokes, &fo, back_rect);
        if (b.angles == 0) return;
        add_patch_faces(b, true);
        // Edge quads join the rims of front and back at each interval.
        const int intervals = f.angles - 1;
        for (int a = 0; a < intervals; ++a) {
            add_model_face(f.outermost(a + 1), f.outermost(a), b.outermost(a), b.outermost(a + 1));
        }
        // Example: 4 spokes over a full turn give 17 angles and 16 intervals = 4*4, so no cut
        // faces; any shorter sweep leaves two open ends to close.
        if (intervals < 4 * spokes) {
            // The two cut faces; the chords across them stay undrawn.
            add_model_face(b.centre, -b.outermost(0), f.outermost(0), -f.centre);
            add_model_face(f.centre, -f.outermost(intervals), b.outermost(intervals), -b.centre);
        }
    }
    // Slabs are added after the element's faces, so they fall in the same range written for the
    // element.
    if (fo.obstruction != nullptr) add_obstruction_slab(front, fo, rings_front, spokes);
    if (!single && bo.obstruction != nullptr) add_obstruction_slab(back, bo, rings_back, spokes);
    write_new_faces(first_face, front, back);
}

// Draws the outline of each clear special aperture, or the circle of aperture_radius when there is
// none, on the surface's sag; skipped in DXF and higher modes.
void draw_model_aperture(int n) {
    if (drawing_buffers().output_mode >= kCadModeDxf) return;
    const SurfaceRecord& s = surface(n);
    // Raises a point to the surface's sag and sends it in global coordinates; draw false starts a
    // new stroke.
    auto emit = [&](double x, double y, bool draw) {
        double g[3];
        frame_xyz_to_global(x, y, lens_model_sag_at(n, x, y), n, g);
        drawing_emit(g, draw);
    };
    auto outline = [&](const SpecialAperture& a) {
        double b[4] = {std::min(a.x[0], a.x[1]), std::max(a.x[0], a.x[1]), std::min(a.y[0], a.y[1]),
                       std::max(a.y[0], a.y[1])};
        const double xc = 0.5 * (b[0] + b[1]);
        const double yc = 0.5 * (b[2] + b[3]);
        const double hx = 0.5 * (b[1] - b[0]);
        const double hy = 0.5 * (b[3] - b[2]);
        // Ellipses and rectangles are turned by angle about the centre of their x, y bounds; other
        // shapes use their corner points as given.
        const double turn = a.angle * kRadiansPerDegree;
        auto turned = [&](double x, double y, bool draw) {
            const double dx = x - xc;
            const double dy = y - yc;
            emit(xc + dx * std::cos(turn) - dy * std::sin(turn),
                 yc + dx * std::sin(turn) + dy * std::cos(turn), draw);
        };
        if (a.shape == kApertureEllipse) {
            if (hx < 1e-40 || hy < 1e-40) return;
            // 41 points at 9-degree steps, the last repeating the first to close the curve.
            for (int k = 0; k <= 40; ++k) {
                const double t = 9.0 * k * kRadiansPerDegree;
                turned(xc + hx * std::cos(t), yc + hy * std::sin(t), k != 0);
            }
        } else if (a.shape == kApertureRectangle) {
            if (hx < 1e-40 || hy < 1e-40) return;
            const double cx[5] = {b[0], b[1], b[1], b[0], b[0]};
            const double cy[5] = {b[2], b[2], b[3], b[3], b[2]};
            for (int k = 0; k < 5; ++k) turned(cx[k], cy[k], k != 0);
        } else {
            // Corners are visited once more at k = corners, returning to the first to close the
            // outline.
            const int corners = a.shape == kApertureTriangle ? 3 : 4;
            for (int k = 0; k <= corners; ++k) emit(a.x[k % corners], a.y[k % corners], k != 0);
        }
        end_drawing_line();
    };
    bool any = false;
    for (int i = 0; i < s.special_aperture_count && s.special_apertures != nullptr; ++i) {
        if (s.special_apertures[i].action != kActionClear) continue;
        outline(s.special_apertures[i]);
        any = true;
    }
    if (!any && s.aperture_radius > 0.0) {
        const double r = s.aperture_radius;
        for (int k = 0; k <= 40; ++k) {
            const double t = 9.0 * k * kRadiansPerDegree;
            emit(r * std::cos(t), r * std::sin(t), k != 0);
        }
        end_drawing_line();
    }
}

// Rebuilds the model from empty on each call, reusing the storage sized by alloc_model_storage.
void draw_lens_model() {
    LensDrawingState& st = lens_drawing_state();
    ModelStorage& m = g_model;
    m.vertex_count = 0;
    m.face_count = 0;
    st.layer_counter = 0;
    hidden_line_store().rendered = false;
    // Nothing is built until storage has been allocated.
    if (m.capacity <= 0) return;
    // Vertex 0 is never a face's corner, so that every corner can carry the sign that hides
    // an edge.
    const double origin[3] = {0.0, 0.0, 0.0};
    add_vertex(origin);
    // Meshes go in before any patch, for surfaces first to last.
    for (int n = std::max(st.first, 0); n <= st.last; ++n) add_model_surface_mesh(n);
    st.mirror_parity = 0;
    st.exit_parity = 0;
    start_surface_walk();
    bool have = next_drawn_surface() != 0;
    // The walk also stops once the face store is full.
    while (have && m.face_count < m.capacity) {
        track_mirror_parity();
        const int n = st.walker;
        if (surface_hidden_in_drawing(true)) {
            have = next_drawn_surface() != 0;
            continue;
        }
        if (!surface_starts_element()) {
            add_model_element(n, n, false);
            // The CAD layer cycles through 8 values, one per element or lone surface.
            cad_output().layer = st.layer_counter = (st.layer_counter + 1) % 8;
            have = next_drawn_surface() != 0;
            continue;
        }
        // An element: its back is the next drawn surface; a cemented back begins the next one.
        int front = n;
        while (true) {
            // The parity is taken before stepping to the back; when odd, front and back are passed
            // swapped.
            const int parity = st.mirror_parity;
            have = next_drawn_surface() != 0;
            while (have && surface_hidden_in_drawing(true)) {
                track_mirror_parity();
                have = next_drawn_surface() != 0;
            }
            if (!have) {
                add_model_element(front, front, false);
                break;
            }
            track_mirror_parity();
            const int back = st.walker;
            // An odd parity swaps the surfaces given to add_model_element, which decides which
            // patch gets the reversed faces.
            if (parity % 2 != 0) {
                add_model_element(back, front, false);
            } else {
                add_model_element(front, back, false);
            }
            cad_output().layer = st.layer_counter = (st.layer_counter + 1) % 8;
            if (!surface_starts_element()) {
                have = next_drawn_surface() != 0;
                break;
            }
            front = back;  // cemented: the back begins the next element
        }
    }
    // The hidden-line pass runs only in modes below DXF and only when more than the spare vertex
    // exists.
    if (drawing_buffers().output_mode < kCadModeDxf && m.vertex_count > 1) {
        draw_hidden_line_model();
    }
    // Aperture outlines go on top of the model for each surface drawn in kDrawingAp mode.
    for (int n = std::max(st.first, 0); n <= st.last; ++n) {
        if (surface(n).drawing_mode == kDrawingAp) draw_model_aperture(n);
    }
}

namespace {
// Registers free_model_storage with the platform's reset at the feature layer, so a reset releases
// the model.
const platform::StateReset lens_model_state_reset{"drawing/lens_model", free_model_storage,
                                                  platform::ResetLayer::feature};
}  // namespace
