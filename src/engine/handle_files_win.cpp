#include "engine/handle_files_win.h"

#include <winternl.h>

#include <cstring>
#include <vector>

#include "global/long_path_win.h"

namespace {

// Native open options of NtCreateFile (documented with it) that the Win32 headers do not all carry.
constexpr ULONG kOpenReparsePoint = 0x00200000;  // FILE_OPEN_REPARSE_POINT
constexpr ULONG kDirectoryFile = 0x00000001;     // FILE_DIRECTORY_FILE
constexpr ULONG kNonDirectoryFile = 0x00000040;  // FILE_NON_DIRECTORY_FILE
constexpr ULONG kSynchronousIo = 0x00000020;     // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kDispositionOpen = 1;            // FILE_OPEN
constexpr ULONG kDispositionCreate = 2;          // FILE_CREATE

using TNtCreateFile = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                       ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using TRtlNtStatusToDosError = ULONG(NTAPI*)(NTSTATUS);

// ntdll.dll is mapped into every process before any of its code runs: it cannot be planted, and
// looking its functions up needs no load.
template <class Function>
Function Ntdll(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// The native open: relative to `root` when it is given, else `name` is a full native path.
UniqueHandle NtOpen(HANDLE root, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                    ULONG options) {
    static_assert(sizeof(wchar_t) == 2);
    const auto create = Ntdll<TNtCreateFile>("NtCreateFile");
    const auto toError = Ntdll<TRtlNtStatusToDosError>("RtlNtStatusToDosError");
    if (!create || !toError) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return {};
    }
    if (name.size() * sizeof(wchar_t) > 0xFFFE) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    std::wstring text(name);
    UNICODE_STRING unicode;
    unicode.Buffer = text.data();
    unicode.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    unicode.MaximumLength = unicode.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    const NTSTATUS result = create(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL,
                                   share, disposition, options | kSynchronousIo, nullptr, 0);
    if (result < 0) {
        SetLastError(toError(result));
        return {};
    }
    return UniqueHandle(handle);
}

// The native form of a full path: "\??\C:\..." for "\\?\C:\...".
std::wstring NativePath(const std::string& path) {
    std::wstring wide = WidePath(path);
    if (wide.starts_with(L"\\\\?\\")) wide[1] = L'?';
    return wide;
}

// The attributes of the open file or folder; nothing when the system cannot say.
std::optional<DWORD> AttributesOf(HANDLE file) {
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) return std::nullopt;
    return info.FileAttributes;
}

constexpr ACCESS_MASK kHeldFolderAccess = DELETE | FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kHeldFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

std::optional<TFolderIdentity> IdentityOf(HANDLE file) {
    FILE_ID_INFO info{};
    if (!GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info)) return std::nullopt;
    TFolderIdentity identity;
    identity.Volume = info.VolumeSerialNumber;
    static_assert(sizeof info.FileId.Identifier == sizeof identity.Id);
    std::memcpy(identity.Id.data(), info.FileId.Identifier, identity.Id.size());
    if (!identity.Known()) return std::nullopt;
    return identity;
}

UniqueHandle CreateFolderHeld(const std::string& path) {
    UniqueHandle folder = NtOpen(nullptr, NativePath(path), kHeldFolderAccess, kHeldFolderSharing, kDispositionCreate,
                                 kDirectoryFile | kOpenReparsePoint);
    if (!folder && GetLastError() == ERROR_FILE_EXISTS) SetLastError(ERROR_ALREADY_EXISTS);
    return folder;
}

UniqueHandle OpenFolderHeld(const std::string& path) {
    return NtOpen(nullptr, NativePath(path), kHeldFolderAccess, kHeldFolderSharing, kDispositionOpen,
                  kOpenReparsePoint);
}

UniqueHandle OpenFolderHeldIn(HANDLE parent, std::wstring_view name, bool openLink) {
    if (parent && (name.empty() || name.find_first_of(L"\\/:") != std::wstring_view::npos)) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    // Held, not deleted: without DELETE access of its own, the handle stands in the way of no open of
    // the folder but one for deleting or renaming it (a listing that does not share deleting too).
    return NtOpen(parent, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, kHeldFolderSharing,
                  kDispositionOpen, kDirectoryFile | (openLink ? kOpenReparsePoint : 0));
}

bool IsLinkReparsePoint(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) return false;
    return (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (info.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT || info.ReparseTag == IO_REPARSE_TAG_SYMLINK);
}

UniqueHandle OpenFolderToList(const std::string& path) {
    return UniqueHandle(CreateFileW(WidePath(path).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool FolderIsPlain(HANDLE folder) {
    const std::optional<DWORD> attributes = AttributesOf(folder);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) && !(*attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsLink(HANDLE file) {
    const std::optional<DWORD> attributes = AttributesOf(file);
    return !attributes || (*attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

UniqueHandle OpenFileIn(HANDLE folder, std::wstring_view name) {
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring_view::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    return NtOpen(folder, name, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  kDispositionOpen, kNonDirectoryFile | kOpenReparsePoint);
}

bool ForEachIn(HANDLE folder, const std::function<void(const std::wstring& name, DWORD attributes)>& each) {
    // Large enough for many entries per call, aligned for the records in it.
    std::vector<LONGLONG> buffer(64 * 1024 / sizeof(LONGLONG));
    for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;; kind = FileFullDirectoryInfo) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(LONGLONG))))
            return GetLastError() == ERROR_NO_MORE_FILES;
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        for (std::size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes + offset);
            const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") each(name, entry->FileAttributes);
            if (entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
    }
}

bool DeleteByHandle(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}
