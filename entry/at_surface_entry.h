// Lens-entry commands run at a named surface from the top level: the surface becomes current,
// the entry command of the same name runs there inside the lens context, and the lens is set
// up afterwards. Also the commands that make a surface current for the stock-lens catalogue.
#pragma once

#include <string>

#include "runtime/arg_cells.h"
#include "tables/table_names.h"

inline constexpr int kCmdGlassAtSurface = kCmdGla;
inline constexpr int kCmdStockLensHere = kCmdStockLens;

// Runs text at surface n under the lens context: 0, the command's own failure, or -9998 when
// the lens set-up after it failed.
int run_command_at_surface(int n, const std::string& text);

// An at-surface command begun outside any lens entry is running: the lens it enters is the
// lens as it stands, which grows no further.
bool at_surface_outside_entry();

// Opens the parts list of the current stock-lens catalogue at the current surface: 0 or a
// message number. Installed by whoever owns the catalogues; without it -277.
using CatalogPartsOpener = int (*)();
void set_catalog_parts_opener(CatalogPartsOpener opener);

// The refusal of a surface past the lens at the question of an at-surface command's surface,
// which is then asked again (an AnswerCheck).
int at_surface_answer_refusal(const ArgCell& answer, const void* context);

int cmd_at_surface();            // kSlotAtSurface
int cmd_at_surface_first_arg();  // kSlotAtSurfaceFirstArg
int cmd_glass_at_surface();      // kSlotGlassAtSurface
int cmd_at_surface_values();     // kSlotAtSurfaceValues
int cmd_pickup_at_surface();     // kSlotPickupAtSurface
int cmd_current_surface();       // kSlotCurrentSurface
