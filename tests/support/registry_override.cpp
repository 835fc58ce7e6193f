/*
 * Redirects two predefined registry roots of the process to fresh scratch keys for the life of one
 * object. The constructor clears leftovers, creates both keys and only then redirects; the
 * destructor ends the redirection before it deletes. The order matters because the scratch path is
 * itself resolved through HKEY_CURRENT_USER.
 */
#include "support/registry_override.h"

#include "global/win_error_win.h"

namespace {

RegKey CreateKey(const std::wstring& path) {
    RegKey key;
    const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           key.Receive(), nullptr);
    if (status != ERROR_SUCCESS) RaiseWinError("RegCreateKeyExW", static_cast<std::uint32_t>(status));
    return key;
}

void Override(HKEY root, HKEY with) {
    const LSTATUS status = RegOverridePredefKey(root, with);
    if (status != ERROR_SUCCESS) RaiseWinError("RegOverridePredefKey", static_cast<std::uint32_t>(status));
}

void DeleteScratch(const std::wstring& scratch) {
    RegDeleteTreeW(HKEY_CURRENT_USER, scratch.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, scratch.c_str());
}

}  // namespace

RegistryOverride::RegistryOverride()
    : scratch_(L"Software\\InstallerTestScratch\\" + std::to_wstring(GetCurrentProcessId())) {
    // A scratch key left by an earlier process of the same id (one ended by its timeout) goes first.
    DeleteScratch(scratch_);
    machine_ = CreateKey(scratch_ + L"\\HKLM");
    user_ = CreateKey(scratch_ + L"\\HKCU");
    Override(HKEY_LOCAL_MACHINE, machine_.Get());
    try {
        Override(HKEY_CURRENT_USER, user_.Get());
    } catch (...) {
        // The destructor does not run when the constructor throws, so the first redirection is
        // ended here. HKEY_CURRENT_USER is still the real one, as DeleteScratch needs.
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        DeleteScratch(scratch_);
        throw;
    }
}

RegistryOverride::~RegistryOverride() {
    // Must come before DeleteScratch, which would otherwise look for the path inside the scratch
    // key.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    user_ = RegKey();
    machine_ = RegKey();
    DeleteScratch(scratch_);
}
