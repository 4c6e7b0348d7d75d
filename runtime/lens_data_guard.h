// Commands that reach outside the lens (files, programs, libraries, scripts, questions, the
// end of the program) must never run while a lens file, a lens text from the clipboard or a
// stock part is being read: such text comes from anywhere. Every line of it runs inside a
// LensDataScope. Under the scope the compiler takes only calls of lens-data commands (those
// marked lens_data in the definitions) with constant arguments, the dispatch refuses every
// other command (also one that a handler composes from the data), and no argument is asked
// for: a missing one takes its default or fails the line.
#pragma once

#include <string>

#include "tables/table_names.h"

using LensDataQuery = bool (*)();
// A second source of the answer of reading_lens_data (null: none).
void set_lens_data_query(LensDataQuery query);
// True while lens data (a file or clipboard text) is being read.
bool reading_lens_data();
// 0, or the message number that refuses such a command while lens data is read.
int refuse_while_reading_lens_data();

// True inside a LensDataScope that no TrustedCodeScope has suspended.
bool in_lens_data_scope();
// Whether command n may run under the scope (its record carries the lens-data mark).
bool lens_data_command(int command);
// The lens-data command a word names in any case of letters, or -1: its own name, else its name
// in lens entry (NXT, END, INS and DEL are lens entry's alone, and so are AIR and AP), so that
// such a word is named for what it is.
int lens_data_command_named(const std::string& word);

// Lines run while an object of this class lives are lens data.
class LensDataScope {
public:
    LensDataScope();
    ~LensDataScope();
    LensDataScope(const LensDataScope&) = delete;
    LensDataScope& operator=(const LensDataScope&) = delete;

private:
    bool saved_;
};

// A foreign lens file's own surface lines decide which surfaces its lens has and which of them
// each of its lines describes, and the file is the lens's block itself; so do the lines of a lens
// file inserted into the lens, whose surfaces go in before one of the lens's own. What a
// lens-data command is to the lines of such a file:
enum class ForeignLensUse {
    runs,              // it gives values to the lens or to the current surface
    block,             // it opens or closes a block (LEN, END, an operand block)
    chooses_surfaces,  // it steps to another surface, inserts or deletes, sets the image surface
};
ForeignLensUse foreign_lens_use(int command);

// Lines of such a file run while an object of this class lives, inside a LensDataScope: the
// dispatch refuses every command whose use is not runs, also one a statement after the first or
// a handler composes, with message (it takes the command's name), which says whose lines they are.
class ForeignLensScope {
public:
    explicit ForeignLensScope(int message = kMsgNotRunInForeignLens);
    ~ForeignLensScope();
    ForeignLensScope(const ForeignLensScope&) = delete;
    ForeignLensScope& operator=(const ForeignLensScope&) = delete;

private:
    int saved_;
};
// 0, or the message number that refuses command n among such a file's lines.
int refuse_in_foreign_lens(int command);
// Whether a line of a foreign or an inserted lens file is running (also a command it runs at a
// surface).
bool running_foreign_lens_line();

// The program's own lines run from inside a lens-data command (a new lens setting up its own
// defaults) are trusted again while an object of this class lives.
class TrustedCodeScope {
public:
    TrustedCodeScope();
    ~TrustedCodeScope();
    TrustedCodeScope(const TrustedCodeScope&) = delete;
    TrustedCodeScope& operator=(const TrustedCodeScope&) = delete;

private:
    bool saved_;
};
