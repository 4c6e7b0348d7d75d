// Two-dimensional complex FFT of power-of-two sizes.
#pragma once

#include <functional>

#include "tables/table_names.h"

// Largest number of complex values one transform takes.
constexpr long long kMaxFftValues = 1LL << 30;

// Transforms rows x cols complex values (pairs of doubles, real then imaginary, row after
// row) from source into destination; source may equal destination to transform in place.
// Inverse flag 0: kernel exp(+2 pi i jk / N), unscaled. Otherwise kernel exp(-2 pi i jk / N)
// and every value divided by rows x cols, so the inverse undoes the forward transform.
// Returns 0, or -70 with the destination untouched when rows or cols is not a power of two
// or the grid is larger than kMaxFftValues; -10 when there is no memory for the transform (the
// destination then holds no transform of the source).
int fft_2d(const double* source, double* destination, int rows, int cols, int inverse);

// Receives the transforms of columns c0 .. c0 + width - 1 of a grid of `rows` rows, column after
// column, each as rows complex pairs.
using FftColumnTake = std::function<void(int c0, int width, const double* columns)>;

// fft_2d's forward transform of a rows x cols grid of which only rows first .. first + count - 1
// may hold other than zeros, without the grid: those rows lie in `band` (count rows of cols
// values, row after row; transformed there along the rows), and the result is handed to `take`
// a few columns at a time, every column once, in order. A block of pupil samples in a large grid
// costs the transforms of its own rows rather than of every row, and the whole transform is never
// stored. Every value is fft_2d's of that grid, but a zero may carry the other sign. 0; -70 for
// sizes fft_2d refuses, rows beyond the grid or no take; -10 without memory.
int fft_2d_band(double* band, int rows, int cols, int first, int count, const FftColumnTake& take);

// The forward transform (fft_2d's, kernel exp(+2 pi i jk / N), unscaled) of rows x cols real
// values, row after row, into destination: columns 0 to cols / 2 of each row of the result, as
// rows x (cols / 2 + 1) complex pairs; value (r, c) of the other columns is the conjugate of
// value ((rows - r) % rows, cols - c). The source is kept, and must not overlap the destination.
// 0, -70 for sizes as fft_2d refuses them or cols below 2, or -10 when no plan can be made.
int fft_2d_real(const double* source, double* destination, int rows, int cols);
