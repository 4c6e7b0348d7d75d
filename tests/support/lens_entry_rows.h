// The rows of the lens-entry sweep: every lens-entry keyword of the tables with a value it takes
// and a value beyond what a lens holds, a glass no catalogue holds, and a solve the lens cannot
// be set up with. Each path a lens-entry line comes by (typed, a lens block, the surface sheet
// typed or pasted, a lens file, the command language; in the console and in the graphical
// sheet) runs the same rows and must leave the same lens.
#pragma once

#include <string>
#include <vector>

namespace tavo_test {

struct LensEntryRow {
    std::string name;
    std::string line;
    // The surface of special_data_lens the line works on.
    int surface = 1;
    // A line run first on every path (what makes the set-up fail possible).
    std::string before;
    bool setup_fails = false;
    // A file reads the line otherwise: TN5 is an old file's line of indices.
    bool file_reads_otherwise = false;
};

// The rows, made once a process from the definitions' sources.
const std::vector<LensEntryRow>& lens_entry_rows();

// A row's class, for the sanitizer build's sample of the rows: the surface it works on, whether a
// line runs before it, whether that set-up fails, and whether a file reads the line otherwise.
std::string lens_entry_class(const LensEntryRow& row);

}  // namespace tavo_test
