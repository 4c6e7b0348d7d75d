// The highest point of the band-limited image a point-spread grid's samples fix.
//
// The image can have several tops of nearly one height (an aberrated image's lobes), and the
// highest sample need not lie on the highest of them: a sample a cell from a narrow top reads
// far below it while another top's sample stands near its own. So the image is read on a lattice
// close enough that no top can hide between its points (at most a quarter of the image's finest
// period apart), and every top of the lattice that could stand highest is climbed on the image
// itself. The same pupil samples on any grid that holds them give the same image, and so the
// same point.
#pragma once

struct PsfGridView;
class PsfSpectrum;

// A point of the image: its place in cells of the grid it was read on (x to the right, y
// upwards, from the grid's centre) and the image's value there.
struct ImagePoint {
    double x = 0.0;
    double y = 0.0;
    double value = 0.0;
};

// The highest point of the image `s` (read from the view's samples) inside the view's window
// |x|, |y| <= its half side. Of two tops of one height (a symmetric image's pair) the upper one,
// then the left one. 0, or kMsgOutOfMemory.
int psf_image_peak(const PsfSpectrum& s, const PsfGridView& view, ImagePoint& peak);
