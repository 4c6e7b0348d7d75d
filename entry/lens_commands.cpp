#include "entry/lens_commands.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "entry/entry_frame.h"
#include "lens/lens_data.h"
#include "lens/lens_file_commands.h"
#include "lens/lens_items.h"
#include "lens/new_lens_command.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/definitions.h"
#include "runtime/dispatch.h"
#include "runtime/folder_lists.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/run_state.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "runtime/text_output.h"
#include "runtime/window_titles.h"
#include "tables/table_names.h"
#include "trace/lens_setup.h"
#include "trace/paraxial_trace.h"

namespace {

// Revert copies the spreadsheet keeps around a new lens: the lens before it, and the new lens.
// State flag 40 marks an edit-window text that came from a file.
constexpr int kFlagEditTextFromFile = 40;
// Spreadsheet cells the cursor goes to on a new lens: the object distance (at infinity, or
// finite) and the first-order value of the value kinds.
constexpr int kFieldObjectAtInfinity = 424;
constexpr int kFieldObjectDistance = 425;
constexpr int kFieldFirstOrderValue = 26624;
constexpr int kEditOutputReplace = 2;
constexpr std::size_t kFileNameLimit = 259;

NewLensSheetHooks g_sheet;

// The text of a text cell, cut at a file-name length; empty for any other cell.
std::string lens_commands_cell_text(int k) {
    const ArgCell* c = arg_cell(k);
    if (c == nullptr || c->type != kArgChar || c->text_length == 0 || c->value.text == nullptr) {
        return {};
    }
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(c->text_length) - 1, kFileNameLimit);
    std::string text(c->value.text, n);
    return text.substr(0, text.find('\0'));
}

bool sheet_new_lens_mode() {
    return g_sheet.new_lens_mode != nullptr && g_sheet.new_lens_mode();
}

void reset_object_point() {
    if (g_sheet.reset_object_point != nullptr) g_sheet.reset_object_point();
}

// The edit window gets its whole text anew: output goes to it (its old text cleared) and the
// main loop shows it once the running line has ended.
int begin_edit_text_output(int mode) {
    if (mode != kEditOutputReplace) return kStopped;
    flush_output_line();
    platform::UiBackend* ui = platform::current_ui();
    if (ui != nullptr && ui->window_exists(platform::kWindowEdit)) {
        ui->clear_text(platform::kWindowEdit);
    }
    set_output_window(platform::kWindowEdit);
    set_run_state(kRunStateShowEditWindow);
    return 0;
}

int new_edit_text() {
    clear_state_flag(kFlagEditTextFromFile);
    if (const int rc = begin_edit_text_output(kEditOutputReplace); rc != 0) return rc;
    flush_output_line();
    set_output_window(current_text_window());
    const std::string title = format_message(kMsgEditWindowCaption, std::span<const FormatArg>());
    set_window_titles(nullptr, title.c_str());
    return 0;
}

NewLensRequest read_request(int command) {
    NewLensRequest r;
    r.command = command;
    r.file_name = lens_commands_cell_text(0);
    if (command == kCmdNewLensValue) {
        r.kind = kNewLensValue;
        r.value = arg_double(1);
        return r;
    }
    r.kind = arg_int(1);
    r.surfaces = arg_int(2);
    r.focal_length = arg_double(3);
    r.value = arg_double(4);
    r.magnification = arg_double(4);
    r.numerical_aperture = arg_double(5);
    return r;
}

// The new lens's file name chosen in the Save dialog: 0, kStopped when cancelled, or the
// dialog's failure.
int ask_new_lens_name(std::string* name) {
    platform::FileDialogRequest request = lens_file_dialog_request(kMsgNewLensDialogTitle, true);
    return ask_for_file(request, name);
}

bool sheet_covered() {
    return g_sheet.sheet_covered != nullptr && g_sheet.sheet_covered();
}

// The spreadsheet takes its old lens back after a refused new lens.
void back_to_sheet(bool covered) {
    if (g_sheet.read_revert_copy != nullptr) g_sheet.read_revert_copy(kMsgRevertBeforeNewLens);
    set_state_flag(kFlagSingleCommandUpdate);
    set_state_flag(kFlagSpreadsheetOpen);
    if (!covered) push_command_context(kLensEntryContext);
}

// A command that would run code: an undefined number or an empty slot does nothing at all.
bool command_has_handler(int command) {
    const Definitions& d = definitions();
    if (d.commands == nullptr || command < 0 || command >= d.command_count) return false;
    const int slot = d.commands[command].plain_slot;
    return slot >= 0 && slot < kHandlerSlotCount && handler_table().slots[slot] != nullptr;
}

// Opens the surface spreadsheet on the new lens through its own command. Without it the user
// is told, rather than left without the sheet the new lens was made for.
int open_surface_sheet(int lens_surfaces) {
    if (!command_has_handler(kCmdOpenSurfaceSheet)) {
        return set_error_msg(kMsgUnknownCommand, kCmdOpenSurfaceSheet);
    }
    // A new lens is entered from its object surface; a sheet the user opens keeps the surface
    // the user went to.
    set_current_surface(0);
    std::string title = format_message(kMsgNewLensTitle, std::span<const FormatArg>());
    const ArgCell cells[4] = {
        int_cell(0),
        int_cell(get_setting_flag(kSetSpreadsheetCurvatureMode) != 0 ? 0 : 1),
        int_cell(lens_surfaces),
        text_cell(title.data()),
    };
    return call_command_handler(kCmdOpenSurfaceSheet, cells, 4);
}

int new_lens() {
    const int command = current_command();
    const bool sheet_mode = sheet_new_lens_mode();
    const bool covered = sheet_mode && sheet_covered();
    // Read before the save question, which runs commands of its own.
    NewLensRequest request = read_request(command);
    if (const int rc = refuse_new_lens_surfaces(request); rc != 0) return rc;
    // Only a name left out is asked for (the form leaves out the name its field was left
    // without): "" typed on the line names no file. A name with more in it that names no file
    // ("folder/") is the lens path's to refuse, as no usable lens file name.
    if (request.file_name.find_first_not_of(" \t") == std::string::npos) {
        if (const int rc = refuse_given_name_of_no_file(0, request.file_name, NamedFor::writing);
            rc != 0)
            return rc;
    }
    // A new lens named in the Save dialog is made at the user's hand (a script names its lens):
    // a changed lens is offered for saving first, unless the form that runs this asked already,
    // and a cancelled or failed save keeps it.
    if (!sheet_mode && request.file_name.empty()) {
        if (const int asked = save_if_changed_unless_agreed(); asked == kStopped) {
            return stopped_at_question(asked);
        }
    }
    if (sheet_mode) {
        if (g_sheet.save_revert_copy != nullptr) {
            if (const int rc = g_sheet.save_revert_copy(kMsgRevertBeforeNewLens); rc != 0) {
                return rc;
            }
        }
        if (g_sheet.leave_for_new_lens != nullptr) g_sheet.leave_for_new_lens();
        if (!covered) pop_command_context();
        clear_state_flag(kFlagSpreadsheetOpen);
        clear_state_flag(kFlagSingleCommandUpdate);
        clear_group_selection();
    }

    if (request.file_name.empty()) {
        // From the File menu the command comes without a name: the designer names the new
        // lens's file as for Save As (nothing is written until the lens is saved).
        if (const int asked = ask_new_lens_name(&request.file_name); asked != 0) {
            if (sheet_mode) back_to_sheet(covered);
            return stopped_at_question(asked);
        }
    }
    NewLensResult result;
    int rc = new_lens_from_request(request, result);
    if (rc == kMsgSurfaceLimit) rc = set_error_msg(kMsgSurfaceLimit, surface_limit());
    if (rc != 0) {
        if (sheet_mode) back_to_sheet(covered);
        return rc;
    }
    update_lens_array_bounds();

    if (result.value_kind) {
        if (g_sheet.set_pending_first_order_value != nullptr) {
            g_sheet.set_pending_first_order_value(result.first_order_value);
        }
        if (!sheet_mode) {
            reset_object_point();
            const int opened = open_surface_sheet(result.lens_surfaces);
            record_reference_sums();
            return opened;
        }
    }

    reset_object_point();
    if (!sheet_mode) {
        const int opened = open_surface_sheet(result.lens_surfaces);
        // What a new lens is compared with when the program asks whether to save it.
        record_reference_sums();
        return opened;
    }

    if (g_sheet.delete_revert_copy != nullptr) g_sheet.delete_revert_copy(kMsgRevertBeforeNewLens);
    lens_setup(0);
    if (g_sheet.save_revert_copy != nullptr) g_sheet.save_revert_copy(kMsgSheetRevertCopy);
    const LensData& l = lens_data();
    const int rows = l.image_surface < 3 ? 9 : l.image_surface + 5;
    int field = std::fabs(surface(0).thickness) > kFiniteObjectLimit ? kFieldObjectAtInfinity
                                                                     : kFieldObjectDistance;
    if (result.value_kind) field = kFieldFirstOrderValue;
    set_state_flag(kFlagSingleCommandUpdate);
    set_state_flag(kFlagSpreadsheetOpen);
    if (!covered) push_command_context(kLensEntryContext);
    if (g_sheet.show_new_lens != nullptr) g_sheet.show_new_lens(rows, field);
    record_reference_sums();
    return 0;
}

// Why the line is refused, or 0: a refused line changes nothing, the group being built
// included, so the surfaces are checked before that group is closed.
int insert_surface_refusal(int n) {
    if (n < 1 || n > lens_data().image_surface) return set_error_msg(kMsgInsertRefused, n);
    return 0;
}

int insert_refusal(int n) {
    const LensData& l = lens_data();
    if (l.image_surface >= surface_limit()) return set_error_msg(kMsgSurfaceLimit, surface_limit());
    return insert_surface_refusal(n);
}

// A last surface left out is 0, the first alone, as is one not past the first; a negative one
// names no surface.
int delete_last_refusal(int last) {
    if (last < 0) return set_error_msg(kMsgDeleteCannot, last);
    return 0;
}

int delete_refusal(int a, int b) {
    if (const int rc = delete_last_refusal(b); rc != 0) return rc;
    b = std::max(a, b);
    const int image = lens_data().image_surface;
    if (a <= 0 || a >= image || b >= image) {
        if (a == b) return set_error_msg(kMsgDeleteCannot, a);
        return set_error_msg(kMsgDeleteRangeCannot, a, b);
    }
    return 0;
}

// The surface questions refuse what their commands refuse of the surface, and ask again: where
// a surface may go, which one may go, which one can be gone to. A lens too full for one more
// surface is the command's to say, whatever the answer.
int insert_answer_refusal(const ArgCell& answer, const void*) {
    return insert_surface_refusal(int_in_cell(answer));
}
int delete_answer_refusal(const ArgCell& answer, const void*) {
    const int first = int_in_cell(answer);
    return delete_refusal(first, first);
}
// The last surface of a range: one not past the first is the first alone, which its own
// question or line checked; the image surface and those past it never go.
int delete_last_answer_refusal(const ArgCell& answer, const void*) {
    const int last = int_in_cell(answer);
    if (const int rc = delete_last_refusal(last); rc != 0) return rc;
    if (last >= lens_data().image_surface) return set_error_msg(kMsgDeleteCannot, last);
    return 0;
}

// Closing a module at its first surface would leave it none, without a word: going elsewhere,
// inserting or deleting waits until it holds a second surface (or LME gives it up).
int lone_module_refusal() {
    const LensData& l = lens_data();
    if (l.group_kind_pending == 0 || l.group_pending == 0 || l.current_surface != l.group_start)
        return 0;
    return set_error_msg(kMsgModuleAlone, l.group_start);
}

int go_to_refusal(int n) {
    if (n > surface_limit()) return set_error_msg(kMsgSurfaceLimit, surface_limit());
    if (n < 0) return set_error_msg(kMsgSurfaceOutside, n, surface_limit());
    return 0;
}
int go_to_answer_refusal(const ArgCell& answer, const void*) {
    return go_to_refusal(int_in_cell(answer));
}

int insert_at(int n) {
    print_msg(kMsgInsertedSurface, n);
    text_newline();
    if (const int rc = insert_surface(n); rc != 0) return rc;
    set_current_surface(n);
    return 0;
}

int delete_range(int a, int b) {
    b = std::max(a, b);
    print_msg(kMsgDeletedSurfaces);
    text_spaces(8);
    if (a != b) text_printf(" %3d", a);
    text_printf(" %3d", b);
    text_newline();
    for (int s = b; s >= a; --s) {
        if (const int rc = delete_surface(s); rc != 0) return rc;
    }
    set_current_surface(a);
    return 0;
}

int go_to(int n) {
    // A surface past the image surface makes the lens grow to it: said, as an insertion is,
    // unless a lens file builds its lens so.
    const int image = lens_data().image_surface;
    if (n > image && lens_flags().reading_lens_file == 0)
        print_msg(kMsgLensGrowsToSurface, n, image, n);
    set_current_surface(n);
    return 0;
}

}  // namespace

NewLensSheetHooks& new_lens_sheet_hooks() {
    return g_sheet;
}

void reset_new_lens_sheet_hooks() {
    g_sheet = NewLensSheetHooks{};
}

int cmd_new_lens() {
    if (current_command() == kCmdNewEditText) return new_edit_text();
    return new_lens();
}

int cmd_insert_delete_surface() {
    if (surface_array() == nullptr) return kMsgOutOfMemory;
    // A surface left out is the current one, as for the surface commands that take none: the
    // user who went to a surface (gto, or a row of the surface sheet) inserts or deletes there.
    const bool at_current = !arg_given(0);
    const int first = at_current ? lens_data().current_surface : arg_int(0);
    const int command = current_command();
    const bool inserting = command == kCmdInsertSurface || command == kCmdInsertSurfaceShort;
    const bool deleting = command == kCmdDeleteSurfaces || command == kCmdDeleteSurfacesShort;
    int rc = 0;
    const LensBefore before;
    // Going to a surface the lens has, with no group being built for it to close, changes no
    // lens: what the user's analyses traced (a spot diagram made by hand) stays theirs.
    const LensData& l = lens_data();
    const bool moves_only = command == kCmdGoToSurface && arg_int(0) >= 0 &&
                            arg_int(0) <= l.image_surface &&
                            (l.group_kind_pending == 0 || l.group_pending == 0);
    {
        UpdateOutputSwitch output;
        rc = inserting                    ? insert_refusal(first)
             : deleting                   ? delete_refusal(first, arg_int(1))
             : command == kCmdGoToSurface ? go_to_refusal(arg_int(0))
                                          : 0;
        if (rc == 0) rc = lone_module_refusal();
        if (rc != 0) return rc;
        close_pending_group();
        if (inserting) rc = insert_at(first);
        if (deleting) rc = delete_range(first, arg_int(1));
        if (command == kCmdGoToSurface) rc = go_to(arg_int(0));
    }
    if (rc != 0 || moves_only) return rc;
    // Lens entry brings the whole lens up to date at its end.
    if (entry_deferred()) return 0;
    return entry_lens_setup_or_undo(before);
}

void install_lens_handlers() {
    set_handler(kSlotNewLens, cmd_new_lens);
    set_handler(kSlotInsertDeleteSurface, cmd_insert_delete_surface);
    set_argument_check(kCmdInsertSurface, 0, insert_answer_refusal, nullptr);
    set_argument_check(kCmdInsertSurfaceShort, 0, insert_answer_refusal, nullptr);
    set_argument_check(kCmdDeleteSurfaces, 0, delete_answer_refusal, nullptr);
    set_argument_check(kCmdDeleteSurfacesShort, 0, delete_answer_refusal, nullptr);
    set_argument_check(kCmdDeleteSurfaces, 1, delete_last_answer_refusal, nullptr);
    set_argument_check(kCmdDeleteSurfacesShort, 1, delete_last_answer_refusal, nullptr);
    set_argument_check(kCmdGoToSurface, 0, go_to_answer_refusal, nullptr);
}

namespace {
const platform::StateReset lens_commands_state_reset{
    "entry/lens_commands", reset_new_lens_sheet_hooks, platform::ResetLayer::feature};
}  // namespace
