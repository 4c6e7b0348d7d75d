#include "numeric/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/state_reset.h"

namespace {

bool is_power_of_two(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// A plan is made for one size, direction and alignment of the data, and kept: a listing that
// transforms a large grid once pays for its plan once per session, not once per command. Plans
// are made by FFTW's estimate, which leaves the data alone while it plans and picks the same
// algorithm on every run, so that a listing gives the same digits every time.
struct KeptPlan {
    int rows = 0;
    int cols = 0;
    int sign = 0;
    int alignment = 0;
    fftw_plan plan = nullptr;
};

std::vector<KeptPlan> g_plans;

void forget_plans() {
    for (KeptPlan& kept : g_plans) fftw_destroy_plan(kept.plan);
    g_plans.clear();
    // FFTW's own tables and what it learnt while planning go with the plans.
    fftw_cleanup();
}

const platform::StateReset fft_state_reset{"numeric/fft", forget_plans,
                                           platform::ResetLayer::numeric};

fftw_plan plan_for(fftw_complex* data, int rows, int cols, int sign) {
    const int alignment = fftw_alignment_of(reinterpret_cast<double*>(data));
    for (const KeptPlan& kept : g_plans) {
        if (kept.rows == rows && kept.cols == cols && kept.sign == sign &&
            kept.alignment == alignment) {
            return kept.plan;
        }
    }
    const fftw_plan plan = fftw_plan_dft_2d(rows, cols, data, data, sign, FFTW_ESTIMATE);
    if (plan != nullptr) g_plans.push_back({rows, cols, sign, alignment, plan});
    return plan;
}

}  // namespace

int fft_2d(const double* source, double* destination, int rows, int cols, int inverse) {
    if (!is_power_of_two(rows) || !is_power_of_two(cols) ||
        static_cast<long long>(rows) * cols > kMaxFftValues) {
        return kMsgBadFftSize;
    }
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    auto* data = reinterpret_cast<fftw_complex*>(destination);
    // The forward kernel exp(+2 pi i jk / N) is FFTW's backward sign.
    const int sign = inverse != 0 ? FFTW_FORWARD : FFTW_BACKWARD;
    const fftw_plan plan = plan_for(data, rows, cols, sign);
    if (plan == nullptr) return kMsgOutOfMemory;
    // Copied first and transformed in place, so that a copying transform gives to the last
    // digit what an in-place one of the same values gives.
    if (source != destination) std::copy(source, source + 2 * count, destination);
    fftw_execute_dft(plan, data, data);
    if (inverse != 0) {
        const double scale = 1.0 / static_cast<double>(count);
        for (std::size_t k = 0; k < 2 * count; ++k) destination[k] *= scale;
    }
    return 0;
}
