#include "tests/support/temp_tree.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "runtime/messages.h"
#include "runtime/table_format.h"

namespace tavo_test {
namespace fs = std::filesystem;

namespace {

const char* const kFolders[] = {"bin/amo",    "bin/glc",    "bin/lmo",    "bin/bma",    "bin/mov",
                                "public/kpl", "public/scp", "public/len", "public/mov", "hlp"};
const char* const kDataFolders[] = {"bin", "bin/amo", "bin/glc", "bin/lmo", "bin/mov",
                                    "kpl", "scp",     "len",     "mov"};

void remember(const char* name, std::string& saved, bool& had) {
    const char* value = std::getenv(name);
    had = value != nullptr;
    if (had) saved = value;
}

void restore(const char* name, const std::string& saved, bool had) {
    if (had) {
        ::setenv(name, saved.c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

TempTree::TempTree() : TempTree(fs::temp_directory_path()) {}

TempTree::TempTree(const fs::path& tmp) {
    std::random_device seed_source;
    std::mt19937_64 gen(seed_source());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "tavo-test-" << std::hex << gen();
        fs::path candidate = tmp / name.str();
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            base_ = candidate;
            break;
        }
    }
    if (base_.empty()) throw std::runtime_error("cannot make a temporary test folder");
    root_ = base_ / "root";
    data_ = base_ / "data";
    profile_ = base_ / "profile.ini";
    for (const char* f : kFolders) fs::create_directories(root_ / f);
    for (const char* f : kDataFolders) fs::create_directories(data_ / f);
    remember("TVROOT", saved_root_, had_root_);
    remember("TVDATA", saved_data_, had_data_);
    remember("TAVO_PROFILE", saved_profile_, had_profile_);
    ::setenv("TVROOT", root_.c_str(), 1);
    ::setenv("TVDATA", data_.c_str(), 1);
    ::setenv("TAVO_PROFILE", profile_.c_str(), 1);
    // The program takes its data folder from the profile, not from TVDATA: without one it would
    // keep its settings file in the built installation, which every test shares.
    write_file(profile_.filename(), std::string("[") + kProgramTitle + " " + kProgramVersion +
                                        "]\nTVDATA=" + data_.string() + "\n");
}

TempTree::~TempTree() {
    restore("TVROOT", saved_root_, had_root_);
    restore("TVDATA", saved_data_, had_data_);
    restore("TAVO_PROFILE", saved_profile_, had_profile_);
    std::error_code ec;
    fs::remove_all(base_, ec);
}

fs::path TempTree::write_file(const fs::path& relative, const std::string& text) const {
    fs::path path = base_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

fs::path memory_temp_folder() {
    const fs::path memory = "/dev/shm";
    std::error_code ec;
    if (fs::is_directory(memory, ec) && ::access(memory.c_str(), W_OK | X_OK) == 0) return memory;
    return fs::temp_directory_path();
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file of a known size is read into a string of that size at once: a session's output of
    // megabytes, read through a string stream, was copied as it grew and once more at its end.
    // A file that gives no size (a pipe, a file of /proc) is read through to its end.
    if (in && in.seekg(0, std::ios::end)) {
        const std::streamoff size = in.tellg();
        if (size > 0 && in.seekg(0)) {
            std::string text(static_cast<std::size_t>(size), '\0');
            in.read(text.data(), size);
            text.resize(static_cast<std::size_t>(in.gcount()));
            return text;
        }
    }
    in.clear();
    in.seekg(0);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

fs::path built_root() {
    return fs::path(TAVO_INSTALL_DIR);
}

fs::path with_cooke_triplet(const TempTree& tree) {
    const fs::path lenses = tree.data() / "len";
    fs::create_directories(lenses);
    fs::copy_file(built_root() / "public" / "len" / "cooke_triplet.len",
                  lenses / "cooke_triplet.len", fs::copy_options::overwrite_existing);
    return lenses;
}

}  // namespace tavo_test
