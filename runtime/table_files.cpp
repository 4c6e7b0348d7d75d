/*
 * Locates and reads the installation's binary tables. read_root_folders takes the public root and
 * the private data folder from the environment and checks whether private copies of some tables
 * are older than their public ones; amo_path builds table paths from those two folders. An AmoFile
 * reads one table: open_path checks an eight-byte head, the read methods return 0 after any
 * failure while remembering the first error, and close reports that error once through the
 * installed reporter. The amo_* functions share one AmoFile, and table errors land in one
 * last-error slot.
 */
#include "runtime/table_files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "numeric/memory.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// The installation's folders the tables are read from, the table file being read, whether the
// private tables are stale, the last table error and the reporter installed at start.
struct TableFilesState {
    // Called by report_table_error; while it is null, errors are recorded but not shown.
    TableErrorReporter error_reporter = nullptr;
    TableError last_error;
    std::string root_dir;
    std::string data_dir;
    // Holds kStalePrivateTables when a private table is older than its public counterpart;
    // read_root_folders resets it.
    int stale_word = 0;
    AmoFile current_file;
};

TableFilesState g_tables;

// A shipped table may carry its name in another case than asked for.
std::string existing_path(const std::string& path) {
    // A lookup that finds nothing gives back the path as asked, so opens and time reads then fail
    // on it.
    std::string real = platform::find_path_ignoring_case(path);
    return real.empty() ? path : real;
}

// True only when the platform call returned 0.
bool modification_time(const std::string& path, std::int64_t& seconds) {
    return platform::modification_time(existing_path(path), seconds) == 0;
}

}  // namespace

void set_table_error_reporter(TableErrorReporter reporter) {
    g_tables.error_reporter = reporter;
}

// Stores the error as not yet shown; shown becomes true only when a reporter was called.
void record_table_error(int code, const std::string& argument) {
    g_tables.last_error.code = code;
    g_tables.last_error.argument = argument;
    g_tables.last_error.shown = false;
}

void report_table_error(int code, const std::string& argument) {
    record_table_error(code, argument);
    // Without a reporter, the error stays recorded with shown false.
    if (g_tables.error_reporter == nullptr) return;
    g_tables.last_error.shown = true;
    g_tables.error_reporter(code, argument.c_str());
}

const TableError& last_table_error() {
    return g_tables.last_error;
}
void clear_last_table_error() {
    g_tables.last_error = TableError{};
}

namespace {

// The private tables whose age against the public ones says whether the private tree is used.
struct AgedTable {
    const char* name;
    const char* alternate;
};
// Each private table with the public table it is dated against; rtdefs.amo has only its namesake.
const AgedTable kAgedTables[] = {
    {"usmsgs.amo", "rtmsgs.amo"}, {"ulists.amo", "alists.amo"}, {"rtdefs.amo", nullptr}};

// The public table a private one is compared with: its namesake, else the alternate.
bool public_counterpart_time(const AgedTable& t, std::int64_t& seconds) {
    // The namesake wins when it exists; the alternate is dated only when the namesake's time can't
    // be read.
    return modification_time(amo_path(true, t.name), seconds) ||
           (t.alternate != nullptr && modification_time(amo_path(true, t.alternate), seconds));
}

}  // namespace

// Both TVROOT and TVDATA must be set, or -168 is returned with the folders and stale word left as
// they were. Each value is cut to kFolderLimit characters, then the stale word is rebuilt from the
// aged tables.
int read_root_folders() {
    const std::optional<std::string> root = platform::environment_get("TVROOT");
    const std::optional<std::string> data = platform::environment_get("TVDATA");
    if (!root || !data) return -168;
    g_tables.root_dir = root->substr(0, kFolderLimit);
    g_tables.data_dir = data->substr(0, kFolderLimit);
    g_tables.stale_word = 0;
    for (const AgedTable& t : kAgedTables) check_private_copy_age(t.name, t.alternate);
    return 0;
}

const std::string& root_folder() {
    return g_tables.root_dir;
}
const std::string& data_folder() {
    return g_tables.data_dir;
}
int tables_stale() {
    return g_tables.stale_word;
}
void set_tables_stale(int value) {
    g_tables.stale_word = value;
}

void check_private_copy_age(const char* name, const char* alternate) {
    std::int64_t private_time = 0, public_time = 0;
    if (!modification_time(amo_path(false, name), private_time)) return;
    // A missing private table or an unreadable public time leaves the word alone, and equal times
    // count as current. The word is assigned, not ORed.
    if (public_counterpart_time({name, alternate}, public_time) && private_time < public_time)
        g_tables.stale_word = kStalePrivateTables;
}

// Every name sets the flag, but only the aged tables also get their private file's time changed.
void mark_private_table_stale(const char* name) {
    g_tables.stale_word |= kStalePrivateTables;
    // Said by its age, as the start reads it: a table the failed compile left behind is the
    // last good one, kept for the user, but not the one the sources now say.
    for (const AgedTable& t : kAgedTables) {
        if (std::strcmp(t.name, name) != 0) continue;
        std::int64_t private_time = 0, public_time = 0;
        if (!modification_time(amo_path(false, name), private_time) ||
            !public_counterpart_time(t, public_time) || private_time < public_time) {
            return;
        }
        // One second before the public time makes the next check_private_copy_age see the table as
        // stale: with public 1000, a private 1200 becomes 999.
        platform::set_modification_time(existing_path(amo_path(false, name)), public_time - 1);
    }
}

// True only when both times are read and the table, public or private, is older than the public
// base_name.
bool table_older_than_public(bool is_public, const char* name, const char* base_name) {
    std::int64_t table_time = 0, base_time = 0;
    return modification_time(amo_path(is_public, name), table_time) &&
           modification_time(amo_path(true, base_name), base_time) && table_time < base_time;
}

std::string amo_path(bool is_public, const char* name) {
    std::string path = is_public ? g_tables.root_dir : g_tables.data_dir;
    while (!path.empty() && path.back() == '/') path.pop_back();
    path += "/bin/amo/";
    path += kTablePrefix;
    path += name;
    return path;
}

std::string temp_folder_path() {
    std::string path = platform::private_temp_folder();
    // Always ends in one slash; an empty private folder yields "/".
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

int AmoFile::open(bool is_public, const char* name, const char* magic, bool report) {
    return open_path(amo_path(is_public, name), magic, report);
}

// Opens path, in whatever case it exists, and checks its 8-byte head against magic. It returns -7
// when the file can't be opened, -8 when the file is shorter than the head, -6 on a mismatch, and
// 0 with the file positioned right after the head. Reports go out only when report is set, and
// path_ keeps the path as asked for later reports.
int AmoFile::open_path(const std::string& path, const char* magic, bool report) {
    // Closes any table still open and drops the last one's error state.
    discard();
    path_ = path;
    pending_ = 0;
    reported_ = false;
    file_ = std::fopen(existing_path(path).c_str(), "rb");
    if (file_ == nullptr) {
        if (report) report_table_error(-7, path_);
        return -7;
    }
    char head[8];
    if (std::fread(head, 1, sizeof head, file_) != sizeof head) {
        discard();
        if (report) report_table_error(-8, path_);
        return -8;
    }
    // Compared as texts, up to the magic's terminator.
    if (std::strncmp(head, magic, sizeof head) != 0) {
        discard();
        if (report) report_table_error(-6, path_);
        return -6;
    }
    return 0;
}

// Closes the file without touching the remembered error, so close can still report it.
void AmoFile::discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

// The caller's error wins over one remembered from reads. Any error is reported once unless
// already reported, and -1 is returned rather than the code. Both fields are cleared, so a second
// close returns 0.
int AmoFile::close(int error) {
    discard();
    const bool reported = reported_;
    if (error == 0) error = pending_;
    pending_ = 0;
    reported_ = false;
    if (error == 0) return 0;
    if (!reported) report_table_error(error, path_);
    return -1;
}

void AmoFile::fail_short() {
    discard();
    // Only the first error is kept.
    if (pending_ == 0) pending_ = -8;
}

// After a short read file_ is null, so each later read fails at once with -8 and the typed readers
// give 0; a caller can read a whole record and learn of the failure only at close.
int AmoFile::read_bytes(void* buffer, std::size_t n) {
    if (file_ == nullptr) {
        if (pending_ == 0) pending_ = -8;
        return -8;
    }
    if (std::fread(buffer, 1, n, file_) != n) {
        fail_short();
        return -8;
    }
    return 0;
}

unsigned AmoFile::read_byte() {
    std::uint8_t b[1];
    return read_bytes(b, 1) == 0 ? b[0] : 0;
}

unsigned AmoFile::read_be16() {
    std::uint8_t b[2];
    // Big-endian: the bytes 0x12 0x34 give 0x1234, while read_le16 gives 0x3412 from the same
    // bytes.
    return read_bytes(b, 2) == 0 ? (unsigned{b[0]} << 8) | b[1] : 0;
}

unsigned AmoFile::read_le16() {
    std::uint8_t b[2];
    return read_bytes(b, 2) == 0 ? (unsigned{b[1]} << 8) | b[0] : 0;
}

unsigned AmoFile::read_be24() {
    std::uint8_t b[3];
    return read_bytes(b, 3) == 0 ? (unsigned{b[0]} << 16) | (unsigned{b[1]} << 8) | b[2] : 0;
}

std::uint32_t AmoFile::read_le32() {
    std::uint8_t b[4];
    if (read_bytes(b, 4) != 0) return 0;
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
}

std::uint8_t* AmoFile::read_block(std::size_t n) {
    // One extra zero byte behind every block, so a damaged text can never run off its end.
    auto* block = static_cast<std::uint8_t*>(mem_alloc(n + 1));
    // A failed allocation is reported as -10 at once and gives null; a returned block is the
    // caller's to release.
    if (block == nullptr) {
        report_table_error(-10, path_);
        return nullptr;
    }
    if (read_bytes(block, n) != 0) {
        mem_free(block);
        report_table_error(-8, path_);
        reported_ = true;  // close() still fails, without a second report
        return nullptr;
    }
    return block;
}

int AmoFile::seek(long position) {
    // Returns -1 when no file is open or the position is negative, leaving the remembered error
    // untouched.
    if (file_ == nullptr || position < 0) return -1;
    return std::fseek(file_, position, SEEK_SET) == 0 ? 0 : -1;
}

// Measures by seeking to the end and back, so the read position is kept; returns -1 when no file
// is open.
long AmoFile::size() {
    if (file_ == nullptr) return -1;
    const long here = std::ftell(file_);
    if (std::fseek(file_, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return end;
}

// All the amo_* functions share this one AmoFile, so opening another table closes the one being
// read.
int open_amo_file(bool is_public, const char* name, const char* magic) {
    return g_tables.current_file.open(is_public, name, magic);
}

int close_amo_file(int error) {
    return g_tables.current_file.close(error);
}
unsigned amo_read_byte() {
    return g_tables.current_file.read_byte();
}
unsigned amo_read_be16() {
    return g_tables.current_file.read_be16();
}
unsigned amo_read_le16() {
    return g_tables.current_file.read_le16();
}
std::uint32_t amo_read_le32() {
    return g_tables.current_file.read_le32();
}
int amo_read_bytes(void* buffer, std::size_t n) {
    return g_tables.current_file.read_bytes(buffer, n);
}
std::uint8_t* amo_read_block(std::size_t n) {
    return g_tables.current_file.read_block(n);
}
AmoFile& current_amo_file() {
    return g_tables.current_file;
}

// The cast to unsigned char keeps bytes above 127 valid for tolower; the text changes in place up
// to its terminator.
void lowercase_string(char* text) {
    for (; *text != '\0'; ++text) {
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    }
}

void uppercase_string(char* text) {
    for (; *text != '\0'; ++text) {
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
    }
}
