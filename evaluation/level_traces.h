// The user's traces across the command levels: what the user's analyses had traced (the field
// point with its reference ray, the spot diagram made by hand as well) when a sheet, a form or
// any other level opened is theirs, whatever the level does with the lens and with rays of its
// own. Every level holds it from its opening and gives it back after each event it handles and
// once it is left, by OK, Cancel, Escape, its close button or from under a level opened over
// it. A lens the level changed on purpose (OK on changed settings, a moved slider) keeps the
// field point alone, which the next analysis traces afresh. What a line typed while levels are
// open traces is the user's own, and takes the place of what each open level holds.
#pragma once

#include "runtime/command_levels.h"

// The hooks the command levels call (runtime/command_levels.h); app/ installs them.
LevelTraceKeeper level_trace_keeper();

// A line the user typed (or a menu, a button or an accepted form delivered) begins and ends:
// it reads the traces the top level holds, and what it leaves traced is kept for every open level.
void user_line_begins();
void user_line_ended();

// A lens block (LEN ... END) keeps what the user had traced when it opened and gives it back once
// END has set the lens up, when the lens reads as it did (entry/lens_block.h's keeper, which
// app/ installs).
void keep_traces_for_block();
void give_back_traces_after_block();
