/*
 * Saves one registry value on construction, lets a test overwrite or delete it, and puts it back
 * on destruction. The constructor opens or creates the key, settles the spelling of the name and
 * reads type and bytes into saved_. An empty saved_ tells the destructor to delete whatever the
 * test wrote. The setters all end in SetBytes, which throws on failure, while the destructor
 * ignores errors.
 */
#include "support/registry_value_guard.h"

#include "global/wide_win.h"
#include "global/win_error_win.h"

namespace {

constexpr REGSAM kAccess = KEY_READ | KEY_WRITE | KEY_WOW64_32KEY;

void Check(LSTATUS status, const char* what) {
    if (status != ERROR_SUCCESS) RaiseWinError(what, static_cast<std::uint32_t>(status));
}

// Finds the spelling the registry holds: asked for "path" where "Path" is stored, it returns
// "Path". Without a match, as for a missing value, the name comes back as given.
std::wstring StoredName(HKEY key, const std::wstring& name) {
    // Value names have at most 16383 characters, so the longest fits with its NUL.
    wchar_t stored[16384];
    for (DWORD index = 0;; ++index) {
        // Set anew on each turn, because the call replaces it with the length of the name found.
        DWORD length = 16384;
        if (RegEnumValueW(key, index, stored, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return name;
        if (CompareStringOrdinal(stored, static_cast<int>(length), name.c_str(), static_cast<int>(name.size()),
                                 TRUE) == CSTR_EQUAL)
            return std::wstring(stored, length);
    }
}

}  // namespace

RegistryValueGuard::RegistryValueGuard(HKEY root, const std::string& subkey, const std::string& name)
    : root_(root), subkey_(Widen(subkey)), name_(Widen(name)) {
    DWORD disposition = 0;
    Check(RegCreateKeyExW(root_, subkey_.c_str(), 0, nullptr, 0, kAccess, nullptr, &key_, &disposition),
          "RegCreateKeyExW");
    createdKey_ = disposition == REG_CREATED_NEW_KEY;
    // Value names ignore case: what was there comes back under the name it was stored with.
    name_ = StoredName(key_, name_);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key_, name_.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        TSavedValue saved{type, std::vector<BYTE>(size)};
        const LSTATUS status = RegQueryValueExW(key_, name_.c_str(), nullptr, &type, saved.Data.data(), &size);
        if (status != ERROR_SUCCESS) {
            // The destructor will not run after a throw from here, so the key is closed by hand.
            RegCloseKey(key_);
            Check(status, "RegQueryValueExW");
        }
        saved.Data.resize(size);
        saved_ = std::move(saved);
    }
}

RegistryValueGuard::~RegistryValueGuard() {
    if (saved_) {
        RegSetValueExW(key_, name_.c_str(), 0, saved_->Type, saved_->Data.data(),
                       static_cast<DWORD>(saved_->Data.size()));
    } else {
        RegDeleteValueW(key_, name_.c_str());
    }
    RegCloseKey(key_);
    // Names the same 32-bit view the key was created in. The call does not remove a key that has
    // subkeys.
    if (createdKey_) RegDeleteKeyExW(root_, subkey_.c_str(), KEY_WOW64_32KEY, 0);
}

void RegistryValueGuard::SetText(const std::string& text, DWORD type) { SetRawText(Widen(text), type); }

void RegistryValueGuard::SetRawText(const std::wstring& characters, DWORD type) {
    // The count takes in the NUL that c_str() guarantees: "ab" gives (2 + 1) * 2 = 6 bytes.
    const auto* bytes = reinterpret_cast<const BYTE*>(characters.c_str());
    SetBytes(std::vector<BYTE>(bytes, bytes + (characters.size() + 1) * sizeof(wchar_t)), type);
}

void RegistryValueGuard::SetBytes(const std::vector<BYTE>& bytes, DWORD type) {
    Check(RegSetValueExW(key_, name_.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
          "RegSetValueExW");
}

void RegistryValueGuard::SetDword(DWORD value) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&value);
    SetBytes(std::vector<BYTE>(bytes, bytes + sizeof value), REG_DWORD);
}

void RegistryValueGuard::Delete() {
    // A value that is already missing counts as deleted.
    const LSTATUS status = RegDeleteValueW(key_, name_.c_str());
    if (status != ERROR_FILE_NOT_FOUND) Check(status, "RegDeleteValueW");
}
