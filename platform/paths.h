// File names as the program handles them. Paths are built with '/'; names that come from stored
// files or from the user may use '\' as separator and are converted before use. Shipped files may
// be named in a different case than the code asks for (they came from a case-insensitive file
// system), so lookups of shipped files can fall back to a case-insensitive search.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The name with every '\' turned into '/'.
std::string to_native_path(std::string_view name);

// folder + '/' + name, with '\' in either converted; no doubled separator. An empty folder gives
// the name alone; an absolute name (starting with '/') is returned as it is.
std::string join_path(std::string_view folder, std::string_view name);

// Whether a stored or typed name names its file from the root: it starts with '/' or '\', or
// holds a ':' (a drive letter or other prefix a name from Windows carries).
bool absolute_name(std::string_view name);

// The last component of a path ('/' or '\' separated), e.g. "lens.len" of "a/b\lens.len".
std::string file_name_part(std::string_view path);

// Whether a typed path ends in a folder: it is empty or blank, or its last part is ("W/DIR/").
bool ends_in_folder(std::string_view path);

// Whether a typed path holds no file's name, so that nothing may be written or read by it: it
// ends in a folder (ends_in_folder); its last part is only an extension (".len", which would be a
// hidden file) or ends in a point ("nm."), where the name before the extension is missing; it
// holds a wildcard ("*", "W/*.len", "a?b"), which names files the system would have to choose
// among; or a part of it is "~", which the program does not read as the home folder. Blanks
// around a part change none of this (a quoted " nm. " ends in a point). Every command and dialog
// that takes a typed name asks this one rule.
bool names_no_file(std::string_view path);

// Whether the last part of a typed name carries an extension of its own ("a.len", "my.lens"): a
// point after its first character with text after it. A number ("1.5", "42") is a name as it
// stands, to which the type's extension is added as to any other name.
bool has_extension(std::string_view path);

// Whether a typed name is taken from the current folder, as a shell takes it: it is "." or
// "..", or begins with "./" or "../" (either separator).
bool names_current_folder(std::string_view name);
// The path with the extension (given without its point) added when its last part carries none
// of its own (has_extension): "./x" and "W.d/x" get it as "x" does. Every name a command or a
// dialog answer gives gets its type's extension by this one rule.
std::string with_default_extension(std::string_view path, std::string_view extension);
// A path as the program names it to the user and opens it: separators converted, "." parts and
// "part/.." pairs taken out by the text alone ("/a/b/../c/./x.len" is "/a/c/x.len").
std::string normal_path(std::string_view path);
// The file a typed name names: an absolute name as it stands; a name taken from the current
// folder (names_current_folder) inside the program's current folder; any other name inside
// folder (the folder of the file's kind; none: the name as it stands). Normalised (normal_path).
std::string named_file_path(std::string_view folder, std::string_view name);
// A folder's name as the program stores, shows and compares it: normal_path without the '/' the
// normal form of "a/b/" or "a/b/." ends in ("/" stays), so that one folder has one name.
std::string normal_folder_path(std::string_view path);
// The folder a typed name names, read as named_file_path reads a file's name, in the form of
// normal_folder_path ("." and "x/" name the folder itself, without the slash).
std::string named_folder_path(std::string_view folder, std::string_view name);
// Whether a typed name names no folder that a file system or a user means: it holds a wildcard
// ('*' or '?'), which stands for names rather than being one, or a part of it begins with "~"
// ("~" or "~user"), which the program does not read as a home folder. Blanks around a part
// change none of this; a "~" inside a part ("a~b") is an ordinary character.
bool names_no_folder(std::string_view path);
// Finds an existing file or folder: the path as named (after conversion) when it exists, else
// the path with each component that does not exist matched without regard to case among the
// entries of its folder. Returns the real path, or an empty string when nothing matches.
std::string find_path_ignoring_case(std::string_view path);

}  // namespace platform
