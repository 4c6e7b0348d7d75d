// The one lens-entry state of the program: how a lens-entry command runs at this moment. It is
// lens entry in progress (state flag 16: a LEN block, or lines the program enters itself),
// single-command update (state flag 17: a sheet's edit runs quietly and sets the lens up
// itself), Output on (setting 20, which update mode switches off while a command runs) and
// where the letter L stands in the command contexts (L on top makes the lens-entry words known).
//
// Whatever switches it for a while gives it back on every way out: a command through
// LensEntryScope, a command level (a sheet or a form) through the record its level keeps from
// the moment it opens to the moment it is left, whichever way it is left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/command_context.h"

struct LensEntryState {
    bool entry_in_progress = false;
    bool update_mode = false;
    std::uint8_t output_on = 1;
    CommandContextStack contexts;
    bool operator==(const LensEntryState&) const = default;
};

LensEntryState lens_entry_state();
// Puts the state back. Contexts other than L that were opened or closed meanwhile (an operand
// block, a variable block) are other modes' own: they stay as they are, and L goes back on top
// when it was on top.
void restore_lens_entry_state(const LensEntryState& saved);

// The state as it was when the scope began, given back when it ends, failures included.
class LensEntryScope {
public:
    LensEntryScope() : saved_(lens_entry_state()) {}
    ~LensEntryScope() { restore_lens_entry_state(saved_); }
    LensEntryScope(const LensEntryScope&) = delete;
    LensEntryScope& operator=(const LensEntryScope&) = delete;
    const LensEntryState& saved() const { return saved_; }

private:
    LensEntryState saved_;
};

// Where a line began, as far as the blocks it begins and the Output on switch go.
struct LineEntryMark {
    bool entering = false;
    int depth = 0;
    std::uint8_t output_on = 1;
};
LineEntryMark line_entry_mark();

// The blocks that lines have begun and not ended since the tracker was made: a LEN block (flag
// 16, when it was clear) and each section (operands, variables) above the contexts there were.
// An L above them is the LEN block's own letter.
class BlocksBegun {
public:
    BlocksBegun();
    // The blocks begun since the mark was taken.
    explicit BlocksBegun(const LineEntryMark& since);
    int count() const;
    // After each line: the line that began a block is kept until the block ends.
    void follow(int number, const std::string& line);
    // Lines that stopped inside blocks of their own (a damaged lens file, a script that failed):
    // each block is ended, innermost first, as its END would end it, after tell has said which
    // line began it. The first END that failed (its lens not set up) gives its result, else 0.
    int end_all(const std::function<void(int number, const std::string& line)>& tell);

private:
    struct Opener {
        int number = 0;
        std::string line;
    };
    bool entering_before_;
    int depth_before_;
    std::vector<Opener> openers_;
};

// A line of a text of lines (a script entry, a procedure) that a question left unanswered cut
// short, the text going on with its next line: the line gets Output on back as it found it, and
// each block it began is ended as its END would end it, after a word naming the typed line that
// ran the text (named). A block's END that fails says why, as the END typed would.
void end_line_cut_short(const LineEntryMark& mark, const std::string& named);
