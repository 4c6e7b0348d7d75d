/*
 * Traces an axial (marginal) ray and a chief ray through the lens in height-and-slope form,
 * surface by surface. At each surface the rays refract or reflect, with perfect-lens, diffractive
 * and holographic powers where present, and then transfer over the gap, which may be a radial or
 * axial gradient medium. paraxial_start_values sets the object-space rays and Lagrange invariant,
 * and paraxial_trace walks the surfaces through their skip links, handing each one to the
 * first-order and aberration listings. paraxial_setup_data turns the final ray state into six
 * first-order values or prints them. petzval_radius and paraxial_matrix_walk repeat the same walk
 * without rays. All of these share one module-level state and hook record, which a registered
 * reset returns to its defaults.
 */
#include "trace/paraxial_trace.h"

#include <cmath>

#include "lens/lens_data.h"
#include "lens/surface_groups.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "runtime/messages.h"
#include "runtime/text_output.h"
#include "trace/aberration_sums.h"

namespace {

// The paraxial trace's results and the hooks it reaches the set-up and gradient media through.
struct ParaxialTrace {
    // Heights, slopes, sums and print settings, shared with the listings and aberration code
    // through paraxial_state.
    ParaxialState state;
    // Value-initialised to null pointers; a null grin_index_at makes grin_index report failure, so
    // stored indices are used instead.
    ParaxialHooks hooks{};
};

// The one instance of the module's state; the reset at the end of the file replaces it as a whole.
ParaxialTrace g_paraxial;

// Clamp on the hyperbolic argument so cosh and sinh stay finite; cosh(500) is about 7e216, well
// inside the double range.
constexpr double kCoshLimit = 500.0;
constexpr double kLargeHeight = 1e10;  // a pupil height this large means a telecentric entrance

// Rows of the gradient coefficient table: row 0 holds N1, and rows 4 to 7 hold the axial terms z1
// to z4 read by axial_fit.
constexpr int kRowNr1 = 0, kRowNz1 = 4;

// With a near-zero b this returns a times 1e40 instead of dividing, so (2, 0) gives 2e40; the sign
// follows a alone.
double paraxial_trace_quotient(double a, double b) {
    if (std::fabs(b) < kParaxialZero) return a * kParaxialRatio;
    return a / b;
}

// Mirror media and TIR-only surfaces both flip the propagation sign in every walk here.
bool reflects(const SurfaceRecord& s) {
    return s.medium_kind == kMediumMirror || s.tir_only != 0;
}

// The x curvature is used only for a non-zero section on a toric or special-base surface;
// otherwise the plain curvature applies.
bool toric_section(const SurfaceRecord& s, std::uint8_t section) {
    return section != 0 && (s.shape == kShapeSpecialBase || s.toric != 0);
}

// Inner surfaces of a non-sequential group get no index change and no gap transfer in the walks.
bool middle_of_group(const SurfaceRecord& s) {
    return s.group_kind == kGroupNonSequential && s.group_role == kRoleInner;
}

// The surface a walk reaching j actually uses: its skip link when that points forward.
int follow_skip(int j) {
    // A link at or behind j, or past the image, is ignored, so walks only move forward; j=3 with
    // skip_to 6 and image 10 jumps to 6, and the loop's ++j continues at 7.
    const int link = surface(j).skip_to;
    if (link > j && link <= lens_data().image_surface) return link;
    return j;
}

// The gap from j to k, with the image surface's own thickness on the last one.
double gap_length(int j, int k) {
    // Gaps come from vertex positions rather than thicknesses, so a skipped run of surfaces counts
    // with its full length.
    double d = surface(k).vertex_position - surface(j).vertex_position;
    if (k == lens_data().image_surface) d += surface(k).thickness;
    return d;
}

// A missing table or row reads as 0, so an absent term behaves as a zero coefficient.
double grin_value(const GrinRecord& g, int row, int w) {
    if (g.coefficients == nullptr || g.coefficients[row] == nullptr) return 0.0;
    return g.coefficients[row][w];
}

// Succeeds only when the hook exists and returns 0; the index is sampled on the axis at depth z.
bool grin_index(int j, int w, double z, double* value) {
    if (g_paraxial.hooks.grin_index_at == nullptr) return false;
    return g_paraxial.hooks.grin_index_at(j, w, 0.0, 0.0, z, value) == 0;
}

// Gradient kinds with a radial N1 term; kGrinArg, kGrinAeg, kGrinSns and kGrinTap are also axial
// kinds, and a non-zero N1 decides which path they take.
bool radial_kind(int kind) {
    return kind == kGrinArg || kind == kGrinWod || kind == kGrinAeg || kind == kGrinSns ||
           kind == kGrinTap || kind == kGrinSel;
}

bool axial_kind(int kind) {
    return kind == kGrinArg || kind == kGrinAeg || kind == kGrinSns || kind == kGrinTap ||
           kind == kGrinGrd;
}

// The radial coefficient N1 of the medium behind j, or 0 when it has none.
double radial_coefficient(int j, int w, double n, std::uint8_t section) {
    const GrinRecord* g = surface(j).grin;
    if (g == nullptr || !radial_kind(g->kind)) return 0.0;
    const double nr1 = grin_value(*g, kRowNr1, w);
    // A near-zero N1 counts as none, so the caller falls back to the axial or straight transfer.
    if (std::fabs(nr1) <= kParaxialZero) return 0.0;
    // kGrinAeg scales N1 by a per-section weight: weight 0 for a non-zero section, weight 1
    // otherwise.
    if (g->kind == kGrinAeg) return nr1 * g->aeg_weights[section != 0 ? 0 : 1];
    // kGrinSel uses an effective N1 of -|n| N1^2 / 2, which is never positive, so the transfer
    // takes its sinusoidal branch.
    if (g->kind == kGrinSel) return -0.5 * std::fabs(n) * nr1 * nr1;
    return nr1;
}

// The axial index profile of the medium behind j over a gap d, fitted as n_a + B z + C z^2.
struct AxialFit {
    bool valid = false;
    double n_a = 0, n_e = 0, b = 0, c = 0;
};

AxialFit axial_fit(int j, int w, double n, double d) {
    AxialFit f;
    const GrinRecord* g = surface(j).grin;
    if (g == nullptr || !axial_kind(g->kind)) return f;
    // A non-GRD medium with a real radial term is left to the radial branch, so no axial fit is
    // made.
    if (g->kind != kGrinGrd && std::fabs(grin_value(*g, kRowNr1, w)) > kParaxialZero) return f;
    double n_m = 0;
    f.n_a = n;
    if (g->kind == kGrinGrd) {
        double a = 0, m = 0, e = 0;
        // GRD media sample the hook at the start, middle and end of the gap; if any sample fails,
        // the profile is taken as flat at n.
        if (grin_index(j, w, 0.0, &a) && grin_index(j, w, 0.5 * d, &m) && grin_index(j, w, d, &e)) {
            f.n_a = a;
            n_m = m;
            f.n_e = e;
        } else {
            f.n_e = n;
            n_m = n;
        }
    } else {
        const double z1 = grin_value(*g, kRowNz1, w), z2 = grin_value(*g, kRowNz1 + 1, w);
        const double z3 = grin_value(*g, kRowNz1 + 2, w), z4 = grin_value(*g, kRowNz1 + 3, w);
        // Cubic or quartic terms make the polynomial be sampled at 0, d/2 and d and refitted as a
        // quadratic below.
        if (std::fabs(z3) >= kParaxialZero || std::fabs(z4) >= kParaxialZero) {
            auto at = [&](double z) { return n + z * (z1 + z * (z2 + z * (z3 + z * z4))); };
            n_m = at(0.5 * d);
            f.n_e = at(d);
        } else {
            // A purely quadratic profile takes z1 and z2 directly as B and C, with no refit.
            f.b = z1;
            f.c = z2;
            f.n_e = f.n_a + f.b * d + f.c * d * d;
            f.valid = true;
            return f;
        }
    }
    // A zero-length gap leaves B and C at 0, which the callers treat as no gradient.
    if (std::fabs(d) >= kParaxialZero) {
        // Quadratic through (0,n_a), (d/2,n_m), (d,n_e): d=2, n_a=1.5, n_m=1.6, n_e=1.5 gives
        // B=(6.4-4.5-1.5)/2=0.2 and C=2(1.5-3.2+1.5)/4=-0.1, and 1.5+0.2-0.1=1.6 at z=1.
        f.b = (4 * n_m - 3 * f.n_a - f.n_e) / d;
        f.c = 2 * (f.n_a - 2 * n_m + f.n_e) / (d * d);
    }
    f.valid = true;
    return f;
}

// The integral of dz / n(z) over [0, d] for the fitted profile.
double paraxial_trace_reduced_length(const AxialFit& f, double d) {
    const double b = f.b, c = f.c, n_a = f.n_a;
    // Closed forms of the integral of dz/(n_a + B z + C z^2), chosen by the sign of 4 n_a C - B^2:
    // logarithmic when negative, arctangent when positive, and 2/B - 2/e for a repeated root,
    // where e = 2 C d + B.
    if (std::fabs(c) >= kParaxialZero) {
        const double disc = 4 * n_a * c - b * b;
        const double e = 2 * c * d + b;
        if (disc < 0 && std::fabs(disc) >= kParaxialZero) {
            const double q = std::sqrt(std::fabs(disc));
            return (std::log(std::fabs((e - q) / (e + q))) -
                    std::log(std::fabs((b - q) / (b + q)))) /
                   q;
        }
        if (disc > 0 && std::fabs(disc) >= kParaxialZero) {
            const double q = std::sqrt(disc);
            return 2 * (std::atan(e / q) - std::atan(b / q)) / q;
        }
        return 2 / b - 2 / e;
    }
    // Linear profile: ln((n_a + B d)/n_a)/B. It divides by B; the callers shown only reach it when
    // B or C is non-negligible, and a non-negligible C never gets here.
    return (std::log(b * d + n_a) - std::log(n_a)) / b;
}

// The signed index behind surface j as step "index change" of the trace takes it; the sign has
// already been flipped for j.
double signed_index_behind(int j, int sign, int w) {
    const SurfaceRecord& s = surface(j);
    // A TIR-only surface takes the index of the nearest earlier surface that is not TIR-only, or
    // of surface 0.
    if (s.tir_only != 0) {
        int k = j - 1;
        while (k > 0 && surface(k).tir_only != 0) --k;
        return sign * medium_index(k, w);
    }
    // A GRD medium uses the hook's index at its entrance and falls back to the stored index when
    // evaluation fails.
    if (s.grin != nullptr && s.grin->kind == kGrinGrd) {
        double value = 0;
        if (grin_index(j, w, 0.0, &value)) return sign * value;
    }
    return sign * medium_index(j, w);
}

// Runs at the start of each trace so the chromatic, Seidel, pupil and fifth-order sums begin from
// zero.
void clear_sums(ParaxialState& p) {
    p.dp = p.ds = p.dp_prev = p.ds_prev = 0;
    for (int k = 0; k < 4; ++k) {
        p.chroma[k] = p.chroma_sum[k] = 0;
        p.pupil[k] = p.pupil_sum[k] = p.pupil_prev[k] = 0;
    }
    for (int k = 0; k < 5; ++k) p.seidel[k] = p.seidel_sum[k] = p.seidel_prev[k] = 0;
    for (int k = 0; k < kFifthTerms; ++k) {
        p.intrinsic[k] = p.induced[k] = p.total[k] = 0;
        p.intrinsic_sum[k] = p.induced_sum[k] = p.total_sum[k] = 0;
    }
    p.t1_sum_prev = p.t13_sum_prev = 0;
    p.aspheric = false;
    p.conic = p.a4 = p.a6 = p.a8 = p.g = p.delta = 0;
    p.y4d = p.y3yb_d = p.y2yb2_d = p.y_yb3_d = p.yb4_d = 0;
    p.w1 = p.w13 = p.w14 = p.z = p.g6 = 0;
}

// Transfer of both rays over the gap after surface j (a gradient medium bends them).
void paraxial_trace_transfer(ParaxialState& p, int j, double d) {
    const int w = p.wavelength;
    const double n1 = radial_coefficient(j, w, p.n, p.section);
    if (n1 != 0.0) {
        // g = sqrt(2|N1/n|); N1 >= 0 gives a hyperbolic (diverging) path, and N1 < 0 a sinusoidal
        // one with period 2π/g.
        const double g = std::sqrt(2 * std::fabs(paraxial_trace_quotient(n1, p.n)));
        if (g >= kParaxialZero) {
            double theta = g * d;
            double ch, sh;
            if (n1 >= 0) {
                if (theta > kCoshLimit) theta = kCoshLimit;
                if (theta < -kCoshLimit) theta = -kCoshLimit;
                ch = std::cosh(theta);
                sh = std::sinh(theta);
                // The old heights are kept so the slope updates use values from before the
                // transfer.
                const double y = p.y, yb = p.ybar;
                p.y = y * ch + p.u * sh / g;
                p.u = p.u * ch + y * g * sh;
                p.ybar = yb * ch + p.ubar * sh / g;
                p.ubar = p.ubar * ch + yb * g * sh;
            } else {
                // Reducing theta modulo 2π keeps the trigonometric arguments small over long gaps
                // without changing the results.
                theta = std::fmod(theta, kTwoPi);
                ch = std::cos(theta);
                sh = std::sin(theta);
                const double y = p.y, yb = p.ybar;
                p.y = y * ch + p.u * sh / g;
                p.u = p.u * ch - y * g * sh;
                p.ybar = yb * ch + p.ubar * sh / g;
                p.ubar = p.ubar * ch - yb * g * sh;
            }
            // Returning skips the straight transfer; a g below kParaxialZero falls through to it
            // instead.
            return;
        }
    } else {
        // With no radial term an axial profile is tried; without B or C, or with an exit index of
        // zero, the rays move in straight lines.
        const AxialFit f = axial_fit(j, w, p.n, d);
        if (f.valid && (std::fabs(f.b) >= kParaxialZero || std::fabs(f.c) >= kParaxialZero) &&
            std::fabs(f.n_e) >= kParaxialZero) {
            const double integral = paraxial_trace_reduced_length(f, d);
            // Heights grow by n_a u times the reduced length; slopes are rescaled by n_a/n_e so
            // that n u is conserved, and p.n becomes the exit index.
            p.y += f.n_a * p.u * integral;
            p.ybar += f.n_a * p.ubar * integral;
            p.u = p.u * f.n_a / f.n_e;
            p.ubar = p.ubar * f.n_a / f.n_e;
            p.n = f.n_e;
            return;
        }
    }
    // Homogeneous gap: y=2, u=0.1 over d=10 gives y=3.
    p.y += d * p.u;
    p.ybar += d * p.ubar;
}

}  // namespace

ParaxialState& paraxial_state() {
    return g_paraxial.state;
}

ParaxialHooks& paraxial_hooks() {
    return g_paraxial.hooks;
}

double medium_index(int j, int w) {
    const double* index = surface(j).index;
    // A missing index array or an out-of-range wavelength slot yields 1.0 instead of reading past
    // the array.
    if (index == nullptr || w < 0 || w >= max_wavelengths()) return 1.0;
    return index[w];
}

int last_medium_surface() {
    const int image = lens_data().image_surface;
    int last = 0;
    // Follows the same walk as the trace and keeps the last surface that is not inside a group;
    // the result is 0 if none qualifies.
    for (int j = 1; j < image; ++j) {
        j = follow_skip(j);
        if (j >= image) break;
        if (!middle_of_group(surface(j))) last = j;
    }
    return last;
}

double paraxial_entrance_pupil_distance(std::uint8_t section) {
    const LensData& l = lens_data();
    // Section 0 uses the entrance pupil stored by the lens set-up.
    if (section == 0) return l.entrance_pupil_position;
    const double t0 = surface(0).thickness;
    // An object on surface 1 puts the x pupil at distance 0.
    if (std::fabs(t0) <= kParaxialZero) return 0.0;
    // The x chief ray's slope from the object height to its start height; the pupil lies where
    // this ray crosses the axis. t0=100, object 10, start 5 gives q=-0.05 and a distance of 100.
    const double q = (l.x_chief_start_height - l.object_height) / t0;
    // A chief ray parallel to the axis puts the pupil at infinity.
    if (std::fabs(q) <= kParaxialZero) return kInfiniteDistance;
    return -l.x_chief_start_height / q;
}

void paraxial_number_cell(double value, bool end_line) {
    text_out(" ");
    text_number(value);
    if (end_line) text_newline();
}

void paraxial_configuration_warning() {
    const int configuration = lens_data().current_configuration;
    if (configuration > 1) {
        print_msg(kMsgMultipleConfigurations, configuration);
        text_newline();
    }
}

void paraxial_start_values(std::uint8_t section) {
    ParaxialState& p = g_paraxial.state;
    const LensData& l = lens_data();
    const SurfaceRecord& s0 = surface(0);
    const bool x = section != 0;
    // Aperture and field scaling apply only to a non-zero section; section 0 uses 1.
    const double ax = x ? p.x_aperture_factor : 1.0;
    const double fx = x ? p.x_field_factor : 1.0;
    p.section = section;
    // Signs start positive; each reflecting surface flips p.sign during the trace.
    p.sign = 1;
    p.sign_before = 1;
    p.n = medium_index(0, p.wavelength);
    p.n_prev = p.n;
    p.object_index = p.n;
    const double t0 = s0.thickness;
    const double h = l.object_height * fx;
    p.object_distance = t0;
    p.object_height = h;
    const double y1 = x ? l.x_axial_start_height * ax : l.axial_start_height;
    const double yb1 = x ? l.x_chief_start_height * fx : l.chief_start_height;
    // An object on the first surface: the slopes the lens set-up kept in object space.
    const bool on_surface = std::fabs(t0) < kParaxialZero;
    // For a finite object, u is start height over distance, and the chief ray runs from the object
    // height h to its start height: t0=100, h=10, yb1=2 gives ubar=-0.08.
    const double u = on_surface ? s0.axial_ray_slope * ax : y1 / t0;
    const double ub = on_surface ? s0.chief_ray_slope * fx : (yb1 - h) / t0;

    clear_sums(p);
    // The first-order listing gets an object row: surface 0, with the axial ray at height 0 and
    // the chief ray at the object height.
    if (p.print != 0 && p.listing_kind == kListingFirstOrder) {
        p.surface = 0;
        p.y = 0;
        p.u_after = u;
        p.i = u;
        p.ybar = h;
        p.ubar_after = ub;
        const double c0 = toric_section(s0, section) ? s0.x_curvature : s0.curvature;
        p.ibar = h * c0 + ub;
        print_first_order_row();
    }
    p.y = y1;
    p.u = u;
    p.ybar = yb1;
    p.ubar = ub;
    p.pupil_distance = paraxial_entrance_pupil_distance(section);
    // The axial ray leaves the axial object point with slope u, so at the entrance pupil, t0+e
    // beyond the object, its height is (t0+e) u.
    p.y_e = (p.pupil_distance + t0) * p.u;
    // With a chief ray parallel to the axis or a telecentric entrance, the invariant is taken at
    // the object as -n u h; otherwise at the pupil as n y_e ubar.
    if (std::fabs(p.ubar) <= kParaxialZero || std::fabs(p.y_e) >= kLargeHeight) {
        p.lagrange = -p.u * h * p.n;
    } else {
        p.lagrange = p.y_e * p.ubar * p.n;
    }
    // The flag and the zeroed inverse keep later steps from dividing by a vanishing invariant.
    p.lagrange_zero = std::fabs(p.lagrange) < kParaxialZero;
    p.lagrange_inverse = p.lagrange_zero ? 0.0 : 1.0 / p.lagrange;
    p.surface = 1;
}

void paraxial_trace(std::uint8_t section) {
    ParaxialState& p = g_paraxial.state;
    const LensData& l = lens_data();
    const int image = l.image_surface;
    paraxial_start_values(section);

    // Reflections are counted first, over the same walk, to fix the sign σ of image space used by
    // the f factors.
    int reflections = 0;
    for (int j = 1; j < image; ++j) {
        j = follow_skip(j);
        if (j >= image) break;
        if (!middle_of_group(surface(j)) && reflects(surface(j))) ++reflections;
    }
    const double sigma = reflections % 2 == 0 ? 1.0 : -1.0;

    // f1 and f2 stay -1 unless a usable image slope supplies a value.
    p.f1 = p.f2 = -1.0;
    const double n_k = medium_index(last_medium_surface(), 0);
    if (l.aberration_mode == 0) {
        // Mode 0: f = -1/(2 σ n_k u') from the image slopes kept by the set-up; n_k=1, σ=1,
        // u'=-0.25 gives f1=2.
        const double d1 = sigma * n_k * l.image_axial_slope;
        const double d2 = sigma * n_k * l.image_chief_slope;
        if (l.image_axial_slope != 0.0 && std::fabs(d1) >= kParaxialZero) p.f1 = -0.5 / d1;
        if (l.image_chief_slope != 0.0 && std::fabs(d2) >= kParaxialZero) p.f2 = -0.5 / d2;
    } else if (l.aberration_mode == 1) {
        const double den = l.object_height * medium_index(0, 0) * p.y_e;
        if (std::fabs(den) >= kParaxialZero) {
            p.f1 = -0.5 * l.image_chief_slope * surface(0).thickness / den;
        }
    }
    // f3 equals f1 in mode 2 and twice f1 otherwise.
    p.f3 = l.aberration_mode == 2 ? p.f1 : 2.0 * p.f1;

    // This walk includes the image surface so the final row and the image-space slopes are
    // produced.
    for (int j = 1; j <= image; ++j) {
        j = follow_skip(j);
        const SurfaceRecord& s = surface(j);
        p.surface = j;
        const bool middle = middle_of_group(s);
        const bool perfect = s.perfect_lens != nullptr;
        // sign_before keeps the sign in front of the surface for the aberration step and the
        // set-up data.
        p.sign_before = p.sign;
        if (!perfect && !middle) {
            p.n_prev = p.n;
            // Flipping before the lookup makes the index behind a mirror come out negative.
            if (reflects(s)) p.sign = -p.sign;
            p.n = signed_index_behind(j, p.sign, p.wavelength);
            // r = n_prev/n; u' = u + (r-1) i follows from n u' = n_prev u - (n - n_prev) c y with
            // i = c y + u.
            p.r = paraxial_trace_quotient(p.n_prev, p.n);
            p.r_minus_1 = p.r - 1.0;
            p.dn = p.n_prev - p.n;
        } else {
            p.n_prev = p.n;
            p.r = 1.0;
            p.r_minus_1 = 0.0;
            p.dn = 0.0;
        }
        const DiffractiveRecord* dif = s.diffractive;
        // A diffractive surface needs a radial or Zernike phase with at least two working
        // coefficients; the second sets the paraxial power.
        const bool diffractive =
            dif != nullptr &&
            (dif->kind == kDiffractiveRadial || dif->kind == kDiffractiveZernike) &&
            dif->working_count >= 2;
        const bool holographic = !diffractive && s.hologram != nullptr;
        p.c = toric_section(s, section) ? s.x_curvature : s.curvature;
        p.i = p.c * p.y + p.u;
        p.ibar = p.c * p.ybar + p.ubar;
        // Surfaces with their own power get i_after from the bent slope further on, not from r i.
        const bool powered = perfect || diffractive || holographic;
        if (!powered) {
            p.i_after = p.r * p.i;
            p.ibar_after = p.r * p.ibar;
        }
        if (j < image) {
            if (perfect) {
                const double f = s.perfect_lens->focal_length;
                // Thin-lens bending u' = u - y/f; a near-zero focal length counts as no power.
                const double power = std::fabs(f) < kParaxialZero ? 0.0 : 1.0 / f;
                p.u_after = p.u - p.y * power;
                p.ubar_after = p.ubar - p.ybar * power;
            } else if (diffractive || holographic) {
                const double lambda = l.wavelengths[p.wavelength].wavelength;
                double phi;
                if (diffractive) {
                    // phi adds the element's power to the refractive power c(n - n_prev), written
                    // here as -c dn, so that n u' = n_prev u - y phi.
                    phi = paraxial_trace_quotient(
                              -2.0 * lambda * dif->working[1] * s.diffraction_order,
                              dif->design_wavelength) -
                          p.c * p.dn;
                } else {
                    const HologramRecord& h = *s.hologram;
                    // Each recording point contributes ±1/|z| of its axial coordinate, negative
                    // when its flag is 0, and zero for z near zero.
                    auto reciprocal = [](double z, int virtual_point) {
                        const double a = std::fabs(z) < kParaxialZero ? 0.0 : 1.0 / std::fabs(z);
                        return virtual_point == 0 ? -a : a;
                    };
                    const double a1 = reciprocal(h.first_point[2], h.first_point_virtual);
                    const double a2 = reciprocal(h.second_point[2], h.second_point_virtual);
                    phi = paraxial_trace_quotient((a1 - a2) * lambda * h.order, h.wavelength) -
                          p.c * p.dn;
                }
                p.u_after = paraxial_trace_quotient(p.u * p.n_prev - p.y * phi, p.n);
                p.ubar_after = paraxial_trace_quotient(p.ubar * p.n_prev - p.ybar * phi, p.n);
            } else {
                p.u_after = p.u + p.r_minus_1 * p.i;
                p.ubar_after = p.ubar + p.r_minus_1 * p.ibar;
            }
            if (powered) {
                p.i_after = p.c * p.y + p.u_after;
                p.ibar_after = p.c * p.ybar + p.ubar_after;
            }
        } else {
            // The image surface bends nothing: the rays keep the slopes they arrive with, which a
            // gradient medium in the last gap has changed since the last surface.
            p.u_after = p.u;
            p.ubar_after = p.ubar;
        }
        if (p.print != 0 && p.listing_kind == kListingFirstOrder) print_first_order_row();
        // Aberration sums run only for surfaces before the image; the final row is printed after
        // the loop.
        if (j < image && p.listing_kind > kListingFirstOrder) {
            paraxial_aberrations();
            if (p.print != 0) print_aberration_row();
        }
        // Slopes advance only after the rows are printed, so each row shows the before and after
        // values.
        p.u = p.u_after;
        p.ubar = p.ubar_after;
        // Inner group surfaces have no transfer of their own; the gap runs from j to the surface
        // next_walk_surface gives.
        if (j < image && !middle)
            paraxial_trace_transfer(p, j, gap_length(j, next_walk_surface(j)));
    }
    // Reset to the image so the closing aberration row is for the image surface.
    p.surface = image;
    if (p.print != 0 && p.listing_kind > kListingFirstOrder) print_aberration_row();
}

void run_paraxial_trace(std::uint8_t print, std::uint8_t section, int first, int last) {
    ParaxialState& p = g_paraxial.state;
    p.print = print;
    p.first = first;
    p.last = last;
    // With print 0 only the settings are stored; no trace runs.
    if (print == 0) return;
    p.wavelength = lens_data().current_wavelength;
    paraxial_trace(section);
}

double petzval_radius(std::uint8_t section) {
    const int w = g_paraxial.state.wavelength;
    const int image = lens_data().image_surface;
    double sum = 0;
    double n = medium_index(0, w);
    int sign = 1;
    for (int j = 1; j < image; ++j) {
        j = follow_skip(j);
        if (j >= image) break;
        const SurfaceRecord& s = surface(j);
        if (middle_of_group(s)) continue;
        const double n_prev = n;
        if (s.perfect_lens == nullptr) {
            if (reflects(s)) sign = -sign;
            n = signed_index_behind(j, sign, w);
        }
        const double c = toric_section(s, section) ? s.x_curvature : s.curvature;
        // Petzval term (n_prev - n) c / (n_prev n): going from air to 1.5 at c=0.1 gives
        // -0.05/1.5, about -0.0333.
        sum += paraxial_trace_quotient((n_prev - n) * c, n_prev * n);
        const int k = next_walk_surface(j);
        const double d = gap_length(j, k);
        const double n1 = radial_coefficient(j, w, n, section);
        if (n1 != 0.0) {
            // A radial gradient adds 2 d N1 / n^2 for its gap.
            if (std::fabs(n) > kParaxialZero) sum += 2 * d * n1 / (n * n);
        } else {
            const AxialFit f = axial_fit(j, w, n, d);
            // An axial gradient only moves the index to the gap's exit value for the next surface.
            if (f.valid) n = f.n_e;
        }
    }
    // A near-zero sum gives 1e40; otherwise the radius is 1/(n sum) with the last index reached.
    if (std::fabs(sum) <= kParaxialZero) return kParaxialRatio;
    return paraxial_trace_quotient(1.0, n * sum);
}

void paraxial_matrix_walk(std::uint8_t section, int w, ParaxialMatrixSteps& out) {
    const int image = lens_data().image_surface;
    // All entries up to the image are reset first, so surfaces the walk skips keep index 1 and
    // zeros.
    for (int j = 0; j <= image; ++j) {
        out.index[j] = 1.0;
        out.power[j] = 0.0;
        out.reduced[j] = 0.0;
        out.radial[j] = 0.0;
    }
    const LensData& l = lens_data();
    double n = medium_index(0, w);
    out.index[0] = n;
    int sign = 1;
    int last = 0;
    for (int j = 1; j < image; ++j) {
        j = follow_skip(j);
        if (j >= image) break;
        const SurfaceRecord& s = surface(j);
        const int k = next_walk_surface(j);
        if (middle_of_group(s)) continue;
        const double n_prev = n;
        if (s.perfect_lens == nullptr) {
            if (reflects(s)) sign = -sign;
            n = signed_index_behind(j, sign, w);
        }
        out.index[j] = n;
        const double c = toric_section(s, section) ? s.x_curvature : s.curvature;
        double power;
        if (s.perfect_lens != nullptr) {
            const double f = s.perfect_lens->focal_length;
            power = std::fabs(f) < kParaxialZero ? 0.0 : 1.0 / f;
        } else {
            // Refractive power (n - n_prev) c; the sign of n carries any reflections.
            power = (n - n_prev) * c;
            const DiffractiveRecord* dif = s.diffractive;
            const double lambda = l.wavelengths[w].wavelength;
            if (dif != nullptr &&
                (dif->kind == kDiffractiveRadial || dif->kind == kDiffractiveZernike) &&
                dif->working_count >= 2) {
                power += paraxial_trace_quotient(
                    -2.0 * lambda * dif->working[1] * s.diffraction_order, dif->design_wavelength);
            } else if (s.hologram != nullptr) {
                const HologramRecord& h = *s.hologram;
                auto reciprocal = [](double z, int virtual_point) {
                    const double a = std::fabs(z) < kParaxialZero ? 0.0 : 1.0 / std::fabs(z);
                    return virtual_point == 0 ? -a : a;
                };
                const double a1 = reciprocal(h.first_point[2], h.first_point_virtual);
                const double a2 = reciprocal(h.second_point[2], h.second_point_virtual);
                power += paraxial_trace_quotient((a1 - a2) * lambda * h.order, h.wavelength);
            }
        }
        out.power[j] = power;
        const double d = gap_length(j, k);
        const double n1 = radial_coefficient(j, w, n, section);
        out.radial[j] = n1;
        // Default reduced length d/n: d=10 in n=1.5 gives about 6.667.
        out.reduced[j] = paraxial_trace_quotient(d, n);
        if (n1 == 0.0) {
            const AxialFit f = axial_fit(j, w, n, d);
            if (f.valid && (std::fabs(f.b) >= kParaxialZero || std::fabs(f.c) >= kParaxialZero) &&
                std::fabs(f.n_e) >= kParaxialZero) {
                // The reduced length of an axial profile is the integral of dz / n; the sign of
                // the medium's index carries over.
                out.reduced[j] = (n < 0 ? -1.0 : 1.0) * paraxial_trace_reduced_length(f, d);
                n = (n < 0 ? -1.0 : 1.0) * std::fabs(f.n_e);
            }
        }
        // Ends as the last surface reached before the image.
        last = j;
    }
    out.last = last;
}

void paraxial_setup_data(std::uint8_t print, std::uint8_t section, double* out) {
    ParaxialState& p = g_paraxial.state;
    const LensData& l = lens_data();
    p.wavelength = l.current_wavelength;
    // Silent trace with no listing: it only leaves the final ray state for the values below.
    p.print = 0;
    p.listing_kind = kListingNone;
    paraxial_trace(section);

    const bool x = section != 0;
    const double ax = x ? p.x_aperture_factor : 1.0;
    const double fx = x ? p.x_field_factor : 1.0;
    // After the trace these are the image-space slopes and the heights at the end of the last gap.
    const double u = p.u, ub = p.ubar, y = p.y, yb = p.ybar;
    const double s_k = p.sign_before;
    const int last = last_medium_surface();
    const double n_k = medium_index(last, p.wavelength);
    const double n_0 = p.object_index;
    const double t0 = p.object_distance;
    const double h = p.object_height;
    const double e = paraxial_entrance_pupil_distance(section);
    const bool afocal = l.afocal != 0;

    // A silent call on an unflagged lens whose output slope is near zero returns six zeros.
    if (!afocal && print == 0 && std::fabs(u) < kAfocalSlope) {
        for (int k = 0; k < 6; ++k) out[k] = 0.0;
        return;
    }
    const bool focal = !afocal && std::fabs(u) >= kAfocalSlope;
    double v[6] = {};
    double lagrange = 0;
    if (focal) {
        const double den = u * h + p.y_e * ub;
        // Focal length -y_e h/(u h + y_e ubar); a vanishing denominator gives a huge value with
        // the sign of -y_e h.
        v[0] = std::fabs(den) < kParaxialZero ? p.y_e * h * -kParaxialRatio : -(p.y_e * h) / den;
        v[3] = paraxial_trace_quotient(p.y_e * n_0, (e + t0) * s_k * u * n_k);
        // Image height yb - y ub/u: the chief-ray height where the axial ray crosses the axis.
        v[4] = paraxial_trace_quotient(yb * u - y * ub, u);
        // Object NA over the object index gives the sine of the object angle; an object past
        // kFiniteObjectLimit uses 0, so the NA becomes |u n_k|.
        const double ratio =
            std::fabs(t0) > kFiniteObjectLimit ? 0.0 : l.object_na / medium_index(0, 0);
        const double arg = 1.0 - ratio * ratio;
        v[1] = arg < 0 ? 0.0 : std::fabs(std::sqrt(arg) * u * n_k);
        // Working f-number 1/(2 NA); an NA at or below zero gives 1e40.
        v[2] = v[1] <= kParaxialZero ? kParaxialRatio : 0.5 / v[1];
        v[5] = petzval_radius(section);
        lagrange = s_k * u * v[4] * n_k;
    } else {
        // Object field slope -h/(t0+e); the angular magnification compares the signed output chief
        // slope with n_0 times this slope.
        const double field_slope = paraxial_trace_quotient(-h, t0 + e);
        v[0] = paraxial_trace_quotient(s_k * ub, n_0 * field_slope);
        const double ratio = paraxial_trace_quotient(yb, ub);
        // The chief ray meets the axis yb/ub before its end point; this distance is offset by the
        // thickness of the surface before the image.
        v[1] = surface(l.image_surface - 1).thickness - ratio;
        // The exit pupil radius is the axial-ray height at that crossing.
        v[2] = std::fabs(y - ratio * u);
        const double y1 = x ? l.x_axial_start_height * ax * fx : l.axial_start_height;
        v[3] = paraxial_trace_quotient(y1 * l.object_height * n_0, t0);
        v[4] = petzval_radius(section);
        v[5] = 0.0;
    }
    // Silent calls copy the values out without printing.
    if (print == 0) {
        for (int k = 0; k < 6; ++k) out[k] = v[k];
        return;
    }

    print_msg(kMsgSetupHeading);
    if (x) print_msg(kMsgXSection);
    // Wavelength slots count from 0, and the heading shows them from 1.
    if (l.current_wavelength != 0) text_printf(" (WAVELENGTH %d)", l.current_wavelength + 1);
    text_newline();
    if (x) {
        print_msg(kMsgApertureFactor);
        paraxial_number_cell(p.x_aperture_factor);
        print_msg(kMsgFieldFactor);
        paraxial_number_cell(p.x_field_factor, true);
    }
    paraxial_configuration_warning();
    if (focal) {
        print_msg(kMsgFocalLength);
        paraxial_number_cell(v[0]);
        print_msg(kMsgMagnification);
        paraxial_number_cell(v[3], true);
        print_msg(kMsgImageNa);
        paraxial_number_cell(v[1]);
        print_msg(kMsgImageHeight);
        paraxial_number_cell(v[4], true);
        print_msg(kMsgFNumber);
        paraxial_number_cell(v[2]);
        print_msg(kMsgPetzvalRadius);
        paraxial_number_cell(v[5], true);
        print_msg(kMsgLagrange);
        paraxial_number_cell(lagrange, true);
    } else {
        print_msg(kMsgAngularMagnification);
        paraxial_number_cell(v[0]);
        print_msg(kMsgAfocalLagrange);
        paraxial_number_cell(v[3], true);
        print_msg(kMsgExitPupilDistance);
        paraxial_number_cell(v[1]);
        print_msg(kMsgPetzvalRadius);
        paraxial_number_cell(v[4], true);
        // This branch with a large output slope means the lens is flagged afocal, so a warning box
        // is shown.
        if (std::fabs(u) > kAfocalSlope) msg_box(kMsgAfocalSlopeNotZero);
    }
}

namespace {
// The hooks go with the rest: the start of a run installs them again.
void reset_paraxial_trace_state() {
    g_paraxial = ParaxialTrace{};
}
// Registers the reset in the trace layer of the platform's reset list.
const platform::StateReset paraxial_trace_state_reset{
    "trace/paraxial_trace", reset_paraxial_trace_state, platform::ResetLayer::trace};
}  // namespace
