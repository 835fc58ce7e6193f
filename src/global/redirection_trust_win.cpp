#include "global/redirection_trust_win.h"

#include <windows.h>

namespace {

// Our own names for the documented layout, so that the build does not depend on how new the
// headers are: the policy is value 16 of PROCESS_MITIGATION_POLICY, and its structure is one DWORD
// of flags.
constexpr int kProcessRedirectionTrustPolicy = 16;
constexpr DWORD kEnforceRedirectionTrust = 0x1;

struct TRedirectionTrustPolicy {
    DWORD Flags = 0;
};

// PROCESS_MITIGATION_POLICY is an enumeration, passed as an int.
using TSetMitigationPolicy = BOOL(WINAPI*)(int policy, PVOID buffer, SIZE_T length);
using TGetMitigationPolicy = BOOL(WINAPI*)(HANDLE process, int policy, PVOID buffer, SIZE_T length);

// Looked up in kernel32 at run time: a static import would keep the program from starting on a
// Windows without the function, and kernel32 is loaded in every process.
template <class Function>
Function Kernel32Function(const char* name) {
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (!kernel32) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

}  // namespace

bool EnforceRedirectionTrust() noexcept {
    const auto set = Kernel32Function<TSetMitigationPolicy>("SetProcessMitigationPolicy");
    const auto get = Kernel32Function<TGetMitigationPolicy>("GetProcessMitigationPolicy");
    if (!set || !get) return false;
    TRedirectionTrustPolicy policy;
    policy.Flags = kEnforceRedirectionTrust;
    if (!set(kProcessRedirectionTrustPolicy, &policy, sizeof policy)) return false;
    // A system that accepts a policy it does not know may still not apply it: only what it reads
    // back counts.
    TRedirectionTrustPolicy applied;
    if (!get(GetCurrentProcess(), kProcessRedirectionTrustPolicy, &applied, sizeof applied)) return false;
    return (applied.Flags & kEnforceRedirectionTrust) != 0;
}
