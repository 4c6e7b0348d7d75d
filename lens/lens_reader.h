// The lens file reader: makes the lens of a lens file the current lens by running its lines as
// lens data (runtime/lens_data_guard.h), exactly as if they were typed, with the header checked
// first. A failing line is reported with its line number and reading goes on (inside a
// variables or operands section after skipping to its "END"); the lens is brought up to date
// afterwards whatever happened. A line after the lens's END that runs on the finished lens
// outside the blocks a saved file puts there is said with its number.
#pragma once

#include <string>
#include <vector>

#include "lens/lens_file_layout.h"
#include "tables/table_names.h"

// What brings the lens up to date after reading (the lens set-up, installed from above this
// layer); null: nothing.
using LensReadFinisher = int (*)();
void set_lens_read_finisher(LensReadFinisher finisher);

// Whether lines begin as a lens file does: with its header, or with a line that names the
// program (one of its three spellings).
bool lens_file_lines(const std::vector<std::string>& lines);

// Whether the lines hold a lens: one of them begins it ("LEN NEW", lens_file_layout). A file
// without one would leave the lens in hand as it was, under the file's name.
bool lens_file_holds_lens(const std::vector<std::string>& lines);

// A file's line that failed, by its number in the file and its text ("Error at line %d"), in
// the text output whatever the output setting; the output is left off, as reading a file keeps
// it. Every reader of lens-file lines names a failed line by this.
void report_line(int number, const std::string& line);
// A file's lens that ends inside a block the line numbered number began: said, with that line,
// whatever the output setting, before the block is ended there. Opening and inserting a file
// say it by this.
void say_block_unended(int number, const std::string& line);
// The lines of the lens a refused LEN line of a file would begin, which are not read: -3043 with
// their numbers (-3046 when they run to the file's end), nothing for a line refused alone.
void say_lines_not_read(const LensFileLayout::Refused& refused);
// The same after the refused line itself, named as a file's refused line is, with why (-3757):
// for a path that does not run the line to have it refused.
void say_lens_not_read(const std::vector<std::string>& lines,
                       const LensFileLayout::Refused& refused);

// Runs the lines of a lens file (line ends stripped). 0, or -9998 after -1244 (no header) or
// -324 (more surfaces than the program holds). With comment, the first "// " line after the
// header is copied into it.
int read_lens_lines(const std::vector<std::string>& lines, std::string* comment = nullptr);

// An old file's indices of a surface (the TN5 line), kept until the file has been read: the
// surface then gets a model glass "SRF<n>GL" of them at the file's wavelengths, unless it holds
// a catalogue glass.
void keep_old_surface_indices(int surface, const std::vector<double>& indices);

// Reads the file at path: -1142 with the path when it cannot be read, -3800 when it holds no
// lens (its lines then not run), else as read_lens_lines.
int read_lens_file(const std::string& path, std::string* comment = nullptr);
