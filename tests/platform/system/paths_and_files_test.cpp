// Path conversion, the case-insensitive lookup of shipped files, folder listing and file
// operations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/status.h"
#include "tests/platform/system/platform_test_helpers.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

TEST(Paths, BackslashesBecomeSlashesAndJoinsHaveOneSeparator) {
    // Every backslash becomes a slash, and a path that has none comes back unchanged.
    EXPECT_EQ(platform::to_native_path("public\\kpl\\a_string.kpl"), "public/kpl/a_string.kpl");
    EXPECT_EQ(platform::to_native_path("/already/fine"), "/already/fine");
    const struct {
        const char* folder;
        const char* name;
        const char* expected;
    } joins[] = {
        {"/opt/tavo", "bin/amo", "/opt/tavo/bin/amo"},
        {"/opt/tavo/", "bin\\amo", "/opt/tavo/bin/amo"},
        {"\\opt\\tavo", "tvrtmsgs.amo", "/opt/tavo/tvrtmsgs.amo"},
        {"", "lens.len", "lens.len"},
        {"/opt/tavo", "/etc/other", "/etc/other"},
        {"/", "tmp", "/tmp"},
    };
    for (const auto& j : joins) {
        SCOPED_TRACE(std::string(j.folder) + " + " + j.name);
        EXPECT_EQ(platform::join_path(j.folder, j.name), j.expected);
    }
    // file_name_part gives the text after the last slash or backslash, or the whole text when
    // there is neither.
    EXPECT_EQ(platform::file_name_part("C:\\lenses\\Triplet.LEN"), "Triplet.LEN");
    EXPECT_EQ(platform::file_name_part("a/b\\c/d.kpl"), "d.kpl");
    EXPECT_EQ(platform::file_name_part("plain"), "plain");
}

// The one rule of names that hold no file's name, and of the extension a typed name carries.
TEST(Paths, ANameHoldsAFileAndAnExtensionByOneRule) {
    const struct {
        const char* typed;
        bool no_file;
        bool extension;
    } names[] = {
        {"lens", false, false},
        {"a.len", false, true},
        {"W/a.len", false, true},
        {"my.lens", false, true},
        {"v1.2", false, true},
        {"1.5", false, false},
        {"42", false, false},
        {"-2.5e3", false, false},
        {"W/1.5", false, false},
        {"2.5.len", false, true},
        {"a~b", false, false},
        {"W/../a", false, false},
        {"", true, false},
        {"  ", true, false},
        {"W/DIR/", true, false},
        {".len", true, false},
        {"W/.len", true, false},
        {".", true, false},
        {"..", true, false},
        {"nm.", true, false},
        {"~", true, false},
        {"W/~", true, false},
        {"~/a.len", true, true},
        {"~x", true, false},
        {"W/~x.len", true, true},
        {"W\\~\\a", true, false},
        {"*", true, false},
        {"?", true, false},
        {"W/*.len", true, true},
        {"a?b", true, false},
        {"*/a.len", true, true},
        // Blanks around a part: a name that ends in a point with a blank after it still does.
        {" nm. ", true, true},
        {" .len ", true, true},
        {"W/ ~ /a", true, false},
        {" nm3 ", false, false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.typed);
        EXPECT_EQ(platform::names_no_file(n.typed), n.no_file);
        EXPECT_EQ(platform::has_extension(n.typed), n.extension);
    }
    // ends_in_folder is true only for the trailing separator, not for a bare extension such as
    // ".len".
    EXPECT_TRUE(platform::ends_in_folder("W/DIR/"));
    EXPECT_FALSE(platform::ends_in_folder(".len"));
}

// Where a typed name lies, the extension it gets and how it is named: "./" and "../" from the
// current folder, another relative name in the folder of its kind, "." parts and "x/.." pairs
// taken out by the text alone.
TEST(Paths, ATypedNameLiesWhereOneRuleSaysWithItsExtension) {
    // The expected paths are built from the current folder, so the cases hold wherever the test is
    // run.
    const std::string here = fs::current_path().generic_string();
    const std::string up = fs::current_path().parent_path().generic_string();
    const struct {
        std::string name;
        std::string path;  // in the folder /f
        std::string with_txt;
    } names[] = {
        {"x", "/f/x", "x.txt"},
        {"./x", here + "/x", "./x.txt"},
        {".\\x", here + "/x", "./x.txt"},
        {"../x", up + "/x", "../x.txt"},
        {"W/./x", "/f/W/x", "W/./x.txt"},
        {"W/../x.len", "/f/x.len", "W/../x.len"},
        {"W.d/x", "/f/W.d/x", "W.d/x.txt"},
        {"/a/b/../c/./x.len", "/a/c/x.len", "/a/b/../c/./x.len"},
        {"C:\\a\\x", "C:/a/x", "C:/a/x.txt"},
        {"1.5", "/f/1.5", "1.5.txt"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(platform::named_file_path("/f", n.name), n.path);
        EXPECT_EQ(platform::to_native_path(platform::with_default_extension(n.name, "txt")),
                  n.with_txt);
    }
    // The extension may be given with or without its leading point, and an empty extension adds
    // nothing.
    EXPECT_EQ(platform::with_default_extension("x", ".mov"), "x.mov");
    EXPECT_EQ(platform::with_default_extension("x", ""), "x");
    EXPECT_EQ(platform::normal_path("/a/b/../c/./x.len"), "/a/c/x.len");
    // A part that is or starts with '~', or that holds a wildcard, makes a name that names no
    // folder, even with blanks around it. A '~' inside a part, as in "a~b", does not.
    for (const char* folder : {"*", "a?", "~", " ~ /sub", "W\\~", "~x", "W/ ~x/sub"}) {
        EXPECT_TRUE(platform::names_no_folder(folder)) << folder;
    }
    for (const char* folder : {"W", "a~b", "W/sub", "v1"}) {
        EXPECT_FALSE(platform::names_no_folder(folder)) << folder;
    }
}

// A folder has one name however it is typed: "x/", "x/." and "x" alike, the root as "/".
TEST(Paths, AFolderHasOneNameHoweverItIsTyped) {
    const std::string here = fs::current_path().generic_string();
    const std::string up = fs::current_path().parent_path().generic_string();
    const struct {
        std::string name;
        std::string path;  // in the folder /f
    } folders[] = {
        {"x", "/f/x"},      {"x/", "/f/x"},       {"x/.", "/f/x"}, {"x\\y\\", "/f/x/y"},
        {".", here},        {"./", here},         {"..", up},      {"/", "/"},
        {"/a/b/../", "/a"}, {"/a//b/./", "/a/b"}, {"x/..", "/f"},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(platform::named_folder_path("/f", f.name), f.path);
    }
    // A relative path stays relative; "a/.." collapses to "." rather than to an empty string, and
    // an empty path stays empty.
    EXPECT_EQ(platform::normal_folder_path("a/b/./"), "a/b");
    EXPECT_EQ(platform::normal_folder_path("a/.."), ".");
    EXPECT_EQ(platform::normal_folder_path(""), "");
}

TEST(Paths, ShippedFilesAreFoundWithoutRegardToCase) {
    tavo_test::TempTree tree;
    const fs::path real = tree.write_file("root/bin/Stock/Schott.GLC", "catalogue");
    const std::string root = tree.root().string();

    // Each part is matched against the real entries without regard to case. The result carries the
    // spelling found on disk, and backslashes are accepted as separators.
    EXPECT_EQ(platform::find_path_ignoring_case(root + "/bin/stock/schott.glc"), real.string());
    EXPECT_EQ(platform::find_path_ignoring_case(root + "\\BIN\\STOCK\\SCHOTT.glc"), real.string());
    // A path that exists as named comes back unchanged.
    EXPECT_EQ(platform::find_path_ignoring_case(real.string()), real.string());
    EXPECT_EQ(platform::find_path_ignoring_case(root + "/BIN/STOCK"),
              (tree.root() / "bin/Stock").string());
    // A missing last file, a missing folder along the way, and an empty path all give an empty
    // string.
    EXPECT_EQ(platform::find_path_ignoring_case(root + "/bin/stock/ohara.glc"), "");
    EXPECT_EQ(platform::find_path_ignoring_case(root + "/nothing/schott.glc"), "");
    EXPECT_EQ(platform::find_path_ignoring_case(""), "");
}

TEST(Wildcards, StarAndQuestionMarkWithoutRegardToCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.len", "Triplet.LEN", true},
        {"*.len", "triplet.lenx", false},
        {"a_string*.kpl", "A_STRING1.KPL", true},
        {"a_string*.kpl", "a_list.kpl", false},
        {"?.dat", "x.dat", true},
        {"?.dat", "xy.dat", false},
        {"*a*b", "xaYaab", true},
        {"*a*b", "xaYba", false},
        {"*", "", true},
        {"?", "", false},
        {"*.*", "README", true},
        {"*.*", "a.b", true},
        {"mg*.*", "MGlist", true},
        {"*.len", "len", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.matches);
    }
}

// Folder names get a trailing "/", so a comparison of the lists also checks each entry's kind.
std::vector<std::string> names_of(const std::vector<platform::FolderEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name + (e.is_folder ? "/" : ""));
    return names;
}

TEST(Folders, ListingFiltersByPatternAndKind) {
    tavo_test::TempTree tree;
    for (const char* file : {"a.len", "B.LEN", "c.txt", "dlen"}) {
        tree.write_file(std::string("list/") + file, "x");
    }
    fs::create_directories(tree.base() / "list/sub.len");
    fs::create_directories(tree.base() / "list/other");
    const std::string folder = (tree.base() / "list").string();

    const struct {
        const char* pattern;
        unsigned kinds;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.len", platform::kListFiles, {"a.len", "B.LEN"}},
        {"*.len", platform::kListFolders, {"sub.len/"}},
        {"*.LEN", platform::kListAll, {"a.len", "B.LEN", "sub.len/"}},
        {"?.len", platform::kListAll, {"a.len", "B.LEN"}},
        {"*.*", platform::kListAll, {"a.len", "B.LEN", "c.txt", "dlen", "other/", "sub.len/"}},
        {"*.kpl", platform::kListAll, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<platform::FolderEntry> entries;
        ASSERT_EQ(platform::list_folder(folder, c.pattern, c.kinds, entries), 0);
        EXPECT_EQ(names_of(entries), c.expected);
    }
    std::vector<platform::FolderEntry> entries;
    // A missing folder gives kNotFound and leaves entries empty.
    EXPECT_EQ(platform::list_folder(folder + "/missing", "*", platform::kListAll, entries),
              platform::kNotFound);
    EXPECT_TRUE(entries.empty());
}

TEST(Folders, MakeRemoveAndRename) {
    tavo_test::TempTree tree;
    const std::string base = tree.base().string();

    // Backslashes are accepted and missing parent folders are made along the way. An existing
    // folder with a trailing slash returns 0, but the path of an existing file gives
    // kAlreadyExists.
    EXPECT_EQ(platform::make_folder(base + "\\new\\deeper\\deepest"), 0);
    EXPECT_TRUE(platform::is_folder(base + "/new/deeper/deepest"));
    EXPECT_EQ(platform::make_folder(base + "/new/deeper/"), 0);  // already there
    const fs::path file = tree.write_file("new/file.txt", "12345");
    EXPECT_EQ(platform::make_folder(file.string()), platform::kAlreadyExists);

    // A folder that still holds something is refused with kNotEmpty, and remove_file refuses a
    // folder with kBadArgument.
    EXPECT_EQ(platform::remove_empty_folder(base + "/new/deeper"), platform::kNotEmpty);
    EXPECT_EQ(platform::remove_empty_folder(base + "/new/deeper/deepest"), 0);
    EXPECT_FALSE(platform::path_exists(base + "/new/deeper/deepest"));
    EXPECT_EQ(platform::remove_file(base + "/new/deeper"), platform::kBadArgument);

    // Rename replaces an existing file of the new name.
    const fs::path other = tree.write_file("new/other.txt", "old");
    EXPECT_EQ(platform::rename_path(file.string(), other.string()), 0);
    EXPECT_FALSE(platform::path_exists(file.string()));
    EXPECT_EQ(tavo_test::read_file(other), "12345");
    // The first rename moved the source away, so renaming it again gives kNotFound.
    EXPECT_EQ(platform::rename_path(file.string(), other.string()), platform::kNotFound);

    EXPECT_EQ(platform::remove_file(other.string()), 0);
    EXPECT_FALSE(platform::path_exists(other.string()));
    EXPECT_EQ(platform::remove_file(other.string()), platform::kNotFound);
}

TEST(Folders, FileFacts) {
    tavo_test::TempTree tree;
    const fs::path file = tree.write_file("facts/f.bin", "12345");
    // utimensat takes the access time first and the modification time second, so modification_time
    // must report 1234567890 seconds.
    const timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    std::int64_t seconds = 0;
    EXPECT_EQ(platform::modification_time(file.string(), seconds), 0);
    EXPECT_EQ(seconds, 1234567890);
    std::uint64_t size = 0;
    EXPECT_EQ(platform::file_size(file.string(), size), 0);
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(platform::path_exists(file.string()));
    EXPECT_FALSE(platform::is_folder(file.string()));
    EXPECT_TRUE(platform::is_folder(file.parent_path().string()));
    EXPECT_EQ(platform::modification_time(file.string() + ".missing", seconds),
              platform::kNotFound);
    // Asking for the size of a folder gives kBadArgument rather than a size.
    EXPECT_EQ(platform::file_size(file.parent_path().string(), size), platform::kBadArgument);
}

TEST(Folders, PrivateTemporaryFolderIsMadeOnceWithOwnerOnlyAccess) {
    tavo_test::TempTree tree;
    std::string folder;
    {
        tavo_test::ScopedEnv tmpdir("TMPDIR", tree.base().string());
        // The folder is made under the TMPDIR in effect at the call, with mode 0700 and owned by
        // the current user.
        folder = platform::private_temp_folder();
    }
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(fs::path(folder).parent_path(), tree.base());
    struct stat info;
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    // This second call, made outside the TMPDIR scope, still gives the first folder, so the path
    // is kept from the first call rather than built again.
    EXPECT_EQ(platform::private_temp_folder(), folder);
}

}  // namespace
