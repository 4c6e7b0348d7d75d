/*
 * Checks fft_2d, fft_2d_real and fft_2d_band on row-major grids of interleaved complex values,
 * against a direct double-sum DFT and against known spectra of impulses and sinusoids. Each
 * routine returns 0 on success and kMsgBadFftSize when it refuses, and a refused call must leave
 * its output untouched. A fixed-seed generator makes every input grid the same from run to run, so
 * results before and after platform::reset_all_state can be compared bit for bit. The inverse
 * carries the 1 / (rows * cols) scale, so a forward pass followed by an inverse pass returns the
 * input.
 */
#include "numeric/fft.h"

#include <gtest/gtest.h>

#include "platform/state_reset.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// rows x cols complex values, interleaved.
std::vector<double> grid(int rows, int cols) {
    // The cast to size_t comes before the multiplication, so the element count is formed in size_t
    // rather than int; the grid starts with every real and imaginary part at zero.
    return std::vector<double>(2 * static_cast<std::size_t>(rows) * cols, 0.0);
}

std::vector<double> pseudo_random_grid(int rows, int cols) {
    std::vector<double> data = grid(rows, cols);
    // A fixed seed means every call yields the same grid, so separate tests and separate calls
    // compare like with like.
    unsigned state = 2024;
    for (double& v : data) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state divided by 2^24 land in [0, 1), and subtracting 0.5 centres
        // the values in [-0.5, 0.5).
        v = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
    }
    return data;
}

// The two-dimensional DFT by its defining double sum, with kernel exp(sign 2 pi i (...)).
std::vector<double> direct_dft(const std::vector<double>& in, int rows, int cols, double sign) {
    std::vector<double> out = grid(rows, cols);
    for (int u = 0; u < rows; ++u) {
        for (int v = 0; v < cols; ++v) {
            double re = 0.0;
            double im = 0.0;
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    // Phase of input cell (r, c) for output (u, v); u * r and v * c are divided
                    // separately by their own extent, e.g. u = 3, r = 2 on 4 rows gives 1.5 turns.
                    const double angle =
                        sign * kTwoPi *
                        (static_cast<double>(u * r) / rows + static_cast<double>(v * c) / cols);
                    // Element (r, c) has its real part at 2 * (r * cols + c) and its imaginary
                    // part right after it.
                    const double a = in[2 * (r * cols + c)];
                    const double b = in[2 * (r * cols + c) + 1];
                    // These two lines accumulate the complex product (a + ib)(cos + i sin): the
                    // real part a cos - b sin and the imaginary part a sin + b cos.
                    re += a * std::cos(angle) - b * std::sin(angle);
                    im += a * std::sin(angle) + b * std::cos(angle);
                }
            }
            out[2 * (u * cols + v)] = re;
            out[2 * (u * cols + v) + 1] = im;
        }
    }
    return out;
}

TEST(Fft, DeltaTransformsToAPhaseRamp) {
    // A unit impulse at (1, 3) of a 4 x 8 grid: the forward kernel exp(+2 pi i ...) gives
    // exp(+2 pi i (u / 4 + 3 v / 8)) at (u, v).
    const int rows = 4;
    const int cols = 8;
    std::vector<double> in = grid(rows, cols);
    // Only the real part at offset 2 * (8 + 3) = 22 is set; every other entry stays zero.
    in[2 * (1 * cols + 3)] = 1.0;
    std::vector<double> out = grid(rows, cols);
    // The last argument 0 selects the forward transform. Output goes to a separate buffer here.
    ASSERT_EQ(fft_2d(in.data(), out.data(), rows, cols, 0), 0);
    for (int u = 0; u < rows; ++u) {
        for (int v = 0; v < cols; ++v) {
            const double angle = kTwoPi * (u / 4.0 + 3.0 * v / 8.0);
            EXPECT_NEAR(out[2 * (u * cols + v)], std::cos(angle), 1e-14) << u << "," << v;
            EXPECT_NEAR(out[2 * (u * cols + v) + 1], std::sin(angle), 1e-14) << u << "," << v;
        }
    }
}

TEST(Fft, CosineAndComplexExponentialOfOneRow) {
    // cos(2 pi 3 j / 16): two real lines of height 8 at 3 and 13.
    const int n = 16;
    std::vector<double> data = grid(1, n);
    for (int j = 0; j < n; ++j) data[2 * j] = std::cos(kTwoPi * 3 * j / n);
    // Input and output are the same pointer, so the transform is done in place.
    ASSERT_EQ(fft_2d(data.data(), data.data(), 1, n, 0), 0);
    for (int k = 0; k < n; ++k) {
        // The cosine is half exp(+i) plus half exp(-i), and each half contributes n / 2 = 8 at its
        // bin, 3 or 16 - 3 = 13.
        EXPECT_NEAR(data[2 * k], (k == 3 || k == 13) ? 8.0 : 0.0, 1e-13) << k;
        EXPECT_NEAR(data[2 * k + 1], 0.0, 1e-13) << k;
    }
    // exp(+2 pi i 5 j / 16): the forward kernel's sign puts the line at 16 - 5 = 11; the
    // inverse kernel at 5, scaled by 1 / 16.
    for (int inverse : {0, 1}) {
        for (int j = 0; j < n; ++j) {
            data[2 * j] = std::cos(kTwoPi * 5 * j / n);
            data[2 * j + 1] = std::sin(kTwoPi * 5 * j / n);
        }
        ASSERT_EQ(fft_2d(data.data(), data.data(), 1, n, inverse), 0);
        const int line = inverse ? 5 : 11;
        // The forward sum of 16 unit terms gives 16; the inverse divides by n, giving 1.
        const double height = inverse ? 1.0 : 16.0;
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(data[2 * k], k == line ? height : 0.0, 1e-13) << inverse << " " << k;
            EXPECT_NEAR(data[2 * k + 1], 0.0, 1e-13) << inverse << " " << k;
        }
    }
}

TEST(Fft, MatchesTheDirectSumInBothDirections) {
    // Sizes cover square and oblong grids, single rows and single columns, and the 1 x 1 grid,
    // where both transforms return the input.
    for (const auto& [rows, cols] :
         {std::pair{4, 8}, std::pair{8, 2}, std::pair{1, 32}, std::pair{16, 1}, std::pair{1, 1},
          std::pair{4, 32}, std::pair{16, 16}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << cols);
        const std::vector<double> in = pseudo_random_grid(rows, cols);
        std::vector<double> forward = grid(rows, cols);
        ASSERT_EQ(fft_2d(in.data(), forward.data(), rows, cols, 0), 0);
        const std::vector<double> expected = direct_dft(in, rows, cols, +1.0);
        for (std::size_t k = 0; k < in.size(); ++k) EXPECT_NEAR(forward[k], expected[k], 1e-12);

        std::vector<double> backward = grid(rows, cols);
        ASSERT_EQ(fft_2d(in.data(), backward.data(), rows, cols, 1), 0);
        const std::vector<double> expected_back = direct_dft(in, rows, cols, -1.0);
        // The inverse is the direct sum with the opposite sign, times 1 / (rows * cols), e.g. 1 /
        // 32 for 4 x 8.
        const double scale = 1.0 / (rows * cols);
        for (std::size_t k = 0; k < in.size(); ++k) {
            EXPECT_NEAR(backward[k], expected_back[k] * scale, 1e-13);
        }
    }
}

TEST(Fft, InverseOfForwardReturnsTheInput) {
    const int rows = 128;
    const int cols = 64;
    const std::vector<double> in = pseudo_random_grid(rows, cols);
    // The 128 x 64 grid is transformed in place forward, then inverse, and each element must come
    // back within 1e-13.
    std::vector<double> work = in;
    ASSERT_EQ(fft_2d(work.data(), work.data(), rows, cols, 0), 0);
    ASSERT_EQ(fft_2d(work.data(), work.data(), rows, cols, 1), 0);
    for (std::size_t k = 0; k < in.size(); ++k) ASSERT_NEAR(work[k], in[k], 1e-13) << k;
}

TEST(Fft, InPlaceAndCopyingAgreeAndTheSourceIsKept) {
    const std::vector<double> in = pseudo_random_grid(8, 16);
    std::vector<double> source = in;
    std::vector<double> out = grid(8, 16);
    ASSERT_EQ(fft_2d(source.data(), out.data(), 8, 16, 0), 0);
    // The copying form must leave its source bitwise unchanged.
    EXPECT_EQ(source, in);
    ASSERT_EQ(fft_2d(source.data(), source.data(), 8, 16, 0), 0);
    // Exact equality: the in-place result must match the copying result bit for bit.
    EXPECT_EQ(source, out);
}

TEST(Fft, ASizeTransformsAlikeBeforeAndAfterTheStateIsReset) {
    // The plans kept for a size go with the rest of the program's state; the next transform of
    // that size plans afresh and gives the same values, in place and copying, both ways.
    const std::vector<double> in = pseudo_random_grid(32, 16);
    std::vector<std::vector<double>> before;
    for (int inverse : {0, 1}) {
        std::vector<double> out = grid(32, 16);
        ASSERT_EQ(fft_2d(in.data(), out.data(), 32, 16, inverse), 0);
        before.push_back(out);
    }
    // Discards the stored state, including plans kept for 32 x 16. The loop below therefore has to
    // plan again and must reproduce the earlier copying results exactly, this time in place.
    platform::reset_all_state();
    for (int inverse : {0, 1}) {
        std::vector<double> work = in;
        ASSERT_EQ(fft_2d(work.data(), work.data(), 32, 16, inverse), 0);
        // before[inverse] works as an index because the first loop pushed the forward result first
        // and the inverse result second.
        EXPECT_EQ(work, before[inverse]) << inverse;
    }
}

TEST(Fft, RealValuesGiveTheHalfOfTheComplexTransform) {
    // Real values transform to what fft_2d gives of them, the columns 0 to cols / 2; the
    // values are kept.
    for (const auto& [rows, cols] : {std::pair{8, 16}, std::pair{1, 8}, std::pair{16, 2}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << cols);
        std::vector<double> real = pseudo_random_grid(rows, cols);
        // Keeps the first rows * cols values of the interleaved stream as a plain real grid.
        real.resize(static_cast<std::size_t>(rows) * cols);
        const std::vector<double> kept = real;
        std::vector<double> complex = grid(rows, cols);
        // The same values placed as real parts with zero imaginary parts, so the direct complex
        // DFT gives the reference.
        for (std::size_t k = 0; k < real.size(); ++k) complex[2 * k] = real[k];
        const std::vector<double> expected = direct_dft(complex, rows, cols, +1.0);
        // Only columns 0 to cols / 2 are produced, e.g. 9 of 16; the remaining columns of a real
        // input's spectrum follow from these by conjugate symmetry.
        const int half = cols / 2 + 1;
        // Filled with 7.0 so that any entry left unwritten, or any write on a refused call, shows
        // up.
        std::vector<double> out(2 * static_cast<std::size_t>(rows) * half, 7.0);
        ASSERT_EQ(fft_2d_real(real.data(), out.data(), rows, cols), 0);
        EXPECT_EQ(real, kept);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < half; ++c) {
                const std::size_t at = 2 * (static_cast<std::size_t>(r) * half + c);
                const std::size_t from = 2 * (static_cast<std::size_t>(r) * cols + c);
                EXPECT_NEAR(out[at], expected[from], 1e-12) << r << "," << c;
                EXPECT_NEAR(out[at + 1], expected[from + 1], 1e-12) << r << "," << c;
            }
        }
    }
    std::vector<double> out(64, 7.0);
    const std::vector<double> in(32, 1.0);
    // A single column is refused even though 1 is a power of two; 3 rows and 6 columns are not
    // powers of two.
    for (const auto& [rows, cols] : {std::pair{4, 1}, std::pair{3, 8}, std::pair{4, 6}}) {
        EXPECT_EQ(fft_2d_real(in.data(), out.data(), rows, cols), kMsgBadFftSize);
    }
    for (double v : out) ASSERT_EQ(v, 7.0);
}

TEST(Fft, ABandOfRowsTransformsAsTheWholeGridWithZerosAbout) {
    // The rows first .. first + count - 1 alone, handed out by columns: every value the whole
    // grid's transform (zeros elsewhere) gives, to the last digit, every column once and in order.
    struct Case {
        int rows, cols, first, count;
    };
    // Cases include an empty band (count 0), the whole grid, only the last row, a one-row grid and
    // a one-column grid.
    for (const Case& c : {Case{16, 32, 5, 3}, Case{64, 64, 0, 64}, Case{32, 16, 31, 1},
                          Case{8, 8, 0, 0}, Case{1, 16, 0, 1}, Case{1, 16, 0, 0}, Case{16, 1, 4, 8},
                          Case{64, 128, 20, 24}, Case{4, 2, 1, 2}}) {
        SCOPED_TRACE(testing::Message()
                     << c.rows << " x " << c.cols << " rows " << c.first << " + " << c.count);
        const std::vector<double> values = pseudo_random_grid(c.rows, c.cols);
        std::vector<double> whole = grid(c.rows, c.cols);
        // Offsets are in doubles: rows first to first + count occupy 2 * cols doubles per row.
        const std::size_t from = 2 * static_cast<std::size_t>(c.first) * c.cols;
        const std::size_t to = from + 2 * static_cast<std::size_t>(c.count) * c.cols;
        std::copy(values.begin() + from, values.begin() + to, whole.begin() + from);
        // The band alone is what fft_2d_band receives; the reference grid holds the same rows with
        // zeros elsewhere.
        std::vector<double> band(whole.begin() + from, whole.begin() + to);
        ASSERT_EQ(fft_2d(whole.data(), whole.data(), c.rows, c.cols, 0), 0);
        std::vector<double> taken = grid(c.rows, c.cols);
        int next = 0;
        // Receives width finished columns starting at c0, stored column after column: row r of
        // column k is at 2 * (k * rows + r). Each one is copied back into row-major order.
        const auto take = [&](int c0, int width, const double* columns) {
            // Each call must start where the previous one ended and add at least one column
            // without passing cols, so no column is skipped, repeated or handed out of order.
            ASSERT_EQ(c0, next);
            ASSERT_GT(width, 0);
            ASSERT_LE(c0 + width, c.cols);
            next = c0 + width;
            for (int k = 0; k < width; ++k) {
                for (int r = 0; r < c.rows; ++r) {
                    const std::size_t at = 2 * (static_cast<std::size_t>(r) * c.cols + c0 + k);
                    taken[at] = columns[2 * (static_cast<std::size_t>(k) * c.rows + r)];
                    taken[at + 1] = columns[2 * (static_cast<std::size_t>(k) * c.rows + r) + 1];
                }
            }
        };
        ASSERT_EQ(fft_2d_band(band.data(), c.rows, c.cols, c.first, c.count, take), 0);
        // Even an empty band must hand out every column, which then holds all zeros.
        EXPECT_EQ(next, c.cols);
        // Exact equality: the band's columns must match the whole grid's transform to the last
        // bit.
        EXPECT_EQ(taken, whole);
    }
    // Rows beyond the grid, sizes fft_2d refuses and nothing to take: refused, nothing handed out.
    std::vector<double> band = pseudo_random_grid(4, 8);
    bool called = false;
    const FftColumnTake take = [&](int, int, const double*) { called = true; };
    struct Bad {
        int rows, cols, first, count;
    };
    // In order: the first row is negative; rows 6 to 9 run past 8 rows; the count is negative; the
    // first row is beyond the grid; the grid has 6 rows; the grid has 12 columns.
    for (const Bad& b : {Bad{8, 8, -1, 2}, Bad{8, 8, 6, 4}, Bad{8, 8, 0, -1}, Bad{8, 8, 9, 0},
                         Bad{6, 8, 0, 2}, Bad{8, 12, 0, 2}}) {
        EXPECT_EQ(fft_2d_band(band.data(), b.rows, b.cols, b.first, b.count, take), kMsgBadFftSize)
            << b.rows << " x " << b.cols << " rows " << b.first << " + " << b.count;
    }
    // A default-constructed take, with nothing to call, is refused even though the sizes are
    // valid.
    EXPECT_EQ(fft_2d_band(band.data(), 8, 8, 0, 4, FftColumnTake{}), kMsgBadFftSize);
    // No refused call may invoke take.
    EXPECT_FALSE(called);
}

TEST(Fft, SizesThatAreNotPowersOfTwoAreRefused) {
    const std::vector<double> in = pseudo_random_grid(16, 16);
    // Sizes of zero and negative sizes are refused, and so is 2^16 x 2^15, although each of its
    // sides is a power of two.
    for (const auto& [rows, cols] :
         {std::pair{3, 4}, std::pair{4, 12}, std::pair{0, 4}, std::pair{4, 0}, std::pair{-4, 4},
          std::pair{4, -8}, std::pair{1 << 16, 1 << 15}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << cols);
        std::vector<double> out(in.size(), 7.0);
        EXPECT_EQ(fft_2d(in.data(), out.data(), rows, cols, 0), kMsgBadFftSize);
        // A refused call leaves the output buffer exactly as it was.
        for (double v : out) ASSERT_EQ(v, 7.0);
    }
}

}  // namespace
