/*
 * Offers the current value list either as the list window or as a popup menu. The window and
 * keyboard moves work with positions among selectable entries: entries after the title, with
 * sub-menu heads left out. Popup ids and `choice_text` by item work with the 1-based place after
 * the title. State `g` holds the selection, visibility, visible rows and two application
 * callbacks. `fill_choice_list` sets the rows and visibility that later selection moves rely on. A
 * state reset clears everything but the callbacks.
 */
#include "ui/choice_lists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/state_reset.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/table_messages.h"
#include "ui/window_table.h"

namespace {

struct Choices {
    // Index into `selectable_entries()`, not into the value list; -1 means none.
    int selected = -1;
    bool visible = false;
    int visible_rows = 0;
    ChoiceShower shower = nullptr;
    ChoicePopupAnchor anchor = nullptr;
};

Choices g;

platform::UiBackend* ui_or_null() {
    return platform::current_ui();
}

// The value-list index of the first entry after the title.
int first_entry() {
    // For example, three entries with the first "@Colors" give 1. A single "@x" gives 0, because a
    // lone entry is not taken as a title.
    const int count = value_list_count();
    const char* first = value_list_first(0);
    return count > 1 && first != nullptr && first[0] == '@' ? 1 : 0;
}

bool is_head(int entry, int* size) {
    const char* second = value_list_second(entry);
    if (second == nullptr || second[0] != '$') return false;
    // Sizes come from atoi of the text after '$': "$3" gives 3, while "$-2" or "$x" give 0.
    if (size != nullptr) *size = std::max(0, std::atoi(second + 1));
    return true;
}

std::string without_mark(const char* first) {
    std::string text = first != nullptr ? first : "";
    // Only one mark is removed: "**a" shows as "*a".
    if (!text.empty() && (text[0] == '*' || text[0] == '~')) text.erase(0, 1);
    return text;
}

// What a list shows for an entry: the alias group in braces and the blanks after it skipped,
// a leading '*' (check mark) or '~' dropped.
std::string display_text(const char* first) {
    return without_mark(skip_brace_prefix(first != nullptr ? first : ""));
}

std::vector<int> selectable_entries() {
    // Entries inside sub-menus stay in this list, so a position here can point into a sub-menu's
    // range.
    std::vector<int> entries;
    for (int i = first_entry(); i < value_list_count(); ++i) {
        if (!is_head(i, nullptr)) entries.push_back(i);
    }
    return entries;
}

platform::TextMetrics fixed_metrics() {
    const FontMetricsCell font = fixed_font_metrics();
    return {font.char_height, font.ascent, font.char_width};
}

// Fills menu from entries [from, to) of the list; true when one of them is checked.
bool fill_popup(platform::UiBackend& ui, int menu, int from, int to, int base) {
    bool any_checked = false;
    for (int i = from; i < to; ++i) {
        const char* first = value_list_first(i);
        const bool checked = first != nullptr && first[0] == '*';
        int size = 0;
        if (is_head(i, &size)) {
            const int sub = ui.create_menu();
            // Clamped to `to`, so a head whose count overruns its range takes only what is left.
            // For example, a head at 2 with "$3" and `to` = 4 gets entry 3 alone.
            const int end = std::min(to, i + 1 + size);
            const bool sub_checked = fill_popup(ui, sub, i + 1, end, base);
            ui.append_menu_popup(menu, sub, display_text(first));
            // A sub-menu is checked when any entry inside it is checked.
            if (sub_checked) ui.check_menu_entry(menu, sub, true, true);
            any_checked = any_checked || sub_checked;
            // With the loop's ++i, scanning resumes after the sub-menu's entries, so they are not
            // added again at this level.
            i = end - 1;
            continue;
        }
        // 1-based place after the title. Heads use up a number too, so ids follow `choice_text`'s
        // by-item numbering. For example, base 1 and i = 3 give id 3.
        const int id = i - base + 1;
        // The number that answers for the entry at the question, as the list window shows it.
        const std::string number = prompt_choice_number(i);
        ui.append_menu_command(
            menu, id, number.empty() ? display_text(first) : number + "  " + display_text(first));
        if (checked) ui.check_menu_entry(menu, id, true);
        any_checked = any_checked || checked;
    }
    return any_checked;
}

}  // namespace

int find_choice(const char* text) {
    if (text == nullptr) return -1;
    const std::vector<int> entries = selectable_entries();
    for (std::size_t n = 0; n < entries.size(); ++n) {
        // Exact comparison with the displayed text, after the brace prefix and mark are dropped.
        if (display_text(value_list_first(entries[n])) == text) return static_cast<int>(n);
    }
    return -1;
}

int fill_choice_list(int show, int selected) {
    platform::UiBackend* ui = ui_or_null();
    if (ui == nullptr) return 0;
    if (show == 0) {
        clear_choice_selection();
        if (g.visible) ui->hide_choice_list();
        g.visible = false;
        if (ui->window_exists(platform::kWindowList)) ui->show_window(platform::kWindowList, false);
        return 0;
    }
    std::vector<std::string> texts;
    std::vector<std::string> numbers;
    std::size_t longest = 0;
    std::size_t widest = 0;
    for (int entry : selectable_entries()) {
        texts.push_back(display_text(value_list_first(entry)));
        numbers.push_back(prompt_choice_number(entry));
        longest = std::max(longest, texts.back().size());
        widest = std::max(widest, numbers.back().size());
    }
    // The numbers stand in a column before the texts, two blanks from them.
    if (widest > 0) longest += widest + 2;
    // With no items, the list is hidden as for show 0 and 0 is returned.
    if (texts.empty()) return fill_choice_list(0);
    const platform::TextMetrics m = fixed_metrics();
    const int count = static_cast<int>(texts.size());
    // For example, texts of 10 characters with numbers of width 2 give 14. Then (14 + 1) columns
    // at an average width of 8 make 120 pixels, plus the scroll bar when more than kChoiceListRows
    // items exist.
    int width = static_cast<int>(longest + 1) * m.average_width;
    if (count > kChoiceListRows) width += kScrollBarWidth;
    g.visible_rows = std::min(count, kChoiceListRows);
    // Narrow items leave the window wide enough to show its title.
    const int least =
        std::max(100, title_bar_width(msg_text(kMsgListWindowTitle), m.average_width));
    const platform::Size client{std::max(width, least), g.visible_rows * m.height};
    WindowRecord& r = window_record(platform::kWindowList);
    // Equal minimum and maximum fix the window at this size.
    r.min_width = r.max_width = client.width;
    r.min_height = r.max_height = client.height;
    // The mark beside a choice says that '*' takes it: where nothing is offered, none is
    // marked. The list's own selection starts at the first all the same, for the keys.
    const bool offered = selected >= 0 && selected < count;
    if (!offered) selected = 0;
    ui->show_choice_list(texts, offered ? selected : -1, numbers);
    ui->set_choice_list_size(client);
    if (ui->window_exists(platform::kWindowList)) {
        ui->set_window_title(platform::kWindowList, msg_text(kMsgListWindowTitle));
    }
    g.visible = true;
    // Stays at 0 even when nothing was offered, so keyboard moves start from the first row.
    g.selected = selected;
    ui->select_choice_item(selected);
    return count;
}

bool choice_list_visible() {
    return g.visible;
}

int choice_popup_menu(int owner, int x, int y, int button, platform::PopupMenuEnd* end) {
    platform::UiBackend* ui = ui_or_null();
    if (ui == nullptr || value_list_count() == 0) return 0;
    const int menu = ui->create_menu();
    const int base = first_entry();
    fill_popup(*ui, menu, base, value_list_count(), base);
    // True for button 3 tracks with the right button.
    const int chosen = ui->track_popup_menu(menu, owner, {x, y}, button == 3, end);
    ui->destroy_menu(menu);
    // By item, since menu ids are places after the title.
    if (chosen > 0 && g.shower != nullptr) g.shower(chosen, true, true);
    return chosen;
}

bool choice_text(int n, bool by_item, std::string& text) {
    int entry = -1;
    if (by_item) {
        // n can pass the bound check yet land past the list when a title is skipped. With five
        // entries and a title, n = 5 gives entry 5, which the next line rejects, as it rejects
        // heads.
        entry = n >= 1 && n <= value_list_count() ? first_entry() + n - 1 : -1;
        if (entry >= value_list_count() || (entry >= 0 && is_head(entry, nullptr))) entry = -1;
    } else {
        const std::vector<int> entries = selectable_entries();
        if (n >= 0 && n < static_cast<int>(entries.size())) entry = entries[n];
    }
    if (entry < 0) return false;
    text = without_mark(value_list_first(entry));
    return true;
}

int choice_item_count() {
    // Heads count here too, so this can exceed the number of selectable items.
    return value_list_count() - first_entry();
}

int selected_choice() {
    return g.selected;
}

void set_selected_choice(int n) {
    g.selected = n;
    // Unlike clearing, the window is only updated while it is shown.
    if (platform::UiBackend* ui = ui_or_null(); ui != nullptr && g.visible) {
        ui->select_choice_item(n);
    }
}

void clear_choice_selection() {
    g.selected = -1;
    if (platform::UiBackend* ui = ui_or_null()) ui->select_choice_item(-1);
}

void move_choice_selection(int key) {
    const int count = static_cast<int>(selectable_entries().size());
    if (!g.visible || count == 0) return;
    // Rows are held to 1 through 36. With one visible row, the page keys step 0.
    const int rows = std::min(std::max(g.visible_rows, 1), 36);
    // Any key other than the four arrows and page keys moves by its own value.
    int step = key;
    switch (key) {
        case platform::key_up:
            step = -1;
            break;
        case platform::key_down:
            step = 1;
            break;
        case platform::key_page_up:
            step = -(rows - 1);
            break;
        case platform::key_page_down:
            step = rows - 1;
            break;
        default:
            break;
    }
    int n = g.selected;
    if (n < 0) {
        // No selection: the middle of the rows shown from the top.
        n = std::min(count - 1, rows / 2);
    } else {
        // Any step, however large, stays inside the list.
        n = static_cast<int>(
            std::clamp(static_cast<long long>(n) + step, 0LL, static_cast<long long>(count - 1)));
    }
    set_selected_choice(n);
    // By selectable position and not entered, so the choice is only shown.
    if (g.shower != nullptr) g.shower(n, false, false);
}

void set_choice_shower(ChoiceShower shower) {
    g.shower = shower;
}

void set_choice_popup_anchor(ChoicePopupAnchor anchor) {
    g.anchor = anchor;
}

bool choice_popup_anchor(int* window, platform::Point* at) {
    return g.anchor != nullptr && window != nullptr && at != nullptr && g.anchor(window, at);
}

void reset_choice_lists() {
    // The callbacks are set once by the application and are carried across the reset.
    const ChoiceShower shower = g.shower;
    const ChoicePopupAnchor anchor = g.anchor;
    g = Choices{};
    g.shower = shower;
    g.anchor = anchor;
}

namespace {
// Registers the reset under this name with the ui reset layer, at static initialisation.
const platform::StateReset choice_lists_state_reset{"ui/choice_lists", reset_choice_lists,
                                                    platform::ResetLayer::ui};
}  // namespace
