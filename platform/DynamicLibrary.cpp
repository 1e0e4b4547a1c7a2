/*
 * Loads a shared library with dlopen, keeping either its handle or the reason for the failure.
 * Destruction closes the handle, after which addresses from symbol() must no longer be used.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {

DynamicLibrary::DynamicLibrary(const std::string& path)
{
    // RTLD_LOCAL: two plug-ins never see each other's symbols.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // Reading dlerror also clears it, so it is called once and its pointer tested.
        const char* reason = dlerror();
        error_ = reason ? reason : "cannot load " + path;
    }
}

DynamicLibrary::~DynamicLibrary()
{
    if (handle_)
        dlclose(handle_);
}

void* DynamicLibrary::symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

} // namespace platform
