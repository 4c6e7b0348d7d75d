// The ranges of the lens values whose use narrows what a lens holds (0, or a size from
// kLensValueMin to kLensValueMax): one check per value, met by every way a value comes in (a
// typed keyword, a lens block or file, a lens item of the command language, a sheet cell), so
// that what the lens lists is what its file gives back.
#pragma once

// A radius below this size is a plane to the set-up and the writer: such a radius, or a
// curvature beyond its inverse, would list and save as a flat surface.
inline constexpr double kLeastRadiusHeld = 1e-40;
inline constexpr double kGreatestCurvatureHeld = 1e40;
// The axial ray starts at the beam radius; at and below this size it has no height at the stop.
inline constexpr double kLeastBeamRadius = 1e-39;
// An object height below this size gives no chief ray.
inline constexpr double kLeastObjectHeight = 1e-40;
// The coldest lens, in degrees Celsius: a hundredth of a degree above absolute zero (-273.15).
// The air's index divides by 1 + 0.003661 T, which vanishes 0.0006 degrees above absolute zero.
inline constexpr double kLeastTemperature = -273.14;
// The set-up takes an object nearer than 1e-20 at that distance: a smaller numerical aperture
// starts the axial ray below the least beam radius, and it has no height at the stop.
inline constexpr double kLeastNumericalAperture = 1e-19;

// Each returns 0 for a value the lens holds, else -9998 with the message naming the value and
// its range in the error buffer.
int refuse_curvature(double curvature);
int refuse_radius(double radius);
int refuse_beam_radius(double radius);
int refuse_object_height(double height);
// A numerical aperture in an object space of that index (its sign is the set-up's to drop).
int refuse_numerical_aperture(double aperture, double object_index);
// A lens temperature in degrees Celsius: from kLeastTemperature up (TEM's lower bound in the
// definitions).
int refuse_temperature(double celsius);
// A field angle in degrees: under 90 in size, since a chief ray at 90 degrees or more meets no
// lens (0 is taken, and held as the least angle a chief ray needs).
int refuse_field_angle(double degrees);
// An air pressure in atmospheres: 0 or more.
int refuse_pressure(double atmospheres);
// A wavelength in micrometres: above 0 and at most kMaxDefaultWavelength, the range the default
// wavelengths of the settings are taken in. Out of it, whatever way it came in, the wavelength
// is refused with the range, and its entry (from 1) takes `kept`, said with whose it is.
bool wavelength_in_range(double micrometres);
int refuse_wavelength(double micrometres, int entry, double kept, const char* whose);

// The stop and the reference surface lie before the image surface, but in a lens of no surface
// before its image, whose surface 1 is both: the least image surface that leaves `surface` before
// it, and the last surface that lies before `image` so.
int least_image_after(int surface);
int last_surface_before_image(int image);

// Whether `stop` lies inside a lens whose image surface is `image`: before it, or on it when
// the lens has no surface before its image. AST and IMS typed, and a block's END, all ask it.
bool stop_fits_image(int stop, int image);
// Whether the reference surface lies inside a lens whose image surface is `image`, as the stop
// must: rays are aimed at it, and on the image surface every ray would be aimed at the image
// point it is to find. IMS, RFS, END n and the surface sheet all ask it.
bool reference_fits_image(int reference, int image);

// The image surface n leaves the stop inside the lens (0), or -9998 with the message. Typed, in
// a lens block and in a lens file alike: a block may name its stop before the surfaces it lies
// on, but no line makes the image surface one the stop, as it stands, lies on or past.
int refuse_image_before_stop(int n);

// The surfaces a lens names that its image surface must leave inside it, and the image and
// current surfaces it has reached: of the lens in hand, or of a lens file being inserted, whose
// own stop and reference the lens inserted into does not take.
struct NamedSurfaces {
    int stop = 1;
    int reference = 1;
    int global = 1;
    int image = 2;
    int current = 0;
};
NamedSurfaces lens_named_surfaces();

// The image surface n leaves the stop and the reference surface before it, and the global
// coordinate surface on it or before it, of those that lie in the lens (0), or -9998 with the
// message: IMS and END n ask it typed, in a lens block and in a lens file alike, before anything
// changes. A surface a block or a file named past the image surface is left for its END to weigh.
int refuse_image_cutting(int n, const NamedSurfaces& lens);
int refuse_image_cutting_lens(int n);
// Why END n cannot end the lens: an image surface outside the surface array, or the image it
// gives (image_surface_ended_at, the lens's surface s lying at s + offset) one that IMS refuses.
// A block typed, a lens file opened and one inserted all ask it.
int refuse_end_image(int n, const NamedSurfaces& lens, int offset);

// The image surface END n names lies in the surface array, 1 to the surface limit (0), or -9998
// with the message: END typed or in a lens block, and the END line of a lens file opened or
// inserted, alike.
int refuse_image_surface_number(int n);

// The lens ending at surface n, or inside a group where END n ends it (image_surface_ended_at):
// the stop and the reference surface lie before it (or are surface 1), the global coordinate
// surface and the variables on it or before it, and no group runs on past it, so that the lens
// file that ends there gives them back.
int refuse_image_surface(int n);

// The curvature of a radius the lens holds (0 for a flat one).
double curvature_of_held_radius(double radius);

// A field angle in degrees as the lens holds it, in radians: a size below what a lens file reads
// is a field on axis, held as the least field angle its chief ray needs. on_axis tells so.
double field_angle_held(double degrees, bool* on_axis);
