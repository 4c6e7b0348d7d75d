// The band-limited image a point-spread grid's samples fix.
//
// The pupil's m samples give an image whose spectrum ends at m cycles across the grid; with m at
// most half the grid no frequency reaches the grid's own limit, and the samples fix the image
// between them as well: a finite sum of the grid's Fourier components. Read from that sum, the
// peak, the widths, the sections and the moments are those of the image itself, at any point,
// rather than of whatever curve a few samples a cell apart suggest (two cells hold most of the
// light of a perfect image on the default grid). The energy integrates the same sum.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

// One section of the image: f(t) = sum of c_k exp(2 pi i k t / n) over |k| <= band, t in cells.
// The image is real, so c_-k is the conjugate of c_k and only k >= 0 are kept.
class SpectrumLine {
public:
    using Complex = std::complex<double>;
    SpectrumLine() = default;
    SpectrumLine(int n, std::vector<Complex> c) : n_(n), c_(std::move(c)) {}
    double value(double t) const;
    // The value and its first and second derivatives in t.
    void derivatives(double t, double& value, double& first, double& second) const;
    // The integral from a to b.
    double integral(double a, double b) const;
    int band() const { return static_cast<int>(c_.size()) - 1; }

private:
    int n_ = 1;
    std::vector<Complex> c_;
};

// Moments of the light inside the window square |x|, |y| <= H (cells from the grid's centre):
// index 0 along x, 1 along y; the central ones about the centroid.
struct SpectrumMoments {
    double total = 0.0;
    double centroid[2] = {0.0, 0.0};
    double mean_abs[2] = {0.0, 0.0};
    double variance[2] = {0.0, 0.0};
    double third[2] = {0.0, 0.0};
    double fourth[2] = {0.0, 0.0};
};

// The image as its Fourier components about the grid's centre, x to the right and y upwards in
// cells: I(x, y) = sum of a(fx, fy) exp(2 pi i (fx x + fy y) / n) over |fx|, |fy| <= band.
class PsfSpectrum {
public:
    using Complex = std::complex<double>;
    // Reads the components of the n x n grid's samples (row 0 the top). 0; 1 when the image
    // aliases (light at half the sampling frequency: the samples do not fix it between them)
    // or holds no light, and the spectrum stays empty; kMsgOutOfMemory without memory.
    //
    // With a stride, from every stride-th sample of every stride-th row only (cell (0, 0) and
    // the centre among them): an image whose components end well inside the grid is fixed by
    // those too, and its components are the same, for a fraction of the work. The components
    // are those of the image on the whole grid, its cells and period. A scratch block of
    // `scratch_size` doubles, when given and large enough, spares the transform's own
    // (2 (n / stride)^2 + 2 n / stride doubles are always enough; n^2 + 2 n, with a stride of 1
    // over rows that follow one another in one block).
    int read(double* const* cells, int n, int stride = 1, double* scratch = nullptr,
             std::size_t scratch_size = 0);
    bool empty() const { return n_ == 0; }
    int n() const { return n_; }
    int band() const { return band_; }
    int side() const { return 2 * band_ + 1; }
    Complex at(int fx, int fy) const {
        if (fy <= 0) return row_of(fy)[fx + band_];
        if (fx == 0) return zero_column_[static_cast<std::size_t>(fy - 1)];
        return std::conj(row_of(-fy)[band_ - fx]);
    }

    double value(double x, double y) const;
    // The value with its gradient (d/dx, d/dy) and second derivatives (xx, yy, xy).
    void curvature(double x, double y, double& value, double gradient[2], double second[3]) const;
    // The image along the row at height y (a function of x), or along the column at x (a
    // function of y).
    SpectrumLine row(double y) const;
    SpectrumLine column(double x) const;
    // The image integrated across the window's width |x| <= H, as a function of y (across
    // x), or across its height |y| <= H as a function of x.
    SpectrumLine across_x(double H) const;
    SpectrumLine across_y(double H) const;
    // The moments of the window |x|, |y| <= H. The last window's are kept: a listing asks for
    // the centroid and then for all of them.
    SpectrumMoments moments(double H) const;

private:
    // The components of frequency fy along y, fx = -band..band; fy up to 0 only (those above
    // are the conjugates of those below).
    const Complex* row_of(int fy) const {
        return reinterpret_cast<const Complex*>(a_.get()) +
               static_cast<std::size_t>(fy + band_) * side();
    }
    int n_ = 0;
    int band_ = 0;
    // The components as pairs of doubles, row after row up to the zero frequency along y: each
    // one is written once when they are read, so the block is taken without clearing it first.
    std::unique_ptr<double[]> a_;
    // The components at fx = 0 above the zero frequency along y.
    std::vector<Complex> zero_column_;
    // The window of the moments kept (none while negative) and its moments.
    mutable double moments_window_ = -1.0;
    mutable SpectrumMoments moments_;
    SpectrumMoments reckon_moments(double H) const;
};
