// Around every lens-data command, whatever path its line came by (typed, a lens block or file, a
// sheet, a paste, the command language): the lens entry installs these so that it decides once
// what a refused line does (a whole-surface line still ends its surface). Unset, nothing is done.
#pragma once

struct LensCommandHooks {
    // Before the command runs: a word handed back to refused.
    int (*begins)(int command) = nullptr;
    // After the command was refused (an error), with the word begins gave.
    void (*refused)(int command, int begun) = nullptr;
    // After a line failed that may have run no command at all (it did not compile): its first
    // word names the command refused.
    void (*line_refused)(const char* line, int begun) = nullptr;
};
LensCommandHooks& lens_command_hooks();

// The word of begins for a line about to run (0 when nothing is installed), and the refusal of
// that line when it failed: the lines' runners (typed, a lens file, a sheet) call these.
int lens_line_begins();
void lens_line_refused(const char* line, int begun);
