// The per-lens records the lens file carries beside the surfaces: the optimisation parameters
// and the spot-diagram settings. Each command sets one field, or with DEF restores its default.
#pragma once

#include "tables/table_names.h"

inline constexpr int kCmdDamping = kCmdOpdfL;
inline constexpr int kCmdDerivativeIncrement = kCmdOpdiL;
inline constexpr int kCmdAutomaticIncrements = kCmdOpviL;
inline constexpr int kCmdOperandCommand = kCmdOpoc;
inline constexpr int kCmdApertureDivisions = kCmdSdadL;
inline constexpr int kCmdMtfPathLimit = kCmdSdmsL;
inline constexpr int kCmdThroughFocusFrequency = kCmdSdtfL;
inline constexpr int kCmdShowDiffractionLimit = kCmdSdsaL;

// kSlotOperatingConditions: OPDF .. OPOC.
int cmd_operating_conditions();
// kSlotSpotDiagramSettings: SDAD .. SDSA.
int cmd_spot_diagram_settings();
// The spot diagram's check of the value a divisions or apodisation-width command sets (by the
// command's number), which app installs: a setting it refuses is not taken. -9998 with the
// error text formatted, or 0.
using SpotSettingRefusal = int (*)(int command, double value);
void set_spot_setting_refusal(SpotSettingRefusal check);
