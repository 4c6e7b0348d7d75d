#include "runtime/command_levels.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/command_history.h"
#include "runtime/command_text.h"
#include "runtime/dispatch.h"
#include "runtime/level_help.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/run_state.h"
#include "runtime/state_flags.h"
#include "runtime/table_help.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"

namespace {

struct SavedCall {
    int command = -1;
    int count = 0;
    ArgCell cells[kLevelSavedCells] = {};
    ArgCell* pointers[kLevelSavedCells] = {};
    char texts[kLevelSavedCells][kArgTextSize] = {};
};

struct Levels {
    CommandLevel records[kLevelLimit];
    int count = 0;
    bool push_pending = false;
    // The call of each level that a form opened (command -1 for the others), by level.
    SavedCall calls[kLevelLimit];
    std::string composed;  // the command the last accepted form composed
    int output_mode = 0;
    int saved_output_window = 0;
    bool stop_request = false;
    bool in_handler = false;
    // Installed at start: what shows the prompt, sends a level change, closes a level's window,
    // keeps a level's command text in the graphics window, refreshes and prepares the output.
    void (*show_prompt)(const char*) = nullptr;
    int (*level_change_sender)(int n) = nullptr;
    void (*window_closer)() = nullptr;
    LevelGraphicsText graphics_text = nullptr;
    void (*refresh)() = nullptr;
    int (*output_preparer)() = nullptr;
    LevelTraceKeeper traces;
    LevelStateProbe state_probe = nullptr;
    // While a typed line runs in a level not yet changed: the level and what it showed before the
    // line, so that the line's own END (after a change on the same line, or in a script it runs)
    // finds the change before the line is over.
    const CommandLevel* probed_level = nullptr;
    const std::string* probed_before = nullptr;
};

Levels g_levels;

void show_prompt(const char* text) {
    if (g_levels.show_prompt != nullptr) g_levels.show_prompt(text);
}

void show_level_prompt(const CommandLevel* level) {
    show_prompt(level != nullptr && level->prompt[0] != '\0' ? level->prompt : nullptr);
}

// The level that the saved call belongs to: the nearest form at or below the top (a pushed level
// counts as the top from its push on, its call being saved then); -1 without one.
int call_level() {
    const int top = g_levels.push_pending ? g_levels.count : g_levels.count - 1;
    for (int n = top; n >= 0; --n) {
        if (g_levels.calls[n].command >= 0) return n;
    }
    return -1;
}

SavedCall* current_call() {
    const int n = call_level();
    return n >= 0 ? &g_levels.calls[n] : nullptr;
}

// The running interactive handler's cells become the saved call of level n.
void save_interactive_call(int n) {
    SavedCall& s = g_levels.calls[n];
    s.command = current_command();
    s.count = arg_count() < kLevelSavedCells ? arg_count() : kLevelSavedCells;
    for (int i = 0; i < kLevelSavedCells; ++i) s.pointers[i] = &s.cells[i];
    for (int i = 0; i < s.count; ++i) {
        const ArgCell* cell = arg_cell(i);
        s.cells[i] = cell != nullptr ? *cell : ArgCell{};
        if (cell != nullptr && cell->type == kArgChar && cell->text_length > 0 &&
            cell->value.text != nullptr) {
            std::snprintf(s.texts[i], kArgTextSize, "%s", cell->value.text);
            s.cells[i].value.text = s.texts[i];
            s.cells[i].text_length = static_cast<std::int16_t>(std::strlen(s.texts[i]) + 1);
        }
    }
}

// The saved call of level from becomes level to's, its cells pointing into their new place.
void move_call(int from, int to) {
    SavedCall& source = g_levels.calls[from];
    SavedCall& target = g_levels.calls[to];
    target = source;
    for (int i = 0; i < kLevelSavedCells; ++i) {
        target.pointers[i] = &target.cells[i];
        if (target.cells[i].type == kArgChar && target.cells[i].value.text == source.texts[i]) {
            target.cells[i].value.text = target.texts[i];
        }
    }
    source = SavedCall{};
}

bool typed_event(const GridEvent& event) {
    return event.code == kLevelEventTypedText || event.code == kLevelEventTypedLine;
}

const char* typed_text(const GridEvent& event) {
    if (event.text != nullptr) return event.text;
    constexpr int kTextValue = 3;
    if (event.value_type == kTextValue && event.value.text != nullptr) return event.value.text;
    return "";
}

// The events by which the user changes what a level shows: moving about it, showing it, asking
// whether it may close and leaving it change nothing.
bool touches(const GridEvent& event) {
    switch (event.code) {
        case kLevelEventRowAction:
        case kLevelEventActivate:
        case kLevelEventEdited:
        case kLevelEventListDown:
        case kLevelEventListUp:
        case kLevelEventListStart:
        case kLevelEventRowsCut:
        case kLevelEventRowsPasted:
            return true;
        default:
            return typed_event(event) &&
                   std::string_view(typed_text(event)).find_first_not_of(" \t\r") !=
                       std::string_view::npos;
    }
}

// What a typed line may change in the level: the probe's text and the fields of the form.
std::string level_state(const SavedCall* call) {
    std::string state = g_levels.state_probe();
    if (call == nullptr) return state;
    for (int i = 0; i < call->count; ++i) {
        const ArgCell& c = call->cells[i];
        state.push_back('\n');
        state.append(reinterpret_cast<const char*>(&c.type), sizeof c.type);
        state.append(reinterpret_cast<const char*>(&c.status), sizeof c.status);
        if (c.type == kArgChar && c.text_length > 0 && c.value.text != nullptr) {
            state += c.value.text;
        } else {
            state.append(reinterpret_cast<const char*>(c.value.bytes), sizeof c.value.bytes);
        }
    }
    return state;
}

}  // namespace

int level_count() {
    return g_levels.count;
}

CommandLevel* top_level() {
    return g_levels.count > 0 ? &g_levels.records[g_levels.count - 1] : nullptr;
}

CommandLevel* level_record(int n) {
    return n >= 0 && n < g_levels.count ? &g_levels.records[n] : nullptr;
}

int push_command_level(LevelHandler handler, int rows, int size_mode) {
    if (g_levels.count >= kLevelLimit ||
        (g_levels.push_pending && g_levels.count + 1 >= kLevelLimit)) {
        return set_error_msg(kMsgTooManyLevels, kLevelLimit);
    }
    g_levels.calls[g_levels.count] = SavedCall{};
    const int word = interactive_call();
    if (word == -1) {
        save_interactive_call(g_levels.count);
        set_interactive_call(-2);
    } else if (word < -1) {
        set_interactive_call(word - 1);
    }
    CommandLevel& level = g_levels.records[g_levels.count];
    level = CommandLevel{};
    level.handler = handler;
    level.rows = rows;
    level.size_mode = size_mode;
    if (const platform::UiBackend* ui = platform::current_ui())
        level.status_before = ui->status_text();
    g_levels.push_pending = true;
    set_run_state(kRunStatePushLevel);
    return 0;
}

void show_top_level_prompt() {
    show_level_prompt(top_level());
}

bool level_push_pending() {
    return g_levels.push_pending;
}

void commit_pushed_level() {
    if (!g_levels.push_pending) return;
    g_levels.push_pending = false;
    if (g_levels.count > 0) {
        CommandLevel& below = g_levels.records[g_levels.count - 1];
        take_sheet_title(&below.sheet_title, &below.sheet_topic);
    }
    g_levels.records[g_levels.count].entry_before = lens_entry_state();
    ++g_levels.count;
    if (g_levels.traces.opened != nullptr) g_levels.traces.opened(g_levels.count - 1);
    set_state_flag(kFlagLevelOpen);
    show_level_prompt(top_level());
}

void build_level_display() {
    CommandLevel* level = top_level();
    if (level == nullptr) return;
    GridEvent e;
    e.code = kLevelEventShown;
    run_command_level(e);
}

void set_level_window_closer(void (*close)()) {
    g_levels.window_closer = close;
}

void lens_block_ended_under_levels(const CommandContextStack& before_block) {
    const int d = before_block.depth;
    // The L the block put above the contexts it began with (none when an L was on top already).
    const bool block_letter = d == 0 || before_block.letters[d - 1] != 'L';
    for (int k = 0; k < g_levels.count; ++k) {
        LensEntryState& e = g_levels.records[k].entry_before;
        if (!e.entry_in_progress) continue;
        e.entry_in_progress = false;
        CommandContextStack& c = e.contexts;
        if (!block_letter || c.depth <= d || c.letters[d] != 'L' ||
            !std::equal(c.letters, c.letters + d, before_block.letters)) {
            continue;
        }
        std::copy(c.letters + d + 1, c.letters + c.depth, c.letters + d);
        c.letters[--c.depth] = 0;
    }
}

void pop_command_level(bool by_escape) {
    if (g_levels.count == 0) return;
    clear_command_line();
    if (g_levels.level_change_sender != nullptr) {
        // The grid above tells the level, as it tells it of every change.
        g_levels.level_change_sender(by_escape ? 0 : 1);
    } else {
        GridEvent e;
        e.code = kLevelEventChange;
        e.argument = by_escape ? -1 : 0;
        run_command_level(e);
    }
    // Before the level below is shown again, which switches the state its own way.
    restore_lens_entry_state(g_levels.records[g_levels.count - 1].entry_before);
    std::string status_before = std::move(g_levels.records[g_levels.count - 1].status_before);
    g_levels.records[g_levels.count - 1] = CommandLevel{};
    g_levels.calls[g_levels.count - 1] = SavedCall{};
    --g_levels.count;
    // Whatever the level and the one shown again below it did, the user's traces come back last.
    const int closed = g_levels.count;
    const auto give_back_traces = [closed] {
        if (g_levels.traces.closed != nullptr) g_levels.traces.closed(closed);
    };
    if (interactive_call() <= 0) set_interactive_call(level_interactive_word());
    // A range selected in the level's sheet does not outlive the level.
    clear_state_flag(kFlagRangeSelected);
    if (g_levels.push_pending) {
        // The level waiting to be built moves down into the place that became free and is
        // shown there; the level below stays covered, as it was.
        g_levels.records[g_levels.count] = g_levels.records[g_levels.count + 1];
        g_levels.records[g_levels.count + 1] = CommandLevel{};
        // Left, it gives back what the status line showed before the level it replaced.
        g_levels.records[g_levels.count].status_before = std::move(status_before);
        move_call(g_levels.count + 1, g_levels.count);
        // In the place of the first level it is titled as a first level is.
        if (g_levels.count == 0) reset_sheet_title();
        give_back_traces();
        return;
    }
    if (g_levels.count > 0) {
        CommandLevel* top = top_level();
        restore_sheet_title(top->sheet_title, top->sheet_topic);
        top->sheet_title.clear();
        top->sheet_topic = kHelpTopicUnset;
        // The level's own text goes with it, whichever way it set it: the level shown again
        // shows its prompt, or else what the status line showed before the level was opened.
        show_level_prompt(top);
        if (top->prompt[0] == '\0') {
            if (platform::UiBackend* ui = platform::current_ui())
                ui->set_status_text(status_before);
        }
        build_level_display();
        give_back_traces();
        return;
    }
    clear_state_flag(kFlagLevelOpen);
    if (g_levels.window_closer != nullptr) g_levels.window_closer();
    reset_sheet_title();
    show_prompt(nullptr);
    if (platform::UiBackend* ui = platform::current_ui()) ui->set_status_text("");
    set_output_window(current_text_window());
    give_back_traces();
}

namespace {

int run_level_handler(CommandLevel* level, GridEvent& event);

// END read from a line typed in a level with no lens block open: the level is left. END n names
// the image surface first, through the level's own END as at a block's end; refused, the level
// stays and nothing after it runs. The statements after END run once the level is left, as the
// next line typed.
int leave_level_by_end(CommandLevel* level, GridEvent& event, const EndStatement& end) {
    if (!end.argument.empty()) {
        char text[kHistoryLineSize] = {};
        std::snprintf(text, sizeof text, "%s", end.statement.c_str());
        GridEvent only = event;
        only.text = text;
        only.value.text = text;
        const int rc = run_level_handler(level, only);
        if (rc != 0 || top_level() != level) return rc;
        // The level's END may have asked to leave already; anything else it asked for stands.
        const int state = run_state();
        if (state != 0 && state != kRunStateCloseLevel && state != kRunStateEscapeLevel) return 0;
    }
    leave_top_level_by_end(!end.argument.empty());
    if (!end.rest.empty()) platform::give_back_unanswered(end.rest);
    return 0;
}

}  // namespace

int run_command_level(GridEvent& event) {
    CommandLevel* level = top_level();
    if (level == nullptr || level->handler == nullptr || g_levels.in_handler) return 0;
    if (typed_event(event) && test_state_flag(kFlagLensEntryInProgress) == 0 &&
        !level->end_is_entry) {
        const EndStatement end = read_end_statement(typed_text(event));
        if (end.found) return leave_level_by_end(level, event, end);
    }
    return run_level_handler(level, event);
}

namespace {

int run_level_handler(CommandLevel* level, GridEvent& event) {
    SavedCall* call = current_call();
    // A line typed counts once it has changed something the level shows; looked at only while
    // the level has not been changed already.
    const bool probed =
        typed_event(event) && touches(event) && !level->touched && g_levels.state_probe != nullptr;
    const std::string state_before = probed ? level_state(call) : std::string();
    if (touches(event) && !probed) level->touched = true;
    const int saved_command = current_command();
    ArgCell** const saved_vector = arg_vector();
    const int saved_count = arg_count();
    const bool interactive = call != nullptr;
    if (interactive) {
        set_current_command(call->command);
        set_arg_vector(call->pointers, call->count);
    }
    int result = 0;
    if (interactive && event.code == kLevelEventChange && event.argument == 0 &&
        call_level() == g_levels.count - 1) {
        // The form was accepted: the command composed from its fields runs.
        char text[kHistoryLineSize] = {};
        const char* help =
            load_command_help(call->command) >= 0 ? ctable_find_text(94, 92) : nullptr;
        std::snprintf(text, sizeof text, "%s", help != nullptr ? help : "");
        GridEvent command;
        command.code = kLevelEventCommand;
        command.text = text;
        g_levels.in_handler = true;
        result = level->handler(command);
        g_levels.in_handler = false;
        if (result == 0) level_command_text(text);
        set_interactive_call(0);
    }
    if (result == 0) {
        g_levels.in_handler = true;
        const CommandLevel* const outer_level = std::exchange(g_levels.probed_level, level);
        const std::string* const outer_before =
            std::exchange(g_levels.probed_before, probed ? &state_before : nullptr);
        result = level->handler(event);
        g_levels.probed_level = outer_level;
        g_levels.probed_before = outer_before;
        g_levels.in_handler = false;
    }
    // A level that is closing gives the traces back once it is gone (pop_command_level).
    if (event.code != kLevelEventChange && g_levels.traces.event_handled != nullptr) {
        g_levels.traces.event_handled();
    }
    if (interactive) {
        set_current_command(saved_command);
        set_arg_vector(saved_vector, saved_count);
    }
    if (probed && level_state(call) != state_before) level->touched = true;
    return result;
}

}  // namespace

bool level_handler_running() {
    return g_levels.in_handler;
}

void leave_top_level_by_end(bool changed) {
    CommandLevel* level = top_level();
    if (level == nullptr || level->end_is_entry) return;
    if (changed) level->touched = true;
    if (!level->touched && g_levels.probed_level == level && g_levels.probed_before != nullptr &&
        level_state(current_call()) != *g_levels.probed_before) {
        level->touched = true;
    }
    if (run_state() != 0) return;
    if (level->touched) {
        end_command_level();
    } else {
        escape_command_level();
    }
}

void end_command_level() {
    set_run_state(kRunStateCloseLevel);
}

void escape_command_level() {
    set_run_state(kRunStateEscapeLevel);
}

int cmd_exit_levels() {
    const ArgCell* first = arg_cell(0);
    const bool leave_all =
        first == nullptr || first->type != kArgInt || first->status != 0 || first->value.i == 0;
    set_run_state(leave_all ? kRunStateLeaveLevels : kRunStateLeaveLevelsWithHandler);
    return 0;
}

void set_level_end_is_entry() {
    if (CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level())
        l->end_is_entry = true;
}

void set_level_current_row(int (*row)()) {
    if (CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level())
        l->current_row = row;
}

int run_top_level_row_command(GridEvent& event) {
    CommandLevel* level = top_level();
    if (level == nullptr || level->handler == nullptr) return 0;
    const bool outer = g_levels.in_handler;
    const int rc = run_level_handler(level, event);
    g_levels.in_handler = outer;
    return rc;
}

void set_level_rows(int rows) {
    if (CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level())
        l->rows = rows;
}

void set_level_header_rows(int n, int a, int b) {
    CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level();
    if (l == nullptr) return;
    l->header_rows = n < 0 ? 0 : (n > 8 ? 8 : n);
    l->selection[0] = a;
    l->selection[1] = b;
}

void set_level_option() {
    if (CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level())
        l->option = 1;
}

void set_level_cursor(int field, int index, int) {
    CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level();
    if (l == nullptr) return;
    l->cursor_field = field;
    l->cursor_index = index;
}

void set_level_choices(int count, const LevelChoice* pairs) {
    CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level();
    if (l == nullptr) return;
    l->choice_count = count < 0 ? 0 : (count > 4 ? 4 : count);
    for (int i = 0; i < l->choice_count; ++i) l->choices[i] = pairs[i];
}

void set_level_prompt(const char* text) {
    CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level();
    if (l == nullptr) return;
    std::snprintf(l->prompt, sizeof l->prompt, "%s", text != nullptr ? text : "");
}

void set_level_button(const char* text, int id) {
    CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level();
    if (l == nullptr) return;
    std::snprintf(l->button_text, sizeof l->button_text, "%s", text != nullptr ? text : "");
    l->button_id = id;
}

void set_level_lens_stamp(std::int64_t stamp) {
    if (CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level())
        l->lens_stamp = stamp;
}

void set_level_ok_refusal(int (*refusal)()) {
    if (CommandLevel* l = g_levels.push_pending ? &g_levels.records[g_levels.count] : top_level())
        l->ok_refusal = refusal;
}

int top_level_ok_refusal() {
    const CommandLevel* level = top_level();
    return level != nullptr && level->ok_refusal != nullptr ? level->ok_refusal() : 0;
}

int saved_level_command() {
    const SavedCall* call = current_call();
    return call != nullptr ? call->command : -1;
}

int saved_level_arg_count() {
    const SavedCall* call = current_call();
    return call != nullptr ? call->count : 0;
}

ArgCell* saved_level_cell(int i) {
    SavedCall* call = current_call();
    return call != nullptr && i >= 0 && i < call->count ? &call->cells[i] : nullptr;
}

void store_level_field_value(int field, const ArgCell& value) {
    ArgCell* cell = saved_level_cell(field);
    if (cell == nullptr) return;
    char* text = current_call()->texts[field];
    if (value.type == kArgChar && value.text_length > 0 && value.value.text != nullptr) {
        // The value may be the slot's own text.
        const std::string copy = value.value.text;
        std::snprintf(text, kArgTextSize, "%s", copy.c_str());
        *cell = value;
        cell->value.text = text;
        cell->text_length = static_cast<std::int16_t>(std::strlen(text) + 1);
    } else {
        *cell = value;
    }
    cell->status = 0;
}

int level_interactive_word() {
    for (int n = g_levels.count - 1; n >= 0; --n) {
        if (g_levels.calls[n].command >= 0) return -(1 + g_levels.count - n);
    }
    return 0;
}

void set_level_graphics_text(LevelGraphicsText hook) {
    g_levels.graphics_text = hook;
}

void level_command_text(const char* text) {
    std::string command;
    if (format_command_text(command, 0) < 0) return;
    set_pending_line(command.c_str());
    g_levels.composed = command;
    clear_command_line();
    if (text != nullptr && text[0] != 0 && g_levels.graphics_text != nullptr) {
        g_levels.graphics_text(text, command.c_str());
    }
}

namespace {

// The text after the blanks and comments at its start, skipped as the command language skips
// them: "// ..." runs to the end of the line, "/* ... */" to its close (an unclosed one is left).
std::string_view after_blanks_and_comments(std::string_view v) {
    for (;;) {
        while (!v.empty() && (static_cast<unsigned char>(v.front()) <= ' ' || v.front() == 127)) {
            v.remove_prefix(1);
        }
        if (v.starts_with("//")) return {};
        if (!v.starts_with("/*")) return v;
        const std::size_t close = v.find("*/", 2);
        if (close == std::string_view::npos) return v;
        v.remove_prefix(close + 2);
    }
}

}  // namespace

EndStatement read_end_statement(const char* line) {
    EndStatement end;
    if (line == nullptr) return end;
    std::string_view v = after_blanks_and_comments(line);
    if (v.size() < 3) return end;
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(v[i])) != "END"[i]) return end;
    }
    const std::string_view word = v.substr(0, 3);
    v.remove_prefix(3);
    // END runs into a name ("ENDX") unless a blank, a comment or the statement's end follows it.
    if (!v.empty() && !(static_cast<unsigned char>(v.front()) <= ' ' || v.front() == 127 ||
                        v.starts_with("/") || v.front() == ';')) {
        return end;
    }
    // What END is given runs to the statement's ';' outside a text in quotes; a comment is no
    // part of it, and one from "//" takes the rest of the line with it.
    std::string argument;
    std::string_view rest;
    bool quoted = false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (quoted) {
            argument += c;
            if (c == '\\' && i + 1 < v.size()) {
                argument += v[++i];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (v.substr(i).starts_with("//")) break;
        if (v.substr(i).starts_with("/*")) {
            const std::size_t close = v.find("*/", i + 2);
            if (close == std::string_view::npos) break;
            argument += ' ';
            i = close + 1;
            continue;
        }
        if (c == ';') {
            rest = v.substr(i + 1);
            break;
        }
        quoted = c == '"';
        argument += c;
    }
    const std::size_t first = argument.find_first_not_of(" \t");
    argument = first == std::string::npos
                   ? std::string()
                   : argument.substr(first, argument.find_last_not_of(" \t") + 1 - first);
    // A variable of that name given a value is no END.
    if (argument.starts_with("=") && !argument.starts_with("==")) return end;
    end.found = true;
    end.statement = std::string(word) + (argument.empty() ? "" : " " + argument);
    end.argument = argument;
    if (!after_blanks_and_comments(rest).empty()) end.rest = std::string(rest);
    return end;
}

bool is_end_line(const char* line) {
    return read_end_statement(line).found;
}

bool is_level_command_line(const char* text) {
    const char* pending = pending_line();
    return text != nullptr && pending != nullptr && !g_levels.composed.empty() &&
           g_levels.composed == text && std::strcmp(pending, text) == 0;
}

void record_command_text(const char* lead) {
    if (history_recording_flag() == 0) return;
    std::string command = lead != nullptr ? lead : "";
    if (format_command_text(command, 0) < 0) return;
    replace_pending_line(command.c_str());
}

int begin_level_output() {
    if (g_levels.count == 0) return 0;
    if (g_levels.output_mode == 0) g_levels.output_mode = 2;
    g_levels.saved_output_window = output_window();
    if (g_levels.output_preparer != nullptr) {
        if (const int window = g_levels.output_preparer(); window != 0) return window;
    }
    return output_window();
}

void set_level_output_preparer(int (*prepare)()) {
    g_levels.output_preparer = prepare;
}

void level_line_ran() {
    if (g_levels.traces.line_ran != nullptr) g_levels.traces.line_ran();
}

void set_level_trace_keeper(const LevelTraceKeeper& keeper) {
    g_levels.traces = keeper;
}

void set_level_state_probe(LevelStateProbe probe) {
    g_levels.state_probe = probe;
}

void set_level_change_sender(int (*sender)(int n)) {
    g_levels.level_change_sender = sender;
}

void set_level_refresh_hook(void (*refresh)()) {
    g_levels.refresh = refresh;
}

int end_level_output() {
    if (g_levels.output_mode != 0) {
        // A last line left open is ended; one already ended adds no empty line.
        if (output_line_pending()) flush_output_line();
        g_levels.output_mode = 0;
        if (g_levels.refresh != nullptr) g_levels.refresh();
    }
    set_output_window(current_text_window());
    if (g_levels.stop_request) {
        g_levels.stop_request = false;
        return kMsgListingStopped;
    }
    return 0;
}

int level_output_mode() {
    return g_levels.output_mode;
}

void request_listing_stop() {
    g_levels.stop_request = true;
}

void clear_listing_stop() {
    g_levels.stop_request = false;
}

void reset_command_levels() {
    // The levels as at start (held aside once: a copy on the stack would be large), with the
    // hooks that were installed.
    static const Levels fresh;
    Levels& l = g_levels;
    const auto show_prompt = l.show_prompt;
    const auto level_change_sender = l.level_change_sender;
    const auto window_closer = l.window_closer;
    const auto graphics_text = l.graphics_text;
    const auto refresh = l.refresh;
    const auto output_preparer = l.output_preparer;
    const LevelTraceKeeper traces = l.traces;
    const LevelStateProbe state_probe = l.state_probe;
    l = fresh;
    l.traces = traces;
    l.state_probe = state_probe;
    l.show_prompt = show_prompt;
    l.level_change_sender = level_change_sender;
    l.window_closer = window_closer;
    l.graphics_text = graphics_text;
    l.refresh = refresh;
    l.output_preparer = output_preparer;
}

void set_level_prompt_display(void (*show)(const char* text)) {
    g_levels.show_prompt = show;
}

namespace {
const platform::StateReset command_levels_state_reset{
    "runtime/command_levels", reset_command_levels, platform::ResetLayer::runtime};
}  // namespace
