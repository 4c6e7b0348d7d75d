/*
 * Snapshots, at construction, the selected window number, the text settings, the default text
 * size, the colour cycle and each graphics record's viewport, world frame, aspect, pen, line style
 * and fill. The destructor compares each window that was open then and still has a list against
 * its snapshot, and replays only those that differ. It then reselects the saved window and puts
 * the global text and colour state back last.
 */
#include "graphics/graphics_keeper.h"

namespace {

// All four limits and word must match exactly, so a change to word alone still causes a full
// restore of that window.
bool same_frame(const FrameBox& a, const FrameBox& b) {
    return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax &&
           a.word == b.word;
}

}  // namespace

GraphicsKeeper::GraphicsKeeper()
    : current_(graphics_current()),
      text_(text_settings()),
      default_size_(default_text_size()),
      cycle_(gfx_color_cycle()) {
    // Records are numbered from 1, so windows_ has kGraphicsRecords + 1 entries and slot 0 stays
    // unused.
    for (int n = 1; n <= kGraphicsRecords; ++n) {
        const GraphicsWindow& g = graphics_record(n);
        Window& w = windows_[n];
        w.open = g.has_list();
        w.viewport = g.viewport;
        w.world = g.world;
        w.aspect = g.aspect;
        w.pen = g.pen_colour;
        w.style = g.line_style;
        w.fill = g.fill_colour;
    }
}

GraphicsKeeper::~GraphicsKeeper() {
    for (int n = 1; n <= kGraphicsRecords; ++n) {
        const Window& w = windows_[n];
        const GraphicsWindow& g = graphics_record(n);
        // A window opened or closed meanwhile has nothing to go back to.
        if (!w.open || !g.has_list()) continue;
        // A window matching its snapshot is left alone, so it gets no extra commands.
        if (same_frame(g.viewport, w.viewport) && same_frame(g.world, w.world) &&
            g.aspect == w.aspect && g.pen_colour == w.pen && g.line_style == w.style &&
            g.fill_colour == w.fill) {
            continue;
        }
        // Through the primitives, so that the window's display list, replayed, ends in the
        // state it is left in.
        graphwin_select(n);
        // Aspect is set only when it changed; the world frame goes before the viewport, and pen,
        // style and fill are all set even when only one of them differs.
        if (g.aspect != w.aspect) gfx_set_aspect(w.aspect);
        // gfx_frame takes a non-const pointer, so a copy is passed and the saved Window stays as
        // it was.
        FrameBox world = w.world;
        gfx_frame(1, 0, &world);
        FrameBox viewport = w.viewport;
        gfx_frame(1, 1, &viewport);
        gfx_set_color(w.pen);
        gfx_set_line_style(w.style);
        gfx_set_fill_color(w.fill);
    }
    // A saved number outside 1..kGraphicsRecords, or a window that has lost its list, is not
    // reselected.
    if (current_ >= 1 && current_ <= kGraphicsRecords && graphics_record(current_).has_list()) {
        graphwin_select(current_);
    }
    // These come after every window replay, so whatever the frame calls left in them is
    // overwritten.
    set_default_text_size(default_size_);
    restore_text_settings(text_);
    gfx_restore_color_cycle(cycle_);
}
