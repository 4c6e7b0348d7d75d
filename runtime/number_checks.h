// The numbers a command takes and a lens holds.
//
// Every number a command is given is finite, except where its parameter takes any number
// (kParamAnyNumber): an infinity or a NaN reaching a computation makes loops that never end,
// conversions to integers that mean nothing, and pictures of nothing.
//
// A lens holds 0 or a number whose size lies from kLensValueMin to kLensValueMax. Its file writes
// every value it holds as a number the command language reads back (a real's exponent goes to
// 128 at most), with room for what the writer does on the way (an angle in degrees, a radius for
// a curvature), so that an opened file gives the lens that was saved. A size below kLensValueMin
// is refused rather than taken as 0: no lens quantity means anything at that size, and a value
// silently changed would list as another lens.
#pragma once

#include "runtime/table_format.h"

inline constexpr int kLensValueExponent = 100;
inline constexpr double kLensValueMax = 1e100;
inline constexpr double kLensValueMin = 1e-100;

// Whether a lens can hold the value (and its file give it back).
bool lens_keeps_value(double value);
// 0 for a value a lens holds; otherwise the message that refuses it, naming the value.
int refuse_unkept_lens_value(double value);
// 0 for a finite value; otherwise the message that refuses it as a command's argument.
int refuse_non_finite_argument(double value);
// Whether the parameter takes an infinity or a NaN.
bool takes_any_number(const ParamDescriptor& d);
// Cell i of the running command, when it holds a number its command cannot take: the message
// that refuses it (a lens-data command's by what a lens holds), else 0.
int refuse_unusable_cell(int command, bool lens_data, int i);
// Whether text writes a whole number inside the 32-bit integers, as digits or as a real that is
// one ("5", "5.0", "1e1"); the number in *number. A word, a fraction or a number written
// otherwise (hexadecimal, inf) is none.
bool whole_number_text(const char* text, long* number);
