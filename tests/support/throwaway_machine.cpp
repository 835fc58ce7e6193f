/*
 * Decides whether a test may change the machine: Wine is accepted outright, Windows only after an
 * explicit opt-in, and otherwise the text for the skipped test comes back.
 */
#include "support/throwaway_machine.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kOptIn = "INSTALLER_TESTS_CHANGE_MACHINE";

// Wine's ntdll exports its version; Windows' does not.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

std::string WhyMachineMustNotChange() {
    if (UnderWine()) return {};
    const char* optIn = std::getenv(kOptIn);
    // Only the exact value "1" opts in; "0" or "true" does not.
    if (optIn && std::strcmp(optIn, "1") == 0) return {};
    return std::string("changes this machine's folders and registry: runs under Wine, or on a Windows that may be "
                       "thrown away with ") + kOptIn + "=1";
}
