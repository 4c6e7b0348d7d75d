/*
 * Records the current graphics window's display list into movie files and plays them back into the
 * window. A file holds a little-endian 32-bit frame count, then for each frame a 32-bit byte
 * length and that many bytes of 16-bit little-endian words ending in a 0 word. Recording either
 * spans open, frame and close commands, or runs a given command once per frame. In the first form
 * the open file lives in g_animation with kFlagAnimationRecording set, and the count is patched in
 * at close. Playback indexes and validates every frame first, then copies frames into the window's
 * list while drawing off screen.
 */
#include "graphics/animation_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/graphics_offscreen.h"
#include "graphics/graphics_replay.h"
#include "graphics/graphics_window.h"
#include "platform/state_reset.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/child_run.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/folder_lists.h"
#include "runtime/lens_data_guard.h"
#include "runtime/messages.h"
#include "runtime/script_commands.h"
#include "runtime/state_flags.h"
#include "tables/table_names.h"

namespace {

// The animation file being recorded, its frames so far and its path.
struct AnimationFilesState {
    // Non-null only while a recording is open; the recording flag is set and cleared along with
    // it.
    std::FILE* file = nullptr;
    // Frames written so far; this is the count patched into the header at close.
    int frames = 0;
    std::string path;
};

AnimationFilesState g_animation;

// Deleter that lets unique_ptr close a FILE whichever way playback returns.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes little-endian whatever the host's byte order: 0x01020304 becomes bytes 04 03 02 01.
bool write_int32(std::FILE* f, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                static_cast<unsigned char>(u >> 16),
                                static_cast<unsigned char>(u >> 24)};
    return std::fwrite(b, 1, 4, f) == 4;
}

// Inverse of write_int32; false on a short read, leaving *v untouched.
bool read_int32(std::FILE* f, std::int32_t* v) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    *v = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    return true;
}

// Appends the current window's display list as one frame.
bool write_frame(std::FILE* f) {
    graphwin_refresh(0);  // a polyline still being collected belongs to the frame
    std::vector<std::uint16_t> words = display_list_words();
    // The trailing 0 word ends the frame, as display_list_words_valid requires, so a list of 5
    // words is stored as 6 words with length 12.
    words.push_back(0);
    std::vector<unsigned char> bytes;
    bytes.reserve(words.size() * 2);
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<unsigned char>(w));
        bytes.push_back(static_cast<unsigned char>(w >> 8));
    }
    return write_int32(f, static_cast<std::int32_t>(bytes.size())) &&
           std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// Writes the count at the start and closes; false when either fails.
bool close_with_count(std::FILE* f, int count) {
    // The count is written over the placeholder at offset 0, and the file is closed even when that
    // write or the flush fails.
    bool ok = std::fseek(f, 0, SEEK_SET) == 0 && write_int32(f, count);
    ok = std::fflush(f) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

// Closes without writing the count, so the header keeps the 0 written at open and the file plays
// as empty.
void drop_recording() {
    if (g_animation.file != nullptr) std::fclose(g_animation.file);
    g_animation.file = nullptr;
    clear_state_flag(kFlagAnimationRecording);
}

// Sets the error message with the path and returns its code.
int failed(int code, const std::string& path) {
    return set_error_msg(code, path.c_str());
}

// A recording is written into the data folder only (its movie folder made when it is not there
// yet): a movie there that cannot be written is refused with the system's reason, and the
// installation's folder is never written into in its place. Null, with the refusal set as the
// error text in *failure, when the file cannot be made.
std::FILE* create_movie(const std::string& name, std::string* path, int* failure) {
    const std::vector<std::string> paths = data_file_paths(kDataFileAnimation, 1, name.c_str());
    *path = paths.empty() ? name : paths.front();
    // Asked before the movie's folder is made: nothing is made in the installation's folder.
    if (const std::string why = platform::write_refusal(*path); !why.empty()) {
        *failure = set_error_msg(kMsgCadFileCannotMake, path->c_str(), why.c_str());
        return nullptr;
    }
    // Only the movie folder is made: a folder the name gives is one there is, as for every
    // other file a command line names.
    const std::vector<std::string> plain = data_file_paths(kDataFileAnimation, 1, "movie");
    // The movie folder is the folder of the default path for the name movie. The file's folder is
    // created only when it is that one, and never for a path directly under the root.
    const std::size_t slash = path->find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path->substr(0, slash);
    const bool movie_folder =
        !plain.empty() && plain.front().substr(0, plain.front().find_last_of('/')) == folder;
    if (movie_folder && slash > 0) {
        std::error_code failed;
        std::filesystem::create_directories(path->substr(0, slash), failed);
        if (failed) {
            *failure =
                set_error_msg(kMsgCadFileCannotMake, path->c_str(), failed.message().c_str());
            return nullptr;
        }
    }
    errno = 0;
    // w+b truncates any earlier file of that name.
    std::FILE* f = std::fopen(path->c_str(), "w+b");
    if (f == nullptr) {
        *failure = set_error_msg(kMsgCadFileCannotMake, path->c_str(),
                                 std::strerror(errno != 0 ? errno : EIO));
    }
    return f;
}

// The text of argument 0, or empty when that cell is missing, is not text or is empty.
std::string name_argument() {
    const ArgCell* c = arg_cell(0);
    if (c == nullptr || c->type != kArgChar || c->text_length <= 0 || c->value.text == nullptr) {
        return {};
    }
    return c->value.text;
}

// Closes any open recording with its count first, then writes a placeholder count of 0. The file
// stays open in g_animation until close, and the flag marks the recording.
int start_recording() {
    finish_animation_recording();
    const std::string name = name_argument();
    std::string path;
    if (const int refused = refuse_name_of_no_file(name, NamedFor::writing); refused != 0)
        return refused;
    int refused = 0;
    std::FILE* f = create_movie(name, &path, &refused);
    if (f == nullptr) return refused;
    if (!write_int32(f, 0)) {
        std::fclose(f);
        return failed(kMsgFileCannotWrite, path);
    }
    g_animation.file = f;
    g_animation.frames = 0;
    g_animation.path = path;
    set_state_flag(kFlagAnimationRecording);
    return 0;
}

// A failed write drops the recording, whose file then keeps count 0; frames counts only frames
// that were fully written.
int add_frame() {
    if (g_animation.file == nullptr) return set_error_msg(kMsgNoAnimationRecording);
    if (!write_frame(g_animation.file)) {
        drop_recording();
        return failed(kMsgFileCannotWrite, g_animation.path);
    }
    ++g_animation.frames;
    return 0;
}

// The state is cleared before the close, so even a failed close leaves no recording open.
int finish_recording() {
    if (g_animation.file == nullptr) return set_error_msg(kMsgNoAnimationRecording);
    std::FILE* f = g_animation.file;
    g_animation.file = nullptr;
    clear_state_flag(kFlagAnimationRecording);
    if (!close_with_count(f, g_animation.frames))
        return failed(kMsgFileCannotWrite, g_animation.path);
    return 0;
}

// Runs the text of argument 1 n times (argument 2, with negatives taken as 0), appending the frame
// number and n; cmd with n of 3 runs "cmd 1 3", "cmd 2 3" and "cmd 3 3". After each run the window
// is written as a frame. The header first holds n, and the command's failure code is returned
// after the file is closed.
int record_by_command() {
    finish_animation_recording();
    const std::string name = name_argument();
    const ArgCell* text_cell = arg_cell(1);
    const std::string command = text_cell != nullptr && text_cell->type == kArgChar &&
                                        text_cell->text_length > 0 &&
                                        text_cell->value.text != nullptr
                                    ? text_cell->value.text
                                    : "";
    const int n = std::max(0, static_cast<int>(arg_int(2)));
    std::string path;
    if (const int refused = refuse_name_of_no_file(name, NamedFor::writing); refused != 0)
        return refused;
    int refused = 0;
    std::FILE* f = create_movie(name, &path, &refused);
    if (f == nullptr) return refused;
    if (!write_int32(f, n)) {
        std::fclose(f);
        return failed(kMsgFileCannotWrite, path);
    }
    int frames = 0;
    int result = 0;
    for (int i = 1; i <= n; ++i) {
        // Shows progress as frame/total.
        msgbox_printf("%d/%d", i, n);
        const std::string line = command + " " + std::to_string(i) + " " + std::to_string(n);
        result = run_command_string(line.c_str(), 0);
        if (result != 0) break;
        if (!write_frame(f)) {
            std::fclose(f);
            return failed(kMsgFileCannotWrite, path);
        }
        ++frames;
    }
    // A run stopped early leaves the count of the frames it wrote, so the file still plays.
    if (!close_with_count(f, frames)) return failed(kMsgFileCannotWrite, path);
    return result;
}

// Where each frame's words start and their byte lengths, plus the largest length, which sizes the
// window's list before playback.
struct FrameIndex {
    std::vector<long> positions;  // of each frame's words
    std::vector<int> lengths;     // bytes
    int largest = 0;
};

// Reads length bytes at position as little-endian words and checks them as a display list; the
// caller has already made sure the length is even.
bool read_frame_words(std::FILE* f, long position, int length, std::vector<std::uint16_t>* out) {
    if (std::fseek(f, position, SEEK_SET) != 0) return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
    out->resize(bytes.size() / 2);
    for (std::size_t i = 0; i < out->size(); ++i) {
        (*out)[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return display_list_words_valid(out->data(), static_cast<int>(out->size()));
}

// Reads the count and every frame's length, and checks every frame before any is shown: a
// damaged file shows nothing and leaves the window's list as it was.
bool index_frames(std::FILE* f, FrameIndex* index) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
    std::int32_t count = 0;
    if (!read_int32(f, &count)) return false;
    // A negative count plays nothing, and a count past kAnimationFrameLimit reads only that many
    // frames; bytes after the last counted frame are ignored.
    count = std::clamp(count, 0, kAnimationFrameLimit);
    std::vector<std::uint16_t> words;
    long position = 4;
    for (int i = 0; i < count; ++i) {
        std::int32_t length = 0;
        if (std::fseek(f, position, SEEK_SET) != 0 || !read_int32(f, &length)) return false;
        position += 4;
        // A length must be even, hold at least the 0 word and fit in what is left of the file, so
        // a truncated file is refused before it is read.
        if (length < 2 || length % 2 != 0 || length > size - position) return false;
        if (!read_frame_words(f, position, length, &words)) return false;
        index->positions.push_back(position);
        index->lengths.push_back(length);
        index->largest = std::max(index->largest, length);
        position += length;
    }
    return true;
}

// Copies the frame into the current window's list, cut to its capacity, sets write to the last
// copied index and mark to -1, then redraws off screen.
void show_frame(const std::vector<std::uint16_t>& words) {
    GraphicsWindow* g = graphics_current_record();
    if (g == nullptr || !g->has_list()) return;
    const int n = std::min(static_cast<int>(words.size()), g->capacity());
    std::copy(words.begin(), words.begin() + n, g->words.begin());
    g->write = n - 1;
    g->mark = -1;
    graphwin_offscreen(0);
}

// Off-screen drawing for as long as a playback runs, whichever way it ends.
struct OffscreenPlayback {
    OffscreenPlayback() { graphwin_offscreen(1); }
    ~OffscreenPlayback() { graphwin_offscreen(-1); }
    OffscreenPlayback(const OffscreenPlayback&) = delete;
    OffscreenPlayback& operator=(const OffscreenPlayback&) = delete;
};

// The frame numbers one pass shows.
std::vector<int> pass_order(int frames, int direction, bool last_pass) {
    std::vector<int> order;
    // Direction > 0 runs 1..frames, < 0 runs frames..1, and 0 goes there and back. With 4 frames a
    // middle pass is 1 2 3 4 3 2, because the next pass starts on 1, and the last pass ends 3 2 1;
    // a single frame gives just 1.
    if (direction > 0) {
        for (int i = 1; i <= frames; ++i) order.push_back(i);
    } else if (direction < 0) {
        for (int i = frames; i >= 1; --i) order.push_back(i);
    } else {
        for (int i = 1; i <= frames; ++i) order.push_back(i);
        for (int i = frames - 1; i >= (last_pass ? 1 : 2); --i) order.push_back(i);
    }
    return order;
}

// Arguments: 1 is the direction, 2 the delay per frame in milliseconds and 3 the repeats, giving
// repeat + 1 passes. A negative repeat or an empty file shows nothing, and any open recording is
// closed first.
int play() {
    finish_animation_recording();
    const std::string name = name_argument();
    const int direction = arg_int(1);
    const int delay = arg_int(2);
    const int repeat = arg_int(3);
    std::string path;
    if (const int refused = refuse_name_of_no_file(name, NamedFor::reading); refused != 0)
        return refused;
    File f(open_data_file(kDataFileAnimation, 0, &path, name.c_str(), "rb"));
    if (f == nullptr) return failed(kMsgFileCannotOpen, path);
    FrameIndex index;
    if (!index_frames(f.get(), &index)) return failed(kMsgFileDamaged, path);
    const int frames = static_cast<int>(index.positions.size());
    if (repeat < 0 || frames == 0) return 0;
    GraphicsWindow* g = graphics_current_record();
    // The list is reserved for the largest frame's words before any frame is shown.
    if (g == nullptr || !g->has_list() || display_list_reserve(index.largest / 2) != 0) {
        return failed(kMsgFileDamaged, path);
    }
    // From here, every return, including a damaged frame or a stop on escape, ends off-screen
    // drawing through the destructor.
    OffscreenPlayback offscreen;
    msg_box(kMsgAnimationPlaying);
    std::vector<std::uint16_t> words;
    platform::UiBackend* ui = platform::current_ui();
    for (int pass = 0; pass <= repeat; ++pass) {
        for (int frame : pass_order(frames, direction, pass == repeat)) {
            if (delay > 0) elapsed_ms(1);
            const auto at = static_cast<std::size_t>(frame - 1);
            // Frames are read again as they are shown and validated again, so only the index stays
            // in memory.
            if (!read_frame_words(f.get(), index.positions[at], index.lengths[at], &words)) {
                return failed(kMsgFileDamaged, path);
            }
            show_frame(words);
            // Escape asks whether to stop at this frame; a non-zero answer is returned and ends
            // playback.
            if (ui != nullptr && ui->poll_escape()) {
                if (const int answer = ask_msg(kMsgAnimationStopQuestion, frame); answer != 0) {
                    return answer;
                }
            }
            // With a delay, each frame is held until elapsed_ms(0) reaches it, checking every
            // millisecond.
            while (delay > 0 && elapsed_ms(0) < delay) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    return 0;
}

}  // namespace

// Walks the words as commands, each followed by the number of operands display_list_operands gives
// (negative for an unknown kind). The list must end in 0 and the walk must land exactly on it: a
// command with 2 operands, those operands and the 0 take positions 0 then 3, which is the end.
bool display_list_words_valid(const std::uint16_t* words, int count) {
    if (words == nullptr || count < 1 || words[count - 1] != 0) return false;
    const int end = count - 1;
    int pos = 0;
    while (pos < end) {
        // A 0 before the end, or a kind the program never writes.
        const int operands = display_list_operands(words[pos]);
        if (operands < 0) return false;
        pos += 1 + operands;
    }
    return pos == end;
}

// Closes any open recording with its count patched, without reporting failure; it runs before each
// new recording or playback.
void finish_animation_recording() {
    if (g_animation.file == nullptr) return;
    std::FILE* f = g_animation.file;
    g_animation.file = nullptr;
    clear_state_flag(kFlagAnimationRecording);
    close_with_count(f, g_animation.frames);
}

// Refused while lens data is being read. Open returns at once, whether it succeeds or not, and a
// successful frame keeps the recording. In every other case no recording file is still open by the
// end, so drop_recording only makes sure the flag is clear. An unknown command returns 0 and
// leaves any recording open.
int cmd_animation() {
    if (const int r = refuse_while_reading_lens_data(); r != 0) return r;
    const int command = current_command();
    int result = 0;
    switch (command) {
        case kCmdAnimOpen:
            return start_recording();
        case kCmdAnimFrame:
            result = add_frame();
            if (result == 0) return 0;
            break;
        case kCmdAnimClose:
            result = finish_recording();
            break;
        case kCmdAnimPlay:
            result = play();
            break;
        case kCmdAnimRecord:
            result = record_by_command();
            break;
        default:
            return 0;
    }
    if (command != kCmdAnimFrame || result != 0) drop_recording();
    return result;
}

// Routes the animation dispatch slot to cmd_animation.
void install_animation_commands() {
    set_handler(kSlotAnimation, cmd_animation);
}

namespace {
// A recording still open is closed as it stands, as when recording is given up.
void reset_animation_files() {
    drop_recording();
    // Frames and path are cleared as well, so nothing of the old recording remains.
    g_animation.frames = 0;
    g_animation.path.clear();
}
const platform::StateReset animation_files_state_reset{
    "graphics/animation_files", reset_animation_files, platform::ResetLayer::graphics};
}  // namespace
