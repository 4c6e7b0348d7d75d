#include "lens/import_frame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kpl/kpl_lexer.h"
#include "lens/glass_cache.h"
#include "lens/glass_catalog.h"
#include "lens/glass_lookup.h"
#include "lens/import_readers.h"
#include "lens/lens_data.h"
#include "lens/lens_file_commands.h"
#include "lens/lens_file_format.h"
#include "lens/lens_reader.h"
#include "lens/lens_reset.h"
#include "lens/lens_value_ranges.h"
#include "lens/surface_groups.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_setters.h"
#include "numeric/constants.h"
#include "platform/state_reset.h"
#include "platform/status.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/definitions.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/folder_lists.h"
#include "runtime/lens_command_hooks.h"
#include "runtime/lens_data_guard.h"
#include "runtime/list_words.h"
#include "runtime/messages.h"
#include "runtime/number_checks.h"
#include "runtime/parameters.h"
#include "runtime/settings.h"
#include "runtime/state_flags.h"
#include "runtime/table_messages.h"
#include "runtime/text_case.h"
#include "runtime/text_output.h"
#include "tables/table_names.h"

namespace {

constexpr int kCmdLensEnd = kCmdEndL;
constexpr int kCmdGlassHandler = kCmdGlaL;
constexpr int kLineLimit = 255;

// The import under way, the file last imported and the reader that read it, the hooks installed
// at start, and the reader the file dialog offers first.
struct ImportFrameState {
    ImportState current;
    std::string imported_file;
    int imported_kind = 0;  // the reader that read imported_file
    ImportHooks hooks;
    int dialog_kind = kImportLensCard;
};

ImportFrameState g_frame;

// Counts a line (from 1) as not used, once. Only the naming below and the words no command
// takes, named together at the end, come here: no line counts without being named.
void count_unused_line(int line) {
    std::vector<int>& lines = g_frame.current.unused_lines;
    if (line <= 0) return;
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

// The extension after the last '.' of the file part, lower case; empty when there is none.
std::string extension_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return lower_text(path.substr(dot + 1));
}

int run_setup() {
    return g_frame.hooks.lens_setup != nullptr ? g_frame.hooks.lens_setup(0) : 0;
}

// A character's code in UTF-8, appended.
void append_utf8(std::string& text, unsigned code) {
    if (code < 0x80) {
        text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (code >> 6)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (code >> 12)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (code >> 18)));
        text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Whether the bytes are UTF-8 a writer produces: no stray or missing continuation byte, no
// overlong form, no surrogate, nothing above the last character.
bool is_utf8(const std::string& bytes) {
    for (std::size_t k = 0; k < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[k]);
        if (lead < 0x80) {
            ++k;
            continue;
        }
        const std::size_t length = (lead & 0xE0) == 0xC0   ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (length == 0 || k + length > bytes.size()) return false;
        unsigned code = lead & (0x7F >> length);
        for (std::size_t j = 1; j < length; ++j) {
            const auto next = static_cast<unsigned char>(bytes[k + j]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) ||
            (length == 4 && code < 0x10000) || (code >= 0xD800 && code <= 0xDFFF) ||
            code > 0x10FFFF) {
            return false;
        }
        k += length;
    }
    return true;
}

// The file's text in UTF-8, as the program shows and keeps every text: UTF-8 is kept whole;
// text that is not valid UTF-8 is taken as ISO-8859-1, byte for byte, as older files are written.
std::string file_text_utf8(const std::string& bytes) {
    return is_utf8(bytes) ? bytes : import_text_utf8(bytes);
}

// Bytes to lines of UTF-8: a UTF-16 byte-order mark (either order) decodes two-byte units and
// their surrogate pairs (a lone surrogate becomes '?'); a UTF-8 mark is dropped; lines end at LF
// or CR LF.
std::vector<std::string> decode_lines(const std::string& bytes) {
    std::string text;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if (bytes.size() >= 2 &&
        ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        const auto unit_at = [&](std::size_t k) -> unsigned {
            return little ? byte(k) | (byte(k + 1) << 8) : (byte(k) << 8) | byte(k + 1);
        };
        text.reserve(bytes.size() / 2);
        for (std::size_t k = 2; k + 1 < bytes.size(); k += 2) {
            const unsigned unit = unit_at(k);
            if (unit >= 0xD800 && unit <= 0xDBFF && k + 3 < bytes.size() &&
                unit_at(k + 2) >= 0xDC00 && unit_at(k + 2) <= 0xDFFF) {
                append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(k + 2) - 0xDC00));
                k += 2;
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                text.push_back('?');
            } else {
                append_utf8(text, unit);
            }
        }
    } else if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        text = file_text_utf8(bytes.substr(3));
    } else {
        text = file_text_utf8(bytes);
    }
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // A carriage return is no character of a text the lens keeps: its file drops it, so a
        // title holding one would read back as another text.
        std::erase(line, '\r');
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// The notes of an import are printed although the lines it runs keep the output off.
struct OutputOn {
    std::uint8_t saved = get_setting_flag(kSetOutputOn);
    OutputOn() { set_setting_flag(kSetOutputOn, 1); }
    ~OutputOn() { set_setting_flag(kSetOutputOn, saved); }
    OutputOn(const OutputOn&) = delete;
    OutputOn& operator=(const OutputOn&) = delete;
};

void print_with_output(const char* format, int number, const std::string& line) {
    const OutputOn output_on;
    text_printf(format, number, line.c_str());
}

// The beam radius the file's aperture gives, taken as any beam radius is; the line that gave
// the aperture is named when it is refused.
void resolved_beam_radius(double radius) {
    import_taken(set_entrance_beam_radius(radius), g_frame.current.aperture_line);
}

// Aperture values given in foreign terms become an entrance beam radius.
int resolve_import_aperture() {
    LensData& l = lens_data();
    const int mode = g_frame.current.pending_aperture;
    g_frame.current.pending_aperture = 0;
    if (mode == kPendingEntrancePupil) {
        const double b = l.entrance_pupil_radius;
        if (b != 0.0 && std::isfinite(b)) {
            resolved_beam_radius(l.entrance_beam_radius * l.entrance_beam_radius / b);
        }
    } else if (mode == kPendingFNumber) {
        const double u = l.image_axial_slope;
        const double denominator = std::fabs(2.0 * g_frame.current.f_number * u);
        if (denominator > 0.0 && std::isfinite(denominator)) {
            resolved_beam_radius(1.0 / denominator);
        } else {
            import_note_ignored("F-number", "the lens forms no image to fit it to");
        }
    } else if (mode == kPendingStopApertures) {
        const int stop = std::clamp(l.aperture_stop, 0, l.image_surface);
        const SurfaceRecord& s = surface(stop);
        if (s.axial_ray_height == 0.0 || !std::isfinite(s.axial_ray_height)) {
            resolved_beam_radius(1.0);
        } else if (s.aperture_radius != 0.0) {
            resolved_beam_radius(l.entrance_beam_radius *
                                 std::fabs(s.aperture_radius / s.axial_ray_height));
        }
    }
    if (mode >= kPendingEntrancePupil) l.aperture_is_na = 0;
    return run_setup();
}

int resolve_import_field() {
    LensData& l = lens_data();
    if (g_frame.current.pending_field != kPendingImageHeight) return 0;
    g_frame.current.pending_field = 0;
    l.field_is_angle = 0;
    // The object at its distance gives the image height the target scales; the scaled height
    // is taken as any object height is, and when refused the lens keeps the one it had.
    const double kept = l.object_height;
    l.object_height = surface(0).thickness;
    if (const int rc = run_setup(); rc != 0) return rc;
    const double h = surface(l.image_surface).chief_ray_height;
    const double scaled = h != 0.0 && std::isfinite(h)
                              ? l.object_height * g_frame.current.image_height / h
                              : l.object_height;
    l.object_height = kept;
    import_taken(set_object_height(scaled), g_frame.current.image_height_line);
    return run_setup();
}

// A glass made from index and Abbe number while the file was read took the wavelengths the
// lens had at that moment; the file may reorder them later (a reference wavelength, a ".seq"
// file without one). Its index belongs to the lens's final primary wavelength and its Abbe
// number to the final second and third.
void rebind_abbe_glasses() {
    const LensData& l = lens_data();
    for (const int n : g_frame.current.abbe_glass_surfaces) {
        if (n < 0 || n > l.image_surface) continue;
        SurfaceRecord& s = surface(n);
        if (s.medium_kind != kMediumModelIndexAbbe) continue;
        const int index = find_cached_glass(s.medium_name, CachedGlass::kModel);
        if (index < 0) continue;
        bind_index_abbe_glass(glass_cache().entries[index]);
    }
}

struct SavedGroup {
    int start, kind, pending;
};

}  // namespace

const std::string& imported_file() {
    return g_frame.imported_file;
}

void forget_imported_file() {
    g_frame.imported_file.clear();
    g_frame.imported_kind = 0;
}

ImportState& import_state() {
    return g_frame.current;
}

void set_import_hooks(const ImportHooks& hooks) {
    g_frame.hooks = hooks;
}

const ImportHooks& import_hooks() {
    return g_frame.hooks;
}

int import_kind_for(int kind, const std::string& path) {
    if (kind == kImportByExtension) {
        const std::string ext = extension_of(path);
        if (ext == "zmx") return kImportZmx;
        if (ext == "seq") return kImportSeq;
        if (ext == "len" || ext == "lns" || ext == "dat") return kImportLenLnsDat;
        return kImportLensCard;
    }
    if (kind == kImportLenLnsDat || kind == kImportSeq || kind == kImportZmx) return kind;
    return kImportLensCard;
}

int import_keyword_allowed(char letter) {
    // A keyword of one format typed by a user, or written under its full name into a file of
    // another format, would change a lens its reader is not building.
    if (lens_flags().reading_lens_file == 0 || command_context_letter() != letter) {
        return set_error_msg(kMsgImportKeywordOutside);
    }
    return 0;
}

void import_unused_line_args(int line, int code, std::span<const FormatArg> args) {
    if (line <= 0) line = g_frame.current.line;
    count_unused_line(line);
    std::vector<FormatArg> named;
    named.reserve(args.size() + 1);
    named.emplace_back(line);
    named.insert(named.end(), args.begin(), args.end());
    const OutputOn output_on;
    print_msg_args(code, named);
}

void import_note_args(int code, std::span<const FormatArg> args) {
    const OutputOn output_on;
    print_msg_args(code, args);
}

void import_note_ignored(const char* what, const char* why) {
    import_unused_line(0, kMsgImportValueIgnored, what, why);
}

bool import_taken(int rc, int line) {
    if (rc == 0) return true;
    // The setters name the value and its range in the error text; a bare number is a message.
    const std::string why =
        rc == kErrorTextReady ? std::string(error_text_buffer()) : format_message(rc, {});
    import_unused_line(line, kMsgImportValueRefused, why);
    return false;
}

bool import_glass_name_kept(int surface, const std::string& name, const char* instead) {
    if (glass_name_fits(name)) return true;
    import_unused_line(0, kMsgImportGlassNameTooLong, surface, name.substr(0, 60), kGlassNameLength,
                       instead);
    return false;
}

void import_lines_not_read(const std::vector<int>& lines, const std::string& keyword, int at) {
    if (lines.empty()) return;
    for (const int line : lines) count_unused_line(line);
    const OutputOn output_on;
    if (lines.size() == 1) {
        print_msg(kMsgImportLineAfterEnd, lines.front(), keyword.c_str(), at);
    } else {
        print_msg(kMsgImportLinesAfterEnd, lines.front(), lines.back(),
                  static_cast<int>(lines.size()), keyword.c_str(), at);
    }
}

void import_configuration_lines_not_read(const std::vector<int>& lines, int configuration, int at) {
    // The lens is the file's first configuration, as a lens holds one; the others' lines are
    // counted with every line not read.
    if (lines.empty()) return;
    for (const int line : lines) count_unused_line(line);
    const OutputOn output_on;
    if (lines.size() == 1) {
        print_msg(kMsgImportLineOtherConfiguration, lines.front(), configuration, at);
    } else {
        print_msg(kMsgImportLinesOtherConfiguration, lines.front(), lines.back(),
                  static_cast<int>(lines.size()), configuration, at);
    }
}

void import_note_words_after(int used, const char* why) {
    std::string words;
    for (int k = used; k < arg_count(); ++k) {
        if (!import_arg_given(k)) continue;
        const ArgCell* c = arg_cell(k);
        std::string word = import_text_arg(k);
        if (c != nullptr && c->type != kArgChar) {
            char number[32];
            std::snprintf(number, sizeof number, "%.10g", arg_double(k));
            word = number;
        }
        words += (words.empty() ? "" : " ") + word;
    }
    if (words.empty()) return;
    const std::string what = "the words " + words.substr(0, 40) + (words.size() > 40 ? "..." : "");
    import_note_ignored(what.c_str(), why);
}

void import_pending_aperture(int mode) {
    // The file's last aperture is the lens's; one given before it is said to be replaced.
    const int before = g_frame.current.aperture_line;
    if (before != 0 && before != g_frame.current.line) {
        import_note(kMsgImportApertureReplaced, g_frame.current.line, before);
    }
    g_frame.current.pending_aperture = mode;
    g_frame.current.aperture_line = g_frame.current.line;
}

bool import_value_kept(double value, const char* name) {
    if (lens_keeps_value(value)) return true;
    char what[80];
    std::snprintf(what, sizeof what, "the %.40s %.10g", name, value);
    import_note_ignored(what,
                        std::isfinite(value) ? "beyond what a lens holds" : "not a finite number");
    return false;
}

bool import_wavelength_kept(double micrometres) {
    if (!import_value_kept(micrometres, "wavelength")) return false;
    if (wavelength_in_range(micrometres)) return true;
    char what[48];
    std::snprintf(what, sizeof what, "the wavelength %.10g", micrometres);
    char why[80];
    std::snprintf(why, sizeof why, "a wavelength lies above 0 and at most %g micrometres",
                  kMaxDefaultWavelength);
    import_note_ignored(what, why);
    return false;
}

bool import_weight_kept(double weight) {
    if (!import_value_kept(weight, "weight")) return false;
    if (weight >= 0.0) return true;
    char what[48];
    std::snprintf(what, sizeof what, "the weight %.10g", weight);
    import_note_ignored(what, "a weight is 0 or more");
    return false;
}

void import_field_on_axis() {
    set_field_angle_degrees(0.0, nullptr);
    g_frame.current.pending_field = 0;
    const OutputOn output_on;
    print_msg(kMsgImportFieldOnAxis, g_frame.current.line,
              lens_data().field_angle * kDegreesPerRadian);
}

void import_field_angle(double degrees) {
    bool on_axis = false;
    if (!import_taken(set_field_angle_degrees(degrees, &on_axis))) return;
    if (on_axis) import_field_on_axis();
}

void import_object_height(double height) {
    // A height of 0 is a field on axis; one of another size below the least is refused as
    // typed, and the lens keeps its field.
    if (height == 0.0) {
        import_field_on_axis();
        return;
    }
    import_taken(set_object_height(height));
}

void import_print_line(int code, int number, const std::string& first, const std::string& second) {
    const OutputOn output_on;
    print_msg(code, g_frame.current.line, number, first.c_str(), second.c_str());
}

void import_print(int code, int number, const std::string& first, const std::string& second) {
    const OutputOn output_on;
    print_msg(code, number, first.c_str(), second.c_str());
}

int import_run_native(const std::string& line) {
    const bool flag = test_state_flag(kFlagLensEntryInProgress) != 0;
    set_state_flag(kFlagLensEntryInProgress);
    const int depth = command_context_depth();
    int rc = push_command_context('L');
    const bool pushed = rc == 0 && command_context_depth() > depth;
    if (rc == 0) rc = run_command_string(line.c_str(), 0);
    if (pushed) pop_command_context();
    if (!flag) clear_state_flag(kFlagLensEntryInProgress);
    return rc;
}

std::string import_model_glass_name(int n, const std::string& wanted, const std::string& cut) {
    if (!catalogue_holds(cut)) return cut;
    // A mark no catalogue name carries ends the cut name, so that the lens's model glass is never
    // listed, written or read back as the catalogue glass whose name the cut gives.
    const std::string stem =
        cut.substr(0, std::min<std::size_t>(cut.size(), kMediumNameLength - 2));
    std::string name;
    for (int k = 0; k <= 9; ++k) {
        name = k == 0 ? cut.substr(0, kMediumNameLength - 1) + "~" : stem + "~" + std::to_string(k);
        if (!catalogue_holds(name)) break;
    }
    import_print_line(
        cut == wanted ? kMsgImportModelGlassNamedAsCatalogue : kMsgImportModelGlassRenamed, n, name,
        cut);
    return name;
}

namespace {

// The glass command defines a model glass's indices at the lens wavelengths from the first on:
// those the file gives from wavelength first on are moved to the wavelengths they are given for,
// and the glass's indices at the others follow from them as from any model glass's.
void move_model_indices(int n, int first, int count) {
    const int cached = find_cached_glass(surface(n).medium_name, CachedGlass::kModel);
    if (cached < 0) return;
    GlassData& g = glass_cache().entries[cached];
    const LensData& l = lens_data();
    if (g.model_wavelengths == nullptr || first + count > l.wavelength_count) return;
    for (int k = 0; k < count; ++k) {
        g.model_wavelengths[k] = l.wavelengths[first + k].wavelength;
    }
    lens_flags().materials_changed = 1;
}

}  // namespace

int import_model_glass(int n, const std::string& given, bool abbe, const double* values, int count,
                       int first) {
    // A name too long to keep is cut, and never to another glass's name.
    const std::string name =
        given.size() > static_cast<std::size_t>(kMediumNameLength)
            ? import_model_glass_name(n, given, given.substr(0, kMediumNameLength))
            : given;
    // A file's list of indices is no far-wavelength list the program wrote: an index no glass
    // has is refused as the index of an index and Abbe number is, and the line is not used.
    for (int k = 0; !abbe && k < count; ++k) {
        if (const int rc = refuse_unfit_model_index(values[k]); rc != 0) {
            import_taken(rc);
            return rc;
        }
    }
    // Without an index at the first wavelength there is no glass to make: the surface keeps
    // its medium, said as what it is.
    if (!abbe && count == 0 && surface(n).medium_kind == kMediumAir) {
        import_unused_line(0, kMsgImportGlassMissingAir, name);
        return kMsgGlassNotInCatalogue;
    }
    char text[kMediumNameLength + 1] = {};
    std::snprintf(text, sizeof text, "%.*s", kMediumNameLength, name.c_str());
    std::vector<ArgCell> cells;
    cells.push_back(int_cell(abbe ? 1 : 0));
    cells.push_back(text_cell(text));
    const int limit = std::min(count, kScratchCellCount - 2);
    for (int k = 0; k < limit; ++k) cells.push_back(double_cell(values[k]));
    const int saved = lens_data().current_surface;
    set_current_surface(n);
    const bool flag = test_state_flag(kFlagLensEntryInProgress) != 0;
    set_state_flag(kFlagLensEntryInProgress);
    const int rc =
        call_command_handler(kCmdGlassHandler, cells.data(), static_cast<int>(cells.size()));
    if (rc == 0 && abbe) g_frame.current.abbe_glass_surfaces.push_back(n);
    if (rc == 0 && !abbe && first > 0) move_model_indices(n, first, count);
    if (!flag) clear_state_flag(kFlagLensEntryInProgress);
    set_current_surface(saved);
    // A glass the command refuses (an index no glass has) leaves the surface's medium: the line
    // is one the lens does not hold, said and counted as such.
    import_taken(rc);
    return rc;
}

bool import_catalogue_glass(int n, const std::string& name, int maker_catalog) {
    // A name longer than a catalogue's, cut to fit, may be another glass's name.
    if (!glass_name_fits(name)) return false;
    char padded[kGlassNameLength + 1];
    std::string upper = name.substr(0, kGlassNameLength);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    pad_glass_name(upper.c_str(), padded);
    int catalog = 0;
    char rewritten[kGlassNameLength + 1] = {};
    if (find_glass(padded, catalog, rewritten) < 0) return false;
    const char* stored = rewritten[0] != '\0' ? rewritten : padded;
    if (set_surface_medium(n, kMediumGlass, stored, 0) != 0) return false;
    // The glass is kept, but the line named another maker for it: the lens may hold a glass
    // the file's author did not mean.
    if (maker_catalog >= 0 && catalog != maker_catalog) {
        import_note(kMsgImportGlassOfOtherMaker, g_frame.current.line, n, shown_glass_name(stored),
                    glass_catalog_name(maker_catalog), glass_catalog_name(catalog));
    }
    return true;
}

namespace {

// A glass name as files spell it loosely: upper case, without '-', '_' and blanks.
std::string loose_glass_name(const std::string& name) {
    std::string key;
    for (const char c : name) {
        if (c != '-' && c != '_' && c != ' ') key.push_back(c);
    }
    return upper_text(key);
}

}  // namespace

std::string catalogue_glass_like(const std::string& name, const std::vector<int>& catalogs) {
    const std::string key = loose_glass_name(name);
    if (key.empty()) return {};
    std::vector<int> searched = catalogs;
    if (searched.empty()) {
        for (int c = 0; c < kGlassCatalogCount; ++c) searched.push_back(c);
    }
    std::string found;
    for (const int c : searched) {
        if (c < 0 || c >= kGlassCatalogCount) continue;
        const GlassCatalog& catalog = glass_catalog(c);
        for (int k = 0; k < catalog.count && k < kCatalogRoom; ++k) {
            const std::string stored(catalog.glasses[k].name, kGlassNameLength);
            if (loose_glass_name(stored) != key) continue;
            std::string trimmed = stored.substr(0, stored.find_last_not_of(' ') + 1);
            if (!found.empty() && found != trimmed) return {};
            found = trimmed;
        }
    }
    return found;
}

bool catalogue_holds(const std::string& name) {
    if (!glass_name_fits(name)) return false;
    char padded[kGlassNameLength + 1];
    pad_glass_name(upper_text(name).c_str(), padded);
    int catalog = 0;
    return find_glass(padded, catalog) >= 0;
}

std::string import_glass_without_prefix(const std::string& bare, const std::vector<int>& catalogs) {
    if (catalogue_holds(bare)) return upper_text(bare);
    return catalogue_glass_like(bare, catalogs);
}

namespace {

struct Maker {
    const char* name;
    int catalog;
};
// The catalogue files in the order glass_catalog numbers them.
const Maker kMakers[] = {{"MISC", 1},    {"OHARA", 2},  {"HOYA", 3},
                         {"CORNING", 4}, {"SCHOTT", 5}, {"SHARED", 6}};

}  // namespace

int glass_catalog_of_maker(const std::string& maker) {
    const std::string upper = upper_text(maker);
    for (const Maker& m : kMakers)
        if (upper == m.name) return m.catalog;
    return -1;
}

std::string glass_catalog_name(int catalog) {
    for (const Maker& m : kMakers)
        if (catalog == m.catalog) return m.name;
    return catalog == kPrivateCatalog ? "private" : "obsolete";
}

std::string import_text_utf8(const std::string& text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (const char c : text) append_utf8(utf8, static_cast<unsigned char>(c));
    return utf8;
}

bool import_set_title(const std::string& text) {
    LensData& l = lens_data();
    // A title is held as it is typed and as the lens file writes and reads it back, in UTF-8, as
    // the file's lines are read; a title too long is cut between characters, never within one.
    const bool cut = text.size() > static_cast<std::size_t>(kTitleLength);
    if (!cut) {
        std::snprintf(l.title, sizeof l.title, "%s", text.c_str());
    } else {
        std::size_t end = kTitleLength - 3;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        std::snprintf(l.title, sizeof l.title, "%s...", text.substr(0, end).c_str());
    }
    std::memcpy(l.title_copy, l.title, sizeof l.title_copy);
    return cut;
}

int import_given_count() {
    int n = 0;
    for (int k = 0; k < arg_count(); ++k) {
        if (import_arg_given(k)) n = k + 1;
    }
    return n;
}

bool import_arg_left_out(int k) {
    return k >= 0 && k + 1 < 64 && (g_frame.current.left_out_words >> (k + 1) & 1U) != 0;
}

bool import_arg_given(int k) {
    const ArgCell* c = arg_cell(k);
    return c != nullptr && c->status == kArgGiven;
}

bool import_arg_empty(int k) {
    return k >= 0 && k + 1 < 64 && (g_frame.current.empty_words >> (k + 1) & 1U) != 0;
}

void import_empty_arg_said(int k) {
    if (k >= 0 && k + 1 < 64) g_frame.current.said_words |= std::uint64_t{1} << (k + 1);
}

void import_field_not_given(const std::string& what, const std::string& kept) {
    const OutputOn output_on;
    print_msg(kMsgImportFieldNotGiven, g_frame.current.line, what.c_str(), kept.c_str());
}

std::string import_text_arg(int k) {
    const ArgCell* c = arg_cell(k);
    if (c == nullptr || c->type != kArgChar || c->text_length == 0 || c->value.text == nullptr) {
        return {};
    }
    return std::string(c->value.text,
                       strnlen(c->value.text, static_cast<std::size_t>(c->text_length)));
}

namespace {

// The table's first places.size() entries are the file's, each at its place in the file's list.
void take_wavelength_table(std::vector<int> places, bool beyond_table) {
    LensData& l = lens_data();
    l.wavelength_count = static_cast<int>(places.size());
    g_frame.current.wavelength_places = std::move(places);
    l.current_wavelength = 0;
    lens_flags().wavelengths_changed = 1;
    lens_flags().materials_changed = 1;
    if (beyond_table) import_note_ignored("wavelengths", "beyond the wavelength table");
}

}  // namespace

void import_set_wavelengths(double scale, bool skip_gaps) {
    // A wavelength left out of the line (not written, or a number no lens holds) keeps its
    // place, so that the weights and the reference stay with the wavelengths they are given for.
    std::vector<double> listed;
    std::vector<bool> empty;
    for (int k = 0; k < import_given_count(); ++k) {
        const bool none = skip_gaps && !import_arg_given(k) && !import_arg_left_out(k);
        if (none) import_wavelength_not_given(k);
        empty.push_back(none);
        listed.push_back(import_arg_given(k) ? arg_double(k) : std::nan(""));
    }
    // An empty field that ends the list is a wavelength the file leaves out as well: the table
    // holds those before it.
    for (int k = import_given_count(); skip_gaps && k < arg_count(); ++k) {
        if (import_arg_empty(k)) import_wavelength_not_given(k);
    }
    import_wavelengths_in_place(listed, scale, skip_gaps ? &empty : nullptr);
}

void import_wavelength_not_given(int place) {
    import_empty_arg_said(place);
    const OutputOn output_on;
    print_msg(kMsgImportWavelengthNotGiven, g_frame.current.line, place + 1);
}

void import_wavelengths_in_place(const std::vector<double>& listed, double scale,
                                 const std::vector<bool>* empty) {
    LensData& l = lens_data();
    if (listed.empty()) return;
    const int capacity = max_wavelengths();
    const int given = static_cast<int>(listed.size());
    const int count = std::min(given, capacity);
    // An empty field of the file's list is no wavelength of the lens: it makes no entry, and the
    // entries after it keep their places in the list, so that what the file gives per wavelength
    // (weights, indices) still goes to the wavelength it was given for. The new lens's wavelength
    // of that place would be one the file never names.
    const auto is_empty = [empty](int i) {
        return empty != nullptr && i < static_cast<int>(empty->size()) &&
               (*empty)[static_cast<std::size_t>(i)];
    };
    std::vector<int> places;
    for (int i = 0; i < count; ++i) {
        if (is_empty(i)) continue;
        const int entry = static_cast<int>(places.size());
        // A wavelength left out keeps the one the new lens has in its place, so that those
        // after it stay the wavelengths the file gives them for (the reference among them).
        const double v = listed[static_cast<std::size_t>(i)] * scale;
        const bool held = !std::isnan(v) && lens_keeps_value(v);
        if (held && !wavelength_in_range(v) && entry < l.wavelength_count) {
            // Refused with its range, as WV typed refuses it, and the entry's own kept.
            import_taken(
                refuse_wavelength(v, entry + 1, l.wavelengths[entry].wavelength, "the new lens's"));
        } else if (!std::isnan(v) && import_wavelength_kept(v)) {
            l.wavelengths[entry].wavelength = v;
        } else if (entry < l.wavelength_count) {
            // The lens has a wavelength there the file never gave: said as what it is.
            char kept[32];
            std::snprintf(kept, sizeof kept, "%.6f", l.wavelengths[entry].wavelength);
            const OutputOn output_on;
            print_msg(kMsgImportWavelengthKept, g_frame.current.line, entry + 1, kept);
        } else {
            // No wavelength of the lens stands in its place: the table ends before it.
            bool more = false;
            for (int m = i + 1; m < count; ++m) {
                if (!is_empty(m) && !std::isnan(listed[static_cast<std::size_t>(m)])) more = true;
            }
            if (more) import_note_ignored("wavelengths after a gap", "none stands in its place");
            break;
        }
        if (l.wavelengths[entry].weight == 0.0) l.wavelengths[entry].weight = 1.0;
        places.push_back(i);
    }
    // None given: the lens keeps its table.
    if (places.empty() && empty != nullptr) {
        if (given > capacity) import_note_ignored("wavelengths", "beyond the wavelength table");
        return;
    }
    take_wavelength_table(std::move(places), given > capacity);
}

int import_wavelength_place(int entry) {
    const std::vector<int>& places = g_frame.current.wavelength_places;
    return places.empty() || entry < 0 || entry >= static_cast<int>(places.size())
               ? entry
               : places[static_cast<std::size_t>(entry)];
}

void import_set_weights() {
    LensData& l = lens_data();
    const int given = import_given_count();
    // Weights go with the wavelengths by place: one left out keeps the weight its entry had.
    const int entries = g_frame.current.wavelength_places.empty()
                            ? std::min(given, max_wavelengths())
                            : l.wavelength_count;
    for (int i = 0; i < entries; ++i) {
        const int place = import_wavelength_place(i);
        if (place < given && import_arg_given(place) && import_weight_kept(arg_double(place))) {
            l.wavelengths[i].weight = arg_double(place);
        }
    }
    if (given > max_wavelengths()) import_note_ignored("weights", "beyond the wavelength table");
}

namespace {

// Swaps two entries of the wavelength table, and their places in the file's list with them.
void swap_wavelengths(int a, int b) {
    LensData& l = lens_data();
    std::swap(l.wavelengths[a], l.wavelengths[b]);
    std::vector<int>& places = g_frame.current.wavelength_places;
    if (a < static_cast<int>(places.size()) && b < static_cast<int>(places.size())) {
        std::swap(places[static_cast<std::size_t>(a)], places[static_cast<std::size_t>(b)]);
    }
}

}  // namespace

bool import_reference_wavelength(int ref) {
    LensData& l = lens_data();
    const int n = l.wavelength_count;
    int entry = -1;
    for (int i = 0; i < n && entry < 0; ++i) {
        if (import_wavelength_place(i) == ref - 1) entry = i;
    }
    if (ref < 1 || entry < 0) {
        import_note_ignored("reference wavelength", "no such wavelength");
        return false;
    }
    const WavelengthEntry* w = l.wavelengths;
    swap_wavelengths(entry, 0);
    if (n > 2) {
        int shortest = 1;
        for (int k = 2; k < n; ++k)
            if (w[k].wavelength < w[shortest].wavelength) shortest = k;
        swap_wavelengths(shortest, 1);
        int longest = 2;
        for (int k = 3; k < n; ++k)
            if (w[k].wavelength > w[longest].wavelength) longest = k;
        swap_wavelengths(longest, 2);
    }
    lens_flags().wavelengths_changed = 1;
    lens_flags().materials_changed = 1;
    return true;
}

void import_even_term(int n, int order, double value) {
    SurfaceRecord& s = surface(n);
    if (s.spline != nullptr && value != 0.0) {
        import_taken(set_error_msg(kMsgAsphereBesideSpline, n));
        return;
    }
    if (s.asphere != nullptr && s.asphere->kind != kAsphereEven &&
        s.asphere->kind != kAsphereSeries) {
        import_note_ignored("asphere coefficient", "the surface holds another asphere form");
        return;
    }
    if (value == 0.0 && s.asphere == nullptr) return;
    const int slot = order / 2;
    // The record of AD to AG holds r^4 to r^10; the series form holds every even order.
    if (s.asphere == nullptr && order >= 4 && order <= 10) {
        import_taken(set_polynomial_asphere_term(n, order, value));
        return;
    }
    if (s.asphere != nullptr && s.asphere->kind == kAsphereEven && order >= 4 &&
        slot < s.asphere->entered_count) {
        import_taken(set_polynomial_asphere_term(n, order, value));
        return;
    }
    if (!import_taken(refuse_unkept_lens_value(value))) return;
    std::vector<double> kept;
    if (s.asphere != nullptr) {
        kept.assign(s.asphere->entered, s.asphere->entered + s.asphere->entered_count);
    }
    if (static_cast<int>(kept.size()) <= slot) kept.resize(static_cast<std::size_t>(slot) + 1);
    const int count = static_cast<int>(kept.size());
    if (alloc_asphere_record(n, kAsphereSeries, 2 * (count - 1)) != 0 || s.asphere == nullptr ||
        s.asphere->entered_count < count) {
        import_note_ignored("asphere coefficient", "no room for it");
        return;
    }
    kept[static_cast<std::size_t>(slot)] = value;
    for (int k = 0; k < count; ++k) s.asphere->entered[k] = kept[static_cast<std::size_t>(k)];
    s.asphere->changed = 1;
}

void import_set_stop(int n) {
    LensData& l = lens_data();
    // The object surface is never the stop, as AST typed there is refused: no lens file could
    // give it back.
    if (n < 1) {
        import_taken(set_error_msg(kMsgStopOnObject, l.aperture_stop));
        return;
    }
    // The file's last stop is the lens's; one another line made before it is said.
    const int before = g_frame.current.stop_line;
    if (before != 0 && before != g_frame.current.line) {
        if (l.aperture_stop != n) {
            import_note(kMsgImportStopReplaced, g_frame.current.line, n, before, l.aperture_stop);
        } else {
            // Nothing changes, but a file that names its stop twice may have meant another.
            import_note(kMsgImportStopRepeated, g_frame.current.line, n, before);
        }
    }
    g_frame.current.stop_line = g_frame.current.line;
    if (l.reference_surface == l.aperture_stop) l.reference_surface = n;
    l.aperture_stop = n;
}

namespace {

// The line's first word (letters, digits and '_'), lower case; empty when it begins otherwise.
std::string first_word(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || !std::isalpha(static_cast<unsigned char>(line[at]))) return {};
    std::string word;
    while (at < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[at])) || line[at] == '_')) {
        word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(line[at]))));
        ++at;
    }
    return word;
}

// Whether word names an import command of the format being read.
// The import command of the format that a line's first word names, or -1.
int import_keyword_command(const std::string& word) {
    const std::uint8_t* names = definitions().names;
    const char letter = command_context_letter();
    if (word.empty() || names == nullptr || letter == 0 || word.size() >= kLookupNameSize - 3) {
        return -1;
    }
    const std::string with =
        word + "_" + static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return find_name(names, with.c_str());
}

bool import_keyword(const std::string& word) {
    return import_keyword_command(word) >= 0;
}

}  // namespace

bool import_keyword_line(const std::string& line) {
    return import_keyword(first_word(line));
}

namespace {

// What argument k of an import command takes of the file's words.
enum class FieldTakes { text, number, whole_number };
struct ArgumentField {
    FieldTakes takes = FieldTakes::text;
    // A word of a list stands for the number (a name there is the list's, not the file's).
    bool listed = false;
};
ArgumentField argument_field(int command, int k) {
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, k));
    if (d == nullptr) return {};
    const int type = d->type_flags & kParamTypeMask;
    if (type != kArgInt && type != kArgDouble) return {};
    return {type == kArgInt ? FieldTakes::whole_number : FieldTakes::number, d->list_handle != 0};
}

// Whether the list of argument k of the command holds the word.
bool listed_word(int command, int k, const std::string& word) {
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, k));
    if (d == nullptr || select_value_list(*d) != 0) return false;
    int index = -1;
    const bool found = match_list_word(word.c_str(), &index) != nullptr;
    clear_value_list();
    return found;
}

// Whether the list of argument k of the command has an entry that stands for the number.
bool listed_number(int command, int k, double value) {
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, k));
    if (d == nullptr || select_value_list(*d) != 0) return false;
    bool listed = false;
    choices_with_numbers(value_list_count(), value_list_first, value_list_second,
                         static_cast<long>(value), &listed);
    clear_value_list();
    return listed;
}

// Whether a word is written as a name (a letter, then letters, digits and '_'): where a list
// stands for the number, the list reads it; anything else written there is the file's number.
bool name_word(const std::string& word) {
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

// Whether a command is a keyword of one of the foreign formats, which runs only while a file of
// its own format is imported.
bool foreign_keyword(int command) {
    const Definitions& d = definitions();
    if (d.commands == nullptr || command < 0 || command >= d.command_count) return false;
    const int slot = d.commands[command].plain_slot;
    return slot >= kSlotSeqKeyword && slot <= kSlotLnsKeyword;
}

// What a line whose first word is no keyword of the file's format is to the import.
enum class NativeLine {
    runs,        // a number, a quote, or lens data of the program's own that changes values
    lens_entry,  // a lens-entry word that names no command of its own (AIR, AP): run as entered
    no_command,  // a word no command takes in lens data: named with its line, and at the end
    block,       // lens data that opens or closes a block: named so too
    not_run,     // lens entry that would choose the surfaces the file's lines describe
};

// How a line is taken by its first word (a later statement is held to the same rule as it
// runs): a line of the program's own that would choose the surfaces the file's lines describe is
// not run, and is named with its line; one that opens or closes a block is lens data a foreign
// file never runs (a new block would throw its lens away or leave its keywords unread), named
// with the words no command takes.
NativeLine native_line(const std::string& line) {
    const std::string word = first_word(line);
    if (word.empty()) return NativeLine::runs;
    if (word.size() >= kLookupNameSize - 3) return NativeLine::no_command;
    if (import_keyword(word)) return NativeLine::runs;
    const int command = lens_data_command_named(word);
    if (command < 0) return NativeLine::no_command;
    switch (foreign_lens_use(command)) {
        case ForeignLensUse::block:
            return NativeLine::block;
        case ForeignLensUse::chooses_surfaces:
            return NativeLine::not_run;
        case ForeignLensUse::runs:
            break;
    }
    // A lens-entry name the file's context does not reach (AIR, NOT) runs as entered, as
    // every other word of lens entry does.
    return find_name(definitions().names, word.c_str()) == command ? NativeLine::runs
                                                                   : NativeLine::lens_entry;
}

// The line being run starts with a word no command takes: it is named by that word, with the
// others at the end.
void note_unknown_keyword(const std::string& word) {
    count_unused_line(g_frame.current.line);
    std::vector<std::string>& words = g_frame.current.unknown_keywords;
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
}

// Whether text is a number written in decimals ("-435.76", ".5", "1.0001e100"): words such as
// INFINITY, which the keywords read themselves, are none.
bool decimal_number(const std::string& text) {
    std::size_t k = 0;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    std::size_t digits = 0;
    while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k, ++digits;
    if (k < text.size() && text[k] == '.') {
        ++k;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k, ++digits;
    }
    if (digits == 0) return false;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        const std::size_t first = k;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
        if (k == first) return false;
    }
    return k == text.size();
}

// Whether a lens holds the number a decimal text writes: one too small for a double, which
// reads as 0, is no more 0 than the file's value is.
bool number_kept(const std::string& text) {
    const double value = std::strtod(text.c_str(), nullptr);
    if (value != 0.0) return lens_keeps_value(value);
    const std::size_t mantissa = text.find_first_of("eE");
    return text.substr(0, mantissa).find_first_of("123456789") == std::string::npos;
}

// Whether a word is a number that is no finite number, as writers print one: "nan", "-inf",
// "Infinity", "nan(0x8)", or the older "1.#INF", "-1.#IND", "1.#QNAN".
bool non_finite_number(const std::string& word) {
    if (word.find(".#") != std::string::npos) {
        std::size_t k = word.find_first_not_of("+-");
        const std::size_t mark = word.find(".#");
        if (k == std::string::npos || k >= mark) return false;
        while (k < mark && std::isdigit(static_cast<unsigned char>(word[k]))) ++k;
        if (k != mark) return false;
        const std::string tail = upper_text(word.substr(mark + 2));
        for (const char* kind : {"INF", "IND", "QNAN", "SNAN"}) {
            if (tail.rfind(kind, 0) == 0 &&
                tail.find_first_not_of("0123456789", std::strlen(kind)) == std::string::npos) {
                return true;
            }
        }
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && !std::isfinite(value);
}

}  // namespace

ImportNumber read_import_number(const std::string& word, double* value) {
    double v = 0.0;
    if (kpl_number_text(word.c_str(), &v)) {
        *value = v;
        // Digits too small for a double read as 0: no more 0 than the file's value is.
        return lens_keeps_value(v) && number_kept(word) ? ImportNumber::number
                                                        : ImportNumber::beyond;
    }
    *value = std::strtod(word.c_str(), nullptr);
    // Decimals the language refuses for their size are a number no lens holds; any other word
    // it refuses ("1e+", "0x1p3", "1,5", "0x80000000") is none, not the number it begins with.
    if (decimal_number(word) && !number_kept(word)) return ImportNumber::beyond;
    if (non_finite_number(word)) return ImportNumber::not_finite;
    return ImportNumber::not_number;
}

namespace {

// Says that a word of the line was left out as the number it is not, or one no lens holds: a
// number named as it reads when it reads as one, any other word as the file writes it; name is
// what the file gives there, as a user knows it.
void note_left_out(const std::string& word, double value, ImportNumber kind,
                   const char* name = "value") {
    char shown[96];
    if (kind == ImportNumber::beyond && value != 0.0 && std::isfinite(value)) {
        std::snprintf(shown, sizeof shown, "the %.40s %.10g", name, value);
    } else if (word.empty()) {
        std::snprintf(shown, sizeof shown, "the %.40s \"\"", name);
    } else {
        std::snprintf(shown, sizeof shown, "the %.40s %.30s", name, word.c_str());
    }
    import_note_ignored(shown, kind == ImportNumber::beyond       ? "beyond what a lens holds"
                               : kind == ImportNumber::not_finite ? "not a finite number"
                                                                  : "not a number");
}

// Whether a number is whole as an integer argument holds one.
bool whole_number_value(double value) {
    return value == std::floor(value) && value >= -2147483648.0 && value <= 2147483647.0;
}

void note_no_whole_number(const std::string& word, const char* name = "value") {
    char shown[96];
    std::snprintf(shown, sizeof shown, "the %.40s %.30s", name, word.c_str());
    import_note_ignored(shown, "not a whole number");
}

}  // namespace

bool import_number_text(const std::string& written, double* value) {
    return import_named_number_text(written, "value", value);
}

bool import_named_number_text(const std::string& written, const char* name, double* value) {
    const ImportNumber kind = read_import_number(written, value);
    if (kind == ImportNumber::number) return true;
    note_left_out(written, *value, kind, name);
    return false;
}

bool import_whole_number_text(const std::string& written, double* value) {
    return import_named_whole_number_text(written, "value", value);
}

bool import_named_whole_number_text(const std::string& written, const char* name, double* value) {
    if (!import_named_number_text(written, name, value)) return false;
    if (whole_number_value(*value)) return true;
    note_no_whole_number(written, name);
    return false;
}

namespace {

// number: the value due is a number, not a name of a list (TYPE EVENASPH) or a text (DIM M).
void note_not_given(int command, int k, bool number) {
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, k));
    if (d == nullptr) return;
    const std::string what = std::string("the ") + param_display_name(*d);
    import_note_ignored(what.c_str(), number ? "no number given" : "no value given");
}

}  // namespace

void import_note_not_given(int command, int k) {
    const ArgumentField field = argument_field(command, k);
    note_not_given(command, k, !field.listed && field.takes != FieldTakes::text);
}

namespace {

// A keyword's number that no lens holds (nor, beyond the exponents the command language
// reads, the line either) is left out of its line as "*" is, said with the line and the number,
// and the rest of the line is read: one value out of range does not cost a file its surface.
// So is a number that is no finite number, except the infinity a keyword of the reader's
// reads itself (DISZ INFINITY), and, where the keyword takes a number, a word that is no whole
// number as the language reads one ("1e+", "1,5", a quoted text): read as far as it goes, it
// would give the lens a number the file does not hold. Other quoted words are texts and stay.
bool listed_keyword(const char* const* list, const std::string& line) {
    const std::string keyword = upper_text(first_word(line));
    for (const char* const* k = list; k != nullptr && *k != nullptr; ++k) {
        if (keyword == *k) return true;
    }
    return false;
}

// What field k (from 0) of a keyword's line gives, named with the keyword as the file writes it
// ("EPR beam radius"); a field the command keeps no name for is named by its place ("OBJECT
// field 3", the keyword being field 1).
std::string keyword_field_name(int command, int k, const std::string& line) {
    const std::string keyword = upper_text(first_word(line));
    const ParamDescriptor* d =
        k >= 0 ? param_descriptor(param_descriptor_index(command, k)) : nullptr;
    const std::string shown = d != nullptr ? param_display_name(*d) : std::string();
    const bool placeholder =
        shown.empty() || shown == "unused" ||
        (shown.size() >= 2 && std::isalpha(static_cast<unsigned char>(shown[0])) &&
         shown.find_first_not_of("0123456789", 1) == std::string::npos);
    // One of a list of like values ("w2" after "wavelength") is named as the first, numbered.
    const ParamDescriptor* first = param_descriptor(param_descriptor_index(command, 0));
    const std::string first_name = first != nullptr ? param_display_name(*first) : std::string();
    std::string named = shown;
    if (k > 0 && shown.size() >= 2 && std::isalpha(static_cast<unsigned char>(shown[0])) &&
        shown.find_first_not_of("0123456789", 1) == std::string::npos && first_name.size() > 1 &&
        first_name[0] == shown[0]) {
        named = first_name + " " + shown.substr(1);
    } else if (placeholder) {
        named = "field " + std::to_string(k + 2);
    }
    if (keyword.empty()) return placeholder && named == shown ? "value" : named;
    return keyword + " " + named;
}

// Returns whether the line is to run: a keyword of the format alone whose value is due sets
// nothing, so it does not run, but for those whose line still closes or opens what the lines
// after it describe.
bool leave_out_unkept_numbers(std::string& line, const ImportReader& reader) {
    const bool infinity_read = listed_keyword(reader.infinity_keywords, line);
    const bool alone_means_something = listed_keyword(reader.alone_keywords, line);
    const int command = import_keyword_command(first_word(line));
    std::size_t at = 0;
    int word_number = -1;
    while (at < line.size()) {
        const char c = line[at];
        if (c == ' ' || c == '\t') {
            ++at;
            continue;
        }
        ++word_number;
        const bool quoted = c == '"' || c == '\'';
        std::size_t end = 0;
        if (quoted) {
            const std::size_t close = line.find(c, at + 1);
            end = close == std::string::npos ? line.size() : close + 1;
        } else {
            end = std::min(line.find_first_of(" \t", at), line.size());
        }
        const std::string word = line.substr(at, end - at);
        // The keywords that read an infinity themselves take their first word as a number
        // unless it is that word.
        const bool infinity_word =
            infinity_read && word_number == 1 && !quoted && upper_text(word).rfind("INF", 0) == 0;
        const ArgumentField field = word_number > 0 && !(infinity_read && word_number == 1)
                                        ? argument_field(command, word_number - 1)
                                        : ArgumentField{};
        const bool takes_number =
            word_number > 0 && word != "*" && !infinity_word &&
            ((infinity_read && word_number == 1) ||
             (field.takes != FieldTakes::text && !(field.listed && !quoted && name_word(word))));
        double value = 0.0;
        const ImportNumber kind =
            quoted ? ImportNumber::not_number : read_import_number(word, &value);
        // A fraction where a whole number stands (a solve code, a term's or a wavelength's
        // number) is no number of that field: run, the line would be refused whole.
        const bool no_whole_number = kind == ImportNumber::number && takes_number &&
                                     field.takes == FieldTakes::whole_number &&
                                     !whole_number_value(value);
        // A name where a list stands for the number that the list does not hold (TYPE ODDASPHE)
        // is no value the command takes: run, the line would be refused as no constant.
        // So is a whole number that no name of the list stands for (TYPE 5): the command would
        // take it, and do nothing with it.
        const bool unlisted =
            word_number > 0 && field.listed && !quoted &&
            ((name_word(word) && !listed_word(command, word_number - 1, word)) ||
             (kind == ImportNumber::number && field.takes == FieldTakes::whole_number &&
              whole_number_value(value) && !listed_number(command, word_number - 1, value)));
        const bool left_out =
            kind == ImportNumber::beyond || (kind == ImportNumber::not_finite && !infinity_word) ||
            (kind == ImportNumber::not_number && takes_number) || no_whole_number || unlisted;
        if (!left_out) {
            at = end;
            continue;
        }
        // Named by the keyword and what its field gives, as a user reads the file.
        const std::string name = keyword_field_name(command, word_number - 1, line);
        if (unlisted) {
            const ParamDescriptor* d =
                param_descriptor(param_descriptor_index(command, word_number - 1));
            char shown[80];
            std::snprintf(shown, sizeof shown, "the %s %.30s",
                          d != nullptr ? param_display_name(*d) : "value", word.c_str());
            import_note_ignored(shown, "not one this program reads");
        } else if (no_whole_number) {
            note_no_whole_number(word, name.c_str());
        } else {
            note_left_out(word, value, kind, name.c_str());
        }
        line.replace(at, end - at, "*");
        if (word_number < 64) g_frame.current.left_out_words |= std::uint64_t{1} << word_number;
        at += 1;
    }
    // A keyword whose value is due and not written sets nothing: said as a number left out is,
    // the first (CONI, WAVL, a keyword alone whose command has a default for it) or a later one
    // (PARM 2 without its value) alike.
    const int given = std::max(word_number, 0);
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, given));
    if (d != nullptr && (d->default_handle == 0 || (given == 0 && !alone_means_something)) &&
        ((infinity_read && given == 0) ||
         argument_field(command, given).takes != FieldTakes::text)) {
        // A thickness or radius that may be an infinity word is a number all the same.
        note_not_given(command, given,
                       (infinity_read && given == 0) || !argument_field(command, given).listed);
        return given > 0 || !foreign_keyword(command) ||
               listed_keyword(reader.said_alone_keywords, line);
    }
    return true;
}

// The fields of the line run that the file left empty and no handler said: each named by its
// keyword and field, with the value the lens keeps in its place.
void say_empty_fields(const std::string& line, const ImportReader& reader) {
    const std::uint64_t unsaid = g_frame.current.empty_words & ~g_frame.current.said_words;
    if (unsaid == 0) return;
    const int command = import_keyword_command(first_word(line));
    const std::string kept =
        reader.empty_field_kept != nullptr ? reader.empty_field_kept(command) : "the new lens's";
    for (int word = 1; word < 64; ++word) {
        if ((unsaid >> word & 1U) == 0) continue;
        import_field_not_given("the " + keyword_field_name(command, word - 1, line), kept);
    }
}

}  // namespace

int read_import_lines(const ImportReader& reader, const std::string& path) {
    std::vector<std::string> lines;
    {
        std::string bytes;
        if (const int status = platform::read_file_bytes(path, bytes); status != 0) {
            return report_read_failure(kMsgCannotOpenLensInput, path, status);
        }
        try {
            lines = decode_lines(bytes);
        } catch (const std::bad_alloc&) {
            std::vector<std::string>().swap(lines);
            return report_read_failure(kMsgCannotOpenLensInput, path, platform::kNoMemory);
        }
    }
    // The keywords read a line as a C string: a NUL would end it there, and a number cut at it
    // would be taken as the file's. A line longer than any text file the program reads may hold
    // is no foreign lens's either: the file is refused as every reader refuses it.
    for (const std::string& line : lines) {
        if (line.find('\0') != std::string::npos) {
            return report_read_failure(kMsgCannotOpenLensInput, path, platform::kNulInText);
        }
        if (line.size() > platform::kReadLineLimit) {
            return report_read_failure(kMsgCannotOpenLensInput, path, platform::kLineTooLong);
        }
    }
    if (reader.not_of_kind != nullptr) {
        if (const int refused = reader.not_of_kind(lines); refused != 0) {
            return set_error_msg(refused, path.c_str());
        }
    }
    if (reader.bad_surface_number != nullptr) {
        std::string number;
        bool no_number = false;
        if (const int at = reader.bad_surface_number(lines, &number, &no_number); at > 0) {
            if (no_number) {
                return set_error_msg(kMsgImportSurfaceNumberNoNumber, path.c_str(), at,
                                     number.c_str());
            }
            return set_error_msg(kMsgImportBadSurfaceNumber, path.c_str(), at, number.c_str(),
                                 surface_limit());
        }
    }
    if (reader.surfaces_needed != nullptr) {
        // Refused before the lens is replaced: a lens cut at the limit would be a different lens.
        const double needed = reader.surfaces_needed(lines);
        if (needed > surface_limit()) {
            // Whole as a count is written, however large: never cut to some other size.
            char count[40];
            std::snprintf(count, sizeof count, needed < 1e15 ? "%.0f" : "%.10g", needed);
            return set_error_msg(kMsgImportTooManySurfaces, path.c_str(), count, surface_limit());
        }
    }
    LensData& l = lens_data();
    const SavedGroup group{l.group_start, l.group_kind_pending, l.group_pending};
    l.group_start = l.group_kind_pending = l.group_pending = 0;
    const std::uint8_t saved_boxes = get_setting_flag(kSetNoErrorBoxes);
    const std::uint8_t saved_output = get_setting_flag(kSetOutputOn);
    set_setting_flag(kSetOutputOn, 0);
    set_setting_flag(kSetNoErrorBoxes, 1);
    lens_flags().reading_lens_file = 1;
    set_state_flag(kFlagLensReadInBulk);
    l.file_surface_offset = 0;
    g_frame.current = ImportState{};

    int result = lens_new();
    int stop = 0;
    if (result == 0) lens_lines_begin();
    if (result == 0) {
        const LensDataScope scope;
        const QuietStatusScope quiet_status;
        const int depth = command_context_depth();
        reader.setup();
        set_state_flag(kFlagLensExists);
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < lines.size() && stop == 0; ++at) {
            const int number = static_cast<int>(at) + 1;
            g_frame.current.line = number;
            if (get_setting_flag(kSetStepMode) != 0) {
                print_with_output("Line %4d:  %s\n", number, lines[at]);
            }
            if (lines[at].size() > kLineLimit) {
                // Said as what it is: its keyword may well be one the format has.
                import_unused_line(number, kMsgImportLineTooLong, kLineLimit,
                                   trimmed(lines[at]).substr(0, 60) + "...");
                continue;
            }
            pieces.clear();
            g_frame.current.empty_words = 0;
            g_frame.current.said_words = 0;
            if (reader.pieces != nullptr) {
                reader.pieces(lines[at], pieces);
            } else {
                pieces.push_back(lines[at]);
            }
            for (std::string& line : pieces) {
                const LineAction action = reader.repair(line, &stop);
                if (action == LineAction::skip || stop != 0) continue;
                const NativeLine native = native_line(line);
                if (native == NativeLine::no_command || native == NativeLine::block) {
                    // Named by its line and why, as every line not read is, and with the other
                    // words no command takes at the end.
                    const std::string word = upper_text(first_word(line));
                    note_unknown_keyword(word);
                    import_unused_line(number,
                                       native == NativeLine::block ? kMsgImportLineBlockCommand
                                                                   : kMsgImportLineNoCommand,
                                       word);
                    continue;
                }
                if (native == NativeLine::not_run) {
                    import_unused_line(number, kMsgImportNativeLineNotRun, trimmed(line));
                    continue;
                }
                // A native line a file holds is refused whole, as a typed one is.
                g_frame.current.left_out_words = 0;
                // The keyword still runs with what is left; alone where its value is due, it runs
                // only where its line opens or closes something (a .len SURFACE alone names no
                // surface, and its handler leaves the lines after it none).
                const bool foreign = import_keyword(first_word(line));
                if (foreign && !leave_out_unkept_numbers(line, reader)) continue;
                // A line of lens data refused has said why as it ran (a text of its own in the
                // error buffer): named by its line, as a lens file names it. Any other line
                // refused is one this import takes no command of.
                const int symbol = native == NativeLine::lens_entry
                                       ? lens_data_command_named(first_word(line))
                                   : definitions().names != nullptr
                                       ? find_name(definitions().names, first_word(line).c_str())
                                       : -1;
                const bool lens_entry =
                    symbol >= 0 && lens_data_command(symbol) && !foreign_keyword(symbol);
                const std::string said_before = error_text_buffer();
                const int surface_before = l.current_surface;
                const int errors_before = typed_line_errors_mark();
                int rc = 0;
                bool refused = false;
                {
                    const ForeignLensScope foreign_lines;
                    if (lens_entry && !foreign) {
                        // Read as a lens block reads its lines, whatever the file's context
                        // letter: "RD 77 1" names no surface there and is refused, never run
                        // as the command outside a block on the surface it names.
                        LensLineRun lens_line(line.c_str());
                        rc = import_run_native(line);
                        refused = lens_line.finish(rc);
                        // Its number is the one a set-up that fails at the end names.
                        if (!refused) lens_line.ended(number);
                    } else {
                        rc = run_command_string(line.c_str(), 0);
                        refused = rc != 0;
                    }
                }
                // A line run at another surface makes that one current when typed; here the
                // file's surface lines keep deciding where the lines after it go.
                if (lens_entry && !foreign && l.current_surface != surface_before &&
                    surface_before <= l.image_surface) {
                    set_current_surface(surface_before);
                }
                if (refused) {
                    const std::string said = error_text_buffer();
                    const bool said_why = lens_entry && ((!said.empty() && said != said_before) ||
                                                         typed_line_errors_mark() > errors_before);
                    import_unused_line(number,
                                       said_why ? kMsgErrorAtLine : kMsgImportUnknownCommand, line);
                } else if (lens_entry && !foreign) {
                    const OutputOn output_on;
                    print_msg(kMsgImportNativeLine, number, trimmed(line).c_str());
                }
                if (foreign) say_empty_fields(line, reader);
                if (g_frame.current.surface_overflow) stop = 1;
            }
        }
        // A reader's own context letter is what the end command pops; anything a line left
        // above it goes first.
        while (command_context_depth() > depth + 1) pop_command_context();
        if (reader.before_end) reader.before_end();
        rebind_abbe_glasses();
        lens_flags().reading_lens_file = 0;
        clear_state_flag(kFlagLensReadInBulk);
        l.group_start = group.start;
        l.group_kind_pending = group.kind;
        l.group_pending = group.pending;
        result = call_command_handler(kCmdLensEnd, nullptr, 0);
        while (command_context_depth() > depth) pop_command_context();
    }
    lens_flags().reading_lens_file = 0;
    clear_state_flag(kFlagLensReadInBulk);
    set_setting_flag(kSetNoErrorBoxes, saved_boxes);
    // Lines that had turned the output off stay quiet after the import; its notes still show.
    set_setting_flag(kSetOutputOn, saved_output);
    if (stop != 0) {
        return set_error_msg(kMsgLensTooLarge, surface_limit());
    }
    if (!g_frame.current.unused_lines.empty()) {
        const OutputOn output_on;
        print_msg(kMsgImportLinesNotUsed, static_cast<int>(g_frame.current.unused_lines.size()));
        if (!g_frame.current.unknown_keywords.empty()) {
            std::string words;
            for (const std::string& w : g_frame.current.unknown_keywords) {
                words += (words.empty() ? "" : ", ") + w;
            }
            print_msg(kMsgImportKeywordsNotUsed, words.c_str());
        }
    }
    if (reader.after_end) reader.after_end(result);
    if (result == 0) {
        result = resolve_import_aperture();
        if (result == 0) result = resolve_import_field();
    }
    if (reader.last) result = reader.last(result);
    return result;
}

int read_import_file(int kind, const std::string& path) {
    switch (kind) {
        case kImportZmx:
            return read_zmx_file(path);
        case kImportSeq:
            return read_seq_file(path);
        case kImportLensCard:
            return read_lens_card_file(path);
        case kImportLenLnsDat:
            return read_len_lns_or_dat_file(path);
        default:
            return set_error_msg(kMsgImportKindMissing, path.c_str());
    }
}

namespace {

// After a successful read: fold, set up, name the lens after the file (not saved natively).
int finish_import(int kind, const std::string& path) {
    int result = fold_group_thickness();
    if (result == 0) result = run_setup();
    if (result != 0) return result;
    set_setting_text(kSetLensFile, path.c_str(), 0);
    g_frame.imported_file = path;
    g_frame.imported_kind = kind;
    clear_state_flag(kFlagLensFileNamed);
    msg_box(kMsgLensImported, path.c_str());
    return 0;
}

void reset_stored_object_point() {
    if (g_frame.hooks.reset_object_point != nullptr) g_frame.hooks.reset_object_point();
}

// Reads the file as the lens in hand and finishes it; a failure once the lens was replaced puts
// the lens that was there back, under its own file's name, rather than leave part of the file's.
// after_read runs once the file is read, before the lens is finished.
int import_or_keep(int kind, const std::string& path,
                   void (*after_read)(const std::string& path) = nullptr) {
    int failure = 0;
    const std::string before = lens_file_text(nullptr, nullptr, &failure);
    const std::string file = setting_text(kSetLensFile);
    const bool named = test_state_flag(kFlagLensFileNamed) != 0;
    const std::uint32_t replacements = lens_flags().replacements;
    int result = read_import_file(kind, path);
    if (result == 0 && after_read != nullptr) after_read(path);
    if (result == 0) result = finish_import(kind, path);
    if (result == 0 || failure != 0 || lens_flags().replacements == replacements) return result;
    std::vector<std::string> kept;
    if (platform::split_text_lines(before, kept) != 0) return result;
    const int output = get_setting_flag(kSetOutputOn);
    set_setting_flag(kSetOutputOn, 0);
    // The failure's own message stays the one the user is shown.
    const std::string said = error_text_buffer();
    read_lens_copy(kept);
    if (result == kErrorTextReady) set_error_msg(kMsgPlainText, said.c_str());
    set_setting_flag(kSetOutputOn, output);
    set_setting_text(kSetLensFile, file.c_str(), 0);
    if (named) set_state_flag(kFlagLensFileNamed);
    return result;
}

}  // namespace

int cmd_import_lens() {
    const std::string path = import_text_arg(1);
    // A name that leaves out the file imports nothing: nothing to ask about first.
    if (const int refused = refuse_name_of_no_file(path, NamedFor::reading); refused != 0)
        return refused;
    if (const int asked = save_if_changed(); asked == kStopped) return stopped_at_question(asked);
    const int kind = import_kind_for(arg_int(0), path);
    const int result = import_or_keep(kind, path);
    reset_stored_object_point();
    return result;
}

int reimport_lens_file() {
    const std::string path = g_frame.imported_file;
    const int kind = g_frame.imported_kind;
    if (path.empty() || kind == 0) return set_error_msg(kMsgImportKindMissing, path.c_str());
    const int result = import_or_keep(kind, path);
    reset_stored_object_point();
    return result;
}

int cmd_import_lens_dialog() {
    if (const int asked = save_if_changed(); asked == kStopped) return stopped_at_question(asked);
    platform::FileDialogRequest request;
    request.title = msg_text(kMsgImportDialogTitle);
    // A name typed without an extension is completed as in the Open dialog: with the chosen
    // filter's extension, and with the lens files' own under the filter of any name.
    request.default_extension =
        lens_file_dialog_request(kMsgImportDialogTitle, false).default_extension;
    const char* folder = get_setting_text(kSetCurrentDirectory, 0);
    const char* file = get_setting_text(kSetLensFile, 0);
    request.folder = folder != nullptr ? folder : "";
    request.path = file != nullptr ? file : "";
    // The filters carry the kind numbers through the import-kinds list (pattern and kind by
    // position).
    std::vector<int> kinds;
    for (const ImportFilter& f : import_filters(kListImportKinds, kListImportFilters)) {
        request.filters.push_back({f.description, f.pattern});
        kinds.push_back(f.kind);
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (kinds[k] == g_frame.dialog_kind) request.filter_index = static_cast<int>(k);
    }
    std::string path;
    if (const int chosen = ask_for_file(request, &path); chosen != 0) {
        return stopped_at_question(chosen);
    }
    const int index = request.filter_index;
    const int kind = index >= 0 && index < static_cast<int>(kinds.size())
                         ? kinds[static_cast<std::size_t>(index)]
                         : 0;
    if (kind < kImportLensCard || kind > kImportZmx) return 0;
    g_frame.dialog_kind = kind;
    const int result = import_or_keep(kind, path, [](const std::string& read) {
        const std::size_t slash = read.find_last_of('/');
        if (slash != std::string::npos) {
            set_setting_text(kSetCurrentDirectory, read.substr(0, slash == 0 ? 1 : slash).c_str(),
                             0);
        }
    });
    reset_stored_object_point();
    return result;
}

std::vector<ImportFilter> import_filters(int type_list, int filter_list) {
    std::vector<ImportFilter> filters;
    select_table_value_list(filter_list);
    for (int i = 0; i < value_list_count(); ++i) {
        const char* first = value_list_first(i);
        const char* second = value_list_second(i);
        filters.push_back({first != nullptr ? first : "", second != nullptr ? second : "", 0});
    }
    select_table_value_list(type_list);
    for (int i = 0; i < value_list_count() && i < static_cast<int>(filters.size()); ++i) {
        const char* second = value_list_second(i);
        filters[static_cast<std::size_t>(i)].kind = second != nullptr ? std::atoi(second) : 0;
    }
    clear_value_list();
    return filters;
}

int import_dialog_kind() {
    return g_frame.dialog_kind;
}

void install_import_commands() {
    set_handler(kSlotImportLens, cmd_import_lens);
    set_handler(kSlotImportLensDialog, cmd_import_lens_dialog);
    set_handler(kSlotZmxKeyword, cmd_zmx_keyword);
    set_handler(kSlotSeqKeyword, cmd_seq_keyword);
    set_handler(kSlotLensCardKeyword, cmd_lens_card_keyword);
    set_handler(kSlotLnsKeyword, cmd_lns_keyword);
}

namespace {
// The hooks installed at start stay.
void reset_import_frame() {
    const ImportHooks hooks = g_frame.hooks;
    g_frame = ImportFrameState{};
    g_frame.hooks = hooks;
}
const platform::StateReset import_frame_state_reset{"lens/import_frame", reset_import_frame,
                                                    platform::ResetLayer::lens};
}  // namespace
