/*
 * Holds one loaded DLL for the object's lifetime; function pointers taken from it must not outlive
 * the object.
 */
#include "global/system_library_win.h"

#include "global/wide_win.h"
#include "global/win_error_win.h"

TSystemLibrary::TSystemLibrary(const wchar_t* name)
    : name_(Narrow(name)), module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    if (!module_) RaiseLastError("Loading " + name_ + " from the system folder");
}

// Not reached when the constructor throws, so module_ is never null here.
TSystemLibrary::~TSystemLibrary() { FreeLibrary(module_); }

FARPROC TSystemLibrary::Address(const char* name) const {
    const FARPROC address = GetProcAddress(module_, name);
    if (!address) RaiseLastError("Finding " + std::string(name) + " in " + name_);
    return address;
}
