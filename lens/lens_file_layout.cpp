#include "lens/lens_file_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kpl/kpl_lexer.h"
#include "tables/table_names.h"

namespace {

std::string capitals(const char* text) {
    std::string word(text);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

// The words of a line's arguments, after its command name: parted by blanks, tabs and commas,
// a quoted text one word, up to a ';' or the bracket that closes the function form.
std::vector<std::string> argument_words(const std::string& line, std::size_t from) {
    std::vector<std::string> words;
    std::size_t at = line.find_first_not_of(" \t", from);
    if (at == std::string::npos) return words;
    const bool bracketed = line[at] == '(';
    if (bracketed) ++at;
    int depth = 0;
    std::string word;
    const auto part = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            // A quote or a backslash inside a text is written after a backslash, as the command
            // line reads it: the text ends at the first quote no backslash stands before.
            std::size_t close = at + 1;
            while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
            if (close >= line.size()) close = std::string::npos;
            const std::size_t last = close == std::string::npos ? line.size() - 1 : close;
            word += line.substr(at, last - at + 1);
            at = last;
            continue;
        }
        if (depth == 0 && (c == ';' || (c == ')' && bracketed))) break;
        if (depth == 0 && (c == ' ' || c == '\t' || c == ',')) {
            part();
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        word += c;
    }
    part();
    return words;
}

// The mode a LEN line gives, read as its first argument is read: the list word NEW is 1, a
// number is itself, anything else (nothing, a title alone) leaves the default 0. A number the
// language refuses opens nothing: the line fails when it runs.
LensBlockLine lens_line_mode(const std::string& line, std::size_t from) {
    const std::vector<std::string> words = argument_words(line, from);
    if (!words.empty() && capitals(words.front().c_str()) == "NEW") {
        return LensBlockLine::begins_lens;
    }
    const LensLineNumber mode = lens_line_number(line, 0);
    if (mode.kind == LensLineNumber::Kind::refused) return LensBlockLine::other;
    const double n = mode.given() ? mode.value : 0;
    if (n == -1) return LensBlockLine::other;
    return n == 1 ? LensBlockLine::begins_lens : LensBlockLine::reopens_lens;
}

bool opens(LensBlockLine kind) {
    return kind == LensBlockLine::begins_lens || kind == LensBlockLine::reopens_lens;
}

}  // namespace

LensLineWord lens_line_word(const std::string& line) {
    KplLexer lx;
    kpl_lexer_start(lx, line.c_str());
    LensLineWord result;
    if (kpl_next_token(lx) != kTokIdent) return result;
    result.word = capitals(lx.text);
    result.end = lx.token_end != nullptr ? static_cast<std::size_t>(lx.token_end - line.c_str())
                                         : line.size();
    return result;
}

std::size_t lens_line_statement_end(const std::string& line) {
    KplLexer lx;
    kpl_lexer_start(lx, line.c_str());
    int depth = 0;
    for (;;) {
        const int token = kpl_next_token(lx);
        if (token == kTokEnd || lx.error != 0) return line.size();
        if (token == kTokLParen || token == kTokLBracket || token == kTokLBrace) ++depth;
        if (token == kTokRParen || token == kTokRBracket || token == kTokRBrace) --depth;
        if (token == kTokSemicolon && depth == 0) {
            return lx.token_end != nullptr ? static_cast<std::size_t>(lx.token_end - line.c_str())
                                           : line.size();
        }
    }
}

LensLineNumber lens_line_number(const std::string& line, std::size_t index) {
    LensLineNumber result;
    const LensLineWord word = lens_line_word(line);
    if (word.word.empty()) return result;
    const std::vector<std::string> words = argument_words(line, word.end);
    if (index >= words.size()) return result;
    const std::string& text = words[index];
    double value = 0;
    if (kpl_number_text(text.c_str(), &value)) {
        if (value == std::trunc(value)) {
            result.kind = LensLineNumber::Kind::number;
            result.value = value;
            return result;
        }
        result.message = kMsgDoubleForInt;
    } else if (kpl_number_refused(text.c_str())) {
        result.message = kMsgBadNumber;
    } else {
        return result;
    }
    result.kind = LensLineNumber::Kind::refused;
    result.text = text;
    return result;
}

LensSurfaceStep lens_surface_step(const LensLineWord& word) {
    if (word.word == "NXT" || word.word == "NXT_L") return LensSurfaceStep::next;
    if (word.word == "GTO" || word.word == "GO_TO_SURFACE") return LensSurfaceStep::go_to;
    return LensSurfaceStep::none;
}

LensBlockLine lens_block_line(const std::string& line) {
    const LensLineWord word = lens_line_word(line);
    if (word.word == "END") return LensBlockLine::ends_block;
    if (word.word != "LEN") return LensBlockLine::other;
    return lens_line_mode(line, word.end);
}

const LensFileLayout::Refused* LensFileLayout::refused_at(std::size_t line) const {
    const auto at = std::lower_bound(refused.begin(), refused.end(), line,
                                     [](const Refused& r, std::size_t n) { return r.line < n; });
    return at != refused.end() && at->line == line ? &*at : nullptr;
}

LensFileLayout lens_file_layout(const std::vector<std::string>& lines) {
    LensFileLayout layout;
    constexpr std::size_t kNone = LensFileLayout::kNone;
    const std::size_t n = lines.size();
    std::vector<LensBlockLine> kinds(n);
    for (std::size_t k = 0; k < n; ++k) {
        kinds[k] = lens_block_line(lines[k]);
        if (layout.lens_begin == kNone && kinds[k] == LensBlockLine::begins_lens) {
            layout.lens_begin = k;
        }
    }
    const std::size_t begin = layout.lens_begin;
    if (begin == kNone) return layout;

    // The LEN lines counted, each with the END that closes it (kNone: none) and whether it is
    // refused; those refused alone are not counted.
    std::vector<std::size_t> closed_by(n, kNone);
    std::vector<char> refused(n, 0);
    std::vector<char> alone(n, 0);
    std::vector<std::size_t> open;
    for (;;) {
        std::fill(closed_by.begin(), closed_by.end(), kNone);
        open.clear();
        for (std::size_t k = begin; k < n; ++k) {
            if (opens(kinds[k]) && alone[k] == 0) {
                refused[k] =
                    k != begin && (kinds[k] == LensBlockLine::begins_lens || !open.empty()) ? 1 : 0;
                open.push_back(k);
            } else if (kinds[k] == LensBlockLine::ends_block && !open.empty()) {
                closed_by[open.back()] = k;
                open.pop_back();
            }
        }
        if (open.empty() || refused[open.front()] != 0) break;
        // The file's own block is left open: the latest refused line inside it that took an END
        // gives it back.
        std::size_t latest = kNone;
        for (std::size_t k = n; k-- > open.front() + 1;) {
            if (opens(kinds[k]) && alone[k] == 0 && refused[k] != 0 && closed_by[k] != kNone) {
                latest = k;
                break;
            }
        }
        if (latest == kNone) break;
        alone[latest] = 1;
    }
    // What is still open at the end: a refused line inside the file's own block is refused alone;
    // one outside every block of the file's is not read to the end of the file.
    const bool open_outside = !open.empty() && refused[open.front()] != 0;
    for (const std::size_t k : open) {
        if (!open_outside && refused[k] != 0) alone[k] = 1;
    }
    layout.lens_end = closed_by[begin];
    for (std::size_t k = begin + 1; k < n; ++k) {
        if (!opens(kinds[k])) continue;
        if (alone[k] != 0) {
            layout.refused.push_back({k, k, false});
        } else if (refused[k] != 0) {
            const bool to_end = closed_by[k] == kNone;
            const std::size_t last = to_end ? n - 1 : closed_by[k];
            layout.refused.push_back({k, last, to_end});
            k = last;
        }
    }
    return layout;
}
