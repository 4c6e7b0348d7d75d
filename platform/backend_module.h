// The Qt backend as a module of its own beside the program, opened only for a graphical run: a
// console run then maps none of the toolkit's libraries (nor X's or OpenGL's), and starts the
// faster for it. The module holds the backend alone; the platform layer it works with is the
// program's own, exported to it.
#pragma once

#include <memory>
#include <string>

#include "platform/ui.h"

namespace platform {

// The module's file name in the program's folder, and its entry: it starts the Qt application
// (argc must outlive the backend) and makes the backend, which the caller then owns.
inline constexpr char kQtBackendModule[] = "tavolt_qt.so";
inline constexpr char kQtBackendEntry[] = "tavo_make_qt_backend";
using QtBackendEntry = UiBackend* (*)(int* argc, char** argv);

// Opens the module from the program's folder (it stays open to the end of the run) and makes
// the backend through its entry; null when the module cannot be opened or has no entry, and
// reason then holds the module's path and the loader's own words.
std::unique_ptr<UiBackend> open_qt_backend_module(int& argc, char** argv, std::string* module,
                                                  std::string* reason);

}  // namespace platform
