// Points this process's HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER at scratch keys of its own
// (RegOverridePredefKey), so that a test writes uninstall entries, Shell Folders values and keys of
// its own there instead of into the machine's registry, and runs beside other tests without taking
// turns. The scratch keys lie under HKCU\Software\InstallerTestScratch\<process id>; the
// destructor ends the redirection and deletes them, however the test ends.
//
// One at a time in a process (the redirection is the process's): a test holds one for its whole
// life, before the first key it writes. Only what this process opens through the predefined handles is redirected: a program the test
// starts (setup.exe) still sees the machine's registry.
#pragma once

#include <windows.h>

#include <string>

#include "global/handles_win.h"

class RegistryOverride {
public:
    RegistryOverride();
    RegistryOverride(const RegistryOverride&) = delete;
    RegistryOverride& operator=(const RegistryOverride&) = delete;
    ~RegistryOverride();

private:
    std::wstring scratch_;  // under the real HKEY_CURRENT_USER
    RegKey machine_;
    RegKey user_;
};
