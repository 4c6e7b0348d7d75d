// The folder buttons every file dialog carries, set once at start-up, and the folder each
// jumps to for the file type chosen; the extension a typed name gets for that type.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/status.h"
#include "platform/text_file.h"
#include "platform/ui.h"

namespace platform {

namespace {
FileDialogFolders g_file_dialog_folders;
// The folder the last Save dialog made for its answer, empty when it made none.
std::string g_made_save_folder;
void reset_file_dialog_folders() {
    g_file_dialog_folders = FileDialogFolders{};
    g_made_save_folder.clear();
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
// The most bytes a name in the folder that holds (or would hold) path may have: the nearest
// folder of it there is tells, else the usual limit.
long name_limit(const std::string& path) {
    std::string folder = path;
    for (;;) {
        const std::size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".")
                                            : folder.substr(0, slash == 0 ? 1 : slash);
        if (is_folder(folder)) break;
        if (folder == "." || folder == "/") break;
    }
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

// Why the file system cannot take the name: a part of it (the file's or a folder's) longer than
// a name may be, or the whole longer than a path; empty when it can. Refused before anything is
// made, so that a name too long leaves no folder behind it.
std::string name_too_long(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return "The name is too long: a path holds at most " + std::to_string(PATH_MAX - 1) +
               " characters";
    }
    const long limit = name_limit(path);
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t cut = std::min(path.find('/', start), path.size());
        if (static_cast<long>(cut - start) > limit) {
            std::string part = path.substr(start, cut - start);
            if (part.size() > 40) part = part.substr(0, 40) + "...";
            return "The name " + part + " is too long: a name holds at most " +
                   std::to_string(limit) + " characters";
        }
        start = cut + 1;
    }
    return {};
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

std::string replace_file_question(const std::string& path) {
    return path + " already exists. Replace it?";
}

bool replace_file_confirmed(UiBackend* ui, const std::string& title, const std::string& path) {
    if (ui == nullptr) return false;
    MessageBoxRequest replace;
    replace.title = title;
    replace.text = replace_file_question(path);
    replace.buttons = MessageButtons::yes_no;
    replace.icon = MessageIcon::warning;
    replace.default_answer = MessageAnswer::no;
    return ui->message_box(replace) == MessageAnswer::yes;
}

std::string dialog_name_too_long(const std::string& path) {
    g_made_save_folder.clear();
    return name_too_long(to_native_path(path));
}

bool save_dialog_made_folder_of(const std::string& path) {
    if (g_made_save_folder.empty()) return false;
    const std::string native = to_native_path(path);
    const std::size_t slash = native.find_last_of('/');
    return slash != std::string::npos && native.substr(0, slash) == g_made_save_folder;
}

std::string make_save_folder(const std::string& path) {
    g_made_save_folder.clear();
    const std::string native = to_native_path(path);
    if (const std::string refused = name_too_long(native); !refused.empty()) return refused;
    const std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return {};
    const std::string folder = native.substr(0, slash);
    if (is_folder(folder)) return {};
    // A file in the way is named as what it is, not as a folder that "already exists".
    if (path_exists(folder))
        return "The folder " + folder + " cannot be made (a file has that name)";
    // Made before the file's name is refused, it would stay where the program writes nothing.
    if (const std::string why = write_refusal(folder); !why.empty())
        return "The folder " + folder + " cannot be made: " + why;
    const int made = make_folder(folder);
    if (made == kOk) {
        g_made_save_folder = folder;
        return {};
    }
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
