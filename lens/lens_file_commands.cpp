#include "lens/lens_file_commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "lens/import_frame.h"
#include "lens/lens_data.h"
#include "lens/lens_file_format.h"
#include "lens/lens_insert.h"
#include "lens/lens_reader.h"
#include "lens/lens_writer.h"
#include "lens/optimise_links.h"
#include "lens/surface_groups.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/status.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/command_history.h"
#include "runtime/command_text.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/folder_lists.h"
#include "runtime/lens_command_hooks.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "runtime/text_case.h"
#include "tables/table_names.h"

namespace {

constexpr int kCmdOldIndices = kCmdTn5L;
constexpr int kCmdOpenDialog = kCmdOpenLensDialog;
constexpr int kLensFileType = 1;

// The sums of the lens recorded as the reference, and whether one is.
struct ReferenceSums {
    LensSums sums;
    bool recorded = false;
};

ReferenceSums g_reference;
// The lens as it was when the user answered the save question of a form that goes on to
// replace it (new lens): the command the form runs does not ask again for that lens.
ReferenceSums g_agreed;
// The lens as the open command read it from its file, and that file: a file edited outside the
// program (its header's sums no longer those of its lines) is still unchanged while the lens is
// as it was read.
struct OpenedSums {
    ReferenceSums read;
    std::string file;
    // When the file was last written as the open read it: a save rewrites it, and from then on
    // its header's sums are the lens's again, so the lens as read no longer counts.
    std::filesystem::file_time_type written{};
    std::int64_t count = 0;  // lens files opened so far
};

std::filesystem::file_time_type last_written(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::last_write_time(path, ignored);
}
OpenedSums g_opened;

// The lens as an open sheet first showed it (with the record its opening made) and the lens it
// was opened on, one pair for each sheet that made one.
struct OpeningSums {
    int sheet = 0;
    LensSums shown;
    LensSums opened_on;
    // The file's text of the lens it was opened on; empty when it cannot be written.
    std::string opened_on_text{};
    // Leaving the sheet as it showed the lens gives the lens it was opened on back (an empty
    // record its opening made goes): a save meanwhile writes opened_on_text.
    bool gives_back = false;
    // The file's text of the lens as the sheet showed it, where the record the opening made
    // traces as the surface without it (set_sheet_opening_traced_alike); empty otherwise.
    std::string shown_text{};
};
std::vector<OpeningSums> g_openings;

// Lens saves made so far, and how many there had been when each revert copy (by its message)
// was taken: a copy read back after a save gives back the lens, not the file name it had.
std::int64_t g_saves = 0;
std::map<int, std::int64_t> g_saves_at_copy;

// The sums the change test compares: a lens as a sheet's opening left it counts as the lens the
// sheet was opened on.
LensSums compared_sums(LensSums now) {
    for (std::size_t pass = 0; pass < g_openings.size(); ++pass) {
        const auto it = std::find_if(g_openings.begin(), g_openings.end(),
                                     [&](const OpeningSums& o) { return o.shown == now; });
        if (it == g_openings.end()) break;
        now = it->opened_on;
    }
    return now;
}

// What a save writes of the lens text: where sheets show the lens as their openings left it and
// leaving them gives back the lens they were opened on, that lens, from the last sheet opened to
// the first, as they are left.
std::string text_given_back_by_sheets(std::string text) {
    if (std::none_of(g_openings.begin(), g_openings.end(),
                     [](const OpeningSums& o) { return o.gives_back; })) {
        return text;
    }
    LensSums now = lens_sums_in_memory();
    for (std::size_t pass = 0; pass < g_openings.size(); ++pass) {
        const auto it =
            std::find_if(g_openings.begin(), g_openings.end(),
                         [&](const OpeningSums& o) { return o.shown == now && o.gives_back; });
        if (it == g_openings.end()) break;
        text = it->opened_on_text;
        now = it->opened_on;
    }
    return text;
}

// The header of the file at path, when it has one.
bool file_header(const std::string& path, LensHeader* header) {
    platform::LineReader reader;
    if (reader.open(path) != 0) return false;
    std::string line;
    return reader.next_line(line) && parse_lens_header(line, header);
}

}  // namespace

std::string lens_file_text(const char* comment, LensSums* sums, int* failure) {
    LensLineChannel channel(comment == nullptr && sums != nullptr && failure == nullptr);
    LensLineChannel* const outer = current_lens_channel();
    set_current_lens_channel(&channel);
    if (comment != nullptr) channel.line(std::string("// ") + comment);
    channel.select(kSectionLen);
    write_lens_commands();
    channel.select(kSectionOpe);
    optimise_write_operands();
    channel.select(kSectionNone);
    set_current_lens_channel(outer);
    if (sums != nullptr) *sums = channel.sums();
    if (failure != nullptr) *failure = channel.failure();
    return lens_header_line(channel.sums()) + "\n" + channel.text();
}

LensSums lens_sums_in_memory() {
    LensLineChannel channel(true);
    LensLineChannel* const outer = current_lens_channel();
    set_current_lens_channel(&channel);
    channel.select(kSectionLen);
    write_lens_commands();
    channel.select(kSectionOpe);
    optimise_write_operands();
    channel.select(kSectionNone);
    set_current_lens_channel(outer);
    return channel.sums();
}

void set_sheet_opening_sums(int sheet, const LensSums& shown, const LensSums& opened_on,
                            const std::string& opened_on_text, bool gives_back) {
    forget_sheet_opening_sums(sheet);
    if (shown == opened_on) return;
    g_openings.push_back(OpeningSums{sheet, shown, opened_on, opened_on_text,
                                     gives_back && !opened_on_text.empty()});
}

void set_sheet_opening_traced_alike(int sheet, const std::string& shown) {
    for (OpeningSums& o : g_openings) {
        if (o.sheet != sheet || shown.empty() || o.opened_on_text.empty()) continue;
        o.shown_text = shown;
    }
}

std::string lens_text_traced_alike(const std::string& text) {
    std::string alike;
    const std::string* now = &text;
    for (std::size_t pass = 0; pass < g_openings.size(); ++pass) {
        const auto it = std::find_if(
            g_openings.begin(), g_openings.end(),
            [&](const OpeningSums& o) { return !o.shown_text.empty() && o.shown_text == *now; });
        if (it == g_openings.end()) break;
        alike = it->opened_on_text;
        now = &alike;
    }
    return alike;
}

void forget_sheet_opening_sums(int sheet) {
    std::erase_if(g_openings, [&](const OpeningSums& o) { return o.sheet == sheet; });
}

void record_reference_sums() {
    g_reference.sums = lens_sums_in_memory();
    g_reference.recorded = true;
}

int save_lens_file(const std::string& path) {
    int failure = 0;
    std::string text = lens_file_text(nullptr, nullptr, &failure);
    if (failure != 0) return set_error_msg(failure, path.c_str());
    const std::string in_memory = text;
    if (const int refused = lens_entry_lens_to_save(text); refused != 0) return refused;
    if (text == in_memory) text = text_given_back_by_sheets(text);
    if (const int rc = write_whole_file(path, text, kMsgLensWriteFailed, kMsgNewLensWriteFailed);
        rc != 0)
        return rc;
    forget_imported_file();
    set_setting_text(kSetLensFile, path.c_str(), 0);
    ++g_saves;
    update_mru_list(path);
    msg_box(kMsgLensFileSaved, path.c_str());
    return 0;
}

int open_lens_file(const std::string& path) {
    std::vector<std::string> lines;
    if (const int status = platform::read_text_lines(path, lines); status != 0) {
        return report_read_failure(kMsgCannotOpenLensInput, path, status);
    }
    // A header alone (an empty lens file, or one whose CR line ends make it a single line)
    // would open nothing and leave the lens in hand under the file's name, to be saved over it.
    if ((lines.empty() || lens_file_lines(lines)) && !lens_file_holds_lens(lines)) {
        return set_error_msg(kMsgLensFileHoldsNoLens, path.c_str());
    }
    if (!lens_file_lines(lines)) return set_error_msg(kMsgFileNotALensFile, path.c_str());
    lens_flags().changed_in_reading = 0;
    const int result = read_lens_lines(lines, nullptr);
    if (result != 0) return result;
    // A file's END sets its lens up as a block's END does: a lens that cannot be set up opens
    // under its name, and says why, as its block said it.
    const int setup = run_lens_setup_hook(0);
    forget_imported_file();
    set_setting_text(kSetLensFile, path.c_str(), 0);
    // A lens the reading changed (and said so) differs from its file and stays to be saved.
    g_opened.read.recorded = lens_flags().changed_in_reading == 0;
    g_opened.read.sums = lens_sums_in_memory();
    g_opened.file = path;
    g_opened.written = last_written(path);
    ++g_opened.count;
    update_mru_list(path);
    msg_box(kMsgLensFileOpened, path.c_str());
    if (setup == 0) return 0;
    lens_entry_setup_failed(setup);
    return set_error_msg(setup, lens_data().failing_surface);
}

namespace {

// Whether the lens in memory differs from its file (or, without one, from the lens it started
// as); version gets the version of the file it would be saved over.
bool lens_changed_since_saved(std::string& version) {
    const LensSums now = compared_sums(lens_sums_in_memory());
    version = "3.00";
    const std::string file = setting_text(kSetLensFile);
    if (file.empty()) {
        // Without a start-up baseline there is nothing the lens could differ from.
        return g_reference.recorded && now != g_reference.sums;
    }
    const bool as_read = g_opened.read.recorded && g_opened.file == file &&
                         file != imported_file() && now == g_opened.read.sums &&
                         last_written(file) == g_opened.written;
    // A lens the reading changed is not its file's, even where the header's sums, written for
    // the lines the reading left out, agree with it (a module dropped at END changes no sum).
    const bool changed_in_reading = !g_opened.read.recorded && g_opened.count != 0 &&
                                    g_opened.file == file && file != imported_file() &&
                                    last_written(file) == g_opened.written;
    LensHeader header;
    if (file_header(file, &header)) {
        version = header.version;
        if (changed_in_reading) return true;
        // An older version's file is offered for saving in this version's form.
        if (as_read && header.version == kProgramVersion) return false;
        return header.sums != now;
    }
    if (as_read) return false;
    if (std::error_code ignored; !std::filesystem::exists(file, ignored)) {
        // A new lens named for a file not written yet is this version's own; unchanged since
        // it was made, there is nothing to save.
        version = kProgramVersion;
        return !(g_reference.recorded && now == g_reference.sums);
    }
    return true;
}

}  // namespace

std::int64_t lens_files_opened() {
    return g_opened.count;
}

bool lens_unsaved() {
    std::string version;
    return lens_changed_since_saved(version);
}

int save_if_changed() {
    // Asked whenever the lens changed: Revert_enable governs the revert copies only.
    g_agreed.recorded = false;
    // The lens offered is the one a block left open gives at its END, set up; one that cannot
    // be set up is said to fail before anything is asked, so that no answer writes it unawares.
    if (const int failed = lens_entry_end_open_block(); failed != 0) show_error(failed);
    std::string version;
    if (!lens_changed_since_saved(version)) return 0;
    const std::string file = setting_text(kSetLensFile);
    const int question =
        version == kProgramVersion ? kMsgSaveChangedLens : kMsgSaveChangedOldVersion;
    platform::MessageBoxRequest request;
    request.text = msg_text(question);
    request.title = msg_text(-109);
    request.buttons = platform::MessageButtons::yes_no_cancel;
    request.icon = platform::MessageIcon::question;
    request.default_answer = platform::MessageAnswer::yes;
    platform::UiBackend* ui = platform::current_ui();
    const platform::MessageAnswer answer =
        ui != nullptr ? ui->message_box(request) : platform::MessageAnswer::yes;
    if (answer == platform::MessageAnswer::cancel) return question_unanswered();
    if (answer == platform::MessageAnswer::no) return 1;
    // A lens imported from another program's file is never written over that file.
    const bool foreign = !file.empty() && file == imported_file();
    const int saved = run_command_string(file.empty() || foreign ? "file_save_as" : "file_save", 0);
    // The save command has shown its own failure: the caller, cancelled, shows it no more. A
    // Save dialog that was cancelled ends its command without an error, having saved nothing:
    // the lens is still unsaved, and whatever asked must not drop it.
    if (saved != 0) return kStopped;
    if (lens_changed_since_saved(version)) return question_unanswered();
    return 0;
}

int stopped_at_question(int asked) {
    return asked == kStopped && question_went_unanswered() ? 0 : asked;
}

void agree_lens_replacement() {
    g_agreed.sums = lens_sums_in_memory();
    g_agreed.recorded = true;
}

int save_if_changed_unless_agreed() {
    const bool agreed = g_agreed.recorded && g_agreed.sums == lens_sums_in_memory();
    g_agreed.recorded = false;
    return agreed ? 1 : save_if_changed();
}

void update_mru_list(const std::string& path) {
    std::vector<std::string> entries;
    for (int k = 0; k < kRecentFileCount; ++k)
        entries.push_back(setting_text(kSettingRecentFirst + k));
    const std::string key = lower_text(path);
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const std::string& e) { return lower_text(e) == key; });
    if (found == entries.end()) found = entries.end() - 1;
    entries.erase(found);
    entries.insert(entries.begin(), path);
    for (int k = 0; k < kRecentFileCount; ++k) {
        set_setting_text(kSettingRecentFirst + k, entries[static_cast<std::size_t>(k)].c_str(), 0);
    }
}

std::string lens_file_path(const std::string& folder, const std::string& name) {
    const char* extension = get_setting_flag(kSetTavLensFileExtension) != 0 ? "tav" : "len";
    const std::string lens_folder = setting_text(kSetCurrentDirectory);
    if (folder == "." || folder.empty()) {
        return platform::with_default_extension(platform::named_file_path(lens_folder, name),
                                                extension);
    }
    // A folder given holds the name, read as a name is: "./" and "../" from the current
    // folder, another relative one inside the lens folder.
    const std::string where =
        platform::absolute_name(folder) ? platform::to_native_path(folder) : folder;
    return platform::with_default_extension(
        platform::named_file_path(
            lens_folder, platform::absolute_name(name) ? name : platform::join_path(where, name)),
        extension);
}

std::string revert_copy_path(int message) {
    std::string folder = platform::private_temp_folder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const char* name = msg_text(message);
    return folder + (name != nullptr ? name : "revert") + ".len";
}

int revert_copy_save(int message) {
    if (get_setting_flag(kSetRevertEnable) == 0) return 0;
    const std::string file = setting_text(kSetLensFile);
    int failure = 0;
    const std::string text = lens_file_text(file.c_str(), nullptr, &failure);
    const std::string path = revert_copy_path(message);
    g_saves_at_copy[message] = g_saves;
    if (failure != 0 || platform::write_file_atomically(path, text) != 0) {
        msg_box(kMsgRevertCopyFailed, path.c_str());
    }
    return 0;
}

int read_lens_copy(const std::vector<std::string>& lines, std::string* comment) {
    static const int kSavedFlags[] = {kFlagLensEntryInProgress, kFlagSingleCommandUpdate,
                                      kFlagLevelChanges, kFlagGroupStarted, kFlagGroupInner};
    bool was_set[5] = {};
    for (int k = 0; k < 5; ++k) {
        was_set[k] = test_state_flag(kSavedFlags[k]) != 0;
        clear_state_flag(kSavedFlags[k]);
    }
    set_state_flag(kFlagRevertRestored);
    // The lens read back is the same lens, and the user stays at the surface they were at
    // (reading leaves the last surface read current) and at the wavelength they chose, which no
    // lens file holds.
    LensFlags& flags = lens_flags();
    const std::uint8_t was_reading = flags.reading_sheet_copy;
    const int at = lens_data().current_surface;
    const int wavelength = lens_data().current_wavelength;
    // The new lens its first line makes has no file: the copy's lens keeps the one it had.
    const std::string file = setting_text(kSetLensFile);
    flags.reading_sheet_copy = 1;
    const int result = read_lens_lines(lines, comment);
    flags.reading_sheet_copy = was_reading;
    set_setting_text(kSetLensFile, file.c_str(), 0);
    LensData& l = lens_data();
    l.current_surface = std::clamp(at, 0, l.image_surface);
    if (wavelength > 0 && wavelength < l.wavelength_count) l.current_wavelength = wavelength;
    clear_state_flag(kFlagRevertRestored);
    for (int k = 0; k < 5; ++k) {
        if (was_set[k]) set_state_flag(kSavedFlags[k]);
    }
    return result;
}

int revert_copy_restore(int message, int mode) {
    if (get_setting_flag(kSetRevertEnable) == 0) return 0;
    const std::string path = revert_copy_path(message);
    if (mode == 0) {
        platform::remove_file(path);
        return 0;
    }
    std::vector<std::string> lines;
    const int status = platform::read_text_lines(path, lines);
    int result = status != 0 ? report_read_failure(kMsgCannotOpenLensInput, path, status) : 0;
    std::string comment;
    if (result == 0) result = read_lens_copy(lines, &comment);
    // A save made while the copy was out wrote the lens leaving gives back (a sheet's unfilled
    // record left out): the lens read back is that file's, under its name, and saved.
    const auto copied = g_saves_at_copy.find(message);
    const bool saved_since = copied != g_saves_at_copy.end() && copied->second != g_saves;
    if (result == 0 && !saved_since) set_setting_text(kSetLensFile, comment.c_str(), 0);
    if (mode != -1) platform::remove_file(path);
    return result;
}

int revert_copy_unchanged(int message) {
    if (get_setting_flag(kSetRevertEnable) == 0) return 1;
    LensHeader header;
    if (file_header(revert_copy_path(message), &header) && header.version == kProgramVersion &&
        header.sums == lens_sums_in_memory()) {
        return 1;
    }
    return ask_msg(kMsgRevertCopyQuestion);
}

int cmd_edit_or_revert() {
    if (current_command() != kCmdRevert) return 0;
    const std::string file = setting_text(kSetLensFile);
    if (file.empty()) return set_error_msg(kMsgNothingToRevert);
    if (const int asked = save_if_changed(); asked == kStopped) return stopped_at_question(asked);
    set_state_flag(kFlagRevertRestored);
    // A lens imported from another program's file is read again by its own reader: the
    // native reader would take the foreign lines for lens commands.
    const int result = file == imported_file() ? reimport_lens_file() : open_lens_file(file);
    clear_state_flag(kFlagRevertRestored);
    return result;
}

platform::FileDialogRequest lens_file_dialog_request(int title, bool save) {
    platform::FileDialogRequest request;
    request.save = save;
    request.title = msg_text(title);
    request.folder = setting_text(kSetCurrentDirectory);
    const platform::FileFilter len{"Lens files (*.len)", "*.len"};
    const platform::FileFilter tav{"Lens files (*.tav)", "*.tav"};
    const bool tav_first = get_setting_flag(kSetTavLensFileExtension) != 0;
    request.default_extension = tav_first ? "tav" : "len";
    request.filters = {tav_first ? tav : len, tav_first ? len : tav, {"All files (*.*)", "*.*"}};
    return request;
}

namespace {

// The folder a file's path names ("/" for a file at the top), empty when it names none.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

// The folder the Open dialog shows first: the folder of the lens in hand (the one last opened
// or saved, or where a new lens was named), else the lens folder.
std::string lens_dialog_folder() {
    const std::string folder = folder_of(setting_text(kSetLensFile));
    if (!folder.empty() && platform::is_folder(folder)) return folder;
    return setting_text(kSetCurrentDirectory);
}

// The lens folder follows a lens file opened or saved, however it was named (a dialog or a
// typed line): "." and a name without a folder then mean the folder the lens came from, the
// one the Open dialog shows, and an untitled lens made afterwards is first saved there. A
// result that is a failure leaves it, so that a folder typed that does not exist never
// becomes the lens folder, where every later save would fail.
int followed_by_lens_folder(int result, const std::string& path) {
    const std::string folder = folder_of(path);
    if (result == 0 && !folder.empty() && platform::is_folder(folder)) {
        set_setting_text(kSetCurrentDirectory, folder.c_str(), 0);
    }
    return result;
}

// The file a lens chosen in the Save dialog is written to: with the new extension on, a name
// without one, or with the old one, is given the new one.
std::string lens_save_path(std::string path) {
    if (get_setting_flag(kSetTavLensFileExtension) == 0) return path;
    const std::size_t dot = path.find_last_of('.');
    if (!platform::has_extension(path)) {
        path += ".tav";
    } else if (lower_text(path.substr(dot)) == ".len") {
        path.replace(dot, std::string::npos, ".tav");
    }
    return path;
}

// The folder the Save dialog shows first: the lens's own, as the Open dialog's, so that a lens
// saved elsewhere (`save_as OUT name`) is saved again beside itself and not beside the lens it
// was opened as; but a lens of the installation's examples is saved among the user's lenses,
// never beside the shipped ones (where the installation may not even be writable), nor beside
// a link that leads to one.
std::string save_dialog_folder() {
    const std::string folder = lens_dialog_folder();
    const std::string file = setting_text(kSetLensFile);
    if (!in_installation_folder(folder) && (file.empty() || !in_installation_folder(file)))
        return folder;
    return platform::join_path(setting_text(kSetPrivateDirectory), "len");
}

}  // namespace

int open_lens_file_dialog() {
    if (const int asked = save_if_changed(); asked == kStopped) return stopped_at_question(asked);
    platform::FileDialogRequest request = lens_file_dialog_request(kMsgInsertDialogTitle, false);
    request.folder = lens_dialog_folder();
    std::string path;
    if (const int chosen = ask_for_file(request, &path); chosen != 0) {
        return stopped_at_question(chosen);
    }
    return followed_by_lens_folder(open_lens_file(path), path);
}

int save_lens_file_as(std::string* saved) {
    platform::FileDialogRequest request = lens_file_dialog_request(kMsgSaveDialogTitle, true);
    request.folder = save_dialog_folder();
    request.path = setting_text(kSetLensFile);
    // A shipped file is refused while the dialog is still open, before it offers to replace it,
    // so that the user can name another file there and then.
    request.refuse_file = [](const std::string& chosen) {
        return installation_file_refusal(lens_save_path(chosen));
    };
    std::string path;
    // Cancelled, the command ends without an error; a name refused is the save's failure.
    if (const int chosen = ask_for_file(request, &path); chosen != 0) {
        return stopped_at_question(chosen);
    }
    path = lens_save_path(path);
    const int rc = followed_by_lens_folder(save_lens_file(path), path);
    if (rc == 0 && saved != nullptr) *saved = path;
    return rc;
}

// Save As asks for its file, and has no argument its answer could join: the line the history
// keeps of it, typed alone, is the save it made, so that the line typed again does what it did
// without asking. A Save As run by another line (a procedure, the menu's own) leaves that line,
// and one that saved nothing (cancelled, the file not replaced) is kept as typed, to ask again.
void keep_save_as_line(const std::string& saved) {
    const char* pending = collected_line();
    if (pending == nullptr) return;
    std::string own;
    format_command_text(own, 0);
    std::string typed = pending;
    typed.erase(0, typed.find_first_not_of(" \t"));
    typed.erase(typed.find_last_not_of(" \t;") + 1);
    if (lower_text(typed) != lower_text(own)) return;
    if (saved.empty() || platform::save_dialog_made_folder_of(saved)) return;
    // Quoted as a lens file quotes a text: the command line reads it back alike.
    const std::filesystem::path file(saved);
    const std::string line = "save_as " + quote_lens_text(file.parent_path().string()) + " " +
                             quote_lens_text(file.filename().string());
    replace_pending_line(line.c_str());
}

int cmd_file_operations() {
    FileNameArguments file;
    switch (current_command()) {
        case kCmdInsertFile:
            file_name_arguments(0, kLensFileType, false, &file);
            if (const int refused = file.refused(NamedFor::reading); refused != 0) return refused;
            return insert_lens_file(file.read_path(lens_file_path), arg_int(2));
        case kCmdSaveAs: {
            if (const int asked = file_name_arguments(0, kLensFileType, true, &file); asked != 0)
                return asked;
            if (const int refused = file.refused(NamedFor::writing); refused != 0) return refused;
            const std::string path = lens_file_path(file.folder, file.name);
            return followed_by_lens_folder(save_lens_file(path), path);
        }
        case kCmdFileSave: {
            // A lens of the installation's examples, or a new one named among them, is saved as
            // the user's own: Save is then Save As, offering the user's lens folder, and the
            // shipped file stays as it came. A link to a shipped file leads there as well.
            const std::string file = setting_text(kSetLensFile);
            return file.empty() || file == imported_file() ||
                           in_installation_folder(folder_of(file)) || in_installation_folder(file)
                       ? save_lens_file_as()
                       : save_lens_file(file);
        }
        case kCmdFileSaveAs: {
            std::string saved;
            const int rc = save_lens_file_as(&saved);
            if (rc == 0) keep_save_as_line(saved);
            return rc;
        }
        case kCmdOpenDialog:
            return open_lens_file_dialog();
        case kCmdOpen: {
            // A name that leaves out the file opens nothing: nothing to ask about first.
            file_name_arguments(0, kLensFileType, false, &file);
            if (const int refused = file.refused(NamedFor::reading); refused != 0) return refused;
            if (arg_int(2) != 0) {
                if (const int asked = save_if_changed(); asked == kStopped)
                    return stopped_at_question(asked);
            }
            const std::string path = file.read_path(lens_file_path);
            return followed_by_lens_folder(open_lens_file(path), path);
        }
        case kCmdOldIndices: {
            std::vector<double> indices;
            for (int k = 0; k < arg_count(); ++k) {
                const ArgCell* c = arg_cell(k);
                if (c == nullptr || c->status != kArgGiven) break;
                indices.push_back(arg_double(k));
            }
            keep_old_surface_indices(lens_data().current_surface, indices);
            return 0;
        }
        default:
            return 0;
    }
}

void install_lens_file_commands() {
    set_handler(kSlotFileOperations, cmd_file_operations);
    set_handler(kSlotEditOrRevert, cmd_edit_or_revert);
}

namespace {
void reset_lens_file_commands() {
    g_reference = ReferenceSums{};
    g_agreed = ReferenceSums{};
    g_opened = OpenedSums{};
    g_openings.clear();
    g_saves = 0;
    g_saves_at_copy.clear();
}
const platform::StateReset lens_file_commands_state_reset{
    "lens/lens_file_commands", reset_lens_file_commands, platform::ResetLayer::lens};
}  // namespace
