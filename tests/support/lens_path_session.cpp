/*
 * Builds one console script in which every case starts from a freshly typed Cooke triplet, runs
 * its own lines between printed marks, and then lists the lens. The whole script runs once in a
 * temporary tree, and the program's output is kept. said and listing cut that output between a
 * case's marks.
 */
#include "tests/support/lens_path_session.h"

#include "tests/support/tavolt_run.h"

namespace tavo_test {

const std::string kCookeTyped =
    "LEN NEW \"Cooke\"\nEBR 6.25\nANG 20\nNXT\nSRF 21.48 2 N-SK16 10\n"
    "SRF -124.1 5.26 AIR 10\nAST\nSRF -19.1 1.25 N-F2 8\nSRF 22 4.69 AIR 8\n"
    "SRF 328.9 2.25 N-SK16 10\nSRF -16.7 43 AIR 10\nEND\n";

const std::string kLensListing = "LEN -1\nlist_special 0 0 0 0\n";

std::string mark_line(const std::string& name) {
    return "printf \"==" + name + "==\\n\"\n";
}

LensPathSession::LensPathSession(const NamedLines& cases, const NamedLines& files) {
    // The profile points the program's data folder into the tree, so the session reads no data
    // from outside it.
    tree.write_file("profile.ini", "[TAVO LT 5.40]\nTVDATA=" + tree.data().string() + "\n");
    for (const auto& [name, text] : files) tree.write_file(name, text);
    folder = "\"" + tree.base().string() + "\"";
    std::string lines;
    for (const auto& [name, typed] : cases) {
        std::string body = typed;
        // Each '@' in a case becomes the quoted folder, so a case can name files written into the
        // tree.
        for (std::size_t at = body.find('@'); at != std::string::npos; at = body.find('@'))
            body.replace(at, 1, folder);
        // The triplet is typed again before every case, so no case sees the lens a previous case
        // left.
        lines += kCookeTyped + mark_line("do " + name) + body + mark_line("list " + name) +
                 kLensListing + mark_line("end " + name);
    }
    lines += mark_line("done");
    const TavoltRun r = run_tavolt_in_tree(tree, lines, 200);
    shown = r.shown;
    exit_code = r.exit_code;
}

std::string LensPathSession::said(const std::string& name) const {
    // The end mark is the case's list mark, so the lens listing is not part of what the case said.
    return shown_between(shown, "==do " + name + "==\n", "==list " + name + "==");
}

std::string LensPathSession::listing(const std::string& name) const {
    return shown_between(shown, "==list " + name + "==\n", "==end " + name + "==");
}

}  // namespace tavo_test
