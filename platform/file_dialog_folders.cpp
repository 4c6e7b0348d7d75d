// The folder buttons every file dialog carries, set once at start-up, and the folder each
// jumps to for the file type chosen.
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/ui.h"

namespace platform {

namespace {
FileDialogFolders g_file_dialog_folders;
void reset_file_dialog_folders() {
    g_file_dialog_folders = FileDialogFolders{};
}
const StateReset file_dialog_folders_state_reset{"platform/file_dialog_folders",
                                                 reset_file_dialog_folders, ResetLayer::platform};
}  // namespace

void set_file_dialog_folders(const FileDialogFolders& folders) {
    g_file_dialog_folders = folders;
}

const FileDialogFolders& file_dialog_folders() {
    return g_file_dialog_folders;
}

std::string file_dialog_button_folder(const FileDialogRequest& request, int filter,
                                      bool public_folder) {
    const std::string& named = public_folder ? request.public_folder : request.private_folder;
    if (!named.empty() && filter == request.filter_index) return named;
    const std::string& base =
        public_folder ? g_file_dialog_folders.public_folder : g_file_dialog_folders.private_folder;
    if (base.empty()) return named;
    std::string pattern;
    if (filter >= 0 && filter < static_cast<int>(request.filters.size())) {
        pattern = request.filters[static_cast<std::size_t>(filter)].pattern;
    }
    // The first pattern of a list ("*.kpl;*.txt") names the type.
    pattern = pattern.substr(0, pattern.find(';'));
    const std::size_t dot = pattern.rfind('.');
    const std::string extension = dot == std::string::npos ? "*" : pattern.substr(dot + 1);
    if (extension.empty() || extension.find_first_of("*?") != std::string::npos) return base;
    const std::string folder = join_path(base, extension);
    return is_folder(folder) ? folder : base;
}

}  // namespace platform
