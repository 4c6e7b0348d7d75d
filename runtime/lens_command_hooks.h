// Around every lens-data command, whatever path its line came by (typed, a lens block or file, a
// sheet, a paste, the command language): the lens entry installs these so that it decides once
// what a refused line does (a whole-surface line still ends its surface). Unset, nothing is done.
#pragma once

#include <string>

// The bytes of one lens element before and after a store: what a refused store puts back.
struct LensItemUndo {
    void* address = nullptr;
    int size = 0;
    unsigned char before[8] = {};
    unsigned char after[8] = {};
    // Writes the element as it was before the store (true) or as the store left it (false).
    void put_back(bool before_store) const;
};

struct LensCommandHooks {
    // Before the command runs: a word handed back to refused.
    int (*begins)(int command) = nullptr;
    // After the command was refused (an error), with the word begins gave.
    void (*refused)(int command, int begun) = nullptr;
    // After a line failed that may have run no command at all (it did not compile): its first
    // word names the command refused.
    void (*line_refused)(const char* line, int begun) = nullptr;
    // After a command-language item of the lens was stored and followed up: 0, or the message
    // refusing it (the lens could not be set up with it), the element put back through undo.
    int (*item_stored)(int item, int i, int j, const struct LensItemUndo& undo) = nullptr;
    // Before the first line of a lens read anew by other means than its LEN line (an import):
    // what lines before it entered is no cause of a failure of this lens.
    void (*lines_begin)() = nullptr;
    // After a line of a lens block or file ran, taken or refused: the line, its number in its
    // file (0 typed), and the word begins gave.
    void (*ended)(const char* line, int number, int begun) = nullptr;
    // After a lens block or file could not be set up at its end with error: the line that made
    // it so is named, when one of its lines did.
    void (*setup_failed)(int error) = nullptr;
    // Before the lens is offered for saving: a lens block left open is ended as its END ends
    // it, set up. 0, or the set-up's failure (said by whoever asks).
    int (*end_open_block)() = nullptr;
    // Before a lens file is written, text holding the file's text of the lens in memory: a sheet
    // still showing the record its opening made puts in its place the lens the user gets back on
    // leaving it. 0, or the message refusing the save (text then not written).
    int (*lens_to_save)(std::string& text) = nullptr;
};
LensCommandHooks& lens_command_hooks();

// The word of begins for a line about to run (0 when nothing is installed), and the refusal of
// that line when it failed: the lines' runners (typed, a lens file, a sheet) call these.
int lens_line_begins();
// A command-language item stored into the lens: 0, or the message refusing it.
int lens_item_set_up(int item, int i, int j, const LensItemUndo& undo);
void lens_line_refused(const char* line, int begun);
// A lens line ran to its end (number: its line in a file, 0 typed), and a lens entered could
// not be set up at its end with error.
void lens_line_ended(const char* line, int number, int begun);
void lens_lines_begin();
void lens_entry_setup_failed(int error);
// A lens block left open ended before the lens is offered for saving: 0 when none was open or
// it set up, else the set-up's message.
int lens_entry_end_open_block();
// The text a lens file is written with (lens_to_save): 0 with text as it is when nothing is
// installed.
int lens_entry_lens_to_save(std::string& text);

// One lens-entry line run on any path, from its start to its outcome: a line failed when it
// gave an error or showed one while it ran (a line that did not compile shows its error and
// gives none), and its refusal then goes to the one rule that decides whether it steps.
class LensLineRun {
public:
    explicit LensLineRun(const char* line);
    // After the line ran with result: true when it failed (its refusal has been made).
    bool finish(int result);
    // A line taken, as line `number` of its file: the lens entry notes what it changed.
    void ended(int number) const;

private:
    const char* line_;
    int begun_;
    int errors_before_;
};
