// Files and folders: listing with a wildcard pattern, making and removing, renaming, and the
// facts the program asks about a file. Names may use '\' as separator (converted). Functions that
// can fail return 0 or a status code (platform/status.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FolderEntry {
    std::string name;  // the entry's name within the folder
    bool is_folder = false;
};

enum ListKinds : unsigned { kListFiles = 1, kListFolders = 2, kListAll = 3 };

// True when a name matches a pattern of '*' (any run of characters) and '?' (one character),
// compared without regard to case. As on the system the program came from, a pattern ending in
// ".*" also matches names without a dot ("*.*" matches every name).
bool wildcard_match(std::string_view pattern, std::string_view name);

// The entries of a folder whose names match the pattern, of the kinds asked for, sorted by name
// without regard to case; "." and ".." are never listed. 0, kNotFound (no such folder) or
// another status.
int list_folder(const std::string& folder, std::string_view pattern, unsigned kinds,
                std::vector<FolderEntry>& entries);

// Makes a folder and any missing parents; an existing folder is success. None is made where the
// program writes nothing (write_refusal): kAccessDenied.
int make_folder(const std::string& path);
// Removes a file (not a folder). On a failure, reason (when given) gets the system's words for
// it ("Permission denied", "Is a directory").
int remove_file(const std::string& path, std::string* reason = nullptr);
// Removes an empty folder; kNotEmpty when it still holds entries. On a failure, reason (when
// given) gets the system's words for it ("Device or resource busy").
int remove_empty_folder(const std::string& path, std::string* reason = nullptr);
// Renames a file or folder; an existing file of the new name is replaced.
int rename_path(const std::string& old_path, const std::string& new_path);

bool path_exists(const std::string& path);
// Whether a folder entry has the name: also a symbolic link whose target is gone, which
// path_exists does not see.
bool name_exists(const std::string& path);
bool is_folder(const std::string& path);
// Whether the name is a symbolic link itself, whatever it leads to (is_folder follows it).
bool is_link(const std::string& path);
// Last modification time in seconds since the epoch.
int modification_time(const std::string& path, std::int64_t& seconds);
// Sets it (the access time is left as it is).
int set_modification_time(const std::string& path, std::int64_t seconds);
// Size of a file in bytes.
int file_size(const std::string& path, std::uint64_t& size);

// A folder for the program's temporary files, private to the user (mode 0700), made once per run
// under $TMPDIR (or /tmp) and removed with its contents when the program ends. Empty when it
// cannot be made.
std::string private_temp_folder();

}  // namespace platform
