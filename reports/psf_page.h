// The point-spread-function report page: the FFT point-spread function of the axis, the 0.7
// field and the full field in perspective, and a section through each one's centroid overlaid
// in one plot.
#pragma once

#include <vector>

// report_psf [samples grid-argument window normalisation value unused patch]: all seven or
// none. Samples below 16 take 64 and set the FFT grid; the pupil samples default to half the
// grid; the window (odd, inside the grid) to the grid less one; normalisation 0 to 1 (the
// peak of the same pupil without aberrations), 1 to each field's own peak (the image's highest
// point inside the window, as psf_encircled lists it), 2 to the value; a patch size, when given,
// is the plot width.
int cmd_report_psf_page();

// What the last page drew of its sections, field by field (axis, 0.7 field, full field, as far
// as it got): the values along each across its 41 central cells, ten points a cell (or the
// cells themselves for an image its samples do not fix), the normalisation they were drawn
// over, and the spacing of the cells. For the tests.
struct PsfPageState {
    int fields = 0;
    std::vector<double> sections[3];
    double normalisation[3] = {0.0, 0.0, 0.0};
    double spacing = 0.0;
};
PsfPageState& psf_page_state();
