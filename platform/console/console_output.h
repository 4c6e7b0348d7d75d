// Standard output and standard error of a console session. A scripted run writes thousands of
// lines, and a system call for each one was most of what such a run cost the system: the two
// streams share one buffer, kept in the order the text was written (so a message on standard
// error sits among the lines of standard output exactly where it was written when both go to one
// file or pipe), and it is written out in blocks. It is written out before the program waits for
// input (the question shows before its answer is read), before it starts another program, when
// it ends (its own way, at the end of its input, or by a signal that ends it) and before a
// sanitizer's report of a fault. Where either stream is a terminal, or before a console session
// asks for blocks, every line is written as it ends.
#pragma once

#include <ostream>
#include <string_view>

namespace platform {

// The streams a console session writes to in place of std::cout and std::cerr.
std::ostream& console_output_stream();
std::ostream& console_error_stream();

// Text for standard error from outside a session's windows (a start-up message without a user
// interface), in its place among the text kept.
void write_to_standard_error(std::string_view text);

// From here on the text is kept and written in blocks, unless standard output or standard error
// is a terminal. The text still kept is written out when the program ends, however it ends.
void keep_console_output_in_blocks();

// Writes out all text kept (nothing to do when none is).
void write_out_console_output();

}  // namespace platform
