/*
 * Sets up real files and registry keys for a test and takes them down again. Both owners work
 * alike: what they create is recorded by path, and the destructor walks the record backwards, so
 * children go before the folder or key that holds them. What existed beforehand is not recorded
 * and so stays. Setup failures raise errors, while cleanup ignores them. The free functions build
 * registry values and read back state.
 */
#include "fixtures.h"

#include <aclapi.h>

#include <cstring>

#include "global/handles_win.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"

namespace {

constexpr REGSAM kView32 = KEY_WOW64_32KEY;

// Extended-length form, so that deep test folders (longer than MAX_PATH) work.
std::wstring Long(const std::string& path) { return L"\\\\?\\" + Widen(path); }

// Registry functions return their error code instead of setting the last error, so the status
// itself is passed on.
void Check(LSTATUS status, const char* what) {
    if (status != ERROR_SUCCESS) RaiseWinError(what, static_cast<std::uint32_t>(status));
}

}  // namespace

TTempTree::~TTempTree() {
    // RemoveDirectoryW takes only empty folders, hence newest first.
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
        if (made->Folder) {
            RemoveDirectoryW(made->Path.c_str());
        } else {
            // DeleteFileW refuses a read-only file, and a copy made by CopyFileW inherits its
            // source's attributes.
            SetFileAttributesW(made->Path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(made->Path.c_str());
        }
    }
}

// The part after the last backslash is not created: C:\Velmora\VelmoraMap\velmoramap.exe gives
// C:\Velmora, then C:\Velmora\VelmoraMap.
void TTempTree::MakeFolders(const std::wstring& path) {
    // Every prefix ending before a backslash after the drive ("\\?\C:\").
    for (std::size_t at = path.find(L'\\', 7); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
        const std::wstring folder = path.substr(0, at);
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            made_.push_back({folder, true});
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            RaiseLastError("CreateDirectoryW " + Narrow(folder));
        }
    }
}

void TTempTree::AddFile(const std::string& path, const std::string& content) {
    const std::wstring file = Long(path);
    MakeFolders(file);
    // CREATE_NEW fails on an existing file, so one that was there is neither overwritten nor
    // recorded for deletion.
    UniqueHandle handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) RaiseLastError("CreateFileW " + path);
    // Recorded before the write, so that a failed write still leaves the file to the destructor.
    made_.push_back({file, false});
    DWORD written = 0;
    if (!WriteFile(handle.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr)) {
        RaiseLastError("WriteFile " + path);
    }
}

// The added backslash turns the last component into a prefix too, so MakeFolders creates it.
void TTempTree::AddFolder(const std::string& path) { MakeFolders(Long(path) + L"\\"); }

void TTempTree::CopyFileTo(const std::string& source, const std::string& path) {
    const std::wstring target = Long(path);
    MakeFolders(target);
    // TRUE makes the copy fail when the target exists.
    if (!CopyFileW(Long(source).c_str(), target.c_str(), TRUE)) RaiseLastError("CopyFileW " + path);
    made_.push_back({target, false});
}

TRegValue StringValue(const std::wstring& text, DWORD type) {
    // Takes one unit more than the text, the NUL that c_str() guarantees: "D:\A" becomes 5 units,
    // 10 bytes. NULs inside the text are kept.
    return RawStringValue(std::wstring(text.c_str(), text.size() + 1), type);
}

TRegValue RawStringValue(const std::wstring& units, DWORD type) {
    TRegValue value{type, std::vector<BYTE>(units.size() * sizeof(wchar_t))};
    if (!units.empty()) std::memcpy(value.Bytes.data(), units.data(), value.Bytes.size());
    return value;
}

TRegValue DwordValue(DWORD number) {
    TRegValue value{REG_DWORD, std::vector<BYTE>(sizeof number)};
    std::memcpy(value.Bytes.data(), &number, sizeof number);
    return value;
}

TTempUninstallEntries::TTempUninstallEntries() {
    // Key by key, so that only what was missing is recorded (and deleted afterwards).
    const std::wstring full = kUninstallPath;
    // The last pass has `at` == npos, where substr yields the whole path. The break must follow
    // it, since npos + 1 wraps to 0 and the walk would start again.
    for (std::size_t at = full.find(L'\\');; at = full.find(L'\\', at + 1)) {
        const std::wstring path = full.substr(0, at);
        RegKey key;
        DWORD disposition = 0;
        Check(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_READ | kView32, nullptr,
                              key.Receive(), &disposition),
              "RegCreateKeyExW");
        if (disposition == REG_CREATED_NEW_KEY) madeKeys_.push_back(path);
        if (at == std::wstring::npos) break;
    }
}

TTempUninstallEntries::~TTempUninstallEntries() {
    // RegDeleteKeyExW refuses a key that still has subkeys, so entries go before the uninstall
    // key.
    for (auto path = madeKeys_.rbegin(); path != madeKeys_.rend(); ++path) {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path->c_str(), kView32, 0);
    }
}

void TTempUninstallEntries::AddEntry(const std::string& name) {
    const std::wstring path = std::wstring(kUninstallPath) + L"\\" + Widen(name);
    RegKey key;
    DWORD disposition = 0;
    Check(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_READ | kView32, nullptr, key.Receive(),
                          &disposition),
          "RegCreateKeyExW");
    // Thrown before the path is recorded, so the destructor leaves a foreign entry alone.
    if (disposition != REG_CREATED_NEW_KEY) throw std::runtime_error("uninstall entry already there: " + name);
    madeKeys_.push_back(path);
}

void TTempUninstallEntries::SetValue(const std::string& entry, const std::string& valueName, const TRegValue& value) {
    const std::wstring path = std::wstring(kUninstallPath) + L"\\" + Widen(entry);
    RegKey key;
    // Opens without creating, so AddEntry must have made the entry first.
    Check(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE | kView32, key.Receive()), "RegOpenKeyExW");
    Check(RegSetValueExW(key.Get(), Widen(valueName).c_str(), 0, value.Type, value.Bytes.data(),
                         static_cast<DWORD>(value.Bytes.size())),
          "RegSetValueExW");
}

void TTempUninstallEntries::DenyAccess(const std::string& entry) {
    const std::wstring path = std::wstring(kUninstallPath) + L"\\" + Widen(entry);
    RegKey key;
    Check(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, WRITE_DAC | kView32, key.Receive()), "RegOpenKeyExW");
    // A bare header with no entries. A DACL that is present but empty grants access to nobody,
    // whereas a null DACL would grant it to everyone.
    ACL empty{};
    if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) RaiseLastError("InitializeAcl");
    SECURITY_DESCRIPTOR descriptor{};
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) {
        RaiseLastError("InitializeSecurityDescriptor");
    }
    if (!SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE)) RaiseLastError("SetSecurityDescriptorDacl");
    Check(RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, &descriptor), "RegSetKeySecurity");
}

bool KeyExists(const std::wstring& path) {
    RegKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kView32, key.Receive()) == ERROR_SUCCESS;
}

std::vector<std::string> EnumerateSubkeys(const std::wstring& path) {
    RegKey key;
    Check(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kView32, key.Receive()), "RegOpenKeyExW");
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // In: the buffer size with NUL; out: the name's length without it. It must be reset on
        // each pass, or a short name would shrink the room for the next. Key names have at most
        // 255 characters.
        DWORD length = 256;
        const LSTATUS status = RegEnumKeyExW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        Check(status, "RegEnumKeyExW");
        names.push_back(Narrow(std::wstring_view(name, length)));
    }
    return names;
}

// A value overwritten in place leaves both counts equal; only the write time shows it.
bool TKeyState::operator==(const TKeyState& other) const {
    return CompareFileTime(&LastWrite, &other.LastWrite) == 0 && Subkeys == other.Subkeys && Values == other.Values;
}

TKeyState KeyState(const std::wstring& path) {
    RegKey key;
    Check(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kView32, key.Receive()), "RegOpenKeyExW");
    TKeyState state;
    Check(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &state.Subkeys, nullptr, nullptr, &state.Values,
                           nullptr, nullptr, nullptr, &state.LastWrite),
          "RegQueryInfoKeyW");
    return state;
}

bool PathExists(const std::string& path) { return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ProgramFolder() {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer size means the path was cut off, so it counts as failure like
    // 0.
    if (length == 0 || length >= buffer.size()) RaiseLastError("GetModuleFileNameW");
    buffer.resize(length);
    return Narrow(buffer.substr(0, buffer.rfind(L'\\')));
}
