// The folder buttons every file dialog carries, set once at start-up, and the folder each
// jumps to for the file type chosen; the extension a typed name gets for that type.
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/status.h"
#include "platform/ui.h"

namespace platform {

namespace {
FileDialogFolders g_file_dialog_folders;
void reset_file_dialog_folders() {
    g_file_dialog_folders = FileDialogFolders{};
}
const StateReset file_dialog_folders_state_reset{"platform/file_dialog_folders",
                                                 reset_file_dialog_folders, ResetLayer::platform};

// The extension a filter's pattern names: that of its first pattern ("*.kpl;*.txt" and
// "*.len *.lns" name "kpl" and "len"), "*" when it names none.
std::string pattern_extension(const std::string& pattern) {
    const std::string first = pattern.substr(0, pattern.find_first_of("; "));
    const std::size_t dot = first.rfind('.');
    const std::string extension = dot == std::string::npos ? "*" : first.substr(dot + 1);
    if (extension.empty() || extension.find_first_of("*?") != std::string::npos) return "*";
    return extension;
}

std::string filter_pattern(const FileDialogRequest& request, int filter) {
    if (filter < 0 || filter >= static_cast<int>(request.filters.size())) return {};
    return request.filters[static_cast<std::size_t>(filter)].pattern;
}
}  // namespace

std::string file_dialog_extension(const FileDialogRequest& request, int filter) {
    const std::string own = pattern_extension(filter_pattern(request, filter));
    if (own != "*") return own;
    const std::string& fallback = request.default_extension;
    return fallback.find_first_of("*?.; ") == std::string::npos ? fallback : std::string();
}

std::string complete_dialog_name(const FileDialogRequest& request, int filter,
                                 const std::string& path, bool* completed) {
    *completed = false;
    const std::string extension = file_dialog_extension(request, filter);
    const std::size_t slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // A folder's name, or an empty one, is no file to complete.
    if (extension.empty() || last.empty() || has_extension(last) || is_folder(path)) {
        return path;
    }
    if (!request.save && path_exists(path)) return path;
    *completed = true;
    return path + "." + extension;
}

std::string make_save_folder(const std::string& path) {
    const std::string native = to_native_path(path);
    const std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return {};
    const std::string folder = native.substr(0, slash);
    if (is_folder(folder)) return {};
    const int made = make_folder(folder);
    if (made == kOk) return {};
    return "The folder " + folder + " cannot be made (" + status_text(made) + ")";
}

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
    // The first pattern of a list ("*.kpl;*.txt") names the type.
    const std::string extension = pattern_extension(filter_pattern(request, filter));
    if (extension == "*") return base;
    const std::string folder = join_path(base, extension);
    return is_folder(folder) ? folder : base;
}

}  // namespace platform
