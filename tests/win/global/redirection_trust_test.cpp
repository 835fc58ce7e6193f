// EnforceRedirectionTrust: what it reports agrees with what the system reads back for the policy.
// Each case runs in a process of its own, so the policy set here reaches no other case.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "global/redirection_trust_win.h"

namespace {

// The documented values, independently of the routine under test.
constexpr int kRedirectionTrustPolicy = 16;
constexpr DWORD kEnforceBit = 0x1;

using TSetPolicy = BOOL(WINAPI*)(int, PVOID, SIZE_T);
using TGetPolicy = BOOL(WINAPI*)(HANDLE, int, PVOID, SIZE_T);

FARPROC Kernel32(const char* name) { return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name); }

struct TReadBack {
    bool Answered = false;  // the call succeeded and wrote the flags
    DWORD Flags = 0;
};

// The policy as the system reads it back. A system that returns success without writing the
// flags has not answered: the buffer is filled with two different patterns to tell.
TReadBack ReadPolicy() {
    const auto get = reinterpret_cast<TGetPolicy>(reinterpret_cast<void*>(Kernel32("GetProcessMitigationPolicy")));
    if (!get) return {};
    DWORD zeros = 0, ones = ~DWORD{0};
    if (!get(GetCurrentProcess(), kRedirectionTrustPolicy, &zeros, sizeof zeros)) return {};
    if (!get(GetCurrentProcess(), kRedirectionTrustPolicy, &ones, sizeof ones)) return {};
    if (zeros != ones) return {};
    return {true, zeros};
}

TEST(RedirectionTrust, ReportsEnforcedExactlyWhenTheSystemReadsThePolicyBackAsEnforced) {
    const bool enforced = EnforceRedirectionTrust();
    const TReadBack read = ReadPolicy();
    if (enforced) {
        ASSERT_TRUE(read.Answered) << "reported enforced, but the system does not read the policy back";
        EXPECT_EQ(read.Flags & kEnforceBit, kEnforceBit) << "flags read back: " << read.Flags;
        return;
    }
    // Not enforced: the system has no such calls, refuses the policy, or does not hold it.
    const auto set = reinterpret_cast<TSetPolicy>(reinterpret_cast<void*>(Kernel32("SetProcessMitigationPolicy")));
    std::string why;
    if (!set) {
        why = "no SetProcessMitigationPolicy";
    } else {
        DWORD flags = kEnforceBit;
        const BOOL accepted = set(kRedirectionTrustPolicy, &flags, sizeof flags);
        const DWORD error = GetLastError();
        if (!accepted) {
            why = "the policy is refused (error " + std::to_string(error) + ")";
        } else {
            const TReadBack again = ReadPolicy();
            EXPECT_FALSE(again.Answered && (again.Flags & kEnforceBit))
                << "the system accepts the policy and reads it back as enforced, yet it was reported as not enforced";
            why = again.Answered ? "the policy is accepted but read back as not enforced"
                                 : "the policy is accepted but never read back (no such policy here)";
        }
    }
    EXPECT_FALSE(read.Answered && (read.Flags & kEnforceBit)) << "enforced, yet reported as not enforced";
    RecordProperty("NotEnforcedBecause", why);
    std::printf("not enforced here: %s\n", why.c_str());
}

}  // namespace
