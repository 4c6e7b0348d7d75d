/*
 * Cuts a sweep's table into consecutive parts of at most per_part rows, names each part for gtest
 * by its index, and prints the rows a part covers.
 */
#include "tests/support/sweep_parts.h"

#include <cstdio>

namespace tavo_test {

std::vector<SweepPart> sweep_parts(std::size_t rows, std::size_t per_part) {
    std::vector<SweepPart> parts;
    if (per_part == 0) per_part = 1;
    for (std::size_t first = 0; first < rows; first += per_part) {
        // The last part takes what is left: 10 rows at 4 per part give parts of 4, 4 and 2 rows.
        const std::size_t count = rows - first < per_part ? rows - first : per_part;
        parts.push_back({parts.size(), first, count});
    }
    return parts;
}

std::string sweep_part_name(const ::testing::TestParamInfo<SweepPart>& info) {
    char name[32];
    std::snprintf(name, sizeof name, "Part%02zu", info.param.index);
    return name;
}

void PrintTo(const SweepPart& part, std::ostream* out) {
    *out << "rows " << part.first << " to " << part.first + part.count - 1;
}

}  // namespace tavo_test
