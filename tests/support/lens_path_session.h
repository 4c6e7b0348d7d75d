// One console session that types the Cooke triplet before each case, runs the case's lines and
// lists the lens after it, so that cases typed along different paths compare their listings.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_tree.h"

namespace tavo_test {

// The Cooke triplet as typed lines, its stop on surface 3 and its image on 7.
extern const std::string kCookeTyped;
// The whole listing a case is compared by.
extern const std::string kLensListing;

// A line that prints ==name== into the output.
std::string mark_line(const std::string& name);

using NamedLines = std::vector<std::pair<std::string, std::string>>;

struct LensPathSession {
    TempTree tree;
    std::string folder;  // the tree's folder in double quotes, which '@' stands for in a case
    std::string shown;
    int exit_code = -1;

    // cases: (name, lines); files: written into the tree first (name, text).
    explicit LensPathSession(const NamedLines& cases, const NamedLines& files = {});
    // What the case's lines said, and the lens listed after them.
    std::string said(const std::string& name) const;
    std::string listing(const std::string& name) const;
};

}  // namespace tavo_test
