// Prints a built table back in the form of its source, through the same layout code the
// program reads with; a damaged table is refused, never read out of bounds.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "runtime/message_table.h"
#include "runtime/state_flags.h"
#include "tools/table_builder/builders.h"
#include "tools/table_builder/source_lines.h"

namespace {

// Kind names for message entries, indexed by the entry kind; dump_messages uses them only for
// kinds 0 to 2, and only in tables on the standard slot base.
const char* const kDumpKindNames[] = {"info", "warning", "error"};

// %.17g prints enough significant digits for the text to read back as the same double.
std::string number_text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Bytes of a checked expression back to text: groups become parentheses.
void expression_text(const std::uint8_t*& p, std::ostringstream& out) {
    // Reads one operand, then any chain of and/or operands, leaving p just past everything it
    // consumed so the caller continues after it; nothing here checks a length, so the bytes must
    // end where the structure says.
    if (*p == kCondNot) {
        out << "not ";
        ++p;
    }
    if (*p == kCondGroup) {
        ++p;
        out << "(";
        expression_text(p, out);
        out << ")";
        // Skips the byte that closes the group.
        ++p;
    } else {
        // Flag bytes hold the flag number plus one, so byte 5 names flag 4; a flag without a name
        // prints as flag_ and its number.
        const char* name = state_flag_name(*p - 1);
        if (name != nullptr) {
            out << name;
        } else {
            out << "flag_" << (*p - 1);
        }
        ++p;
    }
    // Each right operand is read by a recursive call that itself consumes any further and/or, so a
    // chain such as a and b or c prints flat, with no parentheses added.
    while (*p == kCondAnd || *p == kCondOr) {
        out << (*p == kCondAnd ? " and " : " or ");
        ++p;
        expression_text(p, out);
    }
}

// Bounds-checked cursor over a table. A failed take clears ok for good, so every later take
// returns nullptr and every read returns 0; callers can run several reads and test ok once
// afterwards.
struct Reader {
    const Bytes& t;
    std::size_t pos;
    bool ok = true;
    const std::uint8_t* take(std::size_t n) {
        if (!ok || pos + n > t.size()) {
            ok = false;
            return nullptr;
        }
        const std::uint8_t* p = t.data() + pos;
        pos += n;
        return p;
    }
    unsigned be16() {
        const auto* p = take(2);
        return p ? be16_at(p) : 0;
    }
    unsigned le16() {
        const auto* p = take(2);
        return p ? le16_at(p) : 0;
    }
    std::uint32_t le32() {
        const auto* p = take(4);
        return p ? le32_at(p) : 0;
    }
};

// A handle packs a kind and a number. A constant prints its value only when the number indexes the
// constant array; any other combination, including an out-of-range constant, prints the raw handle
// in hex.
std::string handle_text(unsigned h, const double* constants, unsigned constant_count) {
    const unsigned kind = h & kHandleKindMask, n = h & kHandleNumberMask;
    if (kind == kHandleConstant && n < constant_count) return number_text(constants[n]);
    if (kind == kHandleMessagePlus) return "msg:" + std::to_string(n);
    if (kind == kHandleMessageMinus) return "msg:-" + std::to_string(n);
    if (kind == kHandleValue) return "value:" + std::to_string(n);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "raw:0x%04x", h);
    return buffer;
}

// Sections follow the magic in a fixed order: version, command names, command records, parameter
// descriptors, constants, parameter index, parameter names, global names, global values,
// procedures, local flag, value count, work sizes, value pool and conditions. Each is found only
// through the counts before it, so the reads must keep this order.
bool dump_definitions(const Bytes& t, std::string& text) {
    Reader r{t, kAmoMagicSize};
    std::ostringstream out;
    // The version is a length byte and that many bytes; the byte is read through take so a table
    // that ends right after the magic fails instead of being indexed.
    const unsigned vlen = r.take(1) ? t[kAmoMagicSize] : 0;
    const auto* v = r.take(vlen);
    if (!r.ok) return false;
    out << "version " << quote_text(std::string(reinterpret_cast<const char*>(v), vlen)) << "\n";
    const unsigned names_size = r.be16();
    const auto* names = r.take(names_size);
    // check_name_table reports a fault with a nonzero result.
    if (!r.ok || check_name_table(names, names_size, NameTableForm::big_endian_with_values))
        return false;
    const unsigned c = r.le16();
    const auto* records = r.take(c * kCommandRecordSize);
    const unsigned p = r.le16();
    const auto* descs = r.take(p * kParamDescriptorSize);
    const unsigned k = r.le16();
    const auto* consts = r.take(k * 8);
    const unsigned x = r.le16();
    const auto* index = r.take(2 * x);
    const unsigned pn_size = r.le16();
    const auto* pnames = r.take(pn_size);
    const unsigned g_size = r.le16();
    const auto* globals = r.take(g_size);
    const unsigned gv_size = r.le16();
    const auto* gvalues = r.take(gv_size);
    const unsigned q = r.le16();
    // Procedure records are only stepped over; nothing in them is printed.
    r.take(q * kProcedureRecordSize);
    const unsigned local = r.le16();
    const unsigned m = r.le16();
    const std::uint32_t code = r.le32(), data = r.le32();
    const std::uint8_t* pool = nullptr;
    std::uint32_t pool_size = 0;
    const std::uint8_t* offsets = nullptr;
    // The value pool and its per-value offsets are present only when the value count is nonzero;
    // the condition block below likewise only when e is.
    if (m > 0) {
        pool_size = r.le32();
        pool = r.take(pool_size);
        offsets = r.take(4u * m);
    }
    const unsigned e = r.le16();
    const std::uint8_t* cond = nullptr;
    unsigned cond_size = 0;
    if (e > 0) {
        cond_size = r.le16();
        cond = r.take(cond_size);
    }
    // This one ok test covers every take since the command count.
    if (!r.ok || check_condition_block(cond, cond_size, static_cast<int>(e)) != 0) return false;
    // The parameter name block must end in a zero byte, so each name printed below, taken from an
    // offset inside the block, stops inside it.
    if (pn_size > 0 && pnames[pn_size - 1] != 0) return false;
    // The constants are copied out of the byte stream into an aligned array before handle_text
    // reads them as doubles.
    std::vector<double> constants(k);
    if (k > 0) std::memcpy(constants.data(), consts, 8 * k);
    out << "work code=" << code << " data=" << data << "\n";
    out << "local_names " << (local ? "on" : "off") << "\n";
    for (unsigned i = 0; i < e; ++i) {
        const Bytes expr = condition_expression(cond, cond_size, static_cast<int>(i));
        const std::uint8_t* ep = expr.data();
        std::ostringstream ex;
        expression_text(ep, ex);
        out << "condition " << i << " " << ex.str() << "\n";
    }
    const auto entries = name_table_entries(names, NameTableForm::big_endian_with_values);
    // A command is printed under every name mapping to its number, joined with commas; a command
    // no name maps to is left out.
    for (unsigned n = 0; n < c; ++n) {
        CommandRecord rec;
        std::memcpy(&rec, records + n * kCommandRecordSize, sizeof rec);
        std::string list;
        for (const NameEntry& ne : entries) {
            if (ne.value == n) list += (list.empty() ? "" : ",") + ne.name;
        }
        if (list.empty()) continue;
        out << "command " << n << " " << list << " plain=" << rec.plain_slot
            << " interactive=" << rec.interactive_slot
            << " kind=" << (rec.flags & kRecordResultMask);
        if (rec.flags & kRecordHidden) out << " hidden";
        if (rec.flags & kRecordLensData) out << " lens_data";
        if (rec.enable_condition != kNoCondition) out << " if=" << int{rec.enable_condition};
        out << "\n";
        for (unsigned j = 0; j < rec.parameter_count; ++j) {
            // With two or more parameters the field is a start position in the parameter index,
            // whose entries hold descriptor numbers; with one it is the descriptor number itself.
            // E.g. field 3 with count 2 reads index entries 3 and 4.
            unsigned d = rec.parameter_count >= 2
                             ? le16_at(index + 2 * (rec.parameter_field + j)) & kParamIndexMask
                             : static_cast<unsigned>(rec.parameter_field);
            if (d >= p ||
                (rec.parameter_count >= 2 && static_cast<unsigned>(rec.parameter_field) + j >= x)) {
                return false;
            }
            ParamDescriptor pd;
            std::memcpy(&pd, descs + d * kParamDescriptorSize, sizeof pd);
            // A negative or past-the-end name offset marks the table damaged.
            if (pd.name_offset < 0 || static_cast<unsigned>(pd.name_offset) >= pn_size)
                return false;
            static const char* const types[] = {"", "int", "double", "char"};
            // The text flags win over the type bits; type bits of 0 give an empty type word.
            std::string type = (pd.type_flags & kParamPlainText) ? "plain_text"
                               : (pd.type_flags & kParamText)
                                   ? "text"
                                   : types[pd.type_flags & kParamTypeMask];
            out << "  param " << reinterpret_cast<const char*>(pnames + pd.name_offset) << " "
                << type;
            const std::pair<const char*, unsigned> hs[] = {{"default", pd.default_handle},
                                                           {"list", pd.list_handle},
                                                           {"lower", pd.lower_handle},
                                                           {"upper", pd.upper_handle},
                                                           {"prompt", pd.prompt_handle}};
            for (const auto& [key, h] : hs) {
                // A zero handle is an unset field and prints nothing.
                if (h == 0) continue;
                // For the list field a constant-kind handle names a slot and a plus-message handle
                // names a list, instead of a number or a message.
                if (std::strcmp(key, "list") == 0 && (h & kHandleKindMask) == kHandleConstant) {
                    out << " list=slot:" << (h & kHandleNumberMask);
                } else if (std::strcmp(key, "list") == 0 &&
                           (h & kHandleKindMask) == kHandleMessagePlus) {
                    out << " list=list:" << (h & kHandleNumberMask);
                } else {
                    out << " " << key << "=" << handle_text(h, constants.data(), k);
                }
            }
            if (pd.prompt_mode) out << " mode=" << int{pd.prompt_mode};
            if (pd.enable_condition != kNoCondition) out << " if=" << int{pd.enable_condition};
            if (pd.flags) out << " flags=" << int{pd.flags};
            out << "\n";
        }
    }
    if (g_size > 0) {
        if (check_name_table(globals, g_size, NameTableForm::little_endian)) return false;
        const auto gl = name_table_entries(globals, NameTableForm::little_endian);
        // Each global name needs exactly one four-byte value, printed as signed.
        if (gv_size != 4 * gl.size()) return false;
        for (std::size_t i = 0; i < gl.size(); ++i) {
            out << "global " << gl[i].name << " "
                << static_cast<std::int32_t>(le32_at(gvalues + 4 * i)) << "\n";
        }
    }
    for (unsigned i = 0; i < m; ++i) {
        const std::uint32_t off = le32_at(offsets + 4 * i);
        if (off + 8 > pool_size && !(off + 4 < pool_size)) return false;
        // A value starting with the four bytes t, x, t, zero is text running to the next zero
        // byte; any other value is an eight-byte double.
        if (off + 4 <= pool_size && std::memcmp(pool + off, "txt", 4) == 0) {
            // The search stops at the pool end, so a text without a terminator is refused.
            const void* nul = std::memchr(pool + off + 4, 0, pool_size - off - 4);
            if (nul == nullptr) return false;
            out << "value " << i << " text "
                << quote_text(reinterpret_cast<const char*>(pool + off + 4)) << "\n";
        } else {
            if (off + 8 > pool_size) return false;
            double d;
            std::memcpy(&d, pool + off, 8);
            out << "value " << i << " number " << number_text(d) << "\n";
        }
    }
    text = out.str();
    return true;
}

bool dump_messages(const Bytes& t, const std::string& file_name, std::string& text) {
    std::vector<MessageEntry> entries;
    if (parse_message_table(t, entries) != 0) return false;
    // Tables whose file name contains msmsgs number their slots from 100, all others from
    // kMessageSlotBase; the printed slot is the entry index minus this base, so entry 105 prints
    // as 5 in the first case.
    const int offset = file_name.find("msmsgs") != std::string::npos ? 100 : kMessageSlotBase;
    std::ostringstream out;
    out << "slots " << offset << "\n";
    // Slots without their own text share the empty text at the start of the pool.
    const std::uint32_t shared = message_pool_start(static_cast<int>(entries.size()) - 1);
    for (std::size_t slot = 0; slot < entries.size(); ++slot) {
        const MessageEntry& e = entries[slot];
        // Only kind-0 one-byte slots at that shared offset are left out; a one-byte zero text
        // stored elsewhere prints as an empty text.
        if (e.kind == 0 && e.length == 1 && e.offset == shared) continue;
        std::string s(reinterpret_cast<const char*>(t.data() + e.offset), e.length);
        if (e.length == 1 && s[0] == '\0') s.clear();
        out << static_cast<long>(slot) - offset << " ";
        // Other bases, and kinds past the name array, print the kind as a number.
        if (offset == kMessageSlotBase && e.kind < 3) {
            out << kDumpKindNames[e.kind];
        } else {
            out << int{e.kind};
        }
        out << " " << quote_text(s) << "\n";
    }
    text = out.str();
    return true;
}

bool dump_lists(const Bytes& t, std::string& text) {
    Reader r{t, kAmoMagicSize};
    std::ostringstream out;
    // On a table too short for this read it gives 0, and the ok test below refuses the table.
    out << "menu_text_size " << r.be16() << "\n";
    const unsigned ns = r.be16();
    const auto* names = r.take(ns);
    if (!r.ok || check_name_table(names, ns, NameTableForm::big_endian_with_values)) return false;
    const unsigned n = r.be16();
    const auto entries = name_table_entries(names, NameTableForm::big_endian_with_values);
    // Each list has one directory entry: a 16-bit word holding the length and the keyed bit, then
    // a 24-bit offset of its block from the table start.
    for (unsigned i = 0; i < n; ++i) {
        const auto* d = r.take(kListDirectoryEntrySize);
        if (!r.ok) return false;
        const unsigned word = be16_at(d), len = word & kListLengthMask, off = be24_at(d + 2);
        // An empty entry still uses up its list number, so later lists keep theirs.
        if (len == 0) continue;
        // A block must be shorter than the list cache, lie inside the table and pass
        // check_list_block before its pairs are read.
        if (len >= kListCacheSize || off + len > t.size() || check_list_block(t.data() + off, len))
            return false;
        std::string name;
        // When several names map to one list, the last of them in the name table is printed.
        for (const NameEntry& e : entries) {
            if (e.value == i) name = e.name;
        }
        out << "list " << i << " " << name << ((word & kListKeyedBit) ? " keyed" : "") << "\n";
        for (const ListPair& p : list_block_pairs(t.data() + off)) {
            out << "  item " << quote_text(p.first) << " " << quote_text(p.second) << "\n";
        }
        out << "end\n";
    }
    text = out.str();
    return true;
}

bool dump_help(const Bytes& t, std::string& text) {
    std::ostringstream out;
    // The offsets end where the first block begins.
    std::size_t end = t.size();
    // The table opens with 3-byte offsets, entry n for help item n, zero meaning no item; each
    // nonzero offset can only lower end. E.g. if the lowest offset is 20, entries are read while
    // pos + 3 <= 20.
    for (std::size_t pos = kAmoMagicSize, n = 0; pos + 3 <= end; pos += 3, ++n) {
        const unsigned off = be24_at(t.data() + pos);
        if (off == 0) continue;
        // An offset pointing back into the entries already read is refused.
        if (off < pos + 3) return false;
        if (off < end) end = off;
        if (off + 2 > t.size()) return false;
        // A block is a 16-bit length and that many bytes; its first byte prints as the flags.
        const unsigned len = be16_at(t.data() + off);
        if (off + 2 + len > t.size() || check_help_block(t.data() + off + 2, len)) return false;
        out << "help " << n << " flags=" << int{t[off + 2]} << "\n";
        for (const HelpText& h : help_block_texts(t.data() + off + 2)) {
            out << "  text " << int{h.key1} << " " << int{h.key2} << " " << quote_text(h.text)
                << "\n";
        }
        out << "end\n";
    }
    text = out.str();
    return true;
}

bool dump_font(const Bytes& t, std::string& text) {
    Reader r{t, kAmoMagicSize};
    // Two sets follow the magic, each a 16-bit length and its bytes; only the first is examined,
    // the second is only bounds-checked and counted.
    const unsigned len1 = r.be16();
    const auto* set1 = r.take(len1);
    const unsigned len2 = r.be16();
    r.take(len2);
    if (!r.ok) return false;
    std::ostringstream out;
    int glyph = 0, bytes = 0;
    // Each zero byte ends a glyph and the nonzero bytes before it are its points. E.g. 5 6 0 0 7 0
    // gives glyph 0 with 2 points, glyph 1 empty and unprinted, glyph 2 with 1 point, glyphs=3;
    // bytes after the last zero form no glyph.
    for (unsigned i = 0; i < len1; ++i) {
        if (set1[i] != 0) {
            ++bytes;
            continue;
        }
        if (bytes > 0) out << "glyph " << glyph << " points=" << bytes << "\n";
        ++glyph;
        bytes = 0;
    }
    out << "set1 bytes=" << len1 << " glyphs=" << glyph << "\nset2 bytes=" << len2 << "\n";
    text = out.str();
    return true;
}

bool has_magic(const Bytes& t, const char* magic) {
    // The length test comes first so the compare never runs past a short table.
    return t.size() >= kAmoMagicSize && std::memcmp(t.data(), magic, kAmoMagicSize) == 0;
}

}  // namespace

// Picks the reader by the magic at the table start; code tables print only their size past the
// magic. text is written only when a reader succeeds, and error then tells an unknown magic from a
// damaged content.
bool dump_table(const Bytes& t, const std::string& file_name, std::string& text,
                std::string& error) {
    bool ok = false;
    if (has_magic(t, kDefinitionsMagic)) {
        ok = dump_definitions(t, text);
    } else if (has_magic(t, kMessageMagic)) {
        ok = dump_messages(t, file_name, text);
    } else if (has_magic(t, kListsMagic)) {
        ok = dump_lists(t, text);
    } else if (has_magic(t, kHelpMagic)) {
        ok = dump_help(t, text);
    } else if (has_magic(t, kCodeMagic)) {
        text = "code bytes=" + std::to_string(t.size() - kAmoMagicSize) + "\n";
        ok = true;
    } else if (has_magic(t, kFontMagic)) {
        ok = dump_font(t, text);
    } else {
        error = file_name + ": not a table (unknown magic)";
        return false;
    }
    if (!ok) error = file_name + ": the table is damaged";
    return ok;
}
