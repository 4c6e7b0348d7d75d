// Pickups (a value of the current surface follows the same value of an earlier surface) and
// solves (the lens set-up computes a curvature or thickness from a paraxial condition).
#pragma once

#include "tables/table_names.h"

inline constexpr int kCmdPickup = kCmdPkL;
inline constexpr int kCmdAxialSlopeSolve = kCmdPuL;
inline constexpr int kCmdChiefSlopeSolve = kCmdPucL;
inline constexpr int kCmdAxialIncidenceSolve = kCmdPiL;
inline constexpr int kCmdChiefIncidenceSolve = kCmdPicL;
inline constexpr int kCmdAxialAplanaticSolve = kCmdAlL;
inline constexpr int kCmdChiefAplanaticSolve = kCmdAlcL;
inline constexpr int kCmdAxialHeightSolve = kCmdPyL;
inline constexpr int kCmdChiefHeightSolve = kCmdPycL;
inline constexpr int kCmdEdgeThicknessOne = kCmdEtsL;
inline constexpr int kCmdEdgeThickness = kCmdEtL;
inline constexpr int kCmdDropCurvatureSolve = kCmdCsdL;
inline constexpr int kCmdDropThicknessSolve = kCmdTsdL;

// Pickup types (the words of PK).
enum PickupType : int {
    kPickGlass = 0,
    kPickCurvature = 1,
    kPickCurvatureNegated = 2,
    kPickThickness = 3,
    kPickThicknessNegated = 4,
    kPickLength = 5,
    kPickLengthNegated = 6,
    kPickAperture = 7,
    kPickDecentre = 10,
    kPickDecentreNegated = 11,
    kPickDiffractive = 12,
};

// kSlotPickup: PK [surface] type s [s2] [offset]; a surface given takes the pickup, and the
// current surface stays.
int cmd_pickup();
// A pickup a block or a lens file put on a surface past the image surface as it stood: at END,
// one the lens has come to reach stays, one still past the image is refused with its line named
// and its surface given back as it was (typed, such a pickup is refused at its line). A block
// begun forgets those of a block before it.
void settle_pickups_ahead();
// The refusal of a pickup of that type typed on surface n past the image surface (0 when n lies
// in the lens, or outside the surface array, which is refused as such).
int refuse_pickup_past_image(int n, int type);
void forget_pickups_ahead();
// The pickup that the running command's arguments from `first` on give (type, source, second
// source, offset) at surface cur: the one reading of a PK line after its surface.
int pickup_from_arguments(int first, int cur);
// kSlotSurfaceSolves: the solves and the two drops.
int cmd_surface_solves();
