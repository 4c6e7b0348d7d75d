// A temporary installation folder (ROOT) and user data folder (DATA) for one test, with the
// folder skeleton of an installation, removed again when the test ends. TVROOT, TVDATA and the
// user-profile override point into it while it lives, so no test reads or writes the real ones;
// the profile names DATA as the data folder of a program the test starts.
#pragma once

#include <filesystem>
#include <string>

namespace tavo_test {

class TempTree {
public:
    TempTree();
    // The tree in the given folder instead of the system's temporary folder.
    explicit TempTree(const std::filesystem::path& parent);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& base() const { return base_; }
    const std::filesystem::path& root() const { return root_; }
    const std::filesystem::path& data() const { return data_; }
    const std::filesystem::path& profile() const { return profile_; }

    // Writes a text file below the tree (folders made as needed) and returns its path.
    std::filesystem::path write_file(const std::filesystem::path& relative,
                                     const std::string& text) const;

private:
    std::filesystem::path base_;
    std::filesystem::path root_;
    std::filesystem::path data_;
    std::filesystem::path profile_;
    std::string saved_root_, saved_data_, saved_profile_;
    bool had_root_ = false, had_data_ = false, had_profile_ = false;
};

// The system's temporary folder in memory (/dev/shm) where there is one to write in, else the
// usual one: for tests that save many files, each of which the program syncs to its disk.
std::filesystem::path memory_temp_folder();

// Reads a whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The built installation tree (ROOT of the build), for tests that need built tables.
std::filesystem::path built_root();

// The shipped Cooke triplet (public/len/cooke_triplet.len of the build) copied into the tree's
// DATA/len, where a session opens it by `open "<folder>" cooke_triplet`; returns that folder.
std::filesystem::path with_cooke_triplet(const TempTree& tree);

}  // namespace tavo_test
