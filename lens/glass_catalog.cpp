#include "lens/glass_catalog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "platform/status.h"
#include "platform/text_file.h"
#include "runtime/folder_lists.h"
#include "runtime/messages.h"

namespace {

// The glass catalogues read at start, the paths they were read from, and the private catalogue's
// path.
struct GlassCatalogsState {
    GlassCatalog catalogs[kGlassCatalogCount];
    std::string private_path;
    std::string catalog_paths[kGlassCatalogCount];
};

GlassCatalogsState g_glass_catalogs;

const char* const kCatalogFiles[kGlassCatalogCount] = {"obsolete.glc", "misc.glc",    "ohara.glc",
                                                       "hoya.glc",     "corning.glc", "schott.glc",
                                                       "shared.glc",   "private.glc"};

// Longest text a number field may have; anything longer is not a number of ours.
constexpr std::size_t kNumberTextLimit = kCatalogNumberText;

// The formula part of a glass line (everything after the catalogue values).
struct FormulaData {
    int dispersion_kind = 0, dispersion_count = 0;
    double dispersion[kCoefficientSlots] = {};
    int dispersion_read = 0;  // coefficients present on the line
    int thermal_kind = 0, thermal_count = 0;
    double thermal[kCoefficientSlots] = {};
    int thermal_read = 0;
    int table_flag = 0, table_count = 0;
    double table_wavelengths[kMaxTablePairs] = {};
    double table_values[kMaxTablePairs] = {};
};

// Reads the blank-separated items of one line. Every read checks the whole item, so a line
// either parses completely or is refused; nothing is taken from half an item.
class LineFields {
public:
    explicit LineFields(const char* text) : p_(text) {}

    bool word(const char*& start, std::size_t& length) {
        while (*p_ != '\0' && blank(*p_)) ++p_;
        if (*p_ == '\0') return false;
        start = p_;
        while (*p_ != '\0' && !blank(*p_)) ++p_;
        length = static_cast<std::size_t>(p_ - start);
        return true;
    }

    bool real(double& value) {
        while (*p_ != '\0' && blank(*p_)) ++p_;
        if (const char* const end = exact_decimal(p_, value); end != nullptr) {
            p_ = end;
            return true;
        }
        const char* start;
        std::size_t length;
        return word(start, length) && convert_real(start, length, value);
    }

    // As real, for a number only checked, not kept: the plain decimal form the catalogues hold
    // is taken as it is scanned, without converting it, which was most of the time a start
    // spends on them. Whatever else a word holds is left to convert_real.
    bool check_real() {
        while (*p_ != '\0' && blank(*p_)) ++p_;
        if (*p_ == '\0') return false;
        const char* const start = p_;
        const char* const end = plain_decimal_end(start);
        if (end != nullptr && static_cast<std::size_t>(end - start) <= kNumberTextLimit) {
            p_ = end;
            return true;
        }
        double ignored;
        return real(ignored);
    }

    bool integer(int& value) {
        // A sign and up to nine digits, the form every count and kind of a catalogue has, is
        // taken as it is scanned; anything else goes the long way.
        while (*p_ != '\0' && blank(*p_)) ++p_;
        const char* p = p_;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        const char* const digits = p;
        int v = 0;
        while (*p >= '0' && *p <= '9' && p - digits < 9) v = v * 10 + (*p++ - '0');
        if (p != digits && (*p == '\0' || blank(*p))) {
            p_ = p;
            value = negative ? -v : v;
            return true;
        }
        return long_integer(value);
    }

private:
    bool long_integer(int& value) {
        const char* start;
        std::size_t length;
        if (!word(start, length) || length > kNumberTextLimit) return false;
        long v = 0;
        if (!library_number(start, length, v)) return false;
        if (v < INT_MIN || v > INT_MAX) return false;
        value = static_cast<int>(v);
        return true;
    }

    // The blanks of the C locale, which the catalogues are written in.
    static bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    // The whole word as a number: from_chars gives the same value as the C library for the
    // plain forms the catalogues hold; anything else it leaves to the C library, so that what
    // a catalogue may hold does not change.
    template <typename Number>
    static bool library_number(const char* start, std::size_t length, Number& value) {
        const char* const last = start + length;
        const std::from_chars_result plain = std::from_chars(start, last, value);
        if (plain.ec == std::errc() && plain.ptr == last) return true;
        char text[kNumberTextLimit + 1];
        std::memcpy(text, start, length);
        text[length] = '\0';
        char* end = nullptr;
        if constexpr (std::is_floating_point_v<Number>) {
            value = std::strtod(text, &end);
        } else {
            value = std::strtol(text, &end, 10);
        }
        return *end == '\0';
    }

    static bool convert_real(const char* start, std::size_t length, double& value) {
        if (length > kNumberTextLimit) return false;
        double v = 0.0;
        if (!library_number(start, length, v) || !std::isfinite(v)) return false;
        value = v;
        return true;
    }

    // A plain decimal of at most 15 digits whose power of ten is within 22 of the digits as a
    // whole number, up to a blank or the end of the line: both are exact doubles, and one
    // multiplication or division of them rounds once, to the value strtod gives. Most numbers
    // of a catalogue are such. The end of the number, or null for any other text, which is
    // left to the library.
    static const char* exact_decimal(const char* p, double& value) {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        bool negative = false;
        if (*p == '+' || *p == '-') negative = *p++ == '-';
        std::int64_t whole = 0;
        int digits = 0;
        int power = 0;
        for (; digit(*p) && digits <= 15; ++p, ++digits) whole = whole * 10 + (*p - '0');
        if (*p == '.') {
            for (++p; digit(*p) && digits <= 15; ++p, ++digits, --power) {
                whole = whole * 10 + (*p - '0');
            }
        }
        if (digits == 0 || digits > 15) return nullptr;
        if (*p == 'e' || *p == 'E') {
            ++p;
            bool exponent_negative = false;
            if (*p == '+' || *p == '-') exponent_negative = *p++ == '-';
            int exponent = 0;
            int exponent_digits = 0;
            for (; digit(*p) && exponent_digits < 3; ++p, ++exponent_digits) {
                exponent = exponent * 10 + (*p - '0');
            }
            if (exponent_digits == 0) return nullptr;
            power += exponent_negative ? -exponent : exponent;
        }
        if ((*p != '\0' && !blank(*p)) || power < -22 || power > 22) return nullptr;
        const double v = static_cast<double>(whole);
        const double magnitude = power < 0 ? v / kPowers[-power] : v * kPowers[power];
        value = negative ? -magnitude : magnitude;
        return p;
    }

    // A sign, digits with at most one point among them (one digit at least), and an exponent
    // of one or two digits, then a blank or the end of the line: a form strtod takes whole,
    // and within the number text's limit a finite one. The end of the word, or null.
    static const char* plain_decimal_end(const char* p) {
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (*p == '+' || *p == '-') ++p;
        const char* const mantissa = p;
        while (digit(*p)) ++p;
        bool digits = p != mantissa;
        if (*p == '.') {
            const char* const fraction = ++p;
            while (digit(*p)) ++p;
            digits = digits || p != fraction;
        }
        if (!digits) return nullptr;
        if (*p == 'e' || *p == 'E') {
            ++p;
            if (*p == '+' || *p == '-') ++p;
            const char* const exponent = p;
            while (digit(*p)) ++p;
            if (p == exponent || p - exponent > 2) return nullptr;
        }
        return *p == '\0' || blank(*p) ? p : nullptr;
    }

    const char* p_;
};

// Parses a glass line: the catalogue values into glass, the formula data into formula. Without
// formula (a load, which keeps only the catalogue values) the formula numbers are checked alike
// but not kept.
bool parse_glass_line(const char* line, CatalogGlass& glass, FormulaData* formula) {
    std::size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
    if (length <= static_cast<std::size_t>(kGlassNameLength)) return false;
    for (int i = 0; i < kGlassNameLength; ++i) {
        if (line[i] == '\n' || line[i] == '\r') return false;
    }
    CatalogGlass g{};
    std::memcpy(g.name, line, kGlassNameLength);
    g.name[kGlassNameLength] = '\0';

    LineFields fields(line + kGlassNameLength);
    double* reals[] = {&g.nd,  &g.vd,           &g.density, &g.dn_dt,
                       &g.tce, &g.transmission, &g.cost,    &g.hardness};
    for (double* r : reals) {
        if (!fields.real(*r)) return false;
    }
    if (!fields.integer(g.chemical_class)) return false;
    const char* word;
    std::size_t word_length;
    if (!fields.word(word, word_length) || word_length > kBubbleClassLength) return false;
    std::memcpy(g.bubble_class, word, word_length);
    g.bubble_class[word_length] = '\0';
    if (!fields.word(word, word_length) || word_length != 1) return false;
    g.availability = word[0];

    FormulaData f;
    if (!fields.integer(f.dispersion_kind) || !fields.integer(f.dispersion_count)) return false;
    if (f.dispersion_kind == kDispersionPowerSeries || f.dispersion_kind == kDispersionSellmeier) {
        f.dispersion_read = 6;
    } else if (f.dispersion_kind == kDispersionConrady) {
        f.dispersion_read = 3;
    }
    auto formula_real = [&fields, formula](double& value) {
        return formula != nullptr ? fields.real(value) : fields.check_real();
    };
    for (int i = 0; i < f.dispersion_read; ++i) {
        if (!formula_real(f.dispersion[i])) return false;
    }
    if (!fields.integer(f.thermal_kind) || !fields.integer(f.thermal_count)) return false;
    if (f.thermal_kind == kThermalAbsolute) {
        f.thermal_read = 6;
    } else if (f.thermal_kind == kThermalDndT) {
        f.thermal_read = 1;
    }
    for (int i = 0; i < f.thermal_read; ++i) {
        if (!formula_real(f.thermal[i])) return false;
    }
    if (!fields.integer(f.table_flag) || !fields.integer(f.table_count)) return false;
    if (f.table_count > kMaxTablePairs) f.table_count = kMaxTablePairs;
    if (f.table_count < 0) f.table_count = 0;
    if (f.table_flag == 1) {
        for (int i = 0; i < f.table_count; ++i) {
            if (!formula_real(f.table_wavelengths[i]) || !formula_real(f.table_values[i])) {
                return false;
            }
        }
    }
    glass = g;
    if (formula != nullptr) *formula = f;
    return true;
}

enum class LineRead { kOk, kEnd, kTooLong };

// One line into buffer; a line that does not fit (its newline included) is refused.
template <std::size_t N>
LineRead read_line(std::FILE* file, char (&buffer)[N]) {
    if (std::fgets(buffer, static_cast<int>(N), file) == nullptr) return LineRead::kEnd;
    if (std::strchr(buffer, '\n') == nullptr && !std::feof(file)) return LineRead::kTooLong;
    return LineRead::kOk;
}

void empty_catalog(GlassCatalog& catalog) {
    if (catalog.file != nullptr) std::fclose(catalog.file);
    catalog.file = nullptr;
    catalog.count = 0;
    catalog.version = 0.0;
    catalog.refused = false;
    catalog.header_count = 0;
    catalog.glass_lines = 0;
}

bool blank_line(const char* line) {
    for (; *line != '\0'; ++line) {
        if (!std::isspace(static_cast<unsigned char>(*line))) return false;
    }
    return true;
}

constexpr int kLoadedBeyondRoom = 1;
constexpr int kLoadedCountDiffers = 2;

// Loads the header and every glass line of an open catalogue file, up to the room: a glass
// added by hand without the header's count, or a count edited too high, loses no glass that is
// there. 0 on success, kLoadedBeyondRoom when the file holds more glasses than the room,
// kLoadedCountDiffers when the header counts other than the glass lines, -1 when the file is
// malformed. Blank lines are no glass lines.
int load_open_catalog(GlassCatalog& catalog, std::FILE* file) {
    char header[kCatalogHeaderBuffer];
    if (read_line(file, header) != LineRead::kOk) return -1;
    LineFields fields(header);
    double version;
    int count;
    if (!fields.real(version) || !fields.integer(count) || count < 0) return -1;
    catalog.version = version;
    char line[kCatalogLineBuffer];
    int lines = 0;
    // Each line's place is counted from the lines read before it rather than asked of the
    // system for every glass: a line taken whole holds no zero byte before its end (one would
    // hide its newline, and the line is refused as too long), so its length is what was read.
    long next_position = std::ftell(file);
    for (;;) {
        const long position = next_position;
        if (position < 0 || position > INT32_MAX) return -1;
        const LineRead read = read_line(file, line);
        if (read == LineRead::kEnd) break;
        if (read != LineRead::kOk) return -1;
        next_position += static_cast<long>(std::strlen(line));
        if (blank_line(line)) continue;
        if (lines < kCatalogRoom) {
            if (!parse_glass_line(line, catalog.glasses[lines], nullptr)) return -1;
            catalog.glasses[lines].file_position = static_cast<std::int32_t>(position);
        }
        ++lines;
    }
    if (std::ferror(file) != 0) return -1;
    catalog.count = std::min(lines, kCatalogRoom);
    catalog.header_count = count;
    catalog.glass_lines = lines;
    if (lines > kCatalogRoom) return kLoadedBeyondRoom;
    return lines == count ? 0 : kLoadedCountDiffers;
}

}  // namespace

GlassCatalog& glass_catalog(int index) {
    return g_glass_catalogs.catalogs[index];
}

const std::string& private_catalog_path() {
    return g_glass_catalogs.private_path;
}

std::string glass_catalog_path(int index, const std::string& root, const std::string& data) {
    const std::string& folder = index == kPrivateCatalog ? data : root;
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + "bin/glc/" + kCatalogFiles[index];
}

int read_catalog_file(int index, const std::string& path) {
    GlassCatalog& catalog = g_glass_catalogs.catalogs[index];
    empty_catalog(catalog);
    // A catalogue is read under the limits of every file read: a link to a device or a pipe in
    // its place would hold the start of the program for ever.
    std::FILE* file = nullptr;
    if (platform::open_file_to_read(path, &file) != 0) return kMsgCatalogUnreadable;
    int loaded = load_open_catalog(catalog, file);
    if (loaded < 0) {
        std::fclose(file);
        catalog.count = 0;
        catalog.refused = true;
        return kMsgCatalogUnreadable;
    }
    catalog.file = file;
    if (index == kPrivateCatalog) {
        // Glasses are looked up by their names in capitals, halving the list, which needs it in
        // the order of the names: a glass the user added by hand anywhere in the private file,
        // in small letters or not, is put in its place (its data is read by its own file
        // position), and the file is written back so.
        for (int k = 0; k < catalog.count; ++k) {
            for (char& c : catalog.glasses[k].name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        std::stable_sort(catalog.glasses, catalog.glasses + catalog.count,
                         [](const CatalogGlass& a, const CatalogGlass& b) {
                             return std::memcmp(a.name, b.name, kGlassNameLength) < 0;
                         });
    }
    // Glasses beyond the room are not in memory, and a count that differs from the glass
    // lines leaves unsaid which of them the user meant to keep: rewriting the file could lose
    // glasses either way.
    if (loaded != 0 && index == kPrivateCatalog) catalog.refused = true;
    if (loaded == kLoadedCountDiffers) return kMsgCatalogCountDiffers;
    return loaded == 0 ? 0 : kMsgCatalogUnreadable;
}

std::vector<GlassLoadReport> read_glass_catalogs(const std::string& root, const std::string& data,
                                                 OldPrivateConverter convert) {
    std::vector<GlassLoadReport> reports;
    auto report = [&](const std::string& path, int message = kMsgCatalogUnreadable, int index = 0) {
        reports.push_back({message, path});
        if (message == kMsgCatalogCountDiffers) {
            const GlassCatalog& catalog = g_glass_catalogs.catalogs[index];
            msg_box(message, path.c_str(), catalog.glass_lines, catalog.header_count);
        } else {
            msg_box(message, path.c_str());
        }
    };
    g_glass_catalogs.private_path = glass_catalog_path(kPrivateCatalog, root, data);
    for (int index = 0; index < kPrivateCatalog; ++index) {
        std::string path = glass_catalog_path(index, root, data);
        g_glass_catalogs.catalog_paths[index] = path;
        if (const int read = read_catalog_file(index, path); read != 0) report(path, read, index);
    }

    g_glass_catalogs.catalog_paths[kPrivateCatalog] = g_glass_catalogs.private_path;
    GlassCatalog& own = g_glass_catalogs.catalogs[kPrivateCatalog];
    empty_catalog(own);
    std::FILE* file = nullptr;
    if (const int status = platform::open_file_to_read(g_glass_catalogs.private_path, &file);
        status != 0) {
        // A user who never stored a glass has no private catalogue: nothing to show for that.
        reports.push_back({kMsgCatalogUnreadable, g_glass_catalogs.private_path});
        if (status != platform::kNotFound) {
            // The file there holds the user's glasses, unread: a store must not replace it.
            own.refused = true;
            msg_box(kMsgPrivateCatalogUnreadable, g_glass_catalogs.private_path.c_str(),
                    read_failure_reason(status).c_str());
        }
        return reports;
    }
    char magic[7] = {};
    std::size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    if (got == 0) {
        // An empty file holds no glass to lose: the catalogue is empty, as if there were none,
        // and the first glass stored writes it.
        reports.push_back({kMsgCatalogUnreadable, g_glass_catalogs.private_path});
        return reports;
    }
    if (got == sizeof magic && std::memcmp(magic, "PRIVATE", sizeof magic) == 0) {
        if (convert == nullptr || convert(g_glass_catalogs.private_path) != 0) {
            // The old file is still there and holds the user's glasses: never write over it.
            own.refused = true;
            report(g_glass_catalogs.private_path);
            return reports;
        }
    }
    const int read = read_catalog_file(kPrivateCatalog, g_glass_catalogs.private_path);
    if (read == kMsgCatalogUnreadable && own.refused && own.count == 0) {
        // Not a catalogue as the program writes one: said as a file that cannot be read, with
        // what follows for the user's glasses in it.
        reports.push_back({read, g_glass_catalogs.private_path});
        msg_box(kMsgPrivateCatalogUnreadable, g_glass_catalogs.private_path.c_str(),
                format_message(kMsgReadReasonNoCatalogue, {}).c_str());
    } else if (read != 0) {
        report(g_glass_catalogs.private_path, read, kPrivateCatalog);
    }
    return reports;
}

const std::string& glass_catalog_file(int index) {
    static const std::string none;
    return index >= 0 && index < kGlassCatalogCount ? g_glass_catalogs.catalog_paths[index] : none;
}

void close_glass_catalogs() {
    for (GlassCatalog& catalog : g_glass_catalogs.catalogs) empty_catalog(catalog);
}

int read_glass_data(std::int32_t position, int catalog, GlassData& glass) {
    if (catalog < 0 || catalog >= kGlassCatalogCount) return kMsgCatalogUnreadable;
    std::FILE* file = g_glass_catalogs.catalogs[catalog].file;
    if (file == nullptr) {
        pad_glass_name("AIR", glass.name);
        glass.dispersion_kind = kDispersionNone;
        glass.dispersion_count = 0;
        glass.thermal_kind = kThermalNone;
        glass.thermal_count = 0;
        glass.table_flag = 0;
        glass.table_count = 0;
        glass.tce = 0.0;
        return 0;
    }
    char line[kCatalogLineBuffer];
    CatalogGlass values;
    FormulaData formula;
    if (position < 0 || std::fseek(file, position, SEEK_SET) != 0 ||
        read_line(file, line) != LineRead::kOk || !parse_glass_line(line, values, &formula)) {
        return kMsgCatalogUnreadable;
    }
    std::memcpy(glass.name, values.name, sizeof glass.name);
    glass.tce = values.tce;
    glass.dispersion_kind = formula.dispersion_kind;
    glass.dispersion_count = formula.dispersion_count;
    for (int i = 0; i < formula.dispersion_read; ++i) glass.dispersion[i] = formula.dispersion[i];
    glass.thermal_kind = formula.thermal_kind;
    glass.thermal_count = formula.thermal_count;
    for (int i = 0; i < formula.thermal_read; ++i) glass.thermal[i] = formula.thermal[i];
    glass.table_flag = formula.table_flag;
    glass.table_count = formula.table_count;
    if (formula.table_flag == 1) {
        for (int i = 0; i < formula.table_count; ++i) {
            glass.table_wavelengths[i] = formula.table_wavelengths[i];
            glass.table_values[i] = formula.table_values[i];
        }
    }
    return 0;
}

std::string shown_glass_name(const char* name) {
    std::string text(name, strnlen(name, kGlassNameLength));
    const std::size_t last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? 0 : last + 1);
    return text;
}

bool glass_name_fits(const std::string& name) {
    const std::size_t end = name.find_last_not_of(' ');
    return end == std::string::npos || end < static_cast<std::size_t>(kGlassNameLength);
}

int refuse_long_glass_name(const std::string& name) {
    if (glass_name_fits(name)) return 0;
    const std::string shown = name.substr(0, name.find_last_not_of(' ') + 1);
    return set_error_msg(kMsgGlassNameTooLong, kGlassNameLength, shown.c_str());
}

void pad_glass_name(const char* text, char (&name)[kGlassNameLength + 1]) {
    int i = 0;
    for (; i < kGlassNameLength && text[i] != '\0'; ++i) name[i] = text[i];
    for (; i < kGlassNameLength; ++i) name[i] = ' ';
    name[kGlassNameLength] = '\0';
}
