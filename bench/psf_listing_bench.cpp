// The point-spread listing against the transform it rests on, side by side in one run.
//
// BM_PsfListingAgainstOneTransform/N/m: the shipped Cooke triplet at full field, listed by
// "psf_encircled mon 1 N m 0 0 0.5 0 3" in a console session of the installed program, net of
// the same session without the listing (listing_ms), against a fresh process that makes an
// N x N grid, plans it with FFTW and transforms it once (transform_ms, FFTW's plan of the whole
// grid; lines_transform_ms, its rows and then its columns eight at a time, as fft_2d does);
// processor time (user and system) of each process, the least of the iterations run, and the
// ratios of the listing to each. One iteration runs each of the four once;
// --benchmark_min_time=10 runs them again and again for steadier least times.
//
// BM_Fft2dRadix2/N and BM_Fft2dFftw/N: the hand-written radix-2 transform the program had, and
// fft_2d over FFTW with its kept plan, on the same N x N grid, in place, forward.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_process.h"
#include "numeric/fft.h"

namespace {

namespace fs = std::filesystem;

void BM_PsfListingAgainstOneTransform(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int m = static_cast<int>(state.range(1));
    const fs::path folder = own_temp_folder("tavo-psf-listing-bench");
    const std::string session =
        "open " TAVO_INSTALL_DIR "/public/len cooke_triplet no\ntrace_ref_ray 1 0 0 0 0\n";
    const std::string listing =
        "psf_encircled mon 1 " + std::to_string(n) + " " + std::to_string(m) + " 0 0 0.5 0 3\n";
    double bare = 1e30, listed = 1e30, transform = 1e30, lines = 1e30;
    for (auto _ : state) {
        const ProcessFigures without = run_console_script(folder, "bare", session);
        const ProcessFigures with = run_console_script(folder, "listed", session + listing);
        const ProcessFigures once =
            run_process({TAVO_ONE_TRANSFORM, std::to_string(n)}, fs::path(), {});
        const ProcessFigures by_lines =
            run_process({TAVO_ONE_TRANSFORM, std::to_string(n), "lines"}, fs::path(), {});
        if (!without.ok || !with.ok || !once.ok || !by_lines.ok) {
            state.SkipWithError("a process did not end cleanly");
            break;
        }
        bare = std::min(bare, without.cpu_seconds);
        listed = std::min(listed, with.cpu_seconds);
        transform = std::min(transform, once.cpu_seconds);
        lines = std::min(lines, by_lines.cpu_seconds);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (transform >= 1e30) return;
    const double net = std::max(listed - bare, 0.0);
    state.counters["listing_ms"] = net * 1000.0;
    state.counters["transform_ms"] = transform * 1000.0;
    state.counters["ratio"] = transform > 0.0 ? net / transform : 0.0;
    state.counters["lines_transform_ms"] = lines * 1000.0;
    state.counters["lines_ratio"] = lines > 0.0 ? net / lines : 0.0;
}
BENCHMARK(BM_PsfListingAgainstOneTransform)
    ->Args({1024, 64})
    ->Args({2048, 64})
    ->Args({1024, 512})
    ->Args({2048, 512})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The transform the program had before FFTW's: radix-2, in place with bit-reversal reordering,
// rows and then columns (all columns at once, walking memory row by row), the twiddle by the
// -2 sin^2 recurrence; kernel exp(+2 pi i jk / N), unscaled.
void radix2_sequences(double* data, std::size_t n, std::size_t step, std::size_t count) {
    auto at = [data, step](std::size_t k) { return data + 2 * k * step; };
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (j > i) std::swap_ranges(at(i), at(i) + 2 * count, at(j));
        std::size_t bit = n >> 1;
        while (bit >= 1 && j >= bit) {
            j -= bit;
            bit >>= 1;
        }
        j += bit;
    }
    for (std::size_t span = 1; span < n; span *= 2) {
        const double theta = std::numbers::pi / static_cast<double>(span);
        const double half_sine = std::sin(0.5 * theta);
        const double wpr = -2.0 * half_sine * half_sine;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (std::size_t k = 0; k < span; ++k) {
            for (std::size_t i = k; i < n; i += 2 * span) {
                double* low = at(i);
                double* high = at(i + span);
                for (std::size_t s = 0; s < 2 * count; s += 2) {
                    const double tr = wr * high[s] - wi * high[s + 1];
                    const double ti = wr * high[s + 1] + wi * high[s];
                    high[s] = low[s] - tr;
                    high[s + 1] = low[s + 1] - ti;
                    low[s] += tr;
                    low[s + 1] += ti;
                }
            }
            const double old_wr = wr;
            wr += wr * wpr - wi * wpi;
            wi += wi * wpr + old_wr * wpi;
        }
    }
}

void radix2_2d(double* data, std::size_t n) {
    for (std::size_t r = 0; r < n; ++r) radix2_sequences(data + 2 * r * n, n, 1, 1);
    radix2_sequences(data, n, n, n);
}

std::vector<double> filled_grid(int n) {
    std::vector<double> grid(2 * static_cast<std::size_t>(n) * n);
    for (std::size_t k = 0; k < grid.size(); ++k) grid[k] = static_cast<double>(k % 17) - 8.0;
    return grid;
}

void BM_Fft2dRadix2(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> grid = filled_grid(n);
    for (auto _ : state) {
        radix2_2d(grid.data(), static_cast<std::size_t>(n));
        benchmark::DoNotOptimize(grid.data());
    }
}
BENCHMARK(BM_Fft2dRadix2)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_Fft2dFftw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> grid = filled_grid(n);
    for (auto _ : state) {
        if (fft_2d(grid.data(), grid.data(), n, n, 0) != 0) {
            state.SkipWithError("no transform");
            break;
        }
        benchmark::DoNotOptimize(grid.data());
    }
}
BENCHMARK(BM_Fft2dFftw)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
