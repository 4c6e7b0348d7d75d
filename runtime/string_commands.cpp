/*
 * Carries out the script's string commands behind one dispatch slot. cmd_string_functions reads
 * the current command, works on argument cells and sets an int or double result; cell 0 is mostly
 * the text written to, and cells 1 and 2 are inputs. Texts read from cells go through
 * string_commands_cell_text, so a cell without text acts as an empty one. Writes go through
 * store_text or the cell's own capacity. Only the token scanner keeps state between calls, and the
 * runtime's state reset clears it.
 */
#include "runtime/string_commands.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/state_reset.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/list_item_text.h"
#include "runtime/table_files.h"

namespace {

// The text of cell i; an empty text for a cell that holds none.
const char* string_commands_cell_text(int i) {
    const ArgCell* c = arg_cell(i);
    // A cell of another type, a zero length or a null text all read as "", so callers never get
    // null.
    if (c == nullptr || c->type != kArgChar || c->text_length <= 0 || c->value.text == nullptr) {
        return "";
    }
    return c->value.text;
}

// The writable bytes of cell i and their capacity (NUL included); null when it is no text.
char* cell_buffer(int i, std::size_t* capacity) {
    // A capacity of zero or below means no writable text, and capacity is then set to 0 so callers
    // never see a stale value.
    const int n = arg_text_capacity(i);
    *capacity = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n > 0 ? arg_cell(i)->value.text : nullptr;
}

// Copies text into cell i when it fits below the capacity: 0; else the cell is emptied, -17.
int store_text(int i, const char* text, std::size_t length) {
    std::size_t capacity = 0;
    char* out = cell_buffer(i, &capacity);
    if (out == nullptr) return kMsgTextDoesNotFit;
    // The terminator needs a byte too: with a capacity of 8, a length of 7 fits, but a length of 8
    // fails and leaves an empty text rather than a cut one.
    if (length >= capacity) {
        out[0] = '\0';
        return kMsgTextDoesNotFit;
    }
    // memmove rather than memcpy, since text may lie inside the same cell.
    std::memmove(out, text, length);
    out[length] = '\0';
    return 0;
}

// The rows and row width of a text array argument: a one-dimensional char array is one row.
bool text_array_shape(int i, int* rows, int* width) {
    const ArgShape* s = arg_shape(i);
    const ArgCell* c = arg_cell(i);
    if (s == nullptr || c == nullptr || c->value.text == nullptr || s->type != kArgChar ||
        s->dim1 <= 0) {
        return false;
    }
    *rows = s->dim2 > 0 ? s->dim1 : 1;
    *width = s->dim2 > 0 ? s->dim2 : s->dim1;
    return true;
}

// The token scanner keeps its own copy of the text: the caller's argument dies with the call.
struct TokenState {
    std::string text;
    std::size_t position = 0;
};
TokenState tokens;

// Works like strtok over cell 1 with the delimiters of cell 2, writing each token into cell 0 and
// returning its length, 0 when none is left, or the store error. With "a,,b" and ",", the first
// call gives "a" (1), the second skips the empty piece and gives "b" (1), and the third gives ""
// and 0.
int next_token() {
    const char* start = string_commands_cell_text(1);
    // A non-empty cell 1 starts a new scan; an empty one continues the text kept from before.
    if (start[0] != '\0') {
        tokens.text = start;
        tokens.position = 0;
    }
    // With no delimiters, the rest of the text is a single token.
    const std::string delimiters = string_commands_cell_text(2);
    const std::string& t = tokens.text;
    std::size_t p = t.find_first_not_of(delimiters, tokens.position);
    if (p == std::string::npos) {
        // Parking at the end keeps later calls returning 0 until a new text is given.
        tokens.position = t.size();
        store_text(0, "", 0);
        return 0;
    }
    std::size_t end = t.find_first_of(delimiters, p);
    if (end == std::string::npos) end = t.size();
    // Steps over only the one delimiter that ends the token; any further delimiters are skipped by
    // find_first_not_of on the next call.
    tokens.position = end < t.size() ? end + 1 : end;
    const int r = store_text(0, t.data() + p, end - p);
    return r != 0 ? r : static_cast<int>(end - p);
}

// Builds the std::tm that strftime needs from the platform's local time, including the day of the
// year, which fields such as %j read.
std::tm tm_of(const platform::LocalTime& t) {
    static const int before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_wday = t.weekday;
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    const int m = t.month >= 1 && t.month <= 12 ? t.month - 1 : 0;
    // Days before the month plus the day, plus one after February in a leap year: 1 March 2024
    // gives 59 + 1 - 1 + 1 = 60. A month outside 1..12 counts as January.
    tm.tm_yday = before_month[m] + t.day - 1 + (leap && m >= 2 ? 1 : 0);
    // -1 leaves daylight saving time as unknown.
    tm.tm_isdst = -1;
    return tm;
}

// Copies row arg 2 of the text array in cell 1 into cell 0.
int row_get() {
    int rows = 0, width = 0;
    std::size_t capacity = 0;
    char* out = cell_buffer(0, &capacity);
    const int row = arg_int(2);
    if (out == nullptr) return kMsgTextDoesNotFit;
    // Cell 0 must hold at least a whole row width, and any failed check empties cell 0.
    if (!text_array_shape(1, &rows, &width) || row < 0 || row >= rows ||
        capacity < static_cast<std::size_t>(width)) {
        out[0] = '\0';
        return kMsgTextDoesNotFit;
    }
    const char* source = arg_cell(1)->value.text + static_cast<std::size_t>(row) * width;
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(width) && n + 1 < capacity && source[n] != '\0') ++n;
    std::memmove(out, source, n);
    out[n] = '\0';
    return 0;
}

// Writes cell 1's text into row arg 2 of the text array in cell 0.
int row_set() {
    int rows = 0, width = 0;
    const int row = arg_int(2);
    const ArgCell* text = arg_cell(1);
    const int needed = text != nullptr && text->type == kArgChar ? text->text_length : 0;
    // The text_length of cell 1 must be positive and no larger than the row width; otherwise
    // nothing is written.
    if (!text_array_shape(0, &rows, &width) || row < 0 || row >= rows || needed <= 0 ||
        width < needed) {
        return kMsgTextDoesNotFit;
    }
    char* target = arg_cell(0)->value.text + static_cast<std::size_t>(row) * width;
    const std::size_t n = std::strlen(text->value.text);
    std::memmove(target, text->value.text, n);
    // Zero-fills the rest of the row, so no bytes of an earlier, longer text remain.
    std::memset(target + n, 0, static_cast<std::size_t>(width) - n);
    return 0;
}

}  // namespace

// Writes the time per a strftime format and returns its length. It returns 0 with out empty when
// out is null, size is 0, the format is empty or the result doesn't fit.
std::size_t format_date_time(char* out, std::size_t size, const char* format,
                             const platform::LocalTime& when) {
    if (out == nullptr || size == 0) return 0;
    out[0] = '\0';
    if (format == nullptr || format[0] == '\0') return 0;
    const std::tm calendar = tm_of(when);
    const std::size_t n = std::strftime(out, size, format, &calendar);
    // strftime gives 0 when the result doesn't fit and leaves out's contents unspecified, so the
    // text is reset to empty.
    if (n == 0) out[0] = '\0';
    return n;
}

// Reads a leading decimal integer like atoi but clamps it to int range: "3000000000" gives
// INT_MAX, "-3000000000" gives INT_MIN, and a text with no number gives 0.
int clamped_atoi(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Every case returns 0, so errors reach the script only through the int result. The date-time,
// upper and lower commands set no result at all.
int cmd_string_functions() {
    switch (current_command()) {
        case kCmdDateTime: {
            std::size_t capacity = 0;
            char* out = cell_buffer(0, &capacity);
            if (out != nullptr) {
                // Cell 1 is the format; a result that doesn't fit leaves cell 0 empty.
                format_date_time(out, capacity, string_commands_cell_text(1),
                                 platform::local_time());
            }
            return 0;
        }
        case kCmdStrcpy: {
            // The source may be the destination itself or overlap it.
            const std::string source = string_commands_cell_text(1);
            set_int_result(store_text(0, source.c_str(), source.size()));
            return 0;
        }
        case kCmdStrcat: {
            std::size_t capacity = 0;
            char* out = cell_buffer(0, &capacity);
            // Copied first, as in strcpy, so a tail taken from the same cell survives the write.
            const std::string tail = string_commands_cell_text(1);
            if (out == nullptr) {
                set_int_result(kMsgTextDoesNotFit);
                return 0;
            }
            const std::size_t have = std::strlen(out);
            // Appends only when the whole result and its NUL fit: with capacity 10 and 4
            // characters present, a 5-character tail is taken but a 6-character one is refused,
            // and cell 0 stays unchanged.
            if (have + tail.size() >= capacity) {
                set_int_result(kMsgTextDoesNotFit);
                return 0;
            }
            std::memcpy(out + have, tail.c_str(), tail.size() + 1);
            set_int_result(0);
            return 0;
        }
        case kCmdStrlen:
            set_int_result(static_cast<int>(std::strlen(string_commands_cell_text(0))));
            return 0;
        case kCmdStrcmp: {
            const int c = std::strcmp(string_commands_cell_text(0), string_commands_cell_text(1));
            // Normalized to -1, 0 or 1, whatever magnitude strcmp returns.
            set_int_result(c < 0 ? -1 : c > 0 ? 1 : 0);
            return 0;
        }
        case kCmdStricmp:
            // strcasecmp's value is passed on as it is; only its sign is defined.
            set_int_result(strcasecmp(string_commands_cell_text(0), string_commands_cell_text(1)));
            return 0;
        case kCmdAtoi:
            set_int_result(clamped_atoi(string_commands_cell_text(0)));
            return 0;
        case kCmdAtof:
            set_double_result(std::strtod(string_commands_cell_text(0), nullptr));
            return 0;
        case kCmdStrfind: {
            const char* hay = string_commands_cell_text(0);
            const char* at =
                hay[0] == '\0' ? nullptr : std::strstr(hay, string_commands_cell_text(1));
            // The result is the byte offset of the first match.
            set_int_result(at == nullptr ? -1 : static_cast<int>(at - hay));
            return 0;
        }
        case kCmdStrtok:
            set_int_result(next_token());
            return 0;
        case kCmdRowGet:
            set_int_result(row_get());
            return 0;
        case kCmdRowSet:
            set_int_result(row_set());
            return 0;
        case kCmdUpper:
        case kCmdLower: {
            std::size_t capacity = 0;
            char* out = cell_buffer(0, &capacity);
            if (out != nullptr) {
                if (current_command() == kCmdUpper) {
                    // Changes cell 0 in place, up to its terminator.
                    uppercase_string(out);
                } else {
                    lowercase_string(out);
                }
            }
            return 0;
        }
        case kCmdListText: {
            // The text for the item number in cell 1 is stored the same way strcpy stores its
            // source.
            const std::string text = list_item_text(arg_int(1));
            set_int_result(store_text(0, text.c_str(), text.size()));
            return 0;
        }
        default:
            return 0;
    }
}

void install_string_commands() {
    set_handler(kSlotStringFunctions, cmd_string_functions);
}

namespace {
void reset_string_commands() {
    // Drops the kept text and position, so the next scan starts afresh.
    tokens = TokenState{};
}
const platform::StateReset string_commands_state_reset{
    "runtime/string_commands", reset_string_commands, platform::ResetLayer::runtime};
}  // namespace
