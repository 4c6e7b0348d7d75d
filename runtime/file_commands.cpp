/*
 * Gives command-language code the C-style file functions (open, close, block read and write, line
 * read, seek, tell, remove, rename and formatted scanning) over a fixed table of kFileHandles open
 * files, whose handles are the table index plus one. cmd_file_io and cmd_scan_input read their
 * arguments from the argument cells, refuse to run while lens data is being read, and hand their
 * answer back through set_int_result: a handle, a count, or a message number. Every stream is
 * opened binary, and text mode is carried out here: get_char folds CR LF into LF, and a file
 * opened without 't' or 'b' becomes text or binary on its first use, through decide. The scanner
 * keeps one pushed-back character in the OpenFile entry; seek and block reads drop it, and tell
 * counts it as not yet read. close_all_files runs as a runtime state reset and frees every handle.
 */
#include "runtime/file_commands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/text_file.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/folder_lists.h"
#include "runtime/format_print.h"
#include "runtime/lens_data_guard.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/table_messages.h"

namespace {

// Distinct from EOF (-1) and from every character getc returns (0..255), so it marks an empty
// push-back.
constexpr int kNoChar = -2;
// The largest field width a format may give, and the longest field read when no width is given.
constexpr std::size_t kFieldLimit = 256;

struct OpenFile {
    std::FILE* stream = nullptr;
    bool undecided = false;  // neither 't' nor 'b' was asked for
    bool text = false;       // CR LF reads as LF
    int pushed = kNoChar;    // one character put back by the scanner
};
// Handle h is files[h - 1]; an entry whose stream is null is free.
OpenFile files[kFileHandles];

// Null for a handle outside 1..kFileHandles or one that is not open; for example handle 0 gives
// null.
OpenFile* open_file(int handle) {
    if (handle < 1 || handle > kFileHandles) return nullptr;
    OpenFile& f = files[handle - 1];
    return f.stream != nullptr ? &f : nullptr;
}

// A pushed-back character comes first and is returned as it was. Otherwise, in a text file a CR
// followed by LF gives a single LF, a CR followed by any other character gives the CR and puts
// that character back into the stream, and a CR at the end of the file is returned as it is.
int get_char(OpenFile& f) {
    if (f.pushed != kNoChar) {
        const int c = f.pushed;
        f.pushed = kNoChar;
        return c;
    }
    const int c = std::getc(f.stream);
    if (c == '\r' && f.text) {
        const int d = std::getc(f.stream);
        if (d == '\n') return '\n';
        if (d != EOF) std::ungetc(d, f.stream);
    }
    return c;
}
// Holds one character only: a second unget replaces the first. EOF is never stored.
void unget_char(OpenFile& f, int c) {
    if (c != EOF) f.pushed = c;
}

// A null name gives "", and backslashes become slashes: "a\b.txt" gives "a/b.txt".
std::string file_name(const char* name) {
    std::string s = name != nullptr ? name : "";
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    return s;
}

// A name refused by the rule of every file command (refuse_name_of_no_file), with its reason:
// "*" or "x." would open, replace or remove a file no other command of the program names so.
bool refused_as_no_file(const std::string& path, NamedFor use) {
    // The refusal has already set the error text; it is only shown here.
    if (refuse_name_of_no_file(path, use) == 0) return false;
    show_message_text(kMessageError, error_text_buffer());
    return true;
}

const char* cell_text(int i) {
    const ArgCell* c = arg_cell(i);
    // Null unless the cell holds text of positive length.
    if (c == nullptr || c->type != kArgChar || c->text_length <= 0 || c->value.text == nullptr) {
        return nullptr;
    }
    return c->value.text;
}

// The element size and count of a variable cell: doubles 8, ints 4, chars and texts 1 byte;
// an array counts all its elements, a scalar one.
bool raw_extent(int i, std::size_t* size, std::size_t* count, void** data) {
    ArgCell* c = arg_cell(i);
    const ArgShape* s = arg_shape(i);
    if (c == nullptr) return false;
    // The shape's type takes precedence over the cell's own type.
    const int type = s != nullptr ? s->type : c->type;
    *size = type == kArgDouble ? 8 : type == kArgInt ? 4 : 1;
    if (s != nullptr && s->dim1 > 0) {
        *count = static_cast<std::size_t>(s->dim1) * (s->dim2 > 0 ? s->dim2 : 1);
        // A character array is cut to the length of its text.
        if (type == kArgChar && c->text_length > 0 &&
            *count > static_cast<std::size_t>(c->text_length)) {
            *count = static_cast<std::size_t>(c->text_length);
        }
        *data = c->value.text;
    } else {
        *count = 1;
        *data = &c->value;
        // A scalar whose shape type differs from its cell type is refused.
        if (type != c->type) return false;
    }
    return *data != nullptr;
}

// A given count (cell 2) replaces the number of elements when it lies in 1..that number.
int raw_count(std::size_t* count) {
    const ArgCell* c = arg_cell(2);
    if (c == nullptr || c->status != kArgGiven) return 0;
    // A count given as a double reads as -1 and so is refused below.
    const long n = c->type == kArgDouble ? -1 : arg_int(2);
    // 0 keeps every element. With 12 elements, a count of 5 moves 5 elements and a count of 13
    // gives kMsgFileCountBad.
    if (n == 0) return 0;
    if (n < 1 || static_cast<std::size_t>(n) > *count) return kMsgFileCountBad;
    *count = static_cast<std::size_t>(n);
    return 0;
}

// A file the installation keeps is refused as every other write there is, with the reason; the
// procedure gets its usual failure code all the same.
// The message names the file the command acts on (shown), the reason the one refused (name).
bool write_refused(const char* name, int message, const char* shown = nullptr,
                   const char* also = nullptr) {
    const std::string why = platform::write_refusal(file_name(name));
    // An empty reason means the write is allowed.
    if (why.empty()) return false;
    const std::string named = file_name(shown != nullptr ? shown : name);
    if (also != nullptr) {
        msg_box(message, named.c_str(), file_name(also).c_str(), why.c_str());
    } else {
        msg_box(message, named.c_str(), why.c_str());
    }
    return true;
}

void decide(OpenFile& f, bool text) {
    // Only the first use decides; a 't' or 'b' given at open has already fixed the mode.
    if (!f.undecided) return;
    f.undecided = false;
    f.text = text;
}

// A file function that failed says why, naming the file, and the procedure gets its failure
// code all the same: the code alone cannot tell a missing file from one it may not change.
void say_why(int message, const std::string& named, const std::string& reason) {
    msg_box(message, named.c_str(), reason.c_str());
}

// Returns a handle in 1..kFileHandles or kMsgFileOpenFailed. It checks in order: the name, the
// mode, a free entry, the installation, a folder, and only then fopen, so a refused name is never
// opened.
int file_open() {
    const char* name = cell_text(0);
    const char* mode = cell_text(1);
    const std::string path = file_name(name);
    const bool mode_valid = valid_file_mode(mode);
    // The stream itself is always binary: text mode is ours (CR LF read as LF).
    std::string c_mode;
    if (mode_valid) {
        // "r+t" becomes "r+b" and "w" becomes "wb".
        c_mode += mode[0];
        if (std::strchr(mode, '+') != nullptr) c_mode += '+';
        c_mode += 'b';
    }
    // Only a plain "r" counts as reading; "r+" counts as writing.
    const bool writing = mode_valid && c_mode != "rb";
    // This runs before the mode is checked, so an invalid mode is judged as a read here.
    if (refused_as_no_file(path, writing ? NamedFor::writing : NamedFor::reading)) {
        return kMsgFileOpenFailed;
    }
    if (!mode_valid) {
        msg_box(kMsgFileModeRefused, path.c_str(), mode != nullptr ? mode : "");
        return kMsgFileOpenFailed;
    }
    const int not_opened = writing ? kMsgFileNotOpenedForWriting : kMsgFileNotOpenedForReading;
    OpenFile* free_entry = nullptr;
    // The lowest free entry wins, so the smallest free handle is handed out.
    for (OpenFile& f : files) {
        if (f.stream == nullptr) {
            free_entry = &f;
            break;
        }
    }
    if (free_entry == nullptr) {
        say_why(not_opened, path, msg_text(kMsgOpenReasonAllInUse));
        return kMsgFileOpenFailed;
    }
    // Reading a shipped file is the user's; changing one is not.
    if (writing && write_refused(name, kMsgFileNotOpenedForWriting)) return kMsgFileOpenFailed;
    // The system opens a folder for reading, and every read of it then fails.
    if (platform::is_folder(path)) {
        say_why(not_opened, path, msg_text(kMsgReadReasonFolder));
        return kMsgFileOpenFailed;
    }
    std::FILE* stream = std::fopen(path.c_str(), c_mode.c_str());
    if (stream == nullptr) {
        say_why(not_opened, path, std::strerror(errno));
        return kMsgFileOpenFailed;
    }
    *free_entry = OpenFile{};
    free_entry->stream = stream;
    free_entry->text = std::strchr(mode, 't') != nullptr;
    // "r" leaves the mode undecided, "rt" makes it text, and "rb" makes it binary.
    free_entry->undecided = std::strchr(mode, 't') == nullptr && std::strchr(mode, 'b') == nullptr;
    return static_cast<int>(free_entry - files) + 1;
}

// Removes the file as delete_file does, and says why when it cannot: a folder (which the
// system's remove takes away when empty) and a missing file are no file to remove.
int file_remove(const char* name) {
    const std::string path = file_name(name);
    if (refused_as_no_file(path, NamedFor::deleting)) return kMsgFileRemoveFailed;
    if (delete_file_saying_why(path) == 0) return 0;
    show_message_text(kMessageError, error_text_buffer());
    return kMsgFileRemoveFailed;
}

int file_rename(const char* from, const char* to) {
    const std::string old_path = file_name(from);
    const std::string new_path = file_name(to);
    if (refused_as_no_file(old_path, NamedFor::renaming)) return kMsgFileRenameFailed;
    // The new name has its own message, one that names both files.
    if (platform::names_no_file(new_path)) {
        msg_box(kMsgFileNotRenamedToNoFile, old_path.c_str(), new_path.c_str());
        return kMsgFileRenameFailed;
    }
    // Both names must be writable; the second message names the old file first and then the new
    // one.
    if (write_refused(from, kMsgFileNotRenamed) ||
        write_refused(to, kMsgFileNotRenamedTo, from, to)) {
        return kMsgFileRenameFailed;
    }
    if (!platform::name_exists(old_path)) {
        say_why(kMsgFileNotRenamed, old_path, msg_text(kMsgDeleteReasonMissing));
        return kMsgFileRenameFailed;
    }
    // A folder renamed is gone under its old name as one removed is: refused as remove_folder
    // refuses it.
    if (platform::is_folder(old_path)) {
        if (const std::string why = why_folder_kept(old_path); !why.empty()) {
            say_why(kMsgFileNotRenamed, old_path, why);
            return kMsgFileRenameFailed;
        }
    }
    // The system says only that a name is missing, which reads as the file's own.
    const std::string into = std::filesystem::path(new_path).parent_path().generic_string();
    if (!into.empty()) {
        if (const std::string why = why_no_folder(into); !why.empty()) {
            msg_box(kMsgFileNotRenamedTo, old_path.c_str(), new_path.c_str(), why.c_str());
            return kMsgFileRenameFailed;
        }
    }
    // The system's rename replaces a file of the new name without a word, where the one the
    // functions come from refuses: a procedure that renames onto a name in use loses nothing.
    std::error_code failed;
    // A rename onto the very same file still goes ahead. If equivalent fails with an error it
    // answers false, and the rename is refused.
    if (platform::name_exists(new_path) &&
        !std::filesystem::equivalent(old_path, new_path, failed)) {
        msg_box(kMsgFileNotRenamedTo, old_path.c_str(), new_path.c_str(),
                msg_text(kMsgRenameReasonNameTaken));
        return kMsgFileRenameFailed;
    }
    if (std::rename(old_path.c_str(), new_path.c_str()) != 0) {
        say_why(kMsgFileNotRenamed, old_path, std::strerror(errno));
        return kMsgFileRenameFailed;
    }
    return 0;
}

// Returns the length of the line, or -1 with empty text at the end of the file, or
// kMsgFileReadFailed. The capacity includes the terminating NUL: with capacity 5 and the line
// "abcdefg\n", the call stores "abcd", returns 4, and leaves the rest for the next call.
int file_gets() {
    OpenFile* f = open_file(arg_int(0));
    if (f == nullptr) return kMsgFileReadFailed;
    ArgCell* c = arg_cell(1);
    const int capacity = arg_text_capacity(1);
    // A capacity below 2 leaves no room for even one character.
    if (c == nullptr || capacity < 2) return kMsgFileCountBad;
    // An undecided stream reads its lines as text.
    decide(*f, true);
    std::string line;
    int ch = EOF;
    while (line.size() + 1 < static_cast<std::size_t>(capacity)) {
        ch = get_char(*f);
        if (ch == EOF) break;
        line += static_cast<char>(ch);
        if (ch == '\n') break;
    }
    if (line.empty() && ch == EOF) {
        if (std::ferror(f->stream)) return kMsgFileReadFailed;
        c->value.text[0] = '\0';
        return -1;
    }
    // The final LF is dropped, and a CR only when it ends what was read; "ab\r" at the end of the
    // file gives "ab".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // The line fits, since it holds at most capacity - 1 characters.
    std::memcpy(c->value.text, line.c_str(), line.size() + 1);
    return static_cast<int>(line.size());
}

int file_raw(bool write) {
    OpenFile* f = open_file(arg_int(0));
    if (f == nullptr) return write ? kMsgFileWriteShort : kMsgFileReadFailed;
    std::size_t size = 0, count = 0;
    void* data = nullptr;
    if (!raw_extent(1, &size, &count, &data)) return kMsgFileCountBad;
    if (const int r = raw_count(&count); r != 0) return r;
    // Block I/O fixes an undecided file as binary.
    decide(*f, false);
    if (write) {
        const std::size_t n = std::fwrite(data, size, count, f->stream);
        // A short write reports kMsgFileWriteShort, not the part that was written.
        return n < count ? kMsgFileWriteShort : static_cast<int>(n);
    }
    // The pushed character is already past the stream position, so it is dropped rather than read
    // twice.
    f->pushed = kNoChar;
    const std::size_t n = std::fread(data, size, count, f->stream);
    // A short read at the end of the file, with no error, returns the part that was read.
    if (n < count && std::ferror(f->stream)) return kMsgFileReadFailed;
    return static_cast<int>(n);
}

// --- Formatted input -------------------------------------------------------------------------

bool is_field_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Parses one conversion after '%': an optional single flag, '#', a width, a precision (e, f, g
// only), and the conversion letter. It then reads one field from f and stores it into argument
// cell 'cell'. Returns 0 or a message number.
int scan_one(OpenFile& f, const char*& p, int cell) {
    bool alternate = false;
    if (*p == '-' || *p == '+' || *p == ' ') ++p;
    if (*p == '#') {
        alternate = true;
        ++p;
    }
    std::size_t width = 0;
    bool has_width = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        has_width = true;
        width = width * 10 + static_cast<std::size_t>(*p++ - '0');
        // A width such as "%300s" is refused as soon as it passes 256.
        if (width > kFieldLimit) return kMsgScanFormat;
    }
    bool precision = false;
    if (*p == '.') {
        ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return kMsgScanFormat;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
        precision = true;
    }
    const char conversion = *p;
    if (conversion == '\0') return kMsgScanFormat;
    ++p;
    if (precision && std::strchr("efg", conversion) == nullptr) return kMsgScanFormat;
    if (std::strchr("sefgcdox", conversion) == nullptr) return kMsgScanFormat;

    // Leading blanks are skipped for every conversion, %c included.
    int ch = get_char(f);
    while (ch != EOF && is_field_blank(ch)) ch = get_char(f);
    if (ch == EOF) return kMsgScanMismatch;
    unget_char(f, ch);
    std::string field;
    // With a width, exactly that many characters are taken, blanks among them; an end of file
    // before then is a mismatch.
    if (has_width && width > 0) {
        while (field.size() < width) {
            ch = get_char(f);
            if (ch == EOF) return kMsgScanMismatch;
            field += static_cast<char>(ch);
        }
    } else if (conversion == 'c') {
        field += static_cast<char>(get_char(f));
    } else {
        // Without a width, the field ends at the first character below 33, which is put back, or
        // after 256 characters.
        while (field.size() < kFieldLimit) {
            ch = get_char(f);
            if (ch == EOF) break;
            if (ch < 33) {
                unget_char(f, ch);
                break;
            }
            field += static_cast<char>(ch);
        }
    }
    if (field.empty()) return kMsgScanMismatch;

    ArgCell* c = arg_cell(cell);
    const ArgShape* shape = arg_shape(cell);
    if (conversion == 's') {
        const int capacity = arg_text_capacity(cell);
        const bool one_dimensional = shape == nullptr || shape->dim2 == 0;
        // %s needs room for the field plus its NUL, in a text that is not two-dimensional.
        if (capacity <= static_cast<int>(field.size()) || !one_dimensional) return kMsgScanVariable;
        std::memcpy(c->value.text, field.c_str(), field.size() + 1);
        return 0;
    }
    // Blanks at either end are trimmed before a number is read.
    std::size_t begin = 0, end = field.size();
    while (begin < end && static_cast<unsigned char>(field[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(field[end - 1]) <= 32) --end;
    const std::string text = field.substr(begin, end - begin);
    if (text.empty()) return kMsgScanMismatch;
    // Arrays and text variables take only %s.
    if ((shape != nullptr && shape->dim1 > 0) || c->text_length > 0) return kMsgScanVariable;
    const int type = shape != nullptr ? shape->type : c->type;
    const bool real = std::strchr("efg", conversion) != nullptr;
    // e, f and g need a double variable; the other conversions need a variable that is not a
    // double.
    if (real != (type == kArgDouble)) return kMsgScanVariable;
    if (real) {
        char* stop = nullptr;
        const double v = std::strtod(text.c_str(), &stop);
        if (stop == text.c_str() || *stop != '\0') return kMsgScanMismatch;
        c->type = kArgDouble;
        c->value.d = v;
        return 0;
    }
    long v = 0;
    if (conversion == 'c') {
        if (text.size() != 1) return kMsgScanMismatch;
        v = static_cast<unsigned char>(text[0]);
    } else {
        // '#' and 'd' use base 0, where strtol reads a 0x or 0 prefix: "%d" reads "010" as 8, and
        // "%x" reads "ff" as 255.
        const int base = alternate || conversion == 'd' ? 0 : conversion == 'o' ? 8 : 16;
        char* stop = nullptr;
        errno = 0;
        v = std::strtol(text.c_str(), &stop, base);
        if (stop == text.c_str() || *stop != '\0' || errno == ERANGE) return kMsgScanMismatch;
    }
    if (type == kArgChar) {
        // A char variable takes only values 0..255.
        if (v < 0 || v > 255) return kMsgScanVariable;
        c->value = ArgValue{};
        c->value.c = static_cast<char>(v);
        c->type = kArgChar;
        return 0;
    }
    // Values that do not fit 32 bits are refused.
    if (v < INT32_MIN || v > INT32_MAX) return kMsgScanVariable;
    c->type = kArgInt;
    c->value.i = static_cast<std::int32_t>(v);
    return 0;
}

// Returns the number of variables filled, or a message number. The format is either a text cell
// or, given as an int, the text of that message number.
int scan_input() {
    OpenFile* f = open_file(arg_int(0));
    if (f == nullptr) return kMsgScanNoFile;
    decide(*f, true);
    const ArgCell* format_cell = arg_cell(1);
    const char* raw = nullptr;
    if (format_cell != nullptr && format_cell->status == kArgGiven) {
        raw = format_cell->type == kArgChar  ? cell_text(1)
              : format_cell->type == kArgInt ? msg_text(format_cell->value.i)
                                             : nullptr;
    }
    if (raw == nullptr) return kMsgScanFormat;
    // Copied first, because unescape_text changes its text in place.
    std::vector<char> format(raw, raw + std::strlen(raw) + 1);
    unescape_text(format.data());
    int variables = 2;
    while (arg_cell(variables) != nullptr && arg_cell(variables)->status == kArgGiven) ++variables;
    int next = 2;
    int filled = 0;
    for (const char* p = format.data(); *p != '\0';) {
        // "%%" must match a literal '%' in the input.
        if (*p == '%' && p[1] == '%') {
            if (get_char(*f) != '%') return kMsgScanMismatch;
            p += 2;
            continue;
        }
        // Once the variables run out, a '%' and what follows it are matched literally: with "%d
        // %d" and one variable, the input must hold "%d" itself.
        if (*p != '%' || next >= variables) {
            const int ch = get_char(*f);
            if (ch != static_cast<unsigned char>(*p)) {
                // A mismatched character is put back for the next read.
                unget_char(*f, ch);
                return kMsgScanMismatch;
            }
            ++p;
            continue;
        }
        ++p;
        const int r = scan_one(*f, p, next);
        if (r != 0) return r;
        ++next;
        ++filled;
    }
    return filled;
}

}  // namespace

// The mode starts with r, w or a, and then holds at most one '+' and at most one of 'b' or 't'.
// "rb+" passes; "rbt" and "r++" fail.
bool valid_file_mode(const char* mode) {
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return false;
    int plus = 0, b = 0, t = 0;
    for (const char* p = mode + 1; *p != '\0'; ++p) {
        if (*p == '+') {
            ++plus;
        } else if (*p == 'b') {
            ++b;
        } else if (*p == 't') {
            ++t;
        } else {
            return false;
        }
    }
    return plus <= 1 && b <= 1 && t <= 1 && b + t <= 1;
}

// Failures go into the int result; the return value is nonzero only when lens data is being read.
int cmd_file_io() {
    // Nothing read from a lens file or lens text may touch the user's files.
    if (const int r = refuse_while_reading_lens_data(); r != 0) return r;
    int result = 0;
    switch (current_command()) {
        case kCmdFopen:
            result = file_open();
            break;
        case kCmdFclose: {
            const int handle = arg_int(0);
            OpenFile* f = open_file(handle);
            if (f == nullptr) {
                result = kMsgFileCloseFailed;
                break;
            }
            // The entry is freed even when fclose fails.
            const int r = std::fclose(f->stream);
            *f = OpenFile{};
            result = r == 0 ? 0 : kMsgFileCloseFailed;
            break;
        }
        case kCmdFread:
            result = file_raw(false);
            break;
        case kCmdFgets:
            result = file_gets();
            break;
        case kCmdFwrite:
            result = file_raw(true);
            break;
        case kCmdFseek: {
            OpenFile* f = open_file(arg_int(0));
            const int origin = arg_int(2);
            if (f == nullptr || origin < 0 || origin > 2) {
                result = kMsgFileSeekFailed;
                break;
            }
            // Seeking drops the push-back, since it belongs to the old position.
            f->pushed = kNoChar;
            // Origin 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END.
            const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
            result = std::fseek(f->stream, arg_int(1), whence) == 0 ? 0 : kMsgFileSeekFailed;
            break;
        }
        case kCmdFtell: {
            OpenFile* f = open_file(arg_int(0));
            const long at = f != nullptr ? std::ftell(f->stream) : -1;
            result = at < 0 || at > INT32_MAX ? kMsgTellFailed
                                              : static_cast<int>(at) - (f->pushed != kNoChar);
            break;
        }
        case kCmdFremove:
            result = file_remove(cell_text(0));
            break;
        case kCmdFrename:
            result = file_rename(cell_text(0), cell_text(1));
            break;
        default:
            break;
    }
    set_int_result(result);
    return 0;
}

int cmd_scan_input() {
    if (const int r = refuse_while_reading_lens_data(); r != 0) return r;
    set_int_result(scan_input());
    return 0;
}

// Installed as the file text writer. Returns the number of bytes written; an undecided file
// becomes text, and its bytes are written unchanged.
int write_file_text(int handle, const std::string& text) {
    OpenFile* f = open_file(handle);
    if (f == nullptr) return kMsgFileWriteFailed;
    decide(*f, true);
    if (std::fwrite(text.data(), 1, text.size(), f->stream) != text.size()) {
        return kMsgFileWriteFailed;
    }
    return static_cast<int>(text.size());
}

// Frees every handle, whether its close succeeds or not.
void close_all_files() {
    for (OpenFile& f : files) {
        if (f.stream != nullptr) std::fclose(f.stream);
        f = OpenFile{};
    }
}

void install_file_commands() {
    set_handler(kSlotFileIo, cmd_file_io);
    set_handler(kSlotScanInput, cmd_scan_input);
    set_file_text_writer(write_file_text);
}

namespace {
const platform::StateReset file_commands_state_reset{"runtime/file_commands", close_all_files,
                                                     platform::ResetLayer::runtime};
}  // namespace
