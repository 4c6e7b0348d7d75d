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
    // OK is refused as the tool opens and as a change leaves it (the slider design has no range
    // to show a slider for): the tool stays open and says why, and Cancel leaves it.
    bool refuses_ok = false;
};

std::vector<ExitTool> exit_tools();

// A special-data sheet whose record, as its opening makes it, traces otherwise than the surface
// without it (a perfect lens of no focal length, a cone in the sphere's place, a general gradient
// with an index of its own): a diagram typed there is of that lens, and leaving takes the record
// away again, a change of the lens like any other. The typed field point stays, and the next
// analysis traces the lens as it now is from it.
bool opening_traces_otherwise(const ExitTool& tool);

// A field point and a spot diagram of the user's own, typed while a tool is open, a line each:
// they stay the user's, inside the tool after the lines and whichever way it is left.
inline constexpr const char* kTypedField = "trace_ref_ray 0.3 0 0 0 0";
inline constexpr const char* kTypedSpot = "spd mon 0 8 2";

// The shipped Cooke triplet with its spot diagram made by hand at the 0.7 field (12 divisions,
// one wavelength), which no tool's own diagram equals.
inline constexpr const char* kHandMadeSpotLines =
    "trace_ref_ray 0.7 0 0 0 0\n"
    "spd mon 0 12 2\n";

}  // namespace tavo_test
