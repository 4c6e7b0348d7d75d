// The tools a user opens and leaves again (sheets, forms, the special-data sheets, a command
// that traces at fields of its own), for the sweeps that check that every way out of each gives
// the user's field point, reference ray and spot diagram back. Where the program's tables name
// the tools, the list is made from them: every form of an analysis, a report page or a
// drawing (a command with a form, in the reports' and the drawings' definitions), and every
// special-data sheet the surface sheet offers (list 1092); the other sheets are named here.
#pragma once

#include <string>
#include <vector>

namespace tavo_test {

struct ExitTool {
    std::string open;   // the line that opens it, typed at surface 1 of the Cooke triplet
    bool form = false;  // a command's form: its fields are numbered lines
    bool level = true;  // it stays open as a level until it is left
};

std::vector<ExitTool> exit_tools();

// The shipped Cooke triplet with its spot diagram made by hand at the 0.7 field (12 divisions,
// one wavelength), which no tool's own diagram equals.
inline constexpr const char* kHandMadeSpotLines =
    "trace_ref_ray 0.7 0 0 0 0\n"
    "spd mon 0 12 2\n";

}  // namespace tavo_test
