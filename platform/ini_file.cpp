/*
 * Holds an ini file as a vector of lines together with a singly linked order (next_, first_,
 * last_), so that added lines go to the end of lines_ yet appear at their place in the text. load
 * or parse fill lines_; index_lines then rebuilds the links and two hash indexes. entries_ maps a
 * folded "section]key" to that key's first line, and sections_ maps a section to the line after
 * which its next new key goes. find looks a key up in entries_ and parses the stored line again
 * for its value. set_text rewrites a found line, or links a new one in through add_line and keeps
 * both indexes current; text walks the links and save writes them atomically.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "platform/status.h"
#include "platform/text_file.h"

namespace platform {

namespace {

// Only spaces and tabs are trimmed; an all-blank text gives an empty view.
std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Names are matched without regard to case: the index holds them folded to small letters.
std::string folded(std::string_view name) {
    std::string text(name);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The index's name of a key in a section (whose name is folded already).
std::string entry_key(const std::string& folded_section, std::string_view key) {
    // Section "Main" and key "Width" give "main]width". A parsed section name ends at its first
    // ']', so the joined key cannot be mistaken for another pair.
    std::string text = folded_section;
    text += ']';
    text += folded(key);
    return text;
}

enum class LineKind { kOther, kSection, kEntry };

// What one line of the file is; for a section its name, for an entry its key and value.
struct ParsedLine {
    LineKind kind = LineKind::kOther;
    std::string_view name;
    std::string_view value;
};

// A section line ignores whatever follows its ']'; an entry splits at the first '=', so "Path=a=b"
// gives key "Path" and value "a=b". A line with an empty key, such as "=x", counts as other.
ParsedLine parse_line(std::string_view line) {
    ParsedLine parsed;
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') return parsed;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return parsed;
        parsed.kind = LineKind::kSection;
        parsed.name = trim(text.substr(1, close - 1));
        return parsed;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return parsed;
    parsed.name = trim(text.substr(0, equals));
    if (parsed.name.empty()) return parsed;
    parsed.kind = LineKind::kEntry;
    parsed.value = trim(text.substr(equals + 1));
    return parsed;
}

bool has_line_break(std::string_view text) {
    // The explicit length of 3 puts the NUL in the set; a plain literal would end at it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The leading decimal integer of a text: blanks, an optional sign, digits; 0 without digits.
// Values beyond the int range are clamped rather than wrapped.
int leading_integer(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    // Capping at INT_MAX + 1 stops long long overflow on long digit runs, and still lets
    // "-2147483648" reach INT_MIN. "  -12abc" gives -12, "99999999999" gives INT_MAX, and "abc"
    // gives 0.
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::size_t copy_limited(std::string_view text, char* buffer, std::size_t limit) {
    if (buffer == nullptr || limit == 0) return 0;
    // Limit 4 with "hello" writes "hel" and a NUL, and returns 3.
    const std::size_t count = std::min(text.size(), limit - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

}  // namespace

int IniDocument::load(const std::string& path) {
    std::vector<std::string> lines;
    const int status = read_text_lines(path, lines);
    lines_.clear();
    // On a failure lines_ stays empty, and the index is still rebuilt so no earlier content
    // lingers.
    if (status == kOk) lines_ = std::move(lines);
    index_lines();
    return status;
}

void IniDocument::parse(std::string_view text) {
    lines_.clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A text that ends in '\n' gives no empty last line; an empty text gives no lines.
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(std::move(line));
        pos = end + 1;
    }
    index_lines();
}

void IniDocument::index_lines() {
    // A byte-order mark left by some Windows editors is not part of the first line.
    if (!lines_.empty() && lines_.front().rfind("\xEF\xBB\xBF", 0) == 0) lines_.front().erase(0, 3);
    const std::size_t count = lines_.size();
    next_.resize(count);
    for (std::size_t i = 0; i < count; ++i) next_[i] = i + 1 < count ? i + 1 : kNoLine;
    first_ = count > 0 ? 0 : kNoLine;
    last_ = count > 0 ? count - 1 : kNoLine;
    entries_.clear();
    sections_.clear();
    // Entries before the first section line belong to no section and are never found.
    bool in_section = false;
    bool in_first_section = false;
    std::string section;
    for (std::size_t i = 0; i < count; ++i) {
        const ParsedLine parsed = parse_line(lines_[i]);
        if (parsed.kind == LineKind::kSection) {
            in_section = true;
            section = folded(parsed.name);
            // try_emplace succeeds only for the first section line of a name. With "[A] x=1"
            // followed later by "[a] x=2", the key a/x finds 1, and sections_ keeps pointing into
            // the first section.
            in_first_section = sections_.try_emplace(section, i).second;
        } else if (in_section && parsed.kind == LineKind::kEntry) {
            entries_.try_emplace(entry_key(section, parsed.name), i);
            // sections_ moves on to each entry of the first section, so new keys go after its last
            // entry and before any comment lines that follow it.
            if (in_first_section) sections_[section] = i;
        }
    }
}

// A line is never moved within lines_, so the indexes held in entries_ and sections_ stay valid.
// For kNoLine an empty list gets its first line here.
std::size_t IniDocument::add_line(std::size_t at, std::string line) {
    const std::size_t added = lines_.size();
    lines_.push_back(std::move(line));
    if (at == kNoLine) {
        next_.push_back(kNoLine);
        if (last_ == kNoLine) {
            first_ = added;
        } else {
            next_[last_] = added;
        }
        last_ = added;
        return added;
    }
    next_.push_back(next_[at]);
    next_[at] = added;
    if (last_ == at) last_ = added;
    return added;
}

std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const {
    section = trim(section);
    key = trim(key);
    // No section line names a section with ']' in it.
    if (section.find(']') != std::string_view::npos) return std::nullopt;
    const auto entry = entries_.find(entry_key(folded(section), key));
    if (entry == entries_.end()) return std::nullopt;
    // The value is parsed again from the stored line on each call.
    return std::string(parse_line(lines_[entry->second]).value);
}

std::string IniDocument::get_text(std::string_view section, std::string_view key,
                                  std::string_view default_text) const {
    std::optional<std::string> value = find(section, key);
    return value ? *value : std::string(default_text);
}

std::size_t IniDocument::get_text(std::string_view section, std::string_view key,
                                  std::string_view default_text, char* buffer,
                                  std::size_t limit) const {
    return copy_limited(get_text(section, key, default_text), buffer, limit);
}

int IniDocument::get_int(std::string_view section, std::string_view key, int default_value) const {
    const std::optional<std::string> value = find(section, key);
    // An empty value gives the default, while a non-numeric one gives 0.
    if (!value || value->empty()) return default_value;
    return leading_integer(*value);
}

int IniDocument::set_text(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    // These checks refuse any line that would read back as something else, such as a comment, a
    // section line or a different key.
    if (section.empty() || key.empty() || has_line_break(section) || has_line_break(key) ||
        has_line_break(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';' ||
        key.front() == '#') {
        return kBadArgument;
    }
    const std::string new_value(trim(value));
    const std::string folded_section = folded(section);
    std::string entry = entry_key(folded_section, key);

    // The key itself is rewritten where it stands, under the name as the file spells it;
    // otherwise the new entry goes after the last entry of the first section of that name.
    if (const auto found = entries_.find(entry); found != entries_.end()) {
        std::string& line = lines_[found->second];
        // The file's spelling of the key is kept: "Width=1" set through "WIDTH" to 5 becomes
        // "Width=5", and the blanks around '=' are dropped.
        line = std::string(parse_line(line).name) + "=" + new_value;
        return kOk;
    }
    std::string line = std::string(key) + "=" + new_value;
    if (const auto found = sections_.find(folded_section); found != sections_.end()) {
        const std::size_t added = add_line(found->second, std::move(line));
        // The section's place moves to the new line, so keys added one after another keep their
        // order.
        found->second = added;
        entries_.emplace(std::move(entry), added);
        return kOk;
    }
    // A blank line separates the new section, unless the document is empty or already ends in a
    // blank line.
    if (last_ != kNoLine && !trim(lines_[last_]).empty()) add_line(kNoLine, std::string());
    add_line(kNoLine, "[" + std::string(section) + "]");
    const std::size_t added = add_line(kNoLine, std::move(line));
    // The new entry becomes the place after which the section's next key goes.
    sections_.emplace(folded_section, added);
    entries_.emplace(std::move(entry), added);
    return kOk;
}

std::string IniDocument::text() const {
    std::string all;
    // Every line gets a '\n', the last one included.
    for (std::size_t i = first_; i != kNoLine; i = next_[i]) {
        all += lines_[i];
        all += '\n';
    }
    return all;
}

int IniDocument::save(const std::string& path, std::string* reason) const {
    return write_file_atomically(path, text(), reason);
}

std::string ini_get_text(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view default_text) {
    IniDocument document;
    // The load status is ignored: a missing or unreadable file gives the default.
    document.load(path);
    return document.get_text(section, key, default_text);
}

std::size_t ini_get_text(const std::string& path, std::string_view section, std::string_view key,
                         std::string_view default_text, char* buffer, std::size_t limit) {
    IniDocument document;
    document.load(path);
    return document.get_text(section, key, default_text, buffer, limit);
}

int ini_get_int(const std::string& path, std::string_view section, std::string_view key,
                int default_value) {
    IniDocument document;
    document.load(path);
    return document.get_int(section, key, default_value);
}

int ini_put_text(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value) {
    IniDocument document;
    const int status = document.load(path);
    // kNotFound goes on with an empty document, so the file is created; any other failure leaves
    // the file untouched.
    if (status != kOk && status != kNotFound) return status;
    if (int set = document.set_text(section, key, value); set != kOk) return set;
    return document.save(path);
}

}  // namespace platform
