#include "app/main_loop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "app/command_dialog.h"
#include "app/command_line.h"
#include "app/compile_driver.h"
#include "app/sheet_strip.h"
#include "app/splash.h"
#include "app/startup.h"
#include "app/toolbar.h"
#include "app/window_captions.h"
#include "drawing/drawing_conditions_sheet.h"
#include "entry/coefficient_sheets.h"
#include "entry/glass_sheets.h"
#include "entry/hologram_grin_sheets.h"
#include "entry/lens_block.h"
#include "entry/lens_sheets.h"
#include "entry/setup_cause.h"
#include "entry/sheet_hooks.h"
#include "entry/small_surface_sheets.h"
#include "entry/special_aperture_sheet.h"
#include "entry/surface_sheet.h"
#include "entry/wavelength_sheet.h"
#include "evaluation/level_traces.h"
#include "evaluation/spot_settings_sheet.h"
#include "graphics/graphics_commands.h"
#include "graphics/graphics_replay.h"
#include "graphics/graphics_window.h"
#include "kpl/kpl_line.h"
#include "lens/lens_data.h"
#include "lens/lens_file_commands.h"
#include "lens/lens_reader.h"
#include "platform/paths.h"
#include "platform/state_reset.h"
#include "runtime/command_history.h"
#include "runtime/command_levels.h"
#include "runtime/compile_request.h"
#include "runtime/control_commands.h"
#include "runtime/dispatch.h"
#include "runtime/lens_command_hooks.h"
#include "runtime/lens_entry_state.h"
#include "runtime/menu_store.h"
#include "runtime/messages.h"
#include "runtime/output_options.h"
#include "runtime/parameters.h"
#include "runtime/script_commands.h"
#include "runtime/settings.h"
#include "runtime/settings_commands.h"
#include "runtime/state_flags.h"
#include "runtime/table_files.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"
#include "ui/edit_commands.h"
#include "ui/grid_control.h"
#include "ui/menus.h"
#include "ui/sheet_kit.h"
#include "ui/status_line.h"
#include "ui/text_area.h"
#include "ui/window_table.h"

namespace {

constexpr int kCommandOk = 12;
constexpr int kCommandCancel = 13;

bool line_running();

class FrameHandler : public platform::WindowHandler {
public:
    bool on_close_request(int) override {
        // The console's input that ends while a line runs (at a question) ends no run: lines
        // typed earlier that were no answer wait to run after the line, and the run ends once
        // nothing is left, as it ends whenever the input has ended.
        const platform::UiBackend* ui = platform::current_ui();
        if (line_running() && ui != nullptr && ui->input_ended()) return false;
        set_run_state(kRunStateExit);
        return false;
    }
    void on_key(int, const platform::KeyEvent& event) override { command_window_keydown(event); }
    void on_timer(int, int timer_id) override {
        if (timer_id == kPromptTimer) prompt_timer_tick();
        if (timer_id == kSplashTimer) splash_timer_ended();
    }
    void on_command(int window, int command) override {
        if (command == kCommandOk) {
            accept_command_level();
        } else if (command == kCommandCancel) {
            escape_command_line();
        } else if (command >= platform::kMenuHoverCommandBase) {
            show_choice(command - platform::kMenuHoverCommandBase, true, false);
        } else if (command >= platform::kSystemMenuCommandBase) {
            choose_system_menu_check(command - platform::kSystemMenuCommandBase);
        } else if (command >= platform::kMenuCommandBase) {
            run_menu_command(window, command - platform::kMenuCommandBase);
        } else if (command >= platform::kChoiceSelectCommandBase) {
            show_choice(command - platform::kChoiceSelectCommandBase, false, false);
        } else if (command >= platform::kChoiceCommandBase) {
            show_choice(command - platform::kChoiceCommandBase, false, true);
        } else {
            run_toolbar_command(window, command);
        }
    }
};

// The main loop: what the running line asked for, the grid action runner, and the frame's
// event handler.
struct LoopState {
    int leave = 0;
    bool running_line = false;
    std::string failed_line;  // a typed line that failed, to be offered again
    std::string level_line;   // a typed line an open sheet takes, while it runs
    bool level_line_running = false;
    // A line of the sheet handed on to run once the sheet takes it, and the current surface it
    // found: noted as a lens-entry line when it has run.
    std::string handed_lens_line;
    int handed_lens_begun = 0;
    bool exit_line_run = false;  // the exit line has run since no more input can come
    int wait_cursor = 0;
    bool edit_window_wanted = false;
    bool grid_action_wanted = false;
    GridActionRunner grid_runner = nullptr;
    FrameHandler frame_handler;  // the frame window's events
};

LoopState main_loop_g;

bool line_running() {
    return main_loop_g.running_line;
}

void cancel_typed_line_run() {
    if (run_state() == kRunStateLevelLine) set_run_state(0);
}

void show_wait_cursor() {
    set_wait_cursor(1);
}

GridEvent level_event(int code, int argument) {
    GridEvent e;
    e.code = code;
    e.argument = argument;
    return e;
}

// Enter, Tab or an arrow that entered a cell's line goes on to the next cell once the cell
// took it; a refused entry keeps the cell.
void move_on_after_entry(int key) {
    if (key != 0 && run_state() == 0 && grid_state().current.text != nullptr) {
        grid_edit_caret_key(key);
    }
}

// The title's mark follows the lens after whatever may have changed it: a line, or a level
// that ended (a sheet left by Escape reads its revert copy back). Only a window title shows
// the mark: a console run computes nothing for it.
void show_unsaved_mark() {
    if (platform::UiBackend* ui = platform::current_ui();
        ui != nullptr && std::strcmp(ui->name(), "console") != 0) {
        set_unsaved_mark(lens_unsaved());
    }
}

// A typed line that failed or was stopped midway (a procedure, a script entry) never ran what
// it meant to switch back or end: the output switch goes back to what the line found, and a block
// the line began is ended as its END would end it, with a word.
void give_back_after_failure(const std::string& typed, std::uint8_t output_before,
                             BlocksBegun& blocks) {
    if (get_setting_flag(kSetOutputOn) != output_before) {
        set_setting_flag(kSetOutputOn, output_before);
    }
    blocks.follow(0, typed);
    const int rc = blocks.end_all(
        [](int, const std::string& line) { msg_box(kMsgLineBlockUnended, line.c_str()); });
    if (rc != 0) show_error(rc);
}

// On a console a box is only a line on its error output, with nothing to dismiss.
bool boxes_block() {
    platform::UiBackend* ui = platform::current_ui();
    return ui != nullptr && std::strcmp(ui->name(), "console") != 0;
}

// A line typed while a sheet is open is the user's line as much as one typed without it: its
// errors go to the status line, not into boxes, and when it fails it comes back to be put
// right. The cell may hand it on to the sheet, which takes it in a later step of the pass.
void begin_level_line(const char* line) {
    if (!boxes_block() || history_recording_flag() == 0) return;
    begin_typed_line_errors();
    main_loop_g.level_line = line;
    main_loop_g.level_line_running = true;
}

void end_level_line(int result) {
    if (!main_loop_g.level_line_running) return;
    main_loop_g.level_line_running = false;
    const bool failed = end_typed_line_errors() > 0 || is_error_code(result);
    if (failed && run_state() != kRunStateExit) main_loop_g.failed_line = main_loop_g.level_line;
    main_loop_g.level_line.clear();
}

// An accepted answer joins the typed line the history keeps as a command line writes it: in the
// place of the '*' or '?' written for its argument, or where the argument left out would stand.
// A question of a procedure's or a script entry's line leaves the line as typed, which asks again.
void collect_typed_answer(const char* answer, bool quoted, const ParamDescriptor& d) {
    KplArgumentPlace place;
    switch (typed_answer_place(d, &place)) {
        case TypedAnswer::nested:
            return;
        case TypedAnswer::placed: {
            const auto before = [](const KplArgumentPlace& p) {
                return p.replaces ? "" : !p.in_brackets ? " " : p.arg > 0 ? ", " : "";
            };
            // The arguments left out before it that nothing answered stand as '*' (left out,
            // as they were), so that the line typed again gives the answer to its own argument
            // ("tem" answered 0 for its expansion is kept as "tem * 0", not "tem 0").
            for (const KplArgumentPlace& earlier : left_out_before(place)) {
                if (answer_placed_at(earlier.at, earlier.arg)) continue;
                place_answer("*", false, earlier.at, false, before(earlier), earlier.arg);
            }
            place_answer(answer, quoted, place.at, place.replaces, before(place), place.arg);
            return;
        }
        case TypedAnswer::unplaced:
            collect_answer(answer, quoted);
            return;
    }
}

// A line typed in a sheet has run, or is handed on to run when the sheet takes it.
void lens_line_run(const std::string& typed, int begun) {
    if (run_state() == kRunStateRerunEntry) {
        main_loop_g.handed_lens_line = typed;
        main_loop_g.handed_lens_begun = begun;
    } else if (run_state() != kRunStateExit) {
        lens_line_ended(typed.c_str(), 0, begun);
    }
}

// The line handed on has run.
void handed_lens_line_run() {
    const std::string typed = std::exchange(main_loop_g.handed_lens_line, {});
    if (!typed.empty() && run_state() != kRunStateExit) {
        lens_line_ended(typed.c_str(), 0, main_loop_g.handed_lens_begun);
    }
}

// main_loop_pass: the pending line runs, and is then recorded.
void run_pending_line() {
    // A line typed that was no answer to a question of this line (of a procedure or a script
    // entry it runs) runs once after it: the line's later questions read the lines typed after.
    const platform::GivenBackLinesHeld held;
    set_wait_cursor(1);
    if (level_count() == 0) show_prompt_text(nullptr);
    const LineRunnerHooks& hooks = line_runner_hooks();
    const char* line = pending_line();
    // A selection of the edit window runs as the lines it holds, each line as a script entry's.
    const std::string edit_lines = take_edit_run_lines();
    const int edit_line_count =
        edit_lines.empty()
            ? 0
            : static_cast<int>(std::min<std::ptrdiff_t>(
                  std::count(edit_lines.begin(), edit_lines.end(), '\n') + 1, kRunLineCountMask));
    main_loop_g.running_line = true;
    user_line_begins();
    const int move = std::exchange(grid_control().move_after_entry, 0);
    if (run_state() == kRunStateLevelLine && grid_owns_line()) {
        // A line for the sheet: the cell takes it through the line runner (or hands it to the
        // level, run state 107); an empty line, or the text the cell showed, activates the cell.
        set_run_state(0);
        GridState& grid = grid_state();
        // END alone is the level's way out even where the cell already shows "end".
        const bool activation =
            line[0] == '\0' || (std::strcmp(line, grid.edit_text) == 0 && !is_end_line(line));
        // The cell's own text given back is no command to recall.
        if (activation) forget_history_line();
        int result = 0;
        if (!activation && hooks.run_top_line != nullptr) {
            // A line of a block typed in the sheet is noted as the same line typed outside it:
            // a set-up that fails at the block's END names it.
            const std::string typed = line;
            const int lens_begun = lens_line_begins();
            begin_level_line(line);
            result = hooks.run_top_line(line, 0, 0);
            report_pending_kpl_error();
            lens_line_run(typed, lens_begun);
        }
        if (run_state() == 0 && (activation || grid.current.edited != 0)) {
            result = grid_dispatch_event(kGridActivate);
            if (result == 0) move_on_after_entry(move);
        }
        // A line the cell hands on to the sheet is still running.
        if (run_state() != kRunStateRerunEntry) end_level_line(result);
    } else if (run_state() == kRunStateLevelLine) {
        // The typed line is an entry for the current level.
        char text[kHistoryLineSize];
        std::snprintf(text, sizeof text, "%s", line);
        GridEvent e = level_event(kLevelEventTypedLine, 0);
        e.value_type = 3;
        e.text = text;
        set_run_state(0);
        const int lens_begun = lens_line_begins();
        begin_level_line(line);
        const int r = run_command_level(e);
        // A line the level ran as a command is refused as the same line typed without the level
        // is, headed by the call that failed.
        report_typed_line_failure(r);
        lens_line_run(text, lens_begun);
        end_level_line(r);
    } else if (hooks.run_top_line != nullptr) {
        const bool interactive = interactive_call() < 0;
        // A mistyped line is reported on the status line and given back to be put right; a
        // line the program runs itself (the start-up's) is the program's, not the user's.
        const std::string typed = line;
        const bool users = history_recording_flag() != 0;
        const bool boxes_block = ::boxes_block();
        if (boxes_block) begin_typed_line_errors();
        const int errors_before = typed_line_errors_mark();
        const std::uint8_t output_before = get_setting_flag(kSetOutputOn);
        BlocksBegun blocks;
        const int lens_begun = lens_line_begins();
        set_setup_cause_running_line(typed.c_str());
        int result = edit_lines.empty()
                         ? hooks.run_top_line(line, 0, 0)
                         : hooks.run_top_line(edit_lines.c_str(), 0, edit_line_count);
        report_pending_kpl_error();
        if (run_state() == kRunStateRerunEntry && interactive) {
            set_run_state(0);
            result = hooks.run_top_line(line, 0, 0);
            report_pending_kpl_error();
        }
        // A failure reported inside the line (a script's, a procedure's) counts as the line's,
        // errors shown between lines do not; a line stopped (Escape, a question not answered)
        // has not run to its end either.
        set_setup_cause_running_line(nullptr);
        if (run_state() != kRunStateExit) lens_line_ended(typed.c_str(), 0, lens_begun);
        const bool showed_errors = typed_line_errors_mark() > errors_before;
        const int shown_errors = end_typed_line_errors();
        const bool failed = shown_errors > 0 || is_error_code(result);
        const bool cut_short = showed_errors || is_error_code(result) || result == kStopped;
        // A block typed is a lens file typed: its failed surface line ends its surface too.
        if (failed && run_state() != kRunStateExit) lens_line_refused(typed.c_str(), lens_begun);
        if (cut_short && run_state() != kRunStateExit) {
            give_back_after_failure(typed, output_before, blocks);
        }
        if (boxes_block && failed && users && run_state() != kRunStateExit)
            main_loop_g.failed_line = typed;
    } else {
        show_error(kMsgNoLineRunner);
    }
    main_loop_g.running_line = false;
    user_line_ended();
    // A line handed on to the sheet joins the history once the sheet has run it, with the
    // answers its questions took there, as the same line typed without a sheet does.
    const bool handed_on = run_state() == kRunStateRerunEntry;
    if (handed_on) {
        hold_pending_line();
    } else {
        add_to_history();
    }
    show_unsaved_mark();
    poll_escape();
    if (!handed_on) clear_pending_line();
    // The line has ended: the word is the open levels' again, unless a form it opened waits to
    // be shown (its push has set the word).
    if (!level_push_pending()) set_interactive_call(level_interactive_word());
    if (!handed_on) stop_answer_collection();
    set_wait_cursor(0);
}

// The edit window shows once it exists; until then the request is kept.
void show_requested_windows() {
    platform::UiBackend* ui = platform::current_ui();
    if (!main_loop_g.edit_window_wanted || ui == nullptr ||
        !ui->window_exists(platform::kWindowEdit)) {
        return;
    }
    main_loop_g.edit_window_wanted = false;
    show_window(1, platform::kWindowEdit);
}

// The grid's queued action runs through the grid's runner; until one is installed the request
// is kept.
void run_requested_grid_action() {
    if (!main_loop_g.grid_action_wanted || main_loop_g.grid_runner == nullptr) return;
    main_loop_g.grid_action_wanted = false;
    main_loop_g.grid_runner();
}

// After a request: the leave count decides what the next pass does.
void apply_leave_count() {
    if (main_loop_g.leave == 0) {
        set_run_state(0);
    } else if (main_loop_g.leave > 0) {
        --main_loop_g.leave;
        set_run_state(main_loop_g.leave > 0 && level_count() > 0 ? kRunStateCloseLevel : 0);
        if (run_state() == 0) main_loop_g.leave = 0;
    } else {
        ++main_loop_g.leave;
        if (level_count() == 0) {
            main_loop_g.leave = 0;
            set_run_state(0);
        } else if (main_loop_g.leave == -1) {
            set_run_state(kRunStateEscapeLevel);
        } else if (main_loop_g.leave == 0) {
            set_run_state(0);
        } else {
            set_run_state(kRunStateCloseLevel);
        }
    }
}

// A sheet bound to a lens that another lens has replaced is left (its edits stay with the lens
// they were made on); true when one was.
bool leave_outlived_level() {
    if (!level_outlived_lens(top_level())) return false;
    // A lens block that began the new lens goes on below, in the sheet under it or at the
    // command line: its END is still to come.
    const bool block_goes_on = test_state_flag(kFlagLensEntryInProgress) != 0;
    if (block_goes_on) top_level()->entry_before.entry_in_progress = true;
    grid_clear_selection();
    grid_drop_current();
    pop_command_level(false);
    if (block_goes_on) lens_block_left_level();
    // The sheet goes without the user's word: they are told why, and that their block is open.
    msg_box(block_goes_on ? kMsgOutlivedSheetClosedInBlock : kMsgOutlivedSheetClosed);
    return true;
}

// main_loop_pass, last: the run state a command or a level left is carried out, so that
// leaving levels, re-running an entry or ending the run happen between lines, never inside one.
void carry_out_run_state() {
    // Before a level opens, which keeps the state it opens in.
    end_block_of_replaced_lens();
    switch (run_state()) {
        case kRunStateNone:
            // A level pushed while another closed still opens: nothing else can be taken from
            // the user while it waits.
            if (level_push_pending()) {
                set_run_state(kRunStatePushLevel);
                carry_out_run_state();
                return;
            }
            while (leave_outlived_level()) {
            }
            return;
        case kRunStateExit:
            set_run_state(0);
            set_program_line(msg_text(kMsgExitLine));
            return;
        case kRunStateLeaveLevels:
            main_loop_g.leave = level_count();
            set_run_state(level_count() > 0 ? kRunStateCloseLevel : 0);
            return;
        case kRunStateLeaveLevelsWithHandler:
            main_loop_g.leave = -level_count();
            set_run_state(level_count() == 1  ? kRunStateEscapeLevel
                          : level_count() > 1 ? kRunStateCloseLevel
                                              : 0);
            return;
        case kRunStateLevelLine: {
            // A cell activated without a typed line (Enter on an empty line moves on too).
            set_run_state(0);
            const int move = std::exchange(grid_control().move_after_entry, 0);
            if (grid_dispatch_event(kGridActivate) == 0) move_on_after_entry(move);
            // A request the handler left is carried out on the next pass.
            if (run_state() != 0) return;
            break;
        }
        case kRunStateRerunEntry: {
            // The line handed on is still the user's: what it traces is theirs, not given back
            // as the level's own tracing is.
            if (grid_owns_line() || grid_state().handed_line[0] != '\0') {
                // The line the cell entry handed on reaches the level as its text.
                set_run_state(0);
                user_line_begins();
                const int result = grid_dispatch_event(kGridCommitLine);
                user_line_ended();
                grid_state().handed_line[0] = '\0';
                handed_lens_line_run();
                end_level_line(result);
                finish_held_line();
                if (run_state() != 0) return;
                break;
            }
            set_wait_cursor(1);
            GridEvent e = level_event(kLevelEventRerun, 0);
            set_run_state(0);
            user_line_begins();
            const int r = run_command_level(e);
            user_line_ended();
            if (r != 0) show_error(r);
            handed_lens_line_run();
            end_level_line(r);
            finish_held_line();
            set_wait_cursor(0);
            break;
        }
        case kRunStatePushLevel: {
            // A sheet of a lens that has just been replaced goes before the new level covers it.
            while (leave_outlived_level()) {
            }
            // The new level's sheet starts without a current cell or a selected range.
            grid_clear_selection();
            grid_drop_current();
            commit_pushed_level();
            for (int k = 0; k < 2 && run_state() == kRunStatePushLevel; ++k) {
                grid_dispatch_event(kGridLevelChange + 2);
                if (run_state() != kRunStatePushLevel) break;
                build_level_display();
            }
            if (run_state() == kRunStatePushLevel) set_run_state(0);
            if (run_state() != 0) return;  // a request of the new level waits for the next pass
            break;
        }
        case kRunStateCloseLevel:
            // OK (its button, Return, END after a change) on a level that refuses it as it
            // stands: the level stays open with what was entered and says why. Leaving every
            // level (exit_levels) is no OK of one: it goes on.
            if (main_loop_g.leave == 0) {
                if (const int refused = top_level_ok_refusal(); refused != 0) {
                    show_error(refused);
                    break;
                }
            }
            grid_clear_selection();
            grid_drop_current();
            pop_command_level(false);
            break;
        case kRunStateEscapeLevel: {
            // The level is asked first whether it may close: -9999 keeps it open, and so does a
            // failure (it is shown). Otherwise the level closes as left by Escape, once: a
            // sheet that held a revert copy reads it back, so Escape undoes its edits.
            GridEvent ask = level_event(kLevelEventMayClose, 0);
            const int r = run_command_level(ask);
            if (r == 0 || r == 1) {
                grid_clear_selection();
                grid_drop_current();
                pop_command_level(true);
            } else if (r != kStopped) {
                show_error(r);
            }
            break;
        }
        case kRunStateShowEditWindow:
            main_loop_g.edit_window_wanted = true;
            show_requested_windows();
            break;
        case kRunStateGridAction:
            main_loop_g.grid_action_wanted = true;
            run_requested_grid_action();
            break;
        default:
            break;
    }
    show_unsaved_mark();
    apply_leave_count();
}

}  // namespace

int leave_count() {
    return main_loop_g.leave;
}

platform::WindowHandler* frame_handler() {
    return &main_loop_g.frame_handler;
}

int install_main_loop() {
    const int kpl = kpl_install();
    if (kpl != 0) return kpl;
    LineRunnerHooks& hooks = line_runner_hooks();
    hooks.stop_answer_collection = stop_answer_collection;
    hooks.cancel_typed_line_run = cancel_typed_line_run;
    hooks.show_wait_cursor = show_wait_cursor;
    hooks.forget_history_line = forget_history_line;
    ParamHooks& params = param_hooks();
    params.ask_line = ask_line;
    params.collect_answer = collect_typed_answer;
    // An answered question leaves no prompt behind: the open level's own comes back.
    params.close_prompt = [] {
        if (level_count() == 0) {
            show_prompt_text(nullptr);
        } else {
            show_top_level_prompt();
        }
    };
    set_kpl_run_state_source(run_state);
    set_level_prompt_display(show_prompt_text);
    set_pending_echo_source(take_pending_echo);
    set_command_line_submitter(submit_command_line);
    set_handler(kSlotOutputControl, cmd_output_control);
    set_handler(kSlotCommandHistory, cmd_command_history);
    set_handler(kSlotPause, cmd_pause);
    set_handler(kSlotExitLevels, cmd_exit_levels);
    install_settings_commands();
    set_handler(kSlotOpenCommandDialog, cmd_open_command_dialog);
    return 0;
}

namespace {

// A line another program sent: printed as it stands, never used as a format.
void print_external_text(const std::string& line) {
    write_output_text(line.c_str(), false);
    write_output_text("\n", false);
}

}  // namespace

void main_loop_start() {
    set_running_flag(1);
    main_loop_g.exit_line_run = false;
    platform::UiBackend* ui = platform::current_ui();
    if (ui != nullptr) {
        ui->set_command_key_hook(command_line_key);
        ui->set_command_line_test(line_runs_as_command);
    }
    if (ui != nullptr && ui->window_exists(platform::kWindowFrame)) {
        place_frame();
        place_child_windows();
        build_frame_toolbar();
        update_menu_states(0);
        // Graphics window 1 is there from the start, so drawing needs no open first.
        graphwin_open(1, 0, 0, 0, 0);
        // Picks on the interactive window's pane are points of its drawing.
        set_pick_mapper(graphics_pane_to_world);
        ui->listen_for_text(platform::join_path(data_folder(), kExternalTextSocket),
                            print_external_text);
    }
    wait_for_splash();
    apply_pending_captions();
    open_first_text_window();
    set_command_line_text("");
    offer_stale_table_compile();
    // A compile whose definitions could not be reloaded has ended the run.
    if (running_flag() == 0) return;
    const char* routine = msg_text(kMsgStartupRoutineName);
    if (routine != nullptr && routine[0] != '\0' && lookup_symbol(routine) >= 0) {
        set_program_line(routine);
    }
}

bool main_loop_pass(bool wait) {
    if (running_flag() == 0) return false;
    platform::UiBackend* ui = platform::current_ui();
    // The lens's title is part of the caption, and changes with the lens.
    refresh_lens_file_caption();
    apply_pending_captions();
    show_requested_windows();
    run_requested_grid_action();
    if (output_option(kOptionPageMode) != 0) set_page_full_check_armed(true);
    if (pending_line() == nullptr && run_state() == 0 && !level_push_pending()) {
        if (const std::string rest = entry_rest_line(); !rest.empty()) {
            set_program_line(rest.c_str());
        } else if (const std::string after = take_line_after_question(); !after.empty()) {
            submit_command_line(after.c_str());
        }
    }
    // A request of the run state is carried out before anything else is taken from the user.
    if (pending_line() == nullptr && ui != nullptr && run_state() == 0 && !level_push_pending()) {
        if (level_count() == 0) show_prompt_text(nullptr);
        set_wait_cursor(0);
        refresh_toolbar_states();
        update_menu_states(1);
        // What the last command drew but left pending is shown before waiting for the next.
        graphwin_refresh(0);
        // A typed line that failed is given back once everything it caused has settled, to be
        // put right or replaced by the next line typed; a line typed ahead meanwhile stays.
        // In a sheet the line takes the place of the value its current cell offers.
        if (!main_loop_g.failed_line.empty()) {
            const std::string shown = ui->command_line_text();
            if (shown.empty() || (level_count() > 0 && shown == grid_control().offered)) {
                offer_command_line_text(main_loop_g.failed_line.c_str());
            }
            main_loop_g.failed_line.clear();
        }
        // A selection of the edit window asked to run in the last pass runs without waiting.
        if (!edit_run_requested() && !take_typed_line() && !ui->process_one_event(wait) && wait) {
            // Nothing can arrive any more (the console's input has ended): the exit line runs;
            // when it could not end the run, the run ends without it, since nobody is left to
            // answer.
            if (!main_loop_g.exit_line_run) {
                set_run_state(kRunStateExit);
            } else {
                // Its question was left unanswered (the end of the input is no answer): the
                // lens stays unsaved, and what the program keeps of the run is kept.
                end_run_unasked();
                set_running_flag(0);
                return false;
            }
        }
    }
    if (pending_line() == nullptr && take_edit_run_request() && !run_edit_selection()) {
        msg_box(kMsgEmptyEditSelection);
    }
    if (const char* line = pending_line()) {
        if (std::strcmp(line, msg_text(kMsgExitLine)) == 0 && ui != nullptr && ui->input_ended()) {
            main_loop_g.exit_line_run = true;
        }
        // Page mode shows each command's output from the top of a fresh page; an old message
        // leaves the status field.
        textarea_mark_new_page();
        clear_status_text(platform::kWindowFrame);
        clear_graphics_title_latch();
        run_pending_line();
    }
    if (compile_request().state != kCompileNone) run_compiler();
    textarea_update_stale_bars();
    if (running_flag() == 0) return false;
    carry_out_run_state();
    return running_flag() != 0;
}

int main_loop(int) {
    main_loop_start();
    while (main_loop_pass(true)) {
    }
    show_prompt_text(nullptr);
    return 0;
}

void show_window(int visible, int window) {
    platform::UiBackend* ui = platform::current_ui();
    if (ui == nullptr || !ui->window_exists(window)) return;
    // The edit window's menu items and commands are enabled by whether it shows.
    if (window == platform::kWindowEdit) {
        if (visible != 0) {
            set_state_flag(kFlagEditWindowShown);
        } else {
            clear_state_flag(kFlagEditWindowShown);
        }
    }
    if (ui->window_visible(window) == (visible != 0)) {
        ui->invalidate(window);
        return;
    }
    ui->show_window(window, visible != 0);
}

void hide_window(int window) {
    show_window(0, window);
}

void set_wait_cursor(int wait) {
    main_loop_g.wait_cursor = wait != 0 ? 1 : 0;
}

int wait_cursor_shown() {
    return main_loop_g.wait_cursor;
}

void beep() {
    if (platform::UiBackend* ui = platform::current_ui()) ui->beep();
}

void set_grid_action_runner(GridActionRunner runner) {
    main_loop_g.grid_runner = runner;
}

bool edit_window_request_pending() {
    return main_loop_g.edit_window_wanted;
}

bool grid_action_request_pending() {
    return main_loop_g.grid_action_wanted;
}

void reset_main_loop() {
    main_loop_g = LoopState{};
}

namespace {
const platform::StateReset main_loop_state_reset{"app/main_loop", reset_main_loop,
                                                 platform::ResetLayer::app};
}  // namespace
