// A lens with every kind of special data the lens-entry commands make, and the lines that give
// one number of a lens-entry keyword at the surface that holds its kind: for tests that sweep
// every keyword's values.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/definition_sources.h"

namespace tavo_test {

// The lens block of that lens, titled title.
std::string special_data_lens(const std::string& title);

// The lines that give that lens an operand and a variable (of the curvature of surface 2).
std::string special_data_optimisation();

// The surface of special_data_lens that holds the data the keyword (its symbol) sets: 1 for the
// keywords of a plain surface and the lens-wide ones.
int special_data_surface(const std::string& symbol);

// The keyword's line with value in parameter i. The other parameters that pick what the keyword
// works on are given (a coefficient, a point, an aperture, a text, a kind or mode as the first
// word of its list, a surface as the keyword's own, a title as title), another number the
// command needs as 1; the rest are left out (*), and none is written after the last one given.
std::string keyword_line(const SourceCommand& c, std::size_t i, const std::string& value,
                         const std::string& title);

// A line that prints ==name== to mark a place in the program's output.
std::string output_mark(const std::string& name);

}  // namespace tavo_test
