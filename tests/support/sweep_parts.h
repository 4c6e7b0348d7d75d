// A generated sweep (a table of rows made from the program's own tables: keywords × values ×
// ways in, tools × ways out, questions × answers) runs as parts, each a test of its own, so that
// ctest runs the parts side by side and a part that fails names its rows. A sweep is a
// value-parameterised test whose parameter is a part:
//
//     class KeywordSweep : public ::testing::TestWithParam<tavo_test::SweepPart> {};
//     TEST_P(KeywordSweep, ...) { for (const Row& r : tavo_test::rows_of(all_rows(), GetParam()))
//     ... } INSTANTIATE_TEST_SUITE_P(Typed, KeywordSweep,
//         ::testing::ValuesIn(tavo_test::sweep_parts(row_count, kRowsPerPart)),
//         tavo_test::sweep_part_name);
//
// A part runs its rows in one session of the program where the oracle allows. In the
// sanitizer build a part runs a fixed sample of its rows (rows_of), the same on every run:
// every class of row still runs there, and every row runs in the normal build.
#pragma once

#include <cstddef>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavo_test {

// Whether the program under test is built with the sanitizers (each of its starts then costs
// several times as much).
constexpr bool sanitizer_build() {
#ifdef TAVO_SANITIZER_BUILD
    return true;
#else
    return false;
#endif
}

// One part of a sweep: rows [first, first + count) of its table, and its number among the parts.
struct SweepPart {
    std::size_t index = 0;
    std::size_t first = 0;
    std::size_t count = 0;
};

// The parts of a table of `rows` rows, each at most `per_part` rows long.
std::vector<SweepPart> sweep_parts(std::size_t rows, std::size_t per_part);

// The rows of a part of a sweep sampled by classes (rows_of with class_of): where the sanitizer
// build runs only the sample, its parts are three times as long, so that what a part sets up
// (a session, a lens, the windows) is paid a third as often; its parts are no longer than before.
constexpr std::size_t sampled_part_rows(std::size_t per_part) {
    return sanitizer_build() ? 3 * per_part : per_part;
}

// The test name of a part ("Part07"), for INSTANTIATE_TEST_SUITE_P.
std::string sweep_part_name(const ::testing::TestParamInfo<SweepPart>& info);

// A part as gtest shows it beside the test's name: its rows ("rows 48 to 71").
void PrintTo(const SweepPart& part, std::ostream* out);

// A part's rows of the whole table: in the sanitizer build a fixed sample of them (the part's
// first and last row and every `stride`-th between), else all of them.
template <class Row>
std::vector<Row> rows_of(const std::vector<Row>& all, const SweepPart& part,
                         std::size_t stride = 4) {
    std::vector<Row> rows;
    const std::size_t end =
        part.first + part.count < all.size() ? part.first + part.count : all.size();
    for (std::size_t i = part.first; i < end; ++i) {
        const bool sampled = (i - part.first) % stride == 0 || i + 1 == end;
        if (!sanitizer_build() || sampled) rows.push_back(all[i]);
    }
    return rows;
}

// The same for a table whose rows fall in classes, class_of(row) naming a row's class (a way
// out, a kind of number): in the sanitizer build the sample is drawn over the whole table, the
// first row of every class, every `stride`-th row and the first row of each part, and a part
// runs those of them that are its own. Every class runs there however rarely it comes in the
// table, and the sample does not grow with the number of parts; the normal build runs every row.
template <class Row, class ClassOf>
std::vector<Row> rows_of(const std::vector<Row>& all, const SweepPart& part, std::size_t stride,
                         ClassOf class_of) {
    std::vector<Row> rows;
    const std::size_t end =
        part.first + part.count < all.size() ? part.first + part.count : all.size();
    std::set<std::string> seen;
    for (std::size_t i = 0; i < part.first && i < all.size(); ++i) seen.insert(class_of(all[i]));
    for (std::size_t i = part.first; i < end; ++i) {
        const bool first_of_class = seen.insert(class_of(all[i])).second;
        const bool sampled = first_of_class || i % stride == 0 || i == part.first;
        if (!sanitizer_build() || sampled) rows.push_back(all[i]);
    }
    return rows;
}

}  // namespace tavo_test
