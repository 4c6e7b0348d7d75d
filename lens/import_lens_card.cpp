// Lens-card files: the lens data open with a "LENS" line and a title line; a surface is
// described by several lines and closed by its medium line (a glass with its catalogue tag, an
// air line or a glass pickup), which opens the next surface. Indices are given per wavelength;
// a change of their sign marks a reflection.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lens/glass_catalog.h"
#include "lens/import_frame.h"
#include "lens/import_readers.h"
#include "lens/lens_data.h"
#include "lens/lens_value_ranges.h"
#include "lens/surface_insert_delete.h"
#include "lens/surface_setters.h"
#include "runtime/arg_cells.h"
#include "runtime/command_context.h"
#include "runtime/dispatch.h"
#include "runtime/list_words.h"
#include "runtime/text_case.h"
#include "tables/table_names.h"

namespace {

constexpr int kSearchLines = 100;
constexpr int kGlassSubstitutions = 469;

// The catalogue tags a medium line begins with; the reader writes them in lower case, followed
// by a blank, so that a name written directly after the tag becomes an argument.
const char* const kTags[] = {"GLASS", "SCHOT", "OHARA", "CHNCE", "HOYA",  "SOVIR", "SPECL",
                             "GLSCV", "GLSRD", "OHRCV", "OHRRD", "CNCCV", "CNCRD", "SVRCV",
                             "SVRRD", "HYACV", "HYARD", "SPLCV", "SPLRD"};

struct CardWords {
    int mirror_parity = 0;
    bool asphere_started = false;
    bool searching = true;    // before the "LENS" line
    bool title_next = false;  // the line after it is the title
    int end_line = 0;         // the END line that ends the lens, once read
    std::vector<int> after_end;
};
CardWords g_card;

bool starts_nocase(const std::string& text, const char* word) {
    const std::size_t n = std::strlen(word);
    if (text.size() < n) return false;
    for (std::size_t k = 0; k < n; ++k) {
        if (std::toupper(static_cast<unsigned char>(text[k])) != word[k]) return false;
    }
    return true;
}

// The line that opens the lens: the word LENS, alone or followed by what is no part of a word
// (a line of prose that begins "Lenses" opens none).
bool lens_line(const std::string& line) {
    return starts_nocase(line, "LENS") &&
           (line.size() == 4 || !std::isalnum(static_cast<unsigned char>(line[4])));
}

// The END line, which ends the lens: its word alone, or followed by a blank.
bool end_line(const std::string& line) {
    const std::size_t from = line.find_first_not_of(" \t");
    if (from == std::string::npos) return false;
    const std::size_t to = line.find_first_of(" \t\r", from);
    return upper_text(line.substr(from, to == std::string::npos ? to : to - from)) == "END";
}

// A line that gives a surface's medium and so closes it: an air line or a glass tag.
bool import_lens_card_medium_line(const std::string& line) {
    if (starts_nocase(line, "AIR")) return true;
    for (const char* tag : kTags) {
        if (starts_nocase(line, tag)) return true;
    }
    return false;
}

bool given(int k) {
    const ArgCell* c = arg_cell(k);
    return c != nullptr && c->status == kArgGiven;
}

int current() {
    return std::max(0, lens_data().current_surface);
}

// The medium line closes the surface: the next one becomes current.
void close_surface() {
    LensData& l = lens_data();
    const int next = l.current_surface + 1;
    g_card.asphere_started = false;
    if (next > surface_limit()) {
        import_state().surface_overflow = true;
        return;
    }
    if (next > l.image_surface) l.image_surface = next;
    set_current_surface(next);
}

void make_mirror(int n) {
    if (n >= 1) set_surface_medium(n, kMediumMirror, "REFLECT", 0);
    g_card.mirror_parity ^= 1;
}

// Indices (missing ones skipped; a missing first one counts as positive): a reflection when
// they turn negative with even parity or positive again with odd parity.
bool reflection(const std::vector<double>& values, const std::vector<bool>& present) {
    bool non_negative = true;
    bool non_positive = true;
    if (present.empty() || !present[0]) {
        non_positive = false;
    }
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (!present[k]) continue;
        if (values[k] < 0.0) non_negative = false;
        if (values[k] > 0.0) non_positive = false;
    }
    return (g_card.mirror_parity == 0 && non_positive) ||
           (g_card.mirror_parity == 1 && non_negative);
}

// A glass name as the file writes it: quotes around it are the file's, not the glass's.
std::string unquoted(const std::string& name) {
    if (name.size() > 2 && (name.front() == '\'' || name.front() == '"') &&
        name.back() == name.front()) {
        return name.substr(1, name.size() - 2);
    }
    return name;
}

std::string substituted(const std::string& name) {
    int index = -1;
    const char* value = match_word_in_list(kGlassSubstitutions, name.c_str(), &index);
    return value != nullptr && value[0] != '\0' ? std::string(value) : name;
}

// The indices a1.. (or a0.. for the air line) as given.
void indices_from(int first, std::vector<double>& values, std::vector<bool>& present) {
    for (int k = first; k < first + 5; ++k) {
        values.push_back(arg_double(k));
        present.push_back(given(k));
    }
}

// A glass that no catalogue holds becomes a model glass of the indices given, one per
// wavelength.
void model_from_indices(int n, const std::string& name, const std::vector<double>& values,
                        const std::vector<bool>& present) {
    // Without an index there is no glass to make: the surface stays in air, said once.
    if (present.empty() || !present[0]) {
        import_unused_line(0, kMsgImportGlassMissingAir, name);
        return;
    }
    std::vector<double> indices;
    const int wavelengths = lens_data().wavelength_count;
    // The indices are given by the places of the file's wavelengths.
    for (int k = 0; k < wavelengths; ++k) {
        const auto place = static_cast<std::size_t>(import_wavelength_place(k));
        if (place >= values.size() || !present[place]) break;
        indices.push_back(values[place]);
    }
    import_model_glass(n, name, false, indices.data(), static_cast<int>(indices.size()));
}

// The catalogue glass a name stands for, else the model glass of the indices given. A name too
// long for a catalogue's is looked up nowhere: cut to fit, it could be another glass's.
void catalogue_or_model_glass(int n, const std::string& name, const std::vector<double>& values,
                              const std::vector<bool>& present, int maker_catalog = -1) {
    const bool indices = !present.empty() && present[0];
    if (!import_glass_name_kept(
            n, name,
            indices ? "the file's indices make a model glass" : "the surface stays in air")) {
        if (indices) model_from_indices(n, name, values, present);
        return;
    }
    if (!import_catalogue_glass(n, name, maker_catalog))
        model_from_indices(n, name, values, present);
}

// prefix: the prefix the tag puts before the maker's names; substitute: the file's older names
// are looked up under the catalogue's. The maker's catalogue may hold its glasses under their
// own names, without the prefix ("OHARA S-BSL7" is the S-BSL7 of the Ohara catalogue): that name
// serves where no catalogue holds the prefixed one.
void glass_by_name(int n, const char* prefix, bool substitute, const char* maker = "") {
    std::vector<double> values;
    std::vector<bool> present;
    indices_from(1, values, present);
    const std::string written = upper_text(unquoted(import_text_arg(0)));
    if (written == "AIR") {
        // Air named under a maker's tag is air, as an air line gives it.
        if (reflection(values, present)) make_mirror(n);
    } else {
        const std::string prefixed = std::string(prefix) + written;
        std::string name = upper_text(substitute ? substituted(prefixed) : prefixed);
        if (*prefix != '\0' && glass_name_fits(name) && !catalogue_holds(name)) {
            const std::string own =
                import_glass_without_prefix(written, {glass_catalog_of_maker(maker)});
            if (!own.empty()) name = own;
        }
        // A name under the maker's prefix is the maker's by its name; any other the maker's
        // catalogue may not hold.
        const bool prefixed_name = *prefix != '\0' && name.rfind(prefix, 0) == 0;
        catalogue_or_model_glass(n, name, values, present,
                                 prefixed_name ? -1 : glass_catalog_of_maker(maker));
    }
    close_surface();
}

void import_lens_card_medium_line(int n) {
    std::string name = unquoted(import_text_arg(0));
    std::vector<double> values;
    std::vector<bool> present;
    const bool index_first =
        !name.empty() && (name[0] == '-' || std::isdigit(static_cast<unsigned char>(name[0])));
    if (index_first) {
        // The index is read as every number of the file: one that is none is left out.
        double first = 1.0;
        const bool read = import_named_number_text(name, "index", &first);
        if (!read) first = 1.0;
        values.push_back(first);
        present.push_back(read && first != 1.0);
        for (int k = 1; k <= 4; ++k) {
            values.push_back(arg_double(k));
            present.push_back(given(k));
        }
        name = "AIR";
    } else {
        indices_from(1, values, present);
        name = substituted(name);
    }
    name = upper_text(name);
    const bool glass = !starts_nocase(name, "AIR");
    if (reflection(values, present)) {
        make_mirror(n);
    } else if (glass) {
        catalogue_or_model_glass(n, name, values, present);
    } else if (index_first && present[0]) {
        // Indices without a name leave the surface in air: said, since the file gives a glass.
        const std::string what = "the index " + import_text_arg(0).substr(0, 30);
        import_note_ignored(what.c_str(), "the line names no glass; the medium is air");
    }
    close_surface();
}

// A glass line that names no glass (its tag alone) gives the surface no glass, said; it is the
// surface's medium line all the same and closes it, so that the lines after it describe the
// surfaces the file numbers them for.
bool glass_named() {
    if (!import_text_arg(0).empty()) return true;
    import_note_ignored("the glass", "no name given; the surface keeps its medium");
    close_surface();
    return false;
}

int run_lines(const char* const* lines, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        if (const int rc = import_run_native(lines[k]); rc != 0) return rc;
    }
    return 0;
}

void import_lens_card_setup() {
    g_card = CardWords{};
    push_command_context('G');
}

void take_title(std::string line) {
    if (starts_nocase(line, "KQD00")) line.erase(0, 5);
    std::size_t at = 0;
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    line.erase(0, at);
    import_set_title(line);
    LensData& l = lens_data();
    std::snprintf(l.notes[0], sizeof l.notes[0], "%.80s", line.c_str());
}

LineAction import_lens_card_repair(std::string& line, int* stop) {
    const int number = import_state().line;
    if (g_card.searching) {
        if (lens_line(line)) {
            g_card.searching = false;
            g_card.title_next = true;
            run_command_string(line.c_str(), 0);
        } else if (number >= kSearchLines) {
            // No lens within the first lines: reading starts after them, without a title.
            g_card.searching = false;
        }
        return LineAction::skip;
    }
    if (g_card.title_next) {
        g_card.title_next = false;
        take_title(line);
        return LineAction::skip;
    }
    // Lines after the END line are no part of the lens: run, they would change its image
    // surface. Each is said.
    if (g_card.end_line != 0) {
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            g_card.after_end.push_back(number);
        return LineAction::skip;
    }
    if (end_line(line)) {
        g_card.end_line = number;
        return LineAction::skip;
    }
    if (!line.empty() && line[0] == ';') return LineAction::skip;
    bool medium = starts_nocase(line, "AIR");
    for (const char* tag : kTags) {
        if (!starts_nocase(line, tag)) continue;
        std::size_t n = std::strlen(tag);
        // The maker's whole name serves as its tag: "SCHOTT N-BK7" names N-BK7, not glass "T".
        if (std::strcmp(tag, "SCHOT") == 0 && starts_nocase(line, "SCHOTT") &&
            (line.size() == 6 || std::isspace(static_cast<unsigned char>(line[6])))) {
            n = 6;
        }
        std::string word(tag);
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        line = word + " " + line.substr(n);
        medium = true;
        break;
    }
    if (medium && lens_data().current_surface >= surface_limit()) {
        *stop = 1;
        return LineAction::skip;
    }
    return LineAction::run;
}

// A lens of this kind opens with its LENS line among the first lines (a file without one there
// is read from the line after them), and a medium line, which closes a surface, follows.
int not_a_card_lens(const std::vector<std::string>& lines) {
    const std::size_t search = std::min(lines.size(), static_cast<std::size_t>(kSearchLines));
    std::size_t from = search;
    for (std::size_t k = 0; k < search; ++k) {
        if (lens_line(lines[k])) {
            from = k + 1;
            break;
        }
    }
    for (std::size_t k = from; k < lines.size(); ++k) {
        if (import_lens_card_medium_line(lines[k])) return 0;
    }
    return kMsgImportNoCardLens;
}

// Every line that closes a surface (a medium line or a glass pickup) opens the next, the last
// of them the image: their count is the highest surface the lens needs. The lines counted are
// those the reading takes, after the LENS line and its title.
double card_surfaces_needed(const std::vector<std::string>& lines) {
    const std::size_t search = std::min(lines.size(), static_cast<std::size_t>(kSearchLines));
    std::size_t from = search;
    for (std::size_t k = 0; k < search; ++k) {
        if (lens_line(lines[k])) {
            from = k + 2;
            break;
        }
    }
    int closing = 0;
    for (std::size_t k = from; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (end_line(line)) break;
        if (line.empty() || line[0] == ';') continue;
        const std::size_t end = line.find_first_of(" \t");
        if (import_lens_card_medium_line(line) || upper_text(line.substr(0, end)) == "PKG")
            ++closing;
    }
    return closing;
}

void import_lens_card_before_end() {
    import_lines_not_read(g_card.after_end, "END", g_card.end_line);
    LensData& l = lens_data();
    if (l.aim_state != 0 && l.aperture_stop >= 0 && l.aperture_stop <= l.image_surface) {
        surface(l.aperture_stop).aperture_check = 0;
    }
}

}  // namespace

int read_lens_card_file(const std::string& path) {
    // An air line alone closes the surface in air.
    static const char* const kAloneKeywords[] = {"AIR", nullptr};
    // A glass pickup whose surface is not given still closes its surface.
    static const char* const kSaidAloneKeywords[] = {"PKG", nullptr};
    ImportReader reader;
    reader.alone_keywords = kAloneKeywords;
    reader.said_alone_keywords = kSaidAloneKeywords;
    reader.setup = import_lens_card_setup;
    reader.repair = import_lens_card_repair;
    reader.before_end = import_lens_card_before_end;
    reader.surfaces_needed = card_surfaces_needed;
    reader.not_of_kind = not_a_card_lens;
    return read_import_lines(reader, path);
}

namespace {

// LENS starts a lens; its wavelengths and its object (height and beam radius).
int card_system_keyword(int command, int /*n*/) {
    LensData& l = lens_data();
    switch (command) {
        case kCmdLensG:
            g_card.mirror_parity = 0;
            g_card.asphere_started = false;
            break;
        case kCmdWvG: {
            const int count = import_given_count();
            if (count == 0) break;
            int kept = 0;
            std::vector<int> places;
            for (int k = 0; k < count; ++k) {
                if (!import_arg_given(k)) continue;
                const double w = arg_double(k);
                if (w == 0.0) break;
                if (!import_wavelength_kept(w)) continue;
                if (kept >= max_wavelengths()) {
                    import_note_ignored("wavelengths", "beyond the wavelength table");
                    break;
                }
                l.wavelengths[kept].wavelength = w;
                if (l.wavelengths[kept].weight == 0.0) l.wavelengths[kept].weight = 1.0;
                places.push_back(k);
                ++kept;
            }
            if (kept > 0) {
                import_state().wavelength_places = std::move(places);
                l.wavelength_count = kept;
                l.current_wavelength = 0;
                lens_flags().wavelengths_changed = 1;
                lens_flags().materials_changed = 1;
            }
            break;
        }
        case kCmdObjG:
            // A value left out of its line sets nothing: the lens keeps what it had.
            if (given(0)) import_object_height(arg_double(0));
            if (given(1) && import_taken(set_entrance_beam_radius(arg_double(1)))) {
                import_pending_aperture(kPendingEntrancePupil);
            }
            break;
        default:
            break;
    }
    return 0;
}

// The thickness, curvature (or radius) and conic, and the aspheric terms of the current surface.
int card_shape_keyword(int command, int n) {
    switch (command) {
        case kCmdThG:
            if (given(0)) import_taken(set_thickness_data(n, 0, 0, 0, 0.0, 0.0, arg_double(0)));
            break;
        case kCmdCvG:
            if (given(0)) import_taken(set_curvature_data(n, 0, 0, 0.0, arg_double(0)));
            if (given(1)) import_taken(set_conic_constant(n, arg_double(1)));
            break;
        case kCmdRdG: {
            // A radius is refused as the file writes it, not as the curvature it would give.
            const double r = arg_double(0);
            if (given(0) && import_taken(refuse_radius(r))) {
                import_taken(set_curvature_data(n, 0, 0, 0.0, curvature_of_held_radius(r)));
            }
            if (given(1)) import_taken(set_conic_constant(n, arg_double(1)));
            break;
        }
        case kCmdAsphG: {
            // An asphere line without coefficients gives the surface no asphere.
            if (import_given_count() == 0) break;
            std::vector<std::string> lines;
            const int first = g_card.asphere_started ? 6 : 2;
            if (!g_card.asphere_started) lines.emplace_back("ASP ASR 18");
            for (int k = 0; k < 4; ++k) {
                if (!given(k)) continue;
                char line[48];
                std::snprintf(line, sizeof line, "AS%d %.12e", first + k, arg_double(k));
                lines.emplace_back(line);
            }
            g_card.asphere_started = true;
            for (const std::string& line : lines) {
                if (const int rc = import_run_native(line); rc != 0) return rc;
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

// What follows the current surface: air (or a mirror), a glass by catalogue or by its indices, a
// stock part.
int card_medium_keyword(int command, int n) {
    LensData& l = lens_data();
    switch (command) {
        case kCmdAirG: {
            std::vector<double> values;
            std::vector<bool> present;
            indices_from(0, values, present);
            if (reflection(values, present)) make_mirror(n);
            close_surface();
            break;
        }
        case kCmdGlassG:
        case kCmdGlsrdG:
            if (glass_named()) import_lens_card_medium_line(n);
            break;
        case kCmdSchotG:
            if (glass_named()) glass_by_name(n, "", true, "SCHOTT");
            break;
        case kCmdOharaG:
            if (glass_named()) glass_by_name(n, "O_", true, "OHARA");
            break;
        case kCmdChnceG:
        case kCmdSovirG:
            if (glass_named()) glass_by_name(n, "", false);
            break;
        case kCmdHoyaG:
            if (glass_named()) glass_by_name(n, "H_", true, "HOYA");
            break;
        case kCmdPkgG: {
            const int a = arg_int(0);
            const int source = a < 0 ? -a : a;
            if (!given(0)) {
                // The pickup's surface was left out: the surface stays in air, and closes.
            } else if (a < 0 && source == n - 1) {
                make_mirror(n);
            } else if (source > l.image_surface || source == n) {
                import_note_ignored("glass pickup", "its surface is not before this one");
            } else {
                import_run_native("PK GLA " + std::to_string(source));
            }
            close_surface();
            break;
        }
        default:
            break;
    }
    return 0;
}

// Pickups of curvature and thickness, and the paraxial solves.
int card_solve_keyword(int command, int n) {
    LensData& l = lens_data();
    switch (command) {
        case kCmdPcvG:
        case kCmdPcvmG:
        case kCmdPthG:
        case kCmdPthmG: {
            if (!given(0)) break;
            const int source = arg_int(0);
            if (source < 0 || source > l.image_surface || source == n) {
                import_note_ignored("pickup", "its surface is not in the lens");
                break;
            }
            const auto s = static_cast<std::int16_t>(source);
            const double c = surface(n).curvature;
            const double t = surface(n).thickness;
            if (command == kCmdPcvG) import_taken(set_curvature_data(n, 1, s, 0.0, c));
            if (command == kCmdPcvmG) import_taken(set_curvature_data(n, 2, s, 0.0, c));
            if (command == kCmdPthG) import_taken(set_thickness_data(n, 1, s, 0, 0.0, 0.0, t));
            if (command == kCmdPthmG) import_taken(set_thickness_data(n, 2, s, 0, 0.0, 0.0, t));
            break;
        }
        case kCmdPyG:
        case kCmdPycG: {
            if (!given(0)) break;
            const std::uint8_t kind = command == kCmdPyG ? 5 : 6;
            import_taken(
                set_thickness_data(n, kind, 0, 0, arg_double(0), 0.0, surface(n).thickness));
            break;
        }
        case kCmdPuG:
        case kCmdPucG: {
            if (!given(0)) break;
            const std::uint8_t kind = command == kCmdPuG ? 3 : 4;
            import_taken(set_curvature_data(n, kind, 0, arg_double(0), surface(n).curvature));
            break;
        }
        default:
            break;
    }
    return 0;
}

// The clear aperture, the stop and a central obscuration.
int card_aperture_keyword(int command, int n) {
    switch (command) {
        case kCmdCirG:
            if (given(0) && import_taken(set_aperture_data(n, 1, 0, std::fabs(arg_double(0))))) {
                surface(n).aperture_check = 1;
            }
            break;
        case kCmdAstG:
            import_set_stop(n);
            break;
        case kCmdCobsG: {
            if (!given(0)) break;
            const double r = arg_double(0);
            char lines[4][48];
            std::snprintf(lines[0], sizeof lines[0], "AY1 A %.12e", -r);
            std::snprintf(lines[1], sizeof lines[1], "AY2 A %.12e", r);
            std::snprintf(lines[2], sizeof lines[2], "AX1 A %.12e", -r);
            std::snprintf(lines[3], sizeof lines[3], "AX2 A %.12e", r);
            const char* const all[] = {"APN 1",  lines[0],  lines[1], lines[2],
                                       lines[3], "ATP A 1", "AAC A 2"};
            return run_lines(all, std::size(all));
        }
        default:
            break;
    }
    return 0;
}

}  // namespace

int cmd_lens_card_keyword() {
    if (const int refused = import_keyword_allowed('G'); refused != 0) return refused;
    const int n = current();
    const int command = current_command();
    for (const auto step : {card_system_keyword, card_shape_keyword, card_medium_keyword,
                            card_solve_keyword, card_aperture_keyword}) {
        if (const int rc = step(command, n); rc != 0) return rc;
    }
    return 0;
}
