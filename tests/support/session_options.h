// What every console session a test starts runs under, whichever helper starts it.
#pragma once

#include <string>

namespace tavo_test {

// The sanitizer options a console session of the program starts with, as a shell's variable
// assignment followed by a blank ("" where the program carries no sanitizers).
std::string session_sanitizer_options();

// The same options as they follow the ones the test runs with in ASAN_OPTIONS, for a session
// started with an environment of its own ("" where the program carries no sanitizers).
std::string session_sanitizer_settings();

}  // namespace tavo_test
