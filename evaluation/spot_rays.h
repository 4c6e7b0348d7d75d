// The spot diagram's rays: a regular grid of pupil points (a square lattice clipped to the unit
// circle, or polar rings in the lens's cone-aperture mode) traced from the current object point,
// and ensure_spot_diagram, the one entry that brings the store up to date before a consumer
// reads it.
#pragma once

#include <cstdint>

#include "tables/table_names.h"

// The lattice of the square grid for d aperture divisions, in lattice units (1/16200 of the
// pupil radius): half the step, the number of steps and the first coordinate.
struct SpotLattice {
    std::int32_t half_step;
    std::int32_t steps;
    std::int32_t start;
};
SpotLattice spot_lattice(double divisions);

// Whether only the half pupil x > 0 is traced: a lens symmetric about the y-z plane, the object
// point on the y axis, the square grid.
std::uint8_t spot_half_pupil();

// The grid a diagram is asked for: its divisions, whether only the half pupil is traced, whether
// every weighted wavelength is, and the reference wavelength (0-based).
struct SpotGrid {
    double divisions;
    bool half_pupil;
    bool polychromatic;
    int reference_wavelength;
};
// Why the grid cannot be traced, found before its first ray and before the store is touched:
// divisions no lattice holds or whose grid has no point in the pupil, or more points than the
// store holds. -9998 with the error text formatted, or 0.
int spot_grid_refusal(const SpotGrid& grid);
// Why a spot setting as it is about to be set (by its settings command's number: the divisions,
// width x or width y; any other is not checked) could make no diagram at any object point,
// checked alone, so that an old refused value of another does not block its own mend: divisions
// no lattice holds or whose full-pupil grid has no point in the pupil (the grid's own refusals),
// or an apodisation width below or at 0. -9998 with the error text formatted, or 0.
int spot_setting_value_refusal(int command, double value);

// Fills the store from the reference ray of the current object point. The caller has set the
// reference wavelength, the polychromatic, half-pupil and apodisation flags, the divisions and
// the apodisation factors, and emptied the ray counts. 0; -9998 with the error text formatted
// for a grid refused before tracing; or -2020, -2021 or -2734 for the caller to format.
int generate_spot_rays();
// How many diagrams have been generated in the run (putting a kept diagram back makes none).
std::int64_t spot_diagrams_made();

// The two apodisation factors for the widths gy, gx (pupil units of the object side) of the
// current lens, by how far away the object is: 0; -9998 with the error text formatted for a
// negative width, or factors whose product is 0 or not a number.
int spot_apodisation_factors(double gy, double gx, double& y_factor, double& x_factor);

// Brings the store up to date from the lens's spot settings: 0, a message number of setting the
// object point, or -9998 with the error text formatted. Sets flag 32 only after rays were
// stored; the statistics are computed with output switched to output_during_update.
int ensure_spot_diagram();

// Where ensure_spot_diagram reads the output switch during an update (the command-language
// variable output_during_update); null reads 0.
void set_spot_update_output_source(const std::uint8_t* source);
