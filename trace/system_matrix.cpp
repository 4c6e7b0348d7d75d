/*
 * Builds per-surface arrays from a paraxial walk of the lens, then chains them into one 2x2 system
 * matrix. `prepare_system_matrix_arrays` fills the module-wide `g_arrays` that
 * `paraxial_system_matrix`, `system_matrix_index` and `system_matrix_last_surface` read, so they
 * see the most recent preparation until `release_system_matrix_arrays` empties it. Each surface's
 * power shears the lower row, and each gap after it is then applied, either as a plain transfer or
 * as a rod matrix.
 */
#include "trace/system_matrix.h"

#include <cmath>
#include <vector>

#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "trace/paraxial_trace.h"

namespace {

// Caps the hyperbolic argument so that cosh and sinh stay finite instead of overflowing for very
// long or strong rods.
constexpr double kSystemMatrixHyperbolicLimit = 500.0;

struct Arrays {
    std::vector<double> index, power, reduced, radial;
    int last = 0;
};

Arrays g_arrays;

}  // namespace

// Sizes every array to one entry per surface through the image surface. Index defaults to 1.0, the
// rest to 0. A nonzero y_section walks with 0, otherwise with 1. Returns -10, with the arrays
// emptied, when allocation throws.
int prepare_system_matrix_arrays(int y_section, int w) {
    const int count = lens_data().image_surface + 1;
    try {
        g_arrays.index.assign(count, 1.0);
        g_arrays.power.assign(count, 0.0);
        g_arrays.reduced.assign(count, 0.0);
        g_arrays.radial.assign(count, 0.0);
    } catch (...) {
        release_system_matrix_arrays();
        return -10;
    }
    ParaxialMatrixSteps steps{g_arrays.index.data(), g_arrays.power.data(), g_arrays.reduced.data(),
                              g_arrays.radial.data(), 0};
    paraxial_matrix_walk(y_section != 0 ? 0 : 1, w, steps);
    g_arrays.last = steps.last;
    return 0;
}

void apply_gap_matrix(SystemMatrix& m, double reduced, double index, double radial) {
    const double n = std::fabs(index);
    const double g =
        radial != 0.0 && n >= kParaxialZero ? std::sqrt(2.0 * std::fabs(radial) / n) : 0.0;
    if (g < kParaxialZero) {
        m.a -= reduced * m.c;
        m.b -= reduced * m.d;
        return;
    }
    // The rod's own matrix [[k, b], [s, k]] applied at once: the same product as three shears
    // with q = (1 - k) / s, without the loss that q suffers when s is tiny.
    double theta = reduced * n * g;
    double k, s, b;
    if (radial >= 0.0) {
        if (theta > kSystemMatrixHyperbolicLimit) theta = kSystemMatrixHyperbolicLimit;
        if (theta < -kSystemMatrixHyperbolicLimit) theta = -kSystemMatrixHyperbolicLimit;
        k = std::cosh(theta);
        s = -std::sinh(theta) * g * n;
        b = -std::sinh(theta) / (g * n);
    } else {
        // Reduces theta modulo kTwoPi before cos and sin, which keeps large angles from losing
        // precision.
        theta = std::fmod(theta, kTwoPi);
        k = std::cos(theta);
        s = std::sin(theta) * g * n;
        b = -std::sin(theta) / (g * n);
    }
    // A copy is needed because each new element reads the old a, b, c and d.
    const SystemMatrix in = m;
    m.a = k * in.a + b * in.c;
    m.b = k * in.b + b * in.d;
    m.c = s * in.a + k * in.c;
    m.d = s * in.b + k * in.d;
}

SystemMatrix steps_system_matrix(const ParaxialMatrixSteps& steps, int top, int first, int last) {
    SystemMatrix m{1.0, 0.0, 0.0, 1.0};
    // A negative first starts at surface 0, and the loop never passes top. With first = 2 and last
    // = 2, only surface 2's power is applied, leaving the identity's gap terms.
    for (int j = first < 0 ? 0 : first; j <= last && j <= top; ++j) {
        const double P = steps.power[j];
        m.c += P * m.a;
        m.d += P * m.b;
        // No gap follows the last surface, so only its power enters the product.
        if (j == last) break;
        apply_gap_matrix(m, steps.reduced[j], steps.index[j], steps.radial[j]);
    }
    return m;
}

int paraxial_system_matrix(int y_section, int w, int first, int last, SystemMatrix& out) {
    if (const int rc = prepare_system_matrix_arrays(y_section, w); rc != 0) return rc;
    const ParaxialMatrixSteps steps{g_arrays.index.data(), g_arrays.power.data(),
                                    g_arrays.reduced.data(), g_arrays.radial.data(), g_arrays.last};
    out = steps_system_matrix(steps, static_cast<int>(g_arrays.index.size()) - 1, first, last);
    return 0;
}

double system_matrix_index(int j) {
    // Out-of-range surfaces answer 1.0, the same as the arrays' default fill.
    if (j < 0 || j >= static_cast<int>(g_arrays.index.size())) return 1.0;
    return g_arrays.index[j];
}

int system_matrix_last_surface() {
    return g_arrays.last;
}

void release_system_matrix_arrays() {
    g_arrays = Arrays{};
}
