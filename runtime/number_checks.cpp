#include "runtime/number_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/arg_cells.h"
#include "runtime/messages.h"
#include "runtime/parameters.h"
#include "tables/table_names.h"

namespace {

// A value as a message names it: the digits that tell it from the limit it passed.
const char* value_text(double value, char* text, std::size_t size) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0.0 ? "inf" : "-inf";
    std::snprintf(text, size, "%.10g", value);
    return text;
}

}  // namespace

bool lens_keeps_value(double value) {
    const double size = std::fabs(value);
    return value == 0.0 || (size >= kLensValueMin && size <= kLensValueMax);
}

int refuse_unkept_lens_value(double value) {
    if (!std::isfinite(value)) return refuse_non_finite(value);
    if (lens_keeps_value(value)) return 0;
    char text[40];
    return set_error_msg(kMsgLensValueRange, value_text(value, text, sizeof text), kLensValueMin,
                         kLensValueMax);
}

int refuse_non_finite_argument(double value) {
    if (std::isfinite(value)) return 0;
    char text[40];
    return set_error_msg(kMsgArgumentNotFinite, value_text(value, text, sizeof text));
}

bool takes_any_number(const ParamDescriptor& d) {
    return (d.flags & kParamAnyNumber) != 0;
}

int refuse_unusable_cell(int command, bool lens_data, int i) {
    const ArgCell* c = arg_cell(i);
    // A variable passed by name is the command's to read or fill: an array's cell holds its
    // address, and what an output variable holds before the call is never used.
    if (c == nullptr || c->type != kArgDouble || arg_shape(i) != nullptr) return 0;
    const double v = c->value.d;
    if (lens_data) return refuse_unkept_lens_value(v);
    if (std::isfinite(v)) return 0;
    const ParamDescriptor* d = param_descriptor(param_descriptor_index(command, i));
    if (d != nullptr && takes_any_number(*d)) return 0;
    return refuse_non_finite_argument(v);
}

bool whole_number_text(const char* text, long* number) {
    if (text == nullptr || text[0] == '\0') return false;
    char* end = nullptr;
    const long digits = std::strtol(text, &end, 10);
    if (*end == '\0') {
        *number = digits;
        return std::labs(digits) < 2147483648L;
    }
    // strtod reads hexadecimal numbers, inf and nan as well: only decimal writing is a number
    // here, as the command language reads it.
    if (std::strspn(text, " +-.0123456789eE") != std::strlen(text)) return false;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || std::trunc(value) != value ||
        std::fabs(value) >= 2147483648.0) {
        return false;
    }
    *number = static_cast<long>(value);
    return true;
}
