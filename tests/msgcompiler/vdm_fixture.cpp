/*
 * Support for running the built vdm program inside a temporary tree and reading back what it
 * writes. SetUp copies two message files into the tree and creates the folders the program reads
 * from. write puts text files in place, run_vdm runs the program through a shell and collects its
 * combined output and exit status, and table_texts turns a message table file into its texts and
 * kinds.
 */
#include "tests/msgcompiler/vdm_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "tests/support/session_options.h"

namespace fs = std::filesystem;

namespace tavo_test {

namespace {

// Wraps a word in single quotes for the shell; each embedded quote closes the quoting, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace

std::vector<TableText> table_texts(const fs::path& path) {
    const std::string raw = read_file(path);
    const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
    std::vector<MessageEntry> entries;
    // A missing, empty or unparsable file all give an empty list, so the parse result is checked
    // before any offset is used.
    if (raw.empty() || parse_message_table(bytes, entries) != 0) return {};
    std::vector<TableText> texts;
    for (const MessageEntry& e : entries) {
        std::string text(raw.data() + e.offset, e.length);
        // Cuts the text at its first NUL; find gives npos when there is none, so min keeps the
        // whole text.
        text.resize(std::min(text.size(), text.find('\0')));
        texts.push_back({text, e.kind});
    }
    return texts;
}

void VdmTest::SetUp() {
    for (const char* name : {"tvrtmsgs.amo", "tvmsmsgs.amo"}) {
        fs::copy_file(built_root() / "bin/amo" / name, tree.root() / "bin/amo" / name,
                      fs::copy_options::overwrite_existing);
    }
    fs::create_directories(tree.root() / "public/kpl");
    fs::create_directories(tree.data() / "kpl");
    fs::create_directories(tree.data() / "bin/amo");
}

void VdmTest::write(const fs::path& path, const std::string& text) const {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

VdmResult VdmTest::run_vdm(const std::vector<std::string>& args,
                           const std::vector<std::string>& unset, const fs::path& folder) {
    // Runs from tree.base() unless a folder is given; env -u then removes each listed variable
    // before vdm starts.
    std::string command = "cd " + quoted((folder.empty() ? tree.base() : folder).string()) +
                          " && " + tavo_test::session_sanitizer_options() + "env";
    for (const std::string& name : unset) command += " -u " + name;
    command += " " + quoted((built_root() / "vdm").string());
    for (const std::string& a : args) command += " " + quoted(a);
    // Sends stderr into the pipe too, so output holds both streams in the order they were written.
    command += " 2>&1";
    VdmResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // If the shell cannot be started, the default result is returned unchanged.
    if (pipe == nullptr) return result;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // exit_code is set only when the program exits normally; a run ended by a signal keeps the
    // default value.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

}  // namespace tavo_test
