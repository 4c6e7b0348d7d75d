/*
 * Carries out the graphics commands of the command language and registers them with the
 * dispatcher. Each cmd_ handler switches on current_command(), reads its arguments through
 * arg_int, arg_double and cell_text, and calls the drawing primitives or the window, slider and
 * file functions; most then refresh the graphics flags. Each graphics window 1..9 keeps a stored
 * command text: typed drawing commands start or extend it, and run_window_text replays it with the
 * output-held-back flag set, so a replay is never recorded again. Routine names for mouse drags
 * and sliders live in one module state, which mouse_dragged and slider_moved turn into command
 * lines; install_graphics_commands must run before any of this is reachable.
 */
#include "graphics/graphics_commands.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/draw_primitives.h"
#include "graphics/graphics_files.h"
#include "graphics/graphics_mouse.h"
#include "graphics/graphics_replay.h"
#include "graphics/graphics_sliders.h"
#include "graphics/graphics_snapshot.h"
#include "graphics/graphics_text.h"
#include "graphics/graphics_window.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/command_levels.h"
#include "runtime/command_text.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_help.h"
#include "runtime/text_output.h"
#include "runtime/window_services.h"
#include "ui/window_table.h"

namespace {

// Gives "" rather than null for a missing, non-character, empty or textless cell, so callers can
// hand the result straight to strlen, strcpy or a title setter.
const char* cell_text(int i) {
    const ArgCell* c = arg_cell(i);
    if (c == nullptr || c->type != kArgChar || c->text_length == 0 || c->value.text == nullptr) {
        return "";
    }
    return c->value.text;
}

// A double array argument with at least n elements, or null.
const double* double_array(int i, int n) {
    const ArgShape* s = arg_shape(i);
    const ArgCell* c = arg_cell(i);
    if (s == nullptr || c == nullptr || s->type != kArgDouble || s->dim1 <= 0 ||
        c->value.text == nullptr) {
        return nullptr;
    }
    // The element count is dim1, times dim2 when dim2 is positive: a 5-element vector gives 5 and
    // a 3×4 array gives 12. dim1 is widened to long before the product is formed.
    const long count = static_cast<long>(s->dim1) * (s->dim2 > 0 ? s->dim2 : 1);
    return count >= n ? reinterpret_cast<const double*>(c->value.text) : nullptr;
}

void bring_to_front(int window) {
    // Only a positive window number is activated, and only when the activation service is
    // installed.
    if (window > 0 && window_services().activate_window != nullptr) {
        window_services().activate_window(window);
    }
}

// Runs a window's stored text (or a given one) with its output numbers kept and state flag 7
// set, so that the new page the text starts keeps the text.
int run_window_text(int n, const char* text) {
    // With no text nothing runs: the held-back flag is cleared and output rows are marked again,
    // and 0 is returned.
    if (text == nullptr || text[0] == 0) {
        clear_state_flag(kFlagOutputHeldBack);
        output_rows_mark(1);
        return 0;
    }
    if (n > 0) {
        // A negative result from opening window n is an error code and is returned before any flag
        // is set.
        const int opened = graphwin_open(n, 0, 0, 0, 0);
        if (opened < 0) return opened;
        set_state_flag(kFlagOutputHeldBack);
        bring_to_front(opened);
    } else {
        set_state_flag(kFlagOutputHeldBack);
    }
    // output_rows_mark(0) here is paired with output_rows_mark(1) after the run; both are restored
    // whatever the run returns.
    output_rows_mark(0);
    // The text may replace itself while it runs: run a copy.
    char copy[kGraphicsTextSize];
    // Copies at most kGraphicsTextSize - 1 characters and terminates explicitly, so a longer text
    // is cut rather than overrun.
    std::strncpy(copy, text, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    const int result = run_command_string(copy, 0);
    clear_state_flag(kFlagOutputHeldBack);
    output_rows_mark(1);
    return result;
}

// A character size in character units as the viewport's code in tenths (0: the default).
std::int32_t size_code(double size) {
    // NaN or infinity gives 0, the default size. Otherwise the size is clamped to 0..25 and
    // rounded to tenths: 1.234 gives 12, 30 gives 250, and -1 gives 0.
    if (!std::isfinite(size)) return 0;
    return static_cast<std::int32_t>(std::clamp(size, 0.0, 25.0) * 10 + 0.5);
}

constexpr int kRoutineNameSize = 16;

// Routine names of the command language, one per graphics window (clicks) and one per slider,
// and the latch of the window title.
struct GraphicsCommandsState {
    // Indexed directly by window number 1..9, so row 0 is never used; an empty name means no
    // routine is bound.
    char mouse_routines[10][kRoutineNameSize] = {};
    // Indexed by the slider index that slider_create returns.
    char slider_routines[kSliderCount][kRoutineNameSize] = {};
    bool title_latch = false;
};

GraphicsCommandsState g_graphics_commands;

// A name of up to kRoutineNameSize - 1 characters fits with its terminator; a longer one sets the
// error message and leaves the target unchanged. An empty name is stored as empty, which unbinds.
int store_routine_name(char* target, const char* name) {
    if (std::strlen(name) > kRoutineNameSize - 1) {
        return set_error_msg(kMsgRoutineNameTooLong, name, kRoutineNameSize - 1);
    }
    std::strcpy(target, name);
    return 0;
}

}  // namespace

int slider_moved(int index, int id, double value) {
    // An out-of-range index or a slider without a routine is ignored and returns 0. Otherwise it
    // runs the line "routine id value", with the value in %12.5e form.
    if (index < 0 || index >= kSliderCount || g_graphics_commands.slider_routines[index][0] == 0)
        return 0;
    char line[96];
    std::snprintf(line, sizeof line, "%s %d %12.5e", g_graphics_commands.slider_routines[index], id,
                  value);
    return run_command_string(line, 0);
}

int mouse_dragged(double x0, double y0, double x1, double y1) {
    // Looks up the routine of the current graphics window and passes the drag's start and end
    // world coordinates as four %12.5e numbers.
    const int n = graphics_current();
    if (n < 1 || n > 9 || g_graphics_commands.mouse_routines[n][0] == 0) return 0;
    char line[128];
    std::snprintf(line, sizeof line, "%s %12.5e %12.5e %12.5e %12.5e",
                  g_graphics_commands.mouse_routines[n], x0, y0, x1, y1);
    return run_command_string(line, 0);
}

bool graphics_title_latch() {
    return g_graphics_commands.title_latch;
}

void clear_graphics_title_latch() {
    g_graphics_commands.title_latch = false;
}

void graphics_level_text(const char* text, const char* command) {
    const int n = graphics_current();
    if (n < 1 || n > 9 || text == nullptr || command == nullptr) return;
    // The stored text is the given text, a space, and the command. The ctable text for (94, 93) is
    // appended after "; " only while the joined string stays under 238 characters; otherwise it is
    // left off.
    std::string stored = std::string(text) + " " + command;
    if (const char* extra = ctable_find_text(94, 93); extra != nullptr && extra[0] != 0) {
        const std::string joined = stored + "; " + extra;
        if (joined.size() < 238) stored = joined;
    }
    // If storing fails, the error is shown and no title is set.
    if (set_graphics_command_text(n, stored.c_str()) != 0) {
        show_error(kErrorTextReady);
        return;
    }
    // A non-empty ctable title for (94, 91) is shown on the window and latches title_latch until
    // clear_graphics_title_latch.
    if (const char* title = ctable_find_text(94, 91); title != nullptr && title[0] != 0) {
        graphwin_set_title(title);
        g_graphics_commands.title_latch = true;
    }
}

int run_graphics_window_text(int n) {
    return run_window_text(n, graphics_command_text(n));
}

const char* graphics_command_text(int n) {
    // Null outside 1..9; run_window_text treats null as an empty text.
    if (n < 1 || n > 9) return nullptr;
    return graphics_record(n).command_text;
}

namespace {

// The current command is one of a typed or menu line: not one a procedure, a stored text (a
// redraw) or another command runs.
bool typed_command() {
    // False while a stored text is running (held-back flag set) or when the handler is nested
    // inside another command.
    if (test_state_flag(kFlagOutputHeldBack) || handler_depth() != 1) return false;
    const LineRunnerHooks& hooks = line_runner_hooks();
    // A typed line runs as the command language's first level; a procedure it calls, deeper.
    return hooks.kpl_depth == nullptr || hooks.kpl_depth() <= 2;
}

}  // namespace

void keep_page_command(int n) {
    // Only the first typed command on an empty page becomes the page's text; later ones go through
    // add_to_page_command.
    if (n < 1 || n > 9 || !typed_command()) return;
    // A page the user asks for by name is an empty page, not a drawing to repeat.
    if (current_command() == kCmdNewPage || current_command() == kCmdNewPageUntitled) return;
    char* stored = graphics_record(n).command_text;
    if (stored[0] != 0) return;
    std::string text;
    // A command that fails to format or would not fit is simply not kept.
    if (format_command_text(text, 0) < 0 || text.size() > kGraphicsTextSize - 1) return;
    std::strcpy(stored, text.c_str());
}

void add_to_page_command(int n) {
    if (n < 1 || n > 9 || !typed_command()) return;
    char* stored = graphics_record(n).command_text;
    // Appends only to a page that already has a text. If "; command" would push it past
    // kGraphicsTextSize - 1, the stored text stays as it was.
    if (stored[0] == 0) return;
    std::string text;
    if (format_command_text(text, 0) < 0) return;
    const std::string joined = std::string(stored) + "; " + text;
    if (joined.size() > kGraphicsTextSize - 1) return;
    std::strcpy(stored, joined.c_str());
}

int set_graphics_command_text(int n, const char* text) {
    // An n outside 1..9 or a null text is ignored and returns 0.
    if (n < 1 || n > 9 || text == nullptr) return 0;
    if (std::strlen(text) > kGraphicsTextSize - 1) {
        return set_error_msg(kMsgGraphicsTextTooLong, kGraphicsTextSize - 1);
    }
    char* stored = graphics_record(n).command_text;
    std::strcpy(stored, text);
    // "off" in any letter case clears the text. An empty text also clears the title of the
    // matching window record: n = 1 maps to kGraphicsFirstWindow.
    if (strcasecmp(stored, "off") == 0) stored[0] = 0;
    if (stored[0] == 0) window_record(n + kGraphicsFirstWindow - 1).title[0] = 0;
    graphwin_refresh_caption(n);
    return 0;
}

int cmd_graphics_window() {
    switch (current_command()) {
        case kCmdGraphicsMark:
            gfx_mark();
            break;
        case kCmdGraphicsRewind:
            gfx_rewind();
            break;
        case kCmdViewportBox:
            gfx_frame_box();
            break;
        case kCmdGraphicsRefresh:
            graphwin_refresh(0);
            break;
        case kCmdPen:
            gfx_set_color(arg_int(0));
            break;
        case kCmdLineStyle:
            gfx_set_line_style(arg_int(0));
            break;
        case kCmdMarker:
            gfx_marker(arg_int(0), arg_double(1));
            break;
        case kCmdNewPage:
            // A new page is started only once the graphics device is ready; argument 1 asks for
            // the untitled page.
            if (test_state_flag(kFlagGraphicsDeviceReady)) graphwin_new_page(0);
            break;
        case kCmdNewPageUntitled:
            if (test_state_flag(kFlagGraphicsDeviceReady)) graphwin_new_page(1);
            break;
        case kCmdMouseRoutine: {
            // The routine binds to the most recently opened window, not to the current one.
            const int n = graphwin_last_opened();
            if (n < 1 || n > 9) break;
            if (const int r =
                    store_routine_name(g_graphics_commands.mouse_routines[n], cell_text(0));
                r != 0)
                return r;
            // An empty routine name removes the drag callback.
            graphwin_set_mouse_callback(
                g_graphics_commands.mouse_routines[n][0] != 0 ? mouse_dragged : nullptr);
            break;
        }
        case kCmdSlider: {
            char name[kRoutineNameSize];
            // The name is checked before the slider is made, so an overlong name creates no
            // slider.
            if (const int r = store_routine_name(name, cell_text(4)); r != 0) return r;
            const int index =
                slider_create(arg_int(1), arg_int(2), arg_int(0), cell_text(3), slider_moved,
                              arg_double(5), arg_double(6), arg_double(7));
            if (index < 0) return index;
            std::strcpy(g_graphics_commands.slider_routines[index], name);
            // The slider shows as soon as it is made; slider_layout closes the set.
            sliders_show();
            break;
        }
        case kCmdSliderRange: {
            const int r = slider_set_range(arg_int(0), arg_int(1), arg_double(2), arg_double(3),
                                           arg_double(4));
            if (r != 0) return r;
            break;
        }
        case kCmdSliderLayout:
            slider_layout();
            break;
        case kCmdSlidersHide:
            sliders_hide();
            break;
        case kCmdSliderValue: {
            double value = 0;
            const int r = slider_get_value(arg_int(0), &value);
            if (r != 0) return r;
            set_double_result(value);
            break;
        }
        case kCmdGraphwinClose: {
            // The window number for the message is worked out here (0 means the current window),
            // but graphwin_close receives the raw argument. Any result other than
            // kMsgGraphwinLastStays is ignored.
            const int n = arg_int(0) != 0 ? arg_int(0) : graphics_current();
            if (graphwin_close(arg_int(0)) == kMsgGraphwinLastStays) {
                msg_box(kMsgGraphwinLastStays, n);
            }
            break;
        }
        case kCmdGraphwinOpen: {
            // The arguments are passed reordered: window number first, then arguments 3 and 4,
            // then 1 and 2.
            const int r = graphwin_open(arg_int(0), arg_int(3), arg_int(4), arg_int(1), arg_int(2));
            if (r < 0) return r;
            bring_to_front(r);
            break;
        }
        case kCmdGraphwinTitle:
            graphwin_set_title(cell_text(0));
            break;
        default:
            break;
    }
    // Runs after every case, including unknown commands, but not after an early error return.
    update_graphics_flags();
    return 0;
}

int cmd_output_file() {
    switch (current_command()) {
        case kCmdHpglFile:
            return cmd_hpgl_file();
        case kCmdSheetPicture:
            return save_window_bitmap(arg_int(0));
        case kCmdTextwinTitle:
            textwin_set_title(cell_text(0));
            break;
        case kCmdOnErrorLine: {
            // The text may be the on-error line itself ("on_error_line on_error"): it is taken
            // whole before the line is written.
            const std::string text = cell_text(0);
            // snprintf cuts the text to kOnErrorLineSize - 1 characters.
            std::snprintf(on_error_line().line, kOnErrorLineSize, "%s", text.c_str());
            break;
        }
        default:
            break;
    }
    return 0;
}

int cmd_text_settings() {
    switch (current_command()) {
        case kCmdTextAngle:
            gfx_set_text_slant(arg_int(0), arg_int(1));
            break;
        case kCmdTextAnchor:
            // Changing the anchor keeps the current text angle.
            gfx_set_text_anchor(arg_int(0), text_settings().angle);
            break;
        case kCmdTextSize:
            // The pitch and line pitch are stored offset from their defaults of 10 and 20, so the
            // extras passed back are the differences. For example, pitch 13 gives an extra of 3,
            // and the size change keeps them.
            gfx_set_text_size(arg_double(0), text_settings().pitch - 10,
                              text_settings().line_pitch - 20);
            break;
        case kCmdTextPitch:
            // The size is kept in tenths: a stored 15 is passed as 1.5 character units.
            gfx_set_text_size(text_settings().size / 10.0, arg_double(0), arg_double(1));
            break;
        default:
            break;
    }
    return 0;
}

int cmd_graphics_draw() {
    const double x = arg_double(0), y = arg_double(1);
    // Only commands in the enumeration range from kCmdDrawRel to kCmdMoveTo are checked. A
    // non-finite coordinate makes them do nothing, without a flag update.
    if (current_command() >= kCmdDrawRel && current_command() <= kCmdMoveTo &&
        (!std::isfinite(x) || !std::isfinite(y))) {
        return 0;
    }
    switch (current_command()) {
        case kCmdDrawRel:
            gfx_draw_rel(x, y);
            break;
        case kCmdDrawTo:
            gfx_draw_to(x, y);
            break;
        case kCmdMoveRel:
            gfx_move_rel(x, y);
            break;
        case kCmdMoveTo:
            gfx_move_to(x, y);
            break;
        case kCmdViewport: {
            FrameBox f{arg_double(0), arg_double(1), arg_double(2), arg_double(3),
                       size_code(arg_double(4))};
            // Op 1 sets the box; which 1 is the viewport. Arguments 0..3 give the box and argument
            // 4 the character size code.
            gfx_frame(1, 1, &f);
            break;
        }
        case kCmdWorldFrame: {
            // Which 2 is the world frame: the coordinates come from arguments 1..4, and argument 0
            // goes into the last field.
            FrameBox f{arg_double(1), arg_double(2), arg_double(3), arg_double(4), arg_int(0)};
            gfx_frame(1, 2, &f);
            break;
        }
        default:
            break;
    }
    update_graphics_flags();
    return 0;
}

int cmd_polyline() {
    const int n = arg_int(2);
    // A count below 1 draws nothing and is not an error; both arrays must hold at least n
    // elements, or the error names n.
    if (n < 1) return 0;
    const double* x = double_array(0, n);
    const double* y = double_array(1, n);
    if (x == nullptr || y == nullptr) return set_error_msg(kMsgGraphicsArrays, n);
    switch (current_command()) {
        case kCmdPolyline:
            gfx_polyline(x, y, n, arg_int(3));
            break;
        case kCmdPolylineRel:
            // The same two arrays are read as offsets for the relative form.
            gfx_polyline_rel(x, y, n, arg_int(3));
            break;
        case kCmdPolylineClipped:
            gfx_polyline_clipped(x, y, n);
            break;
        case kCmdPolymarker:
            gfx_polymarker(x, y, n, arg_int(3), arg_double(4));
            break;
        default:
            break;
    }
    update_graphics_flags();
    return 0;
}

int cmd_graphics_title() {
    switch (current_command()) {
        case kCmdGwx: {
            int n = arg_int(0);
            // 0 selects the current window when it is 1..9, and window 1 otherwise; any other
            // out-of-range number is ignored.
            if (n == 0)
                n = graphics_current() >= 1 && graphics_current() <= 9 ? graphics_current() : 1;
            if (n < 1 || n > 9) return 0;
            // Storing "off" clears the text, so the run that follows only clears the held-back
            // flag.
            const int stored = set_graphics_command_text(n, cell_text(1));
            if (stored != 0) return stored;
            return run_window_text(n, graphics_command_text(n));
        }
        case kCmdGraphwinUpdate: {
            int n = arg_int(0);
            if (n == 0)
                n = graphics_current() >= 1 && graphics_current() <= 9 ? graphics_current() : 1;
            if (n < 1 || n > 9) return 0;
            return run_window_text(n, graphics_command_text(n));
        }
        case kCmdGraphwinRun:
            // Runs the given text with no window opened or stored.
            return run_window_text(0, cell_text(0));
        default:
            return 0;
    }
}

void graphics_setting_changed(int setting_id) {
    if (setting_id == 17) {
        // Setting 17 sets the output scale from its first entry.
        gfx_set_output_scale(get_setting_int(17, 0, 0));
        return;
    }
    if (setting_id != 15) return;
    std::int32_t sequence[256] = {};
    for (int i = 0; i < 256; ++i) sequence[i] = get_setting_int(15, i, 0);
    // Setting 15 is read as a 256-entry colour sequence; a first entry of 0 clears the cycle
    // instead of loading it.
    gfx_set_color_cycle(sequence[0] != 0 ? sequence : nullptr);
}

int cmd_graphics_zoom() {
    gfx_zoom(arg_double(0), arg_double(1), arg_double(2));
    return 0;
}

void install_graphics_commands() {
    set_handler(kSlotGraphicsWindow, cmd_graphics_window);
    set_handler(kSlotOutputFile, cmd_output_file);
    set_handler(kSlotTextSettings, cmd_text_settings);
    set_handler(kSlotGraphicsDraw, cmd_graphics_draw);
    set_handler(kSlotPolyline, cmd_polyline);
    set_handler(kSlotGraphicsTitle, cmd_graphics_title);
    set_handler(kSlotGraphicsZoom, cmd_graphics_zoom);
    set_handler(kSlotGraphicsWaitClick, cmd_graphics_wait_click);
    // Besides the dispatch slots, registers the text drawer and the hook that stores level texts
    // on the current window.
    set_graphics_text_drawer(gfx_text);
    set_level_graphics_text(graphics_level_text);
}

namespace {
void reset_graphics_commands() {
    // Clears every routine name and the title latch; registered to run with the graphics reset
    // layer.
    g_graphics_commands = GraphicsCommandsState{};
}
const platform::StateReset graphics_commands_state_reset{
    "graphics/graphics_commands", reset_graphics_commands, platform::ResetLayer::graphics};
}  // namespace
