/*
 * Opens the Qt backend module from the program's folder and makes the backend through the module's
 * entry, handing ownership of the backend to the caller.
 */
#include "platform/backend_module.h"

#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/paths.h"

namespace platform {

std::unique_ptr<UiBackend> open_qt_backend_module(int& argc, char** argv, std::string* module,
                                                  std::string* reason) {
    *module = join_path(program_folder(), kQtBackendModule);
    // The path is set before the lookup, so the caller has it even when opening fails.
    void* entry = program_module_entry(*module, kQtBackendEntry, reason);
    if (entry == nullptr) return nullptr;
    return std::unique_ptr<UiBackend>(reinterpret_cast<QtBackendEntry>(entry)(&argc, argv));
}

}  // namespace platform
