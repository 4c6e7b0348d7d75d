/*
 * Shows the program's Open, Save and Erase file dialogs. file_dialog looks up the wanted type
 * number in the type list to get its extension, builds the dialog's filters from the filter list
 * and picks the entry with that number, then hands a request to the platform dialog and writes the
 * chosen path, folder and type back. set_file_dialog_folders must run first: it keeps the default
 * title here and gives the two folder buttons to the platform, whose stored copy file_dialog reads
 * back and narrows to the type's subfolder. reset_file_dialogs, registered with the ui reset
 * layer, forgets the kept title.
 */
#include "ui/file_dialogs.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/ui.h"
#include "runtime/folder_lists.h"
#include "runtime/messages.h"
#include "runtime/table_lists.h"
#include "runtime/table_messages.h"

namespace {

// Only the edit-window bit is masked off before the kind is compared, so mode 5 counts as Save and
// 6 as Erase; nothing here reads that bit otherwise.
constexpr int kModeSave = 1;
constexpr int kModeErase = 2;
constexpr int kModeEditWindow = 4;

struct Folders {
    std::string title;
};

// The title kept by set_file_dialog_folders; reset_file_dialogs replaces it with an empty one.
Folders file_dialogs_g;

// The folder of a type: the bare folder for "*", else folder/extension.
std::string type_folder(const std::string& base, const std::string& extension) {
    // An extension that is empty because the pattern had no dot also gives the bare folder; base
    // "priv" with "len" gives "priv" joined with "len".
    if (extension == "*" || extension.empty()) return base;
    return platform::join_path(base, extension);
}

std::string extension_of(const char* pattern) {
    // The text after the last dot: "*.len" gives "len", "*.*" gives "*", and a null pattern or one
    // without a dot gives an empty extension.
    const char* dot = pattern != nullptr ? std::strrchr(pattern, '.') : nullptr;
    return dot != nullptr ? std::string(dot + 1) : std::string();
}

}  // namespace

void set_file_dialog_folders(const char* title, const char* private_label,
                             const char* private_folder, const char* public_label,
                             const char* public_folder) {
    // A null title is kept as empty, and an empty kept title is what a dialog opened without its
    // own title gets.
    file_dialogs_g.title = title != nullptr ? title : "";
    // Every file dialog of the program carries the buttons, whoever opens it.
    platform::FileDialogFolders folders;
    folders.row_label = msg_text(kMsgFolderButtonsLabel);
    folders.private_label = private_label != nullptr ? private_label : "";
    folders.private_folder = private_folder != nullptr ? private_folder : "";
    folders.public_label = public_label != nullptr ? public_label : "";
    folders.public_folder = public_folder != nullptr ? public_folder : "";
    folders.private_help_topic = kHelpTopicPrivateFolderButton;
    folders.public_help_topic = kHelpTopicPublicFolderButton;
    platform::set_file_dialog_folders(folders);
}

int file_dialog(int* type, int mode, int type_list, int filter_list, const char* title,
                std::string& folder, std::string& path) {
    platform::UiBackend* ui = platform::current_ui();
    // With no type given, the type numbered 0 is wanted.
    const int wanted = type != nullptr ? *type : 0;
    select_list(type_list);
    std::string extension;
    bool found = false;
    for (int k = 0; k < current_list_count(); ++k) {
        const char* number = current_list_second(k);
        // The second text is read with atoi and the first entry with the wanted number wins.
        if (number != nullptr && std::atoi(number) == wanted) {
            extension = extension_of(current_list_first(k));
            found = true;
            break;
        }
    }
    // Error detail 1: no type in the list has the wanted number.
    if (!found) return set_error_msg(kMsgFileDialogFailed, 1);

    platform::FileDialogRequest request;
    select_list(filter_list);
    int index = -1;
    std::vector<int> numbers;
    for (int k = 0; k < current_list_count(); ++k) {
        // "Lens files,*.len" becomes description "Lens files" and pattern "*.len"; an entry
        // without a comma is all description, with pattern "*".
        const std::string first = current_list_first(k) != nullptr ? current_list_first(k) : "";
        const std::size_t comma = first.find(',');
        request.filters.push_back(
            {first.substr(0, comma), comma == std::string::npos ? "*" : first.substr(comma + 1)});
        const char* number = current_list_second(k);
        // An entry without a number is still offered as a filter, under number -1; index keeps the
        // first filter with the wanted number.
        numbers.push_back(number != nullptr ? std::atoi(number) : -1);
        if (numbers.back() == wanted && index < 0) index = k;
    }
    if (index < 0) return set_error_msg(kMsgFileDialogFailed, 2);

    const int kind = mode & ~kModeEditWindow;
    request.save = kind == kModeSave;
    request.title = title != nullptr && title[0] != '\0' ? title : file_dialogs_g.title;
    request.folder = folder;
    // A "*" type has no extension for the dialog to add to a typed name.
    request.default_extension = extension == "*" ? std::string() : extension;
    request.filter_index = index;
    if (request.save) {
        const std::size_t cut = path.find_last_of("/\\");
        // Save offers only the file-name part of the path; Open is given no path.
        request.path = cut == std::string::npos ? path : path.substr(cut + 1);
    }
    if (kind == kModeErase) request.ok_label = "Erase";
    const platform::FileDialogFolders& folders = platform::file_dialog_folders();
    request.private_label = folders.private_label;
    request.private_folder = type_folder(folders.private_folder, extension);
    request.public_label = folders.public_label;
    request.public_folder = type_folder(folders.public_folder, extension);
    request.help_topic = kHelpTopicFileDialog;
    request.private_help_topic = kHelpTopicPrivateFolderButton;
    request.public_help_topic = kHelpTopicPublicFolderButton;
    const platform::DialogResult result = show_file_dialog(ui, request);
    // A refused name is checked before a cancel, so the dialog's own message stands and the caller
    // gets kStopped.
    if (name_refused(result, request)) return kStopped;
    if (result == platform::DialogResult::cancelled) return kFileDialogCancelled;
    if (result != platform::DialogResult::ok) return set_error_msg(kMsgFileDialogFailed, 0);
    path = request.path;
    const std::size_t cut = path.find_last_of("/\\");
    // The folder changes only when the chosen path holds a separator.
    if (cut != std::string::npos) folder = path.substr(0, cut);
    // The type is written back only when the dialog returns a filter index inside the list built
    // above.
    if (type != nullptr && request.filter_index >= 0 &&
        request.filter_index < static_cast<int>(numbers.size())) {
        *type = numbers[static_cast<std::size_t>(request.filter_index)];
    }
    return 0;
}

void reset_file_dialogs() {
    file_dialogs_g = Folders{};
}

namespace {
// Registered at static start-up so a ui-layer reset also clears the kept title.
const platform::StateReset file_dialogs_state_reset{"ui/file_dialogs", reset_file_dialogs,
                                                    platform::ResetLayer::ui};
}  // namespace
