// Opening and saving lens files, the save prompt that every command replacing the current lens
// runs first, and the list of the four most recently used lens files.
//
// A save goes through a temporary file that replaces the old one only when complete: a failed
// save reports why, keeps the old file and changes neither Lens_file nor the recent files.
#pragma once

#include <cstdint>
#include <string>

#include "lens/lens_file_format.h"
#include "platform/ui.h"
#include "runtime/messages.h"
#include "tables/table_names.h"

// Settings of the recent files, the most recent first.
inline constexpr int kSettingRecentFirst = 58;
inline constexpr int kRecentFileCount = 4;

// The whole text of a lens file for the lens in memory, with the comment line when given;
// failure set to 0 or the message of a line that could not be written.
std::string lens_file_text(const char* comment, LensSums* sums, int* failure);
// The sums a save of the lens in memory would write; nothing is written.
LensSums lens_sums_in_memory();

// The sums of the empty lens at start-up: the change test of a lens without a file name.
void record_reference_sums();

// A sheet (named by its revert copy's message) that made an empty record on opening: while the
// lens is as the sheet first showed it (shown), the change test takes it for the lens the sheet
// was opened on, so that opening a sheet marks no change; forgotten when the sheet lets its copy
// go. opened_on_text is the file's text of the lens it was opened on (empty when it cannot be
// written); with gives_back, leaving the sheet as it showed the lens gives that lens back, and a
// save made meanwhile writes it.
void set_sheet_opening_sums(int sheet, const LensSums& shown, const LensSums& opened_on,
                            const std::string& opened_on_text, bool gives_back);
void forget_sheet_opening_sums(int sheet);
// The same sheet's record traces as the surface without it (nothing optical in it yet, and
// nothing else of the surface changed): while the lens is as the sheet first showed it (its
// file's text shown), what is traced through it holds for the lens it was opened on, and the
// other way round.
void set_sheet_opening_traced_alike(int sheet, const std::string& shown);
// The text of the lens an open sheet was opened on, where text is the lens as that sheet first
// showed it with a record that traces alike (from the last sheet opened to the first); empty
// otherwise.
std::string lens_text_traced_alike(const std::string& text);

// Writes the lens to path: 0, or -9998 after -1246, or -1247 or -1249 (path and the
// system's reason; -1249 when there was no old file to keep). Every save comes here, and nothing
// is written into the installation's public folder (write_whole_file: -9998 after -3938), nor
// while a sheet shows a record its opening made that the lens cannot be
// written without (lens_entry_lens_to_save: -9998 after -3939); a sheet that would give the lens
// back as it was opened on has that lens written.
// Success makes path the lens file and the most recent file and shows -1154.
int save_lens_file(const std::string& path);
// Reads path as the current lens: 0, or the reader's failure. Success makes it the lens file
// and the most recent file and shows -1153.
int open_lens_file(const std::string& path);

// 1 No, 0 unchanged or saved, -9999 cancelled: at the question or in the Save dialog it opened
// (noted as a question left unanswered, question_unanswered), or by a save that failed (its
// error shown already, nothing noted). Whatever asked goes on only after 0 or 1, and otherwise
// ends with stopped_at_question of the result.
int save_if_changed();
// What a command that brings in or replaces the lens ends with when save_if_changed or its file
// dialog (ask_for_file) stopped it with asked: 0 after a cancel, which is no fault (the note of
// the unanswered question tells a script entry or the sheet that nothing was brought in), and
// asked itself otherwise: a save answered Yes that failed, or a dialog that failed, has shown its
// message, and the command that did nothing must not pass for done.
int stopped_at_question(int asked);
// The user has answered the save question for the lens as it is now (saved it, or chose No),
// asked by a form that goes on to replace it: the command the form runs asks no more.
void agree_lens_replacement();
// save_if_changed, for a command about to replace the lens, unless the user has answered for
// the lens as it is now (agree_lens_replacement): then 1. The answer counts for one command.
int save_if_changed_unless_agreed();
// Whether the lens differs from its file (or from the lens it started as): what the save
// prompt asks about, nothing asked or written.
bool lens_unsaved();
// How many lens files have been opened (read whole, whether their lens could be set up or not).
std::int64_t lens_files_opened();

// A file dialog on lens files in the lens folder, titled by message title: the lens files of the
// extension a lens is saved with (".tav" with Tav_lens_file_extension on) offered first, so that
// a name typed without an extension gets that one, then the other lens extension, then all files.
platform::FileDialogRequest lens_file_dialog_request(int title, bool save);

// The path moves to the top of the recent files (compared without regard to case).
void update_mru_list(const std::string& path);

// The path of a lens file from a folder ("." or empty: the lens folder Current_directory) and a
// name: a name beginning with '/' or '\' or holding a drive colon is taken as it stands; a name
// without an extension gets ".len" (".tav" with Tav_lens_file_extension on).
std::string lens_file_path(const std::string& folder, const std::string& name);

// The Save dialog, then save_lens_file: 0 also when the dialog is cancelled (-121 shown). The
// file saved, when one was, in *saved.
int save_lens_file_as(std::string* saved = nullptr);

// Revert copies: the lens written to a file in the private temporary folder, named by the text
// of a message, with the lens file's name on its comment line; a sheet keeps one while it
// changes the lens, to put the lens back when its changes are abandoned.
std::string revert_copy_path(int message);
// Writes the copy (only with Revert_enable on). A copy that cannot be written shows -1213 and is
// skipped; the save prompt is not affected. 0.
int revert_copy_save(int message);
// Mode 0 deletes the copy; otherwise the copy is read as the current lens (state flag 69 set
// while it is read), Lens_file is taken from its comment line, and the copy is deleted unless
// mode is -1. 0 or the reader's failure.
int revert_copy_restore(int message, int mode);
// Reads the lines of a copy of the lens (a revert copy, or the text of the lens kept before a
// change that failed) back as the current lens, as the same lens: the current surface and the
// lens file's name stay, and the reading counts as no replacement. 0 or the reader's failure.
int read_lens_copy(const std::vector<std::string>& lines, std::string* comment = nullptr);
// 1 when the copy still matches the lens (or Revert_enable is off), else the answer to -1200
// (0 for OK).
int revert_copy_unchanged(int message);

// Handler kSlotEditOrRevert: revert (232) reads the lens file again after the save prompt. The
// slot's other commands are the edit window's (ui/text_file_commands.h).
int cmd_edit_or_revert();

// The Open dialog, then open_lens_file after the save prompt; 0 also when either is cancelled,
// while a save answered Yes that fails gives its failure (stopped_at_question).
int open_lens_file_dialog();
// Handler kSlotFileOperations: save_as (217), file_save (218), file_save_as (219), open (220) of
// lens files; their text types are the edit window's (ui/text_file_commands.h).
int cmd_file_operations();
void install_lens_file_commands();
