// What every lens-entry handler shares: the value pair decoded from the first argument, the
// text buffer, the output switch of single-command update mode, the refusals of values that a
// surface group fixes, and the rule that says when a handler brings the lens up to date.
//
// Lens entry runs in two modes. Between LEN and END (state flag 16) handlers store and echo and
// END sets the lens up once. In single-command update mode (state flag 17, set by the sheets
// while a cell's command text runs) handlers are silent and set the lens up themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lens/lens_data.h"
#include "runtime/messages.h"
#include "tables/table_names.h"

// The values Output on takes while a command runs in update mode and afterwards; built-in
// variables of the command language (output_during_update, output_after_update), so procedures
// may change them.
struct UpdateOutputFlags {
    std::uint8_t during_update = 0;
    std::uint8_t after_update = 1;
};
UpdateOutputFlags& update_output_flags();
inline constexpr int kSysVarOutputDuringUpdate = 12;
inline constexpr int kSysVarOutputAfterUpdate = 13;

inline constexpr std::size_t kEntryTextSize = 80;

// The first argument decoded once: an integer n and a double d (a double of 2e9 or more in
// size gives n = 0), or for a text its first 80 characters.
struct ValuePair {
    int n = 0;
    double d = 0.0;
    bool given = false;  // the user gave the argument
    bool is_text = false;
    std::string text;
};
ValuePair decode_value_pair();

// The text of argument cell k cut to limit characters; empty for a cell that is no text.
std::string entry_text(int k, std::size_t limit = kEntryTextSize);
// Whether argument k was given by the user (not defaulted, not missing).
bool arg_given(int k);

bool update_mode();     // state flag 17
bool entry_deferred();  // a LEN block is open outside update mode: set-up waits for END
int current_surface();  // the lens data's current surface
// Neither a lens block nor a lens file's reading is under way: the image surface is the lens's
// last, and a surface past it is none of the lens's (a block names its surfaces before END).
bool whole_lens_entry();

// A line of a lens block, typed or read from a lens file (state flag 16 outside update mode, not
// a command run at a named surface): a block is a lens file typed, and its lines do what they do
// in a file.
bool block_line();

// Whether a whole-surface line (SRF) ends its surface where it runs, refused or not: in a lens
// block or file, in the surface sheet (typed or pasted) and from the command language alike;
// not at a named surface, where the line enters that one surface.
bool whole_surface_line_steps();
// The one rule of a refused lens-entry command, whatever path its line came by: a whole-surface
// line that left the current surface at surface_before still steps to the next surface (when
// the lens has room), so that the surfaces after it stay in their places.
void lens_command_refused(int command, int surface_before);
// The same rule for a line that failed, also before any command of it ran (a number it could
// not read): a line whose first word is the whole-surface command is that command refused.
void whole_surface_line_refused(const char* line, int surface_before);

// What the lens made of a value it could not hold as given, said where the user sees it: in the
// text output as the echo is, also while a lens file is read quietly (the lens then differs from
// its file, and counts as changed), and as a message in update mode, whose output is off.
class EntryNote {
public:
    EntryNote();
    ~EntryNote();
    EntryNote(const EntryNote&) = delete;
    EntryNote& operator=(const EntryNote&) = delete;

private:
    int output_before_;
};
template <typename... Args>
void entry_note(int code, const Args&... args) {
    if (update_mode()) {
        msg_box(code, args...);
        return;
    }
    const EntryNote note;
    print_msg(code, args...);
}

// In update mode, Output on is switched to the during-update value for the scope and back to the
// after-update value at its end.
class UpdateOutputSwitch {
public:
    UpdateOutputSwitch();
    ~UpdateOutputSwitch();
    UpdateOutputSwitch(const UpdateOutputSwitch&) = delete;
    UpdateOutputSwitch& operator=(const UpdateOutputSwitch&) = delete;

private:
    bool active_;
};

// The refusals of a value that a group fixes on surface n (the current surface unless said): 0
// or -9998 with the message (argument the surface) in the error buffer.
int refuse_group_curvature(int n = current_surface());
int refuse_group_thickness(int n = current_surface());
int refuse_group_aperture(int n = current_surface());
int refuse_group_medium(int n = current_surface());
// A thickness inside a group of kind 1 that is not the group's last surface.
bool inside_non_sequential_group(int n);

// A number given for a choice of list `list` of the list table: 0 when it is the value of one of
// its entries, else -9998 with the message that names the list's choices.
int refuse_unlisted_choice(int list, int value);
// The same for argument arg of the current command, by the list its parameter names: a number
// given that names none of the choices is refused rather than taken as one of them. 0 when the
// argument was left out, is no number, or its parameter names no list of the table.
int refuse_unlisted_argument(int arg);

// The lens set-up after a successful command: 0, or -9998 with the set-up's message and its
// failing surface in the error buffer. A deferred surface loses its plain mark, so that a trace
// typed before END looks at the surface itself.
int entry_lens_setup();
// A change that waits for END: the trace must not take its plain step on surface n.
void mark_surface_changed(int n);

// The whole lens as it was before a command that changes it: the text its file would hold
// (general data, every surface with what it owns, the wavelengths) and the current surface. A
// command whose lens set-up fails reads it back, so that a failed command leaves the lens as it
// was, whatever it changed. Inside a lens block or a file being read nothing is kept: such a
// lens is set up at its END.
class LensBefore {
public:
    LensBefore();
    bool kept() const { return kept_; }
    int image_surface() const { return image_surface_; }
    // Reads the copy back as the current lens: true when the lens is then the lens copied.
    bool put_back() const;

private:
    bool kept_ = false;
    std::string text_;
    int current_ = 0;
    int image_surface_ = 0;
};
// The lens set-up after a successful command; when it fails, the lens before the command is put
// back and set up again: -9998 with the set-up's message.
int entry_lens_setup_or_undo(const LensBefore& before);
// The one rule under it, for any change: the lens set up; when that fails, put_back takes the
// change back and the lens is set up again ("The command is undone"); a lens that fails without
// the change at an earlier surface, or at the same surface for the same reason, gets it again
// (put_again): the change mends what failed, or is no cause of it.
// Without put_again the change is always taken back.
// A change taken back: -9998 with the set-up's message. A change kept: 0, the set-up's message
// shown as a warning (the change is no failure). Without put_back the failure is only reported;
// put_back says whether the lens is as it was (only then is the command said to be undone).
int entry_setup_or_put_back(const std::function<bool()>& put_back,
                            const std::function<void()>& put_again);
// Called with the lens set up again after a change was put back (setup_without: that set-up's
// result; setup_with and failed_at_with: the result and the surface of the set-up with the
// change): whether the change is to be kept all the same, the set-up with it getting further
// than without it, or failing where and as it failed without it.
bool change_mends_failing_lens(int setup_without, int setup_with, int failed_at_with);
