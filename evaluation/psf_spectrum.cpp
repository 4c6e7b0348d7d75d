#include "evaluation/psf_spectrum.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <new>

#include "numeric/constants.h"
#include "numeric/fft.h"
#include "platform/memory_pages.h"
#include "tables/table_names.h"

namespace {

using PsfSpectrumComplex = std::complex<double>;

// Components smaller than this part of the mean are the transform's rounding, not the image.
constexpr double kNegligible = 1e-13;
// A band-limited image holds nothing at half the sampling frequency: more than this part of
// the mean there means the grid aliases its image.
constexpr double kAliased = 1e-9;
// Powers of a unit step are formed by products, set afresh this often so that rounding does
// not pile up.
constexpr int kFreshPower = 64;

// exp(i w k t) for k = -band..band.
std::vector<PsfSpectrumComplex> turns(int band, double w, double t) {
    std::vector<PsfSpectrumComplex> out(static_cast<std::size_t>(2 * band + 1));
    for (int k = -band; k <= band; ++k) out[k + band] = std::polar(1.0, w * k * t);
    return out;
}

// The integral of (t - c)^p exp(i a t) over [lo, hi] for p = 0..4. Near the zero frequency
// (a |t - c| below 1 across the interval) the series of the exponential, else the recurrence
// of integration by parts, which then loses nothing to cancellation.
void power_integrals(double a, double lo, double hi, double c, PsfSpectrumComplex out[5]) {
    const double A = lo - c, B = hi - c;
    const double reach = std::max(std::fabs(A), std::fabs(B));
    const PsfSpectrumComplex shift = std::polar(1.0, a * c);
    if (std::fabs(a) * reach < 1.0) {
        for (int p = 0; p < 5; ++p) {
            PsfSpectrumComplex sum(0.0, 0.0), factor(1.0, 0.0);
            double bp = std::pow(B, p + 1), ap = std::pow(A, p + 1);
            // (a reach)^k / k! is below 1e-18 by k = 20.
            for (int k = 0; k < 20; ++k) {
                sum += factor * ((bp - ap) / (p + k + 1));
                factor *= PsfSpectrumComplex(0.0, a) / double(k + 1);
                bp *= B;
                ap *= A;
            }
            out[p] = sum * shift;
        }
        return;
    }
    const PsfSpectrumComplex ia(0.0, a);
    const PsfSpectrumComplex eb = std::polar(1.0, a * B), ea = std::polar(1.0, a * A);
    PsfSpectrumComplex g = (eb - ea) / ia;
    out[0] = g * shift;
    double bp = 1.0, ap = 1.0;
    for (int p = 1; p < 5; ++p) {
        bp *= B;
        ap *= A;
        g = (bp * eb - ap * ea) / ia - double(p) / ia * g;
        out[p] = g * shift;
    }
}

// The window's kernel along one axis: the integral of exp(i w f t) over |t| <= H, for f =
// -band..band.
std::vector<double> window_kernels(int band, double w, double H) {
    std::vector<double> out(static_cast<std::size_t>(2 * band + 1));
    for (int f = -band; f <= band; ++f) {
        out[f + band] = f == 0 ? 2.0 * H : 2.0 * std::sin(w * f * H) / (w * f);
    }
    return out;
}

}  // namespace

double SpectrumLine::value(double t) const {
    double v = 0.0, d1 = 0.0, d2 = 0.0;
    derivatives(t, v, d1, d2);
    return v;
}

void SpectrumLine::derivatives(double t, double& value, double& first, double& second) const {
    value = first = second = 0.0;
    if (c_.empty()) return;
    const double w = kTwoPi / n_;
    const PsfSpectrumComplex z = std::polar(1.0, w * t);
    PsfSpectrumComplex up(1.0, 0.0);
    value = c_[0].real();
    for (std::size_t k = 1; k < c_.size(); ++k) {
        if (k % kFreshPower == 0) {
            up = std::polar(1.0, w * static_cast<double>(k) * t);
        } else {
            up *= z;
        }
        const PsfSpectrumComplex term = c_[k] * up;
        const double wk = w * static_cast<double>(k);
        value += 2.0 * term.real();
        first -= 2.0 * wk * term.imag();
        second -= 2.0 * wk * wk * term.real();
    }
}

double SpectrumLine::integral(double a, double b) const {
    if (c_.empty()) return 0.0;
    const double w = kTwoPi / n_;
    double sum = c_[0].real() * (b - a);
    const PsfSpectrumComplex za = std::polar(1.0, w * a), zb = std::polar(1.0, w * b);
    PsfSpectrumComplex ua(1.0, 0.0), ub(1.0, 0.0);
    for (std::size_t k = 1; k < c_.size(); ++k) {
        const double wk = w * static_cast<double>(k);
        if (k % kFreshPower == 0) {
            ua = std::polar(1.0, wk * a);
            ub = std::polar(1.0, wk * b);
        } else {
            ua *= za;
            ub *= zb;
        }
        sum += 2.0 * (c_[k] * (ub - ua) / PsfSpectrumComplex(0.0, wk)).real();
    }
    return sum;
}

int PsfSpectrum::read(double* const* cells, int n, int stride, double* scratch,
                      std::size_t scratch_size) {
    n_ = band_ = 0;
    a_.reset();
    zero_column_.clear();
    moments_window_ = -1.0;
    if (n < 2 || (n & (n - 1)) != 0 || stride < 1 || (stride & (stride - 1)) != 0) return 1;
    const int L = n / stride;
    if (L < 2) return 1;
    const std::size_t size = static_cast<std::size_t>(L);
    const std::size_t half = size / 2 + 1;
    // The samples read as they lie when they are one block already; else gathered first.
    bool in_place = stride == 1;
    for (int r = 1; in_place && r < n; ++r) in_place = cells[r] == cells[0] + r * size;
    const std::size_t need = (in_place ? 0 : size * size) + 2 * size * half;
    std::unique_ptr<double[]> own;
    if (scratch == nullptr || scratch_size < need) {
        try {
            // Every value of it is written before it is read.
            own = std::make_unique_for_overwrite<double[]>(need);
        } catch (const std::bad_alloc&) {
            return kMsgOutOfMemory;
        }
        scratch = own.get();
    }
    const double* samples = cells[0];
    double* out = scratch;
    if (!in_place) {
        double* gathered = scratch + 2 * size * half;
        for (int r = 0; r < L; ++r) {
            const double* from = cells[static_cast<std::size_t>(r) * stride];
            double* to = gathered + static_cast<std::size_t>(r) * size;
            for (int c = 0; c < L; ++c) to[c] = from[static_cast<std::size_t>(c) * stride];
        }
        samples = gathered;
    }
    if (fft_2d_real(samples, out, L, L) != 0) return 1;
    // The transform of the real samples, kernel exp(+2 pi i j k / L): columns 0..L/2 as they
    // are, the others the conjugates of their mirror images.
    auto F = [&](int kr, int kc) {
        if (kc > L / 2) {
            kr = (L - kr) % L;
            kc = L - kc;
            const std::size_t at = 2 * (static_cast<std::size_t>(kr) * half + kc);
            return PsfSpectrumComplex(out[at], -out[at + 1]);
        }
        const std::size_t at = 2 * (static_cast<std::size_t>(kr) * half + kc);
        return PsfSpectrumComplex(out[at], out[at + 1]);
    };
    const double mean = std::abs(F(0, 0));
    if (!(mean > kTiny) || !std::isfinite(mean)) return 1;
    double nyquist = 0.0;
    for (int k = 0; k < L; ++k) nyquist += std::abs(F(L / 2, k)) + std::abs(F(k, L / 2));
    if (!(nyquist <= kAliased * mean)) return 1;
    // The transform's kernel is exp(+2 pi i j k / L): the sample at (c, r) is the sum of
    // F exp(-2 pi i (kc c + kr r) / L) / L^2, and with c = L/2 + x, r = L/2 - y each term is
    // F (-1)^(kc + kr) exp(2 pi i (-kc x + kr y) / L) / L^2; x and y are cells of the whole
    // grid divided by the stride.
    auto signed_index = [L](int k) { return k < L / 2 ? k : k - L; };
    const double negligible = kNegligible * mean;
    const double floor = negligible * negligible;
    int band = 0;
    // Half the plane holds every magnitude: the other half mirrors it.
    for (int kr = 0; kr < L; ++kr) {
        if (kr == L / 2) continue;
        const double* row = out + 2 * static_cast<std::size_t>(kr) * half;
        for (int kc = 0; kc < L / 2; ++kc) {
            const double re = row[2 * kc], im = row[2 * kc + 1];
            if (re * re + im * im <= floor) continue;
            band = std::max({band, std::abs(signed_index(kr)), kc});
        }
    }
    // The rows up to the zero frequency: the image is real, and each row above it holds the
    // conjugates of its opposite below.
    const int side = 2 * band + 1;
    const std::size_t values = 2 * static_cast<std::size_t>(side) * (band + 1);
    try {
        a_ = std::make_unique_for_overwrite<double[]>(values);
    } catch (const std::bad_alloc&) {
        return kMsgOutOfMemory;
    }
    // Written once from end to end just below: by large pages, where the system gives them.
    platform::advise_large_pages(a_.get(), values * sizeof(double));
    const double scale = 1.0 / (static_cast<double>(L) * L);
    double* to = a_.get();
    const auto component = [&](int fx, int fy) {
        const int kr = (fy + L) % L, kc = (L - fx) % L;
        const PsfSpectrumComplex f = F(kr, kc);
        const double sign = ((fx + fy) % 2 == 0) ? 1.0 : -1.0;
        return std::norm(f) <= floor ? PsfSpectrumComplex(0.0, 0.0) : f * (sign * scale);
    };
    for (int fy = -band; fy <= 0; ++fy) {
        for (int fx = -band; fx <= band; ++fx, to += 2) {
            const PsfSpectrumComplex a = component(fx, fy);
            to[0] = a.real();
            to[1] = a.imag();
        }
    }
    // The transform's column of zero frequency along x is not mirrored from the other half: its
    // upper part is kept as the transform gave it.
    zero_column_.resize(static_cast<std::size_t>(band));
    for (int fy = 1; fy <= band; ++fy)
        zero_column_[static_cast<std::size_t>(fy - 1)] = component(0, fy);
    n_ = n;
    band_ = band;
    return 0;
}

// value and curvature sum each row of the components against the turns of x in the order one
// row alone would, several rows at a time so that the rows' sums do not wait on one another; the
// products are written out as std::complex forms them, so each sum is the same to the bit, and
// curvature's value is value's. The image is real: the rows below the middle one are the
// conjugates of those above, and are not read.
double PsfSpectrum::value(double x, double y) const {
    if (empty()) return 0.0;
    const double w = kTwoPi / n_;
    const std::vector<PsfSpectrumComplex> ex = turns(band_, w, x), ey = turns(band_, w, y);
    const int b = band_, width = side();
    const double* e = reinterpret_cast<const double*>(ex.data());
    double sum = 0.0;
    int fy = -b;
    // Rows up to 0 only, each other than row 0 twice (its conjugate row adds as much).
    const auto twice = [](int f) { return f == 0 ? 1.0 : 2.0; };
    for (; fy + 3 <= 0; fy += 4) {
        const double* a0 = reinterpret_cast<const double*>(row_of(fy));
        const double* a1 = reinterpret_cast<const double*>(row_of(fy + 1));
        const double* a2 = reinterpret_cast<const double*>(row_of(fy + 2));
        const double* a3 = reinterpret_cast<const double*>(row_of(fy + 3));
        double r0 = 0, i0 = 0, r1 = 0, i1 = 0, r2 = 0, i2 = 0, r3 = 0, i3 = 0;
        for (int k = 0; k < 2 * width; k += 2) {
            const double er = e[k], ei = e[k + 1];
            r0 += a0[k] * er - a0[k + 1] * ei;
            i0 += a0[k] * ei + a0[k + 1] * er;
            r1 += a1[k] * er - a1[k + 1] * ei;
            i1 += a1[k] * ei + a1[k + 1] * er;
            r2 += a2[k] * er - a2[k + 1] * ei;
            i2 += a2[k] * ei + a2[k + 1] * er;
            r3 += a3[k] * er - a3[k + 1] * ei;
            i3 += a3[k] * ei + a3[k + 1] * er;
        }
        sum += twice(fy) * (PsfSpectrumComplex(r0, i0) * ey[fy + b]).real();
        sum += twice(fy + 1) * (PsfSpectrumComplex(r1, i1) * ey[fy + 1 + b]).real();
        sum += twice(fy + 2) * (PsfSpectrumComplex(r2, i2) * ey[fy + 2 + b]).real();
        sum += twice(fy + 3) * (PsfSpectrumComplex(r3, i3) * ey[fy + 3 + b]).real();
    }
    for (; fy <= 0; ++fy) {
        const double* a0 = reinterpret_cast<const double*>(row_of(fy));
        double r0 = 0, i0 = 0;
        for (int k = 0; k < 2 * width; k += 2) {
            r0 += a0[k] * e[k] - a0[k + 1] * e[k + 1];
            i0 += a0[k] * e[k + 1] + a0[k + 1] * e[k];
        }
        sum += twice(fy) * (PsfSpectrumComplex(r0, i0) * ey[fy + b]).real();
    }
    return sum;
}

void PsfSpectrum::curvature(double x, double y, double& value, double gradient[2],
                            double second[3]) const {
    value = 0.0;
    gradient[0] = gradient[1] = 0.0;
    second[0] = second[1] = second[2] = 0.0;
    if (empty()) return;
    const double w = kTwoPi / n_;
    const std::vector<PsfSpectrumComplex> ex = turns(band_, w, x), ey = turns(band_, w, y);
    const int b = band_, width = side();
    const double* e = reinterpret_cast<const double*>(ex.data());
    const PsfSpectrumComplex i(0.0, 1.0);
    // The row's sums of t, fx t and fx^2 t (t the component times its turn of x) into the
    // value, the gradient and the second derivatives.
    const auto add_row = [&](int fy, PsfSpectrumComplex c0, PsfSpectrumComplex c1,
                             PsfSpectrumComplex c2) {
        // Row -fy holds the conjugates of row fy's components, and its sums the conjugates of
        // row fy's: the two add twice the real part of either, so only rows up to 0 are read.
        const double twice = fy == 0 ? 1.0 : 2.0;
        const PsfSpectrumComplex ey_f = ey[fy + b];
        value += twice * (c0 * ey_f).real();
        gradient[0] += twice * (i * w * c1 * ey_f).real();
        gradient[1] += twice * (i * (w * fy) * c0 * ey_f).real();
        second[0] -= twice * w * w * (c2 * ey_f).real();
        second[1] -= twice * w * w * fy * fy * (c0 * ey_f).real();
        second[2] -= twice * w * w * fy * (c1 * ey_f).real();
    };
    // Two rows at a time, each summed in its own order.
    int fy = -b;
    for (; fy + 1 <= 0; fy += 2) {
        const double* a = reinterpret_cast<const double*>(row_of(fy));
        const double* a2 = reinterpret_cast<const double*>(row_of(fy + 1));
#if defined(__SSE2__)
        // The real and imaginary parts side by side in one register: each lane does what the
        // scalar sums below do, in the same order (re er + im (-ei) is re er - im ei to the bit).
        __m128d p0 = _mm_setzero_pd(), p1 = p0, p2 = p0, q0 = p0, q1 = p0, q2 = p0;
        for (int k = 0; k < width; ++k) {
            const __m128d er = _mm_set1_pd(e[2 * k]);
            const __m128d ei = _mm_set_pd(e[2 * k + 1], -e[2 * k + 1]);
            const __m128d f = _mm_set1_pd(static_cast<double>(k - b));
            const __m128d f2 = _mm_mul_pd(f, f);
            const __m128d av = _mm_loadu_pd(a + 2 * k), bv = _mm_loadu_pd(a2 + 2 * k);
            const __m128d t =
                _mm_add_pd(_mm_mul_pd(av, er), _mm_mul_pd(_mm_shuffle_pd(av, av, 1), ei));
            const __m128d u =
                _mm_add_pd(_mm_mul_pd(bv, er), _mm_mul_pd(_mm_shuffle_pd(bv, bv, 1), ei));
            p0 = _mm_add_pd(p0, t);
            p1 = _mm_add_pd(p1, _mm_mul_pd(f, t));
            p2 = _mm_add_pd(p2, _mm_mul_pd(f2, t));
            q0 = _mm_add_pd(q0, u);
            q1 = _mm_add_pd(q1, _mm_mul_pd(f, u));
            q2 = _mm_add_pd(q2, _mm_mul_pd(f2, u));
        }
        const auto pair = [](__m128d v) {
            double out[2];
            _mm_storeu_pd(out, v);
            return PsfSpectrumComplex(out[0], out[1]);
        };
        add_row(fy, pair(p0), pair(p1), pair(p2));
        add_row(fy + 1, pair(q0), pair(q1), pair(q2));
#else
        double p0r = 0, p0i = 0, p1r = 0, p1i = 0, p2r = 0, p2i = 0;
        double q0r = 0, q0i = 0, q1r = 0, q1i = 0, q2r = 0, q2i = 0;
        for (int k = 0; k < width; ++k) {
            const double er = e[2 * k], ei = e[2 * k + 1];
            const double f = static_cast<double>(k - b), f2 = f * f;
            const double tr = a[2 * k] * er - a[2 * k + 1] * ei;
            const double ti = a[2 * k] * ei + a[2 * k + 1] * er;
            const double ur = a2[2 * k] * er - a2[2 * k + 1] * ei;
            const double ui = a2[2 * k] * ei + a2[2 * k + 1] * er;
            p0r += tr;
            p0i += ti;
            p1r += f * tr;
            p1i += f * ti;
            p2r += f2 * tr;
            p2i += f2 * ti;
            q0r += ur;
            q0i += ui;
            q1r += f * ur;
            q1i += f * ui;
            q2r += f2 * ur;
            q2i += f2 * ui;
        }
        add_row(fy, {p0r, p0i}, {p1r, p1i}, {p2r, p2i});
        add_row(fy + 1, {q0r, q0i}, {q1r, q1i}, {q2r, q2i});
#endif
    }
    for (; fy <= 0; ++fy) {
        const double* a = reinterpret_cast<const double*>(row_of(fy));
        double p0r = 0, p0i = 0, p1r = 0, p1i = 0, p2r = 0, p2i = 0;
        for (int k = 0; k < width; ++k) {
            const double er = e[2 * k], ei = e[2 * k + 1];
            const double f = static_cast<double>(k - b), f2 = f * f;
            const double tr = a[2 * k] * er - a[2 * k + 1] * ei;
            const double ti = a[2 * k] * ei + a[2 * k + 1] * er;
            p0r += tr;
            p0i += ti;
            p1r += f * tr;
            p1i += f * ti;
            p2r += f2 * tr;
            p2i += f2 * ti;
        }
        add_row(fy, {p0r, p0i}, {p1r, p1i}, {p2r, p2i});
    }
}

SpectrumLine PsfSpectrum::row(double y) const {
    if (empty()) return {};
    const double w = kTwoPi / n_;
    const std::vector<PsfSpectrumComplex> ey = turns(band_, w, y);
    std::vector<PsfSpectrumComplex> c(static_cast<std::size_t>(band_ + 1),
                                      PsfSpectrumComplex(0.0, 0.0));
    for (int fx = 0; fx <= band_; ++fx) {
        for (int fy = -band_; fy <= band_; ++fy) c[fx] += at(fx, fy) * ey[fy + band_];
    }
    return SpectrumLine(n_, std::move(c));
}

SpectrumLine PsfSpectrum::column(double x) const {
    if (empty()) return {};
    const double w = kTwoPi / n_;
    const std::vector<PsfSpectrumComplex> ex = turns(band_, w, x);
    std::vector<PsfSpectrumComplex> c(static_cast<std::size_t>(band_ + 1),
                                      PsfSpectrumComplex(0.0, 0.0));
    for (int fy = 0; fy <= band_; ++fy) {
        for (int fx = -band_; fx <= band_; ++fx) c[fy] += at(fx, fy) * ex[fx + band_];
    }
    return SpectrumLine(n_, std::move(c));
}

SpectrumLine PsfSpectrum::across_x(double H) const {
    if (empty()) return {};
    const std::vector<double> k = window_kernels(band_, kTwoPi / n_, H);
    std::vector<PsfSpectrumComplex> c(static_cast<std::size_t>(band_ + 1),
                                      PsfSpectrumComplex(0.0, 0.0));
    for (int fy = 0; fy <= band_; ++fy) {
        for (int fx = -band_; fx <= band_; ++fx) c[fy] += at(fx, fy) * k[fx + band_];
    }
    return SpectrumLine(n_, std::move(c));
}

SpectrumLine PsfSpectrum::across_y(double H) const {
    if (empty()) return {};
    const std::vector<double> k = window_kernels(band_, kTwoPi / n_, H);
    std::vector<PsfSpectrumComplex> c(static_cast<std::size_t>(band_ + 1),
                                      PsfSpectrumComplex(0.0, 0.0));
    for (int fx = 0; fx <= band_; ++fx) {
        for (int fy = -band_; fy <= band_; ++fy) c[fx] += at(fx, fy) * k[fy + band_];
    }
    return SpectrumLine(n_, std::move(c));
}

SpectrumMoments PsfSpectrum::moments(double H) const {
    if (!(H >= 0.0 && H == moments_window_)) {
        moments_ = reckon_moments(H);
        moments_window_ = H >= 0.0 ? H : -1.0;
    }
    return moments_;
}

SpectrumMoments PsfSpectrum::reckon_moments(double H) const {
    SpectrumMoments m;
    if (empty()) return m;
    const double w = kTwoPi / n_;
    const int b = band_;
    // The image integrated across the other axis, per frequency along each: the light of the
    // window is then a sum along one axis of these against the kernels of the powers.
    std::vector<PsfSpectrumComplex> along[2];
    along[0].assign(static_cast<std::size_t>(side()), PsfSpectrumComplex(0.0, 0.0));
    along[1] = along[0];
    const std::vector<double> k0 = window_kernels(b, w, H);
    for (int fy = -b; fy <= b; ++fy) {
        for (int fx = -b; fx <= b; ++fx) {
            const PsfSpectrumComplex a = at(fx, fy);
            along[0][fx + b] += a * k0[fy + b];
            along[1][fy + b] += a * k0[fx + b];
        }
    }
    double first[2] = {0.0, 0.0};
    for (int f = -b; f <= b; ++f) {
        PsfSpectrumComplex k[5];
        power_integrals(w * f, -H, H, 0.0, k);
        m.total += (along[0][f + b] * k[0]).real();
        for (int axis = 0; axis < 2; ++axis) first[axis] += (along[axis][f + b] * k[1]).real();
    }
    if (!(std::fabs(m.total) >= kTiny)) return SpectrumMoments{};
    for (int axis = 0; axis < 2; ++axis) {
        const double c = first[axis] / m.total;
        m.centroid[axis] = c;
        double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, above = 0.0, below = 0.0;
        for (int f = -b; f <= b; ++f) {
            const PsfSpectrumComplex a = along[axis][f + b];
            PsfSpectrumComplex k[5];
            power_integrals(w * f, -H, H, c, k);
            s1 += (a * k[1]).real();
            s2 += (a * k[2]).real();
            s3 += (a * k[3]).real();
            s4 += (a * k[4]).real();
            // |t - c| splits at the centroid.
            if (c < H) {
                power_integrals(w * f, std::max(c, -H), H, c, k);
                above += (a * k[1]).real();
            }
            if (c > -H) {
                power_integrals(w * f, -H, std::min(c, H), c, k);
                below += (a * k[1]).real();
            }
        }
        const double S = m.total;
        m.variance[axis] = (s2 - s1 * s1 / S) / S;
        m.third[axis] = s3 / S;
        m.fourth[axis] = s4 / S;
        m.mean_abs[axis] = (above - below) / S;
    }
    return m;
}
