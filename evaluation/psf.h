// The diffraction point-spread function of the current field point: a square grid of rays
// through the pupil gives the complex pupil function (amplitude from the traced intensity and
// the Gaussian apodisation, phase from the optical path difference), a two-dimensional FFT
// turns it into the image amplitude, and the intensities of all wavelengths taking part are
// summed. Also the statistics of a PSF grid: centroid, encircled and ensquared energy.
//
// A PSF grid is n x n doubles as rows (row 0 the top, largest y; column 0 the left); the image
// centre is cell (n/2, n/2). Cells hold the intensity relative to the aberration-free peak of
// the same pupil amplitudes.
#pragma once

#include <vector>

#include "evaluation/psf_spectrum.h"
#include "tables/table_names.h"

// The FFT size for m pupil samples: m below 32 gives 16, below 64 gives 32, and so on by
// doubling up to 4096 below 8192; 8192 or more gives 64 (callers refuse such sizes first).
int fft_grid_size(int m);

// Fills grid (n rows) with the PSF of wavelength index wave, or of all weighted wavelengths,
// m pupil samples across the larger pupil extent of the reference wavelength. spacing gets the
// image distance between cells in lens units (angular for an afocal lens); scale 1. 0, -10,
// -2067, or -70 for an n that is no power of two.
int compute_psf(double** grid, double* spacing, double* scale, bool polychromatic, int wave, int n,
                int m);

// The traced pupil of wavelength wave on the reference sphere (or, afocal, at the image):
// centres of the y (second) and x (first) coordinates, radius, full extents. 0 or -2067.
int find_pupil_extents(int wave, double* centre_y, double* centre_x, double* radius,
                       double* extent_y, double* extent_x);

// The same with "APCK" and text output switched off for the search, both restored after.
int find_pupil_extents_quietly(int wave, double* centre_y, double* centre_x, double* radius,
                               double* extent_y, double* extent_x);

// The pupil function of wavelength wave: N1 columns by N2 rows of cell-centred samples, centred
// in the n x n complex work array (pairs, row after row; row 0 the top of the pupil), traced
// with the lens's apodisation; amplitude_sum gets the sum of the amplitudes.
void build_pupil_grid(double* work, double& amplitude_sum, int wave, int n, int N1, int N2);
// Multiplies cell (r, c) of the work array by (-1)^(r + c): the FFT's zero moves to (n/2, n/2).
void psf_centre_shift(double* work, int n);

// The window rule of the statistics: w outside 1..n-1 becomes n-1, an even w one less; the
// half-width h = w/2 is returned.
int psf_window_half(int n, int w);

// Intensity centroid over the window, in cells from the centre (x right, y up).
void psf_centroid(double* const* grid, double* x, double* y, int n, int window);

// A PSF grid as its statistics and sections read it: n x n cells, the window argument (see
// psf_window_half), the point (x0, y0) in cells from the centre they are taken about, and the
// image distance between cells (read by the sections and by the callers of the energy).
struct PsfGridView {
    double* const* cells = nullptr;
    int n = 0;
    int window = 0;
    double x0 = 0.0;
    double y0 = 0.0;
    double spacing = 0.0;
    // The window's half side in cells, for a grid finer than the window's own cells (PsfImage):
    // its outermost cells then lie partly outside. 0: the window rule's h + 0.5.
    double half_side = 0.0;
    // The band-limited image the samples fix, when the caller has read it: an empty one when
    // the samples do not fix it; null when it is still to be read from the samples.
    const PsfSpectrum* spectrum = nullptr;
};

// The window's half side of a view in its cells.
double psf_view_half_side(const PsfGridView& view);

// The light of a PSF grid inside circles (encircled) or squares (ensquared) about the grid's
// point over the window, relative to the window's light: the integral of the band-limited image
// the samples fix (psf_energy.cpp), never falling as the size grows and 1 once the window is
// held. Built once, read at any size or energy: the listings and the plots read the same curve.
// Sizes are in cells of the grid: the radius of a circle, the full width of a square.
class PsfEnergyProfile {
public:
    // 0 or -10.
    int build(const PsfGridView& grid, bool square);
    // The energy inside a circle of radius `size` (a square of full width `size`).
    double energy_at(double size) const;
    // The least size holding `energy`; 0 for an energy beyond the whole (a rounding error past
    // it still asks for all of it).
    double size_at(double energy) const;
    // The size that holds the whole window from the point: its farthest corner (a circle), or
    // its farthest side (a square).
    double whole_size() const { return reach_ * abscissa_scale_; }

private:
    // Sizes (radius or half-width, in cells) with the energy inside them; the first `exact_`
    // carry the curve's slope as well, and between two of them the curve is the cubic through
    // both values and slopes; elsewhere the straight line.
    std::vector<double> size_, energy_, slope_;
    int exact_ = 0;
    double reach_ = 0.0;
    double abscissa_scale_ = 1.0;
    double value_in(int k, double s) const;
    double size_in(int k, double e) const;
    void add(double size, double energy, double slope);
    // The exact curve of the image's components, out to where it stays exact.
    void exact_curve(const PsfSpectrum& spectrum, bool square, double H, double x0, double y0);
    // The rings beyond it, out to the size that holds the window, by the cell rule (on the
    // image read finer where the components give it); whole, when not negative, the window's
    // light they share out the rest of.
    void outer_rings(const PsfGridView& view, const PsfSpectrum* spectrum, bool square, double H,
                     double x0, double y0, double whole);
};

// Encircled (psf_width_stats) or ensquared (psf_energy_stats) energy of the grid's profile.
// Mode 0: count values of energy at sizes i * step (radius, or full width); mode 1: count sizes
// at energies i * step. 0 or -10.
int psf_width_stats(const PsfGridView& grid, double* values, double step, int count, int mode);
int psf_energy_stats(const PsfGridView& grid, double* values, double step, int count, int mode);

// A point-spread image: compute_psf's grid of n cells or, when the m pupil samples are more than
// half of n, the same image on a grid of 2n cells instead. The image's finest detail is then
// less than two cells of n, so those samples would not fix it between them (the image aliases);
// on the grid of 2n they do, and every other cell of it is a cell of the n grid, which is taken
// from it when asked for. The band-limited image those samples fix is read once, and the energy,
// the moments, the peak and its widths and the sections are all read from it. One transform
// makes it (one per wavelength), in one block that also holds the image of one wavelength.
class PsfImage {
public:
    PsfImage() = default;
    ~PsfImage();
    PsfImage(const PsfImage&) = delete;
    PsfImage& operator=(const PsfImage&) = delete;
    // 0, -10, compute_psf's failures, or kMsgPsfEnergySampling when the grid of 2n would pass
    // the largest grid.
    int compute(bool polychromatic, int wave, int n, int m);
    // The image's samples on the grid of n cells; null when that grid is the finer grid's every
    // other sample and there is no memory to hold them.
    double* const* rows() const;
    int n() const { return n_; }
    double spacing() const { return spacing_; }
    // The image as read for the window: the finer grid when there is one, in its own cells and
    // spacing, over the window's cells of the n grid (their outermost ones end halfway through
    // cells of the finer grid); the image's components; and the centroid of the window's light,
    // (x0, y0) in those cells, about which the energy and the sections are taken.
    PsfGridView view(int window) const;
    // The centroid of the window, in cells of the n grid.
    void centroid(int window, double* x, double* y) const;
    // The image's highest value inside the window (psf_peak.h), or its highest sample there when
    // the samples do not fix it: the peak the listings give.
    double peak_value(int window) const;

private:
    void release();
    int n_ = 0;
    // The grid the image is computed on: n cells, or 2n for the finer one.
    int g_ = 0;
    double spacing_ = 0.0;
    // The transform's block: with one wavelength the image lies over its front half.
    double* block_ = nullptr;
    // The image's samples on the grid of g_ cells.
    double** image_ = nullptr;
    // Its samples on the grid of n cells: image_ itself, or taken from it when first asked for.
    mutable double** rows_ = nullptr;
    PsfSpectrum spectrum_;
};

// The centroid of a view's window in its cells: the light of the band-limited image when the
// view has it (or its samples fix it), else the samples' own.
void psf_view_centroid(const PsfGridView& view, double* x, double* y);
