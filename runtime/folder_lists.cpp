#include "runtime/folder_lists.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/status.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "runtime/script_commands.h"
#include "runtime/settings.h"
#include "runtime/settings_commands.h"
#include "runtime/settings_file.h"
#include "runtime/table_files.h"
#include "runtime/table_lists.h"
#include "runtime/table_messages.h"
#include "runtime/text_case.h"
#include "tables/table_names.h"

namespace {

constexpr int kScanTableCapacity = 1502;
constexpr int kLensPatternList = 622;
constexpr int kExtensionTypeList = 1183;
constexpr int kOtherPatternList = 1184;
constexpr int kTypeLens = 1;
constexpr int kTypeSource = 2;
constexpr int kTypeCommandFile = 3;
constexpr int kMsgDialogFailed = -123;

// The names of the list shown last, and the handlers installed at start.
struct FolderListsState {
    std::vector<std::string> names;
    CommandHandler other_file_operations = nullptr;
    ListWindowShower list_window = nullptr;
};

FolderListsState g_folder_lists;

// The pattern of list entries whose second text is the type (the first entry when none is).
std::string type_pattern(int type) {
    const int saved = current_list();
    select_list(type == kTypeLens ? kLensPatternList : kOtherPatternList);
    const std::string wanted = std::to_string(type);
    std::string pattern;
    for (int i = 0; i < current_list_count(); ++i) {
        const char* first = current_list_first(i);
        const char* second = current_list_second(i);
        if (first == nullptr) continue;
        if (pattern.empty()) pattern = first;
        if (second != nullptr && wanted == second) {
            pattern = first;
            break;
        }
    }
    select_list(saved);
    return pattern.empty() ? "*.*" : pattern;
}

// The extension (with its point) of a type: the first entry of the file-type list naming it.
std::string type_extension(int type) {
    if (type == kTypeLens) return get_setting_flag(kSetTavLensFileExtension) != 0 ? ".tav" : ".len";
    const int saved = current_list();
    select_list(kExtensionTypeList);
    std::string extension;
    const std::string wanted = std::to_string(type);
    for (int i = 0; i < current_list_count(); ++i) {
        const char* second = current_list_second(i);
        if (second != nullptr && wanted == second && current_list_first(i) != nullptr) {
            extension = std::string(".") + current_list_first(i);
            break;
        }
    }
    select_list(saved);
    return extension;
}

// Every listed name as both the text and the value of the current list.
void offer_names() {
    start_built_list();
    for (const std::string& name : g_folder_lists.names) add_built_list_entry(name, name);
}

int delete_named_file(const std::string& path) {
    if (const int rc = delete_file_saying_why(path); rc != 0) return rc;
    msg_box(kMsgFileDeleted, path.c_str());
    return 0;
}

// A folder's typed name, read as a file's name is: "./" and "../" from the current folder,
// another relative name inside the lens folder of that kind.
std::string named_folder_path(int folder_kind, const std::string& name) {
    return platform::named_folder_path(file_type_folder(kTypeLens, folder_kind), name);
}

// Whether a part of a folder's name other than "." and ".." holds a point.
bool folder_name_has_point(const std::string& name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, cut == std::string::npos ? cut : cut - start);
        if (part != "." && part != ".." && part.find('.') != std::string::npos) return true;
        if (cut == std::string::npos) return false;
        start = cut + 1;
    }
}

int make_named_folder(const std::string& name) {
    const auto refused = [](const std::string& named, const char* reason) {
        return set_error_msg(kMsgFolderRefused, named.c_str(), reason);
    };
    if (name.empty()) return refused("\"\"", "no name was given");
    // "*" would be a folder no listing tells from a pattern, and "~" one the user meant as home.
    if (platform::names_no_folder(name)) {
        return refused(name,
                       "'*' and '?' stand for names and \"~\" beginning a name or a part of it "
                       "is not read as the home folder: no such name is made");
    }
    // A point would make the folder look like a file of a type.
    if (folder_name_has_point(name)) {
        return refused(name, "a point in a folder's name would read as a file's extension");
    }
    const std::string path = named_folder_path(1, name);
    // The lens folder is the examples' after one is opened: a folder is made there no more than
    // a file is written.
    if (in_installation_folder(path)) return refused(path, installation_refusal(path).c_str());
    if (platform::is_folder(path)) return set_error_msg(kMsgFolderExists, path.c_str());
    if (platform::path_exists(path)) return refused(path, "a file has that name");
    // What stands in the way among the folders above is said as every folder command says it,
    // where the system says only "Not a directory".
    for (std::filesystem::path above = std::filesystem::path(path).parent_path();
         !above.empty() && above != above.parent_path(); above = above.parent_path()) {
        if (!platform::name_exists(above.generic_string())) continue;
        if (const std::string why = why_no_folder(above.generic_string()); !why.empty()) {
            return refused(path, why.c_str());
        }
        break;
    }
    std::error_code failed;
    std::filesystem::create_directories(path, failed);
    if (failed == std::errc::permission_denied) {
        return set_error_msg(kMsgFolderAccessDenied, path.c_str());
    }
    // The system's words for what stands in the way (a file among the folders above, a read-only
    // file system, a name too long).
    if (failed || !platform::is_folder(path)) {
        return refused(path, failed ? failed.message().c_str() : "the system made none");
    }
    msg_box(kMsgFolderMade, path.c_str());
    return 0;
}

// The folder inside (canonical; "" when it cannot be followed) when it is the folder at path or
// lies inside it, else "".
std::string folder_within(const std::string& path, const std::string& inside_named) {
    if (inside_named.empty()) return {};
    std::error_code failed;
    const std::filesystem::path inside = std::filesystem::weakly_canonical(inside_named, failed);
    if (failed) return {};
    const std::filesystem::path top = std::filesystem::weakly_canonical(path, failed);
    if (failed || top.empty()) return {};
    // A folder named with a slash at its end ends in an empty part, which is no part of the path.
    auto end = top.end();
    if (end != top.begin() && std::prev(end)->empty()) --end;
    auto last = inside.end();
    if (last != inside.begin() && std::prev(last)->empty()) --last;
    const bool within = std::mismatch(top.begin(), end, inside.begin(), last).first == end;
    return within ? platform::normal_folder_path(inside.generic_string()) : std::string();
}

int remove_named_folder(int folder_kind, const std::string& name) {
    if (name.find_first_not_of(' ') == std::string::npos) {
        return set_error_msg(kMsgNoFolderToRemove, name.c_str());
    }
    // "." and ".." are the current folder and the one holding it, as "./" and "../" are: refused
    // as such below, and never read inside the lens folder.
    const std::string path = named_folder_path(folder_kind, name);
    // A link is taken away as a file is, not as a folder, whatever it leads to.
    if (const std::string why = why_no_folder(path, false); !why.empty()) {
        return set_error_msg(kMsgFolderKept, path.c_str(), why.c_str());
    }
    if (const std::string why = why_folder_kept(path); !why.empty()) {
        return set_error_msg(kMsgFolderKept, path.c_str(), why.c_str());
    }
    std::string reason;
    const int removed = platform::remove_empty_folder(path, &reason);
    if (removed == platform::kAccessDenied) {
        return set_error_msg(kMsgFolderAccessDenied, path.c_str());
    }
    // A folder not there, a file or a link is refused above; what is left is said in the
    // system's words (a mount point is busy), which no status of ours names.
    if (removed == platform::kNotEmpty) return set_error_msg(kMsgFolderNotRemoved, path.c_str());
    if (removed != 0) return set_error_msg(kMsgFolderKept, path.c_str(), reason.c_str());
    msg_box(kMsgFolderRemoved, path.c_str());
    return 0;
}

}  // namespace

int scan_folder(std::vector<std::string>& names, const std::string& folder, int capacity, int mode,
                const std::string& pattern) {
    names.clear();
    if (capacity <= 0 || capacity > kScanTableCapacity) capacity = kScanTableCapacity;
    std::vector<platform::FolderEntry> folders, files;
    int status = platform::list_folder(folder, "*", platform::kListFolders, folders);
    if (status == 0 && mode != kListFolderNames) {
        status = platform::list_folder(folder, pattern.empty() ? "*.*" : pattern,
                                       platform::kListFiles, files);
    }
    if (status != 0) {
        set_error_msg(kMsgFolderScanFailed, folder.c_str(), status);
        return kErrorTextReady;
    }
    // The scan table holds at most capacity names, folders first; each keeps 32 characters
    // (a folder's leading blank among them).
    std::vector<std::string> folder_names, file_names;
    const std::size_t limit = static_cast<std::size_t>(capacity);
    for (const auto& e : folders) {
        if (folder_names.size() >= limit) break;
        folder_names.push_back(e.name.substr(0, kListedNameLength - 1));
    }
    for (const auto& e : files) {
        if (folder_names.size() + file_names.size() >= limit) break;
        file_names.push_back(e.name.substr(0, kListedNameLength));
    }
    const auto by_name = [](const std::string& a, const std::string& b) {
        const std::string la = lower_text(a), lb = lower_text(b);
        return la != lb ? la < lb : a < b;
    };
    std::sort(folder_names.begin(), folder_names.end(), by_name);
    std::sort(file_names.begin(), file_names.end(), by_name);
    if (mode == kListFolderNames) {
        names.push_back("..");
        names.insert(names.end(), folder_names.begin(), folder_names.end());
    } else {
        if (mode == kListFoldersAndFiles) {
            for (const std::string& f : folder_names) names.push_back("[" + f + "]");
        }
        names.insert(names.end(), file_names.begin(), file_names.end());
    }
    return static_cast<int>(names.size()) >= capacity - 2 ? kMsgNameListFull : 0;
}

int file_type_of(const char* path) {
    if (path == nullptr) return 0;
    const std::string name = platform::file_name_part(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size()) return 0;
    const std::string extension = lower_text(name.substr(dot + 1));
    const int saved = current_list();
    select_list(kExtensionTypeList);
    int type = 0;
    for (int i = 0; i < current_list_count(); ++i) {
        const char* first = current_list_first(i);
        const char* second = current_list_second(i);
        if (first != nullptr && second != nullptr && lower_text(first) == extension) {
            type = std::atoi(second);
            break;
        }
    }
    select_list(saved);
    return type;
}

std::string file_type_folder(int type, int folder_kind) {
    if (folder_kind != 2 && (type == kTypeSource || type == kTypeCommandFile)) {
        const std::string base =
            setting_text(folder_kind == 1 ? kSetPrivateDirectory : kSetPublicDirectory);
        return platform::join_path(base, type == kTypeSource ? "kpl" : "scp");
    }
    if (type == kTypeLens || type == 0) return setting_text(kSetCurrentDirectory);
    return setting_text(kSetCurrentTextDirectory);
}

std::string file_type_path(int type, int folder_kind, const std::string& name) {
    return platform::with_default_extension(
        platform::named_file_path(file_type_folder(type, folder_kind), name), type_extension(type));
}

namespace {

// The part of path below folder ("" for the folder itself), or false when path lies outside it.
bool below_folder(const std::string& path, const std::string& folder, std::string* rest) {
    if (folder.empty()) return false;
    const std::string whole = platform::normal_path(path);
    const std::string top = platform::normal_folder_path(folder);
    if (whole == top) {
        *rest = {};
        return true;
    }
    const std::string lead = top == "/" ? top : top + "/";
    if (whole.compare(0, lead.size(), lead) != 0) return false;
    *rest = whole.substr(lead.size());
    return true;
}

}  // namespace

std::string output_folder() {
    // Without a lens folder (no installation set up) the data folder stands in for it.
    const std::string data = setting_text(kSetPrivateDirectory);
    const std::string lens_folder = setting_text(kSetCurrentDirectory);
    if (lens_folder.empty()) return data;
    std::string rest;
    if (data.empty() || !below_folder(lens_folder, setting_text(kSetPublicDirectory), &rest)) {
        return lens_folder;
    }
    // Made when missing, as Save makes the data folder's len folder.
    const std::string matching = rest.empty() ? data : platform::join_path(data, rest);
    std::error_code error;
    std::filesystem::create_directories(matching, error);
    return platform::is_folder(matching) ? matching : data;
}

std::string output_file_path(const std::string& name) {
    // Named from the root, the file is no reason to make the output folder.
    if (platform::absolute_name(name)) return platform::normal_path(name);
    const std::string path = platform::named_file_path(output_folder(), name);
    // "./" and "../" name the one current folder, as at every other file question: a file there
    // that is the installation's is refused by its writer, never written elsewhere instead.
    if (platform::names_current_folder(name)) return path;
    // A name of the folder of its kind climbing out of it into the installation's lands in the
    // data folder's matching folder all the same.
    std::string rest;
    const std::string data = setting_text(kSetPrivateDirectory);
    if (!data.empty() && below_folder(path, setting_text(kSetPublicDirectory), &rest)) {
        return platform::named_file_path(data, rest);
    }
    return path;
}

namespace {

int name_refusal(const std::string& named, NamedFor use) {
    const int message = use == NamedFor::reading    ? kMsgNoFileToRead
                        : use == NamedFor::writing  ? kMsgNoFileName
                        : use == NamedFor::renaming ? kMsgNoFileToRename
                                                    : kMsgNoFileToDelete;
    return set_error_msg(message, named.c_str());
}

}  // namespace

int refuse_name_of_no_file(const std::string& name, NamedFor use) {
    return platform::names_no_file(name) ? name_refusal(name, use) : 0;
}

int refuse_given_name_of_no_file(int arg, const std::string& name, NamedFor use) {
    return arg_left_out(arg) ? 0 : refuse_name_of_no_file(name, use);
}

bool FileNameArguments::names_no_file() const {
    return platform::names_no_file(platform::join_path(folder == "." ? "" : folder, name));
}

int FileNameArguments::refused(NamedFor use) const {
    if (!names_no_file()) return 0;
    if (use == NamedFor::reading && !folder_read.empty()) return 0;
    const int refusal = name_refusal(named, use);
    if (file_in_folder.empty()) return refusal;
    const std::string said = error_text_buffer();
    return set_error_msg(kMsgNameGivenEmpty, said.c_str(), file_in_folder.c_str());
}

namespace {

// A refusal names what is at fault: the folder with the name when the name alone would do
// ("~/lenses/x" rather than "x").
void name_the_folder_at_fault(FileNameArguments* out) {
    if (!out->name.empty() && !platform::names_no_file(out->name) && out->names_no_file()) {
        out->named = platform::join_path(out->folder, out->name);
    }
}

}  // namespace

int file_name_arguments(int folder_arg, int type, bool ask_name, FileNameArguments* out) {
    out->folder = arg_string(folder_arg);
    out->name = arg_string(folder_arg + 1);
    out->named = out->name;
    std::string folder = out->folder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // The same path means the same whether typed on the line or at the folder's question: a
    // path that is no folder is the file, and no name is asked for inside it.
    const std::string folder_path = platform::absolute_name(folder)
                                        ? folder
                                        : platform::join_path(file_type_folder(type, 2), folder);
    const bool folder_only =
        folder == "." || platform::ends_in_folder(folder) || platform::is_folder(folder_path);
    const ArgCell* named = arg_cell(folder_arg + 1);
    if (named != nullptr && named->status == kArgGiven) {
        name_the_folder_at_fault(out);
        if (!folder_only && out->name.find_first_not_of(" \t") == std::string::npos)
            out->file_in_folder = out->folder;
        return 0;
    }
    if (!folder_only) {
        // A word alone answered at the folder's question was meant as a folder ("banana" at
        // "Enter folder:"), and there is none of that name: refused, rather than saved as the
        // file "banana.len". A path (with a folder or an extension) is the file, as on the line.
        if (ask_name && answered_when_left_out(arg_cell(folder_arg)) &&
            folder.find('/') == std::string::npos && !platform::has_extension(folder)) {
            return set_error_msg(kMsgNoFolderToSaveInto,
                                 platform::join_path(file_type_folder(type, 2), folder).c_str());
        }
        out->name = out->folder;
        out->named = out->name;
        out->folder = ".";
        return 0;
    }
    if (!ask_name) {
        out->named = out->folder;
        // A folder's name alone, no name of a file inside it: the folder is what the line names.
        if (folder != "." && !platform::ends_in_folder(folder))
            out->folder_read = platform::normal_path(folder_path);
        return 0;
    }
    ArgCell answer{};
    const int asked =
        prompt_name_completing(param_descriptor_index(current_command(), folder_arg + 1), &answer);
    if (asked != 0) return asked;
    out->name = answer.type == kArgChar && answer.text_length > 0 && answer.value.text != nullptr
                    ? answer.value.text
                    : "";
    out->named = out->name;
    name_the_folder_at_fault(out);
    return 0;
}

int build_file_list(int type, int folder_kind, const char* sub_folder, bool quiet, int mode) {
    start_built_list();
    g_folder_lists.names.clear();
    const std::string pattern = type_pattern(type);
    std::string folder = file_type_folder(type, folder_kind);
    if (sub_folder != nullptr && *sub_folder != '\0')
        folder = platform::named_file_path(folder, sub_folder);
    std::vector<std::string> names;
    const int scanned = scan_folder(names, folder, kNameTableCapacity, mode, pattern);
    if (scanned == kMsgNameListFull) return set_error_msg(kMsgNameListFull, kNameTableCapacity);
    if (scanned != 0) return kErrorTextReady;
    g_folder_lists.names = std::move(names);
    offer_names();
    if (!quiet) {
        print_msg(kMsgFolderListed, folder.c_str());
        if (g_folder_lists.list_window != nullptr) {
            g_folder_lists.list_window();
        } else {
            for (const std::string& name : g_folder_lists.names) text_printf("%s\n", name.c_str());
        }
    }
    return 0;
}

const std::vector<std::string>& listed_names() {
    return g_folder_lists.names;
}

int cmd_list_folders() {
    if (current_command() == kCmdRemoveFolder) {
        return build_file_list(kTypeLens, arg_int(0), nullptr, true, kListFolderNames);
    }
    return build_file_list(arg_int(0), arg_int(1), nullptr, true, kListFolderNames);
}

int cmd_list_files() {
    const std::string sub = arg_string(2);
    return build_file_list(arg_int(0), arg_int(1), sub.c_str(), true, kListFileNames);
}

int cmd_change_directory() {
    const std::string wanted = arg_string(1);
    const int kind = arg_int(0);
    if (!wanted.empty()) {
        // Each folder changed reads the name in the folder it replaces, so "../x" changing both
        // goes up from each. Both are checked before either changes: a refusal changes none.
        struct Change {
            int setting;
            std::string folder;
        };
        std::vector<Change> changes;
        if (kind != 2) changes.push_back({kSetCurrentDirectory, {}});
        if (kind != 1) changes.push_back({kSetCurrentTextDirectory, {}});
        for (Change& change : changes) {
            change.folder = folder_replacing(setting_text(change.setting), wanted);
            if (const std::string why = why_no_folder(change.folder); !why.empty()) {
                return set_error_msg(kMsgFolderNotChanged, why.c_str());
            }
            if (!setting_text_fits(change.setting, change.folder.size())) {
                return refuse_setting_text(change.setting);
            }
        }
        for (const Change& change : changes)
            set_setting_text(change.setting, change.folder.c_str(), 0);
    }
    const int output = get_setting_flag(kSetOutputOn);
    set_setting_flag(kSetOutputOn, 1);
    print_msg(kMsgCurrentFolders, setting_text(kSetCurrentDirectory).c_str(),
              setting_text(kSetCurrentTextDirectory).c_str());
    set_setting_flag(kSetOutputOn, output);
    return 0;
}

platform::DialogResult show_file_dialog(platform::UiBackend* ui,
                                        platform::FileDialogRequest& request) {
    if (ui == nullptr) return platform::DialogResult::failed;
    if (!request.keep_folder) request.keep_folder = in_installation_folder;
    request.unanswered.clear();
    request.refused_name = false;
    const platform::DialogResult result = ui->file_dialog(request);
    // Said here, so that every file question says it alike.
    if (result == platform::DialogResult::cancelled && !request.unanswered.empty()) {
        msg_box(kMsgPromptNotAnswered, request.unanswered.c_str());
    }
    return result;
}

bool name_refused(platform::DialogResult result, const platform::FileDialogRequest& request) {
    return result == platform::DialogResult::cancelled && request.refused_name;
}

int ask_for_file(platform::FileDialogRequest& request, std::string* path) {
    platform::UiBackend* ui = platform::current_ui();
    if (request.help_topic == 0) request.help_topic = kHelpTopicFileDialog;
    if (request.private_help_topic == 0) request.private_help_topic = kHelpTopicPrivateFolderButton;
    if (request.public_help_topic == 0) request.public_help_topic = kHelpTopicPublicFolderButton;
    const platform::DialogResult result = show_file_dialog(ui, request);
    // A name the dialog could not take, said with why, fails the command: a cancel would let
    // the rest of its line go on as if the user had chosen to leave the question.
    if (name_refused(result, request)) return kStopped;
    if (result == platform::DialogResult::cancelled) {
        msg_box(kMsgCancelledDialog);
        return question_unanswered();
    }
    if (result != platform::DialogResult::ok || request.path.empty()) {
        return set_error_msg(kMsgDialogFailed, 0);
    }
    *path = request.path;
    std::replace(path->begin(), path->end(), '\\', '/');
    return 0;
}

int cmd_folder_operations() {
    switch (current_command()) {
        case kCmdListFiles: {
            const std::string sub = arg_string(2);
            return build_file_list(arg_int(0), arg_int(1), sub.c_str(), false, kListFileNames);
        }
        case kCmdDeleteFile: {
            // Refused before the type's extension is added: "*" would delete "*.len", and ""
            // the hidden ".len".
            const std::string name = arg_string(2);
            if (const int refused = refuse_name_of_no_file(name, NamedFor::deleting); refused != 0)
                return refused;
            return delete_named_file(file_type_path(arg_int(0), arg_int(1), name));
        }
        case kCmdMakeFolder:
            return make_named_folder(arg_string(0));
        case kCmdRemoveFolder:
            return remove_named_folder(arg_int(0), arg_string(1));
        default:
            return g_folder_lists.other_file_operations != nullptr
                       ? g_folder_lists.other_file_operations()
                       : 0;
    }
}

void set_list_window_shower(ListWindowShower shower) {
    g_folder_lists.list_window = shower;
}

void install_folder_lists() {
    set_handler(kSlotListFolders, cmd_list_folders);
    set_handler(kSlotListFiles, cmd_list_files);
    set_handler(kSlotChangeDirectory, cmd_change_directory);
    // The other file commands share the slot: whatever handler held it serves them still.
    CommandHandler previous = handler_table().slots[kSlotFileOperations];
    if (previous != cmd_folder_operations) g_folder_lists.other_file_operations = previous;
    set_handler(kSlotFileOperations, cmd_folder_operations);
    // Every writer asks this before it makes a file: no command writes into the installation.
    platform::set_write_refusal(installation_refusal);
}

namespace {

// Whether inside is top or lies below it (both canonical).
bool lies_in(const std::filesystem::path& inside, const std::filesystem::path& top) {
    return std::mismatch(top.begin(), top.end(), inside.begin(), inside.end()).first == top.end();
}

// The installation's folders as a writer reaches them (".." and links followed): the examples'
// (the public folder) and the installation's own, which holds it and the programs, tables and
// help beside it. The installation is none (empty) where it would be the file system's root;
// both are none while the examples' folder is unknown or cannot be followed.
struct InstallationFolders {
    std::filesystem::path examples;
    std::filesystem::path installation;
};

InstallationFolders installation_folders() {
    InstallationFolders folders;
    const std::string shipped = setting_text(kSetPublicDirectory);
    if (shipped.empty()) return folders;
    std::error_code failed;
    std::filesystem::path examples = std::filesystem::weakly_canonical(shipped, failed);
    if (failed) return folders;
    if (!examples.has_filename()) examples = examples.parent_path();
    folders.examples = examples;
    const std::filesystem::path installation = examples.parent_path();
    if (installation != installation.root_path()) folders.installation = installation;
    return folders;
}

// Whether the data folder data (canonical) is the user's. Outside the installation it is. Inside
// it, only the installation's private folder can be, and only while it holds the data folder in
// use (the profile's, where the settings, fonts and tables are): with the profile naming another,
// the private folder is the installation's as much as its programs, and a data folder set there
// would open it to every writer while the program reads and writes its own data elsewhere.
bool users_data_folder(const std::filesystem::path& data, const InstallationFolders& folders) {
    if (folders.installation.empty() || !lies_in(data, folders.installation)) return true;
    if (!lies_in(data, folders.installation / "private")) return false;
    const std::string in_use = data_folder();
    if (in_use.empty()) return false;
    std::error_code failed;
    const std::filesystem::path used = std::filesystem::weakly_canonical(in_use, failed);
    return !failed && lies_in(data, used);
}

}  // namespace

bool in_installation_folder(const std::string& path) {
    if (path.empty()) return false;
    const InstallationFolders folders = installation_folders();
    if (folders.examples.empty()) return false;
    std::error_code failed;
    const std::filesystem::path inside = std::filesystem::weakly_canonical(path, failed);
    if (failed) return false;
    if (lies_in(inside, folders.examples)) return true;
    // The programs, tables and help beside the examples are the installation's as much: one
    // written over breaks every later start. The user's data folder is the one place in it that
    // is the user's (the installation's private folder, unless the profile names another); a
    // data folder that holds the whole installation leaves the examples alone refused, or
    // nothing could be saved at all.
    const std::filesystem::path& installation = folders.installation;
    if (installation.empty() || !lies_in(inside, installation)) return false;
    // The data folder the session began with stays the user's when the setting names another
    // for the next start: the settings, fonts and tables are read from it this session, and the
    // settings file, naming the new one, is written back into it at the end.
    if (const std::string in_use = data_folder(); !in_use.empty()) {
        const std::filesystem::path used = std::filesystem::weakly_canonical(in_use, failed);
        if (!failed && users_data_folder(used, folders) && lies_in(inside, used) &&
            !lies_in(installation, used)) {
            return false;
        }
    }
    const std::string data_setting = setting_text(kSetPrivateDirectory);
    if (data_setting.empty()) return true;
    const std::filesystem::path data = std::filesystem::weakly_canonical(data_setting, failed);
    if (failed) return true;
    if (!users_data_folder(data, folders)) return true;
    return !lies_in(inside, data) && !lies_in(installation, data);
}

std::string folder_replacing(const std::string& stored, const std::string& name) {
    // Taken from the folder it replaces, not from the current folder, "./" and "../" too: the
    // current folder is the lens folder or the text folder, whichever changed last. Made whole
    // once, the check, the store and every later reader name the one folder.
    std::string base = stored;
    if (base.empty()) {
        std::error_code failed;
        base = std::filesystem::current_path(failed).generic_string();
        if (failed) base = ".";
    }
    return platform::normal_folder_path(
        platform::absolute_name(name) ? name : platform::join_path(base, name));
}

std::string why_no_folder(const std::string& path, bool link_is_folder) {
    const bool link = platform::is_link(path);
    if (platform::is_folder(path) && (link_is_folder || !link)) return {};
    const FormatArg args[] = {FormatArg(path.c_str())};
    if (link) return format_message(kMsgFolderReasonLink, args);
    // Blanks alone name nothing there is.
    const bool something =
        path.find_first_not_of(' ') != std::string::npos && platform::name_exists(path);
    return format_message(something ? kMsgFolderReasonNotAFolder : kMsgFolderReasonMissing, args);
}

std::string why_folder_kept(const std::string& path) {
    // A shipped folder removed is gone for every user of the installation, empty or not.
    if (in_installation_folder(path)) return installation_refusal(path);
    // The current folder is where every "./" name lies: taken away, each of them would name a
    // folder that is gone, and so would a folder above it. The lens and text folders are where
    // every relative name of their kind lies, whichever of them is the current one.
    std::error_code failed;
    const std::string here = std::filesystem::current_path(failed).generic_string();
    for (const std::string& folder :
         {failed ? std::string() : here, setting_text(kSetCurrentDirectory),
          setting_text(kSetCurrentTextDirectory)}) {
        if (const std::string held = folder_within(path, folder); !held.empty()) {
            const FormatArg args[] = {FormatArg(held.c_str())};
            return format_message(kMsgHoldsCurrentFolder, args);
        }
    }
    // The settings, tables and fonts of this session are read from the data folder it began
    // with, and written back into it at the end; the one set is the next session's.
    for (const std::string& folder : {data_folder(), setting_text(kSetPrivateDirectory)}) {
        if (const std::string held = folder_within(path, folder); !held.empty()) {
            const FormatArg args[] = {FormatArg(held.c_str())};
            return format_message(kMsgHoldsDataFolder, args);
        }
    }
    return {};
}

std::string folder_setting_value(int setting, const std::string& given) {
    // No folder named is the data folder the program started with, as a profile that names
    // none gives the default one: "" would make every relative name the current folder's. The
    // temporary folder likewise is the one start-up takes.
    if (given.find_first_not_of(' ') == std::string::npos) {
        if (setting == kSetPrivateDirectory && !data_folder().empty()) return data_folder();
        if (setting == kSetTempFolder) return temp_folder_path();
    }
    if (setting != kSetPrivateDirectory && setting != kSetTempFolder) return given;
    // Read as change_folder reads a folder's name: in the folder the setting holds now.
    return folder_replacing(setting_text(setting), given);
}

std::string folder_setting_refusal(int setting, const std::string& folder) {
    if (setting != kSetPrivateDirectory && setting != kSetTempFolder) return {};
    // A folder that is not there would be written to later, where the writes fail far from
    // the line that named it.
    if (const std::string why = why_no_folder(folder); !why.empty()) {
        const std::string now = setting_text(setting);
        const FormatArg args[] = {FormatArg(now.c_str()), FormatArg(why.c_str())};
        return format_message(setting == kSetTempFolder ? kMsgTempFolderStays : kMsgDataFolderStays,
                              args);
    }
    bool kept = false;
    if (setting == kSetTempFolder) {
        kept = in_installation_folder(folder);
    } else if (!folder.empty()) {
        // Taken, the folder would be named as the user's own in every later refusal, and the
        // writes it then let through would land among the programs and tables.
        std::error_code failed;
        const std::filesystem::path wanted = std::filesystem::weakly_canonical(folder, failed);
        kept = !failed && !users_data_folder(wanted, installation_folders());
    }
    if (!kept) return {};
    const std::string shown = platform::normal_path(folder);
    const std::string now = setting_text(setting);
    const FormatArg args[] = {FormatArg(shown.c_str()), FormatArg(now.c_str())};
    return format_message(
        setting == kSetTempFolder ? kMsgTempFolderInInstallation : kMsgDataFolderInInstallation,
        args);
}

std::string own_folder_for(const std::string& path) {
    const std::string data = setting_text(kSetPrivateDirectory);
    // Blanks after a typed name are no part of its extension.
    std::string extension =
        std::filesystem::path(path.substr(0, path.find_last_not_of(' ') + 1)).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".len" || extension == ".tav") return platform::join_path(data, "len");
    if (extension == ".kpl") return platform::join_path(data, "kpl");
    if (extension == ".scp") return platform::join_path(data, "scp");
    // A recording's: the movie folder its writer makes in the data folder.
    if (extension == ".mov") {
        const std::vector<std::string> movies = data_file_paths(kDataFileAnimation, 1, "movie");
        return movies.empty() ? platform::join_path(data, "mov")
                              : std::filesystem::path(movies.front()).parent_path().string();
    }
    // The text folder may have been moved into the installation: it is no place to offer then.
    const std::string text = setting_text(kSetCurrentTextDirectory);
    return text.empty() || in_installation_folder(text) ? data : text;
}

std::string installation_file_refusal(const std::string& path) {
    if (!in_installation_folder(path)) return {};
    std::error_code failed;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, failed);
    const std::string file = failed ? path : canonical.string();
    const std::string own = own_folder_for(file);
    // A data folder the profile put inside the installation is no folder to send the user to.
    if (in_installation_folder(own)) {
        const std::string data = setting_text(kSetPrivateDirectory);
        const FormatArg args[] = {FormatArg(file.c_str()), FormatArg(data.c_str())};
        return format_message(kMsgInstallationFileKeptDataInside, args);
    }
    const FormatArg args[] = {FormatArg(file.c_str()), FormatArg(own.c_str())};
    return format_message(kMsgInstallationFileKept, args);
}

std::string installation_refusal(const std::string& path) {
    // A lens or a drawing written over the settings file would lose every setting, and the
    // program would write its settings over the lens at the end.
    if (is_settings_file(path)) return msg_text(kMsgSettingsFileKept);
    if (!in_installation_folder(path)) return {};
    const std::string own = own_folder_for(path);
    if (in_installation_folder(own)) {
        const std::string data = setting_text(kSetPrivateDirectory);
        const FormatArg args[] = {FormatArg(data.c_str())};
        return format_message(kMsgInstallationFolderKeptDataInside, args);
    }
    const FormatArg args[] = {FormatArg(own.c_str())};
    return format_message(kMsgInstallationFolderKept, args);
}

int write_whole_file(const std::string& path, const std::string& text, int failed_kept,
                     int failed_new) {
    // The installation's folder is not the user's to write, whatever the save writes (a lens,
    // the edit window's text) and however the path is spelt: a shipped file written over is lost,
    // and a new file there would pass for one that came with the installation. The refusal names
    // the file the path leads to, which a link or ".." would hide, and the user's own folder.
    if (const std::string why = installation_file_refusal(path); !why.empty()) {
        return set_error_text(why);
    }
    // Asked before the write: a failed save must not promise to keep a file that never was.
    const bool had_file = platform::path_exists(path) && !platform::is_folder(path);
    platform::AtomicFileWriter writer;
    int status = writer.open(path);
    if (status == 0) status = writer.write(text);
    if (status == 0) status = writer.commit();
    if (status == 0) return 0;
    writer.discard();
    return set_error_msg(had_file ? failed_kept : failed_new, path.c_str(),
                         writer.reason().c_str());
}

std::string why_not_deletable(const std::string& path) {
    if (platform::is_folder(path)) return msg_text(kMsgDeleteReasonFolder);
    // A link whose target is gone is still a name in its folder: deleting it removes the link.
    if (!platform::name_exists(path)) return msg_text(kMsgDeleteReasonMissing);
    return installation_refusal(path);
}

int delete_file_saying_why(const std::string& path) {
    std::string reason = why_not_deletable(path);
    if (reason.empty() && platform::remove_file(path, &reason) == 0) return 0;
    if (reason.empty()) reason = "failed";
    return set_error_msg(kMsgFileDeleteFailed, path.c_str(), reason.c_str());
}

int report_write_failure(const std::string& name, const platform::AtomicFileWriter& writer) {
    // A failed write never touches the file, so a file there now was there before.
    const std::string& target = writer.target();
    const bool had_file =
        !target.empty() && platform::path_exists(target) && !platform::is_folder(target);
    const std::string reason = writer.reason().empty() ? "failed" : writer.reason();
    return set_error_msg(had_file ? kMsgTextWriteFailed : kMsgNewTextWriteFailed, name.c_str(),
                         reason.c_str());
}

std::string read_failure_reason(int status) {
    switch (status) {
        case platform::kNotFound:
            return format_message(kMsgReadReasonMissing, {});
        case platform::kAccessDenied:
            return format_message(kMsgReadReasonDenied, {});
        case platform::kBadArgument:
            return format_message(kMsgReadReasonFolder, {});
        case platform::kNotAFile:
            return format_message(kMsgReadReasonDevice, {});
        case platform::kTooLarge: {
            const FormatArg megabytes[] = {
                FormatArg(static_cast<int>(platform::kReadFileByteLimit / (1024 * 1024)))};
            return format_message(kMsgReadReasonTooLarge, megabytes);
        }
        case platform::kLineTooLong: {
            const FormatArg characters[] = {FormatArg(static_cast<int>(platform::kReadLineLimit))};
            return format_message(kMsgReadReasonLineTooLong, characters);
        }
        case platform::kNoMemory:
            return format_message(kMsgReadReasonNoMemory, {});
        case platform::kNulInText:
            return format_message(kMsgReadReasonNulByte, {});
        case platform::kNameTooLong:
            return format_message(kMsgReadReasonNameTooLong, {});
        default:
            return format_message(kMsgReadReasonFailed, {});
    }
}

int report_read_failure(int message, const std::string& path, int status) {
    return set_error_msg(message, path.c_str(), read_failure_reason(status).c_str());
}

namespace {
// The handlers installed at start stay; the names of the last list go.
void reset_folder_lists() {
    std::vector<std::string>().swap(g_folder_lists.names);
}
const platform::StateReset folder_lists_state_reset{"runtime/folder_lists", reset_folder_lists,
                                                    platform::ResetLayer::runtime};
}  // namespace
