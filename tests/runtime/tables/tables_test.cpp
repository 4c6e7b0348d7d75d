/*
 * Tests the compiled table files of the program: the 4-byte message-table entries, opening table
 * files, loading the definitions table, state flags and enable conditions, the message ring, the
 * list cache, the stroke font, and the table builder run as a child process. Most tests build
 * tables into a TempTree, either with the builder or in memory, then call read_root_folders and
 * only after that load or open them. Loaded tables, the message table, the stroke font and the
 * last table error are process-wide, so the Tables fixture clears them before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/stroke_font.h"
#include "platform/state_reset.h"
#include "runtime/definitions.h"
#include "runtime/message_table.h"
#include "runtime/state_flags.h"
#include "runtime/table_files.h"
#include "runtime/table_format.h"
#include "runtime/table_lists.h"
#include "runtime/table_messages.h"
#include "tables/table_names.h"
#include "tests/support/built_tables.h"
#include "tests/support/session_options.h"
#include "tests/support/temp_tree.h"

namespace fs = std::filesystem;
using tavo_test::TempTree;

namespace {

// Source tables the builder compiles and the dump is compared against; the folder comes from the
// build-time TAVO_FIXTURES_DIR macro.
const fs::path kFixtures = fs::path(TAVO_FIXTURES_DIR) / "tables";

// Runs the builder; returns its exit code and what it printed.
int run_builder(const std::string& args, std::string& output) {
    // Sanitizer options go first so they apply to the child, and "2>&1" merges its error messages
    // into the captured output, which BuilderNamesTheFailingSourceLine searches.
    const std::string command = tavo_test::session_sanitizer_options() +
                                tavo_test::table_builder_path().string() + " " + args + " 2>&1";
    // A failed popen gives -1, the same as a child that did not exit normally, so callers see a
    // non-zero code either way.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    output.clear();
    // fread returns 0 at end of output or on error; either ends the loop, and whatever was read
    // before that is kept.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // pclose gives a wait status; only a normal exit yields the builder's own code, and death by a
    // signal becomes -1.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds the fixture tables (and the font) into the public tree of a temporary installation.
void build_fixture_tables(const TempTree& tree) {
    // An ASSERT in a void helper records the failure and returns from the helper only, so the
    // calling test goes on and fails later on the missing tables.
    std::string output;
    ASSERT_EQ(
        run_builder("--sources " + kFixtures.string() + " --out " +
                        (tree.root() / "bin/amo").string() + " --font /usr/share/hershey-fonts",
                    output),
        0)
        << output;
}

// Creating the parent folders lets a test place a file in a fresh tree, and truncating means a
// shorter patched table fully replaces a longer one, which the truncation cases need.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Reads through the string reader and copies the characters into bytes, so the table can be
// patched by index.
Bytes read_bytes(const fs::path& path) {
    const std::string s = tavo_test::read_file(path);
    return Bytes(s.begin(), s.end());
}

// Source text without comments, blank lines and trailing blanks, as the dump prints it.
std::string normalised_source(const std::vector<fs::path>& files) {
    // A line whose first character is '#' is dropped entirely; otherwise everything from " #"
    // onward is cut, so a '#' with no space before it stays. For example "command 1 a   # x"
    // becomes "command 1 a". Lines left empty after trimming spaces are dropped.
    std::string out;
    for (const fs::path& f : files) {
        std::istringstream in(tavo_test::read_file(f));
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t hash = line.find(" #");
            if (!line.empty() && line[0] == '#') continue;
            if (hash != std::string::npos) line.erase(hash);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) out += line + "\n";
        }
    }
    return out;
}

// Fixture for every table test: it clears the process-wide table state so one test's loaded tables
// or last error cannot leak into the next.
class Tables : public ::testing::Test {
protected:
    // The first-load companion makes load_definitions also load the stroke font, which is why
    // MissingStrokeFontFailsTheFirstLoad sees -7 when only the font file is gone.
    void SetUp() override {
        platform::reset_all_state();
        free_definitions();
        close_message_table();
        clear_last_table_error();
        set_tables_stale(0);
        // The program loads the stroke font with the first definitions.
        set_first_load_companion(load_stroke_font);
    }
    // The stroke font is freed here as well, because the companion loads it but free_definitions
    // is not shown to release it.
    void TearDown() override {
        free_definitions();
        close_message_table();
        free_stroke_font();
        platform::reset_all_state();
    }
};

// --- message-table format ---------------------------------------------------------------

TEST_F(Tables, MessageEntriesPackEighteenBitOffsets) {
    // Byte layout the cases pin down: bytes 0 and 1 hold the low 16 bits of the offset high byte
    // first, byte 2 the length, byte 3 the kind shifted left by two with the offset's top two bits
    // below it. For 0x1234A, kind 2: 0x23, 0x4A, then (2 << 2) | 1, since 0x1234A >> 16 is 1.
    struct Case {
        std::uint32_t offset;
        std::uint8_t length, kind;
        std::uint8_t bytes[4];
    };
    const Case cases[] = {
        {0x00000, 1, 0, {0x00, 0x00, 1, 0x00}},
        {0x3FFFF, 247, 63, {0xFF, 0xFF, 247, 0xFF}},
        {0x1234A, 10, 2, {0x23, 0x4A, 10, (2 << 2) | 1}},
    };
    for (const Case& c : cases) {
        std::uint8_t out[4];
        ASSERT_EQ(encode_message_entry({c.offset, c.length, c.kind}, out), 0);
        EXPECT_EQ(0, std::memcmp(out, c.bytes, 4)) << c.offset;
        const MessageEntry back = decode_message_entry(c.bytes);
        EXPECT_EQ(back.offset, c.offset);
        EXPECT_EQ(back.length, c.length);
        EXPECT_EQ(back.kind, c.kind);
    }
    // 1 << 18 is one past the largest 18-bit offset 0x3FFFF, so it is refused, and the filled
    // output proves a refusal writes no byte.
    std::uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(encode_message_entry({1u << 18, 1, 0}, out), kMessageOffsetTooLarge);
    EXPECT_EQ(out[0], 9);  // nothing written
}

TEST_F(Tables, WriterRefusesATableThatWouldWrap) {
    // 1100 texts of 240 bytes put the last ones beyond 2^18.
    std::vector<MessageText> texts;
    // Slots run 1 to 1100, so the index holds 1101 entries, slot 0 included.
    for (int i = 0; i < 1100; ++i) texts.push_back({i + 1, 0, std::string(240, 'x')});
    Bytes out;
    EXPECT_EQ(build_message_table(texts, out), kMessageOffsetTooLarge);
    // A refused build leaves the output empty rather than holding a partial table.
    EXPECT_TRUE(out.empty());
    // Cutting to 1000 texts keeps 1000 × 240 = 240000 text bytes plus the index below 2^18 =
    // 262144.
    texts.resize(1000);  // 240000 bytes + index fit
    EXPECT_EQ(build_message_table(texts, out), 0);
}

// Entries start at byte 10 and each slot from 0 to N takes 4 bytes, so the pool starts at 10 + 4(N
// + 1): 18 for table a (N = 1) and 26 for table b (N = 3).
TEST_F(Tables, OffsetsAreAbsoluteAndEmptyTextIsOneZeroByte) {
    Bytes a, b;
    ASSERT_EQ(build_message_table({{1, 0, ""}}, a), 0);
    ASSERT_EQ(build_message_table({{3, 0, ""}}, b), 0);
    // Same pool position, different stored offset: 14 + 4N. The pool opens with the empty
    // text that slots without a text share, so the slot's own text is at pool position 1.
    EXPECT_EQ(decode_message_entry(&a[10 + 4]).offset, 19u);
    EXPECT_EQ(decode_message_entry(&b[10 + 12]).offset, 27u);
    EXPECT_EQ(decode_message_entry(&a[10 + 4]).length, 1);
    // The empty text is stored as one zero byte, so table a is 18 bytes of header and index plus 2
    // pool bytes.
    EXPECT_EQ(a[19], 0);
    EXPECT_EQ(a.size(), 20u);
    // Slot 0 has no text of its own: it reads the shared empty text at pool position 0.
    EXPECT_EQ(decode_message_entry(&a[10]).offset, 18u);
    // Slot 2 of table b also has no text, so it shares the empty text at pool position 0, absolute
    // offset 26.
    EXPECT_EQ(decode_message_entry(&b[10 + 8]).offset, 26u);
}

// Loading turns absolute offsets into pool positions and keeps only the bytes that some entry
// reaches.
TEST_F(Tables, ALoadedTableKeepsPoolPositionsAndThePoolItsEntriesReach) {
    Bytes table;
    ASSERT_EQ(build_message_table({{2, 1, "two"}, {5, 2, "five!"}}, table), 0);
    // Bytes after the last text belong to no entry: they are not part of the pool.
    Bytes padded = table;
    // Three bytes after the last text; the expected pool below shows they are not kept.
    padded.insert(padded.end(), {'x', 'y', 'z'});
    std::vector<MessageEntry> entries;
    std::vector<std::uint8_t> pool;
    ASSERT_EQ(load_message_table_pool(padded, entries, pool), kMessageFormatOk);
    // Slots 0 to 5 give six entries, the ones without a text pointing at the shared empty text.
    ASSERT_EQ(entries.size(), 6u);
    // Pool: the shared empty text, "two", "five!".
    EXPECT_EQ(pool, (std::vector<std::uint8_t>{0, 't', 'w', 'o', 'f', 'i', 'v', 'e', '!'}));
    // Only the empty text has a zero byte in the pool; "two" and "five!" are stored bare, and
    // their lengths mark where they end.
    EXPECT_EQ(entries[0].offset, 0u);
    EXPECT_EQ(entries[2].offset, 1u);
    EXPECT_EQ(entries[2].kind, 1);
    EXPECT_EQ(entries[5].offset, 4u);
    EXPECT_EQ(entries[5].length, 5);
    // Written back, the table is the one built.
    Bytes again;
    // Writing the loaded entries and pool back must reproduce the built bytes exactly, padding
    // excluded.
    ASSERT_EQ(write_message_table_bytes(entries, pool, again), kMessageFormatOk);
    EXPECT_EQ(again, table);

    Bytes wrong = table;
    // Changing one byte inside the leading magic makes the load report the wrong magic.
    wrong[6] = '2';
    EXPECT_EQ(load_message_table_pool(wrong, entries, pool), kMessageWrongMagic);
    // Two bytes short of the last text, the table is reported as short.
    const Bytes cut(table.begin(), table.end() - 2);
    EXPECT_EQ(load_message_table_pool(cut, entries, pool), kMessageShort);
    // Failures leave what the caller holds alone.
    EXPECT_EQ(entries.size(), 6u);
}

// --- opening tables -----------------------------------------------------------------------

TEST_F(Tables, OpeningFailuresNameThePath) {
    // The tree is made before read_root_folders, so the folders read are the tree's; the files
    // carry a "tv" prefix that the names passed to open_amo_file leave out.
    TempTree tree;
    ASSERT_EQ(read_root_folders(), 0);
    write_bytes(tree.root() / "bin/amo/tvshort.amo", {'a', 'm', 'a'});
    write_bytes(tree.root() / "bin/amo/tvwrong.amo", {'a', 'm', 'x', 'x', '_', '0', '1', 0, 1});
    write_bytes(tree.root() / "bin/amo/tvright.amo", {'a', 'm', 'c', 'l', '_', '0', '1', 0});
    struct Case {
        const char* name;
        int expected;
    };
    // Expected codes: -7 for a file that is not there, -8 for three bytes that are too short, -6
    // for a wrong magic, 0 for a good file.
    const Case cases[] = {
        {"missing.amo", -7}, {"short.amo", -8}, {"wrong.amo", -6}, {"right.amo", 0}};
    for (const Case& c : cases) {
        clear_last_table_error();
        EXPECT_EQ(open_amo_file(true, c.name, kCodeMagic), c.expected) << c.name;
        EXPECT_EQ(last_table_error().code, c.expected) << c.name;
        if (c.expected != 0) {
            // On failure the recorded error argument is the full path amo_path builds, so a
            // message can name the file.
            EXPECT_EQ(last_table_error().argument, amo_path(true, c.name));
        }
        // Closed after every case so the next open starts with no file held.
        close_amo_file(0);
    }
}

TEST_F(Tables, WithoutTheRootFolderVariableTheFoldersAreNotRead) {
    // The value is copied before unsetenv, because the pointer getenv returned may no longer be
    // valid afterwards.
    const char* root = std::getenv("TVROOT");
    const std::string saved = root ? root : "";
    unsetenv("TVROOT");
    EXPECT_EQ(read_root_folders(), kMsgNoEnvironment);
    // Restored only if it was set before; a variable absent at the start stays absent.
    if (root) setenv("TVROOT", saved.c_str(), 1);
}

// --- definitions --------------------------------------------------------------------------

TEST_F(Tables, DefinitionsLoadAndNameSearches) {
    // The builder writes into root/bin/amo, where read_root_folders then finds the tables.
    TempTree tree;
    build_fixture_tables(tree);
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(load_definitions(0), 0) << last_table_error().argument;
    const Definitions& d = definitions();
    EXPECT_STREQ(d.version, "5.40");
    // Name lookup is exact and case-sensitive: "QUIT", the longer "quits" and the empty name all
    // give -1.
    EXPECT_EQ(find_name(d.names, "quit"), 3);
    EXPECT_EQ(find_name(d.names, "rd_l"), 7);
    EXPECT_EQ(find_name(d.names, "QUIT"), -1);
    EXPECT_EQ(find_name(d.names, "quits"), -1);
    EXPECT_EQ(find_name(d.names, ""), -1);
    EXPECT_EQ(d.commands[7].plain_slot, 12);
    EXPECT_EQ(d.commands[7].interactive_slot, 40);
    EXPECT_EQ(d.commands[7].parameter_count, 2);
    EXPECT_EQ(d.commands[9].flags, 0x41);
    EXPECT_EQ(d.value_count, 2);
    double v;
    // Values are raw bytes: memcpy reads the 8-byte double without assuming the bytes are aligned
    // for a double.
    std::memcpy(&v, d.values[0], 8);
    EXPECT_EQ(v, 100.0);
    // The text value starts 4 bytes into its entry.
    EXPECT_STREQ(reinterpret_cast<const char*>(d.values[1] + 4), "a text value");
    // Globals.
    std::strcpy(global_lookup_buffer(), "pi_word");
    const char* matched = nullptr;
    std::uint8_t* entry = find_global_name(&matched, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(matched, "pi_word");
    // The matched entry's value is read as a little-endian 32-bit number.
    EXPECT_EQ(le32_at(entry), 7u);
    std::strcpy(global_lookup_buffer(), "nope");
    EXPECT_EQ(find_global_name(&matched, false), nullptr);
}

// A one-entry table is the edge case for the search: names sorting before ("a", "ope") and after
// ("opens", "z") it, and a case variant, must all miss.
TEST_F(Tables, FindNameOnAOneEntryTable) {
    Bytes table;
    ASSERT_EQ(build_name_table({{"open", 42}}, NameTableForm::big_endian_with_values, table), 0);
    EXPECT_EQ(find_name(table.data(), "open"), 42);
    for (const char* other : {"OPEN", "ope", "opens", "a", "z"}) {
        EXPECT_EQ(find_name(table.data(), other), -1) << other;
    }
    // A null table gives -1 rather than a match.
    EXPECT_EQ(find_name(nullptr, "open"), -1);
}

// The table order of the aliases matters, so the chosen names come from the first two aliases
// only.
TEST_F(Tables, SymbolNameChoosesAmongTheFirstTwoAliases) {
    TempTree tree;
    build_fixture_tables(tree);
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(load_definitions(0), 0);
    // Symbol 7 has rad_l, radius_l, rd_l in table order: only the first two decide.
    struct Case {
        const char* (*fn)(int);
        int symbol;
        const char* expected;
    };
    const Case cases[] = {
        {symbol_name, 7, "radius"},    {symbol_full_name, 7, "radius_l"},
        {symbol_short_name, 7, "rad"}, {symbol_name, 3, "quit"},
        {symbol_short_name, 3, "q"},   {symbol_name, 9, "thickness"},
        {symbol_short_name, 9, "th"},  {symbol_name, 5, "?"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.fn(c.symbol), c.expected) << c.expected;
}

// A fresh tree per version, so each patched table starts from an unpatched build.
TEST_F(Tables, VersionOtherThan540IsRefused) {
    for (const char* version : {"5.41", "5.4", "5.400"}) {
        TempTree tree;
        build_fixture_tables(tree);
        Bytes t = read_bytes(tree.root() / "bin/amo/tvrtdefs.amo");
        // Keeps the first 8 bytes, then writes a new length byte and version text, then copies
        // everything after the original one length byte and four version bytes; the lengths of
        // "5.4" and "5.400" shift the rest of the table, yet only the version may cause the
        // refusal.
        Bytes patched(t.begin(), t.begin() + 8);
        patched.push_back(static_cast<std::uint8_t>(std::strlen(version)));
        patched.insert(patched.end(), version, version + std::strlen(version));
        patched.insert(patched.end(), t.begin() + 8 + 1 + 4, t.end());
        write_bytes(tree.root() / "bin/amo/tvrtdefs.amo", patched);
        ASSERT_EQ(read_root_folders(), 0);
        clear_last_table_error();
        EXPECT_EQ(load_definitions(0), -1) << version;
        // -6 is the same code as a wrong magic.
        EXPECT_EQ(last_table_error().code, -6) << version;
        // Freed after each case so the next case's load is a first load again.
        free_definitions();
    }
}

TEST_F(Tables, MissingStrokeFontFailsTheFirstLoad) {
    TempTree tree;
    build_fixture_tables(tree);
    fs::remove(tree.root() / "bin/amo/tvgsfont.amo");
    ASSERT_EQ(read_root_folders(), 0);
    // Only the font was removed, so the -7 here comes from the companion load set up in SetUp.
    EXPECT_EQ(load_definitions(0), -1);
    EXPECT_EQ(last_table_error().code, -7);
}

TEST_F(Tables, ReloadWithUnchangedWorkSizesKeepsTheWorkAreas) {
    TempTree tree;
    build_fixture_tables(tree);
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(load_definitions(0), 0);
    // The area pointer and a marker in each work area are kept to show that a reload with the same
    // sizes neither reallocates nor clears them.
    std::uint8_t* area = data_area();
    std::memcpy(area, "kept", 5);
    std::memcpy(code_work_area(), "code", 5);
    ASSERT_EQ(reload_definitions(), 0);
    EXPECT_EQ(data_area(), area);
    EXPECT_STREQ(reinterpret_cast<const char*>(data_area()), "kept");
    EXPECT_STREQ(reinterpret_cast<const char*>(code_work_area()), "code");
    // The reloaded names still search as before.
    EXPECT_EQ(find_name(definitions().names, "quit"), 3);
}

// Damaged definitions tables: each fails to load cleanly with -8, never reads out of bounds.
TEST_F(Tables, CorruptedDefinitionsFailCleanly) {
    TempTree good_tree;
    build_fixture_tables(good_tree);
    // Each case patches a copy of this good table, so only the patched bytes differ.
    const Bytes good = read_bytes(good_tree.root() / "bin/amo/tvrtdefs.amo");
    // Byte 13 follows the 8-byte magic, the version's length byte and its 4 bytes of "5.40".
    const std::size_t names_at = 8 + 1 + 4;  // BE16 size of the symbol name table
    const std::size_t names_size = (good[names_at] << 8) | good[names_at + 1];
    // After the 2-byte table size and the 2-byte name count comes the offset of the first name.
    const std::size_t first_offset = names_at + 2 + 2;  // offset of the first name
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        std::size_t truncate;  // 0: keep the length
    };
    // The command section starts right after the name table, whose size is the big-endian value
    // read above.
    const std::size_t commands_at = names_at + 2 + names_size;
    const Case cases[] = {
        {"name offset beyond the table", first_offset, {0xFF, 0xF0}, 0},
        {"name count beyond the table", names_at + 2, {0x7F, 0xFF}, 0},
        {"command count beyond the file", commands_at, {0xFF, 0x7F}, 0},
        {"truncated in the records", 0, {}, commands_at + 20},
        {"truncated in the conditions", 0, {}, good.size() - 3},
        {"unterminated condition", good.size() - 1, {'y'}, 0},
        {"condition flag out of range", good.size() - 2, {200}, 0},
    };
    for (const Case& c : cases) {
        Bytes t = good;
        // Patches are applied before any truncation; the truncating cases patch nothing.
        for (std::size_t i = 0; i < c.bytes.size(); ++i) t[c.at + i] = c.bytes[i];
        if (c.truncate) t.resize(c.truncate);
        // The other tables come from a full build so that only the damaged definitions table can
        // fail the load.
        TempTree tree;
        build_fixture_tables(tree);
        write_bytes(tree.root() / "bin/amo/tvrtdefs.amo", t);
        ASSERT_EQ(read_root_folders(), 0);
        clear_last_table_error();
        EXPECT_EQ(load_definitions(0), -1) << c.what;
        // Every kind of damage gives -8, not -6 or -7.
        EXPECT_EQ(last_table_error().code, -8) << c.what;
        free_definitions();
    }
}

// --- state flags and conditions -------------------------------------------------------------

TEST_F(Tables, ConditionExpressions) {
    // check_enable_condition gives 0 when a condition holds and -1 when it does not; in the first
    // case condition 0 is false (-1) while condition 1, not (false or false), holds (0).
    TempTree tree;
    build_fixture_tables(tree);
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(load_definitions(0), 0);
    // Condition 0: (lens_exists and lens_file_named) or edit_window_shown.
    // Condition 1: not (lens_exists or lens_file_named).
    struct Case {
        bool a, b, c;
        int cond0, cond1;
    };
    const Case cases[] = {
        {false, false, false, -1, 0}, {true, false, false, -1, -1}, {false, true, false, -1, -1},
        {true, true, false, 0, -1},   {false, false, true, 0, 0},   {true, false, true, 0, -1},
    };
    for (const Case& c : cases) {
        reset_state_flags();
        if (c.a) set_state_flag(kFlagLensExists);
        if (c.b) set_state_flag(kFlagLensFileNamed);
        if (c.c) set_state_flag(kFlagEditWindowShown);
        // Conditions are evaluated here after the flags are set, and check_enable_condition reads
        // the result.
        update_flag_expressions();
        EXPECT_EQ(check_enable_condition(0), c.cond0) << c.a << c.b << c.c;
        EXPECT_EQ(check_enable_condition(1), c.cond1) << c.a << c.b << c.c;
    }
    // Condition numbers with no condition, 255 and 300, read as holding.
    EXPECT_EQ(check_enable_condition(255), 0);
    EXPECT_EQ(check_enable_condition(300), 0);
}

// The enable conditions are worked out again only when a flag actually changes.
TEST_F(Tables, SettingASetFlagReevaluatesNothing) {
    TempTree tree;
    build_fixture_tables(tree);
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(load_definitions(0), 0);
    // Setting a clear flag returns 0, marks the menus for update, and makes condition 0 hold
    // without a separate update call.
    EXPECT_EQ(set_state_flag(kFlagEditWindowShown), 0);
    EXPECT_EQ(menus_need_update(), 1);
    EXPECT_EQ(check_enable_condition(0), 0);
    // menus_need_update returns a reference, so assigning 0 clears the mark for the next check.
    menus_need_update() = 0;
    // Setting a flag that is already set returns non-zero and leaves the mark at 0.
    EXPECT_NE(set_state_flag(kFlagEditWindowShown), 0);
    EXPECT_EQ(menus_need_update(), 0);
    clear_state_flag(kFlagLensFileNamed);  // already clear
    EXPECT_EQ(menus_need_update(), 0);
    // Clearing a set flag marks the menus again, and condition 0 no longer holds.
    clear_state_flag(kFlagEditWindowShown);
    EXPECT_EQ(menus_need_update(), 1);
    EXPECT_EQ(check_enable_condition(0), -1);
}

// Each registered number must lie in 0 to kStateFlagLimit − 1, and looking up its name must give
// that number back, which fails if two entries with different numbers share a name.
TEST_F(Tables, FlagRegistryHasUniqueNumbersAndNames) {
    for (const StateFlagInfo& a : kStateFlagRegistry) {
        EXPECT_GE(a.number, 0);
        EXPECT_LT(a.number, kStateFlagLimit);
        EXPECT_EQ(state_flag_by_name(a.name), a.number) << a.name;
    }
    // These two names are pinned to fixed numbers.
    EXPECT_EQ(state_flag_by_name("lens_entry_in_progress"), 16);
    EXPECT_EQ(state_flag_by_name("single_command_update"), 17);
}

// --- messages -----------------------------------------------------------------------------

TEST_F(Tables, MessageRingRestartsWhenATextWouldNotFit) {
    TempTree tree;
    std::vector<MessageText> texts;
    // A message number n lives in slot 4000 + n: i = 1 gives slot 3999, which is message -1 with
    // 'b' text, and i = 3 is message -3 with 'd' text.
    for (int i = 1; i <= 3; ++i) texts.push_back({4000 - i, 2, std::string(250, 'a' + i)});
    Bytes table;
    ASSERT_EQ(build_message_table(texts, table), 0);
    write_bytes(tree.root() / "bin/amo/tvrtmsgs.amo", table);
    ASSERT_EQ(read_root_folders(), 0);
    // Whatever texts were read before, opening the table starts the ring at its beginning.
    ASSERT_EQ(open_message_table(), 0);
    // A text is read before the second open, so the test shows that opening resets the ring
    // position.
    msg_text(-1);
    ASSERT_EQ(open_message_table(), 0);
    int kind = -1;
    const char* first = msg_text_kind(-1, &kind);
    EXPECT_EQ(kind, 2);
    const char* second = msg_text(-2);
    const char* third = msg_text(-3);
    // Texts of 250 characters and their terminators in a ring of 744: the second follows the
    // first at 251, and the third (502 + 250 reaches 744) starts the ring again at 0.
    EXPECT_EQ(second, first + 251);
    // The third text overwrote the first in the ring, so the pointer kept for the first now reads
    // the 'd' text.
    EXPECT_EQ(third, first);
    EXPECT_EQ(std::string(third), std::string(250, 'd'));
    EXPECT_EQ(std::strlen(second), 250u);
}

TEST_F(Tables, MessagesOutsideTheTableReadSlotZero) {
    TempTree tree;
    Bytes table;
    // Slot 0 holds the text any number outside the table falls back on; slot 3993 is message -7.
    ASSERT_EQ(build_message_table({{0, 1, "slot zero"}, {4000 - 7, 2, "seven %s"}}, table), 0);
    write_bytes(tree.root() / "bin/amo/tvrtmsgs.amo", table);
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(open_message_table(), 0);
    int kind = -1;
    EXPECT_STREQ(msg_text_kind(-7, &kind), "seven %s");
    EXPECT_EQ(kind, 2);
    // -5000 would be slot -1000 and 10 would be slot 4010, both outside the table, so both read
    // slot 0 with its kind 1.
    EXPECT_STREQ(msg_text_kind(-5000, &kind), "slot zero");
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(msg_text(10), "slot zero");
    close_message_table();
    // Once the table is closed, a fixed text of kind 2 is given instead of slot 0.
    EXPECT_STREQ(msg_text_kind(-7, &kind), "Cannot access message file");
    EXPECT_EQ(kind, 2);
}

TEST_F(Tables, StalePrivateTablesAreSkipped) {
    TempTree tree;
    Bytes old_private, public_base;
    ASSERT_EQ(build_message_table({{4000 - 7, 2, "private"}}, old_private), 0);
    ASSERT_EQ(build_message_table({{4000 - 7, 2, "public"}}, public_base), 0);
    // The private copy lives in the data tree and the public one in the root tree; the same
    // message -7 tells which was read.
    const fs::path priv = tree.data() / "bin/amo/tvusmsgs.amo";
    const fs::path pub = tree.root() / "bin/amo/tvrtmsgs.amo";
    write_bytes(priv, old_private);
    write_bytes(pub, public_base);
    // One hour older than the public table makes the private one stale.
    fs::last_write_time(priv, fs::last_write_time(pub) - std::chrono::hours(1));
    ASSERT_EQ(read_root_folders(), 0);
    EXPECT_EQ(tables_stale(), kStalePrivateTables);
    ASSERT_EQ(open_message_table(), 0);
    EXPECT_STREQ(msg_text(-7), "public");
    // A newer private table is used.
    fs::last_write_time(priv, fs::last_write_time(pub) + std::chrono::hours(1));
    // Folders and file times are read again here, so the stale mark is recomputed after the time
    // change.
    ASSERT_EQ(read_root_folders(), 0);
    EXPECT_EQ(tables_stale(), 0);
    ASSERT_EQ(open_message_table(), 0);
    EXPECT_STREQ(msg_text(-7), "private");
}

TEST_F(Tables, UserTablesOlderThanTheBaseMessagesAreSkipped) {
    // User tables hold the base messages they were compiled on; after the base table is
    // rebuilt, reading an older user table would show the old base texts.
    TempTree tree;
    Bytes user, base;
    ASSERT_EQ(build_message_table({{4000 - 7, 2, "old base"}, {4001, 0, "user"}}, user), 0);
    ASSERT_EQ(build_message_table({{4000 - 7, 2, "new base"}}, base), 0);
    const fs::path pub_user = tree.root() / "bin/amo/tvusmsgs.amo";
    const fs::path priv_user = tree.data() / "bin/amo/tvusmsgs.amo";
    const fs::path pub = tree.root() / "bin/amo/tvrtmsgs.amo";
    write_bytes(pub_user, user);
    write_bytes(priv_user, user);
    write_bytes(pub, base);
    // All user table times are set relative to this base table time.
    const auto base_time = fs::last_write_time(pub);
    struct Case {
        int public_user_age, private_user_age;  // hours after (+) or before (-) the base table
        const char* seven;
    };
    // A user table newer than the base in either tree is used and shows its own "old base" copy;
    // only when both are older does the base table's "new base" show.
    const Case cases[] = {
        {-1, -1, "new base"}, {+1, -1, "old base"}, {-1, +1, "old base"}, {+1, +1, "old base"}};
    for (const Case& c : cases) {
        fs::last_write_time(pub_user, base_time + std::chrono::hours(c.public_user_age));
        fs::last_write_time(priv_user, base_time + std::chrono::hours(c.private_user_age));
        ASSERT_EQ(read_root_folders(), 0);
        ASSERT_EQ(open_message_table(), 0);
        EXPECT_STREQ(msg_text(-7), c.seven) << c.public_user_age << " " << c.private_user_age;
    }
    close_message_table();
}

TEST_F(Tables, WithoutAMessageTableOpeningReportsTheMissingTable) {
    TempTree tree;
    ASSERT_EQ(read_root_folders(), 0);
    // With no message table in the tree, opening fails and the last error is -7, the same code as
    // opening a missing file.
    EXPECT_EQ(open_message_table(), -1);
    EXPECT_EQ(last_table_error().code, -7);
}

// --- lists --------------------------------------------------------------------------------

Bytes list_table(const std::vector<std::vector<ListPair>>& lists) {
    // Builds a lists file in memory: the lists magic, a BE16 zero, the BE16 size of a name table
    // naming the lists "list0", "list1", ..., the name table, a BE16 list count, one 5-byte
    // directory entry per list (BE16 block size, BE24 absolute offset), then the blocks.
    std::vector<NameEntry> names;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        names.push_back({"list" + std::to_string(i), static_cast<unsigned>(i)});
    }
    Bytes name_table;
    build_name_table(names, NameTableForm::big_endian_with_values, name_table);
    Bytes t(kListsMagic, kListsMagic + 8);
    put_be16(t, 0);
    put_be16(t, static_cast<unsigned>(name_table.size()));
    t.insert(t.end(), name_table.begin(), name_table.end());
    put_be16(t, static_cast<unsigned>(lists.size()));
    // The first block starts right after the count and the 5-byte directory entries, so each
    // entry's offset is this position plus the size of the blocks before it.
    std::size_t pos = t.size() + 5 * lists.size();
    Bytes blocks;
    for (const auto& l : lists) {
        Bytes block;
        EXPECT_EQ(build_list_block(l, block), 0);
        put_be16(t, static_cast<unsigned>(block.size()));
        put_be24(t, static_cast<unsigned>(pos + blocks.size()));
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    t.insert(t.end(), blocks.begin(), blocks.end());
    return t;
}

TEST_F(Tables, ListCacheRefillsWhenASecondListDoesNotFit) {
    TempTree tree;
    // Blocks of about 6000 and 15000 bytes.
    const std::vector<ListPair> small(1, {std::string(5990, 's'), ""});
    const std::vector<ListPair> large(1, {std::string(14990, 'l'), "x"});
    write_bytes(tree.root() / "bin/amo/tvalists.amo", list_table({small, large}));
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(open_lists_file(0), 0);
    EXPECT_EQ(find_list("list1", false), 1);
    EXPECT_EQ(find_list("list1", true), -1);
    select_list(0);
    ASSERT_EQ(current_list(), 0);
    // Position 0 means list 0 sits at the start of the cache.
    EXPECT_EQ(list_cache_position(0), 0);
    select_list(1);
    ASSERT_EQ(current_list(), 1);
    EXPECT_EQ(list_cache_position(1), 0);   // loaded at the start of the cache
    EXPECT_EQ(list_cache_position(0), -1);  // dropped
    EXPECT_EQ(current_list_count(), 1);
    EXPECT_EQ(std::string(current_list_first(0)), std::string(14990, 'l'));
    EXPECT_STREQ(current_list_second(0), "x");
}

// A block claimed larger than the cache is refused even when the file really holds that many
// bytes.
TEST_F(Tables, ListBlocksLargerThanTheCacheAreRefused) {
    TempTree tree;
    Bytes t = list_table({{{"a", "b"}}});
    // Directory entry of list 0 right after the list count: claim 0x9000 bytes.
    const std::size_t dir = t.size() - 5 - (2 + 4 + 4);
    t[dir] = 0x90;
    t[dir + 1] = 0x00;
    // Padding the file to hold all 0x9000 claimed bytes means the refusal comes from the cache
    // size, not from a short file.
    t.resize(t.size() + 0x9000);
    write_bytes(tree.root() / "bin/amo/tvalists.amo", t);
    ASSERT_EQ(read_root_folders(), 0);
    EXPECT_EQ(open_lists_file(0), -1);
    EXPECT_EQ(last_table_error().code, -8);
    // The builder refuses a single pair too large for a block, so no such block is written in the
    // first place.
    ListPair huge{std::string(20000, 'h'), ""};
    Bytes block;
    EXPECT_NE(build_list_block({huge}, block), 0);
}

// --- stroke font --------------------------------------------------------------------------

TEST_F(Tables, StrokeFontGlyphs) {
    TempTree tree;
    build_fixture_tables(tree);
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(load_stroke_font(), 0);
    EXPECT_EQ(stroke_font().set1_count, 128);
    // 26 symbols; the start after the last one is the end of the set.
    EXPECT_EQ(stroke_font().set2_count, 27);
    EXPECT_FALSE(decode_set2_glyph(25).empty());
    EXPECT_TRUE(decode_set2_glyph(26).empty());
    // Each pen-up point begins a new stroke, so counting pen-up points counts strokes.
    auto strokes = [](const std::vector<GlyphPoint>& g) {
        int n = 0;
        for (const GlyphPoint& p : g) n += !p.pen_down;
        return n;
    };
    struct Box {
        // The opposite extremes 99 and -99 make the first point set all four bounds.
        int min_x = 99, max_x = -99, min_y = 99, max_y = -99;
    };
    auto box = [](const std::vector<GlyphPoint>& g) {
        Box b;
        for (const GlyphPoint& p : g) {
            b.min_x = std::min(b.min_x, p.x);
            b.max_x = std::max(b.max_x, p.x);
            b.min_y = std::min(b.min_y, p.y);
            b.max_y = std::max(b.max_y, p.y);
        }
        return b;
    };
    // Strokes of the simplex roman letters: A has three, H three, O one, T two, space none.
    struct Case {
        char c;
        int strokes;
    };
    for (const Case& c : {Case{'A', 3}, Case{'H', 3}, Case{'O', 1}, Case{'T', 2}, Case{'1', 1}}) {
        EXPECT_EQ(strokes(decode_set1_glyph(c.c)), c.strokes) << c.c;
    }
    EXPECT_TRUE(decode_set1_glyph(' ').empty());
    // Capitals stand on the baseline and reach about 7 units (21 Hershey units x 0.35).
    for (char c : {'A', 'H', 'T', 'E'}) {
        const Box b = box(decode_set1_glyph(c));
        EXPECT_EQ(b.min_y, 0) << c;
        EXPECT_EQ(b.max_y, 7) << c;
        EXPECT_GE(b.min_x, 0) << c;
        EXPECT_LE(b.max_x, 7) << c;
    }
    // A descender goes below the baseline.
    EXPECT_LT(box(decode_set1_glyph('g')).min_y, 0);
    // Marker 1 (a circle) and a set 2 glyph are there.
    EXPECT_FALSE(decode_set1_glyph(1).empty());
    EXPECT_FALSE(decode_set2_glyph(0).empty());
    EXPECT_TRUE(decode_set2_glyph(40).empty());
    // The glyphs kept for drawing are the decoded ones, and go with the font.
    auto same = [](const std::vector<GlyphPoint>& a, const std::vector<GlyphPoint>& b) {
        // Glyphs must match point for point, in count and in every field, including the special
        // and circle marks.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
            return p.x == q.x && p.y == q.y && p.pen_down == q.pen_down && p.special == q.special &&
                   p.circle == q.circle;
        });
    };
    // The loops start at -1, below any glyph, so out-of-range indices must agree between the kept
    // and decoded glyphs as well.
    for (int c = -1; c <= kFontSet1Glyphs; ++c)
        EXPECT_TRUE(same(set1_glyph(c), decode_set1_glyph(c))) << c;
    for (int c = -1; c <= kFontSet2Glyphs; ++c)
        EXPECT_TRUE(same(set2_glyph(c), decode_set2_glyph(c))) << c;
    // Once the font is freed, the kept glyphs are gone and lookups give empty glyphs.
    free_stroke_font();
    EXPECT_TRUE(set1_glyph('A').empty());
    EXPECT_TRUE(set2_glyph(0).empty());
}

// --- round trip and builder failures ------------------------------------------------------

TEST_F(Tables, BuilderReaderDumpRoundTrip) {
    // The round trip covers every table in both directions: the builder's dump must equal the
    // normalised source, and the program's readers must see the same entries.
    TempTree tree;
    build_fixture_tables(tree);
    const fs::path amo = tree.root() / "bin/amo";
    struct Case {
        const char* table;
        std::vector<fs::path> sources;
    };
    const Case cases[] = {
        {"tvrtdefs.amo",
         {kFixtures / "definitions/a_runtime.def", kFixtures / "definitions/b_entry.def"}},
        {"tvrtmsgs.amo", {kFixtures / "messages/rtmsgs.msg"}},
        {"tvmsmsgs.amo", {kFixtures / "messages/msmsgs.msg"}},
        {"tvalists.amo", {kFixtures / "lists/alists.lst"}},
        {"tvctable.amo", {kFixtures / "help/ctable.hlp"}},
    };
    for (const Case& c : cases) {
        std::string output;
        // The dump reads the table built above, so any difference means the builder or the dump
        // dropped or changed something.
        ASSERT_EQ(run_builder("--dump " + (amo / c.table).string(), output), 0) << output;
        EXPECT_EQ(output, normalised_source(c.sources)) << c.table;
    }
    // The program's readers see the same content.
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(load_definitions(0), 0);
    ASSERT_EQ(open_message_table(), 0);
    int kind = -1;
    EXPECT_STREQ(msg_text_kind(-8, &kind), "Short %s");
    EXPECT_EQ(kind, 1);
    // Message -1 has no text of its own, so it reads the shared empty text.
    EXPECT_STREQ(msg_text(-1), "");
    // The index find_list returns for "alpha" is passed straight to select_list.
    select_list(find_list("alpha", false));
    ASSERT_EQ(current_list_count(), 2);
    EXPECT_STREQ(current_list_first(1), "two");
    EXPECT_EQ(find_list("beta", true), 2);
}

TEST_F(Tables, BuilderNamesTheFailingSourceLine) {
    struct Case {
        const char* file;
        std::string text;
        const char* expected;
    };
    // 240-byte texts in slots 1, 2, ...: the text in slot 1076 (line 1077) is the first whose
    // place lies beyond 2^18 bytes; the last lines are harmless.
    std::string overflowing = "slots 0\n";
    for (int n = 1; n <= 1100; ++n) {
        overflowing += std::to_string(n) + " info \"" + std::string(240, 'x') + "\"\n";
    }
    const Case cases[] = {
        {"messages/rtmsgs.msg", overflowing, "rtmsgs.msg:1077: the table grows beyond"},
        {"messages/rtmsgs.msg", "slots 4000\n-7 error \"a\"\nslots 3999\n-6 error \"b\"\n",
         "rtmsgs.msg:4: cannot be stored"},
        {"definitions/x.def", "version \"5.40\"\ncommand 1 a\ncommand 1 b\n", "x.def:3:"},
        {"definitions/x.def", "version \"5.40\"\ncondition 0 (lens_exists\n", "x.def:2:"},
        {"definitions/x.def", "version \"5.40\"\ncondition 0 no_such_flag\n", "x.def:2:"},
        {"definitions/x.def", "version \"5.40\"\ncommand 1 Upper\n", "x.def:2:"},
        {"definitions/x.def",
         "version \"5.40\"\ncommand 1 a\n  param p int number=5\ndescriptor 5 q int\n",
         "descriptor number 5 pinned twice"},
        {"messages/rtmsgs.msg", "slots 4000\n-7 error \"a\"\n-7 error \"b\"\n", "rtmsgs.msg:3:"},
        {"lists/alists.lst", "list 0 a\n  item \"x\" \"y\"\n", "alists.lst:1:"},
        // Skipped positions: 2 to 24, single or as rising ranges.
        {"lists/alists.lst", "list 0 a\n  item \"x\" \"0\" skips=1\nend\n", "alists.lst:2:"},
        {"lists/alists.lst", "list 0 a\n  item \"x\" \"0\" skips=5-3\nend\n", "alists.lst:2:"},
        {"lists/alists.lst", "list 0 a\n  item \"x\" \"0\" skips=2,25\nend\n", "alists.lst:2:"},
        {"lists/alists.lst", "list 0 a\n  item \"x\" \"0\" mask=2\nend\n", "alists.lst:2:"},
    };
    for (const Case& c : cases) {
        TempTree tree;
        // The sources are a full copy of the fixtures in the temporary tree, so each case changes
        // one file and leaves the shared fixtures as they are.
        const fs::path src = tree.base() / "src";
        for (const char* dir : {"definitions", "messages", "lists", "help"}) {
            fs::create_directories(src / dir);
        }
        for (const char* f : {"definitions/a_runtime.def", "messages/rtmsgs.msg",
                              "messages/msmsgs.msg", "lists/alists.lst", "help/ctable.hlp"}) {
            fs::copy_file(kFixtures / f, src / f);
        }
        // A starts-with check: for definitions cases the fixture definitions file is removed, so
        // x.def is the only definitions file read.
        if (std::string(c.file).rfind("definitions", 0) == 0)
            fs::remove(src / "definitions/a_runtime.def");
        tree.write_file(fs::path("src") / c.file, c.text);
        std::string output;
        // A failing source must make the builder exit non-zero and name the file and line in its
        // output.
        EXPECT_NE(
            run_builder("--sources " + src.string() + " --out " + (tree.base() / "out").string(),
                        output),
            0)
            << c.text;
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
    }
}

TEST_F(Tables, BuiltInstallationTablesLoad) {
    // The tables the build installs carry what start-up needs.
    const fs::path amo = tavo_test::built_root() / "bin/amo";
    TempTree tree;
    for (const char* f : {"tvrtdefs.amo", "tvrtmsgs.amo", "tvalists.amo", "tvgsfont.amo",
                          "tvmacode.amo", "tvctable.amo"}) {
        fs::copy_file(amo / f, tree.root() / "bin/amo" / f);
    }
    ASSERT_EQ(read_root_folders(), 0);
    ASSERT_EQ(load_definitions(0), 0);
    ASSERT_EQ(open_message_table(), 0);
    // Each of these start-up message numbers must have a text in the installed table.
    for (int n : {-6, -7, -8, -10, -168, -169}) {
        EXPECT_STRNE(msg_text(n), "") << n;
    }
    EXPECT_STREQ(msg_text(-7), "The file %s cannot be opened or created");
}

}  // namespace
