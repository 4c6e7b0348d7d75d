#include "numeric/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "numeric/memory.h"
#include "platform/state_reset.h"

namespace {

bool is_power_of_two(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// A plan is made for one size, direction and alignment of the data, and kept: a listing that
// transforms a large grid once pays for its plan once per session, not once per command. Plans
// are made by FFTW's estimate, which leaves the data alone while it plans and picks the same
// algorithm on every run, so that a listing gives the same digits every time.
enum class PlanKind { rows, columns, real };

struct KeptPlan {
    PlanKind kind = PlanKind::rows;
    int rows = 0;
    int cols = 0;
    int sign = 0;
    int alignment = 0;
    int out_alignment = 0;
    fftw_plan plan = nullptr;
};

// Columns are transformed this many at a time, gathered into rows of a small block: FFTW's own
// plan of a whole grid, as its estimate makes it, walks down the columns a value per row and took
// eight times as long as this on grids of 1024 cells.
constexpr int kColumnBlock = 8;
// Columns handed out at once by fft_2d_band (a whole number of blocks).
constexpr int kTakenColumns = 32;

void destroy_plans(std::vector<KeptPlan>& plans) {
    for (KeptPlan& kept : plans) fftw_destroy_plan(kept.plan);
    plans.clear();
    // FFTW's own tables and what it learnt while planning go with the plans.
    fftw_cleanup();
}

// The plans kept, given back to FFTW when the program ends, as the program's other blocks are:
// a plan still held then is memory the leak checker of the sanitizer build counts as lost.
struct KeptPlans {
    std::vector<KeptPlan> list;
    KeptPlans() = default;
    KeptPlans(const KeptPlans&) = delete;
    KeptPlans& operator=(const KeptPlans&) = delete;
    ~KeptPlans() { destroy_plans(list); }
};

KeptPlans g_kept;
std::vector<KeptPlan>& g_plans = g_kept.list;

void forget_plans() {
    destroy_plans(g_plans);
}

const platform::StateReset fft_state_reset{"numeric/fft", forget_plans,
                                           platform::ResetLayer::numeric};

template <typename Make>
fftw_plan kept_plan(PlanKind kind, int rows, int cols, int sign, const double* in,
                    const double* out, const Make& make) {
    const int alignment = fftw_alignment_of(const_cast<double*>(in));
    const int out_alignment = fftw_alignment_of(const_cast<double*>(out));
    for (const KeptPlan& kept : g_plans) {
        if (kept.kind == kind && kept.rows == rows && kept.cols == cols && kept.sign == sign &&
            kept.alignment == alignment && kept.out_alignment == out_alignment) {
            return kept.plan;
        }
    }
    const fftw_plan plan = make();
    if (plan != nullptr) {
        g_plans.push_back({kind, rows, cols, sign, alignment, out_alignment, plan});
    }
    return plan;
}

// `count` transforms of n values each, lying one after the other, in place.
fftw_plan lines_plan(PlanKind kind, int n, int count, int sign, double* data) {
    return kept_plan(kind, n, count, sign, data, data, [&] {
        auto* d = reinterpret_cast<fftw_complex*>(data);
        return fftw_plan_many_dft(1, &n, count, d, nullptr, 1, n, d, nullptr, 1, n, sign,
                                  FFTW_ESTIMATE);
    });
}

// Every row, then every column, of rows x cols values. Only rows first .. first + count - 1 may
// hold other than zeros; they lie in `band`, row after row, and are transformed there along their
// rows (a row of zeros transforms to zeros, and is neither transformed nor read). The columns'
// transforms, a block of them at a time, are written back into `grid` (whose rows first .. first
// + count - 1 are the band itself) or, without a grid, handed to `take`.
int transform_lines(double* band, int rows, int cols, int sign, int first, int count, double* grid,
                    const FftColumnTake& take) {
    if (cols > 1 && count > 0) {
        const fftw_plan plan = lines_plan(PlanKind::rows, cols, count, sign, band);
        if (plan == nullptr) return kMsgOutOfMemory;
        auto* d = reinterpret_cast<fftw_complex*>(band);
        fftw_execute_dft(plan, d, d);
    }
    // A single row is its own columns' transform.
    if (rows == 1 && grid != nullptr) return 0;
    const int block = std::min(cols, kColumnBlock);
    const std::size_t length = static_cast<std::size_t>(rows);
    // Columns handed out are transformed a few blocks at a time, so that whoever takes them
    // writes a longer stretch of each row at once.
    const int blocks = grid == nullptr ? std::max(std::min(cols, kTakenColumns) / block, 1) : 1;
    double* gathered = alloc_array_of<double>(2 * length * block * blocks);
    if (gathered == nullptr) return kMsgOutOfMemory;
    const fftw_plan plan = lines_plan(PlanKind::columns, rows, block, sign, gathered);
    if (plan == nullptr) {
        mem_free(gathered);
        return kMsgOutOfMemory;
    }
    const std::size_t width = static_cast<std::size_t>(cols);
    const std::size_t lo = static_cast<std::size_t>(first);
    const std::size_t hi = lo + static_cast<std::size_t>(count);
    for (std::size_t c0 = 0; c0 < width; c0 += static_cast<std::size_t>(block) * blocks) {
        for (int b = 0; b < blocks; ++b) {
            double* part = gathered + 2 * length * block * b;
            const std::size_t first_column = c0 + static_cast<std::size_t>(block) * b;
            if (lo > 0 || hi < length) {
                for (int k = 0; k < block; ++k) {
                    double* column = part + 2 * k * length;
                    std::fill(column, column + 2 * lo, 0.0);
                    std::fill(column + 2 * hi, column + 2 * length, 0.0);
                }
            }
            for (std::size_t r = lo; r < hi; ++r) {
                const double* from = band + 2 * ((r - lo) * width + first_column);
                for (int k = 0; k < block; ++k) {
                    part[2 * (k * length + r)] = from[2 * k];
                    part[2 * (k * length + r) + 1] = from[2 * k + 1];
                }
            }
            // Every part lies a whole number of columns on: aligned as the plan's block is.
            auto* g = reinterpret_cast<fftw_complex*>(part);
            fftw_execute_dft(plan, g, g);
        }
        if (grid == nullptr) {
            take(static_cast<int>(c0), block * blocks, gathered);
            continue;
        }
        for (std::size_t r = 0; r < length; ++r) {
            double* to = grid + 2 * (r * width + c0);
            for (int k = 0; k < block; ++k) {
                to[2 * k] = gathered[2 * (k * length + r)];
                to[2 * k + 1] = gathered[2 * (k * length + r) + 1];
            }
        }
    }
    mem_free(gathered);
    return 0;
}

bool refused(int rows, int cols) {
    return !is_power_of_two(rows) || !is_power_of_two(cols) ||
           static_cast<long long>(rows) * cols > kMaxFftValues;
}

}  // namespace

int fft_2d(const double* source, double* destination, int rows, int cols, int inverse) {
    if (refused(rows, cols)) return kMsgBadFftSize;
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    // Copied first and transformed in place, so that a copying transform gives to the last
    // digit what an in-place one of the same values gives.
    if (source != destination) std::copy(source, source + 2 * count, destination);
    // The forward kernel exp(+2 pi i jk / N) is FFTW's backward sign.
    const int sign = inverse != 0 ? FFTW_FORWARD : FFTW_BACKWARD;
    if (const int r = transform_lines(destination, rows, cols, sign, 0, rows, destination, {});
        r != 0) {
        return r;
    }
    if (inverse != 0) {
        const double scale = 1.0 / static_cast<double>(count);
        for (std::size_t k = 0; k < 2 * count; ++k) destination[k] *= scale;
    }
    return 0;
}

int fft_2d_band(double* band, int rows, int cols, int first, int count, const FftColumnTake& take) {
    if (refused(rows, cols) || first < 0 || count < 0 || first > rows - count || !take) {
        return kMsgBadFftSize;
    }
    return transform_lines(band, rows, cols, FFTW_BACKWARD, first, count, nullptr, take);
}

int fft_2d_real(const double* source, double* destination, int rows, int cols) {
    if (refused(rows, cols) || cols < 2) return kMsgBadFftSize;
    auto* in = const_cast<double*>(source);
    auto* out = reinterpret_cast<fftw_complex*>(destination);
    const fftw_plan plan = kept_plan(PlanKind::real, rows, cols, 0, source, destination, [&] {
        return fftw_plan_dft_r2c_2d(rows, cols, in, out, FFTW_ESTIMATE);
    });
    if (plan == nullptr) return kMsgOutOfMemory;
    fftw_execute_dft_r2c(plan, in, out);
    // FFTW's kernel is exp(-2 pi i jk / N): of real values, the conjugate of fft_2d's.
    const std::size_t values = static_cast<std::size_t>(rows) * (cols / 2 + 1);
    for (std::size_t k = 0; k < values; ++k) destination[2 * k + 1] = -destination[2 * k + 1];
    return 0;
}
