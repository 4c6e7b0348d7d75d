// The lens block: LEN opens it (a new lens, or the current lens reopened for changes), NXT steps
// to the next surface and grows the lens, END closes it, fixes the image surface and sets the
// whole lens up once. A lens file is read as exactly such a block.
#pragma once

#include "tables/table_names.h"

inline constexpr int kCmdLens = kCmdLen;
inline constexpr int kCmdNextSurface = kCmdNxtL;
inline constexpr int kCmdLensEnd = kCmdEndL;

// kSlotLensNew: LEN n "title". n = 1 (NEW) a new lens, -1 the whole-lens listing, any other n keeps
// the lens; a block opens under command context 'L'.
int cmd_lens_new();
// kSlotNextSurface: the next surface (the whole-surface command SRF steps with it too).
int cmd_next_surface();
// kSlotLensEntryEnd: END n.
int cmd_lens_end();
// Between lines: a block whose lens another lens has replaced (a new lens, a lens imported) has
// nothing left to enter and is closed, as END closes it, without its set-up. The lines after it
// run as outside any block.
void end_block_of_replaced_lens();
// A block goes on where a level it was typed in has been left (a sheet of the lens the block
// replaced): the lens-entry words stay known there, and its END gives back the state below.
void lens_block_left_level();
// A block LEN opened is open, also in a sheet that sets the lens up after each of its own lines.
bool lens_block_open();
// A lens read anew without a LEN line (an import) begins: its END is that of a block opened on
// the new lens, and the lines before it are no cause of its set-up's failure.
void begin_lens_read_anew();
// The surface sheet left (not for a level above it) ends a block begun in it as END ends it:
// its set-up, and what it says, are the block's. 0 when none was open.
int end_block_begun_in_sheet();
// A block left open when the lens is offered for saving (the program left, another lens opened)
// is ended as END ends it, wherever it was begun: the lens saved is the one its END gives, its
// set-up failure said with the line that caused it. 0 when none was open.
int end_open_block_before_saving();
// A reference surface named in a block or a lens file replaces `before`: a block that ends with
// its reference past the image gives back the last one named that lies in the lens (the stop as
// the block leaves it, when that one was the stop: it moved with the stop).
void block_reference_replaced(int before);
// The same for a global coordinate surface named in a block or a lens file.
void block_global_replaced(int before);
// The stop or the image surface named in a block or a lens file replaces `before`: one left on
// or past the image at END goes back, the line named last first. An image surface moved back
// (to `after`) keeps the glass it holds, as IMS keeps it: the lens went on past it.
void block_stop_replaced(int before);
void block_image_replaced(int before, int after);

// The whole-lens listing that "LEN -1" prints, installed by the listings.
using WholeLensListing = int (*)();
void set_whole_lens_listing(WholeLensListing listing);

// What the user's analyses had traced (the field point with its reference ray, a spot diagram
// made by hand), which END's set-up makes stale: kept when a block opens (or END is typed with
// none open) and given back once END has closed it, when the block left the lens as it was; a
// block that changed the lens leaves them stale, as a change typed does. app/ installs it;
// without one nothing is kept.
struct BlockTraceKeeper {
    void (*keep)() = nullptr;
    void (*give_back)() = nullptr;
};
void set_block_trace_keeper(const BlockTraceKeeper& keeper);
