/*
 * Keeps one shared state, g_words, behind every service here. The "current value list" is either
 * the list table's selected list (from_table) or a vector a handler fills through
 * add_built_list_entry, and the value_list_* accessors choose between the two. match_list_word
 * tries four lookups in order: the numbered form, the exact spelling, a case-blind match, then the
 * words an entry shows. Entries a handler left out are searched by briefly swapping them into the
 * built vector, so the same accessors read them. The rest are small services: symbol names,
 * escapes, a message-text cache, a stepwise folder listing and trimming. All of them are reset
 * through a registered StateReset.
 */
#include "runtime/list_words.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/state_reset.h"
#include "runtime/definitions.h"
#include "runtime/messages.h"
#include "runtime/table_format.h"
#include "runtime/table_lists.h"
#include "runtime/table_messages.h"
#include "runtime/text_case.h"

namespace {

// Each message number's text is kept in the slot of the same index in cached_texts and
// cached_filled.
constexpr int kCachedMessages[] = {-198, -158, -127, -98, -68, -66, -65, -58, -39};
// Holds 27 characters plus the terminator; snprintf cuts longer texts.
constexpr std::size_t kCachedTextSize = 28;

// The value list the words are read from (the table's current list, or one a handler builds),
// the entry mask, the word last matched, the message texts kept for the lists, and the folder
// listing being walked.
struct ListWordsState {
    // True: value_list_* read through current_list_*; false: they read built.
    bool from_table = true;
    // Only stored and reported here; set_building_value_list and building_value_list are its sole
    // users.
    bool building = false;
    std::vector<std::pair<std::string, std::string>> built;
    // The entries of the whole list a handler left out of the one it built for the present
    // state: still words of it, never shown or offered.
    std::vector<std::pair<std::string, std::string>> unoffered;
    // All bits set unless the last strip_value_mask call found a mask; every call resets it first.
    std::uint32_t mask = 0xFFFFFFFFu;
    // Storage for the text match_list_word returns, so that text stays valid only until the next
    // match.
    std::string match_value;
    char symbol_buffer[kSymbolNameBufferSize] = {};
    char cached_texts[std::size(kCachedMessages)][kCachedTextSize] = {};
    bool cached_filled[std::size(kCachedMessages)] = {};
    std::vector<platform::FolderEntry> dir_entries;
    // Index of the next entry of dir_entries that next_dir_entry hands out.
    std::size_t dir_next = 0;
    bool dir_open = false;
};

ListWordsState g_words;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// True when list text [text, text + n) lower-cased equals word (already lower case).
bool equals_lowered(const char* text, std::size_t n, const std::string& word) {
    if (n != word.size()) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (lower_char(text[i]) != word[i]) return false;
    }
    return true;
}

// Entry 0 beginning with '@' is a title; the '@' is skipped unless the word itself begins with
// '@'. For "{surf} surface", both "surf" (the alias, ending at '}' or a blank) and "surface"
// match.
bool entry_matches(int i, const std::string& word) {
    const char* first = value_list_first(i);
    if (first == nullptr) first = "";
    if (i == 0 && first[0] == '@' && (word.empty() || word[0] != '@')) ++first;
    if (first[0] == '{') {
        const char* alias = first + 1;
        std::size_t n = 0;
        while (alias[n] != '\0' && alias[n] != '}' && alias[n] != ' ') ++n;
        if (equals_lowered(alias, n, word)) return true;
        return equals_lowered(list_entry_word(first), std::strlen(list_entry_word(first)), word);
    }
    return equals_lowered(first, std::strlen(first), word);
}

// An entry whose word (or alias) is spelt exactly as typed: it wins over one that differs only
// in case ("D" and "d" name two lines of a list).
int find_exact_entry(const char* word) {
    const int count = value_list_count();
    for (int i = 0; i < count; ++i) {
        const char* second = value_list_second(i);
        if (second != nullptr && second[0] == '$') continue;
        const char* first = value_list_first(i);
        if (first == nullptr) continue;
        if (first[0] == '{') {
            const char* alias = first + 1;
            std::size_t n = 0;
            while (alias[n] != '\0' && alias[n] != '}' && alias[n] != ' ') ++n;
            if (std::string_view(alias, n) == word) return i;
            first = list_entry_word(first);
        }
        if (std::strcmp(first, word) == 0) return i;
    }
    return -1;
}

// The word must already be lower case, because equals_lowered lowers only the list side.
int find_entry(const std::string& word) {
    const int count = value_list_count();
    for (int i = 0; i < count; ++i) {
        const char* second = value_list_second(i);
        if (second != nullptr && second[0] == '$') continue;
        if (entry_matches(i, word)) return i;
    }
    return -1;
}

// The words an entry shows, lower-cased: its text split at blanks, the punctuation around each
// word ("(SEL)", "Fresnel,") left off, and a word of signs alone (the mark "~" or "*" a list
// writes beside a choice) none.
std::vector<std::string> shown_words(std::string_view text) {
    const auto sign = [](char c) { return std::strchr("()[]{},;:", c) != nullptr; };
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        // Punctuation is trimmed from both ends: "(SEL)" gives "sel" and "Fresnel," gives
        // "fresnel". A token without a letter or digit, such as "~", is dropped.
        std::size_t a = i, b = end;
        while (a < b && sign(text[a])) ++a;
        while (b > a && sign(text[b - 1])) --b;
        std::string word;
        bool letters = false;
        for (std::size_t k = a; k < b; ++k) {
            letters = letters || std::isalnum(static_cast<unsigned char>(text[k])) != 0;
            word += lower_char(text[k]);
        }
        if (letters) words.push_back(std::move(word));
        i = end;
    }
    return words;
}

// An entry that stands for a number (a choice, by its value or its place), not for a text such as
// a file's name, which only its own text names.
bool names_a_number(int i) {
    const char* second = value_list_second(i);
    if (second == nullptr) return true;
    if (second[0] == '$') return false;
    const char* value = strip_value_mask(second);
    if (*value == '\0') return true;
    char* end = nullptr;
    std::strtod(value, &end);
    return end != value && *end == '\0';
}

// The whole text must parse: "12" and "1.5" qualify, while "12a" and "" do not.
bool is_number_text(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

}  // namespace

std::vector<int> list_entries_showing(const char* typed) {
    std::vector<int> found;
    if (typed == nullptr) return found;
    const std::vector<std::string> words = shown_words(typed);
    // A number names a choice by the number beside it, never by a word of its text.
    if (words.empty() || (words.size() == 1 && is_number_text(words[0]))) return found;
    // Entries of several shown words that contain the single typed word; returned only when no
    // entry matches the whole text.
    std::vector<int> holding;
    for (int i = 0; i < value_list_count(); ++i) {
        if (!names_a_number(i)) continue;
        const char* first = value_list_first(i);
        if (first == nullptr) continue;
        if (i == 0 && first[0] == '@') ++first;
        const std::vector<std::string> shown = shown_words(list_entry_word(first));
        // A full match needs the same sequence of words, so "radial gradient" matches "Radial
        // gradient (SEL)", but "gradient radial" does not.
        if (shown == words) found.push_back(i);
        if (words.size() == 1 && shown.size() > 1 &&
            std::find(shown.begin(), shown.end(), words[0]) != shown.end()) {
            holding.push_back(i);
        }
    }
    return found.empty() ? holding : found;
}

int value_list_count() {
    return g_words.from_table ? current_list_count() : static_cast<int>(g_words.built.size());
}

const char* value_list_first(int i) {
    if (g_words.from_table) return current_list_first(i);
    return i >= 0 && i < static_cast<int>(g_words.built.size()) ? g_words.built[i].first.c_str()
                                                                : nullptr;
}

const char* value_list_second(int i) {
    if (g_words.from_table) return current_list_second(i);
    return i >= 0 && i < static_cast<int>(g_words.built.size()) ? g_words.built[i].second.c_str()
                                                                : nullptr;
}

bool value_list_from_table() {
    return g_words.from_table;
}

// Selecting a table list discards any built and unoffered entries.
void select_table_value_list(int n) {
    g_words.built.clear();
    g_words.unoffered.clear();
    g_words.from_table = true;
    select_list(n);
}

void clear_value_list() {
    g_words.built.clear();
    g_words.unoffered.clear();
    g_words.from_table = true;
    select_list(-1);
}

// Deselects the table list first, so a later switch back to from_table shows no stale list.
void start_built_list() {
    select_list(-1);
    g_words.built.clear();
    g_words.unoffered.clear();
    g_words.from_table = false;
}

void add_built_list_entry(std::string_view first, std::string_view second) {
    // The first entry added while a table list is current starts a fresh built list on its own.
    if (g_words.from_table) start_built_list();
    g_words.built.emplace_back(std::string(first), std::string(second));
}

void add_unoffered_list_entry(std::string_view first, std::string_view second) {
    // Ignored while the current list comes from the table; only a built list has left-out entries.
    if (g_words.from_table) return;
    g_words.unoffered.emplace_back(std::string(first), std::string(second));
}

std::string values_showing(const char* typed) {
    std::string named;
    // Fewer than two showing entries name nothing. Each value is the stripped second text, or the
    // entry's word when that text is empty.
    const auto name_them = [&]() {
        const std::vector<int> showing = list_entries_showing(typed);
        if (showing.size() < 2) return;
        for (const int entry : showing) {
            const char* value = strip_value_mask(value_list_second(entry));
            std::string one = value != nullptr && *value != '\0'
                                  ? std::string(value)
                                  : std::string(list_entry_word(value_list_first(entry)));
            named += (named.empty() ? "" : ", ") + one;
        }
    };
    name_them();
    // Swaps the left-out entries into built so list_entries_showing reads them, then swaps back to
    // restore the list.
    if (named.empty() && !g_words.from_table && !g_words.unoffered.empty()) {
        g_words.built.swap(g_words.unoffered);
        name_them();
        g_words.built.swap(g_words.unoffered);
    }
    return named;
}

const char* match_unoffered_word(const char* word, int* index) {
    if (index != nullptr) *index = -1;
    if (g_words.from_table || g_words.unoffered.empty()) return nullptr;
    // Same swap as in values_showing. index is reset afterwards because the found position is in
    // the left-out entries, not the current list.
    g_words.built.swap(g_words.unoffered);
    const char* value = match_list_word(word, index);
    g_words.built.swap(g_words.unoffered);
    if (index != nullptr) *index = -1;
    return value;
}

bool building_value_list() {
    return g_words.building;
}

void set_building_value_list(bool value) {
    g_words.building = value;
}

const char* strip_value_mask(const char* text) {
    g_words.mask = 0xFFFFFFFFu;
    if (text == nullptr || text[0] != kValueMaskMark) return text;
    std::uint32_t bits = 0;
    const char* p = text + 1;
    // Each byte below kValueMaskArguments sets its bit. For the mark followed by bytes 2 and 5,
    // bits is 0x24 and the mask becomes 0xFFFFFFDB. The returned pointer is past those bytes.
    while (static_cast<unsigned char>(*p) < kValueMaskArguments && *p != '\0') {
        bits |= 1u << static_cast<unsigned char>(*p);
        ++p;
    }
    g_words.mask = ~bits;
    return p;
}

std::uint32_t value_text_mask() {
    return g_words.mask;
}

const char* match_list_word(const char* word, int* index) {
    if (index != nullptr) *index = -1;
    if (word == nullptr) return nullptr;
    const std::size_t length = std::strlen(word);
    // A word ending in '_' is refused before any lookup.
    if (length > 0 && word[length - 1] == '_') return nullptr;
    std::string lowered(word);
    for (char& c : lowered) c = lower_char(c);

    // The numbered form: "ray12" is tried as "ray_" with the number "012".
    std::size_t digits = 0;
    while (digits < length && is_digit(lowered[length - 1 - digits])) ++digits;
    int found = -1;
    std::string number;
    // The numbered form needs one to three trailing digits and at least one character before them.
    // "ray12" looks up "ray_" with number "012", while "ray1234" skips this step. number is
    // cleared when "ray_" is not found.
    if (length >= 2 && digits >= 1 && digits <= 3 && digits < length) {
        number = std::string(3 - digits, '0') + lowered.substr(length - digits);
        found = find_entry(lowered.substr(0, length - digits) + "_");
        if (found < 0) number.clear();
    }
    // The exact spelling is tried before the case-blind one, so "D" picks the "D" line over "d".
    if (found < 0) found = find_exact_entry(word);
    if (found < 0) found = find_entry(lowered);
    // As a last resort, shown words are used, but only when exactly one entry shows them.
    if (found < 0) {
        const std::vector<int> showing = list_entries_showing(word);
        if (showing.size() == 1) found = showing[0];
    }
    if (found < 0) return nullptr;

    if (index != nullptr) *index = found;
    const char* second = value_list_second(found);
    // An entry with second text "7" found as "ray12" gives "7012". An entry with no second text
    // gives its index, for example "3".
    g_words.match_value = second != nullptr && second[0] != '\0' ? second : std::to_string(found);
    g_words.match_value += number;
    return g_words.match_value.c_str();
}

// Moves the built and unoffered vectors out and forces from_table, so matching sees only table
// list n. Afterwards it swaps them back, and it reselects the saved table list only if the table
// was current.
const char* match_word_in_list(int list, const char* word, int* index) {
    const bool saved_from_table = g_words.from_table;
    const int saved_list = current_list();
    std::vector<std::pair<std::string, std::string>> saved_built;
    std::vector<std::pair<std::string, std::string>> saved_unoffered;
    saved_built.swap(g_words.built);
    saved_unoffered.swap(g_words.unoffered);
    g_words.from_table = true;
    select_list(list);
    const char* value = list < 0 ? nullptr : match_list_word(word, index);
    // A negative list matches nothing, but index still reports -1.
    if (list < 0 && index != nullptr) *index = -1;
    g_words.from_table = saved_from_table;
    g_words.built.swap(saved_built);
    g_words.unoffered.swap(saved_unoffered);
    select_list(saved_from_table ? saved_list : -1);
    return value;
}

// Without a closing brace the whole text is returned; with one, the text after it and its blanks.
const char* list_entry_word(const char* first) {
    if (first == nullptr) return "";
    if (first[0] != '{') return first;
    const char* close = std::strchr(first, '}');
    if (close == nullptr) return first;
    const char* p = close + 1;
    while (*p == ' ') ++p;
    return p;
}

// Skips null texts, '@' titles, and second texts (after any mask) that are not whole base-10
// integers. Entries GLA/"0" and CV/"1" with number 1 give "GLA (0), CV (1)" and set listed. The
// strip_value_mask call leaves value_text_mask at the last entry's mask.
std::string choices_with_numbers(int count, const char* (*first)(int), const char* (*second)(int),
                                 long number, bool* listed) {
    std::string named;
    *listed = false;
    for (int i = 0; i < count; ++i) {
        const char* word = first(i);
        const char* text = second(i);
        if (word == nullptr || text == nullptr || word[0] == '@') continue;
        const char* value = strip_value_mask(text);
        char* end = nullptr;
        const long stands_for = std::strtol(value, &end, 10);
        if (end == value || *end != '\0') continue;
        *listed = *listed || stands_for == number;
        if (!named.empty()) named += ", ";
        named += std::string(list_entry_word(word)) + " (" + std::to_string(stands_for) + ")";
    }
    return named;
}

const char* pick_symbol_name(int symbol, bool longest, bool strip) {
    const Definitions& d = definitions();
    const char* names[2] = {nullptr, nullptr};
    int found = 0;
    // The names block holds a big-endian count n, then n 16-bit name offsets, then n 16-bit symbol
    // numbers. With n = 3, the offsets sit at bytes 2 to 7 and the symbols at 8 to 13. Only the
    // first two names of the symbol are kept.
    if (d.names != nullptr && d.names_size >= 2) {
        const unsigned n = be16_at(d.names);
        const std::size_t values = 2 + 2 * std::size_t{n};
        for (unsigned i = 0; i < n && found < 2; ++i) {
            if (be16_at(d.names + values + 2 * i) != static_cast<unsigned>(symbol)) continue;
            names[found++] = reinterpret_cast<const char*>(d.names + be16_at(d.names + 2 + 2 * i));
        }
    }
    const char* chosen = names[0];
    if (found == 2) {
        const std::size_t a = std::strlen(names[0]);
        const std::size_t b = std::strlen(names[1]);
        // The comparison is strict, so on equal lengths the first name stays.
        if (longest ? b > a : b < a) chosen = names[1];
    }
    if (chosen == nullptr) chosen = "?";
    // The copy is cut to the buffer's size and lives until the next call.
    std::snprintf(g_words.symbol_buffer, sizeof g_words.symbol_buffer, "%s", chosen);
    const std::size_t length = std::strlen(g_words.symbol_buffer);
    // Stripping applies only to a found built-in name of three or more characters with '_' next to
    // last: "py_l" becomes "py".
    if (strip && found > 0 && symbol >= 0 && symbol < kUserSymbolBase && length >= 3 &&
        g_words.symbol_buffer[length - 2] == '_') {
        g_words.symbol_buffer[length - 2] = '\0';
    }
    return g_words.symbol_buffer;
}

char escape_char(char letter) {
    switch (letter) {
        case 'b':
            return 8;
        case 'f':
            return 12;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 't':
            return 9;
        case 'v':
            return 11;
        default:
            return 0;
    }
}

// The output never outruns the input, so rewriting in place works. A backslash before a letter
// with no escape is copied as is, and so is a trailing backslash, because escape_char('\0') is 0.
void unescape_text(char* text) {
    if (text == nullptr) return;
    char* out = text;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = p[0] == '\\' ? escape_char(p[1]) : 0;
        if (c != 0) {
            *out++ = c;
            ++p;
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
}

// The first use copies msg_text. Later calls return that copy until forget_cached_msg_texts marks
// the slots empty.
const char* cached_msg_text(int message) {
    for (std::size_t i = 0; i < std::size(kCachedMessages); ++i) {
        if (kCachedMessages[i] != message) continue;
        if (!g_words.cached_filled[i]) {
            std::snprintf(g_words.cached_texts[i], kCachedTextSize, "%s", msg_text(message));
            g_words.cached_filled[i] = true;
        }
        return g_words.cached_texts[i];
    }
    return "?";
}

void forget_cached_msg_texts() {
    for (bool& f : g_words.cached_filled) f = false;
}

int next_dir_entry(bool restart, std::string& name, const char* folder, const char* extension) {
    name.clear();
    if (restart) {
        g_words.dir_entries.clear();
        g_words.dir_next = 0;
        g_words.dir_open = false;
        std::string pattern = "*.*";
        // "*.txt", ".txt" and "txt" all become the pattern "*.txt"; a null extension or "*.*"
        // lists every file.
        if (extension != nullptr && std::strcmp(extension, "*.*") != 0) {
            const char* e = extension;
            if (e[0] == '*') ++e;
            if (e[0] == '.') ++e;
            pattern = std::string("*.") + e;
        }
        std::vector<platform::FolderEntry> folders, files;
        const std::string path = folder != nullptr ? folder : "";
        // Sub-folders are listed with "*" and come before the files. On failure dir_open stays
        // false, so later calls without restart give empty names.
        if (platform::list_folder(path, "*", platform::kListFolders, folders) != 0 ||
            platform::list_folder(path, pattern, platform::kListFiles, files) != 0) {
            return set_error_msg(kMsgFolderUnreadable, path.c_str());
        }
        for (platform::FolderEntry& f : folders) g_words.dir_entries.push_back(std::move(f));
        for (platform::FolderEntry& f : files) g_words.dir_entries.push_back(std::move(f));
        g_words.dir_open = true;
    }
    if (!g_words.dir_open) return 0;
    // Past the last entry, the listing is freed and closed, and the empty name ends it.
    if (g_words.dir_next >= g_words.dir_entries.size()) {
        g_words.dir_entries.clear();
        g_words.dir_open = false;
        return 0;
    }
    const platform::FolderEntry& e = g_words.dir_entries[g_words.dir_next++];
    name = e.is_folder ? " " + e.name : e.name;
    return 0;
}

// Returns a pointer into text past leading blanks and one quote. `  "a b"  ` gives `a b`, and `""`
// gives an empty text. A closing quote after a backslash is kept.
char* trim_and_unquote(char* text) {
    if (text == nullptr) return text;
    while (*text == ' ') ++text;
    if (*text == '"') ++text;
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    if (n > 0 && text[n - 1] == '"' && (n < 2 || text[n - 2] != '\\')) --n;
    text[n] = '\0';
    return text;
}

namespace {
// Every field returns to its default, dropping built lists, cached texts, the mask and any folder
// listing.
void reset_list_words() {
    g_words = ListWordsState{};
}
const platform::StateReset list_words_state_reset{"runtime/list_words", reset_list_words,
                                                  platform::ResetLayer::runtime};
}  // namespace
