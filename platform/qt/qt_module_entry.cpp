// The entry tavolt looks up when it opens the backend's module (platform/backend_module.h).
#include "platform/backend_module.h"
#include "platform/qt/qt_backend.h"

extern "C" platform::UiBackend* tavo_make_qt_backend(int* argc, char** argv) {
    return platform::make_qt_backend(*argc, argv).release();
}

namespace {
// The entry's type is the one the program calls it by.
[[maybe_unused]] constexpr platform::QtBackendEntry kEntryType = &tavo_make_qt_backend;
}  // namespace
