// Two-dimensional complex FFT of power-of-two sizes.
#pragma once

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

// The forward transform (fft_2d's, kernel exp(+2 pi i jk / N), unscaled) of rows x cols real
// values, row after row, into destination: columns 0 to cols / 2 of each row of the result, as
// rows x (cols / 2 + 1) complex pairs; value (r, c) of the other columns is the conjugate of
// value ((rows - r) % rows, cols - c). The source is kept, and must not overlap the destination.
// 0, -70 for sizes as fft_2d refuses them or cols below 2, or -10 when no plan can be made.
int fft_2d_real(const double* source, double* destination, int rows, int cols);
