// What the discovery tests put on drive C and into the registry, each removed again by its owner.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Files and folders made for one test. Missing folders above them are made too and recorded; the
// destructor removes, newest first, exactly what was made here (never a folder that was there).
class TTempTree {
public:
    TTempTree() = default;
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;
    ~TTempTree();

    void AddFile(const std::string& path, const std::string& content = "MZ");
    void AddFolder(const std::string& path);
    // Copies an existing file to `path` (making missing folders). Paths may be longer than MAX_PATH.
    void CopyFileTo(const std::string& source, const std::string& path);

private:
    void MakeFolders(const std::wstring& path);

    struct TMade {
        std::wstring Path;
        bool Folder;
    };
    std::vector<TMade> made_;
};

// A registry value as stored: its type and raw bytes.
struct TRegValue {
    DWORD Type;
    std::vector<BYTE> Bytes;
};
// A string value of type `type` (REG_SZ, REG_EXPAND_SZ), stored with its terminating NUL.
TRegValue StringValue(const std::wstring& text, DWORD type = REG_SZ);
// Exactly these UTF-16 units, no NUL added (to store a NUL inside).
TRegValue RawStringValue(const std::wstring& units, DWORD type = REG_SZ);
TRegValue DwordValue(DWORD number);

// The key the installer reads, 32-bit view, without the leading backslash RegCreateKeyExW refuses.
inline constexpr wchar_t kUninstallPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Uninstall entries made for one test in HKLM's 32-bit view. The uninstall key and the keys above
// it are made when missing; the destructor deletes the entries and every key made here.
class TTempUninstallEntries {
public:
    TTempUninstallEntries();
    TTempUninstallEntries(const TTempUninstallEntries&) = delete;
    TTempUninstallEntries& operator=(const TTempUninstallEntries&) = delete;
    ~TTempUninstallEntries();

    void AddEntry(const std::string& name);
    void SetValue(const std::string& entry, const std::string& valueName, const TRegValue& value);
    // Gives the entry an empty access list, so that nobody may open it for reading.
    void DenyAccess(const std::string& entry);

private:
    std::vector<std::wstring> madeKeys_;  // paths under HKLM, in the order they were made
};

// Whether `path` (under HKLM, 32-bit view) opens for reading.
bool KeyExists(const std::wstring& path);
// Subkey names of `path` (under HKLM, 32-bit view), in the order RegEnumKeyExW gives them.
std::vector<std::string> EnumerateSubkeys(const std::wstring& path);

// What changes when anything writes to a key: its last write time and its counts.
struct TKeyState {
    FILETIME LastWrite{};
    DWORD Subkeys = 0;
    DWORD Values = 0;
    bool operator==(const TKeyState& other) const;
};
TKeyState KeyState(const std::wstring& path);

// Whether a file (or folder) exists at `path`, as the attributes say.
bool PathExists(const std::string& path);
// The folder of the running test program.
std::string ProgramFolder();
