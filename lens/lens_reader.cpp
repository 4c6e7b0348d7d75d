#include "lens/lens_reader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "lens/lens_data.h"
#include "lens/lens_file_format.h"
#include "lens/lens_file_layout.h"
#include "lens/optimise_links.h"
#include "lens/surface_groups.h"
#include "platform/state_reset.h"
#include "platform/text_file.h"
#include "runtime/dispatch.h"
#include "runtime/folder_lists.h"
#include "runtime/lens_command_hooks.h"
#include "runtime/lens_data_guard.h"
#include "runtime/lens_entry_state.h"
#include "runtime/messages.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/text_output.h"

namespace {

struct OldIndices {
    int surface;
    std::vector<double> indices;
};
// The finisher app/ installs at start, and the old indices a file being read gave.
struct LensReaderState {
    LensReadFinisher finisher = nullptr;
    std::vector<OldIndices> old_indices;
};

LensReaderState g_reader;

// The kept TN5 indices become model glasses, bound to the wavelengths the file ended with.
void apply_old_surface_indices() {
    if (g_reader.old_indices.empty()) return;
    const std::vector<OldIndices> kept = std::move(g_reader.old_indices);
    g_reader.old_indices.clear();
    const LensDataScope scope;
    run_command_string("LEN", 0);
    for (const OldIndices& k : kept) {
        if (k.surface < 1 || k.surface > lens_data().image_surface) continue;
        const SurfaceRecord& s = surface(k.surface);
        if (s.medium_kind == kMediumGlass || s.medium_kind == kMediumGlassFixed) continue;
        std::string line = "GLA \"SRF" + std::to_string(k.surface) + "GL\"";
        const int count =
            std::min<int>(static_cast<int>(k.indices.size()), lens_data().wavelength_count);
        for (int w = 0; w < count; ++w) line += " " + std::string(file_number_text(k.indices[w]));
        run_command_string(("GTO " + std::to_string(k.surface)).c_str(), 0);
        run_command_string(line.c_str(), 0);
    }
    run_command_string("END", 0);
}

constexpr int kSettingPrintHeader = 24;

bool lens_reader_starts(const std::string& line, const char* word) {
    return line.compare(0, std::strlen(word), word) == 0;
}

// The image surface a "LEN NEW" line gives (0 when it gives none the language reads before the
// line runs; one it refuses is said when the line runs).
long image_surface_of(const std::string& line) {
    const LensLineNumber n = lens_line_number(line, kLenImageSurfaceArgument);
    return n.given() ? static_cast<long>(std::clamp<double>(n.value, INT_MIN, INT_MAX)) : 0;
}

// The highest surface the lens of a file gives data to: its LEN NEW count, and the surfaces its
// steps (NXT, SRF) reach with lines after them, from where its GTO lines put it. A file is
// measured by what it holds before any of its lines runs, so that one larger than the program's
// lens is refused whole, not read up to the limit and kept in part. A GTO or END line naming a
// surface beyond the lens is a line refused on its own, as typed. The lines of a lens the file
// holds besides its own are not read, and do not count.
long highest_surface_held(const std::vector<std::string>& lines, const LensFileLayout& layout,
                          long limit) {
    if (layout.lens_begin == LensFileLayout::kNone) return 0;
    long highest = image_surface_of(lines[layout.lens_begin]);
    long current = 0;
    const std::size_t end = std::min(layout.lens_end, lines.size());
    for (std::size_t at = layout.lens_begin + 1; at < end; ++at) {
        if (const LensFileLayout::Refused* r = layout.refused_at(at)) {
            at = r->last;
            continue;
        }
        const LensLineWord word = lens_line_word(lines[at]);
        if (word.word.empty()) continue;
        const LensLineNumber given = lens_line_number(lines[at]);
        const long number =
            given.given() ? static_cast<long>(std::clamp<double>(given.value, INT_MIN, INT_MAX))
                          : 0;
        const LensSurfaceStep step = lens_surface_step(word);
        if (step == LensSurfaceStep::next) {
            ++current;
        } else if (step == LensSurfaceStep::go_to) {
            if (number >= 0 && number <= limit) current = number;
        } else {
            // A whole surface (SRF) is this surface's data, then the step to the next.
            highest = std::max(highest, current);
            if (word.word == "SRF" || word.word == "SRF_L") ++current;
        }
    }
    return highest;
}

// Files of version 5.2 and older drew two ray sets; three are drawn now.
void convert_old_ray_sets() {
    DrawingConditions* d = lens_data().drawing_conditions;
    if (d == nullptr) return;
    const int count = d->row_count;
    if (d->row_capacity < 3 || d->rows == nullptr) {
        auto* rows = static_cast<DrawingRaySet*>(mem_realloc(d->rows, 3, sizeof(DrawingRaySet)));
        if (rows == nullptr) {
            msg_box(kMsgOutOfMemory);
            return;
        }
        d->rows = rows;
        d->row_capacity = 3;
    }
    for (int k = count < 0 ? 0 : count; k < 3; ++k) {
        d->rows[k] = DrawingRaySet{};
        d->rows[k].wavelength = 1;
        d->rows[k].drawn = 1;
    }
    if (count <= 1) {
        if (count <= 0) {
            d->rows[0].pupil_min = -1.0;
            d->rows[0].pupil_max = 1.0;
            d->rows[0].ray_count = 3;
        }
        d->rows[1].field_fraction = 0.7;
        d->rows[1].ray_count = 0;
        d->rows[2].field_fraction = 1.0;
        d->rows[2].ray_count = 1;
        // The rows filled in are drawn: the set counts three.
        d->row_count = 3;
    } else if (count == 2 && std::abs(d->rows[1].field_fraction - 1.0) <= 1e-40) {
        d->rows[2] = d->rows[1];
        d->rows[1] = DrawingRaySet{};
        d->rows[1].field_fraction = 0.7;
        d->rows[1].wavelength = 1;
        d->rows[1].drawn = 1;
        d->row_count = 3;
    }
    mark_lens_bounds_stale();
}

}  // namespace

void report_line(int number, const std::string& line) {
    set_setting_flag(kSetOutputOn, 1);
    print_msg(kMsgErrorAtLine, number, line.c_str());
    set_setting_flag(kSetOutputOn, 0);
}

void say_block_unended(int number, const std::string& line) {
    set_setting_flag(kSetOutputOn, 1);
    print_msg(kMsgLensFileBlockUnended, number, line.c_str());
    set_setting_flag(kSetOutputOn, 0);
}

namespace {
// A line after the lens's END, outside every block, that opens none: a saved file puts there
// only blocks of its own (the lens opened again for its settings, variables, operands), and
// older files the drawing, spot and optimisation settings (words beginning DL, SD, OP, OM),
// which change no surface. Any other line runs on the lens as it stands, as typed after opening
// would, and is said: output is off while a file is read.
bool said_after_lens_end(const std::string& line) {
    const std::string& word = lens_line_word(line).word;
    if (word.empty() || word == "END") return false;
    if (word == "OPEN") return true;
    for (const char* settings : {"DL", "SD", "OP", "OM"}) {
        if (word.compare(0, 2, settings) == 0) return false;
    }
    return true;
}

void say_line_after_lens_end(int number, const std::string& line) {
    set_setting_flag(kSetOutputOn, 1);
    print_msg(kMsgLineAfterLensEnd, number, line.c_str());
    set_setting_flag(kSetOutputOn, 0);
}
}  // namespace

void keep_old_surface_indices(int surface, const std::vector<double>& indices) {
    g_reader.old_indices.push_back({surface, indices});
}

void set_lens_read_finisher(LensReadFinisher finisher) {
    g_reader.finisher = finisher;
}

bool lens_file_lines(const std::vector<std::string>& lines) {
    if (lines.empty()) return false;
    const std::string& first = lines.front();
    LensHeader header;
    return parse_lens_header(first, &header) || first.find("TAVO") != std::string::npos ||
           first.find("tavo") != std::string::npos || first.find("Tavo") != std::string::npos;
}

bool lens_file_holds_lens(const std::vector<std::string>& lines) {
    return lens_file_layout(lines).lens_begin != LensFileLayout::kNone;
}

void say_lines_not_read(const LensFileLayout::Refused& refused) {
    if (refused.last <= refused.line) return;
    const int first = static_cast<int>(refused.line) + 2;
    const int last = static_cast<int>(refused.last) + 1;
    const int output = get_setting_flag(kSetOutputOn);
    set_setting_flag(kSetOutputOn, 1);
    print_msg(refused.to_file_end ? kMsgSecondLensLinesSkippedToEnd : kMsgSecondLensLinesSkipped,
              first, last);
    set_setting_flag(kSetOutputOn, output);
}

void say_lens_not_read(const std::vector<std::string>& lines,
                       const LensFileLayout::Refused& refused) {
    show_error(set_error_msg(kMsgSecondLensInFile));
    const int output = get_setting_flag(kSetOutputOn);
    report_line(static_cast<int>(refused.line) + 1, lines[refused.line]);
    set_setting_flag(kSetOutputOn, output);
    say_lines_not_read(refused);
}

int read_lens_lines(const std::vector<std::string>& lines, std::string* comment) {
    LensData& l = lens_data();
    const int saved_group_start = l.group_start;
    const int saved_group_kind = l.group_kind_pending;
    l.group_start = l.group_kind_pending = l.group_pending = 0;
    const int output = get_setting_flag(kSetOutputOn);
    set_setting_flag(kSetOutputOn, 0);
    lens_flags().reading_lens_file = 1;
    lens_flags().reading_own_file = 1;
    lens_flags().file_lens_begun = 0;
    set_state_flag(kFlagLensReadInBulk);
    lens_flags().old_file = 0;
    std::snprintf(lens_flags().file_version, sizeof lens_flags().file_version, "3.00");

    // The new lens of an old file takes that file's two ray sets and clears the old-file mark;
    // the conversion to three sets after reading is kept here.
    bool old_version = false;
    g_reader.old_indices.clear();
    bool header_seen = false;
    bool comment_taken = false;
    bool in_section = false;
    int result = 0;
    const LensFileLayout layout = lens_file_layout(lines);
    if (highest_surface_held(lines, layout, surface_limit()) > surface_limit()) {
        result = set_error_msg(kMsgLensTooLarge, surface_limit());
    }
    if (result == 0) {
        const LensDataScope scope;
        BlocksBegun blocks;
        // The line run last was an END refused: the block it would have ended stays open for
        // the lines after it, and a file that ends there ends it as END alone would, the line
        // already named.
        bool last_end_refused = false;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            const int number = static_cast<int>(at) + 1;
            const std::string& line = lines[at];
            LensHeader header;
            if (!header_seen && parse_lens_header(line, &header)) {
                header_seen = true;
                if (lens_reader_starts(line, "//")) {
                    std::snprintf(lens_flags().file_version, sizeof lens_flags().file_version,
                                  "%.7s", header.version.c_str());
                }
                if (get_setting_flag(kSettingPrintHeader) != 0) {
                    set_setting_flag(kSetOutputOn, 1);
                    print_msg(kMsgLensFileVersion, lens_flags().file_version, header.sums.len,
                              header.sums.ope, header.sums.opc);
                    set_setting_flag(kSetOutputOn, 0);
                }
                lens_flags().old_file =
                    std::strtod(lens_flags().file_version, nullptr) <= 5.2 ? 1 : 0;
                old_version = lens_flags().old_file != 0;
                continue;
            }
            if (!header_seen && number == 1) {
                if (lens_file_lines(lines)) continue;
                result = set_error_msg(kMsgNotALensFile);
                break;
            }
            if (comment != nullptr && header_seen && !comment_taken &&
                lens_reader_starts(line, "// ")) {
                *comment = line.substr(3);
                comment_taken = true;
            }
            // A LEN line the file's lens is not read from is run, to be refused as typed, and the
            // lines of the lens it would begin are then not read.
            const LensFileLayout::Refused* refused = layout.refused_at(at);
            if (line.size() > kLensLineLimit) {
                // Said with why, as a line whose command fails is: no command runs to say it.
                msg_box(kMsgLensLineTooLong, line.substr(0, 40).c_str());
                report_line(number, line.substr(0, 60) + "...");
                if (refused != nullptr) {
                    say_lines_not_read(*refused);
                    at = refused->last;
                }
                continue;
            }
            const bool begins_lens = at == layout.lens_begin;
            if (begins_lens && image_surface_of(line) > surface_limit()) {
                result = set_error_msg(kMsgLensTooLarge, surface_limit());
                break;
            }
            if (lens_reader_starts(line, "RST NEW") || lens_reader_starts(line, "SDS NEW") ||
                lens_reader_starts(line, "OPE NEW") || lens_reader_starts(line, "VAR NEW")) {
                in_section = true;
            }
            // The file's lens has ended (its block begun and closed) and no block is open.
            const bool after_lens_end = lens_flags().file_lens_begun != 0 &&
                                        test_state_flag(kFlagLensEntryInProgress) == 0 &&
                                        blocks.count() == 0;
            const int line_begun = lens_line_begins();
            const int ran = run_command_string(line.c_str(), 0);
            lens_line_ended(line.c_str(), number, line_begun);
            if (!lens_line_word(line).word.empty()) {
                last_end_refused = ran != 0 && lens_block_line(line) == LensBlockLine::ends_block &&
                                   test_state_flag(kFlagLensEntryInProgress) != 0;
            }
            // A line that opens a block of its own (the lens again, a section) is not said.
            if (ran == 0 && refused == nullptr && after_lens_end && blocks.count() == 0 &&
                said_after_lens_end(line)) {
                say_line_after_lens_end(number, line);
            }
            if (refused != nullptr) {
                if (ran != 0) report_line(number, line);
                blocks.follow(number, line);
                say_lines_not_read(*refused);
                at = refused->last;
                continue;
            }
            if (ran != 0) {
                report_line(number, line);
                if (begins_lens) {
                    // Its other lines would change the lens in hand, which would then go by the
                    // file's name and be saved over it.
                    result = set_error_msg(kMsgLensBeginFailed, number);
                    break;
                }
                if (in_section) {
                    // The rest of a failing section is skipped up to its "END": the lens opened
                    // lacks what those lines give, so closing it asks to save. A line refused on
                    // its own changed nothing, and marks nothing.
                    lens_flags().changed_in_reading = 1;
                    while (++at < lines.size() &&
                           lens_block_line(lines[at]) != LensBlockLine::ends_block) {
                    }
                    run_command_string("END", 0);
                } else {
                    lens_line_refused(line.c_str(), line_begun);
                }
                blocks.follow(number, line);
                continue;
            }
            if (std::exchange(lens_flags().end_line_not_taken, 0) != 0) report_line(number, line);
            if (lens_block_line(line) == LensBlockLine::ends_block) in_section = false;
            blocks.follow(number, line);
        }
        // A damaged file that ends inside blocks of its own: the lines typed next are not its.
        // The block ended holds what the file holds, no more and no less: ending it changes
        // nothing a save would write back, and a set-up that fails is said by the opening.
        using Tell = void (*)(int, const std::string&);
        const Tell quiet = [](int, const std::string&) {};
        blocks.end_all(last_end_refused ? quiet : say_block_unended);
    }

    // Lines that had turned the output off (a quiet procedure) stay quiet after the read.
    set_setting_flag(kSetOutputOn, output);
    lens_flags().reading_lens_file = 0;
    lens_flags().reading_own_file = 0;
    lens_flags().file_lens_begun = 0;
    clear_state_flag(kFlagLensReadInBulk);
    l.group_start = saved_group_start;
    l.group_kind_pending = saved_group_kind;
    if (result == 0) apply_old_surface_indices();
    g_reader.old_indices.clear();
    if (result == 0) result = fold_group_thickness();
    if (g_reader.finisher != nullptr) g_reader.finisher();
    optimise_after_lens_read();
    if (old_version) convert_old_ray_sets();
    return result;
}

int read_lens_file(const std::string& path, std::string* comment) {
    std::vector<std::string> lines;
    if (const int status = platform::read_text_lines(path, lines); status != 0) {
        return report_read_failure(kMsgCannotOpenLensInput, path, status);
    }
    if ((lines.empty() || lens_file_lines(lines)) && !lens_file_holds_lens(lines)) {
        return set_error_msg(kMsgLensFileHoldsNoLens, path.c_str());
    }
    if (!lens_file_lines(lines)) return set_error_msg(kMsgFileNotALensFile, path.c_str());
    return read_lens_lines(lines, comment);
}

namespace {
// The finisher is installed once at start and stays; indices kept from a read half done go.
void reset_lens_reader() {
    std::vector<OldIndices>().swap(g_reader.old_indices);
}
const platform::StateReset lens_reader_state_reset{"lens/lens_reader", reset_lens_reader,
                                                   platform::ResetLayer::lens};
}  // namespace
