// Numbers no one can guess, from the system's random generator (BCryptGenRandom of the system
// folder's bcrypt.dll): what the program names the files, folders and records it makes from, so
// that no one can make one of those names first, or find it, ahead of the run.
#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <cstdint>

#include "global/system_library_win.h"

class TRandom {
public:
    // Throws EWinError when bcrypt.dll or the function is missing.
    TRandom();
    // Throws EWinError when the generator fails. Safe to call from several threads at once.
    std::uint32_t Next32() const;
    std::uint64_t Next64() const;

private:
    void Fill(void* bytes, ULONG size) const;

    TSystemLibrary library_;  // declared first: outlives the pointer below
    const decltype(&BCryptGenRandom) generate_;
};
