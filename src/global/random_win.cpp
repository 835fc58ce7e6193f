#include "global/random_win.h"

#include "global/win_error_win.h"

TRandom::TRandom() : library_(L"bcrypt.dll"), generate_(library_.Get<decltype(&BCryptGenRandom)>("BCryptGenRandom")) {
    // Kept loaded for the rest of the process: every extraction has a TRandom of its own, and under
    // Wine each load and unload of bcrypt.dll sets up and tears down its cryptographic library.
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(generate_)), &pinned);
}

void TRandom::Fill(void* bytes, ULONG size) const {
    const NTSTATUS status =
        generate_(nullptr, static_cast<PUCHAR>(bytes), size, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) RaiseWinError("BCryptGenRandom", static_cast<std::uint32_t>(status));
}

std::uint32_t TRandom::Next32() const {
    std::uint32_t value = 0;
    Fill(&value, sizeof value);
    return value;
}

std::uint64_t TRandom::Next64() const {
    std::uint64_t value = 0;
    Fill(&value, sizeof value);
    return value;
}
