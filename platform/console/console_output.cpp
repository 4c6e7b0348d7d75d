#include "platform/console/console_output.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TAVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef TAVO_ADDRESS_SANITIZER
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

namespace platform {

namespace {

// Some hundreds of lines a write; a reader of a pipe gets them no later than the program's next
// wait for input.
constexpr std::size_t kBlockSize = 32 * 1024;

// A run of text for one stream: up to `end` in the kept text.
struct Piece {
    int fd = 0;
    std::size_t end = 0;
};

struct Kept {
    std::mutex mutex;
    std::string text;
    std::vector<Piece> pieces;
    bool blocks = false;
    // Set while the text is changed or written: a signal that arrives then writes nothing,
    // rather than text half appended.
    std::atomic<bool> busy{false};
};

// Never destroyed: text kept is still written out by handlers that run after static
// destructors.
Kept& kept() {
    static Kept* const k = new Kept;
    return *k;
}

// Writes all of it unless the stream refuses it (a closed pipe, a full disk): the rest of that
// piece is then dropped, as a stream drops text it cannot write. Safe in a signal handler.
void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, -1) < 0 && errno != EINTR) return;
        } else {
            return;
        }
    }
}

// With the text busy (the mutex held, or from a signal handler that claimed it).
void write_pieces(Kept& k) {
    const int saved_errno = errno;
    std::size_t start = 0;
    for (const Piece& p : k.pieces) {
        write_all(p.fd, k.text.data() + start, p.end - start);
        start = p.end;
    }
    k.text.clear();
    k.pieces.clear();
    errno = saved_errno;
}

// A whole message is written at once where lines are not kept in blocks, ended by a line feed
// or not.
void keep_text(int fd, const char* data, std::size_t size, bool whole_message) {
    Kept& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    const bool write_now = whole_message && !k.blocks;
    k.busy.store(true);
    k.text.append(data, size);
    if (!k.pieces.empty() && k.pieces.back().fd == fd) {
        k.pieces.back().end = k.text.size();
    } else {
        k.pieces.push_back({fd, k.text.size()});
    }
    const bool ends_line = std::memchr(data, '\n', size) != nullptr;
    if (write_now || (k.blocks ? k.text.size() >= kBlockSize : ends_line)) write_pieces(k);
    k.busy.store(false);
}

// Writes out the kept text; a stream's flush does so only where lines are not kept in blocks.
void write_kept(bool stream_flush) {
    Kept& k = kept();
    std::lock_guard<std::mutex> lock(k.mutex);
    if (k.text.empty() || (stream_flush && k.blocks)) return;
    k.busy.store(true);
    write_pieces(k);
    k.busy.store(false);
}

// Both streams write through to the kept text at once; a flush of either writes it out only
// where lines are not kept in blocks.
class KeptBuffer : public std::streambuf {
public:
    explicit KeptBuffer(int fd) : fd_(fd) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        keep_text(fd_, &ch, 1, false);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n > 0) keep_text(fd_, s, static_cast<std::size_t>(n), false);
        return n;
    }
    int sync() override {
        write_kept(true);
        return 0;
    }

private:
    int fd_;
};

// --- the end of the program --------------------------------------------------------------

void write_out_at_exit() {
    write_kept(false);
}

// From a signal handler or a sanitizer's hook: nothing when the text is busy.
void write_out_from_handler() {
    Kept& k = kept();
    if (k.busy.exchange(true)) return;
    write_pieces(k);
    k.busy.store(false);
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalSlots = 32;
struct sigaction g_before[kSignalSlots];

// The text kept goes out, then the signal does what it did before: ends the program, or runs
// the handler that was there (a sanitizer's report).
void on_ending_signal(int sig, siginfo_t* info, void* context) {
    write_out_from_handler();
    const struct sigaction& before = g_before[sig];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
        if (before.sa_sigaction != nullptr) before.sa_sigaction(sig, info, context);
        return;
    }
    if (before.sa_handler == SIG_IGN) return;
    if (before.sa_handler == SIG_DFL) {
        ::sigaction(sig, &before, nullptr);
        ::raise(sig);  // delivered with its own action when this handler returns
        return;
    }
    before.sa_handler(sig);
}

void catch_ending_signals() {
    for (const int sig : kEndingSignals) {
        struct sigaction before {};
        if (sig >= kSignalSlots || ::sigaction(sig, nullptr, &before) != 0) continue;
        // A signal the program was started to ignore (nohup) stays ignored.
        if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN) continue;
        g_before[sig] = before;
        struct sigaction action {};
        action.sa_sigaction = on_ending_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace

#ifdef TAVO_ADDRESS_SANITIZER
}  // namespace platform

// The sanitizer calls this as it finds a fault, before its report: what the program wrote
// shows before the report, as it did when every line was written at once.
extern "C" void __asan_on_error() {
    platform::write_out_from_handler();
}

namespace platform {
#endif

std::ostream& console_output_stream() {
    static KeptBuffer* const buffer = new KeptBuffer(STDOUT_FILENO);
    static std::ostream* const stream = new std::ostream(buffer);
    return *stream;
}

std::ostream& console_error_stream() {
    static KeptBuffer* const buffer = new KeptBuffer(STDERR_FILENO);
    static std::ostream* const stream = new std::ostream(buffer);
    return *stream;
}

void write_to_standard_error(std::string_view text) {
    keep_text(STDERR_FILENO, text.data(), text.size(), true);
}

void keep_console_output_in_blocks() {
    Kept& k = kept();
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        if (k.blocks || ::isatty(STDOUT_FILENO) != 0 || ::isatty(STDERR_FILENO) != 0) return;
        k.blocks = true;
    }
    std::atexit(write_out_at_exit);
    catch_ending_signals();
#ifdef TAVO_ADDRESS_SANITIZER
    // A fault the sanitizer ends the program for without a signal: the text follows its report.
    __sanitizer_set_death_callback(write_out_from_handler);
#endif
}

void write_out_console_output() {
    write_kept(false);
}

}  // namespace platform
