/*
 * Loads shared libraries from the bin folder of the data folder or the root folder, then lets the
 * command language look up, call and free functions in them. Each library gets its InitLibrary
 * call with three callbacks. cmd_user_dll is the one handler, installed into kSlotUserDll by
 * install_user_libraries, and it picks its action from current_command. Loaded handles are kept in
 * one list and looked-up functions in another, where an id is the entry's position + 1. Freeing a
 * library blanks its entries instead of removing them, so later ids stay put and a call to a
 * retired id reports no such function. unload_user_libraries frees every library and forgets all
 * functions.
 */
#include "runtime/user_libraries.h"

#include <algorithm>
#include <vector>

#include "platform/dynamic_library.h"
#include "runtime/arg_cells.h"
#include "runtime/dispatch.h"
#include "runtime/dispatch_slots.h"
#include "runtime/lens_data_guard.h"
#include "runtime/messages.h"
#include "runtime/output_options.h"
#include "runtime/table_files.h"
#include "runtime/text_output.h"
#include "runtime/user_library_api.h"

namespace {

struct FunctionEntry {
    int library = 0;  // 0: a retired id
    UserFunction function = nullptr;
};
// The functions the user libraries registered, and the libraries loaded.
struct UserLibrariesState {
    std::vector<FunctionEntry> functions;  // id k is entry k - 1
    std::vector<int> libraries;
};

// The one state shared by the command handler and unload_user_libraries.
UserLibrariesState g_user_libraries;

// Passed to each library's InitLibrary. It reads the handler table at every call, so it follows
// whatever lens_item_address is installed when the library calls it, and gives null while none is.
void* lens_item_callback(int item, int index, int index2) {
    const HandlerTable& t = handler_table();
    return t.lens_item_address != nullptr ? t.lens_item_address(item, index, index2) : nullptr;
}

const char* user_libraries_cell_text(int i) {
    const ArgCell* c = arg_cell(i);
    // Only a character cell with text gives a name; a missing, numeric or empty cell gives null,
    // and the callers turn that into result 0.
    if (c == nullptr || c->type != kArgChar || c->text_length <= 0) return nullptr;
    return c->value.text;
}

// Entries are blanked rather than erased so every other id keeps its position; the handle is then
// dropped from the loaded list, which is what later lookups and frees check.
void retire(int library) {
    for (FunctionEntry& f : g_user_libraries.functions) {
        if (f.library == library) f = FunctionEntry{};
    }
    std::erase(g_user_libraries.libraries, library);
}

}  // namespace

int load_user_library(const std::string& name) {
    // A name with a slash or backslash could leave bin, so it is refused like an empty one: name
    // "lib" is tried as <data folder>/bin/lib.so, then <root folder>/bin/lib.so.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return 0;
    for (const std::string& folder : {data_folder(), root_folder()}) {
        const std::string path = folder + "/bin/" + name + ".so";
        const int handle = platform::library_open(path);
        if (handle == 0) continue;
        auto init =
            reinterpret_cast<UserInitLibrary>(platform::library_symbol(handle, "InitLibrary"));
        // A library that opens but lacks InitLibrary is closed and ends the search with 0; the
        // root folder is then not tried.
        if (init == nullptr) {
            platform::library_close(handle);
            return 0;
        }
        init(get_output_value, run_command_string, lens_item_callback);
        g_user_libraries.libraries.push_back(handle);
        // The load message appears only in step mode.
        if (output_option(kOptionStepMode) != 0) msg_box(kMsgLibraryLoaded, path.c_str());
        return handle;
    }
    return 0;
}

int cmd_user_dll() {
    const int command = current_command();
    // Commands outside the four library commands are left alone with result 0.
    if (command < kCmdDllLoad || command > kCmdDllFree) return 0;
    if (const int r = refuse_while_reading_lens_data(); r != 0) return r;
    switch (command) {
        case kCmdDllLoad: {
            const char* name = user_libraries_cell_text(0);
            set_int_result(name != nullptr ? load_user_library(name) : 0);
            return 0;
        }
        case kCmdDllFunction: {
            const int library = arg_int(0);
            const char* name = user_libraries_cell_text(1);
            // Only a handle from the loaded list is searched, so a freed or made-up handle gives
            // result 0 instead of reaching the platform.
            void* symbol = name != nullptr && std::find(g_user_libraries.libraries.begin(),
                                                        g_user_libraries.libraries.end(),
                                                        library) != g_user_libraries.libraries.end()
                               ? platform::library_symbol(library, name)
                               : nullptr;
            if (symbol == nullptr) {
                set_int_result(0);
                return 0;
            }
            g_user_libraries.functions.push_back({library, reinterpret_cast<UserFunction>(symbol)});
            // The new id is the list's size: the third function registered gets 3. The same name
            // looked up twice gets two ids.
            set_int_result(static_cast<int>(g_user_libraries.functions.size()));
            return 0;
        }
        case kCmdDllCall: {
            const int id = arg_int(0);
            if (id < 1 || id > static_cast<int>(g_user_libraries.functions.size()) ||
                g_user_libraries.functions[static_cast<std::size_t>(id - 1)].library == 0) {
                return set_error_msg(kMsgNoSuchFunctionId, id);
            }
            // The cells after the id that the caller gave.
            int count = 0;
            // Counting stops at the first cell after the id that is missing or not given, so cells
            // after a gap are not passed.
            while (arg_cell(1 + count) != nullptr && arg_cell(1 + count)->status == kArgGiven) {
                ++count;
            }
            g_user_libraries.functions[static_cast<std::size_t>(id - 1)].function(count,
                                                                                  arg_vector() + 1);
            return 0;
        }
        case kCmdDllFree: {
            const int library = arg_int(0);
            // An unknown or already freed handle is ignored without an error.
            if (std::find(g_user_libraries.libraries.begin(), g_user_libraries.libraries.end(),
                          library) == g_user_libraries.libraries.end()) {
                return 0;
            }
            retire(library);
            platform::library_close(library);
            return 0;
        }
        default:
            return 0;
    }
}

void unload_user_libraries() {
    // Iterates over a copy because retire erases from the list being walked.
    for (int library : std::vector<int>(g_user_libraries.libraries)) {
        retire(library);
        platform::library_close(library);
    }
    // Clearing after all are retired makes the next registered function id 1 again.
    g_user_libraries.functions.clear();
}

void install_user_libraries() {
    set_handler(kSlotUserDll, cmd_user_dll);
}
