#include "tests/support/lens_entry_rows.h"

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
    // A solve that leaves no axial height at the stop.
    rows.push_back({"py 0 before the stop", "py_l 0", 1, "ast_l 2", true, false});
    return rows;
}

}  // namespace

const std::vector<LensEntryRow>& lens_entry_rows() {
    static const std::vector<LensEntryRow> rows = make_rows();
    return rows;
}

}  // namespace tavo_test
