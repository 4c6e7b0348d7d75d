/*
 * Turns names typed by a user or read from stored files into paths the program opens, and sorts
 * typed names before use. Every function first converts '\' to '/' (to_native_path); join_path and
 * normal_path then build the paths that named_file_path and named_folder_path return.
 * ends_in_folder, names_no_folder, names_no_file and has_extension classify a typed name by its
 * text alone. find_path_ignoring_case alone asks the file system, walking a path one component at
 * a time and scanning a folder's entries for any component not found as spelled.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace platform {

std::string to_native_path(std::string_view name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string tail = to_native_path(name);
    if (folder.empty() || (!tail.empty() && tail.front() == '/')) return tail;
    std::string path = to_native_path(folder);
    while (!tail.empty() && tail.front() == '/') tail.erase(0, 1);
    // The folder is non-empty here, so back() is defined; "a/" and "b" give "a/b", as "a" and "b"
    // do.
    if (path.back() != '/') path += '/';
    return path + tail;
}

bool absolute_name(std::string_view name) {
    return !name.empty() &&
           (name[0] == '/' || name[0] == '\\' || name.find(':') != std::string_view::npos);
}

std::string file_name_part(std::string_view path) {
    // The last separator of either kind cuts: "a/b\c" gives "c"; a path without one is its own
    // last part.
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool ends_in_folder(std::string_view path) {
    const std::string name = file_name_part(path);
    // An empty path, or one whose last part is only blanks ("W/DIR/ "), ends in a folder.
    return name.find_first_not_of(" \t") == std::string::npos;
}

namespace {

// A part of a path without the blanks around it: a quoted " nm. " is the name nm. ending in a
// point, and " ~ " the home folder's sign, as they are unquoted.
std::string_view without_blanks(std::string_view part) {
    const std::size_t first = part.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // " nm. " gives "nm."; a part of blanks alone gives an empty view.
    return part.substr(first, part.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool names_no_folder(std::string_view path) {
    if (path.find_first_of("*?") != std::string_view::npos) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = path.find_first_of("/\\", start);
        const std::string_view part =
            path.substr(start, cut == std::string_view::npos ? cut : cut - start);
        // "~x" is a shell's home of x as "~" is its user's: neither is taken as a name.
        if (const std::string_view bare = without_blanks(part);
            !bare.empty() && bare.front() == '~')
            return true;
        // The last part has been checked, so nothing in the path begins with "~".
        if (cut == std::string_view::npos) return false;
        start = cut + 1;
    }
}

bool names_no_file(std::string_view path) {
    if (ends_in_folder(path) || names_no_folder(path)) return true;
    const std::string whole = file_name_part(path);
    const std::string_view name = without_blanks(whole);
    // ends_in_folder has already taken every blank last part, so name is non-empty here: ".len"
    // and "nm." both name no file.
    return name.front() == '.' || name.back() == '.';
}

bool has_extension(std::string_view path) {
    const std::string name = file_name_part(path);
    const std::size_t dot = name.rfind('.');
    // A point at the start (".len") or at the end ("a.") gives no extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size()) return false;
    // strtod reads "inf" and "nan" too, which a name beginning with a digit, a sign or a point
    // never is.
    const unsigned char first = static_cast<unsigned char>(name.front());
    if (std::isdigit(first) == 0 && first != '+' && first != '-') return true;
    char* end = nullptr;
    // A name that strtod reads to its end is a number: "1.5" has no extension, while "1.5.len"
    // stops after "1.5" and has one.
    std::strtod(name.c_str(), &end);
    return end != name.c_str() + name.size();
}

bool names_current_folder(std::string_view name) {
    const std::string native = to_native_path(name);
    // Compared after conversion, so ".\x" counts as "./x" does.
    return native == "." || native == ".." || native.starts_with("./") || native.starts_with("../");
}

std::string with_default_extension(std::string_view path, std::string_view extension) {
    std::string named(path);
    // ".len" and "len" give the same result: "a" becomes "a.len", while "a.len" and "W/" come back
    // unchanged.
    if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    if (extension.empty() || ends_in_folder(named) || has_extension(named)) return named;
    return named + "." + std::string(extension);
}

std::string normal_path(std::string_view path) {
    if (path.empty()) return {};
    return std::filesystem::path(to_native_path(path)).lexically_normal().generic_string();
}

std::string named_file_path(std::string_view folder, std::string_view name) {
    if (absolute_name(name)) return normal_path(name);
    if (names_current_folder(name)) {
        std::error_code failed;
        const std::string here = std::filesystem::current_path(failed).generic_string();
        // When the current folder cannot be read, the name is only normalised, without a folder in
        // front of it.
        return normal_path(failed ? std::string(name) : join_path(here, name));
    }
    return normal_path(join_path(folder, name));
}

namespace {

std::string without_final_separator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string normal_folder_path(std::string_view path) {
    return without_final_separator(normal_path(path));
}

std::string named_folder_path(std::string_view folder, std::string_view name) {
    return without_final_separator(named_file_path(folder, name));
}

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The entry of `folder` whose name equals `component` without regard to case; when several do
// (possible on a case-sensitive file system), the first in byte order, so the choice is stable.
std::string match_in_folder(const std::string& folder, const std::string& component) {
    // An empty folder is the current one, as for a relative path.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        if (equal_ignoring_case(entry->d_name, component)) matches.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (matches.empty()) return {};
    // Of several matches, the least in byte order, so repeated lookups agree.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string find_path_ignoring_case(std::string_view name) {
    const std::string path = to_native_path(name);
    if (path.empty()) return {};
    // A path that exists as written needs no folder scans.
    if (exists(path)) return path;

    // Walk the path from its start, keeping components that exist as named and matching the
    // others among their folder's entries.
    std::string built = path.front() == '/' ? "/" : "";
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(pos, end - pos);
        pos = end + 1;
        // The empty parts left by "//" or a final '/' are skipped.
        if (component.empty()) continue;
        std::string candidate = built;
        if (!candidate.empty() && candidate.back() != '/') candidate += '/';
        // "." and ".." are kept as written; they are never matched against entries.
        if (component == "." || component == ".." || exists(candidate + component)) {
            built = candidate + component;
            continue;
        }
        // built is the folder walked so far; when it is empty, match_in_folder scans the current
        // folder.
        const std::string real = match_in_folder(built, component);
        // One component with no match fails the whole lookup.
        if (real.empty()) return {};
        built = candidate + real;
    }
    // The built path is checked once more, since a ".." part may lead to nothing that exists.
    return exists(built) ? built : std::string();
}

}  // namespace platform
