// Setters of surface data that keep a surface's kind bytes, pickup sources, values and
// special-data records consistent. None runs the lens set-up.
//
// Every way a value comes in (a typed keyword, a lens file, a sheet cell, a foreign file) stores
// it through these setters, which hold it to the ranges a lens keeps (lens/lens_value_ranges.h):
// a value beyond them is refused, 0 or -9998 with the message naming it, and nothing of the
// call is stored. A value the call does not store (the curvature given with a solve) is not
// looked at. The object surface takes no pickup and no solve, as the commands refuse them there.
#pragma once

#include <cstdint>
#include <vector>

int set_curvature_data(int n, std::uint8_t kind, std::int16_t source, double solve_value,
                       double curvature);
int set_thickness_data(int n, std::uint8_t kind, std::int16_t source1, std::int16_t source2,
                       double value1, double value2, double thickness);
int set_conic_constant(int n, double conic);
// The thermal expansion of the medium behind surface n. A surface that picks up its glass takes
// the source's expansion with it at every set-up, so a value of its own is refused rather than
// kept until the next set-up and lost in its file.
int set_medium_tce(int n, double tce);
// The refusal of set_medium_tce alone (0 when surface n may have an expansion of its own).
int refuse_own_tce(int n);
int set_aperture_data(int n, std::uint8_t kind, std::int16_t source, double radius);

// The lens-level values whose use narrows what a lens holds, each with the mode that reads it:
// 0, or -9998 with the message naming the value and its range (the lens keeps what it had).
// The beam radius gives the aperture (the numerical aperture no longer does).
int set_entrance_beam_radius(double radius);
// The numerical aperture in an object space of that index gives the aperture.
int set_object_numerical_aperture(double aperture, double object_index);
// The index a numerical aperture is held to: the object space's at the first wavelength; while
// a lens is entered (its object space not known yet) none but its own, as a file writes it.
double numerical_aperture_index_limit();
// The object height gives the field.
int set_object_height(double height);
// The field angle in degrees gives the field; one below what a lens file reads is on axis
// (*on_axis true, when given), held as the least field angle.
int set_field_angle_degrees(double degrees, bool* on_axis);

// Where set_surface_medium takes the per-wavelength values of a model glass from: the argument
// cells of the running command and the parameter prompts, installed by the command dispatch.
struct MediumEntrySource {
    // Cell c of the running command: 0 absent, 1 a double (value set), 2 given but not a double.
    int (*argument)(int cell, double* value);
    // Prompts for parameter param: 0 with the value, or a negative result.
    int (*prompt)(int param, double* value);
};
// Installs the source; null takes it away (no arguments, every prompt cancelled).
void set_medium_entry_source(const MediumEntrySource* source);

// A medium kind that is a glass (catalogue or model glass, a group's glass), as against air,
// a mirror or a pickup.
bool is_glass_medium(int kind);

// 0, -9998 after a message, -353 when the model-glass arrays cannot be had, or the result of a
// failed prompt; a refusal changes nothing.
int set_surface_medium(int n, int kind, const char* name, std::int16_t source);

// The question of a model glass's index, where its line leaves the index out.
inline constexpr int kPromptModelIndex = 759;

struct GlassData;
// Binds a model glass given by index and Abbe number to the lens's wavelengths as its GLA MOD
// line binds it at that many wavelengths: the index at the first, the Abbe number at the
// second, the third derived at the set-up. A glass entered when the lens had fewer wavelengths
// takes its Abbe number to the second once there is one. A glass without its index and Abbe
// number kept keeps its values, its wavelengths moved to the lens's.
void bind_index_abbe_glass(GlassData& glass);

// A model glass is one glass for every surface that names it: entered under a name another
// surface's model glass has, it must be that glass (given the same way, with the indices it has
// where values are given; the surface then takes it as it is), else it is refused with -3932.
// For values of surface n's model glass from lens wavelength slot first on (a GLAn line): another
// surface that names the glass, or -1; agrees tells whether the values are the glass's.
int model_glass_shared(int n, int first, const std::vector<double>& values, bool* agrees);

// Surface n's medium becomes a model glass (kind 0) of its own, defined at the lens wavelengths
// by the indices the surface has now, so that its indices can be changed one by one without
// touching any other surface. A model glass that no other surface names is kept under its name;
// otherwise the glass is named GLASS<n> (or the first free name after it). The expansion
// coefficient stays. 0, -9998 after message -552 (the glass is an optimisation variable) or
// -497, or -353 when the arrays cannot be had.
int make_model_glass_own(int n);

// 0, the refusal of the value, or the failure to make the record.
int set_polynomial_asphere_term(int n, int order, double value);
// 0, -10 (a resize failed; the old record stays), or -9998 after message -353.
int alloc_asphere_record(int n, int kind, int order);
int alloc_diffractive_record(int n, int kind, int order);

// A second curvature in the x-z section: a curvature pickup is dropped first; the toric flag is
// set, except on a biconic asphere, whose record carries the second curvature itself. 0 or the
// refusal of the value.
int set_toric_curvature(int n, double x_curvature);
// The surface loses its x-curvature, x-conic and toric flag (and a curvature pickup).
void remove_toric(int n);
