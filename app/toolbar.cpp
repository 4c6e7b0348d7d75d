/*
 * Reads uncompressed BMP pictures into colour pixels (and palette indices for pictures with a
 * colour table), maps the four classic button greys to the backend's system colours, and builds
 * tool strips from a named list: each entry is parsed, its picture loaded, its button added to the
 * backend and its command registered in the toolbar text store. Enabled states are kept per
 * text-store item and pushed to the backend by refresh_toolbar_states, and run_toolbar_command
 * submits a clicked button's command line. The same state holds the interactive graphics-text
 * window: opening it sends output to the frame, and picks pass through the optional mapper to the
 * pick handler. Everything lives in toolbar_g, which reset_toolbars clears. The main strip must be
 * built before the spreadsheet strip, whose items and commands are numbered after the main
 * strip's.
 */
#include "app/toolbar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "graphics/graphics_window.h"
#include "platform/state_reset.h"
#include "runtime/menu_store.h"
#include "runtime/messages.h"
#include "runtime/table_files.h"
#include "runtime/table_lists.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"

namespace {

// The strip height used when no button picture was loaded: 16 plus a margin above and below.
constexpr int kNoBitmapHeight = 16;
// A picture larger than this is no button, start-up or About picture; refusing it keeps a
// damaged header from asking for gigabytes.
constexpr int kBitmapSideLimit = 512;

// Buttons of every strip in one list, each tagged with its parent window; enabled is indexed by
// text-store item and is sized to kToolbarItemLimit on first use.
struct Toolbars {
    std::vector<ToolbarButton> buttons;
    std::vector<int> enabled;  // per item of the text store
    int last_height = kNoBitmapHeight + 2 * kToolbarMargin;
    // Set only when the main strip is built, from its full entry count including entries whose
    // picture was missing.
    int main_items = 0;  // items of the frame toolbar; the spreadsheet strip's follow them
};

struct InteractiveWindow {
    bool open = false;
    // The output window in use before the interactive window opened; close_interactive_window
    // restores it.
    int saved_output = 0;
    PickHandler pick = nullptr;
    bool suspended = false;
    bool level = false;
    // Stored negated from the identifier given to start_interactive_window.
    int identifier = 0;
    // Set to 3 by end_interactive_window and otherwise only read through cursor_state_word.
    int cursor_state = 0;
};

// The toolbars, the interactive window, and the pick mapper.
struct ToolbarState {
    Toolbars bars;
    InteractiveWindow window;
    PickMapper mapper = nullptr;
};

ToolbarState toolbar_g;

platform::UiBackend* toolbar_ui_or_null() {
    return platform::current_ui();
}

// Little-endian unsigned value of 1 to 4 bytes starting at at; callers keep at + bytes within b.
// Example: bytes 36 00 00 00 at offset 10 give 54.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | b[at + static_cast<std::size_t>(k)];
    return v;
}

bool same(platform::Colour c, int r, int gr, int b) {
    return c.red == r && c.green == gr && c.blue == b;
}

// "[-][gap]bitmap[:key],tooltip": the parts of a strip entry's first text.
struct ToolbarEntry {
    bool group = false;
    int gap = 0;
    std::string bitmap;
    int key = 0;
    std::string tooltip;
};

// Example: "-4save:3,Save file" gives group, gap 4, bitmap "save", key 3 and tooltip "Save file".
// Null text reads as empty, a gap over 1000 becomes 1000, and a key outside 1..24 becomes 0 (no
// key).
ToolbarEntry parse_entry(const char* text) {
    ToolbarEntry e;
    const char* p = text != nullptr ? text : "";
    if (*p == '-') {
        e.group = true;
        ++p;
    }
    while (*p >= '0' && *p <= '9') e.gap = e.gap * 10 + (*p++ - '0');
    if (e.gap > 1000) e.gap = 1000;
    const char* comma = std::strchr(p, ',');
    std::string name = comma != nullptr ? std::string(p, comma) : std::string(p);
    if (comma != nullptr) e.tooltip = comma + 1;
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos) {
        e.key = std::atoi(name.c_str() + colon + 1);
        if (e.key < 1 || e.key > 24) e.key = 0;
        name.resize(colon);
    }
    e.bitmap = name;
    return e;
}

// Spreadsheet strip items are numbered after the main strip's items; every other strip starts at
// item 0.
int item_base(int message) {
    return message == kMsgSheetToolbar ? toolbar_g.bars.main_items : 0;
}

// The graphics strip has its own command range; the others share kToolCommandFirst, offset by
// their item base so sheet commands follow the main strip's.
int command_base(int message) {
    if (message == kMsgGraphicsToolbar) return kGraphicsToolCommandFirst;
    return kToolCommandFirst + item_base(message);
}

}  // namespace

// --- bitmaps ---------------------------------------------------------------------------------

namespace {

using ColourMapper = void (*)(platform::Colour* table, int count);

// read_bitmap_file, with the colour table of a picture that has one mapped before its pixels
// are set from it: one pass over the picture (the splash picture is read at every start).
int decode_bitmap_file(const std::string& path, ToolbarBitmap& out, ColourMapper map_table) {
    // Cleared first, so a failed read leaves an empty bitmap rather than a previous picture.
    out = ToolbarBitmap{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return kMsgFileCannotOpen;
    // Read in blocks: a start reads the splash picture, and a byte at a time was a tenth of it.
    std::vector<std::uint8_t> b;
    char block[16384];
    // A short final read fails the stream but leaves gcount above zero, so the last partial block
    // is still appended.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        const auto* const read = reinterpret_cast<const std::uint8_t*>(block);
        b.insert(b.end(), read, read + in.gcount());
    }
    // 54 bytes are the 14-byte file header plus the smallest (40-byte) info header.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return kMsgFileDamaged;
    // Header fields by offset: 10 pixel data start, 14 info header size, 18 width, 22 height
    // (negative for top-down rows), 28 bits per pixel, 30 compression, 46 colours used.
    const std::uint32_t data_offset = le(b, 10, 4);
    const std::uint32_t header = le(b, 14, 4);
    const auto width = static_cast<std::int32_t>(le(b, 18, 4));
    const auto raw_height = static_cast<std::int32_t>(le(b, 22, 4));
    const std::uint32_t bits = le(b, 28, 2);
    const std::uint32_t compression = le(b, 30, 4);
    std::uint32_t used = le(b, 46, 4);
    // Only uncompressed pictures (compression 0) are read.
    if (header < 40 || 14 + static_cast<std::size_t>(header) > b.size() || compression != 0) {
        return kMsgFileDamaged;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return kMsgFileDamaged;
    const bool top_down = raw_height < 0;
    const int height = top_down ? -raw_height : raw_height;
    if (width <= 0 || height <= 0 || width > kBitmapSideLimit || height > kBitmapSideLimit) {
        return kMsgFileDamaged;
    }
    if (bits != 24) {
        // A used count of 0 or above 2^bits means the full table: a 4-bit picture with 0 gets 16
        // entries, 4 bytes each, right after the info header.
        const std::uint32_t most = 1u << bits;
        if (used == 0 || used > most) used = most;
        const std::size_t table_at = 14 + header;
        if (table_at + 4 * static_cast<std::size_t>(used) > b.size()) return kMsgFileDamaged;
        for (std::uint32_t k = 0; k < used; ++k) {
            const std::size_t at = table_at + 4 * k;
            // Table entries are stored blue, green, red, reserved.
            out.colour_table.push_back({b[at + 2], b[at + 1], b[at]});
        }
        // Mapping the table before the pixels are filled means every pixel gets the mapped colour
        // without a second pass.
        if (map_table != nullptr) {
            map_table(out.colour_table.data(), static_cast<int>(out.colour_table.size()));
        }
    }
    // Rows are padded to a multiple of 4 bytes: width 10 at 4 bits is 40 bits, (40 + 31) / 32 = 2
    // words, so 8 bytes per row.
    const std::size_t row_bytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // Compared against the bytes left after data_offset, so the sum of offset and pixel bytes is
    // never formed.
    if (data_offset > b.size() || row_bytes * height > b.size() - data_offset) {
        return kMsgFileDamaged;
    }
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height);
    if (bits != 24) out.indices.resize(out.pixels.size());
    // Through local pointers: a write through the byte indices may alias anything, and the
    // loop reloaded every vector's place for each pixel (the splash picture is read at start).
    const std::uint8_t* const bytes = b.data();
    const platform::Colour* const table = out.colour_table.data();
    const std::size_t table_size = out.colour_table.size();
    const unsigned mask = (1u << bits) - 1;
    for (int row = 0; row < height; ++row) {
        // Rows are stored bottom-up unless the height was negative, so output row 0 comes from the
        // last file row.
        const int file_row = top_down ? row : height - 1 - row;
        const std::uint8_t* const source =
            bytes + data_offset + row_bytes * static_cast<std::size_t>(file_row);
        const std::size_t first = static_cast<std::size_t>(row) * width;
        platform::Colour* const pixels = out.pixels.data() + first;
        if (bits == 24) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* const p = source + 3 * static_cast<std::size_t>(x);
                // True-colour pixels are stored blue, green, red.
                pixels[x] = {p[2], p[1], p[0]};
            }
            continue;
        }
        std::uint8_t* const indices = out.indices.data() + first;
        // An index beyond the table is a damaged file. The depths a picture has most are read
        // with their shifts known.
        auto take = [&](int x, unsigned index) {
            // Any index at or past the table size fails the whole picture as damaged.
            if (index >= table_size) return false;
            indices[x] = static_cast<std::uint8_t>(index);
            pixels[x] = table[index];
            return true;
        };
        if (bits == 8) {
            for (int x = 0; x < width; ++x) {
                if (!take(x, source[x])) return kMsgFileDamaged;
            }
        } else if (bits == 4) {
            for (int x = 0; x < width; ++x) {
                const unsigned byte = source[x / 2];
                // In 4-bit rows the even pixel of each byte is the high nibble.
                if (!take(x, x % 2 == 0 ? byte >> 4 : byte & 0xFu)) return kMsgFileDamaged;
            }
        } else {
            // A byte's pixels from its high bits down.
            for (int x = 0; x < width; ++x) {
                const unsigned bit = static_cast<unsigned>(x) * bits;
                // For 1 bit per pixel, x = 10 gives bit 10: byte 1, shifted right by 8 - 1 - 2 =
                // 5, masked to one bit.
                const unsigned index = (source[bit / 8] >> (8 - bits - bit % 8)) & mask;
                if (!take(x, index)) return kMsgFileDamaged;
            }
        }
    }
    return 0;
}

}  // namespace

// Decodes with the file's own colours, no system-colour mapping.
int read_bitmap_file(const std::string& path, ToolbarBitmap& out) {
    return decode_bitmap_file(path, out, nullptr);
}

// Only exact black, 128 grey, 192 grey and 223 grey are replaced, by button text, shadow, face and
// highlight; other colours stay, and nothing changes without a backend.
void map_toolbar_colours(platform::Colour* table, int count) {
    platform::UiBackend* ui = toolbar_ui_or_null();
    if (ui == nullptr || table == nullptr) return;
    using platform::SystemColour;
    for (int k = 0; k < count; ++k) {
        platform::Colour& c = table[k];
        if (same(c, 0, 0, 0)) {
            c = ui->system_colour(SystemColour::button_text);
        } else if (same(c, 128, 128, 128)) {
            c = ui->system_colour(SystemColour::button_shadow);
        } else if (same(c, 192, 192, 192)) {
            c = ui->system_colour(SystemColour::button_face);
        } else if (same(c, 223, 223, 223)) {
            c = ui->system_colour(SystemColour::button_highlight);
        }
    }
}

// The picture is ROOT/bin/bma/<name>.bmp; a picture with a colour table is mapped through the
// table while decoding, a true-colour one pixel by pixel afterwards.
int load_toolbar_bitmap(const char* name, ToolbarBitmap& out, int* width, int* height) {
    const std::string path = root_folder() + "/bin/bma/" + (name != nullptr ? name : "") + ".bmp";
    const int r = decode_bitmap_file(path, out, map_toolbar_colours);
    if (r != 0) return r;
    if (out.colour_table.empty()) {
        // A true-colour picture has no table: its pixels are mapped one by one.
        map_toolbar_colours(out.pixels.data(), static_cast<int>(out.pixels.size()));
    }
    if (width != nullptr) *width = out.width;
    if (height != nullptr) *height = out.height;
    return 0;
}

// --- strips ----------------------------------------------------------------------------------

int create_toolbar(int parent, int x, int y, int message) {
    (void)y;  // the backend lays its strip out itself
    // Message 0 only asks the height of the last strip built, without building anything.
    if (message == 0) return toolbar_g.bars.last_height;
    platform::UiBackend* ui = toolbar_ui_or_null();
    // Without the lists file or the named list the strip is left as it was and the last height is
    // answered.
    if (open_lists_file(0) != 0) return toolbar_g.bars.last_height;
    const int list = find_list(msg_text(message), true);
    if (list < 0) return toolbar_g.bars.last_height;
    // The list that was current (a parameter's value list) is current again afterwards.
    const int previous_list = current_list();
    select_list(list);
    int count = current_list_count();
    // Entries beyond kToolbarEntryLimit are ignored.
    if (count > kToolbarEntryLimit) count = kToolbarEntryLimit;

    // The entries are read before anything is registered: registering selects no other list,
    // but the strip's texts must all be known for the text block's size.
    struct Entry {
        ToolbarEntry spec;
        std::string command;
    };
    std::vector<Entry> entries;
    for (int k = 0; k < count; ++k) {
        const char* second = current_list_second(k);
        entries.push_back({parse_entry(current_list_first(k)), second != nullptr ? second : ""});
    }

    select_list(previous_list);
    // Rebuilding a strip first removes that parent's backend buttons and its entries in the button
    // list, so buttons are never doubled.
    if (ui != nullptr) ui->clear_tool_strip(parent);
    std::erase_if(toolbar_g.bars.buttons,
                  [parent](const ToolbarButton& b) { return b.window == parent; });
    int names = 0;
    int seconds = 0;
    int tallest = 0;
    int running_x = x;
    const int base = command_base(message);
    std::vector<ToolbarButton> made;
    if (toolbar_g.bars.enabled.size() < static_cast<std::size_t>(kToolbarItemLimit)) {
        toolbar_g.bars.enabled.assign(static_cast<std::size_t>(kToolbarItemLimit), 0);
    }
    for (int k = 0; k < count; ++k) {
        const Entry& e = entries[static_cast<std::size_t>(k)];
        // A group starts after a gap of at least the group margin.
        int gap = e.spec.gap;
        if (e.spec.group && gap < kToolbarGroupMargin) gap = kToolbarGroupMargin;
        // The gap is added before the picture loads, so an entry with a missing picture still
        // leaves its gap.
        running_x += gap;
        ToolbarBitmap bitmap;
        int w = 0;
        int h = 0;
        // A missing picture leaves its button out.
        if (load_toolbar_bitmap(e.spec.bitmap.c_str(), bitmap, &w, &h) != 0) continue;
        ToolbarButton button;
        button.name = e.command;
        button.second = e.spec.tooltip;
        button.x = running_x;
        button.width = w;
        button.height = h;
        // Commands follow the entry index, so an entry skipped for a missing picture leaves a gap
        // in the command numbers.
        button.control = base + k;
        button.window = parent;
        if (ui != nullptr) {
            platform::ToolButton tool;
            tool.id = button.control;
            tool.x = button.x;
            tool.width = w;
            tool.height = h;
            tool.pixels = std::move(bitmap.pixels);
            tool.tooltip = button.second;
            // A button the backend accepts (0) starts disabled until refresh_toolbar_states
            // evaluates its item.
            if (ui->add_tool_button(parent, tool) == 0) {
                ui->enable_tool_button(parent, tool.id, false);
            }
        }
        running_x += w;
        if (h > tallest) tallest = h;
        // Text lengths plus one each, totalled for the first text-store call below.
        names += static_cast<int>(button.name.size()) + 1;
        seconds += static_cast<int>(button.second.size()) + 1;
        made.push_back(std::move(button));
    }

    // The text store registers the buttons' commands with their conditions and keys.
    toolbar_text_store(message == kMsgGraphicsToolbar ? -2 : -1, names, seconds, 0, nullptr);
    const int first_item = item_base(message);
    for (std::size_t k = 0; k < made.size(); ++k) {
        ToolbarButton& button = made[k];
        // The entry index is recovered from the command id to find that entry's key.
        const int position = button.control - base;
        const int key = entries[static_cast<std::size_t>(position)].spec.key;
        const int item = first_item + position;
        toolbar_text_store(item, 1, key, button.control, button.name.c_str());
        toolbar_text_store(item, 0, 0, 0, button.second.c_str());
        // Graphics buttons get item -1: run_toolbar_command treats them as always enabled and the
        // refresh loop never matches them.
        button.item = message == kMsgGraphicsToolbar ? -1 : item;
        // A newly registered item starts disabled until its condition is evaluated.
        if (button.item >= 0 && button.item < kToolbarItemLimit) {
            toolbar_g.bars.enabled[static_cast<std::size_t>(button.item)] = 0;
        }
        toolbar_g.bars.buttons.push_back(std::move(button));
    }
    // Counts every entry read, so sheet item numbers stay fixed whichever main pictures are
    // missing.
    if (message == kMsgMainToolbar) toolbar_g.bars.main_items = count;
    // Example: a tallest picture of 24 gives 24 + 2 * kToolbarMargin; with no picture the 16-pixel
    // default is used.
    toolbar_g.bars.last_height = (tallest > 0 ? tallest : kNoBitmapHeight) + 2 * kToolbarMargin;
    refresh_toolbar_states();
    return toolbar_g.bars.last_height;
}

const std::vector<ToolbarButton>& toolbar_buttons() {
    return toolbar_g.bars.buttons;
}

// Each item up to the text store's count and the item limit is asked whether its state changed;
// kNoControl means unchanged, otherwise the new state is kept and every button with that control
// and item is enabled or disabled in the backend.
void refresh_toolbar_states() {
    platform::UiBackend* ui = toolbar_ui_or_null();
    const int count = toolbar_item_count();
    if (toolbar_g.bars.enabled.size() < static_cast<std::size_t>(kToolbarItemLimit)) {
        toolbar_g.bars.enabled.assign(static_cast<std::size_t>(kToolbarItemLimit), 0);
    }
    for (int item = 0; item < count && item < kToolbarItemLimit; ++item) {
        int enabled = 0;
        const int control = toolbar_item_state_changed(item, &enabled);
        if (control == kNoControl) continue;
        toolbar_g.bars.enabled[static_cast<std::size_t>(item)] = enabled;
        for (const ToolbarButton& b : toolbar_g.bars.buttons) {
            if (b.control == control && b.item == item && ui != nullptr) {
                ui->enable_tool_button(b.window, control, enabled != 0);
            }
        }
    }
}

// True when a button of that window has the command, even if it was disabled and only beeped;
// false lets the caller handle the command some other way.
bool run_toolbar_command(int window, int command) {
    for (const ToolbarButton& b : toolbar_g.bars.buttons) {
        if (b.window != window || b.control != command) continue;
        const bool enabled =
            b.item < 0 || (b.item < static_cast<int>(toolbar_g.bars.enabled.size()) &&
                           toolbar_g.bars.enabled[static_cast<std::size_t>(b.item)] != 0);
        if (!enabled) {
            beep();
            return true;
        }
        const std::string line = b.name;  // the submitted line may rebuild the strip
        submit_command_line(line.c_str());
        return true;
    }
    return false;
}

void reset_toolbars() {
    toolbar_g = ToolbarState{};
}

// --- the interactive window ------------------------------------------------------------------

void set_pick_mapper(PickMapper mapper) {
    toolbar_g.mapper = mapper;
}

// Does nothing while the window is open. With a level handler the level flag is set, and the level
// option only when pushing the command level succeeds (0).
void start_interactive_window(const char* title, int identifier, PickHandler pick,
                              LevelHandler level) {
    if (toolbar_g.window.open) return;
    toolbar_g.window.identifier = -identifier;
    toolbar_g.window.pick = pick;
    if (platform::UiBackend* ui = toolbar_ui_or_null()) {
        ui->set_window_title(platform::kWindowGraphicsText, title != nullptr ? title : "");
    }
    open_interactive_window();
    if (level != nullptr) {
        toolbar_g.window.level = true;
        if (push_command_level(level, 0, 0) == 0) set_level_option();
    }
}

// The window is created with post_pick_event as its pick callback, and the current output window
// is saved before output is switched to the frame.
void open_interactive_window() {
    if (toolbar_g.window.open) return;
    // Made when first needed, so that a hidden popup does not take the focus at start.
    create_graphics_text_window(post_pick_event);
    show_window(1, platform::kWindowGraphicsText);
    toolbar_g.window.saved_output = output_window();
    toolbar_g.window.open = true;
    set_output_window(platform::kWindowFrame);
}

// Restores the saved output window and clears the listing stop; the window itself stays shown.
void close_interactive_window() {
    if (!toolbar_g.window.open) return;
    toolbar_g.window.open = false;
    clear_listing_stop();
    set_output_window(toolbar_g.window.saved_output);
}

// The pick handler is told of the level change after the window closes, and picking is resumed
// before the window is hidden so the next start is not left suspended.
void end_interactive_window() {
    toolbar_g.window.level = false;
    toolbar_g.window.cursor_state = 3;
    close_interactive_window();
    if (toolbar_g.window.pick != nullptr) {
        GridEvent e;
        e.code = kLevelEventChange;
        toolbar_g.window.pick(e);
    }
    toolbar_g.window.suspended = false;
    hide_window(platform::kWindowGraphicsText);
}

// The point packs x in its low 16 bits and y in its high 16, both signed: 0xFFFE0005 gives x 5, y
// -2. A non-zero handler result is shown as an error.
void post_pick_event(std::uint32_t point) {
    if (toolbar_g.window.suspended || toolbar_g.window.pick == nullptr) return;
    const int px = static_cast<std::int16_t>(point & 0xFFFF);
    const int py = static_cast<std::int16_t>(point >> 16);
    GridEvent e;
    e.code = 1;
    e.first_index = -1;
    e.argument = 0;
    if (toolbar_g.mapper != nullptr) {
        toolbar_g.mapper(px, py, &e.pick_x, &e.pick_y);
    } else {
        e.pick_x = px;
        e.pick_y = py;
    }
    const int r = toolbar_g.window.pick(e);
    if (r != 0) show_error(r);
}

void suspend_picking(bool suspended) {
    toolbar_g.window.suspended = suspended;
}

bool interactive_window_open() {
    return toolbar_g.window.open;
}

bool interactive_level_flag() {
    return toolbar_g.window.level;
}

int interactive_pick_identifier() {
    return toolbar_g.window.identifier;
}

int cursor_state_word() {
    return toolbar_g.window.cursor_state;
}

namespace {
// Registers reset_toolbars with the application reset layer, so a reset clears this file's state
// with the rest.
const platform::StateReset toolbar_state_reset{"app/toolbar", reset_toolbars,
                                               platform::ResetLayer::app};
}  // namespace
