#include "evaluation/psf.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "evaluation/psf_peak.h"
#include "evaluation/spot_statistics.h"
#include "lens/lens_data.h"
#include "numeric/constants.h"
#include "numeric/fft.h"
#include "numeric/memory.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "trace/object_point.h"
#include "trace/ray_record.h"
#include "trace/ray_trace.h"

namespace {

// The largest grid the energy's finer image is computed on.
constexpr int kLargestEnergyGrid = 4096;

// "APCK" and the text-output setting are off while the pupil is searched; both come back on
// every exit.
class PupilSearchScope {
public:
    PupilSearchScope() : apck_(lens_data().apck), output_(get_setting_flag(kSetOutputOn)) {
        lens_data().apck = 0;
        set_setting_flag(kSetOutputOn, 0);
    }
    ~PupilSearchScope() {
        lens_data().apck = apck_;
        set_setting_flag(kSetOutputOn, output_);
    }
    PupilSearchScope(const PupilSearchScope&) = delete;
    PupilSearchScope& operator=(const PupilSearchScope&) = delete;

private:
    std::uint8_t apck_;
    std::uint8_t output_;
};

bool symmetric_half() {
    return lens_data().plane_symmetric != 0 && reference_ray().ray.obj_x == 0.0;
}

// Where the traced ray meets the reference sphere, relative to the reference ray's crossing.
void sphere_point(const RayRecord& r, double& c2, double& c1) {
    const ReferenceRay& ref = reference_ray();
    const double R = ref.sphere_radius;
    const double C[3] = {ref.ray.x, ref.ray.y, ref.ray.z};
    const double d[3] = {C[0] - r.x, C[1] - r.y, C[2] - r.z};
    const double s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - R * R;
    const double b = d[0] * r.k + d[1] * r.l + d[2] * r.m;
    const double g = std::sqrt(std::max(b * b - s, 0.0));
    const double denominator = R <= 0.0 ? g - b : -b - g;
    const double t = denominator != 0.0 ? s / denominator : 0.0;
    c1 = r.x - t * r.k - (ref.ray.x - R * ref.ray.k);
    c2 = r.y - t * r.l - (ref.ray.y - R * ref.ray.l);
}

// The pupil point of a traced ray: at the image for an afocal lens, else on the sphere.
void ray_pupil_point(const RayRecord& r, double& c1, double& c2) {
    if (lens_data().afocal) {
        c1 = r.x;
        c2 = r.y;
    } else {
        sphere_point(r, c2, c1);
    }
}

struct Extents {
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    bool any = false;
    void widen(double c1, double c2) {
        const double c[2] = {c1, c2};
        for (int k = 0; k < 2; ++k) {
            if (!any || c[k] < lo[k]) lo[k] = c[k];
            if (!any || c[k] > hi[k]) hi[k] = c[k];
        }
        any = true;
    }
};

bool trace_pupil_ray(int wave, double u, double v, RayRecord& r) {
    r = reference_ray().ray;
    r.kind = kRayPlain;
    r.pup_x = u;
    r.pup_y = v;
    r.wavelength = wave;
    trace_ray(r);
    return r.failure == 0;
}

}  // namespace

namespace {

// The pupil block of wavelength wave (N1 columns, N2 rows) centred in the n x n work array, the
// rest of it cleared; with `rows_only`, `work` holds the block's N2 rows of the grid alone (n
// values each). `shifted` gives each cell (r, c) of the grid the sign (-1)^(r + c) that moves the
// transform's zero to the grid's centre, on the block's cells alone: the others are zeros.
void fill_pupil(double* work, double& amplitude_sum, int wave, int n, int N1, int N2, bool shifted,
                bool rows_only) {
    const LensData& lens = lens_data();
    const int row0 = (n - N2) / 2, col0 = (n - N1) / 2;
    // Cleared even when fresh from the allocator: written first, each page of a fresh block is
    // taken once, where the transform reading it first took it twice.
    std::fill(work, work + 2LL * (rows_only ? N2 : n) * n, 0.0);
    const int first_row = rows_only ? 0 : row0;
    amplitude_sum = 0.0;
    const bool half = symmetric_half();
    const int traced_columns = half ? (N1 + 1) / 2 : N1;
    const SpotSettings& s = *lens.spot_settings;
    const double B = lens.entrance_beam_radius;
    double a = 0.0, b = 0.0;
    bool apodise = false;
    if (s.apodisation_on && std::fabs(B) > kTiny) {
        const double T = surface(0).thickness;
        const double P = lens.entrance_pupil_position;
        const double gy = s.apodisation_width_y, gx = s.apodisation_width_x;
        if (std::fabs(P) < 0.1 * std::fabs(T) || lens.epxy) {
            a = (gy / B) * (gy / B);
            b = (gx / B) * (gx / B);
        } else {
            auto factor = [&](double g) {
                const double denominator = (B * g) * (B * g) + (B * T) * (B * T);
                if (denominator <= kTiny) return 1.0;
                return ((T * g) * (T * g) + (B * g) * (B * g)) / denominator;
            };
            a = factor(gy);
            b = factor(gx);
        }
        apodise = a != 0.0 && b != 0.0 && std::isfinite(a) && std::isfinite(b);
        if (apodise) {
            a = 1.0 / a;
            b = 1.0 / b;
        }
    }
    const ReferenceRay& ref = reference_ray();
    const bool rim = lens.aim_mode == kAimRimRays;
    const double* bounds =
        rim && ref.ray.pupil_bounds != nullptr ? ref.ray.pupil_bounds + 5 * wave : nullptr;
    const double lambda = lens.wavelengths[wave].wavelength;
    const double U = lens.units > 0.0 ? lens.units : 1.0;
    std::vector<RayRecord> rays(traced_columns);
    std::vector<int> columns(traced_columns);
    for (int j = 0; j < N2; ++j) {
        const double v = (1.0 - 1.0 / N2) - j * 2.0 / N2;
        int count = 0;
        for (int c = 0; c < traced_columns; ++c) {
            const double u = c * 2.0 / N1 + (1.0 / N1 - 1.0);
            if (!rim && u * u + v * v > 1.0) continue;
            RayRecord& r = rays[count];
            r = ref.ray;
            r.kind = kRaySphere;
            r.pup_x = u;
            r.pup_y = v;
            r.wavelength = wave;
            columns[count++] = c;
        }
        trace_rays(rays.data(), count);
        for (int k = 0; k < count; ++k) {
            const RayRecord& r = rays[k];
            if (r.failure != 0) continue;
            const int c = columns[k];
            const double u = r.pup_x, v = r.pup_y;
            double A = r.factor_a < 0.0 ? 0.0 : std::sqrt(r.factor_a);
            if (apodise) {
                double x = u, y = v;
                if (bounds != nullptr) {
                    x = bounds[0] + (u + 1.0) * (bounds[1] - bounds[0]) / 2.0 - ref.ray.pup_x;
                    y = bounds[2] + (v + 1.0) * (bounds[3] - bounds[2]) / 2.0 - ref.ray.pup_y;
                }
                const double e = y * y * a + x * x * b;
                A = e <= 200.0 ? A * std::exp(-e) : 0.0;
            }
            const double phi = std::fmod(r.opd * U * kTwoPi * 1000.0 / lambda, kTwoPi);
            const double re = A * std::cos(phi), im = A * std::sin(phi);
            const auto put = [&](int column) {
                const long long at = 2LL * ((first_row + j) * static_cast<long long>(n) + column);
                const bool negated = shifted && (row0 + j + column) % 2 != 0;
                work[at] = negated ? -re : re;
                work[at + 1] = negated ? -im : im;
            };
            put(col0 + c);
            amplitude_sum += A;
            if (half && c < N1 / 2) {
                put(col0 + N1 - 1 - c);
                amplitude_sum += A;
            }
        }
    }
}

}  // namespace

void build_pupil_grid(double* work, double& amplitude_sum, int wave, int n, int N1, int N2) {
    fill_pupil(work, amplitude_sum, wave, n, N1, N2, false, false);
}

void psf_centre_shift(double* work, int n) {
    for (int r = 0; r < n; ++r) {
        for (int c = (r % 2 == 0) ? 1 : 0; c < n; c += 2) {
            const long long at = 2LL * (static_cast<long long>(r) * n + c);
            work[at] = -work[at];
            work[at + 1] = -work[at + 1];
        }
    }
}

int fft_grid_size(int m) {
    if (m >= 8192) return 64;
    int n = 16;
    for (int limit = 32; m >= limit && n < 4096; limit *= 2) n *= 2;
    return n;
}

int find_pupil_extents(int wave, double* centre_y, double* centre_x, double* radius,
                       double* extent_y, double* extent_x) {
    const bool symmetric = symmetric_half();
    Extents e;
    // Along +y, -y, +x and (unless symmetric) -x: from the rim inwards until a ray passes.
    const int axes[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    const int searches = symmetric ? 3 : 4;
    RayRecord r{};
    for (int s = 0; s < searches; ++s) {
        bool found = false;
        for (int k = 10; k >= 1 && !found; --k) {
            const double p = k * 0.1;
            if (!trace_pupil_ray(wave, axes[s][0] * p, axes[s][1] * p, r)) continue;
            found = true;
            const double sign = axes[s][0] != 0 ? axes[s][0] : axes[s][1];
            double c1 = 0.0, c2 = 0.0;
            ray_pupil_point(r, c1, c2);
            c1 = (c1 * sign > 0.0) ? c1 / p : c1 * p;
            c2 = (c2 * sign > 0.0) ? c2 / p : c2 * p;
            e.widen(c1, c2);
        }
        if (!found) return kMsgPupilNotFound;
    }
    if (symmetric) {
        if (std::fabs(e.lo[0]) <= std::fabs(e.hi[0])) {
            e.lo[0] = -e.hi[0];
        } else {
            e.hi[0] = -e.lo[0];
        }
    } else {
        for (int k = 0; k < 72; ++k) {
            const double t = k * 5.0 * kTwoPi / 360.0;
            if (!trace_pupil_ray(wave, std::sin(t), std::cos(t), r)) continue;
            double c1 = 0.0, c2 = 0.0;
            ray_pupil_point(r, c1, c2);
            e.widen(c1, c2);
        }
    }
    const double cx = (e.hi[0] + e.lo[0]) / 2.0, cy = (e.hi[1] + e.lo[1]) / 2.0;
    *centre_x = cx;
    *centre_y = cy;
    *radius = std::max(std::fabs(e.hi[0] - cx), std::fabs(e.hi[1] - cy));
    *extent_x = std::fabs(e.hi[0] - e.lo[0]);
    *extent_y = std::fabs(e.hi[1] - e.lo[1]);
    return 0;
}

int find_pupil_extents_quietly(int wave, double* centre_y, double* centre_x, double* radius,
                               double* extent_y, double* extent_x) {
    PupilSearchScope scope;
    return find_pupil_extents(wave, centre_y, centre_x, radius, extent_y, extent_x);
}

namespace {

// One wavelength of an image: its pupil block, N1 columns by N2 rows, and its weight.
struct PsfWave {
    int wave = 0;
    int N1 = 1;
    int N2 = 1;
    double weight = 0.0;
};

// Everything an image needs before a ray of its grid is traced: the cell spacing on the n x n
// grid from the reference wavelength's pupil, and the block and weight of every wavelength taking
// part (m samples across the larger extent of the reference wavelength's pupil).
int plan_psf(bool polychromatic, int wave, int n, int m, double& cell,
             std::vector<PsfWave>& waves) {
    const LensData& lens = lens_data();
    if (n < 1 || (n & (n - 1)) != 0 || n > 8192) return kMsgBadFftSize;
    const int count = lens.wavelength_count;
    int r = wave;
    if (polychromatic) {
        r = -1;
        double best = 0.0;
        for (int w = 0; w < count; ++w) {
            if (!(lens.wavelengths[w].weight > 0.0)) continue;
            const double effective = lens.wavelengths[w].wavelength / spot_image_index(w);
            if (r < 0 || effective < best) {
                r = w;
                best = effective;
            }
        }
        if (r < 0) r = 0;
    }
    if (r < 0 || r >= count) return set_error_msg(-2042, wave + 1);
    double cy = 0, cx = 0, radius = 0, E2 = 0, E1 = 0;
    if (const int found = find_pupil_extents_quietly(r, &cy, &cx, &radius, &E2, &E1); found != 0) {
        return found;
    }
    const double E = std::max(E1, E2);
    if (!(E > kTiny)) return kMsgPupilNotFound;
    const double U = lens.units > 0.0 ? lens.units : 1.0;
    const double lambda_r = lens.wavelengths[r].wavelength;
    const double n_r = spot_image_index(r);
    cell = m * lambda_r * 0.001 / (n * n_r * U * E);
    if (!lens.afocal) cell *= std::fabs(reference_ray().sphere_radius);
    waves.clear();
    for (int i = 0; i < count; ++i) {
        if (polychromatic ? !(lens.wavelengths[i].weight > 0.0) : i != wave) continue;
        double ey = 0, ex = 0, rad = 0, E2i = 0, E1i = 0;
        find_pupil_extents_quietly(i, &ey, &ex, &rad, &E2i, &E1i);
        const double lambda = lens.wavelengths[i].wavelength;
        double weight = (polychromatic ? lens.wavelengths[i].weight : 1.0) / (lambda * lambda);
        const double k = spot_image_index(i) * lambda_r * m / (n_r * lambda * E);
        const int N1 = static_cast<int>(std::clamp(std::floor(k * E1i + 0.5), 1.0, double(n)));
        const int N2 = static_cast<int>(std::clamp(std::floor(k * E2i + 0.5), 1.0, double(n)));
        const double ratio = static_cast<double>(m) * m / (static_cast<double>(N1) * N2);
        weight *= ratio * ratio;
        waves.push_back({i, N1, N2, weight});
    }
    return 0;
}

// The image of the waves on the n x n grid into `out` (rows of n doubles), relative to the peak
// the same amplitudes give without aberrations: one transform per wavelength, of the pupil
// block's rows alone, laid in the work array (2 n^2 doubles), its columns written out as
// intensities as they come; the complex transform is never stored whole.
// With one wavelength `out` may lie over the front half of the work array, row after row: the
// block's rows then lie at the array's end, behind it, or in a block of their own when they reach
// into it.
int psf_intensity(const std::vector<PsfWave>& waves, int n, double* work, double* const* out) {
    double total = 0.0;
    std::vector<double> own_rows;
    const std::size_t grid_values = 2 * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    for (std::size_t k = 0; k < waves.size(); ++k) {
        const PsfWave& w = waves[k];
        const std::size_t band_values = 2 * static_cast<std::size_t>(w.N2) * n;
        double* band = work + (grid_values - band_values);
        if (2 * w.N2 > n && waves.size() == 1) {
            try {
                own_rows.resize(band_values);
            } catch (const std::bad_alloc&) {
                return -10;
            }
            band = own_rows.data();
        }
        double sum = 0.0;
        fill_pupil(band, sum, w.wave, n, w.N1, w.N2, true, true);
        const double part = sum * sum * w.weight;
        total += part;
        // One wavelength is normalised as it is written; several once all are summed.
        const bool alone = waves.size() == 1;
        const double inv = std::fabs(part) < kTiny ? 1.0 : 1.0 / part;
        const auto take = [&](int c0, int width, const double* columns) {
            for (int row = 0; row < n; ++row) {
                double* to = out[row] + c0;
                const double* from = columns + 2 * static_cast<std::size_t>(row);
                for (int c = 0; c < width; ++c) {
                    const double* v = from + 2 * static_cast<std::size_t>(c) * n;
                    const double I = (v[0] * v[0] + v[1] * v[1]) * w.weight;
                    to[c] = alone ? I * inv : (k == 0 ? I : to[c] + I);
                }
            }
        };
        if (const int f = fft_2d_band(band, n, n, (n - w.N2) / 2, w.N2, take); f != 0) return f;
    }
    if (waves.size() != 1) {
        const double inv = std::fabs(total) < kTiny ? 1.0 : 1.0 / total;
        for (int row = 0; row < n; ++row) {
            if (waves.empty()) {
                std::fill(out[row], out[row] + n, 0.0);
            } else {
                for (int c = 0; c < n; ++c) out[row][c] *= inv;
            }
        }
    }
    return 0;
}

}  // namespace

int compute_psf(double** grid, double* spacing, double* scale, bool polychromatic, int wave, int n,
                int m) {
    if (n < 1 || (n & (n - 1)) != 0 || n > 8192) return kMsgBadFftSize;
    // A computation that fails leaves the grid cleared.
    for (int i = 0; i < n; ++i) std::fill(grid[i], grid[i] + n, 0.0);
    double cell = 0.0;
    std::vector<PsfWave> waves;
    if (const int r = plan_psf(polychromatic, wave, n, m, cell, waves); r != 0) return r;
    double* work = alloc_array_of<double>(2ULL * n * n);
    if (work == nullptr) return -10;
    const int r = psf_intensity(waves, n, work, grid);
    mem_free(work);
    if (r != 0) return r;
    if (spacing != nullptr) *spacing = cell;
    if (scale != nullptr) *scale = 1.0;
    return 0;
}

int psf_window_half(int n, int w) {
    if (w < 1 || w > n - 1) w = n - 1;
    if (w % 2 == 0) --w;
    return std::max(w, 0) / 2;
}

void psf_centroid(double* const* grid, double* x, double* y, int n, int window) {
    const int h = psf_window_half(n, window);
    double S = 0.0, Sx = 0.0, Sy = 0.0;
    for (int row = n / 2 - h; row <= n / 2 + h; ++row) {
        for (int c = n / 2 - h; c <= n / 2 + h; ++c) {
            if (row < 0 || row >= n || c < 0 || c >= n) continue;
            const double I = grid[row][c];
            S += I;
            Sx += (c - n / 2) * I;
            Sy += (n / 2 - row) * I;
        }
    }
    *x = S >= kTiny ? Sx / S : 0.0;
    *y = S >= kTiny ? Sy / S : 0.0;
}

PsfImage::~PsfImage() {
    release();
}

void PsfImage::release() {
    if (rows_ != nullptr && rows_ != image_) free_matrix_of(rows_);
    if (image_ != nullptr) {
        if (block_ != nullptr && image_[0] == block_) {
            mem_free(image_);
        } else {
            free_matrix_of(image_);
        }
    }
    mem_free(block_);
    rows_ = image_ = nullptr;
    block_ = nullptr;
}

int PsfImage::compute(bool polychromatic, int wave, int n, int m) {
    release();
    spectrum_ = PsfSpectrum{};
    n_ = g_ = n;
    spacing_ = 0.0;
    if (n < 1 || (n & (n - 1)) != 0) return kMsgBadFftSize;
    const bool finer = 2 * m > n;
    if (finer && 2 * n > kLargestEnergyGrid) {
        return set_error_msg(kMsgPsfEnergySampling, n, n / 2);
    }
    // More pupil samples than half the grid give an image finer than two of its cells: it is
    // computed on twice the cells, where its samples fix it.
    const int g = finer ? 2 * n : n;
    double cell = 0.0;
    std::vector<PsfWave> waves;
    if (const int r = plan_psf(polychromatic, wave, g, m, cell, waves); r != 0) return r;
    // One block for the transform; one wavelength's image is written over its front half, and
    // the components are read in the rest.
    const std::size_t cells = static_cast<std::size_t>(g) * static_cast<std::size_t>(g);
    const std::size_t block_size = 2 * cells + 2 * static_cast<std::size_t>(g);
    block_ = alloc_array_of<double>(block_size);
    if (block_ == nullptr) return -10;
    const bool alone = waves.size() == 1;
    image_ = alone ? reinterpret_cast<double**>(row_table_over_block(block_, g, g, sizeof(double)))
                   : alloc_matrix_of<double>(g, g);
    if (image_ == nullptr) return -10;
    g_ = g;
    if (const int r = psf_intensity(waves, g, block_, image_); r != 0) return r;
    spacing_ = finer ? 2.0 * cell : cell;
    if (!finer) rows_ = image_;
    // The image's components end where the widest pupil block's autocorrelation does: every
    // stride-th sample of a grid at least twice that block fixes them.
    int widest = 1;
    for (const PsfWave& w : waves) widest = std::max({widest, w.N1, w.N2});
    int L = 2;
    while (L < 2 * widest && L < g) L *= 2;
    double* scratch = alone ? block_ + cells : block_;
    std::size_t room = alone ? block_size - cells : block_size;
    if (alone) {
        // The pupil's rows were laid at the block's end and are done with: the components are
        // read over them where they fit, so that the reading takes no page the rows did not.
        const std::size_t rows_at = 2 * cells - 2 * static_cast<std::size_t>(waves[0].N2) * g;
        const std::size_t lines = static_cast<std::size_t>(L);
        if (rows_at >= cells && block_size - rows_at >= 2 * lines * lines + 2 * lines) {
            scratch = block_ + rows_at;
            room = block_size - rows_at;
        }
    }
    // An image without light has nothing to read; its samples serve.
    const int r = spectrum_.read(image_, g, g / L, scratch, room);
    if (!alone) {
        mem_free(block_);
        block_ = nullptr;
    }
    return r == kMsgOutOfMemory ? kMsgOutOfMemory : 0;
}

double* const* PsfImage::rows() const {
    if (rows_ != nullptr || image_ == nullptr) return rows_;
    // The same pupil samples on twice the cells: the image is the same, sampled twice as
    // closely, and the centre cell n/2 of the n grid is the centre cell n of the finer one.
    double** rows = alloc_matrix_of<double>(n_, n_);
    if (rows == nullptr) return nullptr;
    for (int r = 0; r < n_; ++r) {
        for (int c = 0; c < n_; ++c) rows[r][c] = image_[2 * r][2 * c];
    }
    rows_ = rows;
    return rows_;
}

double psf_view_half_side(const PsfGridView& view) {
    return view.half_side > 0.0 ? view.half_side : psf_window_half(view.n, view.window) + 0.5;
}

void psf_view_centroid(const PsfGridView& view, double* x, double* y) {
    PsfSpectrum own;
    const PsfSpectrum* s = view.spectrum;
    if (s == nullptr && own.read(view.cells, view.n) == 0) s = &own;
    if (s == nullptr || s->empty()) {
        psf_centroid(view.cells, x, y, view.n, view.window);
        return;
    }
    const SpectrumMoments m = s->moments(psf_view_half_side(view));
    *x = m.centroid[0];
    *y = m.centroid[1];
}

PsfGridView PsfImage::view(int window) const {
    PsfGridView v{.cells = image_, .n = n_, .window = window, .spacing = spacing_};
    if (g_ != n_) {
        // The window of 2h + 1 cells ends halfway through the finer grid's cells 2h + 1 from
        // the centre.
        const int h = psf_window_half(n_, window);
        v = {.cells = image_,
             .n = 2 * n_,
             .window = 4 * h + 3,
             .spacing = 0.5 * spacing_,
             .half_side = 2.0 * h + 1.0};
    }
    v.spectrum = &spectrum_;
    psf_view_centroid(v, &v.x0, &v.y0);
    return v;
}

void PsfImage::centroid(int window, double* x, double* y) const {
    const PsfGridView v = view(window);
    *x = v.x0 * n_ / v.n;
    *y = v.y0 * n_ / v.n;
}

double PsfImage::peak_value(int window) const {
    const PsfGridView v = view(window);
    ImagePoint top;
    if (!spectrum_.empty() && psf_image_peak(spectrum_, v, top) == 0) return top.value;
    const int h = psf_window_half(v.n, v.window), c = v.n / 2;
    double peak = 0.0;
    for (int r = c - h; r <= c + h; ++r) {
        for (int k = c - h; k <= c + h; ++k) peak = std::max(peak, v.cells[r][k]);
    }
    return peak;
}
