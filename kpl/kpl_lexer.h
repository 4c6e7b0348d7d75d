// The lexer of the command language: tokens of a command line, with a push-back stack through
// which the compiler rewrites text (numbered command forms, list words) to be read again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tables/table_names.h"

// Token codes.
enum KplToken : int {
    kTokEnd = 900,
    kTokIdent = 901,
    kTokInt = 902,
    kTokReal = 903,
    kTokString = 904,
    kTokWhile = 9,
    kTokDo = 10,
    kTokContinue = 11,
    kTokBreak = 12,
    kTokIf = 13,
    kTokElse = 14,
    kTokFor = 15,
    kTokSwitch = 16,
    kTokCase = 17,
    kTokDefault = 18,
    kTokStrPref = 28,
    kTokQuestion = 97,
    kTokLBrace = 102,
    kTokRBrace = 103,
    kTokLBracket = 104,
    kTokRBracket = 105,
    kTokComma = 106,
    kTokDot = 107,
    kTokColon = 108,
    kTokSemicolon = 109,
    kTokLParen = 124,
    kTokRParen = 125,
    kTokApostrophe = 39,
    kTokUnary = 304,
    kTokBinary = 305,
    kTokAssign = 306,
    kTokIncDec = 308,
};

// The value of a kTokIncDec token ("++" or "--"). Operator and punctuation tokens carry their
// byte in the code (an operator's opcode, an assignment's byte) as their value, other
// punctuation its token code.
inline constexpr std::uint8_t kIncrementByte = 0x64;
inline constexpr std::uint8_t kDecrementByte = 0x65;

// Limits.
inline constexpr std::size_t kKplPushBackSize = 180;
inline constexpr std::size_t kKplTokenTextMax = 253;  // characters of a token's text
inline constexpr std::size_t kKplNumberTextMax = 252;
inline constexpr std::size_t kKplIdentMax = 47;
inline constexpr int kKplRealExponentMax = 128;
inline constexpr int kKplRealDigitsMax = 48;

struct KplLexer {
    const char* src = "";
    char push_back[kKplPushBackSize];
    std::size_t pushed = 0;
    int token = kTokEnd;
    std::int64_t value = 0;  // int value, real text length, string length, operator byte
    char text[kKplTokenTextMax + 1] = {};
    int line = 1;
    // The line the last token other than the end stands on (0 before one): a text that ends
    // too soon is incomplete there, not on the empty line after its last line end.
    int token_line = 0;
    bool count_lines = false;
    bool expression_only = false;
    bool argument_mode = false;
    int paren_depth = 0;         // brackets open in command-argument mode
    bool blank_skipped = false;  // a peek skipped blanks that the next token must see
    // Characters read from the source text since the last one taken from the push-back stack:
    // that many may be given back to the text itself, which keeps the places of the tokens.
    int source_run = 0;
    // Where the current token lies in the text, and where the one before it ended; null where
    // the token came from text given back.
    const char* token_start = nullptr;
    const char* token_end = nullptr;
    const char* previous_end = nullptr;
    // A text of several lines run as one: a line's end closes a statement and a command's
    // arguments. crossed_line: a line end was skipped since the last token was read;
    // newline_before: one stood before the current token.
    bool lines_end_statements = false;
    bool crossed_line = false;
    bool newline_before = false;
    int error = 0;  // the first failure; once set every token is the end
};

void kpl_lexer_start(KplLexer& lx, const char* text);
// Reads the next token into lx.token/value/text: the token, or a message number (also kept in
// lx.error).
int kpl_next_token(KplLexer& lx);
// Pushes text back to be read before the rest of the source. 0 or -10.
int kpl_push_text(KplLexer& lx, const char* text);
// The next character that is not a blank, without reading it (0 at the end).
char kpl_peek_char(KplLexer& lx);
// Reads a bare word of a command-form argument: up to a blank, a comma, ';' or an unmatched
// bracket. 0, or a message number; the word in lx.text.
int kpl_read_bare_word(KplLexer& lx);
// Whether text is one number of the language, with a sign before it or none ("-3", "0x10",
// "2.5e-3", "-0x80000000"; not "0x1p4", "1e200", "1e+" nor "inf"); its value in value.
bool kpl_number_text(const char* text, double* value);
// Whether text begins with what the language reads as a number but holds none: "0x" with no
// digit, an exponent mark with no digit after its sign ("1e+"), or one too large or too long
// ("0x80000000", "1e400").
bool kpl_number_refused(const char* text);
// Whether a number's text, its sign apart, is the magnitude of the least int, 2147483648,
// written whole in decimal or in hexadecimal (0x80000000): with a minus sign before it, it is
// that int, though the text alone is past the greatest.
bool kpl_least_int_magnitude(const char* text);
// Adds to the current token's text the letters, digits, '_' and '.' that stand right after it,
// without reading them: a message then quotes a number as it was written ("0xg", not the "0x"
// read as the number), whichever way the line reached the lexer.
void kpl_text_to_word_end(KplLexer& lx);
// The keyword code of a word, or 0.
int find_keyword(const char* word);
