#include "tests/support/lens_entry_rows.h"

#include <iterator>

#include "tests/support/definition_sources.h"
#include "tests/support/special_data_lens.h"

namespace tavo_test {

namespace {

std::vector<LensEntryRow> make_rows() {
    std::vector<LensEntryRow> rows;
    for (const SourceCommand& c : read_definition_sources()) {
        if (!c.lens_data || c.suffix != "l" || c.file == "import.def") continue;
        std::size_t param = c.params.size();
        for (std::size_t i = 0; i < c.params.size() && param == c.params.size(); ++i) {
            if (c.params[i].kind == "double") param = i;
        }
        if (param == c.params.size()) continue;
        const int s = special_data_surface(c.symbol());
        const std::string symbol = c.symbol();
        const bool otherwise =
            symbol.rfind("nz", 0) == 0 || symbol.rfind("nr", 0) == 0 || symbol == "tn5_l";
        for (const char* value : {"0.5", "1e101"}) {
            rows.push_back({symbol + " " + value, keyword_line(c, param, value, "\"Paths\""), s, "",
                            false, otherwise});
        }
    }
    // A glass that no catalogue holds, on the lines that name a medium.
    rows.push_back({"srf glass", "srf_l 50 3 N-SK16X 10", 1, "", false, false});
    rows.push_back({"gla glass", "gla_l N-SK16X", 1, "", false, false});
    // The pickup's line as a user or a file writes it, the command's name without its suffix:
    // its surface left out before the word or as '*', or named; one source or a range; a second
    // surface or an offset the pickup has no use for, refused alike on every path.
    const LensEntryRow pickups[] = {
        {"pk word first", "PK TH -2 0.5", 6, "", false, false},
        {"pk surface named", "PK 6 THM 2 30", 3, "", false, false},
        {"pk surface left out", "PK * CV -1 0.001", 6, "", false, false},
        {"pk range", "PK LNM 1 3 40", 6, "", false, false},
        {"pk aperture", "PK AP -1", 6, "", false, false},
        {"pk second surface unused", "PK TH 2 1 0", 6, "", false, false},
        {"pk offset unused", "PK AP 2 5", 6, "", false, false},
        {"pk surface named after the current one", "PK 6 CV -3 0", 3, "", false, false},
    };
    rows.insert(rows.end(), std::begin(pickups), std::end(pickups));
    // A solve that leaves no axial height at the stop.
    rows.push_back({"py 0 before the stop", "py_l 0", 1, "ast_l 2", true, false});
    return rows;
}

}  // namespace

const std::vector<LensEntryRow>& lens_entry_rows() {
    static const std::vector<LensEntryRow> rows = make_rows();
    return rows;
}

std::string lens_entry_class(const LensEntryRow& row) {
    return std::to_string(row.surface) + (row.before.empty() ? "" : " before") +
           (row.setup_fails ? " fails" : "") + (row.file_reads_otherwise ? " otherwise" : "");
}

}  // namespace tavo_test
