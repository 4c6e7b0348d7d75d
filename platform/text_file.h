// Text files. Files from Windows end their lines with CR LF: the reader strips the CR so callers
// see the same lines either way; the program writes '\n' only. Files the program rewrites are
// replaced atomically: the new content goes into a temporary file in the same folder, every write
// is checked, and only a complete file is renamed over the old one. On any failure the old file
// is left exactly as it was and the failure comes back as a status code (platform/status.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The most a file read by the program may hold, and the longest line of a text file. A file
// beyond either is refused whole (kTooLarge, kLineTooLong), and only a plain file is read at
// all (a device, a pipe or a socket is kNotAFile): a lens file, a script, a glass catalogue or a
// settings file is a small part of them, while a link to a device never ends and a huge file
// would be read until memory runs out, and a reader that stopped there would take what it had
// for the whole file. A text file holding a NUL byte is refused whole too (kNulInText): every
// reader past this one holds a line as a C string, which would end at the NUL and drop the rest
// of the line without a word ("RD 37\0.4" read as 37).
inline constexpr std::uint64_t kReadFileByteLimit = 16u * 1024 * 1024;
inline constexpr std::size_t kReadLineLimit = 64u * 1024;

// Opens a file to read under the limits above ('\' in the name accepted): 0 with *file open
// for reading bytes, else kNotFound, kAccessDenied, kBadArgument (a folder), kNotAFile,
// kTooLarge or kFailed, with *file null. A pipe is never waited on.
int open_file_to_read(const std::string& path, std::FILE** file);

// Reads a text file line by line.
class LineReader {
public:
    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens the file as open_file_to_read does; 0 or its status.
    int open(const std::string& path);
    // The next line without its line end ("\n", "\r\n" or a final "\r" before end of file);
    // false at end of file, or when reading failed: error() tells which, status() why (kFailed,
    // kLineTooLong, kNulInText, kTooLarge for a file that grew past the limit, kNoMemory).
    bool next_line(std::string& line);
    bool error() const { return status_ != 0; }
    int status() const { return status_; }
    void close();

private:
    std::FILE* file_ = nullptr;
    std::uint64_t read_ = 0;
    int status_ = 0;
};

// Reads a whole text file into lines (CR stripped); 0 or the status of the failure (lines
// then empty): a file is read whole or not at all.
int read_text_lines(const std::string& path, std::vector<std::string>& lines);
// Reads a whole file as bytes, for readers that decode the text themselves; 0 or the status of
// the failure (bytes then empty).
int read_file_bytes(const std::string& path, std::string& bytes);
// Bytes as lines, each without its line end (CR LF or LF; a last line without one counts);
// kLineTooLong when a line is longer than kReadLineLimit, kNulInText when the text holds a NUL
// byte, kNoMemory: lines then empty.
int split_text_lines(std::string_view text, std::vector<std::string>& lines);

// The lines of a text as its reader sees them on the screen: CR LF, LF and CR alone (a text from
// an older system) each end one line, and a line end at the text's end begins no line after it;
// an empty text is one empty line, where the caret stands. Each line is where it starts and its
// length without its line end. Every place that numbers or splits lines for the user (the edit
// window's "Go to line:", its find, its print and running its selection) reads them here.
struct ShownLine {
    std::size_t start = 0;
    std::size_t length = 0;
};
std::vector<ShownLine> shown_lines(std::string_view text);
// The 0-based line of shown_lines that holds the byte offset (clamped into the text).
int shown_line_of(std::string_view text, std::size_t offset);
// The text with each of its line ends as one line feed.
std::string with_line_feeds(std::string_view text);

// Where the program must not write (the installation's own folder), said by a check the program
// installs: the words saying why a file at path is not written, empty when it may be. Every
// writer asks before it makes anything, so no command finds a way around the check.
using WriteRefusal = std::string (*)(const std::string& path);
void set_write_refusal(WriteRefusal refusal);
std::string write_refusal(const std::string& path);

// Writes a file by way of a temporary file in the same folder. Nothing reaches the target until
// commit() succeeds; destroying an uncommitted writer removes the temporary file. Every file the
// program writes goes through here.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file next to the target; 0 or a status (kAccessDenied for a
    // read-only folder or a file the user may not write, kNotFound when the folder does not
    // exist, kBadArgument for a folder, kAccessDenied with the installed refusal's words for a
    // path the program must not write). A symbolic link is followed to the file it names, which
    // is then written the same way: the link stays a link.
    int open(const std::string& path);
    // What open() checks before it makes the temporary file: 0 or open()'s status.
    int check(const std::string& path);
    // Appends bytes; a failed write is remembered and reported again by commit().
    int write(const void* data, std::size_t size);
    int write(std::string_view text) { return write(text.data(), text.size()); }
    // Flushes, syncs and renames the temporary file over the target (keeping the old file's
    // permissions); 0, kWriteFailed or kRenameFailed. The temporary file is gone afterwards.
    int commit();
    // Drops the temporary file; the target is untouched.
    void discard();
    // The temporary file, for a renderer that writes it by name (open() made it, empty); its
    // output reaches the target only through commit().
    const std::string& temporary_path() const { return temp_; }
    // The file written in the end: the target, or the file its symbolic link names.
    const std::string& target() const { return target_; }
    // The system's words for the first failure ("Permission denied", "No space left on
    // device"); empty while nothing failed.
    const std::string& reason() const { return reason_; }

private:
    int fail(int status, int error_number);

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temp_;
    std::string reason_;
    int status_ = 0;
};

// A write past the process's file-size limit (ulimit -f) would otherwise end the program by
// SIGXFSZ, with the lens unsaved and the temporary file left behind; with the signal ignored
// the write fails with EFBIG and goes through the writer's failure path like a full disk.
// Called once at start, before any file is written; child processes get the default again.
void ignore_file_size_signal();

// Replaces a file's content atomically; 0 or the status of the first failure, whose system
// words go to reason when given.
int write_file_atomically(const std::string& path, std::string_view content,
                          std::string* reason = nullptr);
// As write_file_atomically, but a file that holds the content already is left as it is (no
// temporary file, flush and rename) when a write of it would not be refused: for a file that
// is written again at every exit, mostly unchanged.
int write_file_if_changed(const std::string& path, std::string_view content,
                          std::string* reason = nullptr);

}  // namespace platform
