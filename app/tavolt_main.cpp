// The program's entry: chooses the user interface and runs the program's life (start-up, the
// event loop, the exit hook and shut-down). Exits non-zero when start-up failed.
#include <cstdio>
#include <memory>
#include <string>

#include "app/startup.h"
#include "platform/console/console_backend.h"
#include "platform/locale.h"
#include "platform/text_file.h"
#include "platform/ui.h"
#include "runtime/messages.h"
#ifdef TAVO_HAVE_QT
#include "platform/backend_module.h"
#endif

namespace {

// The console backend, or the Qt one from its module when a display is reachable; null when that
// module cannot be loaded, which has been said.
std::unique_ptr<platform::UiBackend> make_backend(int& argc, char** argv) {
#ifdef TAVO_HAVE_QT
    if (platform::choose_ui_kind_from_environment(true) == platform::UiKind::qt) {
        std::string module;
        std::string reason;
        std::unique_ptr<platform::UiBackend> qt =
            platform::open_qt_backend_module(argc, argv, &module, &reason);
        if (qt == nullptr) {
            std::fprintf(stderr, "%s: ", kProgramTitle);
            std::fprintf(stderr, kTextNoGraphicalBackend, module.c_str(), reason.c_str());
            std::fputc('\n', stderr);
        }
        return qt;
    }
#else
    (void)argc;
    (void)argv;
#endif
    return std::make_unique<platform::ConsoleBackend>();
}

}  // namespace

int main(int argc, char** argv) {
    // Before the toolkit starts: it may write caches of its own.
    platform::ignore_file_size_signal();
    std::unique_ptr<platform::UiBackend> backend = make_backend(argc, argv);
    if (backend == nullptr) return 1;
    platform::force_c_numeric_locale();
    platform::set_current_ui(backend.get());
    const int result = run_from_program_folder(argc, argv);
    platform::set_current_ui(nullptr);
    return result == 1 ? 0 : 1;
}
