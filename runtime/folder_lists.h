// Folder and file lists: the names a file command offers as the value list of a parameter
// (the two list handlers and the file-list command), the file commands that delete a file
// or make and remove a folder, the change of the lens and text folders, and the file dialog
// every file command asks through. Folders come from the file type and the folder kind the way
// the other file commands build them.
#pragma once

#include <string>
#include <vector>

#include "platform/text_file.h"
#include "platform/ui.h"
#include "tables/table_names.h"

// The name table: 1500 names; a listed name keeps at most 32 characters.
inline constexpr int kNameTableCapacity = 1500;
inline constexpr int kListedNameLength = 32;

enum FolderListMode : int { kListFileNames = 0, kListFolderNames = 1, kListFoldersAndFiles = 2 };

// Lists folder into names: mode 2 every sub-folder as "[name]" and every file matching the
// pattern, mode 1 ".." then the sub-folders, mode 0 the matching files; folders first, each
// kind sorted without regard to case. 0; -1207 when the listed names reach capacity - 2
// (capacity 0 or above 1502 means 1502); -9998 with message -1140 when the folder cannot be
// read.
int scan_folder(std::vector<std::string>& names, const std::string& folder, int capacity, int mode,
                const std::string& pattern);

// The type number of a path's extension from the file-type list; 0 without an extension or for
// an extension the list does not know.
int file_type_of(const char* path);

// The folder the file commands use for a file type and folder kind (1 private, 2 the lens or
// text folder, 0 public).
std::string file_type_folder(int type, int folder_kind);
// A name as a path of that folder: a name starting with '/' or '\' or holding a drive colon is
// taken as it is; a name without an extension gets the type's.
std::string file_type_path(int type, int folder_kind, const std::string& name);

// The folder a relative output file name (a drawing, a print file, a CAD export: typed or
// answered at its question) lands in: the lens folder, the folder of the lens in hand. With a
// shipped example in hand that folder is the installation's, where nothing is written: the
// data folder's matching folder takes its place, made when missing (the data folder when it
// cannot be made).
std::string output_folder();
// The whole path an output file name names: an absolute name as it is, a relative one in
// output_folder() ("./" and "../" names in the current folder, as everywhere), "." and ".."
// parts taken out, so that the message that it was written says where it went.
std::string output_file_path(const std::string& name);

// The folder and the name a file command's line gives: argument folder_arg and the one after
// it. A name left out takes the file from the folder argument when that holds a whole path
// ("open /lenses/trip.len", "open sub/trip.len"): the folder is then "." and the name the whole
// path, which stands as it is or, relative, lies in the folder of the type as a name with a
// folder does. A folder argument (typed or answered at its question) of ".", one that ends in a
// separator or one that is a folder (in the folder of the type when relative) stays the folder;
// with ask_name its command asks for the name, which joins the line the history keeps. 0, or what
// the question returned (kStopped when it went unanswered).
// What a command names a file for: the refusal of a name that holds none says what it does not
// do by it.
enum class NamedFor { reading, writing, deleting, renaming };
// The one rule of typed names (platform::names_no_file) with its one refusal: 0 when name holds
// a file's name, else kErrorTextReady with the message that nothing is read, written, deleted or
// renamed by it ("\"x.\" names no file: nothing is deleted"), the name as the user gave it.
int refuse_name_of_no_file(const std::string& name, NamedFor use);
// Only a file argument left out is asked for: one given on the line that holds no file's name
// ("") is refused by the rule above. 0 when argument arg was left out or names a file.
int refuse_given_name_of_no_file(int arg, const std::string& name, NamedFor use);

struct FileNameArguments {
    std::string folder;
    std::string name;
    std::string named;  // what the line names the file by, for a message: the name, else the folder
    // A name given empty beside a folder argument that holds a file's path, which the name left
    // out would take: its refusal says so.
    std::string file_in_folder;
    // The whole path of a folder that is there, named alone where a file is read ("open sub"):
    // the reader is given it and refuses it as it refuses a folder chosen at its dialog, saying
    // that it is a folder, rather than as a name of no file.
    std::string folder_read;
    // The path a read opens: folder_read, else what in_folder makes of the folder and the name.
    template <typename InFolder>
    std::string read_path(InFolder in_folder) const {
        return folder_read.empty() ? in_folder(folder, name) : folder_read;
    }
    // The folder and the name hold no file's name (platform::names_no_file), so that the command
    // writes and reads nothing.
    bool names_no_file() const;
    // 0, or the refusal of refuse_name_of_no_file() naming what the line named.
    int refused(NamedFor use) const;
};
int file_name_arguments(int folder_arg, int type, bool ask_name, FileNameArguments* out);

// Scans the folder of the type and kind (with sub_folder appended when not empty) and makes
// the names the current value list; unless quiet, prints the folder and shows the names in
// the list window. 0 or -9998
// with the message set (the list then stays empty).
int build_file_list(int type, int folder_kind, const char* sub_folder, bool quiet, int mode);
// Shows the current value list in the list window; the window code above this layer installs
// it. Without one a listed folder's names are printed as text.
using ListWindowShower = void (*)();
void set_list_window_shower(ListWindowShower shower);
// The names of the last list built.
const std::vector<std::string>& listed_names();

// Handler slot 79 (change_folder): the lens folder (kind 1), the text folder (2) or both
// (other kinds) become the folder named, each read by folder_replacing in the folder it
// replaces and refused by why_no_folder or as a text the setting cannot hold; the two folders
// are printed in every case.
int cmd_change_directory();

// Shows a file dialog: 0 with the chosen path ('\' made '/'), kStopped after -121 when the
// user cancelled (noted as a question left unanswered), kStopped without the note when the
// dialog refused the name typed and said why (the command fails), kErrorTextReady after -123 when
// the dialog failed. Commands end with 0 after a cancel; the note tells their callers it did
// nothing. Every file question of the program, an Open, an import, an insertion, a delete or a
// save, takes its answer by this one rule.
int ask_for_file(platform::FileDialogRequest& request, std::string* path);
// Shows a file dialog on ui (none: failed) that leaves the installation's folder as it came: in
// it and below it the dialog makes, renames and deletes nothing. Every file dialog the program
// shows is shown through here; a blank line typed as its answer is said to leave the question
// unanswered, as at every other question.
platform::DialogResult show_file_dialog(platform::UiBackend* ui,
                                        platform::FileDialogRequest& request);
// The dialog refused the name typed and said why (no name, a name of no file, a folder, one too
// long, a folder it cannot make for a save): the command that asked fails (kStopped), as a read
// or a save that failed does, rather than going on as after a cancel.
bool name_refused(platform::DialogResult result, const platform::FileDialogRequest& request);
// The path lies in the installation (the folder of its public folder: examples, programs,
// tables, help) outside the user's data folder (the one set, and the one the session began
// with), however it is spelt: ".." and links (a folder or a file elsewhere that leads into it)
// are followed as a writer would.
bool in_installation_folder(const std::string& path);
// The folder a typed name names as the new value of a folder kept in a setting (the lens or
// text folder of change_folder, the data or temporary folder): a name from the root as it
// stands, any other ("./" and "../" too) inside the folder it replaces (none kept: the current
// folder), in the form of platform::normal_folder_path.
std::string folder_replacing(const std::string& stored, const std::string& name);
// The words saying that path names no folder: nothing is there, or a file (or another thing
// that is no folder) is, or a link that leads to no folder. Empty when it is a folder. Every
// command that takes a folder to keep, to put a file in or to take away asks this one check;
// one that takes a folder away (removes it) has a link to a folder be no folder (link_is_folder
// false), as the system takes the link away, not the folder.
std::string why_no_folder(const std::string& path, bool link_is_folder = true);
// The words refusing to take away (remove or rename) the folder at path, however it is spelt:
// it lies in the installation, or it is or holds the current folder, the lens or text folder,
// or the data folder (the one in use and the one set). Empty when it may be taken away.
std::string why_folder_kept(const std::string& path);
// The folder a setting is set to for the text given: for the data folder (72) no folder named
// ("" or blanks) is the data folder in use, the one the program started with; any other name of
// either folder setting (72, 62) read by folder_replacing in the folder it holds now; blanks for
// the temporary folder are the one start-up takes; any other setting's text as given.
std::string folder_setting_value(int setting, const std::string& given);
// The words refusing folder as the value of a folder setting (the data folder, 72, or the
// temporary folder, 62): no folder is there (why_no_folder), or it would make part of the
// installation the user's: the data folder
// anywhere in it but its private folder, and there only where it holds the data folder in use;
// the temporary folder anywhere it is kept. Empty when the setting may take it.
std::string folder_setting_refusal(int setting, const std::string& folder);
// The user's own folder for a file like path: the lens, procedure, script or movie folder by the
// extension, else the text folder (the data folder while the text folder is the installation's).
std::string own_folder_for(const std::string& path);
// The words refusing a save of the file at path as lying in the installation's folder: the file
// the path leads to (which a link or ".." would hide) and the user's own folder for a file of its
// kind; empty when it may be written. A save says it when it fails, and the Save dialog before
// it closes.
std::string installation_file_refusal(const std::string& path);
// The words saying why nothing is written at path (the installation's folder, and the user's own
// folder for such a file; the program's settings file), or empty when it may be written: every
// writer of the program asks this before it makes a file or folder (platform::set_write_refusal).
std::string installation_refusal(const std::string& path);
// Writes text as the whole file at path through a temporary file, so that a failure leaves any
// old file as it was: 0, or the error message failed_kept (an old file was there) or
// failed_new (none was) set with the path and the system's reason. Every save ends here, and
// nothing is written into the installation's folder (-3938, the file and the user's lens folder).
int write_whole_file(const std::string& path, const std::string& text, int failed_kept,
                     int failed_new);
// Why path cannot be deleted as a file before it is tried (no such file, a folder), else empty.
std::string why_not_deletable(const std::string& path);
// Deletes the file at path: 0, or the error message of the failure with its reason (the one
// above, or the system's words) set: kErrorTextReady.
int delete_file_saying_why(const std::string& path);
// Reports the failed write of a file (shown by name): the file's name and the system's reason,
// with word that an old file is kept when there was one. kErrorTextReady.
int report_write_failure(const std::string& name, const platform::AtomicFileWriter& writer);
// Why a file could not be read, from the status of platform/text_file.h, as the messages that
// say so take it: "it is a folder", "it is larger than 16 MB ...".
std::string read_failure_reason(int status);
// Sets message, whose arguments are the file and why it cannot be read: kErrorTextReady.
int report_read_failure(int message, const std::string& path, int status);

int cmd_list_folders();
int cmd_list_files();
// Commands 212 and 214-216; any other command goes on to the handler that held the slot
// before.
int cmd_folder_operations();

void install_folder_lists();
