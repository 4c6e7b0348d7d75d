/*
 * Builds the caption of each program window from stored texts and messages and keeps a copy of
 * what each window was given. It also places windows from the saved geometry setting or from
 * built-in default rectangles, and can cascade the children of the MDI area. One file-level
 * Captions record holds all this state, and reset_window_captions clears it. Updates are skipped
 * when no UI backend is current or the window does not exist, but the caption is still recorded
 * for window_caption.
 */
#include "app/window_captions.h"

#include <array>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/settings.h"
#include "runtime/table_messages.h"
#include "ui/window_table.h"

namespace {

// Longest title set_graphics_window_title keeps; a 60-character title keeps its first 47
// characters.
constexpr int kTitleLimit = 47;
// Default sizes in pixels: a text window holds 80 columns and 15 lines of the fixed font.
constexpr int kFixedCharWidth = 8;
constexpr int kFixedCharHeight = 16;

// All the module's state; a default-constructed value is the reset state, in which nothing has
// been applied yet.
struct Captions {
    // The main and edit texts as last applied, compared by apply_pending_captions to spot a
    // change.
    std::string applied_main;
    std::string applied_edit;
    // False until the first apply_pending_captions, so that first pass sets both captions even if
    // the texts are empty.
    bool applied = false;
    // Indexed by window number; a valid window always has an entry here, so window_caption never
    // reads out of range.
    std::string shown[platform::kWindowCount];
    // Titles set by set_graphics_window_title; an empty entry falls back to the numbered default
    // caption.
    std::string graphics_titles[platform::kWindowCount];
    bool unsaved = false;
};

Captions window_captions_g;

platform::UiBackend* window_captions_ui_or_null() {
    return platform::current_ui();
}

bool outside_mdi(int window) {
    return window == platform::kWindowList || window == platform::kWindowEdit ||
           window == platform::kWindowGraphicsText;
}

// Returns an empty string for windows with no caption of their own, and update_window_title then
// leaves them untouched.
std::string compose(int window) {
    if (window == platform::kWindowFrame) {
        const std::string& text = main_window_caption();
        // A lens with changes not yet saved is marked, as a designer knows from other programs.
        const char* mark = window_captions_g.unsaved ? "*" : "";
        // With an empty text and unsaved changes the result is the program caption followed by "
        // *"; with the text "a" it is the program caption, " - *a".
        return text.empty() ? std::string(kProgramCaption) + (window_captions_g.unsaved ? " *" : "")
                            : std::string(kProgramCaption) + " - " + mark + text;
    }
    if (window == platform::kWindowEdit) {
        const std::string& text = edit_window_caption();
        const std::string word = msg_text(kMsgEditCaption);
        return text.empty() ? word : word + " - " + text;
    }
    if (platform::is_graphics_window(window)) {
        if (!window_captions_g.graphics_titles[window].empty())
            return window_captions_g.graphics_titles[window];
        // Graphics windows 1 to 6 have toolbars and a caption of their own kind.
        const int graphics = window - platform::kWindowGraphicsFirst + 1;
        const int message = graphics <= 6 ? kMsgGraphicsCaption : kMsgOtherGraphicsCaption;
        char text[64];
        // The message is cut to 40 characters, so the result always fits the 64-byte buffer; the
        // third graphics window reads "<message> 3".
        std::snprintf(text, sizeof text, "%.40s %d", msg_text(message), graphics);
        return text;
    }
    if (window == platform::kWindowSpreadsheet || window == platform::kWindowList) {
        return msg_text(kMsgSheetCaption);
    }
    return {};
}

}  // namespace

// The caption is stored before the backend is checked, so a window made later can still report it
// through window_caption.
int update_window_title(int window, int) {
    if (!platform::is_valid_window(window)) return platform::kUiBadWindow;
    const std::string caption = compose(window);
    if (caption.empty()) return 0;
    window_captions_g.shown[window] = caption;
    platform::UiBackend* ui = window_captions_ui_or_null();
    if (ui == nullptr || !ui->window_exists(window)) return 0;
    // The frame takes its title through its own call, whose result is not passed on, so this
    // branch always returns 0.
    if (window == platform::kWindowFrame) {
        ui->set_frame_title(caption);
        return 0;
    }
    return ui->set_window_title(window, caption);
}

void apply_pending_captions() {
    const std::string& main = main_window_caption();
    const std::string& edit = edit_window_caption();
    // Each caption is recomposed only when its own text changed, so an unchanged edit caption is
    // not reset when only the main text moves.
    if (!window_captions_g.applied || main != window_captions_g.applied_main) {
        window_captions_g.applied_main = main;
        update_window_title(platform::kWindowFrame, 0);
    }
    if (!window_captions_g.applied || edit != window_captions_g.applied_edit) {
        window_captions_g.applied_edit = edit;
        update_window_title(platform::kWindowEdit, 0);
    }
    window_captions_g.applied = true;
}

void set_unsaved_mark(bool unsaved) {
    // Only a change of state rewrites the frame caption.
    if (unsaved == window_captions_g.unsaved) return;
    window_captions_g.unsaved = unsaved;
    update_window_title(platform::kWindowFrame, 0);
}

const char* window_caption(int window) {
    // The pointer stays valid only until this window's caption is composed again or the state is
    // reset.
    return platform::is_valid_window(window) ? window_captions_g.shown[window].c_str() : "";
}

void set_graphics_window_title(int window, const char* title) {
    if (!platform::is_graphics_window(window)) return;
    window_captions_g.graphics_titles[window] =
        std::string(title != nullptr ? title : "").substr(0, kTitleLimit);
    update_window_title(window, 0);
}

// Moves the top-left corner and keeps the size: {10, 20, 110, 70} moved to 5, 5 becomes {5, 5,
// 105, 55}.
void move_window(int window, int x, int y) {
    platform::UiBackend* ui = window_captions_ui_or_null();
    if (ui == nullptr || !ui->window_exists(window)) return;
    platform::Rect r = ui->window_rect(window);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    ui->set_window_rect(window, {x, y, x + w, y + h});
}

// Windows inside the MDI area are left alone; on a 1024-wide screen a left edge at 1010 lies
// beyond 1004 and sends the window to 0, 0.
void keep_window_on_screen(int window, int) {
    platform::UiBackend* ui = window_captions_ui_or_null();
    if (ui == nullptr || !ui->window_exists(window) || !outside_mdi(window)) return;
    const platform::Rect r = ui->window_rect(window);
    const platform::Size screen = ui->screen_size();
    if (r.left < 0 || r.top < 0 || r.left > screen.width - 20 ||
        r.top > screen.height + kCaptionHeight - 20) {
        move_window(window, 0, 0);
    }
}

namespace {

// The rectangle window n (1..16) takes when the settings hold none; false for a window that
// places itself (the graphics windows when they are first opened, the edit window below the
// frame's bars when it is made).
bool default_child_rect(platform::UiBackend& ui, int n, platform::Rect* r) {
    const platform::Size screen = ui.screen_size();
    if (platform::is_text_window(n)) {
        // Text windows step 10 pixels apart: window 1 gets {5, 5, 669, 290} and window 2 starts at
        // 15, 15.
        const int at = 10 * n - 5;
        *r = {at, at, at + 80 * kFixedCharWidth + 24, at + 15 * (kFixedCharHeight + 1) + 30};
    } else if (n == platform::kWindowSpreadsheet) {
        // On a 1024-wide screen the spreadsheet spans 180 to 844 at the top, 200 pixels high.
        const int width = 80 * kFixedCharWidth + 24;
        *r = {(screen.width - width) / 2, 0, (screen.width + width) / 2, 200};
    } else if (n == platform::kWindowList) {
        *r = {screen.width / 2 - 100, screen.height / 2 - 75, screen.width / 2 + 100,
              screen.height / 2 + 75};
    } else if (n == platform::kWindowControl) {
        *r = {screen.width - 210, screen.height / 2, screen.width - 10, screen.height / 2 + 100};
    } else if (n == platform::kWindowGraphicsText) {
        // This window keeps its present size and is only centred on the screen.
        const platform::Rect now = ui.window_rect(n);
        const int width = now.right - now.left;
        const int height = now.bottom - now.top;
        *r = {(screen.width - width) / 2, (screen.height - height) / 2, (screen.width + width) / 2,
              (screen.height + height) / 2};
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Starts at 1, so the frame (window 0) is never placed here; stored geometry is used only when
// both its width and height are positive.
void place_child_windows() {
    platform::UiBackend* ui = window_captions_ui_or_null();
    if (ui == nullptr) return;
    for (int n = 1; n < platform::kWindowCount; ++n) {
        if (!ui->window_exists(n)) continue;
        const int x = get_setting_int(kSetWindowGeometry, n, 0);
        const int y = get_setting_int(kSetWindowGeometry, n, 1);
        const int w = get_setting_int(kSetWindowGeometry, n, 2);
        const int h = get_setting_int(kSetWindowGeometry, n, 3);
        platform::Rect r;
        if (w > 0 && h > 0) {
            r = {x, y, x + w, y + h};
        } else if (!default_child_rect(*ui, n, &r)) {
            continue;  // graphics windows place themselves when they are first opened
        }
        // A placement kept by an earlier run (maybe on another screen) opens usable and on the
        // screen; a child of the frame's window area is kept inside it when it shows. The edit
        // window may come up smaller off the title bars in sight, as when it is made.
        const platform::Size least =
            n == platform::kWindowEdit ? usable_window_size(n) : platform::Size{};
        // Only the edit window gets a least size; the others pass an empty one.
        ui->offer_window_rect(n, placement_in_view(n, r, ui->screen_size()), least);
    }
}

void cascade_child_windows() {
    platform::UiBackend* ui = window_captions_ui_or_null();
    if (ui == nullptr) return;
    // Windows skipped below keep a zero least size in their slot.
    std::array<platform::Size, platform::kWindowCount> least{};
    const int mdi_width = ui->mdi_client_size().width;
    for (int n = 1; n < platform::kWindowCount; ++n) {
        if (!ui->window_exists(n) || outside_mdi(n)) continue;
        platform::Rect r;
        if (platform::is_graphics_window(n)) {
            // Graphics windows take their default placement from the MDI area's width and their
            // own tool strip, not from default_child_rect.
            r = default_graphics_placement(n, mdi_width, ui->tool_strip_height(n));
        } else if (!default_child_rect(*ui, n, &r)) {
            continue;
        }
        least[static_cast<std::size_t>(n)] = {r.right - r.left, r.bottom - r.top};
    }
    ui->cascade_windows(least);
}

void reset_window_captions() {
    // Clears the applied flag too, so the next apply_pending_captions sets both captions again.
    window_captions_g = Captions{};
}

namespace {
// Hands reset_window_captions to the platform's state-reset registry under the app layer.
const platform::StateReset window_captions_state_reset{"app/window_captions", reset_window_captions,
                                                       platform::ResetLayer::app};
}  // namespace
