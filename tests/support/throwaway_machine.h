// Tests that must change what the whole machine sees (folders under C:\Program Files, the real
// uninstall entries a started setup.exe reads, files in the Windows folders) run only where the
// machine is thrown away afterwards: under Wine, in the test run's own prefix, or on Windows when
// the contributor says so with INSTALLER_TESTS_CHANGE_MACHINE=1 (a virtual machine or a sandbox).
// Elsewhere they are skipped with that reason.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Empty where the machine may be changed; else why the test is skipped.
std::string WhyMachineMustNotChange();

#define SKIP_UNLESS_THROWAWAY_MACHINE()                                          \
    do {                                                                         \
        const std::string whyNot = WhyMachineMustNotChange();                    \
        if (!whyNot.empty()) GTEST_SKIP() << whyNot;                              \
    } while (false)
