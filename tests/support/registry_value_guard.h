// Lets a test write one registry value in the 32-bit view and puts back what was there before.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

class RegistryValueGuard {
public:
    // `subkey` without leading backslash; the key is created when missing and removed again.
    // Value names ignore case, as the registry compares them.
    RegistryValueGuard(HKEY root, const std::string& subkey, const std::string& name);
    RegistryValueGuard(const RegistryValueGuard&) = delete;
    RegistryValueGuard& operator=(const RegistryValueGuard&) = delete;
    ~RegistryValueGuard();

    void SetText(const std::string& text, DWORD type = REG_SZ);
    // Stores the characters as given, NULs included, with one terminating NUL after them.
    void SetRawText(const std::wstring& characters, DWORD type = REG_SZ);
    void SetBytes(const std::vector<BYTE>& bytes, DWORD type);
    void SetDword(DWORD value);
    void Delete();

private:
    struct TSavedValue {
        DWORD Type;
        std::vector<BYTE> Data;
    };

    HKEY root_;
    std::wstring subkey_;
    std::wstring name_;
    HKEY key_ = nullptr;
    bool createdKey_ = false;
    std::optional<TSavedValue> saved_;
};
