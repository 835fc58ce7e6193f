/*
 * Swaps the CreateFileW slot in the running program's import table for Record, which notes the
 * path and passes the call on. The constructor finds the slot, keeps the former function and sets
 * Current before the swap; the destructor puts the function back before it clears Current. Record
 * and Paths share one lock, because calls may come from several threads.
 */
#include "support/file_calls.h"

#include <cstring>

#include "global/wide_win.h"

namespace {

// An imported function carries no context: the recorder finds the object here while it lives.
TRecordedFileCalls* Current = nullptr;

// The slot of the program's import table through which it calls `function` of `dll`.
ULONG_PTR* ImportSlot(const char* dll, const char* function) {
    // A null name gives the exe itself. DLLs call through import tables of their own, so their
    // calls are not recorded.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        // Two parallel arrays: the first keeps the names, the second holds the addresses the
        // loader filled in. Stepping through both together leads from a matching name to its slot.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare, and its value is not an offset to one.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) return &slots->u1.Function;
        }
    }
    return nullptr;
}

void Redirect(ULONG_PTR* slot, ULONG_PTR target) {
    DWORD was = 0;
    // The page of the table may be read-only, so it is made writable for the one store and then
    // gets its former protection back.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was);
    *slot = target;
    VirtualProtect(slot, sizeof *slot, was, &was);
}

}  // namespace

TRecordedFileCalls::TRecordedFileCalls() : slot_(ImportSlot("kernel32.dll", "CreateFileW")) {
    if (!slot_) return;
    original_ = reinterpret_cast<decltype(&CreateFileW)>(*slot_);
    // Has to be set before the redirect, since another thread may enter Record as soon as the slot
    // changes.
    Current = this;
    Redirect(slot_, reinterpret_cast<ULONG_PTR>(&Record));
}

TRecordedFileCalls::~TRecordedFileCalls() {
    if (!slot_) return;
    Redirect(slot_, reinterpret_cast<ULONG_PTR>(original_));
    Current = nullptr;
}

std::vector<std::string> TRecordedFileCalls::Paths() {
    const std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> paths;
    for (const std::wstring& path : paths_) paths.push_back(Narrow(path));
    return paths;
}

HANDLE WINAPI TRecordedFileCalls::Record(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                         DWORD disposition, DWORD flags, HANDLE templateFile) {
    {
        // Held for the list only and let go before the real call, so a slow open does not hold up
        // other threads.
        const std::lock_guard<std::mutex> hold(Current->lock_);
        Current->paths_.emplace_back(path ? path : L"");
    }
    return Current->original_(path, access, share, security, disposition, flags, templateFile);
}
