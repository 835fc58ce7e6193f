// A DLL of Windows loaded from the system folder alone. Only the system's known DLLs are safe as
// static imports: any other one (bcrypt.dll, crypt32.dll) is looked for in the program's own folder
// first, before WinMain can harden the search, so a copy planted beside setup.exe in a downloads
// folder would run elevated. Such DLLs are loaded here, by name, from the system folder.
#pragma once

#include <windows.h>

#include <string>

class TSystemLibrary {
public:
    // Throws EWinError naming the DLL when the system folder has none that loads.
    explicit TSystemLibrary(const wchar_t* name);
    TSystemLibrary(const TSystemLibrary&) = delete;
    TSystemLibrary& operator=(const TSystemLibrary&) = delete;
    ~TSystemLibrary();

    // The exported function `name`, typed as `Function` (a pointer type, e.g.
    // decltype(&BCryptHashData)); throws EWinError naming the DLL and the function when it has none.
    template <class Function>
    Function Get(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(Address(name)));
    }

private:
    FARPROC Address(const char* name) const;

    std::string name_;
    HMODULE module_;
};
