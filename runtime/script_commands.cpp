#include "runtime/script_commands.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "platform/state_reset.h"
#include "platform/status.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/child_run.h"
#include "runtime/command_history.h"
#include "runtime/command_levels.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/folder_lists.h"
#include "runtime/lens_data_guard.h"
#include "runtime/lens_entry_state.h"
#include "runtime/messages.h"
#include "runtime/run_state.h"
#include "runtime/table_files.h"

namespace {

struct FileKind {
    const char* extension;
    const char* data_folder;
    const char* root_folder;
};
constexpr FileKind kKinds[] = {{"mov", "bin/mov", "bin/mov"}, {"scp", "scp", "public/scp"}};

// The lines of an entry after an END that left a sheet, numbered as in the entry, with what
// they run with: the entry's call, its file and its parameters.
struct EntryRest {
    std::string call;
    std::string text;
    int lines = 0;
    std::string file;
    ScriptParameters parameters{};
};

// The running script's parameters, how deep scripts nest, and the file whose entries run.
struct ScriptCommandsState {
    ScriptParameters parameters{};
    int nesting = 0;
    // Levels of nesting that a ScriptCodeKept scope added: no entry runs there.
    int kept_depth = 0;
    std::string running_file;
    // Blocks left open by entries that have ended and named themselves for them.
    int blocks_named = 0;
    // What entries left to run once the sheet their END left is gone: the innermost entry's
    // rest first, then the rest of each entry that called it.
    std::vector<EntryRest> rests;
    // The rests handed to the line that runs them, which is the next line to run: taken once,
    // so that a line that does not run them leaves none behind for a later call.
    std::vector<EntryRest> handed;
};

ScriptCommandsState g_scripts;

bool starts_word(std::string_view line, std::string_view word) {
    return line.size() >= word.size() && strncasecmp(line.data(), word.data(), word.size()) == 0 &&
           (line.size() == word.size() ||
            !(std::isalnum(static_cast<unsigned char>(line[word.size()])) != 0 ||
              line[word.size()] == '_'));
}

// Where an entry's text may be cut so that what follows a call of another entry, or an END, is
// read after it has run: the offsets just past each line that begins with such a call ("script
// ..." or "*name") and ends outside any bracket, comment or text in quotes, unless an "else"
// goes on with it; and before and just past the END statement of a line that begins with one,
// before the statements after it on its line. What END ends (a block, a sheet) is known only
// once it has run: END n refused leaves the block or the sheet open, and the END after it ends
// it, as the same lines typed.
struct PartEnd {
    std::size_t at = 0;
    bool after_end = false;  // the part ends with an END statement
};
std::vector<PartEnd> part_ends(const std::string& text) {
    std::vector<PartEnd> ends;
    int depth = 0;
    bool comment = false;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        std::string_view line(text.data() + at, eol - at);
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        const bool outside = depth == 0 && !comment && !quoted;
        const EndStatement end =
            outside ? read_end_statement(std::string(line).c_str()) : EndStatement{};
        // An END begins a part too: it is read in the context the lines before it left (a sheet
        // they opened is there once it has been built).
        if (end.found && at > 0 && (ends.empty() || ends.back().at != at)) {
            ends.push_back({at, false});
        }
        if (!end.rest.empty()) {
            // The statements after END's ';' begin the next part: the line goes on there.
            at = eol - end.rest.size();
            ends.push_back({at, true});
            continue;
        }
        const bool calls =
            outside &&
            (end.found || starts_word(line, "script") || starts_word(line, "execute_scpfile") ||
             (line.size() > 1 && line[0] == '*' &&
              (std::isalpha(static_cast<unsigned char>(line[1])) != 0 || line[1] == '_')));
        for (std::size_t i = at; i < eol; ++i) {
            const char c = text[i];
            const char next = i + 1 < eol ? text[i + 1] : '\0';
            if (comment) {
                if (c == '*' && next == '/') {
                    comment = false;
                    ++i;
                }
            } else if (quoted) {
                if (c == '\\') {
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == '/' && next == '/') {
                break;
            } else if (c == '/' && next == '*') {
                comment = true;
                ++i;
            } else if (c == '{' || c == '(' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ')' || c == ']') {
                --depth;
            }
        }
        at = eol + 1;
        if (!calls || depth != 0 || comment || quoted) continue;
        const std::size_t next_line = text.find_first_not_of(" \t\r\n", std::min(at, text.size()));
        if (next_line != std::string::npos &&
            starts_word(std::string_view(text).substr(next_line), "else")) {
            continue;
        }
        ends.push_back({std::min(at, text.size()), end.found});
    }
    return ends;
}

// An END run in the part just run has left a sheet (or is leaving it), or the part has opened
// one that is not built yet: what follows runs once the change is made, as the next line typed.
bool level_change_waits() {
    const int state = run_state();
    return state == kRunStateCloseLevel || state == kRunStateEscapeLevel || level_push_pending();
}

// Runs the entry's text, or its kept code. A text that reads on after a call of another entry
// as that entry leaves it (the END of a block the other entry began) is read in parts: each
// part is compiled once the part before it has run, in the command context it left, as the
// same lines typed one after another are. The part numbers its lines as the entry does. In a
// sheet, an END may leave the sheet: the entry is read in parts there, and what follows the
// END that left it waits until the sheet is gone, as the same lines typed run after it; what
// follows a part that opened a sheet waits until the sheet is there.
int run_entry_text(const std::string& call, const char* text, int flags) {
    const int lines = flags & kRunLineCountMask;
    const LineRunnerHooks& hooks = line_runner_hooks();
    const std::string whole = text;
    if (lines == 0 || std::strcmp(text, kKeptLineText) == 0 || hooks.program_compiles == nullptr) {
        return run_command_string(text, -flags);
    }
    std::vector<PartEnd> ends = part_ends(whole);
    while (!ends.empty() && ends.back().at >= whole.size()) ends.pop_back();
    // Each part is read alone: a part that needs what an earlier one declared reads only in
    // the whole, which runs as one program then, as it did before.
    const auto parts_compile = [&] {
        std::size_t from = 0;
        for (const PartEnd& e : ends) {
            const std::string part = whole.substr(from, e.at - from);
            if (!hooks.program_compiles(part.c_str(), std::max(lines, 1))) return false;
            from = e.at;
        }
        return hooks.program_compiles(whole.c_str() + from, std::max(lines, 1));
    };
    const bool may_leave_level =
        level_count() > 0 &&
        std::any_of(ends.begin(), ends.end(), [](const PartEnd& e) { return e.after_end; });
    if (ends.empty() ||
        (hooks.program_compiles(text, lines) && !(may_leave_level && parts_compile()))) {
        return run_command_string(text, -flags);
    }
    // Code read in parts is no one program to keep: a later call reads the entry again.
    std::size_t from = 0;
    int lines_before = 0;
    for (std::size_t k = 0; k <= ends.size(); ++k) {
        const std::size_t to = k < ends.size() ? ends[k].at : whole.size();
        const std::string part = whole.substr(from, to - from);
        const std::size_t rests_before = g_scripts.rests.size();
        if (part.find_first_not_of(" \t\r\n") != std::string::npos) {
            const std::string numbered =
                std::string(static_cast<std::size_t>(lines_before), '\n') + part;
            const int result = run_command_string(numbered.c_str(), -std::max(lines, 1));
            if (result != 0) return result;
        }
        lines_before += static_cast<int>(std::count(part.begin(), part.end(), '\n'));
        from = to;
        // What follows waits, also behind the rest of an entry this part called.
        if (k < ends.size() && (level_change_waits() || g_scripts.rests.size() > rests_before)) {
            g_scripts.rests.push_back(
                {call,
                 std::string(static_cast<std::size_t>(lines_before), '\n') + whole.substr(from),
                 lines, g_scripts.running_file, g_scripts.parameters});
            return 0;
        }
    }
    return 0;
}

// Runs an entry's text or kept code one level deeper. A block the entry's own lines began and
// left open stays open, but the user typed no line that began it: the entry says so as it ends,
// naming itself. A block an entry run within it left open was named by that entry, and an entry
// that failed is its line's to end, with a word of its own.
int run_entry(const std::string& call, const char* text, int flags) {
    const BlocksBegun blocks;
    const int errors_before = typed_line_errors_mark();
    const int named_before = g_scripts.blocks_named;
    ++g_scripts.nesting;
    const int result = run_entry_text(call, text, flags);
    --g_scripts.nesting;
    const int open = blocks.count();
    const int named_within = std::min(open, g_scripts.blocks_named - named_before);
    const bool ran =
        !is_error_code(result) && result != kStopped && typed_line_errors_mark() == errors_before;
    if (ran && open > named_within) msg_box(kMsgScriptBlockOpen, call.c_str());
    g_scripts.blocks_named =
        g_scripts.nesting == 0 ? 0 : named_before + (ran ? open : named_within);
    return result;
}

// Runs the rests of entries whose END left a sheet, innermost first. A rest that fails stops the
// rests of the entries that called it, as a failed entry stops them; one whose own END leaves
// a sheet again has the others wait behind what it left.
int run_entry_rests() {
    std::vector<EntryRest> waiting = std::exchange(g_scripts.handed, {});
    const LineRunnerHooks& hooks = line_runner_hooks();
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        const EntryRest& rest = waiting[i];
        g_scripts.parameters = rest.parameters;
        const std::string saved_file = std::exchange(g_scripts.running_file, rest.file);
        const std::size_t mark = hooks.kept_lines_mark != nullptr ? hooks.kept_lines_mark() : 0;
        int result = 0;
        {
            const platform::GivenBackLinesHeld held;
            result = run_entry(rest.call, rest.text.c_str(), std::max(rest.lines, 1));
        }
        g_scripts.running_file = saved_file;
        if (hooks.release_kept_lines_to != nullptr) hooks.release_kept_lines_to(mark);
        if (result != 0) return result;
        if (!g_scripts.rests.empty()) {
            g_scripts.rests.insert(g_scripts.rests.end(),
                                   waiting.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   waiting.end());
            return 0;
        }
    }
    return 0;
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};

// The entry's lines from an open script; 1 when the file holds no such entry, 0 when found,
// else the message number of the failure (set as error text).
int read_entry(std::FILE* f, const std::string& path, const char* name, std::string* text,
               int* lines) {
    std::string line;
    bool inside = false;
    int number = 0;
    for (;;) {
        line.clear();
        int c = 0;
        while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
        if (c == EOF && line.empty()) break;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A file whose lines end in CR alone would be one line: its entries would run nothing,
        // and say nothing.
        if (line.find('\r') != std::string::npos) {
            return set_error_msg(kMsgScriptFileUnreadable, path.c_str(),
                                 format_message(kMsgReadReasonLoneCr, {}).c_str());
        }
        // The entry runs as a C string: a NUL would end it there, the lines after it dropped
        // without a word.
        if (line.find('\0') != std::string::npos) {
            return report_read_failure(kMsgScriptFileUnreadable, path, platform::kNulInText);
        }
        if (static_cast<int>(line.size()) > kScriptLineLimit) {
            return set_error_msg(kMsgScriptLineTooLong, number, path.c_str());
        }
        if (!inside) {
            inside = is_entry_heading(line.c_str(), name);
            continue;
        }
        if (line[0] == '*') break;
        text->append(line).append("\n");
        ++*lines;
        if (text->size() >= kScriptEntryLimit) {
            return set_error_msg(kMsgScriptEntryTooLong, name);
        }
        if (c == EOF) break;
    }
    if (std::ferror(f)) return set_error_msg(kMsgScriptEntryMissing, name);
    return inside ? 0 : 1;
}

// The call's arguments after the entry name into the script parameters: numbers into the
// doubles, texts into the texts, in order. 0 or the message number (set as error text).
int take_parameters() {
    g_scripts.parameters = ScriptParameters{};
    int values = 0, texts = 0;
    for (int i = 1; i < arg_count(); ++i) {
        const ArgCell* c = arg_cell(i);
        if (c == nullptr || c->status != kArgGiven) continue;
        const ArgShape* shape = arg_shape(i);
        const bool text = c->type == kArgChar && c->text_length > 0 && c->value.text != nullptr;
        if (text) {
            if (texts == kScriptTextCount) {
                return set_error_msg(kMsgScriptTooManyValues, kScriptValueCount, kScriptTextCount);
            }
            std::snprintf(g_scripts.parameters.texts[texts++], kScriptTextSize, "%s",
                          c->value.text);
        } else if (shape != nullptr && shape->dim1 > 0) {
            return set_error_msg(kMsgScriptArgumentKind, i + 1);
        } else {
            if (values == kScriptValueCount) {
                return set_error_msg(kMsgScriptTooManyValues, kScriptValueCount, kScriptTextCount);
            }
            g_scripts.parameters.values[values++] =
                c->type == kArgChar ? static_cast<unsigned char>(c->value.c) : arg_double(i);
        }
    }
    return 0;
}

}  // namespace

ScriptParameters& script_parameters() {
    return g_scripts.parameters;
}

std::vector<std::string> data_file_paths(int kind, int where, const char* name) {
    std::vector<std::string> paths;
    if (kind < 0 || kind > 1 || name == nullptr) return paths;
    const std::string file = platform::with_default_extension(name, kKinds[kind].extension);
    const auto in = [&file](const std::string& top, const char* below) {
        return platform::named_file_path(platform::join_path(top, below), file);
    };
    if (where == 0 || where == 1) paths.push_back(in(data_folder(), kKinds[kind].data_folder));
    // A name of its own folder (absolute, or "./x") is one file, tried once.
    if ((where == 0 || where == 2) &&
        (paths.empty() || paths.front() != in(root_folder(), kKinds[kind].root_folder))) {
        paths.push_back(in(root_folder(), kKinds[kind].root_folder));
    }
    return paths;
}

std::FILE* open_data_file(int kind, int where, std::string* path, const char* name,
                          const char* mode) {
    std::string tried;
    std::FILE* f = nullptr;
    for (const std::string& candidate : data_file_paths(kind, where, name)) {
        tried = candidate;
        f = std::fopen(tried.c_str(), mode);
        if (f != nullptr) break;
    }
    if (path != nullptr) *path = tried;
    return f;
}

bool is_entry_heading(const char* line, const char* name) {
    if (line[0] != '*') return false;
    const std::size_t n = std::strlen(name);
    if (n == 0 || strncasecmp(line + 1, name, n) != 0) return false;
    return static_cast<unsigned char>(line[1 + n]) <= 32;
}

int cmd_run_script_entry() {
    // The line that runs what entries left after an END that left a sheet, the sheet now gone.
    if (!g_scripts.handed.empty() && g_scripts.nesting == 0) return run_entry_rests();
    if (const int r = refuse_while_reading_lens_data(); r != 0) return r;
    const ArgCell* c = arg_cell(0);
    // An entry given as "" names no file to read the entry from, as at every file argument.
    if (c != nullptr && c->status == kArgGiven && c->type == kArgChar &&
        (c->text_length <= 0 || c->value.text == nullptr || c->value.text[0] == '\0')) {
        return refuse_name_of_no_file("", NamedFor::reading);
    }
    if (c == nullptr || c->type != kArgChar || c->text_length <= 0 || c->value.text == nullptr) {
        return set_error_msg(kMsgScriptEntryMissing, "");
    }
    // An entry that calls itself without end stops here, with a message, before the command
    // language's own nesting limit is reached.
    if (g_scripts.nesting >= kScriptNestingLimit) {
        return set_error_msg(kMsgScriptNesting, kScriptNestingLimit);
    }
    if (const int r = take_parameters(); r != 0) return r;
    const std::string call = c->value.text;
    const LineRunnerHooks& hooks = line_runner_hooks();
    if (g_scripts.nesting > 0 && hooks.kept_line != nullptr) {
        // An entry run before within the running one runs its kept code: no file is read.
        if (const int k = hooks.kept_line(call.c_str()); k > 0) {
            const platform::GivenBackLinesHeld held;
            return run_entry(call, kKeptLineText, k);
        }
    }
    const std::size_t colon = call.find(':');
    const std::string entry = call.substr(0, colon);
    std::vector<std::string> candidates;
    if (colon != std::string::npos) {
        candidates.push_back(call.substr(colon + 1));
    } else if (g_scripts.nesting > g_scripts.kept_depth) {
        candidates.push_back(g_scripts.running_file);
        if (strcasecmp(g_scripts.running_file.c_str(), "default") != 0)
            candidates.push_back("default");
        candidates.push_back(entry);
    } else {
        candidates.push_back(entry);
        candidates.push_back("default");
    }
    std::string text;
    int lines = 0;
    std::string used;
    bool found = false;
    for (int where = 1; where <= 2 && !found; ++where) {
        for (const std::string& name : candidates) {
            const std::vector<std::string> paths =
                data_file_paths(kDataFileScript, where, name.c_str());
            if (paths.empty()) continue;
            const std::string& path = paths.front();
            // A script that is there is read under the limits of every file read, or refused
            // with its reason: a link to a device would otherwise be searched without end.
            std::FILE* opened = nullptr;
            if (const int status = platform::open_file_to_read(path, &opened); status != 0) {
                if (status == platform::kNotFound) continue;
                return report_read_failure(kMsgScriptFileUnreadable, path, status);
            }
            std::unique_ptr<std::FILE, FileCloser> f(opened);
            text.clear();
            lines = 0;
            const int r = read_entry(f.get(), path, entry.c_str(), &text, &lines);
            if (r < 0) return r;
            if (r == 0) {
                found = true;
                used = name;
                break;
            }
        }
    }
    if (!found) return set_error_msg(kMsgScriptEntryMissing, call.c_str());
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return 0;
    const std::string saved_file = g_scripts.running_file;
    const bool outermost = g_scripts.nesting == 0;
    const bool first_entry = g_scripts.nesting == g_scripts.kept_depth;
    const std::size_t mark =
        outermost && hooks.kept_lines_mark != nullptr ? hooks.kept_lines_mark() : 0;
    if (first_entry) g_scripts.running_file = used;
    // The entry runs as one program, its lines ending statements; an entry run within another
    // (or within a ScriptCodeKept scope) keeps its code, so that running it again reads no
    // file. The kept code lives while the outermost entry (or the scope) runs.
    const int flags = std::max(lines, 1) | (outermost ? 0 : kRunKeepCode);
    // A line typed that was no answer to a question of the entry runs after the entry.
    const platform::GivenBackLinesHeld held;
    const int result = run_entry(call, text.c_str(), flags);
    if (first_entry) g_scripts.running_file = saved_file;
    if (outermost) {
        if (hooks.release_kept_lines_to != nullptr) hooks.release_kept_lines_to(mark);
    }
    return result;
}

int cmd_stopwatch() {
    if (current_command() == kCmdStopwatch) {
        const std::int64_t ms = elapsed_ms(0);
        set_int_result(static_cast<std::int32_t>(ms > INT32_MAX ? INT32_MAX : ms));
    } else {
        elapsed_ms(1);
    }
    return 0;
}

int cmd_screen_size() {
    const platform::UiBackend* ui = platform::current_ui();
    const platform::Size size = ui != nullptr ? ui->screen_size() : platform::Size{};
    const platform::Size client = ui != nullptr ? ui->mdi_client_size() : platform::Size{};
    switch (current_command()) {
        case kCmdScreenHeight:
            set_int_result(size.height);
            break;
        case kCmdScreenWidth:
            set_int_result(size.width);
            break;
        case kCmdClientHeight:
            set_int_result(client.height);
            break;
        case kCmdClientWidth:
            set_int_result(client.width);
            break;
        default:
            set_int_result(0);
            break;
    }
    return 0;
}

void install_script_commands() {
    set_handler(kSlotRunScriptEntry, cmd_run_script_entry);
    set_handler(kSlotStopwatch, cmd_stopwatch);
    set_handler(kSlotScreenSize, cmd_screen_size);
}

std::string entry_rest_line() {
    if (g_scripts.rests.empty() || g_scripts.nesting > 0) return {};
    g_scripts.handed = std::exchange(g_scripts.rests, {});
    // The line names the entry, as its messages do: a name that does not fit is shortened.
    std::string line = "script \"";
    for (const char c : g_scripts.handed.front().call) {
        const std::string piece = c == '"' || c == '\\' ? std::string{'\\', c} : std::string{c};
        if (line.size() + piece.size() + 1 > kCommandLineLimit) break;
        line += piece;
    }
    return line + "\"";
}

ScriptCodeKept::ScriptCodeKept() {
    const LineRunnerHooks& hooks = line_runner_hooks();
    active_ = g_scripts.nesting == 0 && hooks.kept_lines_mark != nullptr &&
              hooks.release_kept_lines_to != nullptr && hooks.kept_line != nullptr;
    if (!active_) return;
    mark_ = hooks.kept_lines_mark();
    ++g_scripts.nesting;
    ++g_scripts.kept_depth;
}

ScriptCodeKept::~ScriptCodeKept() {
    if (!active_) return;
    --g_scripts.kept_depth;
    --g_scripts.nesting;
    const LineRunnerHooks& hooks = line_runner_hooks();
    if (hooks.release_kept_lines_to != nullptr) hooks.release_kept_lines_to(mark_);
}

namespace {
void reset_script_commands() {
    g_scripts = ScriptCommandsState{};
}
const platform::StateReset script_commands_state_reset{
    "runtime/script_commands", reset_script_commands, platform::ResetLayer::runtime};
}  // namespace
