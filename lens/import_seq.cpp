// ".seq" files: lens-level keywords and one line per surface (object, plain, image) with its
// radius or curvature, thickness and glass; a glass is a catalogue name, with its maker after
// '_', or a glass code (index and Abbe number in six digits).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lens/import_frame.h"
#include "lens/import_readers.h"
#include "lens/lens_data.h"
#include "lens/lens_value_ranges.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_setters.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/text_case.h"

namespace {

// The surface the file's surface lines have reached; -1 before the first.
int g_seq_current = -1;
// The last surface a surface line made (-1: none yet), and the line of the object line (0: none).
// An object line after surface lines makes the object current, and the next surface line still
// follows the last surface made: it never overwrites the surfaces read so far.
int g_seq_last_surface = -1;
int g_object_line = 0;
// The line of the image surface, which ends the surfaces, and of GO, which ends the lens (0:
// none yet); the lines after GO, which are not read.
int g_image_line = 0;
int g_go_line = 0;
std::vector<int> g_after_go;

// A zero field is on axis, as ANG 0 typed: the least field angle, since with the chief ray on
// the axis the set-up could place no entrance pupil, and the aperture resolved from it after
// reading would be wrong.
constexpr double kZeroField = 1e-40;
constexpr double kInfiniteObjectDistance = 1e10;
constexpr double kInfiniteThickness = 1e20;

bool import_seq_starts_nocase(const std::string& text, const char* word) {
    return upper_text(text.substr(0, std::strlen(word))) == word;
}

// A glass code: "517642" (integer: index 1.517, Abbe 64.2) or "517.642" / "517642.3"
// (the integer part the index, the fraction times 100 the Abbe number). False when the text is
// not a number.
bool glass_code(const std::string& text, double* index, double* abbe) {
    double v = 0.0;
    if (read_import_number(text, &v) != ImportNumber::number || v <= 0.0 || v >= 1e9) {
        return false;
    }
    if (text.find_first_of(".eE") == std::string::npos) {
        const long i = static_cast<long>(v);
        *index = static_cast<double>(i / 1000) * 0.001 + 1.0;
        *abbe = static_cast<double>(i % 1000) * 0.1;
        return true;
    }
    const long i = static_cast<long>(v);
    *index = i < 1000 ? static_cast<double>(i) * 0.001 + 1.0 : static_cast<double>(i) * 1e-6 + 1.0;
    *abbe = (v - static_cast<double>(i)) * 100.0;
    return true;
}

// A fictitious glass written as index and Abbe number, "1.5168:64.17".
bool index_and_abbe(const std::string& text, double* index, double* abbe) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    return read_import_number(text.substr(0, colon), index) == ImportNumber::number &&
           read_import_number(text.substr(colon + 1), abbe) == ImportNumber::number &&
           *index >= 1.0 && *index < 5.0 && *abbe > 0.0;
}

void glass(int n, const std::string& text) {
    const std::string word = upper_text(text);
    if (word == "REFL") {
        // A mirror: the thicknesses after it run backwards as the file writes them.
        if (n >= 1) {
            set_surface_medium(n, kMediumMirror, "REFLECT", 0);
        } else {
            import_note_ignored("mirror", "the object surface cannot reflect");
        }
        return;
    }
    if (word == "AIR") return;
    double index = 0.0;
    double abbe = 0.0;
    if (glass_code(text, &index, &abbe) && !(index > 1.0 && abbe > 0.0)) {
        // "5" reads as a code of the index 1.000: no glass, and no air either.
        const std::string what = "the glass code " + text.substr(0, 30);
        import_note_ignored(what.c_str(),
                            "a code gives an index above 1 and an Abbe number above 0");
        return;
    }
    if (glass_code(text, &index, &abbe) || index_and_abbe(text, &index, &abbe)) {
        const double values[2] = {index, abbe};
        import_model_glass(n, "SRF" + std::to_string(n) + "GL", true, values, 2);
        return;
    }
    std::string name = upper_text(text);
    // Quotes around the name are the file's, not the glass's.
    if (name.size() > 2 && (name.front() == '\'' || name.front() == '"') &&
        name.back() == name.front()) {
        name = name.substr(1, name.size() - 2);
    }
    std::string prefixed = name;
    std::vector<int> catalogs;
    const std::size_t bar = name.rfind('_');
    if (bar != std::string::npos) {
        const std::string maker = name.substr(bar + 1);
        const int catalog = glass_catalog_of_maker(maker);
        if (catalog >= 0) {
            catalogs.push_back(catalog);
            name = name.substr(0, bar);
            // Names a private catalogue holds under the maker's prefix.
            prefixed = maker == "HOYA" ? "H_" + name : maker == "OHARA" ? "O_" + name : name;
        }
    }
    if (!import_glass_name_kept(n, name, "the medium is kept")) return;
    if (import_catalogue_glass(n, prefixed)) return;
    // Files write the catalogue's names without its hyphens ("NBK7_SCHOTT" for N-BK7).
    const std::string like = catalogue_glass_like(name, catalogs);
    if (!like.empty() && import_catalogue_glass(n, like)) return;
    // The maker named holds no such glass, another may: its glass is taken, and that said.
    if (!catalogs.empty()) {
        const std::string other = import_glass_without_prefix(name, {});
        if (!other.empty() && import_catalogue_glass(n, other, catalogs[0])) return;
    }
    import_unused_line(0, kMsgImportGlassUnknown, n, text);
}

void surface_arguments(int n, bool image = false) {
    const int given = arg_count();
    const ArgCell* c0 = arg_cell(0);
    if (given > 0 && c0 != nullptr && c0->status == kArgGiven) {
        const double a0 = arg_double(0);
        // A radius is refused as the file writes it, not as the curvature it would give.
        const bool radius = lens_flags().spreadsheet_radius_mode != 0;
        if (!radius || import_taken(refuse_radius(a0))) {
            import_taken(
                set_curvature_data(n, 0, 0, 0.0, radius ? curvature_of_held_radius(a0) : a0));
        }
    }
    const ArgCell* c1 = arg_cell(1);
    if (c1 != nullptr && c1->status == kArgGiven) {
        double t = arg_double(1);
        // Writers give an object at infinity as a large distance (1e10, 1e13 ...).
        if (n == 0 && std::fabs(t) >= kInfiniteObjectDistance) t = kInfiniteThickness;
        import_taken(set_thickness_data(n, 0, 0, 0, 0.0, 0.0, t));
    }
    const ArgCell* c2 = arg_cell(2);
    if (c2 == nullptr || c2->status != kArgGiven) return;
    // Nothing after the glass belongs to the surface line.
    import_note_words_after(3, "nothing follows a surface line's glass");
    const std::string text = import_text_arg(2);
    if (image && upper_text(text) != "AIR") {
        // Nothing follows the image surface: a glass there would be dropped without a word.
        const std::string what = "the glass " + text.substr(0, 30);
        import_note_ignored(what.c_str(), "the image surface takes no glass");
        return;
    }
    glass(n, text);
}

void import_seq_setup() {
    push_command_context('I');
    lens_flags().spreadsheet_radius_mode = 1;
    // Before the first surface line no surface is the file's current one; the lens keeps
    // surface 0 current for the lens-entry words a file may also hold.
    g_seq_current = -1;
    g_seq_last_surface = -1;
    g_object_line = 0;
    g_image_line = 0;
    g_go_line = 0;
    g_after_go.clear();
}

// Whether a word where a surface line's radius or thickness stands is the line's glass: no
// number, but a name (N-BK7, REFL) or an index and Abbe number.
bool glass_word(const std::string& word) {
    double index = 0.0;
    double abbe = 0.0;
    return read_import_number(word, &index) == ImportNumber::not_number &&
           (std::isalpha(static_cast<unsigned char>(word[0])) != 0 ||
            index_and_abbe(word, &index, &abbe));
}

// A surface line that ends early with its glass ("S 40 N-BK7", its thickness not written) keeps
// the glass as its glass, and the numbers before it that it does not give are said: taken for
// the thickness, the glass would be lost with it.
void glass_in_its_place(std::string& line) {
    std::vector<std::string> words;
    for (std::size_t at = line.find_first_not_of(" \t"); at != std::string::npos;) {
        const std::size_t end = line.find_first_of(" \t", at);
        words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
    }
    // A glass name in the glass's own place is the line's glass: a name before it stands where a
    // number does, and is said as a number that is none ("S x 5 N-BK7").
    if (words.size() > 3 && glass_word(words[3])) return;
    // The glass in the radius's or the thickness's place. With the glass's own place filled, a
    // name in the radius's place has two words after it and is no glass either ("S x 5 517642").
    std::size_t at = words.size() > 3 ? 2 : 1;
    while (at < words.size() && at < 3 && !glass_word(words[at])) ++at;
    if (at >= words.size() || at >= 3) return;
    const std::string keyword = upper_text(words[0]);
    const int command = keyword == "S"     ? kCmdSI
                        : keyword == "SO"  ? kCmdSoI
                        : keyword == "SI"  ? kCmdSiI
                        : keyword == "STO" ? kCmdStoI
                                           : -1;
    if (command < 0) return;
    const std::string glass_text = words[at];
    const std::vector<std::string> after(words.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                         words.end());
    words.resize(at);
    for (std::size_t k = words.size() - 1; k < 2; ++k) {
        import_note_not_given(command, static_cast<int>(k));
        words.push_back("*");
    }
    // What follows the glass (S 34 N-BK7 5) stands where the glass does: the glass named
    // before it is the line's.
    for (const std::string& word : after) {
        const std::string what = "the glass " + word.substr(0, 30);
        const std::string why =
            "the line's glass " + glass_text.substr(0, 30) + " stands before it";
        import_note_ignored(what.c_str(), why.c_str());
    }
    words.push_back(glass_text);
    line.clear();
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
}

bool lens_ended(const std::string& line);

LineAction import_seq_repair(std::string& line, int*) {
    if (lens_ended(line)) return LineAction::skip;
    // The title keyword alone gives no title.
    if (const std::string alone = upper_text(trimmed(line));
        alone == "TITLE" || alone == "TITL" || alone == "TIT") {
        import_note_not_given(kCmdTitlI, 0);
        return LineAction::skip;
    }
    glass_in_its_place(line);
    std::size_t scan = std::string::npos;
    if (import_seq_starts_nocase(line, "TITLE ") && line.size() >= 7) {
        line[4] = ' ';
        scan = 5;
    } else if (import_seq_starts_nocase(line, "TITL ") && line.size() > 5) {
        scan = 4;
    } else if (import_seq_starts_nocase(line, "TIT ") && line.size() > 4) {
        scan = 3;
    }
    if (scan != std::string::npos) {
        while (scan < line.size() && line[scan] == ' ') ++scan;
        const std::size_t last = line.find_last_not_of(" \t");
        if (scan < line.size() && last != std::string::npos && last >= scan) {
            // The title in double quotes: the file's own quotes are dropped where it writes them,
            // and a title without them, or without its closing one, loses none of its letters.
            std::string title = line.substr(scan, last + 1 - scan);
            if (title.front() == '\'' || title.front() == '"') {
                const char quote = title.front();
                title.erase(0, 1);
                if (!title.empty() && title.back() == quote) title.pop_back();
            }
            // A double quote inside would end the title early.
            std::replace(title.begin(), title.end(), '"', '\'');
            line = line.substr(0, scan) + '"' + title + '"';
        }
    }
    return LineAction::run;
}

// A file line as its commands: a '!' outside quotes starts a comment, ';' outside quotes
// separates commands ("RDM N;LEN ..."), blanks around each are dropped.
void pieces(const std::string& line, std::vector<std::string>& out) {
    std::string piece;
    char quote = '\0';
    const auto flush = [&]() {
        const std::size_t first = piece.find_first_not_of(" \t");
        if (first != std::string::npos) {
            out.push_back(piece.substr(first, piece.find_last_not_of(" \t") + 1 - first));
        }
        piece.clear();
    };
    for (const char c : line) {
        if (quote != '\0') {
            if (c == quote) quote = '\0';
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '!') {
            break;
        } else if (c == ';') {
            flush();
            continue;
        }
        piece.push_back(c);
    }
    flush();
}

// A command's keyword, upper case.
std::string keyword_of(const std::string& command) {
    const std::size_t end = command.find_first_of(" \t");
    return upper_text(command.substr(0, end));
}

bool has_values(const std::string& command) {
    const std::size_t end = command.find_first_of(" \t");
    return end != std::string::npos && command.find_first_not_of(" \t", end) != std::string::npos;
}

// A surface line: S, SO, SI, or STO with values (STO alone marks the stop).
bool surface_line(const std::string& command) {
    const std::string word = keyword_of(command);
    return word == "S" || word == "SO" || word == "SI" || (word == "STO" && has_values(command));
}

// Whether the command lies past the file's lens and is not read: every command after GO, which
// ends the lens (GO itself does nothing), and a surface line after the image surface, which ends
// the surfaces. Each is said; run, a surface line there would put the image surface before a
// surface of the file, and the lines after GO are no lens data.
bool lens_ended(const std::string& line) {
    const int number = import_state().line;
    if (g_go_line != 0) {
        if (trimmed(line).empty()) return true;
        if (g_after_go.empty() || g_after_go.back() != number) g_after_go.push_back(number);
        return true;
    }
    const std::string word = keyword_of(line);
    if (word == "GO") {
        g_go_line = number;
        // GO takes no value: what follows it on its line is said, as after any keyword.
        std::string rest = line.substr(line.find_first_not_of(" \t"));
        rest = trimmed(rest.substr(std::min(rest.size(), std::size_t{2})));
        if (!rest.empty() && rest[0] != '!' && rest[0] != ';') {
            const std::string what = "the words " + rest.substr(0, 40);
            import_note_ignored(what.c_str(), "the keyword takes no value");
        }
        return true;
    }
    if (g_image_line != 0 && surface_line(line)) {
        import_unused_line(0, kMsgImportSurfaceAfterImage, trimmed(line).substr(0, 60),
                           g_image_line);
        return true;
    }
    if (word == "SI") g_image_line = number;
    return false;
}

// The object is surface 0; every S line (and STO with values) adds a surface; the image
// follows the last. Lines past the lens (after GO, surface lines after SI) add none.
double seq_surfaces_needed(const std::vector<std::string>& lines) {
    int count = 0;
    bool image = false;
    std::vector<std::string> commands;
    for (const std::string& line : lines) {
        commands.clear();
        pieces(line, commands);
        for (const std::string& command : commands) {
            const std::string word = keyword_of(command);
            if (word == "GO") return count + 1;
            if (image) continue;
            if (word == "SI") image = true;
            if (word == "S" || (word == "STO" && has_values(command))) ++count;
        }
    }
    return count + 1;
}

// Whether the command's first value (after its keyword) is a number.
bool first_value_a_number(const std::string& command) {
    const std::size_t end = command.find_first_of(" \t");
    if (end == std::string::npos) return false;
    const std::size_t at = command.find_first_not_of(" \t", end);
    if (at == std::string::npos) return false;
    const std::size_t to = command.find_first_of(" \t", at);
    double value = 0.0;
    return read_import_number(command.substr(at, to == std::string::npos ? to : to - at), &value) !=
           ImportNumber::not_number;
}

// A lens of this kind is a sequence of surface lines, each with its radius (or curvature)
// first; the image surface line may have none.
int not_a_seq_lens(const std::vector<std::string>& lines) {
    std::vector<std::string> commands;
    for (const std::string& line : lines) {
        commands.clear();
        pieces(line, commands);
        for (const std::string& command : commands) {
            const std::string word = keyword_of(command);
            if (word == "SI") return 0;
            if ((word == "S" || word == "SO" || word == "STO") && first_value_a_number(command)) {
                return 0;
            }
        }
    }
    return kMsgImportNoSeqLens;
}

void reorder_wavelengths() {
    ImportState& st = import_state();
    if (const int ref = st.seq_reference_wavelength; ref != 0) {
        // Taken after the last line, but said of the line that names it.
        const int last = st.line;
        st.line = st.seq_reference_line;
        const bool taken = import_reference_wavelength(ref);
        st.line = last;
        // A reference the file does not hold is said ignored, and so the wavelengths order as
        // in a file that names none.
        if (taken) return;
    }
    LensData& l = lens_data();
    const int n = l.wavelength_count;
    if (n < 1) return;
    const int middle = n % 2 == 0 ? n / 2 - 1 : (n - 1) / 2;
    // The middle wavelength becomes the primary one, then the shortest and the longest.
    WavelengthEntry* w = l.wavelengths;
    std::swap(w[middle], w[0]);
    if (n > 2) {
        int shortest = 1;
        for (int k = 2; k < n; ++k)
            if (w[k].wavelength < w[shortest].wavelength) shortest = k;
        std::swap(w[shortest], w[1]);
        int longest = 2;
        for (int k = 3; k < n; ++k)
            if (w[k].wavelength > w[longest].wavelength) longest = k;
        std::swap(w[longest], w[2]);
    }
    lens_flags().wavelengths_changed = 1;
    lens_flags().materials_changed = 1;
}

// Runs before the end command, so that the glasses made from codes take the final primary
// wavelength for their index.
void import_seq_before_end() {
    import_lines_not_read(g_after_go, "GO", g_go_line);
    if (!import_state().seq_image_surface_seen) {
        LensData& l = lens_data();
        if (l.image_surface < surface_limit()) set_current_surface(l.image_surface + 1);
    }
    reorder_wavelengths();
}

// The surface of the next surface line made current and given the line's values; false when
// the lens holds no more surfaces (the line is dropped and the overflow noted).
bool next_surface_line() {
    const int next = std::max(g_seq_current, g_seq_last_surface) + 1;
    if (next > surface_limit()) {
        import_state().surface_overflow = true;
        return false;
    }
    LensData& l = lens_data();
    if (next > l.image_surface) l.image_surface = next;
    set_current_surface(next);
    g_seq_current = next;
    g_seq_last_surface = next;
    surface_arguments(next);
    return true;
}

// The lens-level keywords: radius mode, texts, units, wavelengths and aperture. False for any
// other command.
bool lens_keyword(int command) {
    LensData& l = lens_data();
    ImportState& st = import_state();
    switch (command) {
        case kCmdRdmI: {
            // "RDM", "RDM Y" or "RDM YES": radii; "RDM N" or "RDM NO": curvatures.
            const std::string answer = upper_text(import_text_arg(0));
            const bool curvatures = answer == "N" || answer == "NO" || answer == "0";
            if (!answer.empty() && !curvatures && answer != "Y" && answer != "YES") {
                const std::string what = "the answer " + answer.substr(0, 30);
                import_note_ignored(what.c_str(), "RDM takes Y or N; radii are read");
            }
            lens_flags().spreadsheet_radius_mode = static_cast<std::uint8_t>(curvatures ? 0 : 1);
            break;
        }
        case kCmdTitlI: {
            const std::string title = import_text_arg(0);
            import_set_title(title);
            std::snprintf(l.notes[0], sizeof l.notes[0], "%.80s", title.c_str());
            break;
        }
        case kCmdEpdI:
            // A value left out of its line sets nothing: the lens keeps what it had.
            if (!import_arg_given(0)) break;
            if (import_taken(set_entrance_beam_radius(arg_double(0) * 0.5))) {
                import_pending_aperture(kPendingEntrancePupil);
            }
            break;
        case kCmdFnoI:
            if (!import_arg_given(0)) break;
            st.f_number = arg_double(0);
            set_entrance_beam_radius(1.0);
            import_pending_aperture(kPendingFNumber);
            break;
        case kCmdDimI: {
            const std::string unit = import_text_arg(0);
            if (unit.empty()) import_note_not_given(command, 0);
            // Files written in lower case give the unit so too.
            const char c =
                unit.empty() ? '\0'
                             : static_cast<char>(std::toupper(static_cast<unsigned char>(unit[0])));
            if (c == 'C') l.units = 10.0;
            if (c == 'I') l.units = 25.4;
            if (c == 'M') l.units = 1.0;
            if (!unit.empty() && c != 'C' && c != 'I' && c != 'M') {
                // A unit read as another would scale every length of the lens.
                const std::string what = "the unit " + unit.substr(0, 30);
                import_note_ignored(what.c_str(), "units are M, C or I; the lens keeps its units");
            }
            break;
        }
        case kCmdWlI:
            import_set_wavelengths(0.001);
            break;
        case kCmdRefI:
            if (!import_arg_given(0)) break;
            if (arg_int(0) < 1) {
                // The middle wavelength is then the primary one, as for a file that names none.
                char what[48];
                std::snprintf(what, sizeof what, "the reference wavelength %d", arg_int(0));
                import_note_ignored(what, "wavelengths are numbered from 1");
                break;
            }
            st.seq_reference_wavelength = arg_int(0);
            st.seq_reference_line = st.line;
            break;
        case kCmdWtwI:
            import_set_weights();
            break;
        case kCmdDesI: {
            std::string d = import_text_arg(0);
            if (d.empty()) {
                import_note_not_given(command, 0);
                break;
            }
            if (!d.empty() && d.front() == '\'') d.erase(0, 1);
            if (d.size() > 1 && d.back() == '\'') d.pop_back();
            if (d.size() > kDesignerLength) import_note_ignored("end of the designer", "too long");
            std::snprintf(l.designer, sizeof l.designer, "%.*s", kDesignerLength, d.c_str());
            break;
        }
        default:
            return false;
    }
    return true;
}

// The field keywords, of which the last of count values counts. False for any other command.
bool field_keyword(int command, int count) {
    if (command != kCmdYanI && command != kCmdYobI && command != kCmdYimI) return false;
    if (count <= 0) return true;
    ImportState& st = import_state();
    const double value = arg_double(count - 1);
    if (command == kCmdYanI) {
        st.pending_field = 0;
        import_field_angle(value);
    } else if (command == kCmdYobI) {
        st.pending_field = 0;
        import_object_height(value);
    } else {
        if (std::fabs(value) < kZeroField) {
            // No object height scales to a zero image: the field is on axis.
            import_field_on_axis();
        } else {
            set_object_height(1.0);
            st.image_height = value;
            st.image_height_line = st.line;
            st.pending_field = kPendingImageHeight;
        }
    }
    return true;
}

// The surface lines and the keywords that add to the surface a line made: stop, solve, conic,
// asphere coefficients and aperture. Any other command is taken in silence.
void surface_keyword(int command, int count) {
    switch (command) {
        case kCmdSoI: {
            // A second object line gives the object again: the last is the lens's, and the
            // first's values are said replaced.
            const int line = import_state().line;
            if (g_object_line != 0) {
                char why[96];
                std::snprintf(why, sizeof why, "the SO line on line %d gives the object again",
                              line);
                import_unused_line(g_object_line, kMsgImportValueIgnored,
                                   "the object's radius and thickness", why);
            }
            g_object_line = line;
            set_current_surface(0);
            g_seq_current = 0;
            surface_arguments(0);
            break;
        }
        case kCmdSI:
            // "S" alone is a surface still, flat and of no thickness: dropped, the surfaces
            // after it would move up one and the image take the last lens surface's place.
            next_surface_line();
            break;
        case kCmdSiI: {
            g_seq_current = std::max(g_seq_current, g_seq_last_surface);
            if (g_seq_current < surface_limit()) g_seq_current = g_seq_current + 1;
            // An image line before any other surface line still follows the object: a file
            // without surfaces gives a lens of object and image, never one whose image
            // overwrites the object.
            const int n = std::max(1, g_seq_current);
            set_current_surface(n);
            g_seq_current = n;
            lens_data().image_surface = n;
            import_state().seq_image_surface_seen = true;
            surface_arguments(n, true);
            break;
        }
        case kCmdStoI:
            // "STO radius thickness glass" is a surface line of its own, the stop; a bare
            // "STO" makes the surface just read the stop.
            if (count > 0 || !import_text_arg(0).empty()) {
                if (!next_surface_line()) break;
            }
            if (g_seq_current >= 0) import_set_stop(g_seq_current);
            break;
        case kCmdPimI:
            if (g_seq_current >= 0) {
                const int n = g_seq_current;
                import_taken(set_thickness_data(n, 5, 0, 0, 0.0, 0.0, surface(n).thickness));
            }
            break;
        case kCmdAspI:
            if (g_seq_current < 0) import_note_ignored("asphere", "no surface line before it");
            break;
        case kCmdKI:
            if (g_seq_current < 0) {
                import_note_ignored("conic constant", "no surface line before it");
            } else if (import_arg_given(0)) {
                import_taken(set_conic_constant(g_seq_current, arg_double(0)));
            }
            break;
        case kCmdAI:
        case kCmdBI:
        case kCmdCI:
        case kCmdDI:
        case kCmdEI:
        case kCmdFI:
        case kCmdGI:
        case kCmdHI:
        case kCmdJI: {
            if (g_seq_current < 0) {
                import_note_ignored("asphere coefficient", "no surface line before it");
                break;
            }
            if (!import_arg_given(0)) break;
            // A is the coefficient of r^4, each letter after it two orders higher.
            static constexpr int kFirst = kCmdAI;
            import_even_term(g_seq_current, 4 + 2 * (command - kFirst), arg_double(0));
            break;
        }
        case kCmdCirI:
            if (g_seq_current >= 0 && import_arg_given(0) &&
                import_taken(set_aperture_data(g_seq_current, 1, 0, std::fabs(arg_double(0))))) {
                surface(g_seq_current).aperture_check = 1;
            }
            break;
        default:
            break;
    }
}

// How many values a keyword of one value or none reads: the words after them are said. -1 for
// the keywords that read a list, the surface lines (which say their own), the designer (whose
// quotes the line does not keep together) and those taken in silence.
int values_read(int command) {
    switch (command) {
        case kCmdRdmI:
        case kCmdTitlI:
        case kCmdEpdI:
        case kCmdFnoI:
        case kCmdDimI:
        case kCmdRefI:
        case kCmdKI:
        case kCmdAI:
        case kCmdBI:
        case kCmdCI:
        case kCmdDI:
        case kCmdEI:
        case kCmdFI:
        case kCmdGI:
        case kCmdHI:
        case kCmdJI:
        case kCmdCirI:
            return 1;
        case kCmdPimI:
        case kCmdAspI:
            return 0;
        default:
            return -1;
    }
}

// The x fields are not read: the lens's field is the y one. Zeros lose nothing; any other value,
// or the keyword alone, is said.
void x_field(int command) {
    const char* keyword = command == kCmdXanI ? "XAN" : command == kCmdXobI ? "XOB" : "XIM";
    if (import_given_count() == 0) {
        import_note_ignored(keyword, "no value given");
        return;
    }
    for (int k = 0; k < import_given_count(); ++k) {
        double value = 0.0;
        const std::string word = import_text_arg(k);
        if (read_import_number(word, &value) == ImportNumber::number && value == 0.0) continue;
        const std::string what = std::string("the x fields of ") + keyword;
        import_note_ignored(what.c_str(), "the program reads the y fields only");
        return;
    }
}

}  // namespace

int read_seq_file(const std::string& path) {
    // The object and the image surface lines alone make their surfaces; STO alone makes the
    // surface just read the stop.
    static const char* const kAloneKeywords[] = {"SO", "SI", "STO", nullptr};
    ImportReader reader;
    reader.alone_keywords = kAloneKeywords;
    // "S" alone is said, and still makes its surface.
    static const char* const kSaidAloneKeywords[] = {"S", nullptr};
    reader.said_alone_keywords = kSaidAloneKeywords;
    reader.setup = import_seq_setup;
    reader.repair = import_seq_repair;
    reader.before_end = import_seq_before_end;
    reader.pieces = pieces;
    reader.surfaces_needed = seq_surfaces_needed;
    reader.not_of_kind = not_a_seq_lens;
    return read_import_lines(reader, path);
}

int cmd_seq_keyword() {
    if (const int refused = import_keyword_allowed('I'); refused != 0) return refused;
    const int command = current_command();
    const int count = import_given_count();
    if (!lens_keyword(command) && !field_keyword(command, count)) surface_keyword(command, count);
    if (const int read = values_read(command); read >= 0) {
        import_note_words_after(
            read, read == 0 ? "the keyword takes no value" : "the keyword takes one value");
    }
    if (command == kCmdXanI || command == kCmdXobI || command == kCmdXimI) x_field(command);
    return 0;
}
