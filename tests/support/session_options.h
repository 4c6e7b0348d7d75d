// What every console session a test starts runs under, whichever helper starts it.
#pragma once

#include <string>

namespace tavo_test {

// The sanitizer options a console session of the program starts with, as a shell's variable
// assignment followed by a blank ("" where the program carries no sanitizers).
std::string session_sanitizer_options();

}  // namespace tavo_test
