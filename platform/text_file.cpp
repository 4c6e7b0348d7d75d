#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/paths.h"
#include "platform/status.h"

namespace platform {

int open_file_to_read(const std::string& path, std::FILE** file) {
    *file = nullptr;
    // Not blocking: opening a pipe for reading would otherwise wait for a writer that may never
    // come. Whatever is not a plain file is refused before a byte of it is read.
    const int fd = ::open(to_native_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return status_from_errno(errno);
    struct stat info;
    int status = kOk;
    if (::fstat(fd, &info) != 0) {
        status = status_from_errno(errno);
    } else if (S_ISDIR(info.st_mode)) {
        status = kBadArgument;
    } else if (!S_ISREG(info.st_mode)) {
        status = kNotAFile;
    } else if (static_cast<std::uint64_t>(info.st_size) > kReadFileByteLimit) {
        status = kTooLarge;
    } else {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) status = kFailed;
    }
    if (status == kOk) {
        *file = ::fdopen(fd, "rb");
        if (*file != nullptr) return kOk;
        status = status_from_errno(errno);
    }
    ::close(fd);
    return status;
}

LineReader::~LineReader() {
    close();
}

int LineReader::open(const std::string& path) {
    close();
    status_ = kOk;
    read_ = 0;
    return open_file_to_read(path, &file_);
}

bool LineReader::next_line(std::string& line) {
    line.clear();
    if (file_ == nullptr || status_ != kOk) return false;
    try {
        bool any = false;
        for (int c = std::getc(file_); c != EOF; c = std::getc(file_)) {
            any = true;
            // A file that grows while it is read is held to the limit its size was checked by.
            if (++read_ > kReadFileByteLimit) {
                status_ = kTooLarge;
                return false;
            }
            if (c == '\n') break;
            if (c == '\0') {
                status_ = kNulInText;
                line.clear();
                return false;
            }
            // One character more than the limit may be the CR of a CR LF end.
            if (line.size() > kReadLineLimit) {
                status_ = kLineTooLong;
                return false;
            }
            line.push_back(static_cast<char>(c));
        }
        if (std::ferror(file_) != 0) {
            status_ = kFailed;
            return false;
        }
        if (!any) return false;
    } catch (const std::bad_alloc&) {
        status_ = kNoMemory;
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kReadLineLimit) {
        status_ = kLineTooLong;
        line.clear();
        return false;
    }
    return true;
}

void LineReader::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

int split_text_lines(std::string_view text, std::vector<std::string>& lines) {
    lines.clear();
    if (text.find('\0') != std::string_view::npos) return kNulInText;
    try {
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            std::size_t length = end - at;
            if (length > 0 && text[at + length - 1] == '\r') --length;
            if (length > kReadLineLimit) {
                lines.clear();
                return kLineTooLong;
            }
            lines.emplace_back(text.substr(at, length));
            at = end + 1;
        }
    } catch (const std::bad_alloc&) {
        std::vector<std::string>().swap(lines);
        return kNoMemory;
    }
    return kOk;
}

namespace {

// The length of the line end at the offset: 2 for CR LF, 1 for LF or CR alone, 0 for none.
std::size_t line_end_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\n') return 1;
    if (text[at] != '\r') return 0;
    return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

}  // namespace

std::vector<ShownLine> shown_lines(std::string_view text) {
    std::vector<ShownLine> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = line_end_at(text, at);
        if (end == 0) {
            ++at;
            continue;
        }
        lines.push_back({start, at - start});
        at += end;
        start = at;
    }
    if (start < text.size() || lines.empty()) lines.push_back({start, text.size() - start});
    return lines;
}

int shown_line_of(std::string_view text, std::size_t offset) {
    const std::vector<ShownLine> lines = shown_lines(text);
    int line = 0;
    for (std::size_t i = 1; i < lines.size() && lines[i].start <= offset; ++i) {
        line = static_cast<int>(i);
    }
    return line;
}

std::string with_line_feeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t end = line_end_at(text, at); end != 0) {
            out += '\n';
            at += end;
        } else {
            out += text[at++];
        }
    }
    return out;
}

int read_text_lines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::string bytes;
    if (const int status = read_file_bytes(path, bytes); status != kOk) return status;
    return split_text_lines(bytes, lines);
}

int read_file_bytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::FILE* file = nullptr;
    if (const int status = open_file_to_read(path, &file); status != kOk) return status;
    int status = kOk;
    try {
        char buffer[65536];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            // A file that grows while it is read is held to the limit its size was checked by.
            if (bytes.size() + got > kReadFileByteLimit) {
                status = kTooLarge;
                break;
            }
            bytes.append(buffer, got);
        }
        if (status == kOk && std::ferror(file) != 0) status = kFailed;
    } catch (const std::bad_alloc&) {
        status = kNoMemory;
    }
    std::fclose(file);
    if (status != kOk) std::string().swap(bytes);
    return status;
}

namespace {

WriteRefusal& installed_write_refusal() {
    static WriteRefusal refusal = nullptr;
    return refusal;
}

}  // namespace

void set_write_refusal(WriteRefusal refusal) {
    installed_write_refusal() = refusal;
}

std::string write_refusal(const std::string& path) {
    return installed_write_refusal() != nullptr ? installed_write_refusal()(path) : std::string();
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

namespace {

// Follows a chain of symbolic links to the name of the file they lead to (which need not exist
// yet); 0 or the errno of the failure.
int follow_links(std::string& path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        std::string link(256, '\0');
        for (;;) {
            const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
            if (length < 0) return errno;
            if (static_cast<std::size_t>(length) < link.size()) {
                link.resize(static_cast<std::size_t>(length));
                break;
            }
            link.resize(link.size() * 2);
        }
        const std::size_t slash = path.rfind('/');
        path = link.front() == '/' || slash == std::string::npos ? link
                                                                 : path.substr(0, slash + 1) + link;
    }
    return ELOOP;
}

}  // namespace

int AtomicFileWriter::fail(int status, int error_number) {
    if (status_ == kOk) {
        status_ = status;
        reason_ = error_number != 0 ? std::strerror(error_number) : status_text(status);
    }
    return status_;
}

int AtomicFileWriter::check(const std::string& path) {
    discard();
    status_ = kOk;
    reason_.clear();
    target_ = to_native_path(path);
    if (target_.empty() || target_.back() == '/') return fail(kBadArgument, EISDIR);
    if (std::string why = write_refusal(target_); !why.empty()) {
        status_ = kAccessDenied;
        reason_ = std::move(why);
        return status_;
    }
    // A name that is a symbolic link stands for the file it names: that file gets the new
    // content and the link stays.
    if (const int error = follow_links(target_); error != 0) {
        return fail(status_from_errno(error), error);
    }
    struct stat info;
    if (::stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return fail(kBadArgument, EISDIR);
        // The rename would replace a device or a pipe by a plain file.
        if (!S_ISREG(info.st_mode)) return fail(kBadArgument, EINVAL);
        // The rename needs only the folder's permission: a file the user may not write is
        // refused here, as writing it in place would be.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            const int error = errno;
            return fail(status_from_errno(error), error);
        }
    }
    return kOk;
}

int AtomicFileWriter::open(const std::string& path) {
    if (const int status = check(path); status != kOk) return status;
    const std::size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    // The temporary name must stay a legal name even for a target near the length limit.
    const std::string base =
        (slash == std::string::npos ? target_ : target_.substr(slash + 1)).substr(0, 200);
    std::string pattern =
        (slash == std::string::npos ? std::string() : folder) + "." + base + ".tmpXXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return fail(status_from_errno(error), error);
    }
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        return fail(status_from_errno(error), error);
    }
    temp_ = pattern;
    return kOk;
}

int AtomicFileWriter::write(const void* data, std::size_t size) {
    if (file_ == nullptr) return status_ != kOk ? status_ : kBadArgument;
    if (status_ != kOk) return status_;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) fail(kWriteFailed, errno);
    return status_;
}

namespace {

// The mode a newly created file gets: 0666 less the process's umask. The umask is read from
// /proc rather than set and reset, which would race with files made by other threads.
mode_t new_file_mode() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

void sync_folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

int AtomicFileWriter::commit() {
    if (file_ == nullptr) return status_ != kOk ? status_ : kBadArgument;
    if (status_ == kOk) {
        const int fd = fileno(file_);
        struct stat old_info;
        const mode_t mode =
            ::stat(target_.c_str(), &old_info) == 0 ? (old_info.st_mode & 07777) : new_file_mode();
        errno = 0;
        if (std::fflush(file_) != 0 || std::ferror(file_) || ::fsync(fd) != 0) {
            fail(kWriteFailed, errno);
        } else {
            ::fchmod(fd, mode);
        }
    }
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    const int close_error = errno;
    file_ = nullptr;
    if (status_ == kOk && !closed) fail(kWriteFailed, close_error);
    if (status_ == kOk && std::rename(temp_.c_str(), target_.c_str()) != 0) {
        fail(kRenameFailed, errno);
    }
    if (status_ != kOk) {
        ::unlink(temp_.c_str());
    } else {
        sync_folder_of(target_);
    }
    temp_.clear();
    return status_;
}

void AtomicFileWriter::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void ignore_file_size_signal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

int write_file_atomically(const std::string& path, std::string_view content, std::string* reason) {
    AtomicFileWriter writer;
    int status = writer.open(path);
    if (status == kOk) {
        writer.write(content);
        status = writer.commit();
    }
    if (reason != nullptr) *reason = writer.reason();
    return status;
}

int write_file_if_changed(const std::string& path, std::string_view content, std::string* reason) {
    std::string held;
    if (read_file_bytes(path, held) != kOk || held != content) {
        return write_file_atomically(path, content, reason);
    }
    AtomicFileWriter writer;
    int status = writer.check(path);
    if (status == kOk) {
        // The temporary file would be made in the target's folder.
        const std::size_t slash = writer.target().rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : writer.target().substr(0, slash + 1);
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            return write_file_atomically(path, content, reason);
        }
    }
    if (reason != nullptr) *reason = writer.reason();
    return status;
}

}  // namespace platform
