// The yardstick of the point-spread listing's speed: a process that makes a fresh N x N grid of
// complex values, fills it, plans its transform with FFTW and transforms it once, as a program
// of its own that needs only the one transform would. Prints one value of the result so that
// nothing of it is left out.
//
//     tavo_one_transform N [lines]
//
// Plain, by FFTW's own plan of the whole grid as its estimate makes it. With "lines": every row
// by one plan of them all, then the columns eight at a time, gathered into rows of a small block
// and put back (what fft_2d does: on some machines FFTW's estimated plan of a whole grid walks
// down its columns a value per row and takes several times as long).
#include <fftw3.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBlock = 8;

bool transform_lines(fftw_complex* grid, int n) {
    const fftw_plan rows = fftw_plan_many_dft(1, &n, n, grid, nullptr, 1, n, grid, nullptr, 1, n,
                                              FFTW_BACKWARD, FFTW_ESTIMATE);
    auto* block = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * kBlock * n));
    if (rows == nullptr || block == nullptr) return false;
    const fftw_plan columns = fftw_plan_many_dft(1, &n, kBlock, block, nullptr, 1, n, block,
                                                 nullptr, 1, n, FFTW_BACKWARD, FFTW_ESTIMATE);
    if (columns == nullptr) return false;
    fftw_execute(rows);
    const std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t c0 = 0; c0 < size; c0 += kBlock) {
        for (std::size_t r = 0; r < size; ++r) {
            for (std::size_t k = 0; k < kBlock; ++k) {
                block[k * size + r][0] = grid[r * size + c0 + k][0];
                block[k * size + r][1] = grid[r * size + c0 + k][1];
            }
        }
        fftw_execute(columns);
        for (std::size_t r = 0; r < size; ++r) {
            for (std::size_t k = 0; k < kBlock; ++k) {
                grid[r * size + c0 + k][0] = block[k * size + r][0];
                grid[r * size + c0 + k][1] = block[k * size + r][1];
            }
        }
    }
    fftw_destroy_plan(columns);
    fftw_destroy_plan(rows);
    fftw_free(block);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 0;
    const bool lines = argc > 2 && std::strcmp(argv[2], "lines") == 0;
    if (n < kBlock || (n & (n - 1)) != 0) {
        std::fprintf(stderr, "usage: tavo_one_transform N [lines] (N a power of two from 8)\n");
        return 2;
    }
    const std::size_t values = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    auto* grid = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * values));
    if (grid == nullptr) return 1;
    for (std::size_t k = 0; k < values; ++k) {
        grid[k][0] = static_cast<double>(k % 17) - 8.0;
        grid[k][1] = 0.0;
    }
    if (lines) {
        if (!transform_lines(grid, n)) return 1;
    } else {
        const fftw_plan plan = fftw_plan_dft_2d(n, n, grid, grid, FFTW_BACKWARD, FFTW_ESTIMATE);
        if (plan == nullptr) return 1;
        fftw_execute(plan);
        fftw_destroy_plan(plan);
    }
    std::printf("%g\n", grid[1][0]);
    fftw_free(grid);
    return 0;
}
