/*
 * Places the surfaces of the lens in one coordinate system through frames: a 3×3 rotation R and an
 * offset t, stored as three rows of four doubles (a rotation row, then an offset), mapping a local
 * point p to R·p + t. build_surface_frames walks the surfaces and chains each placement from its
 * decentre record onto a running base frame, handling pickup references, return coordinates,
 * bends, skips and non-sequential groups. It stores each frame with its frame_rotated flag and
 * sets frames_valid, and the point mappers read those stored frames. The other helpers compose and
 * invert frames, convert between angles, directions and matrices, and fill the view matrices in
 * g_views.
 */
#include "trace/surface_frames.h"

#include <algorithm>
#include <cmath>

#include "lens/lens_data.h"
#include "numeric/constants.h"

namespace {

// Matrix elements and direction components below this count as zero.
constexpr double kRotationZero = 1e-10;
constexpr int kAngleDigits = 10;
constexpr int kDefaultViewVertical = 30;
constexpr int kDefaultViewHorizontal = 240;

DrawingViews g_views{};

double& r_at(SurfaceFrame& f, int i, int j) {
    return f.m[4 * i + j];
}
double r_of(const SurfaceFrame& f, int i, int j) {
    return f.m[4 * i + j];
}
double& t_at(SurfaceFrame& f, int i) {
    return f.m[4 * i + 3];
}
double t_of(const SurfaceFrame& f, int i) {
    return f.m[4 * i + 3];
}

// The frame rotation of a decentre record's tilt: the transpose of the record's rotation (kind
// 1: its y-z block only); the identity for kind 0. No offset.
void tilt_frame(const DecentreRecord& d, SurfaceFrame& out) {
    set_identity_frame(out);
    if (d.rotation_kind == 0) return;
    const int from = d.rotation_kind == 1 ? 1 : 0;
    for (int i = from; i < 3; ++i) {
        for (int j = from; j < 3; ++j) r_at(out, i, j) = d.rotation[3 * j + i];
    }
}

// The local placement of a surface from its decentre record: the tilt's rotation, with the
// offsets before it (order word > 0) or after it (< 0).
void local_frame(const SurfaceRecord& s, double dz, SurfaceFrame& out) {
    const DecentreRecord* d = s.decentre;
    if (d == nullptr) {
        set_identity_frame(out);
        t_at(out, 2) = dz;
        return;
    }
    tilt_frame(*d, out);
    if (d->tilt_mode > 0) {
        t_at(out, 0) = d->dcx;
        t_at(out, 1) = d->dcy;
        t_at(out, 2) = dz + d->dcz;
    } else if (d->tilt_mode < 0) {
        // Here the offsets are rotated by the tilt, while dz still runs along the unrotated z;
        // mode 0 below keeps the rotation and drops the offsets.
        const double v[3] = {d->dcx, d->dcy, d->dcz};
        for (int i = 0; i < 3; ++i) {
            t_at(out, i) = r_of(out, i, 0) * v[0] + r_of(out, i, 1) * v[1] + r_of(out, i, 2) * v[2];
        }
        t_at(out, 2) += dz;
    } else {
        t_at(out, 2) = dz;
    }
}

void rx(double a, double m[9]) {
    const double c = std::cos(a), s = std::sin(a);
    const double r[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    std::copy(r, r + 9, m);
}
void ry(double a, double m[9]) {
    const double c = std::cos(a), s = std::sin(a);
    const double r[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    std::copy(r, r + 9, m);
}
void rz(double a, double m[9]) {
    const double c = std::cos(a), s = std::sin(a);
    const double r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    std::copy(r, r + 9, m);
}
void mat3_product(const double a[9], const double b[9], double out[9]) {
    double r[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
        }
    }
    std::copy(r, r + 9, out);
}

double round_significant(double v, int digits) {
    // Rounds v to digits significant digits: v = 12.345678901234 with 10 digits gives mag 1 and
    // scale 1e8, hence 12.3456789. v must not be 0, as log10(0) is minus infinity; the one caller
    // returns before that.
    const double mag = std::floor(std::log10(std::fabs(v)));
    const double scale = std::pow(10.0, digits - 1 - mag);
    return std::round(v * scale) / scale;
}

bool valid_surface(int j, int below) {
    return j >= 0 && j < below;
}

}  // namespace

DrawingViews& drawing_views() {
    return g_views;
}

void set_identity_frame(SurfaceFrame& f) {
    for (double& v : f.m) v = 0.0;
    r_at(f, 0, 0) = r_at(f, 1, 1) = r_at(f, 2, 2) = 1.0;
}

// Reports 1 when any diagonal element is not positive (NaN included) or any off-diagonal one
// reaches kRotationZero in size; a 0 lets the point mappers add the offset and skip the rotation.
std::uint8_t frame_is_rotated(const SurfaceFrame& f) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double v = r_of(f, i, j);
            if (i == j ? !(v > 0.0) : !(std::fabs(v) < kRotationZero)) return 1;
        }
    }
    return 0;
}

void local_frame_from_decentre(int n, double dz) {
    SurfaceRecord& s = surface(n);
    local_frame(s, dz, s.frame);
}

// Slides the origin dz along the frame's own z axis, the third rotation column: after rx at 90°,
// dz = 5 moves it by (0, −5, 0).
void advance_frame(double dz, const SurfaceFrame& a, SurfaceFrame& out) {
    SurfaceFrame r = a;
    for (int i = 0; i < 3; ++i) t_at(r, i) += dz * r_of(a, i, 2);
    out = r;
}

void compose_frames(const SurfaceFrame& a, const SurfaceFrame& b, SurfaceFrame& out) {
    // R = Ra·Rb and t = Ra·tb + ta, so b's points reach a's parent in one step; building in r lets
    // out be a or b, which compose_frame_into relies on.
    SurfaceFrame r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r_at(r, i, j) = r_of(a, i, 0) * r_of(b, 0, j) + r_of(a, i, 1) * r_of(b, 1, j) +
                            r_of(a, i, 2) * r_of(b, 2, j);
        }
        t_at(r, i) = r_of(a, i, 0) * t_of(b, 0) + r_of(a, i, 1) * t_of(b, 1) +
                     r_of(a, i, 2) * t_of(b, 2) + t_of(a, i);
    }
    out = r;
}

void compose_frame_into(const SurfaceFrame& a, SurfaceFrame& b) {
    compose_frames(a, b, b);
}

// R = Raᵀ·Rb and t = Raᵀ·(tb − ta) give b as seen from a, so compose_frames(a, out) returns b as
// long as Ra is orthonormal.
void relative_frame(const SurfaceFrame& a, const SurfaceFrame& b, SurfaceFrame& out) {
    SurfaceFrame r;
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = t_of(b, i) - t_of(a, i);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r_at(r, i, j) = r_of(a, 0, i) * r_of(b, 0, j) + r_of(a, 1, i) * r_of(b, 1, j) +
                            r_of(a, 2, i) * r_of(b, 2, j);
        }
        t_at(r, i) = r_of(a, 0, i) * d[0] + r_of(a, 1, i) * d[1] + r_of(a, 2, i) * d[2];
    }
    out = r;
}

// Stores b as seen from a in the form local_frame reads back: the rotation transposed, since
// tilt_frame transposes it again, and tilt_mode 1 so the offsets add unrotated.
void store_relative_frame(DecentreRecord& record, const SurfaceFrame& a, const SurfaceFrame& b) {
    SurfaceFrame x;
    relative_frame(a, b, x);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) record.rotation[3 * i + j] = r_of(x, j, i);
    }
    record.dcx = t_of(x, 0);
    record.dcy = t_of(x, 1);
    record.dcz = t_of(x, 2);
    record.tilt_mode = 1;
    auto big = [](double v) { return std::fabs(v) >= kRotationZero; };
    // Kind 2 when the x row or column is not trivial or its diagonal is not positive; kind 0 when
    // the y-z block is also the identity; otherwise kind 1, a turn about x only, which tilt_frame
    // rebuilds from the y-z block alone.
    if (big(r_of(x, 0, 1)) || big(r_of(x, 0, 2)) || big(r_of(x, 1, 0)) || big(r_of(x, 2, 0)) ||
        r_of(x, 0, 0) <= 0.0) {
        record.rotation_kind = 2;
    } else if (!big(r_of(x, 1, 2)) && !big(r_of(x, 2, 1)) && r_of(x, 1, 1) > 0.0 &&
               r_of(x, 2, 2) > 0.0) {
        record.rotation_kind = 0;
    } else {
        record.rotation_kind = 1;
    }
}

void mat3_times_vector(const double v[3], const double m[9], double out[3]) {
    const double r0 = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    const double r1 = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
    const double r2 = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
}

// The rotation is skipped when frame_rotated is 0, so the flag must match the stored frame, as
// build_surface_frames keeps it.
void frame_point_to_global(const double p[3], int n, double out[3]) {
    const SurfaceRecord& s = surface(n);
    const SurfaceFrame& f = s.frame;
    double r[3] = {p[0], p[1], p[2]};
    if (s.frame_rotated) {
        for (int i = 0; i < 3; ++i) {
            r[i] = r_of(f, i, 0) * p[0] + r_of(f, i, 1) * p[1] + r_of(f, i, 2) * p[2];
        }
    }
    for (int i = 0; i < 3; ++i) out[i] = r[i] + t_of(f, i);
}

void frame_xyz_to_global(double x, double y, double z, int n, double out[3]) {
    const double p[3] = {x, y, z};
    frame_point_to_global(p, n, out);
}

void frame_point_between_surfaces(double p[3], int from, int to, int add_offset) {
    if (from < 1 || from > lens_data().image_surface) return;
    const SurfaceRecord& sf = surface(from);
    SurfaceFrame x;
    bool rotate = true;
    // A target below 2 maps into the coordinates the frames are built in; any other target maps
    // from surface from's coordinates into surface to's. add_offset 0 applies the rotation only,
    // as for a direction.
    if (to < 2) {
        x = sf.frame;
        rotate = sf.frame_rotated != 0;
    } else {
        relative_frame(surface(to).frame, sf.frame, x);
    }
    double r[3] = {p[0], p[1], p[2]};
    if (rotate) {
        for (int i = 0; i < 3; ++i) {
            r[i] = r_of(x, i, 0) * p[0] + r_of(x, i, 1) * p[1] + r_of(x, i, 2) * p[2];
        }
    }
    for (int i = 0; i < 3; ++i) p[i] = r[i] + (add_offset != 0 ? t_of(x, i) : 0.0);
}

// Angles are in degrees, and the return value follows rotation_kind's classes: 0 no rotation, 1
// the y-z block only, 2 a full matrix. Order 0 ignores the c passed in and writes back one derived
// from a and b.
int tilt_matrix_from_angles(double a, double b, double& c, double m[9], int order) {
    if (order == 0) c = 0.0;
    if (b == 0.0 && c == 0.0) {
        // With no angle m is left untouched; a lone a writes only the y-z block, so the rest of m
        // must already be the identity.
        if (a == 0.0) return 0;
        const double ar = a * kRadiansPerDegree;
        m[4] = std::cos(ar);
        m[5] = -std::sin(ar);
        m[7] = std::sin(ar);
        m[8] = std::cos(ar);
        return 1;
    }
    const double ar = a * kRadiansPerDegree, br = b * kRadiansPerDegree;
    if (order == 0) {
        if (a == 0.0) {
            c = 0.0;
        } else {
            // c gets sine −sin a·sin b/den and cosine (cos a + cos b)/den, a unit pair since their
            // squares sum to den². a = b = 90 gives sine −1 and cosine 0, so c = −90. A vanishing
            // den gives c = 0.
            const double ca = std::cos(ar), cb = std::cos(br);
            const double den = 1.0 + ca * cb;
            c = std::fabs(den) < 1e-40
                    ? 0.0
                    : angle_from_sin_cos(-std::sin(ar) * std::sin(br) / den, (cb + ca) / den);
        }
    }
    const double cr = c * kRadiansPerDegree;
    double mx[9], my[9], mz[9];
    rx(ar, mx);
    ry(br, my);
    rz(-cr, mz);
    // Order ≥ 0 gives Rz(−c)·Ry(b)·Rx(a); a negative order gives Rx(a)·Ry(b)·Rz(−c).
    if (order >= 0) {
        mat3_product(my, mx, m);
        mat3_product(mz, m, m);
    } else {
        mat3_product(my, mz, m);
        mat3_product(mx, m, m);
    }
    return 2;
}

// Returns degrees in (−180, 180] for a unit sine–cosine pair. asin takes the smaller magnitude,
// where it is well conditioned, and the signs pick the quadrant: s = 0.5, c = −0.866 gives 30,
// then 150.
double angle_from_sin_cos(double s, double c) {
    const double as = std::fabs(s), ac = std::fabs(c);
    double r = as <= ac ? std::asin(std::min(as, 1.0)) * kDegreesPerRadian
                        : 90.0 - std::asin(std::min(ac, 1.0)) * kDegreesPerRadian;
    if (c < 0.0) r = 180.0 - r;
    if (s < 0.0) r = -r;
    if (std::fabs(r) < kRotationZero) return 0.0;
    return round_significant(r, kAngleDigits);
}

// The direction is read as a unit vector, since b treats −x and the length of (y, z) as a
// sine–cosine pair: (0.6, 0, 0.8) gives a = 0 and b = −36.87. With x and y both 0 both angles stay
// 0, even for a negative z.
void tilt_angles_from_direction(double x, double y, double z, double& a, double& b) {
    if (std::fabs(x) < kRotationZero) x = 0.0;
    if (std::fabs(y) < kRotationZero) y = 0.0;
    if (std::fabs(z) < kRotationZero) z = 0.0;
    a = b = 0.0;
    if (x != 0.0) {
        if (y == 0.0 && z == 0.0) {
            b = x < 0.0 ? 90.0 : -90.0;
            return;
        }
        const double d = std::sqrt(y * y + z * z);
        a = angle_from_sin_cos(y / d, z / d);
        b = angle_from_sin_cos(-x, d);
    } else if (y != 0.0) {
        a = angle_from_sin_cos(y, z);
    }
}

void view_rotation_from_angles(int which) {
    int a1, a2;
    double* out;
    if (which == 1) {
        const DrawingConditions* dc = lens_data().drawing_conditions;
        a1 = dc != nullptr ? dc->view_angle1 : kDefaultViewVertical;
        a2 = dc != nullptr ? dc->view_angle2 : kDefaultViewHorizontal;
        out = g_views.lens_view;
    } else {
        a1 = g_views.other_angles[0];
        a2 = g_views.other_angles[1];
        out = g_views.other_view;
    }
    auto tidy = [](double v) { return std::fabs(v) < kRotationZero ? 0.0 : v; };
    const double r1 = (a1 % 360) * kRadiansPerDegree, r2 = (a2 % 360) * kRadiansPerDegree;
    const double s1 = tidy(std::sin(r1)), c1 = tidy(std::cos(r1));
    const double s2 = tidy(std::sin(r2)), c2 = tidy(std::cos(r2));
    // This is rx(a1)·ry(−a2); the defaults 30 and 240 give the first row (−0.5, 0, 0.866).
    const double v[9] = {c2, 0.0, -s2, -s2 * s1, c1, -c2 * s1, s2 * c1, s1, c2 * c1};
    std::copy(v, v + 9, out);
}

// last 0 builds up to the image surface and is skipped while frames_valid is set. last ≥ 1 forces
// a build up to min(last, image) and also rewrites pickup and return-coordinate decentre records
// with the relative frames found.
void build_surface_frames(int last) {
    LensData& lens = lens_data();
    if (last == 0 && lens.frames_valid) return;
    SurfaceRecord* s = surface_array();
    const int image = lens.image_surface;
    set_identity_frame(s[0].frame);
    s[0].frame_rotated = 0;
    const int n = last >= 1 ? std::min(last, image) : image;
    const bool rewrite = last >= 1;

    SurfaceFrame c;  // the frame the next surface's placement is measured in
    set_identity_frame(c);
    double dz = 0.0;
    bool first_done = false;
    bool in_group = false;
    bool reached_image = false;
    for (int i = 1; i <= n; ++i) {
        const int link = s[i].skip_to;
        // A skip link jumps to a later surface, which is placed with the thickness before the
        // jump; the surfaces in between keep their old frames, and a link past n ends the loop.
        if (link > i) {
            if (link > n) break;
            i = link;
        }
        SurfaceRecord& si = s[i];
        // The image plane lies the image surface's own thickness further, except in an
        // afocal lens, as the trace places it.
        if (i == image && !lens.afocal) dz += si.thickness;
        SurfaceFrame f;
        const DecentreRecord* rco = si.return_coordinates;
        const bool group_member = in_group && si.group_role == kRoleInner;
        if (group_member) {
            // Members of a non-sequential group are placed from the group start's frame.
            SurfaceFrame local;
            local_frame(si, 0.0, local);
            compose_frames(c, local, f);
            si.frame = f;
        } else if (!first_done) {
            local_frame(si, 0.0, f);
            si.frame = f;
            if (rco != nullptr) {
                c = s[0].frame;
            } else {
                c = f;
            }
        } else {
            // A "GC" record counts only with the decentre it refers to, as the trace reads it.
            DecentreRecord* gc = si.decentre != nullptr ? si.decentre_reference : nullptr;
            const int gc_j = gc != nullptr ? gc->pickup_source : -1;
            if (gc != nullptr && !valid_surface(gc_j, i)) gc = nullptr;
            const int rco_j = rco != nullptr ? rco->pickup_source : -1;
            SurfaceFrame t;
            // t is the base advanced to where the vertex would sit with no decentre; both a pickup
            // and a return to this surface itself need it.
            if (gc != nullptr || (rco != nullptr && rco_j == i)) advance_frame(dz, c, t);
            if (gc != nullptr) {
                dz = 0.0;
                // A pickup places the surface from the referenced surface's frame with no advance,
                // and the rewritten record then holds t relative to that frame.
                c = s[gc_j].frame;
                if (rewrite) store_relative_frame(*gc, c, t);
            }
            SurfaceFrame local;
            local_frame(si, dz, local);
            compose_frames(c, local, f);
            si.frame = f;
            if (rco != nullptr) {
                // A return to this surface with no pickup continues from t, undoing the decentre,
                // and a return to itself with a pickup goes to the pickup source. Any other return
                // goes to its target's frame, or stays at f when the target is not an earlier
                // surface.
                if (rco_j == i && gc == nullptr) {
                    c = t;
                } else {
                    const int j = rco_j == i ? gc_j : rco_j;
                    c = valid_surface(j, i) ? s[j].frame : f;
                }
                if (rewrite) store_relative_frame(*si.return_coordinates, c, f);
            } else {
                c = f;
            }
        }
        first_done = true;
        // A bend applies the tilt's rotation once more to the base, so later surfaces follow the
        // turned axis; the tilt's offsets are not repeated, and group members never bend.
        if (!group_member && si.bend && rco == nullptr && si.decentre != nullptr &&
            si.decentre->rotation_kind != 0) {
            SurfaceFrame tilt;
            tilt_frame(*si.decentre, tilt);
            compose_frames(f, tilt, c);
        }
        dz = si.thickness;
        if (si.group_kind == kGroupNonSequential && si.group_role == kRoleFirst) {
            in_group = true;
        } else if (si.group_role != kRoleInner) {
            in_group = false;
        }
        si.frame_rotated = frame_is_rotated(si.frame);
        if (i == image) reached_image = true;
    }
    if (reached_image) {
        // Surface 0 is placed its thickness before the origin with its own decentre; only a build
        // that reached the image surface marks the frames valid.
        local_frame(s[0], -s[0].thickness, s[0].frame);
        s[0].frame_rotated = frame_is_rotated(s[0].frame);
        lens.frames_valid = 1;
    } else {
        lens.frames_valid = 0;
    }
}
