/*
 * Keeps the table of graphics-window records, which window is current, the last one opened, the
 * program-wide pen and the replay, deferral, clear and slider marks, all in one file-level state.
 * Record n belongs to user-interface window n + kGraphicsFirstWindow - 1. Opening a window may
 * create its frame, allocate its display list, size and place it, show it, then select it.
 * Selecting re-aims the drawing target, pen and text defaults at that record. Closing hides the
 * frame, picks another shown window to take over, and empties the record. reset_graphics_windows,
 * registered with the graphics reset layer, puts the whole state and its helper modules back to
 * start.
 */
#include "graphics/graphics_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "graphics/display_list_storage.h"
#include "graphics/draw_primitives.h"
#include "graphics/graphics_commands.h"
#include "graphics/graphics_files.h"
#include "graphics/graphics_hooks.h"
#include "graphics/graphics_mapping.h"
#include "graphics/graphics_mouse.h"
#include "graphics/graphics_offscreen.h"
#include "graphics/graphics_replay.h"
#include "graphics/graphics_sliders.h"
#include "graphics/graphics_window_handlers.h"
#include "platform/state_reset.h"
#include "runtime/messages.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "tables/table_names.h"
#include "ui/graphics_text_window.h"
#include "ui/window_table.h"

namespace {

// The graphics windows' records and the current one, the last opened, the program-wide pen, and
// the replay, deferral and slider marks.
struct GraphicsWindowsState {
    // Indexed 1..kGraphicsRecords; slot 0 is never handed out, so record numbers need no offset.
    GraphicsWindow records[kGraphicsRecords + 1];
    // Handed out by graphics_record for a number out of range, wiped on each such call.
    GraphicsWindow scratch;
    // 0 means no graphics window is selected.
    int current = 0;
    int last_opened = 0;
    // Copy of the selected record's pen colour, loaded on each select.
    int pen_colour = 1;
    bool replaying = false;
    // Set while a slider is running or after a new page under one, so the surface is not cleared
    // at once; clearing the clear-pending mark also drops it.
    bool deferred = false;
    bool clear_pending = false;
    bool slider_running = false;
};

// Brought back to its initial values by reset_graphics_windows.
GraphicsWindowsState g_graphics;

constexpr int kPaneWords = 10000;  // 20000 bytes

platform::UiBackend* graphics_window_table_ui_or_null() {
    return platform::current_ui();
}

// True only when a user interface exists and record's frame both exists and is visible; a created
// but hidden frame counts as not shown.
bool frame_shown(int record) {
    platform::UiBackend* ui = graphics_window_table_ui_or_null();
    const int w = record + kGraphicsFirstWindow - 1;
    return ui != nullptr && ui->window_exists(w) && ui->window_visible(w);
}

// Counts the shown frames in first..last inclusive, for the "last one stays" and close-button
// rules.
int shown_among(int first, int last) {
    int count = 0;
    for (int i = first; i <= last; ++i) count += frame_shown(i) ? 1 : 0;
    return count;
}

// The caption a graphics window shows while no title was given: its kind and number.
std::string default_caption(int record) {
    // Records 1 to 6 and the others use different caption messages; %.40s keeps the kind short
    // enough that kind, space and number always fit the 64-byte buffer.
    const int message = record <= 6 ? kMsgGraphicsCaption : kMsgOtherGraphicsCaption;
    const char* kind = msg_text(message);
    char text[64];
    std::snprintf(text, sizeof text, "%.40s %d", kind != nullptr ? kind : "", record);
    return text;
}

// Sizes graphics window n's frame so that its drawing area (below its strip, when it has one)
// is width x height pixels, 0 keeping a side; each side stays between the least size and
// what the screen can show. Returns the size asked for.
platform::Size size_drawing_area(platform::UiBackend& ui, int n, int width, int height) {
    const int w = n + kGraphicsFirstWindow - 1;
    GraphicsWindow& g = g_graphics.records[n];
    // The device context's size is the laid-out drawing area; without one, the record's stored
    // size stands in.
    const platform::DeviceContext* dc = ui.device_context(w);
    const platform::Size area = dc != nullptr ? dc->size() : platform::Size{g.width, g.height};
    const platform::Rect outer = ui.window_rect(w);
    // What the frame adds about the drawing area: borders, caption and strip.
    const int extra_w = std::max(0, outer.right - outer.left - area.width);
    const int extra_h = std::max(0, outer.bottom - outer.top - area.height);
    const platform::Size screen = ui.screen_size();
    // Example: screen 1920 wide with 16 pixels of border gives most_w 1904, so asking for 2000
    // yields 1904 and asking for 100 yields 160.
    const int most_w = std::max(160, screen.width - extra_w);
    const int most_h = std::max(100, screen.height - extra_h + kCaptionHeight - outer.top);
    const int nw = width == 0 ? area.width : std::clamp(width, 160, most_w);
    const int nh = height == 0 ? area.height : std::clamp(height, 100, most_h);
    g.width = nw;
    g.height = nh;
    // The current window's frames depend on its size, so they are reapplied before the outer
    // rectangle changes.
    if (n == g_graphics.current) graphics_apply_frames();
    // The frame is resized only when the clamped size differs from the present area, keeping its
    // top-left corner.
    if (nw != area.width || nh != area.height) {
        ui.set_window_rect(
            w, {outer.left, outer.top, outer.left + nw + extra_w, outer.top + nh + extra_h});
    }
    return {nw, nh};
}

void refresh_caption(int record) {
    platform::UiBackend* ui = graphics_window_table_ui_or_null();
    const int w = record + kGraphicsFirstWindow - 1;
    if (ui == nullptr || !ui->window_exists(w)) return;
    const char* title = window_record(w).title;
    // An empty stored title falls back to the kind-and-number caption.
    ui->set_window_title(w, title[0] != 0 ? std::string(title) : default_caption(record));
}

}  // namespace

void graphwin_refresh_caption(int n) {
    // Only records 1 to 9 have their own frame and caption.
    if (n >= 1 && n <= 9) refresh_caption(n);
}

GraphicsWindow& graphics_record(int n) {
    // Out-of-range numbers get the freshly wiped scratch record, so callers can write to it
    // harmlessly; a reference from an earlier out-of-range call is reset by the next one.
    if (n < 1 || n > kGraphicsRecords) {
        g_graphics.scratch = GraphicsWindow{};
        return g_graphics.scratch;
    }
    return g_graphics.records[n];
}

int graphics_current() {
    return g_graphics.current;
}

GraphicsWindow* graphics_current_record() {
    // Returns null while no window is selected.
    return g_graphics.current >= 1 ? &g_graphics.records[g_graphics.current] : nullptr;
}

int graphics_pen_colour() {
    return g_graphics.pen_colour;
}
void set_graphics_pen_colour(int c) {
    g_graphics.pen_colour = c;
}
bool graphics_replaying() {
    return g_graphics.replaying;
}
void set_graphics_replaying(bool on) {
    g_graphics.replaying = on;
}
bool graphics_deferred() {
    return g_graphics.deferred;
}
void set_graphics_deferred(bool on) {
    g_graphics.deferred = on;
}
bool slider_routine_running() {
    return g_graphics.slider_running;
}
void set_slider_routine_running(bool on) {
    g_graphics.slider_running = on;
}
void set_graphwin_last_opened(int n) {
    g_graphics.last_opened = n;
}
bool graphics_clear_pending() {
    return g_graphics.clear_pending;
}
void set_graphics_clear_pending(bool on) {
    g_graphics.clear_pending = on;
    // Ending a pending clear also ends any deferral, so the next new page clears the surface.
    if (!on) g_graphics.deferred = false;
}
int graphwin_last_opened() {
    return g_graphics.last_opened;
}

platform::DeviceContext* graphics_device_context(int n) {
    platform::UiBackend* ui = graphics_window_table_ui_or_null();
    if (ui == nullptr || n < 1 || n > kGraphicsRecords) return nullptr;
    // The pane record draws in window 16; the others map by offset.
    const int w = n == kGraphicsPaneRecord ? 16 : n + kGraphicsFirstWindow - 1;
    if (!ui->window_exists(w)) return nullptr;
    // An offscreen picture for the record, when one exists, takes the place of the window's own
    // surface.
    if (platform::DeviceContext* picture = graphics_offscreen_dc(n)) return picture;
    return ui->device_context(w);
}

// Returns 0 when the frame exists or was made, -1 with no user interface or when creation fails.
int create_graphics_frame(int window) {
    platform::UiBackend* ui = graphics_window_table_ui_or_null();
    if (ui == nullptr) return -1;
    if (ui->window_exists(window)) return 0;
    WindowRecord& rec = window_record(window);
    if (ui->create_window(window, rec.title[0] != 0 ? rec.title : " ", graphics_frame_handler()) !=
        0) {
        return -1;
    }
    // The new frame stays hidden; graphwin_open decides when to show it.
    ui->show_window(window, false);
    build_graphics_strip(window);
    // Where it was when the program last ended with it, usable and on the screen; a place
    // partly beyond the frame's window area comes in at the nearest edge as it shows. Without
    // one, the window area gives it a place clear of the windows in sight.
    if (rec.width > 0 && rec.height > 0) {
        ui->offer_window_rect(
            window, placement_in_view(window, {rec.x, rec.y, rec.x + rec.width, rec.y + rec.height},
                                      ui->screen_size()));
    }
    const int n = window - kGraphicsFirstWindow + 1;
    platform::Size size{640, 400};
    // Without a device context the record starts at 640 x 400.
    if (platform::DeviceContext* dc = ui->device_context(window)) size = dc->size();
    graphwin_init_record(n, size.width, size.height);
    return 0;
}

void graphwin_init_record(int n, int width, int height) {
    if (n < 1 || n > kGraphicsRecords) return;
    GraphicsWindow& g = g_graphics.records[n];
    // Every field goes back to its defaults before the size is set.
    g = GraphicsWindow{};
    g.width = width;
    g.height = height;
}

// Affects only the selected window; a nonzero zoom_too also puts the zoom back to its default
// scale and centre.
void graphwin_reset(int zoom_too) {
    GraphicsWindow* g = graphics_current_record();
    if (g == nullptr) return;
    g->mark = -1;
    g->write = 0;
    // The list is emptied by zeroing its first word, keeping its storage.
    if (g->has_list()) g->words[0] = 0;
    g->viewport = FrameBox{};
    g->world = FrameBox{};
    set_default_text_size(g->viewport.word);
    g->pen_colour = 1;
    g_graphics.pen_colour = 1;
    g->line_style = 0;
    g->fill_colour = 0;
    g->aspect = 0.625;
    if (zoom_too != 0) {
        g->zoom_shift = 18;
        g->zoom = 1000;
        g->zoom_centre_x = 5000;
        g->zoom_centre_y = 5000;
    }
}

// Returns the drawing target of the selected window, or null when n is out of range; a negative n
// also drops the points waiting to be drawn.
platform::DeviceContext* graphwin_select(int n) {
    if (n < 0) clear_pending_points();
    // Selecting the window already current changes nothing else.
    if (n == g_graphics.current) return n >= 1 ? graphics_target() : nullptr;
    // Points gathered for the old window are drawn there before the target moves.
    flush_pending_polyline();
    if (n < 1 || n > kGraphicsRecords) {
        g_graphics.current = 0;
        set_graphics_target(nullptr);
        clear_state_flag(kFlagGraphicsDeviceReady);
        return nullptr;
    }
    g_graphics.current = n;
    clear_display_list_full_latch();
    g_graphics.clear_pending = false;
    g_graphics.deferred = false;
    GraphicsWindow& g = g_graphics.records[n];
    g_graphics.pen_colour = g.pen_colour;
    set_graphics_target(graphics_device_context(n));
    forget_selected_pen();
    graphics_apply_frames();
    // The texts' default size is the character size of the viewport in force, which is this
    // window's, not the one another window last set.
    set_default_text_size(g.viewport.word);
    reset_text_settings();
    set_state_flag(kFlagGraphicsDeviceReady);
    // Under a running slider, a window with no replay mark is drawn later and marked for repaint
    // instead of now.
    if (g_graphics.slider_running && g.mark < 0) {
        g_graphics.deferred = true;
        g.repaint_mark = true;
    }
    return graphics_target();
}

// Returns the window number when the frame was already shown, 0 after showing it or when nothing
// needed opening, -1 when its frame cannot be made, kMsgOutOfMemory when its list cannot be
// allocated.
int graphwin_open(int n, int x, int y, int width, int height) {
    platform::UiBackend* ui = graphics_window_table_ui_or_null();
    // A negative n reuses the first shown window of 1 to 9; with none shown, nothing is current
    // afterwards.
    if (n < 0) {
        for (int i = 1; i <= 9; ++i) {
            if (frame_shown(i)) {
                n = i;
                break;
            }
        }
        if (n < 0) {
            graphwin_select(0);
            g_graphics.last_opened = 0;
            return 0;
        }
    } else if (n == 0) {
        // n 0 takes the first hidden window of 1 to 6; with all six shown, the current one when it
        // is 1..9, else 1.
        for (int i = 1; i <= 6; ++i) {
            if (!frame_shown(i)) {
                n = i;
                break;
            }
        }
        if (n == 0) n = g_graphics.current >= 1 && g_graphics.current <= 9 ? g_graphics.current : 1;
    }
    // Records above 9, such as the pane, are not opened here.
    if (n > 9) return 0;
    const int w = n + kGraphicsFirstWindow - 1;
    // A window whose frame went away with its user interface is no longer current.
    if (n == g_graphics.current && ui != nullptr && !ui->window_exists(w)) {
        g_graphics.current = 0;
        set_graphics_target(nullptr);
    }
    if (n != g_graphics.current) {
        if (ui != nullptr && !ui->window_exists(w) && create_graphics_frame(w) != 0) return -1;
        GraphicsWindow& g = g_graphics.records[n];
        // A record keeps its list while it is reused; only one without a list gets a fresh one of
        // kDisplayListFirstWords words, with an empty write position and no mark.
        if (!g.has_list()) {
            try {
                g.words.assign(kDisplayListFirstWords, 0);
            } catch (const std::bad_alloc&) {
                show_error(kMsgOutOfMemory);
                return kMsgOutOfMemory;
            }
            g.write = 0;
            g.mark = -1;
        }
        const int old = g_graphics.current;
        // Both the old and the new current window get their captions redrawn, since the caption of
        // a window depends on which is selected.
        if (old >= 1 && old <= 9) refresh_caption(old);
        refresh_caption(n);
    }
    platform::Size wanted{0, 0};
    if (ui != nullptr && ui->window_exists(w) && (width != 0 || height != 0)) {
        wanted = size_drawing_area(*ui, n, width, height);
    }
    if (ui != nullptr && ui->window_exists(w) && (x != 0 || y != 0)) {
        // A zero or off-screen coordinate keeps the current one.
        const platform::Rect outer = ui->window_rect(w);
        const platform::Size screen = ui->screen_size();
        // Example: x 50 on a 1920-wide screen moves the left edge to 50; x 0 or 2500 keeps the
        // present left edge.
        const int nx = x > 0 && x < screen.width ? x : outer.left;
        const int ny = y > 0 && y < screen.height ? y : outer.top;
        // The size stays the frame's present outer size; only the corner is stored and, if it
        // moved, applied.
        set_window_placement(w, nx, ny, outer.right - outer.left, outer.bottom - outer.top);
        if (nx != outer.left || ny != outer.top) {
            ui->set_window_rect(
                w, {nx, ny, nx + outer.right - outer.left, ny + outer.bottom - outer.top});
        }
    }
    if (frame_shown(n)) {
        graphwin_select(n);
        g_graphics.last_opened = n;
        return w;
    }
    if (ui != nullptr && ui->window_exists(w)) {
        ui->show_window(w, true);
        // A frame lays its drawing area out only once shown: the size asked for is checked
        // again on the laid-out area.
        if (wanted.width > 0) size_drawing_area(*ui, n, wanted.width, wanted.height);
        // Once two or more of windows 1 to 6 are shown, each of them may be closed.
        if (shown_among(1, 6) > 1) {
            for (int i = 1; i <= 6; ++i) {
                if (frame_shown(i)) ui->set_close_enabled(i + kGraphicsFirstWindow - 1, true);
            }
        }
    }
    graphwin_select(n);
    // A window just shown holds the toolkit's blank surface, not the graphics background:
    // without this, a black background showed white until the first new page or repaint.
    if (platform::DeviceContext* dc = graphics_target();
        dc != nullptr && !g_graphics.slider_running) {
        // Clearing and replaying from word 0 paints the background and any existing picture;
        // skipped while a slider runs, which draws later.
        graphwin_clear(dc);
        display_list_replay(*dc, 0);
    }
    g_graphics.last_opened = n;
    update_graphics_flags();
    return 0;
}

// n 0 means the current window; returns kMsgGraphwinLastStays when n is the only shown window
// among 1 to 6, otherwise 0, and ignores numbers outside 1..9.
int graphwin_close(int n) {
    if (n == 0) n = g_graphics.current;
    if (n < 1 || n > 9) return 0;
    platform::UiBackend* ui = graphics_window_table_ui_or_null();
    const int w = n + kGraphicsFirstWindow - 1;
    int chosen = 0;
    const bool was_current = n == g_graphics.current;
    if (frame_shown(n)) {
        if (n <= 6 && shown_among(1, 6) <= 1) return kMsgGraphwinLastStays;  // the last stays
        sliders_remove();
        if (ui != nullptr) ui->show_window(w, false);
        // A closed current window passes the selection to the first other shown window of 1 to 9,
        // reopened after the record is emptied.
        if (was_current) {
            for (int i = 1; i <= 9; ++i) {
                if (i != n && frame_shown(i)) {
                    chosen = i;
                    break;
                }
            }
            if (chosen == 0) g_graphics.last_opened = 0;
            graphwin_select(0);
        }
    }
    // The record's list storage is released outright, not merely emptied, along with its offscreen
    // picture, title and command text.
    release_graphics_offscreen(n);
    GraphicsWindow& g = g_graphics.records[n];
    g.words.clear();
    g.words.shrink_to_fit();
    g.write = 0;
    g.mark = -1;
    g.viewport = FrameBox{};
    g.world = FrameBox{};
    g.pen_colour = 1;
    g.command_text[0] = 0;
    window_record(w).title[0] = 0;
    refresh_caption(n);
    if (chosen != 0) graphwin_open(chosen, 0, 0, 0, 0);
    // Graphics windows 1 and 2 belong together: closing one closes the other.
    if (n == 1 && frame_shown(2)) graphwin_close(2);
    if (n == 2 && frame_shown(1)) graphwin_close(1);
    // With one window of 1 to 6 left, its close control is disabled so it cannot be closed.
    if (ui != nullptr && shown_among(1, 6) == 1) {
        for (int i = 1; i <= 6; ++i) {
            if (frame_shown(i)) ui->set_close_enabled(i + kGraphicsFirstWindow - 1, false);
        }
    }
    update_graphics_flags();
    return 0;
}

void graphwin_set_title(const char* text) {
    if (g_graphics.current < 1 || g_graphics.current > 9 || text == nullptr) return;
    char* title = window_record(g_graphics.current + kGraphicsFirstWindow - 1).title;
    // Titles longer than kWindowTitleSize - 1 are cut there and always end with a terminator.
    std::strncpy(title, text, kWindowTitleSize - 1);
    title[kWindowTitleSize - 1] = 0;
    refresh_caption(g_graphics.current);
}

void graphwin_clear(platform::DeviceContext* dc) {
    if (dc == nullptr) return;
    const GraphicsWindow* g = graphics_current_record();
    if (g == nullptr) return;
    // The pane record always has a white background; other windows follow the white-background
    // setting, black otherwise.
    const bool white = graphics_white_background() || g_graphics.current == kGraphicsPaneRecord;
    const platform::Colour background =
        white ? platform::Colour{255, 255, 255} : platform::Colour{0, 0, 0};
    dc->fill_rect({0, 0, g->width, g->height}, background);
    // The fill may change the selected pen, so the next line reselects it.
    forget_selected_pen();
}

// Starts a fresh picture in the current window; a nonzero clear_title also clears its title and
// stores the page command.
void graphwin_new_page(int clear_title) {
    clear_pending_points();
    clear_display_list_full_latch();
    GraphicsWindow* g = graphics_current_record();
    if (g == nullptr) return;
    // A new page is laid out for the area as it is now.
    g->layout_width = g->layout_height = 0;
    g->keeps_shape = false;
    // A new picture starts whole in view; the window's own line drawing it again (a redraw, an
    // update of every window, a slider moved) keeps the view the user zoomed to.
    const bool redraw = test_state_flag(kFlagOutputHeldBack) != 0 || g_graphics.slider_running;
    graphwin_reset(redraw ? 0 : 1);
    // The user's pen sequence stays; only its place goes back to the start.
    gfx_rewind_color_cycle();
    graphics_apply_frames();
    reset_text_settings();
    if (g_graphics.slider_running) {
        g_graphics.deferred = true;
        g->clear_mark = true;
    }
    // The surface is cleared now only when no slider runs, no clear is pending, and either nothing
    // is deferred or the title is being cleared.
    if (!g_graphics.slider_running && !g_graphics.clear_pending &&
        (!g_graphics.deferred || clear_title != 0)) {
        graphwin_clear(graphics_target());
    }
    if (clear_title != 0 && g_graphics.current != kGraphicsPaneRecord) {
        char* title = window_record(g_graphics.current + kGraphicsFirstWindow - 1).title;
        // A stored command text is dropped together with the title unless the title latch is set
        // or output is held back; otherwise a title with no command text behind it is cleared.
        if (!graphics_title_latch() && !test_state_flag(kFlagOutputHeldBack) &&
            g->command_text[0] != 0) {
            g->command_text[0] = 0;
            title[0] = 0;
            refresh_caption(g_graphics.current);
        } else if (g->command_text[0] == 0 && title[0] != 0) {
            title[0] = 0;
            refresh_caption(g_graphics.current);
        }
        if (!g_graphics.slider_running) keep_page_command(g_graphics.current);
    }
    update_graphics_flags();
}

// Example: packed_size 0x01900280 gives width 640 (low 16 bits) and height 400 (high 16 bits).
void graphwin_resized(int window, std::uint32_t packed_size) {
    const int n = window - kGraphicsFirstWindow + 1;
    if (n < 1 || n > 9) return;
    GraphicsWindow& g = g_graphics.records[n];
    g.width = static_cast<int>(packed_size & 0xFFFF);
    g.height = static_cast<int>(packed_size >> 16);
    if (n == g_graphics.current) graphics_apply_frames();
}

void front_current_graphics_window() {
    const int n = graphics_current();
    // Does nothing while a slider runs, with no window selected, or for the pane.
    if (g_graphics.slider_running || n < 1 || n == kGraphicsPaneRecord) return;
    platform::UiBackend* ui = graphics_window_table_ui_or_null();
    const int w = n + kGraphicsFirstWindow - 1;
    // A window already active or hidden is not brought to the front.
    if (ui == nullptr || ui->active_window() == w || !frame_shown(n)) return;
    ui->activate_window(w);
}

void update_graphics_flags() {
    const GraphicsWindow* g = graphics_current_record();
    // The not-empty flag needs a selected window with a list and at least one word written.
    if (g != nullptr && g->has_list() && g->write > 0) {
        set_state_flag(kFlagDisplayListNotEmpty);
    } else {
        clear_state_flag(kFlagDisplayListNotEmpty);
    }
    platform::UiBackend* ui = graphics_window_table_ui_or_null();
    // The control window flag follows whether window 6 exists and is visible.
    if (ui != nullptr && ui->window_exists(6) && ui->window_visible(6)) {
        set_state_flag(kFlagControlWindowShown);
    } else {
        clear_state_flag(kFlagControlWindowShown);
    }
}

// Reports 0 x 0 while no window is selected.
void graphwin_get_size(int* w, int* h) {
    const GraphicsWindow* g = graphics_current_record();
    *w = g != nullptr ? g->width : 0;
    *h = g != nullptr ? g->height : 0;
}

void graphwin_set_mouse_callback(int (*fn)(double, double, double, double)) {
    // The callback goes to the window opened last, not necessarily the current one; with none
    // opened it is dropped.
    if (g_graphics.last_opened >= 1 && g_graphics.last_opened <= 9)
        g_graphics.records[g_graphics.last_opened].mouse_callback = fn;
}

int create_graphics_text_window(void (*pick)(std::uint32_t point)) {
    platform::UiBackend* ui = graphics_window_table_ui_or_null();
    if (ui == nullptr) return -1;
    // A null pick keeps the pick routine already set.
    if (pick != nullptr) set_graphics_pane_pick(pick);
    constexpr int w = platform::kWindowGraphicsText;
    if (!ui->window_exists(w)) {
        if (ui->create_window(w, " ", graphics_pane_handler()) != 0) return -1;
        ui->show_window(w, false);
        ui->set_window_label(w, window16_label());
        // The sizes start-up gives: a list of 4000 lines, 16 rows of 9 columns, 3 label lines,
        // a grid of 5 lines and 50 columns.
        // A backend without panes keeps the drawing pane alone.
        if (const int r = create_window16_panes(Window16Shape{}); r == kMsgOutOfMemory) {
            return r;
        }
    }
    GraphicsWindow& g = g_graphics.records[kGraphicsPaneRecord];
    platform::Size size{400, 300};
    if (platform::DeviceContext* dc = ui->device_context(w)) size = dc->size();
    // The pane's record is set up, with its kPaneWords-word list, only the first time; a later
    // call keeps its picture.
    if (!g.has_list()) {
        graphwin_init_record(kGraphicsPaneRecord, size.width, size.height);
        try {
            g.words.assign(kPaneWords, 0);
        } catch (const std::bad_alloc&) {
            return kMsgOutOfMemory;
        }
    }
    return 0;
}

void reset_graphics_windows() {
    // Runs when the graphics layer is reset: the state is replaced whole, then the mapping, list
    // storage, target, primitives, mouse, file types and sliders each go back to start.
    clear_window16_label();
    // The strip hooks installed at start stay.
    set_graphics_pane_pick(nullptr);
    // Argument 0 asks for every offscreen picture to be released before the records that refer to
    // them are wiped.
    release_graphics_offscreen(0);
    g_graphics = GraphicsWindowsState{};
    reset_graphics_mapping();
    reset_display_list_storage();
    set_graphics_target(nullptr);
    reset_draw_primitives();
    reset_mouse_tracking();
    reset_graphics_file_types();
    reset_sliders();
}

namespace {
// Registers reset_graphics_windows with the graphics reset layer under this file's name.
const platform::StateReset graphics_window_table_state_reset{
    "graphics/graphics_window_table", reset_graphics_windows, platform::ResetLayer::graphics};
}  // namespace
