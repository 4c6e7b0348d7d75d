#include "ui/edit_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/field_values.h"
#include "platform/state_reset.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/command_history.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/state_flags.h"

namespace {

constexpr int kEdit = platform::kWindowEdit;

struct EditCommandState {
    std::string find;
    std::string replacement;
    bool replace_all = false;
    std::string snapshot;
    bool run_requested = false;
    std::string run_lines;  // the selection taken to run, with its line breaks
};

EditCommandState& state() {
    static EditCommandState s;
    return s;
}

platform::UiBackend* editor_ui() {
    platform::UiBackend* ui = platform::current_ui();
    return ui != nullptr && ui->has_edit_pane(kEdit) ? ui : nullptr;
}

std::string kept(std::string text) {
    if (text.size() > static_cast<std::size_t>(kEditKeptTextSize)) text.resize(kEditKeptTextSize);
    return text;
}

// The 0-based line holding byte offset.
int line_of(const std::string& text, int offset) {
    return platform::shown_line_of(text, static_cast<std::size_t>(std::max(offset, 0)));
}

// What the one rule of a question's line makes of a typed line longer than a line holds.
enum class LongLine { fits, asked_again, cancelled };

// A script's line was its answer, and its command is cancelled; a user at the screen is told as
// at the command line and asked again. A line that fits goes on to the question's own reading.
LongLine long_line(platform::UiBackend& ui, const std::string& prompt, const std::string& typed) {
    if (typed.size() <= platform::kTypedLineLimit) return LongLine::fits;
    if (ui.answers_from_script()) {
        msg_box(kMsgAnswerTooLong, prompt.c_str(), static_cast<int>(platform::kTypedLineLimit));
        return LongLine::cancelled;
    }
    show_error(kMsgCommandLineTooLong);
    return LongLine::asked_again;
}

// Asks through dialog 500 or 600; false when cancelled or the dialog could not open (which
// beeps). A line that fits is a text its field takes, cut to the field's length as the field
// cuts what is pasted into it.
bool ask_find_texts(platform::UiBackend& ui, bool replace) {
    platform::UiBackend::TextFieldsDialog dialog;
    for (bool asked = false; !asked;) {
        dialog = {};
        dialog.id = replace ? kDialogEditReplace : kDialogEditFind;
        dialog.title = replace ? "Replace Text" : "Find Text";
        dialog.labels = {"Find what:"};
        dialog.values = {state().find};
        if (replace) {
            dialog.labels.push_back("Replace with:");
            dialog.values.push_back(state().replacement);
            dialog.buttons = {"Replace &all"};
        }
        dialog.max_length = kEditKeptTextSize;
        const platform::DialogResult r = ui.text_fields_dialog(dialog);
        if (r == platform::DialogResult::failed) ui.beep();
        if (r != platform::DialogResult::ok || dialog.values.empty()) return false;
        asked = true;
        for (std::size_t k = 0; k < dialog.typed.size() && k < dialog.labels.size() && asked; ++k) {
            const LongLine read = long_line(ui, dialog.labels[k], dialog.typed[k]);
            if (read == LongLine::cancelled) return false;
            asked = read == LongLine::fits;
        }
    }
    state().find = kept(dialog.values[0]);
    if (replace) {
        state().replacement = kept(dialog.values.size() > 1 ? dialog.values[1] : std::string());
        state().replace_all = dialog.button == 1;
    }
    return true;
}

// Searches the kept find text from the selection; replace puts the replacement in place of
// each occurrence found (all of them after "Replace all"). 0 or -102 when nothing was found.
int find_or_replace(platform::UiBackend& ui, bool replace) {
    const std::string& find = state().find;
    // An empty find text matches everywhere: replacing all of it would never end.
    if (find.empty()) return kMsgEditTextNotFound;
    bool found = false;
    int caret = 0;
    std::string text = ui.edit_text(kEdit);
    for (;;) {
        const auto [start, end] = ui.edit_selection(kEdit);
        const int from = replace && end > start ? start : end;
        const std::size_t at = text.find(find, static_cast<std::size_t>(std::max(from, 0)));
        if (at == std::string::npos) break;
        found = true;
        const int position = static_cast<int>(at);
        ui.set_edit_selection(kEdit, position, position + static_cast<int>(find.size()));
        caret = position + static_cast<int>(find.size());
        if (!replace) break;
        ui.replace_edit_selection(kEdit, state().replacement);
        caret = position + static_cast<int>(state().replacement.size());
        ui.set_edit_selection(kEdit, caret, caret);
        text = ui.edit_text(kEdit);
        if (!state().replace_all) break;
    }
    if (!found) return kMsgEditTextNotFound;
    ui.set_edit_top_line(kEdit, line_of(text, caret));
    return 0;
}

// What one answer at "Go to line:" comes to: the line to go to (0 for none), or the dialog
// asked again.
struct LineAnswer {
    bool again = false;
    double line = 0;
};

// A line's value as the command language gives it, as every question of a number reads it (2*3
// is 6): 0, or the message that says why it is none.
int line_value(const std::string& text, ArgCell* value) {
    if (param_hooks().evaluate_expression != nullptr)
        return param_hooks().evaluate_expression(text.c_str(), value);
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return kMsgDoubleForInt;
    *value = double_cell(d);
    return 0;
}

bool reads_as_value(std::string_view typed) {
    ArgCell value{};
    return line_value(platform::typed_name(typed), &value) == 0;
}

int text_lines(const std::string& text) {
    return static_cast<int>(platform::shown_lines(text).size());
}

// The refusal of an answer that names no line: the answer and the lines there are.
int refuse_line(platform::UiBackend& ui, const std::string& answer) {
    return set_error_msg(kMsgEditLineOutside, answer.c_str(), text_lines(ui.edit_text(kEdit)));
}

// The answer read as every question of a whole number reads its line: '?' and '*' alone were
// meant as the answer (there are no choices to list, nor a line offered), an expression is its
// value (2*3 is line 6), a value that is no whole number or lies below line 0 is refused; each
// says why and is asked again; line 0 goes nowhere, as a cancel. A line too long for a line is said
// to be, as at every question. A text that is no value ("2 3") is refused with the lines there are
// and asked again, in a script too. A whole number past the last line, however long, is a line past
// the end.
LineAnswer read_line_answer(platform::UiBackend& ui, const std::string& prompt,
                            const std::string& answer, const std::string& typed) {
    if (const LongLine read = long_line(ui, prompt, typed); read != LongLine::fits) {
        return {read == LongLine::asked_again, 0};
    }
    if (const char sign = platform::answer_sign(typed); sign != '\0') {
        show_error(sign == '?' ? kMsgEmptyList
                               : set_error_msg(kMsgNoDefaultAnswer, prompt.c_str()));
        return {true, 0};
    }
    double line = 0;
    const std::size_t first = answer.find_first_not_of(" \t");
    const std::string text = first == std::string::npos
                                 ? std::string()
                                 : answer.substr(first, answer.find_last_not_of(" \t") + 1 - first);
    const std::size_t digits_from = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (text.size() > digits_from &&
        text.find_first_not_of("0123456789", digits_from) == std::string::npos) {
        // Digits alone are the whole number they write, more of them than the language's numbers
        // hold too.
        line = std::strtod(text.c_str(), nullptr);
    } else {
        ArgCell value{};
        if (line_value(answer, &value) != 0) {
            // A line that would run came back before this as no answer; what is left ("2 3",
            // "two") was meant as the line and is refused, never run afterwards as a command.
            show_error(refuse_line(ui, text));
            return {true, 0};
        }
        line = value.type == kArgDouble ? value.value.d : static_cast<double>(value.value.i);
    }
    // Each refusal beeps, as the dialog always has (an error's message beeps).
    if (!std::isfinite(line)) {
        show_error(refuse_non_finite(line));
        return {true, 0};
    }
    if (std::trunc(line) != line) {
        show_error(kMsgDoubleForInt);
        return {true, 0};
    }
    if (line < 0) {
        show_error(refuse_line(ui, text));
        return {true, 0};
    }
    return {false, line};
}

// Dialog 700; a cancel or line 0 does nothing, a line past the last one says how many there are.
int go_to_line(platform::UiBackend& ui) {
    double line = 0;
    for (;;) {
        platform::UiBackend::TextFieldsDialog dialog;
        dialog.id = kDialogEditGoto;
        dialog.title = "Go to Line";
        dialog.labels = {"Go to line:"};
        dialog.values = {std::string()};
        // One past what a line holds, so that a longer text pasted in is refused as too long
        // rather than cut to a number it never was.
        dialog.max_length = static_cast<int>(platform::kTypedLineLimit) + 1;
        const platform::FieldsTakeValues values(reads_as_value);
        const platform::DialogResult r = ui.text_fields_dialog(dialog);
        if (r == platform::DialogResult::failed) ui.beep();
        if (r != platform::DialogResult::ok || dialog.values.empty()) return 0;
        const std::string& answer = dialog.values[0];
        const std::string& typed = dialog.typed.empty() ? answer : dialog.typed.front();
        const LineAnswer read = read_line_answer(ui, dialog.labels.front(), answer, typed);
        if (read.again) continue;
        line = read.line;
        break;
    }
    if (line < 1) return 0;
    const std::vector<platform::ShownLine> shown = platform::shown_lines(ui.edit_text(kEdit));
    const int lines = static_cast<int>(shown.size());
    if (line > lines) {
        msg_box(kMsgEditLinePastEnd, lines, lines == 1 ? "" : "s");
        return 0;
    }
    const int reached = static_cast<int>(line);
    const int offset = static_cast<int>(shown[static_cast<std::size_t>(reached - 1)].start);
    ui.set_edit_selection(kEdit, offset, offset);
    ui.set_edit_top_line(kEdit, reached - 1);
    return 0;
}

int clipboard_command(platform::UiBackend& ui, int command) {
    const auto [start, end] = ui.edit_selection(kEdit);
    const std::string text = ui.edit_text(kEdit);
    const std::string selected =
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    switch (command) {
        case kCmdEditCopy:
            if (!selected.empty()) ui.set_clipboard_text(selected);
            break;
        case kCmdEditCut:
            if (!selected.empty()) {
                ui.set_clipboard_text(selected);
                ui.replace_edit_selection(kEdit, "");
            }
            break;
        case kCmdEditDelete:
            if (!selected.empty()) ui.replace_edit_selection(kEdit, "");
            break;
        case kCmdEditPaste: {
            const std::string pasted = ui.clipboard_text();
            if (!pasted.empty()) ui.replace_edit_selection(kEdit, pasted);
            break;
        }
        default:
            break;
    }
    return 0;
}

}  // namespace

int cmd_edit_window() {
    platform::UiBackend* ui = editor_ui();
    if (ui == nullptr) return 0;
    const int command = current_command();
    int result = 0;
    switch (command) {
        case kCmdEditUndo:
            ui->edit_undo(kEdit);
            break;
        case kCmdEditCopy:
        case kCmdEditCut:
        case kCmdEditDelete:
        case kCmdEditPaste:
            result = clipboard_command(*ui, command);
            break;
        case kCmdEditRun:
            state().run_requested = true;
            break;
        case kCmdEditFind:
        case kCmdEditReplace: {
            state().replace_all = false;
            const bool replace = command == kCmdEditReplace;
            if (!ask_find_texts(*ui, replace)) break;
            result = find_or_replace(*ui, replace);
            state().replace_all = false;
            break;
        }
        case kCmdEditFindNext:
        case kCmdEditReplaceNext:
            state().replace_all = false;
            result = find_or_replace(*ui, command == kCmdEditReplaceNext);
            break;
        case kCmdEditGoto:
            result = go_to_line(*ui);
            break;
        case kCmdEditSelectAll:
            ui->set_edit_selection(kEdit, 0, static_cast<int>(ui->edit_text(kEdit).size()));
            break;
        default:
            break;
    }
    ui->focus_edit_pane(kEdit);
    return result;
}

int editwin_close() {
    platform::UiBackend* ui = platform::current_ui();
    clear_state_flag(kFlagEditWindowShown);
    if (ui != nullptr && ui->window_exists(kEdit)) ui->show_window(kEdit, false);
    return 0;
}

int editwin_show() {
    platform::UiBackend* ui = editor_ui();
    if (ui == nullptr) return 0;
    // Shown, or brought forward when it is: the keyboard stays where the user had it (the
    // command line the line was typed into); a click in the editor moves it there.
    if (ui->window_visible(kEdit)) {
        ui->show_window(kEdit, true);
        return 0;
    }
    take_edit_snapshot();
    ui->set_edit_modified(kEdit, false);
    set_state_flag(kFlagEditWindowShown);
    ui->show_window(kEdit, true);
    return 0;
}

const std::string& take_edit_snapshot() {
    platform::UiBackend* ui = editor_ui();
    state().snapshot = ui != nullptr ? ui->edit_text(kEdit) : std::string();
    return state().snapshot;
}

const std::string& edit_snapshot() {
    return state().snapshot;
}

const std::string& edit_find_text() {
    return state().find;
}

const std::string& edit_replacement_text() {
    return state().replacement;
}

bool edit_run_requested() {
    return state().run_requested;
}

bool take_edit_run_request() {
    const bool requested = state().run_requested;
    state().run_requested = false;
    return requested;
}

bool run_edit_selection() {
    platform::UiBackend* ui = editor_ui();
    if (ui == nullptr) return false;
    const auto [start, end] = ui->edit_selection(kEdit);
    if (end <= start) return false;
    std::string line = ui->edit_text(kEdit).substr(static_cast<std::size_t>(start),
                                                   static_cast<std::size_t>(end - start));
    // The selection runs as the lines it holds (take_edit_run_lines); the history keeps it as
    // one command line, its line breaks separating statements, in the same places. Its lines are
    // the lines the window shows, so that the words of two lines are never run glued together.
    line = platform::with_line_feeds(line);
    state().run_lines = line;
    std::replace(line.begin(), line.end(), '\n', ';');
    ui->set_edit_selection(kEdit, start, start);
    const int r = set_pending_line(line.c_str());
    if (r != 0) {
        state().run_lines.clear();
        show_error(r);
    }
    return true;
}

std::string take_edit_run_lines() {
    return std::exchange(state().run_lines, std::string());
}

void install_edit_commands() {
    set_handler(kSlotEditWindow, cmd_edit_window);
}

void reset_edit_commands() {
    state() = EditCommandState();
}

namespace {
const platform::StateReset edit_commands_state_reset{"ui/edit_commands", reset_edit_commands,
                                                     platform::ResetLayer::ui};
}  // namespace
