#include "numeric/math_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <utility>

namespace {

// Horner evaluation of c[0] + c[1] t + ... + c[N-1] t^(N-1).
template <std::size_t N>
double polynomial(const double (&c)[N], double t) {
    double sum = c[N - 1];
    for (std::size_t k = N - 1; k > 0; --k) sum = sum * t + c[k - 1];
    return sum;
}

// 9.8.1, in (x / 3.75)^2.
constexpr double kI0Small[] = {1.0,       3.5156229, 3.0899424, 1.2067492,
                               0.2659732, 0.0360768, 0.0045813};
// 9.8.2, in 3.75 / |x|: sqrt(|x|) exp(-|x|) I0(x).
constexpr double kI0Large[] = {0.39894228,  0.01328592, 0.00225319,  -0.00157565, 0.00916281,
                               -0.02057706, 0.02635537, -0.01647633, 0.00392377};
// 9.8.5, in (x / 2)^2: K0(x) + ln(x / 2) I0(x).
constexpr double kK0Small[] = {-0.57721566, 0.42278420, 0.23069756, 0.03488590,
                               0.00262698,  0.00010750, 0.00000740};
// 9.8.6, in 2 / x: sqrt(x) exp(x) K0(x).
constexpr double kK0Large[] = {1.25331414, -0.07832358, 0.02189568, -0.01062446,
                               0.00587872, -0.00251540, 0.00053208};

// Digit limits of round_significant.
constexpr int kMinDigits = 1;
constexpr int kMaxDigits = 24;

}  // namespace

double bessel_i0(double x) {
    const double ax = std::fabs(x);
    if (ax < 3.75) {
        const double t = x / 3.75;
        return polynomial(kI0Small, t * t);
    }
    return std::exp(ax) / std::sqrt(ax) * polynomial(kI0Large, 3.75 / ax);
}

double bessel_k0(double x) {
    if (x <= 2.0) {
        const double y = 0.25 * x * x;
        return -std::log(0.5 * x) * bessel_i0(x) + polynomial(kK0Small, y);
    }
    return std::exp(-x) / std::sqrt(x) * polynomial(kK0Large, 2.0 / x);
}

double round_significant(double x, int digits) {
    digits = std::clamp(digits, kMinDigits, kMaxDigits);
    // The exponent format with digits - 1 decimals rounds to exactly that many digits; reading
    // the text back gives the nearest double.
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, x);
    return std::strtod(text, nullptr);
}

double bessel_j0(double x) {
    return ::j0(x);
}

double bessel_j1(double x) {
    return ::j1(x);
}

namespace {

// J0 and J1 together, for sums that take both at many arguments. Below kPairFar each comes from
// J0's Taylor polynomial about the nearest centre of a fixed table (J1 = -J0'); beyond it from
// the large-argument expansions, which share one sine and cosine. Both agree with the library's
// functions to a few units in the last place of their size, at a fraction of their cost.
constexpr double kPairStep = 0.125;
constexpr int kPairDegree = 9;  // J0's, one more than J1's
constexpr double kPairFar = 256.0;
constexpr int kPairCentres = static_cast<int>(kPairFar / kPairStep) + 1;

struct PairTable {
    // J0's Taylor coefficients about centre i kPairStep, and J1's (one fewer), by centre.
    std::array<std::array<double, kPairDegree + 1>, kPairCentres> j0;
    std::array<std::array<double, kPairDegree>, kPairCentres> j1;
    PairTable() {
        for (int i = 0; i < kPairCentres; ++i) {
            std::array<double, kPairDegree + 1>& a = j0[i];
            const double c = i * kPairStep;
            if (i == 0) {
                // The series about 0: (-1)^j (t / 2)^(2j) / (j!)^2.
                a.fill(0.0);
                double term = 1.0;
                for (int k = 0; k <= kPairDegree; k += 2) {
                    a[k] = term;
                    term *= -0.25 / ((k / 2 + 1) * (k / 2 + 1));
                }
            } else {
                // x y'' + y' + x y = 0 about x = c, term by term:
                // c (k + 2)(k + 1) a_(k+2) + (k + 1)^2 a_(k+1) + c a_k + a_(k-1) = 0.
                a[0] = ::j0(c);
                a[1] = -::j1(c);
                for (int k = 0; k + 2 <= kPairDegree; ++k) {
                    const double before = k > 0 ? a[k - 1] : 0.0;
                    a[k + 2] = -((k + 1.0) * (k + 1.0) * a[k + 1] + c * a[k] + before) /
                               (c * (k + 2.0) * (k + 1.0));
                }
            }
            for (int k = 0; k < kPairDegree; ++k) j1[i][k] = -(k + 1) * a[k + 1];
        }
    }
};

const PairTable& pair_table() {
    static const PairTable table;
    return table;
}

// Written out term by term, as the compiler may not unroll a loop.
template <std::size_t N, std::size_t... K>
double horner_terms(const double* c, double t, std::index_sequence<K...>) {
    double sum = c[N - 1];
    ((sum = sum * t + c[N - 2 - K]), ...);
    return sum;
}

template <std::size_t N>
double horner(const std::array<double, N>& c, double t) {
    return horner_terms<N>(c.data(), t, std::make_index_sequence<N - 1>());
}

// The large-argument expansions' coefficients: P and Q of order 0 and 1 in u = 1 / x^2,
// J_nu(x) = sqrt(2 / (pi x)) (P cos w - Q sin w), w = x - nu pi / 2 - pi / 4. The terms
// dropped are below 1e-17 of the leading one from kPairFar on.
struct FarCoefficients {
    std::array<double, 7> p0, p1;
    std::array<double, 7> q0, q1;
    FarCoefficients() {
        // a_k(nu) = prod_(j=1..k) (4 nu^2 - (2j - 1)^2) / (k! 8^k); P takes the even k with
        // alternating signs, Q the odd ones divided by x.
        for (int nu = 0; nu <= 1; ++nu) {
            double a = 1.0;
            for (int k = 0; k < 14; ++k) {
                if (k > 0) a *= (4.0 * nu * nu - (2.0 * k - 1) * (2.0 * k - 1)) / (8.0 * k);
                const double sign = (k / 2) % 2 == 0 ? 1.0 : -1.0;
                auto& p = nu == 0 ? p0 : p1;
                auto& q = nu == 0 ? q0 : q1;
                if (k % 2 == 0) {
                    p[k / 2] = sign * a;
                } else {
                    q[k / 2] = sign * a;
                }
            }
        }
    }
};

const FarCoefficients& far_coefficients() {
    static const FarCoefficients coefficients;
    return coefficients;
}

}  // namespace

void bessel_j0_j1(double x, double& j0, double& j1) {
    const double ax = std::fabs(x);
    const double sign = x < 0.0 ? -1.0 : 1.0;
    if (ax < kPairFar) {
        const PairTable& table = pair_table();
        const int i = static_cast<int>(ax / kPairStep + 0.5);
        const double t = ax - i * kPairStep;
        j0 = horner(table.j0[i], t);
        j1 = sign * horner(table.j1[i], t);
        return;
    }
    if (!(ax < INFINITY)) {
        j0 = ::j0(x);
        j1 = ::j1(x);
        return;
    }
    const FarCoefficients& f = far_coefficients();
    const double r = 1.0 / ax, u = r * r;
    const double p0 = horner(f.p0, u), q0 = horner(f.q0, u) * r;
    const double p1 = horner(f.p1, u), q1 = horner(f.q1, u) * r;
    double s, c;
    ::sincos(ax, &s, &c);
    // cos and sin of x - pi/4 are (c + s) / sqrt 2 and (s - c) / sqrt 2; of x - 3 pi / 4,
    // (s - c) / sqrt 2 and -(s + c) / sqrt 2.
    const double scale = 1.0 / std::sqrt(std::numbers::pi * ax);
    j0 = scale * (p0 * (c + s) - q0 * (s - c));
    j1 = sign * scale * (p1 * (s - c) + q1 * (s + c));
}
