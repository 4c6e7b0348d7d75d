/*
 * Wraps POSIX file calls, passing each name through to_native_path and turning errno into status
 * codes with status_from_errno. list_folder reads a folder with readdir, keeps names accepted by
 * the case-blind wildcard matcher and sorts them case-blind. make_folder checks write_refusal,
 * then makes missing parents by recursion. The stat-based queries share stat_path, which follows
 * symbolic links, while name_exists, is_link and remove_file use lstat. The per-run temporary
 * folder lives in a function-local static that an exit handler, registered once, removes.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/status.h"
#include "platform/text_file.h"

namespace platform {

namespace {

// The cast to unsigned char keeps tolower defined for bytes above 127.
unsigned char fold(char c) {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

// '*' and '?' matching without regard to case, with backtracking to the last '*' only, so the
// cost stays linear in practice and never explodes on many stars.
bool match_plain(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    // After a mismatch, the last '*' takes one more character of the name and matching resumes
    // behind it: "*.c" against "a.b.c" retries at 'a', then 'b', and matches the final ".c".
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

int stat_path(const std::string& path, struct stat& info) {
    // stat follows links, so a link whose target is gone counts as missing.
    if (::stat(to_native_path(path).c_str(), &info) != 0) return status_from_errno(errno);
    return kOk;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (match_plain(pattern, name)) return true;
    // Only tried when the plain match fails: "*.*" against "README" falls back to "*", and "a.*"
    // against "a" falls back to "a".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return match_plain(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

int list_folder(const std::string& folder, std::string_view pattern, unsigned kinds,
                std::vector<FolderEntry>& entries) {
    entries.clear();
    // An empty folder name lists the current folder.
    const std::string path = folder.empty() ? std::string(".") : to_native_path(folder);
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return status_from_errno(errno);
    const int dir_fd = ::dirfd(dir);
    // readdir returns null both at the end and on an error, so errno is cleared first and read
    // right after the loop, before closedir can change it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!wildcard_match(pattern, name)) continue;
        bool folder_entry = entry->d_type == DT_DIR;
        // Some file systems report DT_UNKNOWN, and a link reports its own type, so fstatat with
        // flags 0 looks at what the entry leads to; a link to a folder is listed as a folder.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info;
            if (::fstatat(dir_fd, entry->d_name, &info, 0) != 0) continue;  // dangling link
            folder_entry = S_ISDIR(info.st_mode);
        }
        if ((folder_entry && (kinds & kListFolders)) || (!folder_entry && (kinds & kListFiles))) {
            entries.push_back({std::string(name), folder_entry});
        }
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        // A read error drops the partial list rather than returning part of the folder.
        entries.clear();
        return status_from_errno(error);
    }
    // std::sort is not stable, so names that differ only in case come out in no fixed order.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(),
                                            b.name.end(),
                                            [](char x, char y) { return fold(x) < fold(y); });
    });
    return kOk;
}

int make_folder(const std::string& path) {
    std::string native = to_native_path(path);
    if (native.empty()) return kBadArgument;
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    // Where the program writes nothing, it makes no folder either.
    if (!is_folder(native) && !write_refusal(native).empty()) return kAccessDenied;
    // ENOENT means a parent is missing: the parent is made by recursion and mkdir is tried again.
    // For "a/b/c" with only "a" present, "a/b" is made first, then "a/b/c".
    if (::mkdir(native.c_str(), 0777) == 0) return kOk;
    // EEXIST is success only when a folder holds the name; a file there gives kAlreadyExists.
    if (errno == EEXIST) return is_folder(native) ? kOk : kAlreadyExists;
    if (errno != ENOENT) return status_from_errno(errno);
    const std::size_t slash = native.rfind('/');
    // With no slash, or only the root above it, there is no parent to make, so the ENOENT stands
    // as kNotFound.
    if (slash == std::string::npos || slash == 0) return kNotFound;
    if (int status = make_folder(native.substr(0, slash)); status != kOk) return status;
    // EEXIST is accepted here as long as the name is now a folder.
    if (::mkdir(native.c_str(), 0777) == 0 || (errno == EEXIST && is_folder(native))) return kOk;
    return status_from_errno(errno);
}

int remove_file(const std::string& path, std::string* reason) {
    const std::string native = to_native_path(path);
    struct stat info;
    // lstat does not follow links, so a link to a folder is unlinked; only a real folder is
    // refused, with the EISDIR words.
    if (::lstat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (reason != nullptr) *reason = std::strerror(EISDIR);
        return kBadArgument;
    }
    if (::unlink(native.c_str()) == 0) return kOk;
    const int error = errno;
    if (reason != nullptr) *reason = std::strerror(error);
    return status_from_errno(error);
}

int remove_empty_folder(const std::string& path, std::string* reason) {
    if (::rmdir(to_native_path(path).c_str()) == 0) return kOk;
    const int error = errno;
    if (reason != nullptr) *reason = std::strerror(error);
    // rmdir may report a non-empty folder as EEXIST; that case becomes kNotEmpty here, and every
    // other error goes to status_from_errno.
    return error == EEXIST ? kNotEmpty : status_from_errno(error);
}

int rename_path(const std::string& old_path, const std::string& new_path) {
    if (std::rename(to_native_path(old_path).c_str(), to_native_path(new_path).c_str()) == 0) {
        return kOk;
    }
    // rename onto a non-empty folder may likewise fail with EEXIST.
    return errno == EEXIST ? kNotEmpty : status_from_errno(errno);
}

bool path_exists(const std::string& path) {
    struct stat info;
    return stat_path(path, info) == kOk;
}

bool name_exists(const std::string& path) {
    struct stat info;
    return ::lstat(to_native_path(path).c_str(), &info) == 0;
}

bool is_link(const std::string& path) {
    struct stat info;
    return ::lstat(to_native_path(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool is_folder(const std::string& path) {
    struct stat info;
    return stat_path(path, info) == kOk && S_ISDIR(info.st_mode);
}

int modification_time(const std::string& path, std::int64_t& seconds) {
    struct stat info;
    if (int status = stat_path(path, info); status != kOk) return status;
    seconds = static_cast<std::int64_t>(info.st_mtime);
    return kOk;
}

int set_modification_time(const std::string& path, std::int64_t seconds) {
    // times[0] is the access time, which UTIME_OMIT leaves as it is. times[1] sets the
    // modification time with tv_nsec 0, so any fraction of a second is cleared.
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    if (::utimensat(AT_FDCWD, to_native_path(path).c_str(), times, 0) != 0) {
        // Every error except ENOENT becomes kFailed.
        return errno == ENOENT ? kNotFound : kFailed;
    }
    return kOk;
}

int file_size(const std::string& path, std::uint64_t& size) {
    struct stat info;
    if (int status = stat_path(path, info); status != kOk) return status;
    // A folder is refused even though stat gives it a size.
    if (S_ISDIR(info.st_mode)) return kBadArgument;
    size = static_cast<std::uint64_t>(info.st_size);
    return kOk;
}

namespace {

// Shared by private_temp_folder and the exit handler.
std::string& temp_folder_of_run() {
    static std::string folder;
    return folder;
}

void remove_temp_folder_at_exit() {
    std::error_code ignored;
    // The error_code form keeps remove_all from throwing while the program exits.
    if (!temp_folder_of_run().empty()) std::filesystem::remove_all(temp_folder_of_run(), ignored);
}

}  // namespace

std::string private_temp_folder() {
    std::string& folder = temp_folder_of_run();
    // The folder is reused while it still exists; if it has been deleted, a new one is made.
    if (!folder.empty() && is_folder(folder)) return folder;
    std::string base = "/tmp";
    if (auto tmpdir = environment_get("TMPDIR");
        tmpdir && !tmpdir->empty() && tmpdir->front() == '/' && is_folder(*tmpdir)) {
        base = *tmpdir;
    }
    // For uid 1000 the pattern is "tavo-1000-XXXXXX", and mkdtemp replaces the six X characters.
    std::string pattern = join_path(base, "tavo-" + std::to_string(::getuid()) + "-XXXXXX");
    // mkdtemp makes the folder with mode 0700 under a name no one else can have chosen.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    static bool cleanup_registered = false;
    // If atexit fails, registration is tried again the next time a folder is made. Only the folder
    // current at exit is removed.
    if (!cleanup_registered) cleanup_registered = std::atexit(remove_temp_folder_at_exit) == 0;
    folder = pattern;
    return folder;
}

}  // namespace platform
