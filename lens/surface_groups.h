// Surface groups, the variable questions about surfaces, and the special-data blocks that the
// setters do not make: decentre records, spline profiles and surface meshes.
#pragma once

#include "tables/table_names.h"

struct SurfaceRecord;

// First surface of the group holding n; 0 when n is not grouped.
int group_start_surface(int n);
// Last surface of that group (the last inner surface of an unfinished one); 0 when not grouped.
int group_end_surface(int n);
// The surface a walk through the lens goes on to after j: the group's end from the first
// surface of a non-sequential group, else the forward skip link of j + 1, else j + 1.
int next_walk_surface(int j);
// Dissolves the group holding n; group-fixed kinds become their free forms.
void ungroup_surfaces(int n);
// The last surface of n's group, found past the image surface too, where the surfaces of a lens
// cut short (IMS) keep their places; 0 when n is not grouped.
int group_last_held_surface(int n);
// A group that the image surface lies inside (before its last surface) runs on past the lens
// and cannot be written: it is dissolved whole, with its surfaces past the image. Whether there
// was one, and its first and last surfaces.
bool ungroup_past_image(int* first, int* last);
// Whether surface n can be the image surface as far as groups go: it belongs to none, or is a
// group's last surface (the group then ends on the image, as a lens file may hold it). IMS, END n
// and the command language's image surface all ask it.
bool image_may_lie_on(int n);
// The image surface END n gives a lens entered up to its image surface `image`, whose surface s
// is surface s + offset of the lens in hand (a lens file being inserted lies there at an offset):
// n at or past the image, or where image_may_lie_on takes it, else the first surface from n on
// that belongs to no group (the image as it stands when every one does: a group then ends on
// it), so that no END ends a lens inside a group. With say, an image moved on past a group, or
// kept on one, is said, under the word that named n. Typed, in a block, opened and inserted
// alike; IMS and the command language's image surface take the same image as END n.
int image_surface_ended_at(int n, int image, int offset, bool say, const char* word = "END");
// A module (LMO) still being built.
bool group_being_built();
// A module still being built at END ends there, as LME would end it, at the current surface.
// One that reached the image surface takes it in, and the image surface moves one further, as
// NXT would move it; on a lens that holds no more surfaces it ends on the surface before. A
// module left holding its first surface alone is none. Each is said: the lens then differs from
// the lines that gave it. The lens's surface s is surface s + offset of the lens in hand (a file
// being inserted), `image` its image surface; the image surface END leaves is returned. A block
// typed, a file opened and one inserted all end their modules here.
int end_open_module(int image, int offset);
// Binds surfaces a..b (a < b) into an element, or an element group when air lies inside;
// groups touching the range are dissolved first. While a lens is being entered and the current
// surface lies in the range, the range becomes the group being built. 0, -821 for a single
// surface, -824 for a range that reaches the image surface.
int make_group(int a, int b);
// Why make_group refuses a..b, or 0; it changes nothing.
int group_range_refusal(int a, int b);
// Inside a non-sequential group the start surface's spacing moves to the last member's decentre.
// 0, or -353.
int fold_group_thickness();

bool find_curvature_variable(int n, int* index);
bool find_thickness_variable(int n, int* index);
bool find_glass_variable(int n, int* index);

// 0, or -353 when the record cannot be had.
int ensure_decentre_record(int n);
// Frees a decentre that carries nothing. With update, runs the lens set-up afterwards: 0, or
// -9998 with its message set.
int drop_empty_decentre(int n, bool update);
// 0, or -9998 after message -838 or -885.
int check_decentre_pickups(bool refuse);

// The most points a spline profile has (it holds one entry more). The command language reaches
// a point by a 16-bit second index, so every point a profile holds is one it can read and set;
// and the set-up and the trace, which search the points for every ray, stay quick.
inline constexpr int kMaxSplinePoints = 32766;
// 0 for a number of points a profile can have (a whole number from 0 to kMaxSplinePoints);
// otherwise the message that refuses it, naming the value as given.
int refuse_spline_points(double points);
// 0 or -10; on failure the surface has no spline record.
int alloc_spline_record(int n, int points);
// 0 or -10; on failure the record stays as it was.
int resize_spline_record(int n, int points);
void free_surface_mesh(SurfaceRecord& record);

// The lens set-up as drop_empty_decentre runs it (installed by the set-up code): 0 or a message
// number, with the failing surface in the lens data.
using LensSetupRunner = int (*)(int mode);
void set_lens_setup_runner(LensSetupRunner runner);
// Runs the set-up app/ installed (0 without one).
int run_lens_setup_hook(int mode);
