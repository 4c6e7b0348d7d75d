#include "kpl/kpl_lexer.h"

#include <cstdlib>
#include <cstring>

#include "kpl/kpl_opcodes.h"
#include "runtime/list_words.h"
#include "tables/table_names.h"

namespace {

int read_token(KplLexer& lx);

struct Keyword {
    const char* text;
    int code;
};
// Sorted for the binary search.
constexpr Keyword kKeywords[] = {
    {"break", kTokBreak},     {"case", kTokCase},   {"continue", kTokContinue},
    {"default", kTokDefault}, {"do", kTokDo},       {"else", kTokElse},
    {"for", kTokFor},         {"if", kTokIf},       {"str_pref", kTokStrPref},
    {"switch", kTokSwitch},   {"while", kTokWhile},
};

struct Operator {
    const char* text;
    int token;
    std::uint8_t byte;
};
// The punctuation and operators; the quote characters start strings and characters.
constexpr std::uint8_t assigning(std::uint8_t op) {
    return static_cast<std::uint8_t>(kAssignBit | op);
}
constexpr Operator kOperators[] = {
    {"!", kTokUnary, kOp_logical_not},
    {"!=", kTokBinary, kOp_not_equal},
    {"%", kTokBinary, kOp_remainder},
    {"%=", kTokAssign, assigning(kOp_remainder)},
    {"&", kTokBinary, kOp_bit_and},
    {"&&", kTokBinary, kOp_logical_and},
    {"&=", kTokAssign, assigning(kOp_bit_and)},
    {"(", kTokLParen, kOp_group},
    {")", kTokRParen, kOp_group_end},
    {"*", kTokBinary, kOp_multiply},
    {"**", kTokBinary, kOp_power},
    {"*=", kTokAssign, assigning(kOp_multiply)},
    {"+", kTokBinary, kOp_add},
    {"++", kTokIncDec, kIncrementByte},
    {"+=", kTokAssign, assigning(kOp_add)},
    {",", kTokComma, kTokComma},
    {"-", kTokBinary, kOp_subtract},
    {"--", kTokIncDec, kDecrementByte},
    {"-=", kTokAssign, assigning(kOp_subtract)},
    {".", kTokDot, kTokDot},
    {"/", kTokBinary, kOp_divide},
    {"/=", kTokAssign, assigning(kOp_divide)},
    {":", kTokColon, kTokColon},
    {";", kTokSemicolon, kOp_terminator},
    {"<", kTokBinary, kOp_less},
    {"<<", kTokBinary, kOp_shift_left},
    {"<<=", kTokAssign, assigning(kOp_shift_left)},
    {"<=", kTokBinary, kOp_less_equal},
    {"=", kTokAssign, kOp_assign},
    {"==", kTokBinary, kOp_equal},
    {">", kTokBinary, kOp_greater},
    {">=", kTokBinary, kOp_greater_equal},
    {">>", kTokBinary, kOp_shift_right},
    {">>=", kTokAssign, assigning(kOp_shift_right)},
    {"?", kTokQuestion, kOp_ask_arg},
    {"[", kTokLBracket, kTokLBracket},
    {"]", kTokRBracket, kTokRBracket},
    {"^", kTokBinary, kOp_bit_xor},
    {"^=", kTokAssign, assigning(kOp_bit_xor)},
    {"{", kTokLBrace, kTokLBrace},
    {"|", kTokBinary, kOp_bit_or},
    {"|=", kTokAssign, assigning(kOp_bit_or)},
    {"||", kTokBinary, kOp_logical_or},
    {"}", kTokRBrace, kTokRBrace},
    {"~", kTokUnary, kOp_complement},
};

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
int hex_digit(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char get(KplLexer& lx) {
    if (lx.pushed > 0) {
        lx.source_run = 0;
        return lx.push_back[--lx.pushed];
    }
    if (*lx.src == '\0') return '\0';
    ++lx.source_run;
    return *lx.src++;
}

// Gives back the character just read (or the one read before it, once that is given back):
// into the source when it came from there, else onto the push-back stack.
int unget(KplLexer& lx, char c) {
    if (c == '\0') return 0;
    if (lx.source_run > 0 && lx.pushed == 0 && lx.src[-1] == c) {
        --lx.src;
        --lx.source_run;
        return 0;
    }
    if (lx.pushed >= kKplPushBackSize) return kMsgOutOfMemory;
    lx.push_back[lx.pushed++] = c;
    return 0;
}

int kpl_lexer_fail(KplLexer& lx, int code) {
    if (lx.error == 0) lx.error = code;
    lx.token = code;
    return code;
}

int incomplete(KplLexer& lx) {
    return kpl_lexer_fail(lx, lx.expression_only ? kMsgIncompleteCell : kMsgIncomplete);
}

int set_token(KplLexer& lx, int token, std::int64_t value) {
    lx.token = token;
    lx.value = value;
    return token;
}

// Skips blanks, control characters and comments; true when a blank was skipped.
int skip_space(KplLexer& lx, bool& blank) {
    blank = false;
    for (;;) {
        const char c = get(lx);
        if (c == '\0') return 0;
        if (static_cast<unsigned char>(c) <= ' ' || c == 127) {
            if (c == '\n') {
                if (lx.count_lines) ++lx.line;
                lx.crossed_line = true;
            }
            blank = true;
            continue;
        }
        if (c == '/') {
            const char d = get(lx);
            if (d == '*') {
                char prev = 0;
                for (;;) {
                    const char e = get(lx);
                    if (e == '\0') return incomplete(lx);
                    if (e == '\n') {
                        if (lx.count_lines) ++lx.line;
                        lx.crossed_line = true;
                    }
                    if (prev == '*' && e == '/') break;
                    prev = e;
                }
                blank = true;
                continue;
            }
            if (d == '/') {
                char e;
                while ((e = get(lx)) != '\0' && e != '\n') {
                }
                if (e == '\n') {
                    if (lx.count_lines) ++lx.line;
                    lx.crossed_line = true;
                }
                blank = true;
                continue;
            }
            if (unget(lx, d) != 0 || unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
            return 0;
        }
        if (unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
        return 0;
    }
}

int read_number(KplLexer& lx, char first) {
    std::size_t n = 0;
    // A number longer than its text holds is read to its end all the same, and is invalid: it
    // is said to be, as a number too large is, however many digits it has.
    bool too_long = false;
    auto add = [&](char c) {
        if (n >= kKplNumberTextMax) {
            too_long = true;
            return;
        }
        lx.text[n++] = c;
    };
    add(first);
    char c = get(lx);
    if (first == '0' && (c == 'x' || c == 'X')) {
        // The text is kept as written, "x" and all, for a message to quote it.
        add(c);
        std::uint64_t v = 0;
        int digits = 0;
        bool none = true;  // "0x" with no digit after it is no number, not 0
        bool big = false;
        while ((c = get(lx)) != '\0' && hex_digit(c) >= 0) {
            add(c);
            none = false;
            if (digits > 0 || c != '0') ++digits;
            if (digits > 8) big = true;
            v = (v << 4) | static_cast<unsigned>(hex_digit(c));
        }
        if (unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
        lx.text[n] = '\0';
        return set_token(
            lx, kTokInt,
            too_long || none || big || v > 0x7FFFFFFF ? -1 : static_cast<std::int64_t>(v));
    }
    bool real = first == '.';
    bool exponent = false;
    // An exponent mark with its sign but no digit after it ("1e+") is no number: it is not
    // the number before the mark.
    bool exponent_digits = false;
    int exp_value = 0;
    int digits = first == '.' || first == '0' ? 0 : 1;
    for (;; c = get(lx)) {
        if (is_digit(c)) {
            add(c);
            if (exponent) {
                exponent_digits = true;
                if (exp_value < 100000) exp_value = exp_value * 10 + (c - '0');
            } else if (digits > 0 || c != '0') {
                ++digits;
            }
            continue;
        }
        if (c == '.' && !real && !exponent) {
            real = true;
            add(c);
            continue;
        }
        if ((c == 'e' || c == 'E') && !exponent) {
            const char d = get(lx);
            if (is_digit(d) || d == '+' || d == '-') {
                exponent = real = true;
                add(c);
                if (d == '+' || d == '-') {
                    add(d);
                } else if (unget(lx, d) != 0) {
                    return kpl_lexer_fail(lx, kMsgOutOfMemory);
                }
                continue;
            }
            if (unget(lx, d) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
        }
        break;
    }
    if (unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
    lx.text[n] = '\0';
    if (too_long || (exponent && !exponent_digits)) {
        return set_token(lx, real ? kTokReal : kTokInt, -1);
    }
    if (real) {
        const bool bad = exp_value > kKplRealExponentMax || digits > kKplRealDigitsMax;
        return set_token(lx, kTokReal, bad ? -1 : static_cast<std::int64_t>(n));
    }
    // Leading zeros do not count. A whole number beyond the int32 range is a real: a value
    // written whole (a radius of 1e15 in a lens file) is a number, and an integer wanted
    // where it stands is refused with its range, not as a number that is none.
    const char* p = lx.text;
    while (*p == '0' && p[1] != '\0') ++p;
    std::int64_t v = 0;
    if (std::strlen(p) <= 10) {
        for (const char* d = p; *d != '\0'; ++d) v = v * 10 + (*d - '0');
    }
    if (std::strlen(p) > 10 || v > 0x7FFFFFFF) {
        const bool bad = digits > kKplRealDigitsMax;
        return set_token(lx, kTokReal, bad ? -1 : static_cast<std::int64_t>(n));
    }
    return set_token(lx, kTokInt, v);
}

// An escape after a backslash in a character constant.
int read_escape(KplLexer& lx) {
    const char c = get(lx);
    if (const char control = escape_char(c); control != 0) return control;
    switch (c) {
        case 'x': {
            int v = 0;
            for (int i = 0; i < 3; ++i) {
                const char d = get(lx);
                if (hex_digit(d) < 0) {
                    unget(lx, d);
                    break;
                }
                v = v * 16 + hex_digit(d);
            }
            return v & 0xFF;
        }
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0';
                for (int i = 0; i < 2; ++i) {
                    const char d = get(lx);
                    if (d < '0' || d > '7') {
                        unget(lx, d);
                        break;
                    }
                    v = v * 8 + (d - '0');
                }
                return v & 0xFF;
            }
            return static_cast<unsigned char>(c);
    }
}

// A character constant of more than one character ('ab') is refused, quoted as it was written
// up to its closing quote on its line, so that the message shows what it refuses: first and
// second are the characters read after its opening quote, for a constant of text given back.
int char_constant_refused(KplLexer& lx, char first, char second) {
    std::size_t n = 0;
    if (lx.token_start != nullptr) {
        const char* p = lx.token_start;
        lx.text[n++] = *p++;
        bool escaped = false;
        while (n < kKplTokenTextMax && *p != '\0' && *p != '\n' && *p != '\r') {
            lx.text[n++] = *p;
            if (*p == '\'' && !escaped) break;
            escaped = *p++ == '\\' && !escaped;
        }
    } else {
        for (const char ch : {'\'', first, second}) lx.text[n++] = ch;
    }
    lx.text[n] = '\0';
    return kpl_lexer_fail(lx, kMsgSyntax);
}

int read_char_constant(KplLexer& lx) {
    char c = get(lx);
    if (c == '\0') return incomplete(lx);
    int v = static_cast<unsigned char>(c);
    if (c == '\\') v = read_escape(lx);
    const char first = c;
    c = get(lx);
    if (c == '\0') return incomplete(lx);
    if (c != '\'') return char_constant_refused(lx, first, c);
    lx.text[0] = static_cast<char>(v);
    lx.text[1] = '\0';
    return set_token(lx, kTokInt, v);
}

int read_string(KplLexer& lx) {
    std::size_t n = 0;
    auto add = [&](char c) {
        if (n >= kKplTokenTextMax) return false;
        lx.text[n++] = c;
        return true;
    };
    // A text longer than a token holds is said to be too long, with the limit: nothing is short
    // of memory.
    const auto too_long = [&]() { return kpl_lexer_fail(lx, kMsgTokenTextTooLong); };
    for (;;) {
        char c = get(lx);
        if (c == '\0') return incomplete(lx);
        if (c == '"') break;
        if (c == '\\') {
            const char d = get(lx);
            if (d == '\0') return incomplete(lx);
            if (d == '"' || d == '\\') {
                if (!add(d)) return too_long();
            } else if (d == '\n') {
                if (lx.count_lines) ++lx.line;
            } else {
                if (!add(c) || !add(d)) return too_long();
            }
            continue;
        }
        if (c == '\n') {
            if (lx.count_lines) ++lx.line;
            if (!add(' ')) return too_long();
            while ((c = get(lx)) == ' ' || c == '\t') {
            }
            if (unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
            continue;
        }
        if (c == '\r') continue;
        if (!add(c)) return too_long();
    }
    lx.text[n] = '\0';
    return set_token(lx, kTokString, static_cast<std::int64_t>(n));
}

const Operator* find_operator(const char* s, std::size_t len) {
    for (const Operator& o : kOperators) {
        if (o.text[0] != s[0]) continue;
        std::size_t n = 1;
        while (n < len && o.text[n] == s[n]) ++n;
        if (n == len && o.text[len] == '\0') return &o;
    }
    return nullptr;
}

}  // namespace

int find_keyword(const char* word) {
    int lo = 0, hi = static_cast<int>(sizeof kKeywords / sizeof kKeywords[0]) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = std::strcmp(word, kKeywords[mid].text);
        if (c == 0) return kKeywords[mid].code;
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return 0;
}

void kpl_lexer_start(KplLexer& lx, const char* text) {
    lx.src = text != nullptr ? text : "";
    lx.pushed = 0;
    lx.source_run = 0;
    lx.token_start = nullptr;
    lx.token_end = nullptr;
    lx.previous_end = nullptr;
    lx.token = kTokEnd;
    lx.value = 0;
    lx.text[0] = '\0';
    lx.line = 1;
    lx.token_line = 0;
    lx.error = 0;
    lx.argument_mode = false;
    lx.paren_depth = 0;
    lx.blank_skipped = false;
    lx.crossed_line = false;
    lx.newline_before = false;
}

int kpl_push_text(KplLexer& lx, const char* text) {
    const std::size_t n = std::strlen(text);
    if (lx.pushed + n > kKplPushBackSize) return kpl_lexer_fail(lx, kMsgOutOfMemory);
    for (std::size_t i = n; i > 0; --i) lx.push_back[lx.pushed++] = text[i - 1];
    return 0;
}

char kpl_peek_char(KplLexer& lx) {
    bool blank = false;
    if (skip_space(lx, blank) != 0) return '\0';
    if (blank) lx.blank_skipped = true;
    const char c = get(lx);
    unget(lx, c);
    return c;
}

namespace {

// Reads the number text begins with, after a sign or none, as the lexer reads one in a line: a
// sign or a blank before it would be a token of its own, so only a digit or a point may start
// what follows the sign. The token, or 0 where no number begins.
int first_number(KplLexer& lx, const char*& text) {
    if (text[0] == '-' || text[0] == '+') ++text;
    if (!is_digit(text[0]) && !(text[0] == '.' && is_digit(text[1]))) return 0;
    kpl_lexer_start(lx, text);
    const int token = kpl_next_token(lx);
    return token == kTokInt || token == kTokReal ? token : 0;
}

}  // namespace

bool kpl_least_int_magnitude(const char* text) {
    // A text cut at the most a number holds may have lost digits after the ones kept.
    if (std::strlen(text) >= kKplNumberTextMax) return false;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    while (*digits == '0') ++digits;
    return std::strcmp(digits, hex ? "80000000" : "2147483648") == 0;
}

bool kpl_number_refused(const char* text) {
    const bool negative = text[0] == '-';
    KplLexer lx;
    return first_number(lx, text) != 0 && lx.value < 0 &&
           !(negative && kpl_least_int_magnitude(lx.text));
}

bool kpl_number_text(const char* text, double* value) {
    const bool negative = text[0] == '-';
    KplLexer lx;
    const int token = first_number(lx, text);
    if (token == 0 || *lx.src != '\0' || lx.pushed != 0) return false;
    if (negative && kpl_least_int_magnitude(lx.text)) {
        *value = -2147483648.0;
        return true;
    }
    if (lx.value < 0) return false;
    const double v =
        token == kTokInt ? static_cast<double>(lx.value) : std::strtod(lx.text, nullptr);
    *value = negative ? -v : v;
    return true;
}

void kpl_text_to_word_end(KplLexer& lx) {
    // A blank skipped since the token (a look at what follows it) ends the word there.
    if (lx.blank_skipped) return;
    std::size_t n = std::strlen(lx.text);
    // What follows the token is the text given back, the last given first, then the source.
    std::size_t given = lx.pushed;
    const char* source = lx.src;
    while (n < kKplTokenTextMax) {
        const bool from_source = given == 0;
        const char c = from_source ? *source : lx.push_back[--given];
        if (!is_letter(c) && !is_digit(c) && c != '.') break;
        if (from_source) ++source;
        lx.text[n++] = c;
    }
    lx.text[n] = '\0';
}

int kpl_read_bare_word(KplLexer& lx) {
    lx.previous_end = lx.token_end;
    lx.token_start = lx.token_end = nullptr;
    bool blank = false;
    if (skip_space(lx, blank) != 0) return lx.error;
    lx.blank_skipped = false;
    const char* start = lx.pushed == 0 ? lx.src : nullptr;
    std::size_t n = 0;
    int depth = 0;
    for (;;) {
        const char c = get(lx);
        if (c == '\0') break;
        if ((c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ';') &&
            depth == 0) {
            if (unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
            break;
        }
        if (c == '(' || c == '{') ++depth;
        if (c == ')' || c == '}') {
            if (depth == 0) {
                if (unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
                break;
            }
            --depth;
        }
        if (n >= kKplTokenTextMax) return kpl_lexer_fail(lx, kMsgTokenTextTooLong);
        lx.text[n++] = c;
    }
    lx.text[n] = '\0';
    lx.token = kTokString;
    lx.value = static_cast<std::int64_t>(n);
    lx.token_start = start;
    lx.token_end = start != nullptr && lx.pushed == 0 ? lx.src : nullptr;
    return 0;
}

int kpl_next_token(KplLexer& lx) {
    lx.previous_end = lx.token_end;
    lx.token_start = lx.token_end = nullptr;
    const int token = read_token(lx);
    // A token read from the text leaves the text at its end: what was read past it went back.
    if (lx.token_start != nullptr && lx.pushed == 0) lx.token_end = lx.src;
    return token;
}

namespace {

int read_token(KplLexer& lx) {
    if (lx.error != 0) return lx.token = lx.error;
    lx.text[0] = '\0';
    lx.value = 0;
    bool blank = false;
    if (skip_space(lx, blank) != 0) return lx.error;
    lx.token_start = lx.pushed == 0 ? lx.src : nullptr;
    blank = blank || lx.blank_skipped;
    lx.blank_skipped = false;
    lx.newline_before = lx.lines_end_statements && lx.crossed_line;
    lx.crossed_line = false;
    char c = get(lx);
    if (c == '\0') return set_token(lx, kTokEnd, 0);
    lx.token_line = lx.line;
    if (lx.argument_mode && lx.paren_depth == 0 && lx.newline_before) {
        // The line's end closes the command's arguments as ';' would.
        if (unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
        lx.text[0] = ';';
        lx.text[1] = '\0';
        return set_token(lx, kTokSemicolon, kTokSemicolon);
    }
    if (lx.argument_mode && lx.paren_depth == 0) {
        if (c == ',') {
            // One comma with blanks around it is one separator.
            bool after = false;
            if (skip_space(lx, after) != 0) return lx.error;
            return set_token(lx, kTokComma, kTokComma);
        }
        if (blank && c != ';' && c != ')' && c != '}' && c != ']') {
            if (unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
            return set_token(lx, kTokComma, kTokComma);
        }
    }
    if (is_letter(c)) {
        std::size_t n = 0;
        while (is_letter(c) || is_digit(c)) {
            if (n < kKplIdentMax) lx.text[n++] = c;
            c = get(lx);
        }
        if (unget(lx, c) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
        lx.text[n] = '\0';
        const int k = find_keyword(lx.text);
        return set_token(lx, k != 0 ? k : kTokIdent, static_cast<std::int64_t>(n));
    }
    if (is_digit(c)) return read_number(lx, c);
    if (c == '.') {
        const char d = get(lx);
        if (unget(lx, d) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
        if (is_digit(d)) return read_number(lx, c);
    }
    if (c == '\'') return read_char_constant(lx);
    if (c == '"') return read_string(lx);
    char s[4] = {c, 0, 0, 0};
    s[1] = get(lx);
    s[2] = s[1] != '\0' ? get(lx) : '\0';
    for (std::size_t len = 3; len >= 1; --len) {
        if (len > 1 && s[len - 1] == '\0') continue;
        const Operator* o = find_operator(s, len);
        if (o == nullptr) continue;
        for (std::size_t k = 2; k >= len; --k) {
            if (unget(lx, s[k]) != 0) return kpl_lexer_fail(lx, kMsgOutOfMemory);
        }
        std::memcpy(lx.text, s, len);
        lx.text[len] = '\0';
        if (lx.argument_mode) {
            if (o->token == kTokLParen || o->token == kTokLBracket) ++lx.paren_depth;
            if ((o->token == kTokRParen || o->token == kTokRBracket) && lx.paren_depth > 0)
                --lx.paren_depth;
        }
        return set_token(lx, o->token, o->byte);
    }
    return kpl_lexer_fail(lx, kMsgSyntax);
}

}  // namespace
