// The line of a lens block or file that left its lens one that cannot be set up at its end:
// the lines are run without a set-up between them, and the set-up's message alone names a
// surface, not the line to put right.
#pragma once

// A lens entered begins (LEN, LEN NEW): the lines after it are the ones a failure is put to.
void begin_setup_cause_lines();
// A line of a block or file ran (number: its line in the file, 0 typed; begun: the current
// surface when it began).
void setup_cause_line_ended(const char* line, int number, int begun);
// The set-up at the end failed with error: the line that caused it is said, as the reader
// names a line in a file, or as it was typed in a block. Nothing when no line of the entry did.
void say_setup_cause_line(int error);
// The line running names the stop (AST), and the last line that did is said as a refused line
// is (nothing when none did).
void note_stop_named();
void say_stop_line();
// The line running put a pickup on a surface past the image surface; the k-th such line of the
// entry is said as a refused line is (nothing when its line was not seen); the lines forgotten.
void note_pickup_ahead();
void say_pickup_ahead_line(int k);
void forget_pickup_ahead_lines();
// The line typed that is running (empty: none): a block begun and ended within it (a one-line
// loop, a script entry it runs) has its lines run without ending one by one, and a failure at
// its END is put to this line.
void set_setup_cause_running_line(const char* line);
// At a block's END, before its set-up: what the running line changed so far is its own.
void setup_cause_running_line_so_far();
