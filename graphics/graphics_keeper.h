// A drawing made of other drawings (a report page runs a dozen plot commands into viewports of
// one window) changes what later drawings start from: the viewport with its character size,
// the world frame, the pens, the text settings and the colour sequence. A keeper takes all of
// them, for every open graphics window, when it is made, and puts back whatever differs when it
// goes, whichever way the drawing ended; the current window is selected again.
#pragma once

#include <array>

#include "graphics/draw_primitives.h"
#include "graphics/graphics_window.h"

class GraphicsKeeper {
public:
    GraphicsKeeper();
    ~GraphicsKeeper();
    GraphicsKeeper(const GraphicsKeeper&) = delete;
    GraphicsKeeper& operator=(const GraphicsKeeper&) = delete;

private:
    struct Window {
        bool open = false;
        FrameBox viewport;
        FrameBox world;
        double aspect = 0.625;
        int pen = 1;
        int style = 0;
        int fill = 0;
    };
    std::array<Window, kGraphicsRecords + 1> windows_{};
    int current_ = 0;
    TextSettings text_;
    int default_size_ = 10;
    ColourCycle cycle_;
};
