// What every console session a test starts runs under, whichever helper starts it.
#pragma once

#include <string>
#include <vector>

namespace tavo_test {

// The sanitizer options a console session of the program starts with, as a shell's variable
// assignment followed by a blank ("" where the program carries no sanitizers).
std::string session_sanitizer_options();

// The same options as they follow the ones the test runs with in ASAN_OPTIONS, for a session
// started with an environment of its own ("" where the program carries no sanitizers).
std::string session_sanitizer_settings();

// A built tool's command (its path and arguments) as it is started with the same options: a
// leak is looked for in a sample of its runs too, and each run of a sanitized tool that looks
// for one spends a tenth of a second on it.
std::vector<std::string> session_command(std::vector<std::string> argv);

}  // namespace tavo_test
