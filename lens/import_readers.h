// The readers of the foreign lens formats and their keyword handlers, run by the import frame
// (lens/import_frame.h).
#pragma once

#include <string>
#include <vector>

#include "tables/table_names.h"

enum class LineAction { run, skip };

// What a reader adds to the shared reading frame.
struct ImportReader {
    void (*setup)() = nullptr;  // after the new lens: context letter and reader words
    // Repairs a line in place; skip leaves it unrun. Setting *stop ends the reading (the lens
    // would pass the surface limit).
    LineAction (*repair)(std::string& line, int* stop) = nullptr;
    // Splits a file line into the command lines it holds (comments dropped); null: the line
    // is one command.
    void (*pieces)(const std::string& line, std::vector<std::string>& out) = nullptr;
    // The highest surface number the file's lens needs, counted before anything is read, so
    // that a lens larger than the program holds is refused whole, named as the file asks for
    // it; null: not counted.
    double (*surfaces_needed)(const std::vector<std::string>& lines) = nullptr;
    // The line (from 1) of the first surface number that no lens could have, past the whole
    // numbers a count holds, with that number's text; 0 when every one could be. Looked at
    // before the count, whose highest number would say nothing true of such a file.
    int (*bad_surface_number)(const std::vector<std::string>& lines, std::string* number,
                              bool* no_number) = nullptr;
    // 0 when the lines hold a lens of the reader's kind, else the message that refuses the
    // file (its argument the file's name): looked at before the lens is replaced, so that a file
    // of another kind leaves the lens as it was rather than an empty one in its place.
    int (*not_of_kind)(const std::vector<std::string>& lines) = nullptr;
    // The keywords (upper case, null-terminated list) that read an infinity word as their
    // value themselves; anywhere else a number that is no finite number is left out.
    const char* const* infinity_keywords = nullptr;
    // The keywords (upper case, null-terminated list) that mean something given alone although
    // their command takes a number first (".seq" SI, the image surface line): any other keyword
    // alone whose first field is a number has its value due, and says that none was given.
    const char* const* alone_keywords = nullptr;
    // The keywords that, given alone where their value is due, say so and still run: their line
    // closes or opens what the lines after it describe whatever the value (a lens card's PKG
    // closes its surface, a ".len" SURFACE alone leaves the lines after it no surface). Any
    // other keyword so given sets nothing.
    const char* const* said_alone_keywords = nullptr;
    // What the lens keeps in place of a value a line leaves empty (an empty field of the file,
    // which the reader marks in the import's words), named after "the lens keeps the value it
    // has there,"; null: the new lens's.
    std::string (*empty_field_kept)(int command) = nullptr;
    void (*before_end)() = nullptr;           // before the end command
    void (*after_end)(int result) = nullptr;  // after it, before the conversions
    int (*last)(int result) = nullptr;        // after the conversions: the import's result
};

// The shared frame: reads path and runs its lines; 0 or a message number.
int read_import_lines(const ImportReader& reader, const std::string& path);

struct ImportFilter {
    std::string description;
    std::string pattern;
    int kind;
};
// The dialog's filters: descriptions and patterns from filter_list, kinds from type_list.
std::vector<ImportFilter> import_filters(int type_list, int filter_list);
int import_dialog_kind();

int read_zmx_file(const std::string& path);
int read_seq_file(const std::string& path);
int read_lens_card_file(const std::string& path);
// ".dat" files, read line by line in their fixed layout.
int read_dat_file(const std::string& path);
// The ".len"/".lns" entry: ".dat" by extension goes to read_dat_file.
int read_len_lns_or_dat_file(const std::string& path);
// ".len" (lns false) or ".lns" files.
int read_lns_file(const std::string& path, bool lns);

// Shared by the ".dat" and ".len"/".lns" readers.
struct DatWords {
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;  // system values of the header
    double d1 = 0.0, d2 = 0.0;                  // closing values
    bool closing_read = false;
    // The lines that gave them, named when what is made of them is refused.
    int a_line = 0, b_line = 0, c_line = 0, closing_line = 0;
    std::vector<int> return_marks;  // surfaces marked "Z": a coordinate return starts
};
DatWords& dat_words();
// The catalogue glass a ".len"/".lns" or ".dat" file names (a leading '*' dropped, upper case, at
// most 10 characters) becomes the medium of surface front: the name as written, then without a
// maker's prefix of one letter and '-', each also after "O_" and "H_". True when found; bare is
// the name without that prefix, which a model glass of the file's indices is named after.
bool lns_dat_catalogue_glass(int front, const std::string& written, std::string* bare);
// The name of the model glass of surface front's medium: the name, then the surface's number,
// cut to fit (never to a catalogue glass's name).
std::string lns_dat_model_name(int front, const std::string& bare);
// A model glass's indices run from the first wavelength on: those a line gives after a wavelength
// it leaves without one (entry, from 0) are not read, and are said with that line (0: the one
// being run), as the indices of the medium in front of surface front + 1.
// With none after it, the model glass is made from the indices before it (given: how many), said.
void lns_dat_indices_after_gap(int line, int front, int entry, const std::vector<double>& after,
                               int given);
// Marks dummy surfaces, the drawing switch, coordinate returns, the wavelength order and the
// aperture from the header values: 0, or -10 when a return record cannot be had.
int finish_lns_dat_import(bool flag, double d1, double d2);

// Handler kSlotZmxKeyword: the import commands of ".zmx" keywords (context "Z").
int cmd_zmx_keyword();
// Handler kSlotSeqKeyword: the import commands of ".seq" keywords (context "I").
int cmd_seq_keyword();
// Handler kSlotLensCardKeyword: the import commands of lens-card files (context "G").
int cmd_lens_card_keyword();
// Handler kSlotLnsKeyword: the import commands of ".len"/".lns" keywords (context "K").
int cmd_lns_keyword();
