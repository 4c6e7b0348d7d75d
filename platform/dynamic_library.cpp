/*
 * Loads shared libraries with dlopen and gives each one a positive integer handle that is looked
 * up in a map of open libraries. library_open, library_symbol and library_close each either store
 * a failure text in one shared string or clear it on success, so library_error_text reports only
 * the latest of those calls. program_module_entry uses neither the map nor that string: it reports
 * through its caller's reason and keeps the library open once its entry is found.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <map>

#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/status.h"

namespace platform {

namespace {

// Maps each handle that library_open gave out to its dlopen handle; an entry lasts until
// library_close.
std::map<int, void*>& open_libraries() {
    static std::map<int, void*> libraries;
    return libraries;
}

// Handles are never reused within a run, so a stale handle cannot reach a different library.
int dynamic_library_next_handle = 1;

std::string& last_error() {
    static std::string text;
    return text;
}

// True only for a regular file that stat can reach.
bool is_file(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int library_open(const std::string& name) {
    const std::string path = to_native_path(name);
    if (path.empty()) {
        last_error() = "empty library name";
        return 0;
    }
    void* library = nullptr;
    // Only a bare name is tried in the program's folder, and only when a regular file is there, so
    // a folder lookup that fails leaves the dlerror text to the next attempt.
    if (path.find('/') == std::string::npos) {
        // As on the system the program came from, the program's own folder comes first.
        const std::string folder = program_folder();
        if (!folder.empty() && is_file(join_path(folder, path))) {
            library = ::dlopen(join_path(folder, path).c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    // Either a path with a '/' or a bare name not found in the folder goes to the system search.
    if (library == nullptr) library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = ::dlerror();
        last_error() = error != nullptr ? error : "cannot load " + path;
        return 0;
    }
    if (dynamic_library_next_handle <= 0) {  // after 2^31 loads in one run: refuse rather than wrap
        ::dlclose(library);
        last_error() = "too many library loads";
        return 0;
    }
    const int handle = dynamic_library_next_handle++;
    open_libraries()[handle] = library;
    last_error().clear();
    return handle;
}

void* library_symbol(int handle, const std::string& symbol) {
    auto found = open_libraries().find(handle);
    if (found == open_libraries().end()) {
        last_error() = "unknown library handle " + std::to_string(handle);
        return nullptr;
    }
    ::dlerror();
    // dlerror was cleared just before, so a null address with no error text means the symbol
    // exists with a null value.
    void* address = ::dlsym(found->second, symbol.c_str());
    if (address == nullptr) {
        const char* error = ::dlerror();
        last_error() = error != nullptr ? error : "symbol " + symbol + " is null";
        return nullptr;
    }
    last_error().clear();
    return address;
}

int library_close(int handle) {
    auto found = open_libraries().find(handle);
    if (found == open_libraries().end()) {
        last_error() = "unknown library handle " + std::to_string(handle);
        return kNotFound;
    }
    void* library = found->second;
    // The handle is released before dlclose, so it is gone even when kFailed is returned.
    open_libraries().erase(found);
    if (::dlclose(library) != 0) {
        const char* error = ::dlerror();
        last_error() = error != nullptr ? error : "cannot unload library";
        return kFailed;
    }
    last_error().clear();
    return kOk;
}

std::string library_error_text() {
    return last_error();
}

void* program_module_entry(const std::string& path, const std::string& entry, std::string* reason) {
    // This handle never enters the map and is never closed on success.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = ::dlerror();
        *reason = error != nullptr ? error : "cannot load " + path;
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(module, entry.c_str());
    if (address == nullptr) {
        const char* error = ::dlerror();
        *reason = error != nullptr ? error : path + ": " + entry + " is null";
        ::dlclose(module);
        return nullptr;
    }
    reason->clear();
    return address;
}

}  // namespace platform
