#include "lens/lens_insert.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "kpl/kpl_line.h"
#include "lens/lens_data.h"
#include "lens/lens_file_commands.h"
#include "lens/lens_file_format.h"
#include "lens/lens_file_layout.h"
#include "lens/lens_reader.h"
#include "lens/lens_value_ranges.h"
#include "lens/lens_writer.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "platform/state_reset.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "runtime/command_context.h"
#include "runtime/dispatch.h"
#include "runtime/folder_lists.h"
#include "runtime/lens_data_guard.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "tables/table_names.h"

namespace {

// The file's surfaces go in as its lines reach them: `made` of them are in the lens, from surface
// target on, and the lines read give data to the file's surface `at` (0: its object surface,
// which is not inserted).
struct InsertState {
    bool inserting = false;
    int current = 0;
    int made = 0;
    int at = 0;
    // After the file's END, up to the next block: the lines there are typed after the lens, as
    // opening runs them, and give data to the file's surface `at` when it is one inserted, before
    // the file's image surface `image`.
    bool after_end = false;
    int image = 0;
    // The file's lens has ended: no later line begins its surfaces again.
    bool ended = false;
    // The stop, reference and global coordinate surfaces the file names, in its own numbering:
    // the lens inserted into keeps its own, but the file's END is refused by them, as opening
    // the file refuses it.
    NamedSurfaces named;
    std::vector<WavelengthEntry> wavelengths;
    bool saved = false;
    // The number in the file of the line being read, which a line left out is said by.
    int line_number = 0;
};
InsertState g_insert;

// Lines that set lens-level data: the current lens keeps its own.
const char* const kSystemWords[] = {
    "AFO",      "AMO",  "NAO",   "EBR",  "ANG",  "OBH",  "DES",  "IDN",  "AST",  "RFS",
    "CALLBACK", "CBK",  "WIRS",  "OPDW", "APCK", "EPXY", "CSLV", "NOLC", "GPRT", "TWL",
    "FANR",     "UNI",  "WRSP",  "GRCK", "WARM", "SASD", "GCS",  "TEM",  "PRE",  "TELE",
    "ILLUM",    "HTNU", "ELMDF", "SNO",  "XARM", "XABA", "RAIM", "ZRXR", "TXYC", "TTUN",
};

bool starts_without_case(const std::string& line, const char* word) {
    const std::size_t n = std::strlen(word);
    if (line.size() < n) return false;
    for (std::size_t k = 0; k < n; ++k) {
        if (std::toupper(static_cast<unsigned char>(line[k])) != word[k]) return false;
    }
    return true;
}

// A number of a line that running it would refuse refuses it before it runs, with the reason
// running it gives.
int refuse_line_number(const LensLineNumber& n) {
    if (n.kind != LensLineNumber::Kind::refused) return 0;
    return n.message == kMsgBadNumber ? set_error_msg(n.message, n.text.c_str())
                                      : set_error_msg(n.message);
}

// Why the file's END line would be refused where opening the file reads it: it does not read
// as a command, or the image surface it names lies outside the surface array or leaves the
// file's stop, reference or global coordinate surface outside its lens. The surfaces are the
// file's, which the lens inserted into does not keep, but a line that opening names as failed
// is no line an insertion takes.
int refuse_end_line(const std::string& line, int target) {
    if (const int rc = refuse_line_not_compiling(line.c_str()); rc != 0) return rc;
    const LensLineNumber n = lens_line_number(line);
    if (const int refused = refuse_line_number(n); refused != 0) return refused;
    if (!n.given()) return 0;
    NamedSurfaces file = g_insert.named;
    file.image = std::max(g_insert.made, 2);
    file.current = g_insert.at;
    return refuse_end_image(static_cast<int>(std::clamp<double>(n.value, INT_MIN, INT_MAX)), file,
                            target - 1);
}

// A line of the file that names its stop, reference or global coordinate surface (at the
// surface its lines are at when it names none).
void note_named_surface(const std::string& line) {
    const LensLineWord word = lens_line_word(line);
    int* named = word.word == "AST"   ? &g_insert.named.stop
                 : word.word == "RFS" ? &g_insert.named.reference
                 : word.word == "GCS" ? &g_insert.named.global
                                      : nullptr;
    if (named == nullptr) return;
    const LensLineNumber n = lens_line_number(line);
    if (n.kind == LensLineNumber::Kind::refused) return;
    *named =
        n.given() ? static_cast<int>(std::clamp<double>(n.value, INT_MIN, INT_MAX)) : g_insert.at;
}

bool system_word(const std::string& line) {
    for (const char* word : kSystemWords) {
        if (starts_without_case(line, word)) return true;
    }
    return false;
}

// Whether a statement's word names a command that chooses surfaces (a step, an insertion or
// deletion, the image surface), in lens entry or out of it.
bool chooses_surfaces(const LensLineWord& word) {
    const int command = lens_data_command_named(word.word);
    return command >= 0 && foreign_lens_use(command) == ForeignLensUse::chooses_surfaces;
}

// The whole-surface line (SRF r t medium a), which enters its surface and steps to the next.
bool whole_surface_line(const LensLineWord& word) {
    return word.word == "SRF" || word.word == "SRF_L";
}

// A statement of the file that goes in nowhere, said with its line whatever the output setting.
template <typename... Args>
void say_left_out(int message, std::string statement, const Args&... args) {
    while (!statement.empty() &&
           (statement.back() == ';' || statement.back() == ' ' || statement.back() == '\t'))
        statement.pop_back();
    const int output = get_setting_flag(kSetOutputOn);
    set_setting_flag(kSetOutputOn, 1);
    print_msg(message, g_insert.line_number, statement.c_str(), args...);
    set_setting_flag(kSetOutputOn, output);
}

}  // namespace

int save_wavelengths(int mode) {
    LensData& l = lens_data();
    if (mode == 0) {
        g_insert.wavelengths.assign(l.wavelengths, l.wavelengths + l.wavelength_count);
        g_insert.saved = true;
        return 0;
    }
    if (!g_insert.saved) return 0;
    const int count = static_cast<int>(g_insert.wavelengths.size());
    for (int w = 0; w < count && w < max_wavelengths(); ++w)
        l.wavelengths[w] = g_insert.wavelengths[w];
    l.wavelength_count = count;
    lens_flags().wavelengths_changed = 1;
    lens_flags().materials_changed = 1;
    g_insert.wavelengths.clear();
    g_insert.saved = false;
    return 0;
}

namespace {

// The lines after give data to surface s. NXT takes it into a group being entered as an inner
// surface, as NXT typed takes it in; GTO makes it current as GTO typed does, which ends the group.
void enter_surface(int s, bool step) {
    LensData& l = lens_data();
    if (!step || l.group_pending == 0 || l.group_start == 0 || l.group_kind_pending == 0) {
        set_current_surface(s);
        return;
    }
    l.current_surface = s;
    SurfaceRecord& entered = surface(s);
    entered.group_kind = static_cast<std::uint8_t>(l.group_kind_pending);
    entered.group_role = kRoleInner;
    if (l.group_kind_pending == kGroupNonSequential) set_state_flag(kFlagGroupInner);
}

// SRF enters the surface the file's lines are at and steps on as NXT does: the file's next
// surface goes in first, so that the step lands on it, not on a surface of the lens's own. A
// non-sequential group being entered takes in a surface more at the step, as typed.
int run_whole_surface_line(const std::string& line, int target) {
    LensData& l = lens_data();
    if (g_insert.made <= g_insert.at) {
        if (const int r = insert_surface(target + g_insert.made); r != 0) {
            return r == kMsgSurfaceLimit ? set_error_msg(r, surface_limit()) : r;
        }
        ++g_insert.made;
    }
    const int image = l.image_surface;
    const int r = run_command_string(line.c_str(), 0);
    g_insert.made += l.image_surface - image;
    g_insert.current = l.current_surface;
    g_insert.at = l.current_surface - (target - 1);
    return r;
}

// The file's surfaces up to `upto` in the lens.
int make_file_surfaces(int upto, int target, bool step) {
    while (g_insert.made < upto) {
        const int s = target + g_insert.made;
        if (const int r = insert_surface(s); r != 0) {
            // A lens that grows past the limit as its surfaces come says which limit it met.
            return r == kMsgSurfaceLimit ? set_error_msg(r, surface_limit()) : r;
        }
        ++g_insert.made;
        enter_surface(s, step);
    }
    return 0;
}

// The insertion ends with the file's surfaces before its image surface `image` in the lens, as
// opening the file gives them: those the lines reached at or past it go, those it names beyond
// them come empty. An image surface that ends a group of the file goes in with the group, whose
// last surface it is in the lens the file gives. The wavelengths come back.
int finish_insertion(int image, int target) {
    int r = make_file_surfaces(image - 1, target, false);
    const bool ends_group = g_insert.made >= image &&
                            surface(target - 1 + image).group_kind != kGroupNone &&
                            surface(target - 1 + image).group_role == kRoleLast;
    const int kept = ends_group ? image + 1 : image;
    while (r == 0 && g_insert.made >= kept && g_insert.made > 0) {
        delete_surface(target - 1 + g_insert.made);
        --g_insert.made;
    }
    g_insert.inserting = false;
    g_insert.ended = true;
    g_insert.after_end = r == 0;
    g_insert.image = kept;
    g_insert.at = std::min(g_insert.at, image);
    g_insert.current = target + g_insert.made;
    set_current_surface(g_insert.current);
    save_wavelengths(1);
    return r;
}

int insert_line_outside_block(const std::string& line, int target, const LensLineWord& word);

// A line after the file's END: a GTO moves among the file's surfaces, a line that gives data
// gives it to an inserted surface as opening gives it to the file's, and the next block (LEN,
// END, a section) ends what is read: its lines set the lens's own data, which the lens in hand
// keeps.
int insert_line_after_end(const std::string& line, int target) {
    const LensLineWord word = lens_line_word(line);
    if (word.word.empty()) return 0;
    static const char* const kSections[] = {"RST", "SDS", "OPE", "VAR"};
    const bool section =
        std::find(std::begin(kSections), std::end(kSections), word.word) != std::end(kSections);
    if (section || lens_block_line(line) != LensBlockLine::other) {
        g_insert.after_end = false;
        return 0;
    }
    // Past its END no line of the file steps to, inserts or deletes a surface of its lens (nor
    // enters one whole, which steps on): one that would ends what is read, said, so that the
    // lines after it, written for another surface, give nothing to the one at hand.
    if (lens_surface_step(word) == LensSurfaceStep::next || whole_surface_line(word) ||
        (lens_surface_step(word) == LensSurfaceStep::none && chooses_surfaces(word))) {
        g_insert.after_end = false;
        say_left_out(kMsgInsertRestLeftOut, line);
        return 0;
    }
    // The file's lens block has ended: its words (NXT, INS, ...) are no longer commands, as they
    // are not for the lines opening the file runs after END.
    const CommandContextStack stack = command_context_stack();
    if (command_context_letter() == kLensEntryContext) pop_command_context();
    const int r = insert_line_outside_block(line, target, word);
    set_command_context_stack(stack);
    return r;
}

int insert_line_outside_block(const std::string& line, int target, const LensLineWord& word) {
    if (lens_surface_step(word) == LensSurfaceStep::go_to) {
        const LensLineNumber named = lens_line_number(line);
        if (const int refused = refuse_line_number(named); refused != 0) return refused;
        if (named.given()) {
            g_insert.at = static_cast<int>(std::clamp<double>(named.value, -1, INT_MAX));
            return 0;
        }
    }
    // A line that gives the host nothing still fails where opening the file fails it; one for
    // the file's object or image surface, which do not go in, is said to give nothing.
    if (system_word(line)) return refuse_line_not_compiling(line.c_str());
    if (g_insert.at < 1 || g_insert.at >= g_insert.image) {
        if (const int rc = refuse_line_not_compiling(line.c_str()); rc != 0) return rc;
        say_left_out(kMsgInsertLineLeftOut, line, g_insert.at);
        return 0;
    }
    set_current_surface(target - 1 + g_insert.at);
    const int r = run_command_string(line.c_str(), 0);
    set_current_surface(g_insert.current);
    return r;
}

// The file's image surface that END n gives, its surfaces reached so far lying in the lens from
// surface target on: a module the file left open ends as it ends for the file opened, and END
// reads n as it reads it for a lens opened.
int file_image_at_end(const LensLineNumber& n, int target) {
    const int reached = std::max(g_insert.made, 2);
    const int image = end_open_module(reached, target - 1);
    if (!n.given()) return image;
    // An image the module moved is said once, by the module.
    return image_surface_ended_at(static_cast<int>(n.value), image, target - 1, image == reached);
}

}  // namespace

int insert_lens_line(const std::string& line, int target) {
    if (g_insert.after_end) return insert_line_after_end(line, target);
    if (g_insert.ended) return 0;
    LensData& l = lens_data();
    const LensBlockLine block = lens_block_line(line);
    if (block == LensBlockLine::begins_lens) {
        g_insert.inserting = false;
        const LensLineNumber given = lens_line_number(line, kLenImageSurfaceArgument);
        if (const int refused = refuse_line_number(given); refused != 0) return refused;
        const double count = given.given() ? given.value : 0;
        if (count < 1) return set_error_msg(kMsgInsertNoSurfaceCount);
        if (l.image_surface + count > surface_limit()) {
            return set_error_msg(kMsgSurfaceLimit, surface_limit());
        }
        return save_wavelengths(0);
    }
    const LensLineWord first = lens_line_word(line);
    // SRF on the file's object surface, whose data stay out, only steps on to surface 1.
    const bool whole_surface = whole_surface_line(first);
    const LensSurfaceStep step = whole_surface && (!g_insert.inserting || g_insert.at == 0)
                                     ? LensSurfaceStep::next
                                     : lens_surface_step(first);
    // A GTO line moves without running: the surface it names is read here, as running it would
    // read it. One whose surface only running it reads steps on, as NXT does.
    const LensLineNumber named =
        step == LensSurfaceStep::go_to ? lens_line_number(line) : LensLineNumber{};
    if (const int refused = refuse_line_number(named); refused != 0) return refused;
    const bool go_to = named.given();
    if (!g_insert.inserting) {
        // The surfaces begin at NXT, or at a GTO that names one of them.
        const bool begins = step == LensSurfaceStep::next || (go_to && named.value >= 1);
        if (!begins) return 0;
        g_insert.current = target - 1;
        g_insert.made = 0;
        g_insert.at = 0;
        g_insert.inserting = true;
    }
    if (step != LensSurfaceStep::none) {
        // The surface the file's lines give data to next, numbered in the file: one it reached
        // before is the surface inserted for it, not one more.
        const double to = go_to ? named.value : g_insert.at + 1.0;
        // A surface outside the lens is refused as running the line refuses it.
        if (to < 0) {
            return set_error_msg(kMsgSurfaceOutside,
                                 static_cast<int>(std::max<double>(to, INT_MIN)), surface_limit());
        }
        if (to > surface_limit()) return set_error_msg(kMsgSurfaceLimit, surface_limit());
        g_insert.at = static_cast<int>(to);
        if (g_insert.at == 0) return 0;
        const bool step_on = !go_to;
        if (const int r = make_file_surfaces(g_insert.at, target, step_on); r != 0) return r;
        g_insert.current = target - 1 + g_insert.at;
        enter_surface(g_insert.current, step_on);
        return 0;
    }
    if (block == LensBlockLine::ends_block) {
        if (const int refused = refuse_end_line(line, target); refused != 0) return refused;
        // The file's image surface: the one END names, else the last its lines reached, and
        // never before surface 2, where a new lens has it.
        return finish_insertion(file_image_at_end(lens_line_number(line), target), target);
    }
    if (system_word(line)) note_named_surface(line);
    // The object surface's lines stay out, as the file's general data do.
    if (g_insert.at == 0) return 0;
    if (system_word(line)) return 0;
    if (whole_surface) return run_whole_surface_line(line, target);
    return run_command_string(line.c_str(), 0);
}

namespace {

// A line's statements are read one after the other, as running the line runs them: data after
// a step or END on one line goes to the surface opening the file gives it to, a step after data
// steps among the file's surfaces, and a statement of lens-level data is left out alone. Lens
// data holds no statement of the language that holds others (if ... else).
int insert_line_statements(const std::string& line, int target) {
    std::string rest = line;
    for (;;) {
        const std::size_t blank = rest.find_first_not_of(" \t");
        if (blank == std::string::npos) return 0;
        rest.erase(0, blank);
        const std::size_t end = lens_line_statement_end(rest);
        if (end >= rest.size()) return insert_lens_line(rest, target);
        if (const int r = insert_lens_line(rest.substr(0, end), target); r != 0) return r;
        rest.erase(0, end);
    }
}

}  // namespace

int insert_lens_lines(const std::vector<std::string>& lines, int target) {
    LensData& l = lens_data();
    if (target < 1 || target > l.image_surface)
        return set_error_msg(kMsgInsertTarget, target, l.image_surface);
    const bool pushed = command_context_letter() != 'L' && push_command_context('L') == 0;
    const bool entering = test_state_flag(kFlagLensEntryInProgress) != 0;
    set_state_flag(kFlagLensEntryInProgress);
    set_state_flag(kFlagLensReadInBulk);
    const int output = get_setting_flag(kSetOutputOn);
    set_setting_flag(kSetOutputOn, 0);
    l.file_surface_offset = target - 1;
    const int was_reading = lens_flags().reading_lens_file;
    lens_flags().reading_lens_file = 1;
    g_insert = InsertState{};
    int result = 0;
    {
        const LensDataScope scope;
        // The file's own steps (NXT, GTO, SRF, END) choose the surfaces its lines give data to,
        // among those that go in: no line of it chooses one of the lens's own.
        const ForeignLensScope file_lines(kMsgNotRunInInsertedLens);
        // The file's lens alone is inserted: the lines before and after it are no surfaces of
        // it, and those of a lens a refused LEN line would begin are not read, as opening the
        // file does not read them.
        const LensFileLayout layout = lens_file_layout(lines);
        for (std::size_t at = layout.lens_begin; at < lines.size(); ++at) {
            const std::string& line = lines[at];
            if (const LensFileLayout::Refused* refused = layout.refused_at(at)) {
                say_lens_not_read(lines, *refused);
                at = refused->last;
                continue;
            }
            if (layout.lens_end != LensFileLayout::kNone && at > layout.lens_end &&
                !g_insert.after_end)
                continue;
            // A failed line is named by its number in the file, as opening the file names it.
            const int number = static_cast<int>(at) + 1;
            g_insert.line_number = number;
            if (line.size() > kLensLineLimit) {
                result = set_error_msg(kMsgLensLineTooLong, line.substr(0, 40).c_str());
                report_line(number, line.substr(0, 60) + "...");
                break;
            }
            const int r = insert_line_statements(line, target);
            if (r != 0) {
                result = r == kErrorTextReady || r == kStopped ? r : set_error_msg(r);
                report_line(number, line);
                break;
            }
        }
        // A file that ends inside its lens is said to, as opening it says it, and ends there.
        if (result == 0 && layout.lens_end == LensFileLayout::kNone &&
            layout.lens_begin != LensFileLayout::kNone) {
            say_block_unended(static_cast<int>(layout.lens_begin) + 1, lines[layout.lens_begin]);
        }
        // A file that ended early finishes the insertion as its "END" would; a failure removes
        // the surface inserted last, whose lines did not all go in.
        if (g_insert.inserting && result == 0) insert_lens_line("END", target);
        if (g_insert.inserting) finish_insertion(g_insert.made, target);
        save_wavelengths(1);
    }
    lens_flags().reading_lens_file = was_reading;
    l.file_surface_offset = 0;
    clear_state_flag(kFlagLensReadInBulk);
    if (pushed) run_command_string("END", 0);
    if (!entering) clear_state_flag(kFlagLensEntryInProgress);
    set_setting_flag(kSetOutputOn, output);
    return result;
}

int insert_lens_file(const std::string& path, int target) {
    std::vector<std::string> lines;
    if (const int status = platform::read_text_lines(path, lines); status != 0) {
        return report_read_failure(kMsgCannotOpenLensInput, path, status);
    }
    // What open refuses is no lens to insert either: read as lens lines, a file without a lens
    // would insert nothing and be said to be inserted.
    if (!lens_file_holds_lens(lines) && (lines.empty() || lens_file_lines(lines))) {
        return set_error_msg(kMsgLensFileHoldsNoLens, path.c_str());
    }
    if (!lens_file_lines(lines)) return set_error_msg(kMsgFileNotALensFile, path.c_str());
    // A line that fails stops the insertion where it stands: the lens as it was before is kept
    // to be put back, so that a file inserted in part changes nothing.
    int failure = 0;
    const std::string before = lens_file_text(nullptr, nullptr, &failure);
    if (failure != 0) return set_error_msg(failure, path.c_str());
    const int at = lens_data().current_surface;
    const int r = insert_lens_lines(lines, target);
    if (r == 0) {
        msg_box(kMsgInsertedFile, path.c_str());
        return 0;
    }
    std::vector<std::string> kept;
    if (platform::split_text_lines(before, kept) == 0) read_lens_copy(kept);
    // The lines read before the failure moved the current surface: the lens as it was is at the
    // surface it was at.
    LensData& l = lens_data();
    l.current_surface = std::clamp(at, 0, l.image_surface);
    print_msg(kMsgInsertUndone, path.c_str());
    return r;
}

int insert_lens_file_dialog(int target) {
    platform::FileDialogRequest request = lens_file_dialog_request(kMsgInsertDialogTitle, false);
    std::string path;
    if (const int chosen = ask_for_file(request, &path); chosen != 0) {
        return stopped_at_question(chosen);
    }
    return insert_lens_file(path, target);
}

int insert_lens_file() {
    return insert_lens_file_dialog(lens_data().current_surface);
}

int copy_surface_text(int first, int last, std::string& text, std::size_t limit) {
    text.clear();
    set_lens_string(&text, limit);
    for (int s = first; s <= last && s <= lens_data().image_surface && !lens_string_full(); ++s) {
        write_surface_commands(s, "NXT");
    }
    const bool full = lens_string_full();
    set_lens_string(nullptr);
    if (!full) return 0;
    text.clear();
    msg_box(kMsgOutOfMemory);
    return kMsgOutOfMemory;
}

int copy_surfaces_to_clipboard(int first, int last) {
    std::string text;
    if (const int rc = copy_surface_text(first, last, text); rc != 0) return rc;
    return put_surface_clipboard_text(text);
}

int put_surface_clipboard_text(const std::string& text) {
    platform::UiBackend* ui = platform::current_ui();
    if (ui == nullptr) return set_error_msg(kMsgClipboardUnavailable);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    std::vector<platform::UiBackend::ClipboardItem> items;
    items.push_back({platform::kSurfaceClipboardMime, bytes});
    items.push_back({"text/plain", bytes});
    if (ui->set_clipboard_items(std::move(items)) != 0) {
        return set_error_msg(kMsgClipboardUnavailable);
    }
    return 0;
}

std::string surface_clipboard_text(int first, int last) {
    std::string text;
    copy_surface_text(first, last, text);
    return text;
}

namespace {
void reset_lens_insert() {
    g_insert = InsertState{};
}
const platform::StateReset lens_insert_state_reset{"lens/lens_insert", reset_lens_insert,
                                                   platform::ResetLayer::lens};
}  // namespace
