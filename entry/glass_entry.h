// Glasses of the current surface entered by name: catalogue glasses, model glasses given by their
// indices or by index and Abbe number, air and mirrors; and the replacement of a model glass by
// the catalogue glass that comes closest to it.
#pragma once

#include <string>

#include "lens/glass_lookup.h"
#include "tables/table_names.h"

inline constexpr int kCmdGlass = kCmdGlaL;
inline constexpr int kCmdGlassFixed = kCmdGlfL;
inline constexpr int kCmdGlassIndicesFrom = kCmdGla_L;  // GLAn: a model glass's indices from n on
inline constexpr int kCmdNearestGlass = kCmdNearestGlassL;

inline constexpr int kParamGlassCatalog = 231;      // 0..7 one catalogue, 8 all of them
inline constexpr int kParamOneGlassCatalog = 1328;  // 0..7, nothing offered
inline constexpr int kAllCatalogs = 8;

// A name the glass command reads as another medium than a model glass (air, a mirror, FIX),
// whatever values follow it: no model glass can be written under it.
bool names_other_medium(const std::string& name);

// Whether a medium kind is one of the model glasses (0, 3, 6, 7).
bool is_model_glass_kind(int kind);

// The catalogue glass nearest to the model glass of surface n, by the index at the first lens
// wavelength and, with three wavelengths or more, the dispersion (n1 - 1) / (n2 - n3). Searches
// catalogue `catalog` alone, or all of them when `all` is set; of equal distances the first
// found (lower catalogue, earlier in it) wins. The name (blank-padded to 10), or empty when no
// glass was found.
std::string nearest_catalogue_glass(int n, bool all, int catalog);

// Replaces the model glass of surface n by the nearest catalogue glass after asking; catalog < 0
// asks for the catalogue first (8: all). 0, or -9998 with the reason in the error buffer, or a
// cancelled prompt's result.
int fix_model_glass(int n, int catalog);

// No medium follows the image surface. Unless a lens is being entered (a block, a file, an
// import) a glass for it is refused: 0, or -9998 after -3930 when surface n is the image
// surface. A lens entered may still grow beyond it, and END takes off what glass its image
// surface is left with (take_glass_off_image).
int refuse_glass_on_image(int n);
// The image surface's glass, if any, gives way to air, with -3931 in a message box. True when
// there was one.
bool take_glass_off_image();
// The medium of the surface IMS or END has just made the image surface: a glass it held before
// stays (its lens file writes air there, and the lens grown again is the lens it was); a glass
// entered on it while the lens was entered, and a glass picked up, give way as
// take_glass_off_image says, the pickup because no image surface reads one back from the file.
// True when one gave way.
bool settle_image_medium(bool glass_held_before);
// A glass or a mirror: what the image surface keeps only when it held it before a block.
bool image_takes_no_medium(int kind);

// kSlotGlassCommands: GLA, GLF and GLAn.
int cmd_glass_commands();
// kSlotNearestGlass: the nearest glass of a catalogue in place of the model glass.
int cmd_nearest_glass();
