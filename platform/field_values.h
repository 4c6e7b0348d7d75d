// Which lines a text-fields dialog's field takes as a value: a field that asks for a number
// reads a line's value first, as every question of a number does, so that a line that is a
// value answers it even though it would run as a command line (2*3, pi/2); any other line is
// read by the one rule of every question (UiBackend::is_no_answer).
#pragma once

#include <string_view>

namespace platform {

using FieldValueTest = bool (*)(std::string_view line);

// While one is alive, the fields of a text-fields dialog (both user interfaces) take a line the
// test holds true for; the one made before it applies again when it ends.
class FieldsTakeValues {
public:
    explicit FieldsTakeValues(FieldValueTest test);
    ~FieldsTakeValues();
    FieldsTakeValues(const FieldsTakeValues&) = delete;
    FieldsTakeValues& operator=(const FieldsTakeValues&) = delete;

private:
    FieldValueTest outer_;
};

// Whether a field asked now takes the line as its value.
bool field_takes_value(std::string_view line);

}  // namespace platform
