// A lens with a surface for each kind of special data, and the lines that give one number of a
// lens-entry keyword at the surface of its kind: for tests that sweep every keyword's values.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/definition_sources.h"

namespace tavo_test {

// The lens block of that lens, titled title; with_perfect_lens adds a perfect lens (surface 12)
// before the image surface.
std::string special_data_lens(const std::string& title, bool with_perfect_lens);

// The surface of special_data_lens whose kind the keyword (its symbol) sets: 1 for the keywords
// of a plain surface.
int special_data_surface(const std::string& symbol, bool with_perfect_lens);

// The keyword's line with value in parameter i: texts and numbers that pick a coefficient, a
// point or an aperture are given, the other arguments left out; a title is given as title.
std::string keyword_line(const SourceCommand& c, std::size_t i, const std::string& value,
                         const std::string& title);

// A line that prints ==name== to mark a place in the program's output.
std::string output_mark(const std::string& name);

}  // namespace tavo_test
