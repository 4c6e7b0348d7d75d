// Foreign lens import: lens descriptions written by other design programs become the current
// lens. A reader starts a new lens, pushes the command context letter of its format and runs
// every line of the file (after a small textual repair) as lens data, so that each foreign
// keyword reaches an import command of that letter; the import command's handler turns its
// values into native lens data. Aperture and field values given in foreign terms are converted
// once the whole lens is known.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "runtime/messages.h"
#include "tables/table_names.h"

// Kinds of import: 0 chooses by the file name's extension.
enum ImportKind : int {
    kImportByExtension = 0,
    kImportLensCard = 1,
    kImportLenLnsDat = 2,
    kImportSeq = 3,
    kImportZmx = 4,
};

// 0 when the import commands of this context letter may run now (a file of that format is
// being read), else the refusal's message number.
int import_keyword_allowed(char letter);

// Pending aperture and field modes: values of LensData::aperture_is_na and field_is_angle that
// mean "given in foreign terms, converted after reading".
inline constexpr int kPendingEntrancePupil = 2;
inline constexpr int kPendingFNumber = 3;
inline constexpr int kPendingStopApertures = 4;
inline constexpr int kPendingImageHeight = 2;

// The program-wide words of an import; every import starts from these values.
struct ImportState {
    int line = 0;               // the line being run, from 1
    double f_number = 0.0;      // working F-number of a pending aperture mode 3
    double image_height = 0.0;  // image-height target of a pending field mode 2
    int zmx_surface_type = 1;   // 0 not read, 1 plain, 2 coordinate break, 3 polynomial asphere
    int zmx_mirror_parity = 0;
    double zmx_break[5] = {};  // coordinate-break parameters 1..5
    bool seq_image_surface_seen = false;
    // The reference wavelength a ".seq" file names (from 1; 0 none), applied after reading:
    // its weights follow in the order of its wavelengths.
    int seq_reference_wavelength = 0;
    int seq_reference_line = 0;     // the line that names it
    bool surface_overflow = false;  // a surface beyond the limit: reading stops
    // Aperture and field given in foreign terms (the modes above), converted after reading.
    // They are kept here rather than in the lens's own mode bytes, which the set-up reads as
    // a numerical aperture or a field angle whenever they are not 0.
    int pending_aperture = 0;
    int pending_field = 0;
    // The lines that gave them, named when what they give after reading is refused.
    int aperture_line = 0;
    // The line that made a surface the stop (0 none yet).
    int stop_line = 0;
    int image_height_line = 0;
    // Surfaces given a model glass by index and Abbe number while the file was read.
    std::vector<int> abbe_glass_surfaces;
    // The file's lines that were refused or whose data could not be taken, each once: the
    // import ends by saying how many, since the lens may then differ from the file's.
    std::vector<int> unused_lines;
    // The first words of lines that no command takes (upper case, each once), named at the end.
    std::vector<std::string> unknown_keywords;
    // The catalogues a file names for its glasses (indices of glass_catalog), searched first.
    std::vector<int> glass_catalogs;
    // A wavelength was given on a line of its own: the table holds only those so given.
    bool wavelengths_listed = false;
    // For each entry of the wavelength table, its place (from 0) in the file's list of
    // wavelengths; empty while the places are the entries. What the file gives per wavelength
    // (weights, indices, the reference) goes to the wavelength it was given for, also where the
    // table and the file's list differ (a wavelength given by number, or one of a list that a
    // reader without places leaves out).
    std::vector<int> wavelength_places;
    // The words of the line being run (bit k for word k, the keyword being word 0) that were
    // left out of it as numbers no lens holds.
    std::uint64_t left_out_words = 0;
    // The words of the line being run (bit k for word k) that the file left empty (a field that
    // holds nothing between commas), as the reader marks them, and those of them a keyword's
    // handler has said itself. The others are said once the line has run, with what the lens
    // keeps in their place: no empty field passes without a word.
    std::uint64_t empty_words = 0;
    std::uint64_t said_words = 0;
};
ImportState& import_state();

// What the import needs from the layers above: the lens set-up and the reset of the stored
// object point. Installed by the program's installer; null entries do nothing.
struct ImportHooks {
    int (*lens_setup)(int mode) = nullptr;
    void (*reset_object_point)() = nullptr;
    // Traces the axial ray and marks the surfaces where it meets the second intersection.
    void (*mark_alternate_intersections)() = nullptr;
};
const ImportHooks& import_hooks();
void set_import_hooks(const ImportHooks& hooks);

// The reader kind for a requested kind and a file name (kind 0: by extension, ignoring case).
int import_kind_for(int kind, const std::string& path);

// Runs the reader of kind (1..4) on path: 0 or a message number. The current lens is replaced
// unless the file cannot be read.
int read_import_file(int kind, const std::string& path);

// Services for the keyword handlers.
// The one way a line counts as not used (refused, or its data could not be taken): it is named
// as it is counted, by the message code, whose first argument is the line (line, or the one
// being run when 0) and whose others follow. A line counts once, however often it is named.
void import_unused_line_args(int line, int code, std::span<const FormatArg> args);
template <typename... Args>
void import_unused_line(int line, int code, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    import_unused_line_args(line, code, std::span<const FormatArg>(list, sizeof...(Args)));
}
// Prints a note on a line whose data are taken otherwise than the file writes them (the line
// is not counted as not used): the message code, its arguments from the line on.
void import_note_args(int code, std::span<const FormatArg> args);
template <typename... Args>
void import_note(int code, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    import_note_args(code, std::span<const FormatArg>(list, sizeof...(Args)));
}
// Prints the note on a value the import does not use: the line, what it is, why.
void import_note_ignored(const char* what, const char* why);
// Whether the value a setter was given was taken (rc 0). A value beyond the range the lens
// holds it to, on every way in, is refused by the setter: the note names the line (line, or the
// one being run when 0) and the refusal with its number, and the line counts as not used.
bool import_taken(int rc, int line = 0);
// The aperture is given in foreign terms (a pending mode), by the line being run.
void import_pending_aperture(int mode);
// Whether a number a file gives, or the lens value made from it, is one a lens holds (and its
// own file gives back); when not, the note says so and the line counts as not used.
// name: what the number gives, as a user knows it.
bool import_value_kept(double value, const char* name = "value");
// The same for a wavelength in micrometres and a weight, which are held as WV and WW typed
// take them: a wavelength above 0, a weight of 0 or more.
bool import_wavelength_kept(double micrometres);
bool import_weight_kept(double weight);
// How a word of a foreign file reads as a number: the whole word one number as the command
// language reads it (a line of any keyword is read so), and one a lens holds.
enum class ImportNumber { number, beyond, not_finite, not_number };
ImportNumber read_import_number(const std::string& word, double* value);
// The number a field of the file holds, by that reading. A field that is none, or a number no
// lens holds, is left out: the note names the line and the field as the file writes it, the
// line counts as not used, and false is returned.
bool import_number_text(const std::string& written, double* value);
// The same, the note naming what the field gives ("the object curvature x ignored").
bool import_named_number_text(const std::string& written, const char* name, double* value);
// Whether the line's first word is a keyword of the format being read (a line that begins
// with any other word may be one of values).
bool import_keyword_line(const std::string& line);
// The same for a field that is a count or a surface number: a number that is no whole number
// is left out as well, with its note.
bool import_whole_number_text(const std::string& written, double* value);
bool import_named_whole_number_text(const std::string& written, const char* name, double* value);
// Says that argument k (from 0) of the import command, a value due, was not given: named as the
// command names it, the line counted as not used.
void import_note_not_given(int command, int k);
// The field a file gives, as an angle in degrees or as an object height. A field of 0 (an
// angle below the least a lens holds) is on axis, as ANG 0 typed: the lens takes the least
// field angle, and a note names the line. An object height of another size below the least
// is refused as a typed one is.
void import_field_angle(double degrees);
void import_object_height(double height);
// The field is on axis (a file's image height of 0): the least field angle, with the note.
void import_field_on_axis();
// Prints a note that counts no line (a glass taken under its successor's name), with text
// output switched on for the print.
void import_print(int code, int number, const std::string& first, const std::string& second);
// The same, the line being run named first.
void import_print_line(int code, int number, const std::string& first, const std::string& second);
// The name of surface n's model glass, cut from the name the file gives (wanted) to cut (the same
// when it fits whole): when that name is a catalogue glass's, one that none has, said.
std::string import_model_glass_name(int n, const std::string& wanted, const std::string& cut);
// Runs native lens-entry lines (numbers only) with the lens context: 0 or the first failure.
int import_run_native(const std::string& line);
// The surface gets a model glass made by the glass command: from index and Abbe number
// (abbe true, values nd and vd) or from one index per wavelength. The name is cut to 10
// characters (never to a catalogue glass's name) and never becomes command text. 0 or the command's
// failure.
// first: the lens wavelength (from 0) the first of the indices is for, the others following it,
// where the file gives none for those before it: the glass is defined at the wavelengths given.
int import_model_glass(int surface, const std::string& name, bool abbe, const double* values,
                       int count, int first = 0);
// Whether a glass name fits the characters a glass name holds (glass_name_fits), said when not (the
// surface's glass is then no catalogue glass: cut to fit, the name may be another glass's) with
// what the surface takes instead; the line counted as not used.
bool import_glass_name_kept(int surface, const std::string& name, const char* instead);
// Lines (from 1, in order) that the file's lens ends before: the keyword on line at ends it.
// Named together, and each counted as not used.
void import_lines_not_read(const std::vector<int>& lines, const std::string& keyword, int at);
// Lines (from 1, in order) of a configuration other than the first, which line at begins: the
// lens holds one configuration. Named together, and each counted as not used.
void import_configuration_lines_not_read(const std::vector<int>& lines, int configuration, int at);
// Says the given arguments from used (from 0) on, which the keyword does not read, and why.
void import_note_words_after(int used, const char* why);
// Looks the padded name up; true (and the surface takes the catalogue glass) when found. A
// name too long for a catalogue's is found in none.
// A maker's catalogue the line names for it (maker_catalog, an index of glass_catalog; -1 none)
// that does not hold the glass found is said, with the catalogue that does.
bool import_catalogue_glass(int surface, const std::string& name, int maker_catalog = -1);
// The catalogue glass whose name equals name when case and the characters '-', '_' and blank
// are ignored ("NBK7" is "N-BK7"), searched in the given catalogues (all when empty): its
// stored name, or empty when no glass or more than one matches.
std::string catalogue_glass_like(const std::string& name, const std::vector<int>& catalogs);
// A name some catalogue holds as it is spelt (case aside).
bool catalogue_holds(const std::string& name);
// The catalogue glass a foreign name stands for once the maker's prefix the file puts before it
// is taken off (a tag's "O_", a letter and '-' as in "F-N-LASF45HT"): bare, the name without it,
// as a catalogue holds it, else as catalogue_glass_like finds it in the given catalogues (all
// when empty); empty when none. Every reader looks a prefixed name up so.
std::string import_glass_without_prefix(const std::string& bare, const std::vector<int>& catalogs);
// The catalogue index of a maker's name as files write it ("SCHOTT", "Ohara"), or -1.
int glass_catalog_of_maker(const std::string& maker);
// The name of catalogue index as a maker's name ("OHARA"), or "private" or "obsolete".
std::string glass_catalog_name(int catalog);
// The lens title from a foreign text (a line of the file, read in UTF-8): held as a typed title,
// and cut to 29 bytes and "..." when longer than 32 (between characters); the title copy
// follows. Whether it was cut.
bool import_set_title(const std::string& text);
// A text of one-byte (ISO-8859-1) characters in UTF-8, as the program shows and keeps texts.
std::string import_text_utf8(const std::string& text);
// The number of the keyword's arguments up to the last one given: those after it were not
// written. One before it may still be missing (written "*", or a number left out because no lens
// holds it): import_arg_given tells.
int import_given_count();
bool import_arg_given(int k);
// Whether argument k (from 0) of the line being run was written in the file but left out of the
// line as a number no lens holds (a value that stands for a choice, such as a pickup's factor,
// cannot then take its default as if the file had left it out).
bool import_arg_left_out(int k);
// Whether argument k (from 0) of the line being run is a field the file left empty.
bool import_arg_empty(int k);
// A handler has said why argument k (from 0), a field left empty, gives the lens nothing.
void import_empty_arg_said(int k);
// Says a value the file leaves empty: what it gives (the line's keyword and field, or the field's
// place on a line of none) and the value the lens keeps there.
void import_field_not_given(const std::string& what, const std::string& kept);
// Text argument k, or empty.
std::string import_text_arg(int k);
// The wavelength table from the line's values as import_wavelengths_in_place takes a list: a
// value left out or not given keeps its place (weights 1 where 0).
void import_set_wavelengths(double scale, bool skip_gaps = false);
// The wavelength table from a list that keeps its places: a value NaN (left out or not given)
// keeps the new lens's wavelength in its place, or ends the table where the lens has none; a
// place that empty marks (an empty field of the file's own) makes no entry, and the entries
// after it keep their places in the file's list. The values beyond the table's size reported;
// scale multiplies each value.
void import_wavelengths_in_place(const std::vector<double>& listed, double scale,
                                 const std::vector<bool>* empty = nullptr);
// Says that the place (from 0) of the line's list of wavelengths holds none (an empty field).
void import_wavelength_not_given(int place);
// The weights, each going to the wavelength of its place in the file's list.
void import_set_weights();
// The wavelength of place ref (from 1) in the file's list becomes the primary one, then the
// shortest and the longest.
bool import_reference_wavelength(int ref);
// The place (from 0) in the file's list of wavelengths of the table's entry (from 0).
int import_wavelength_place(int entry);
// The coefficient of r^order (even, 2 to 20) of the surface's polynomial asphere, in the
// surface's own units; on a toric surface the polynomial runs along its y section. A zero makes
// no record; a surface with another asphere form keeps it (said).
void import_even_term(int surface, int order, double value);
// The stop moves to the surface (the reference surface follows it when it was the stop); the
// object surface is refused with a note, and the stop stays.
void import_set_stop(int surface);

// The foreign file the lens was last imported from (empty after a native open or save): the
// lens file commands never write over it.
const std::string& imported_file();
void forget_imported_file();
// Reads the imported file again with the reader that read it, as the import did (the lens
// is replaced, named after the file and the stored object point reset): 0 or the failure.
int reimport_lens_file();

int cmd_import_lens();
int cmd_import_lens_dialog();
void install_import_commands();
