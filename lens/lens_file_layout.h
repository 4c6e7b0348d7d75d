// Which lines of a lens file make its lens. A lens file holds one lens, which its first LEN NEW
// begins; a LEN line after it that would begin another lens, or start the lens again at surface 0
// inside a block, is refused, and the lines of the lens such a line would begin are not read.
// Opening a file, measuring it against the surface limit and inserting it all divide its lines
// here, by the words the command interpreter reads at the head of each line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A line's command name as the command interpreter reads it: blanks, tabs, other control
// characters and comments before it skipped, letters and digits after its first letter or '_'.
// In capitals, with the place in the line where it ends; an empty word when the line begins with
// no name (a comment, a number, nothing).
struct LensLineWord {
    std::string word;
    std::size_t end = 0;
};
LensLineWord lens_line_word(const std::string& line);

// Where a line's first statement ends: past the ';' that ends it outside texts, comments and
// brackets, or at the line's end when it holds one statement. A line the language cannot read
// is one statement.
std::size_t lens_line_statement_end(const std::string& line);

// What a line's argument gives before the line runs, read as the command language reads a
// whole number: one number with a sign before it or none, in the command form ("END -0x10") or
// the function form ("END(-0x10)"). A line that gives no such argument, or one that is no
// number alone (a word, an expression, a text), gives none: only running the line reads it.
// A word the language begins to read as a number and cannot hold ("1e+", "0x80000000") or a
// fraction where the whole number is due is refused, with the message running the line gives.
struct LensLineNumber {
    enum class Kind { none, number, refused };
    Kind kind = Kind::none;
    double value = 0;
    int message = 0;   // when refused
    std::string text;  // the word refused, which the message quotes
    bool given() const { return kind == Kind::number; }
};
// The argument at index (0: the first) of a line.
LensLineNumber lens_line_number(const std::string& line, std::size_t index = 0);
// The argument of a LEN line that gives its lens's image surface, after its mode, its title and
// its focal length.
inline constexpr std::size_t kLenImageSurfaceArgument = 3;

// What a line is to the surface the lines after it give data to: NXT steps to the next surface,
// GTO goes to the surface its argument names (lens_line_number), others leave it. Opening a
// file, measuring it and inserting it all follow the surfaces so.
enum class LensSurfaceStep { none, next, go_to };
LensSurfaceStep lens_surface_step(const LensLineWord& word);

// What a line is to the lens blocks: LEN NEW (or LEN 1), which begins a lens; LEN with any other
// mode but -1 (the listing), which opens the lens in hand again; END; or none of these.
enum class LensBlockLine { other, begins_lens, reopens_lens, ends_block };
LensBlockLine lens_block_line(const std::string& line);

struct LensFileLayout {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // The line of the file's LEN NEW (kNone: the file holds no lens) and of its END (kNone: the
    // file ends inside its block).
    std::size_t lens_begin = kNone;
    std::size_t lens_end = kNone;
    // A refused LEN line and the last line not read with it: the END of the lens it would begin,
    // the file's last line when it has none (to_file_end), or the line itself when it is refused
    // alone. Lines inside an earlier one's range are not listed.
    struct Refused {
        std::size_t line = 0;
        std::size_t last = 0;
        bool to_file_end = false;
    };
    std::vector<Refused> refused;

    // The refused LEN line at index line, or null.
    const Refused* refused_at(std::size_t line) const;
};

// Divides the lines (line ends stripped) by counting the LEN lines and their ENDs, an END
// closing the latest LEN still open. From the file's LEN NEW on, every LEN line inside a block
// is refused, and after the lens's END so is every one that begins a lens; LEN alone there opens
// the lens again for its settings, as saved files do, and its lines are the file's.
//
// A refused LEN line whose lens has an END is not read to that END. When the file lacks ENDs,
// it is never the file's own block that lacks one: the ENDs the count gives to refused LEN lines
// inside it go back to it, the latest such line first, and those lines are refused alone, the
// lines after them read as the block's own. So a refused LEN line inside the lens that no END
// of its own follows costs the lens nothing but that line. One after the lens's END that no END
// follows is not read to the end of the file: what follows it could only be the lens it begins.
LensFileLayout lens_file_layout(const std::vector<std::string>& lines);
