#include "dtpack/platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

struct FindCloser {
    void operator()(HANDLE find) const { FindClose(find); }
};
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FindHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser>;
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

std::string Failure(const std::string& what, const fs::path& path) {
    return what + " " + Quoted(path) + " (Windows error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

TEntryKind KindOf(const fs::path& path) {
    WIN32_FIND_DATAW data{};
    HANDLE found = FindFirstFileW(path.c_str(), &data);
    if (found == INVALID_HANDLE_VALUE) throw PackError(Failure("cannot examine", path));
    const FindHandle find(found);
    // Other reparse points (files kept in the cloud, deduplicated files) are plain files to a reader.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT))
        return TEntryKind::Link;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return TEntryKind::Folder;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return TEntryKind::Other;
    return TEntryKind::File;
}

std::optional<fs::path> ResolvedPath(const fs::path& path) {
    // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows every link; backup semantics open folders.
    HANDLE opened = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
    const FileHandle file(opened);
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) {
            buffer.resize(length);
            return fs::path(buffer);
        }
        buffer.resize(length);
    }
}

std::optional<int> CreateNewFile(const fs::path& path) {
    // Shared for reading (the bundle written is judged before it is put in place) and deleting (an
    // interrupt removes it while it is open).
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
        throw PackError(Failure("cannot create", path));
    }
    // The descriptor owns the handle from here on: closing it closes the handle.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        throw PackError("cannot create " + Quoted(path) + ": no file descriptor is left");
    }
    return fd;
}

std::optional<TFileIdentity> IdentityOf(const fs::path& path) {
    // Backup semantics open folders too; without FILE_FLAG_OPEN_REPARSE_POINT links are followed.
    HANDLE opened = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return std::nullopt;
    const FileHandle file(opened);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return TFileIdentity{info.dwVolumeSerialNumber,
                         static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

FileReader::FileReader(const fs::path& path, const std::optional<TFileIdentity>& expected) : path_(path) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link (or junction) itself, which is then no regular file.
    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        throw PackError("cannot read " + Quoted(path) + " (Windows error " + std::to_string(GetLastError()) + ")");
    FileHandle file(opened);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info))
        throw PackError("cannot read " + Quoted(path) + " (Windows error " + std::to_string(GetLastError()) + ")");
    const TFileIdentity identity{info.dwVolumeSerialNumber,
                                 static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        (expected && identity != *expected))
        throw PackError(Quoted(path) + " is no longer the regular file that was found in its tree: it was replaced "
                                       "while it was packed");
    size_ = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    handle_ = reinterpret_cast<std::intptr_t>(file.release());
}

FileReader::~FileReader() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

std::size_t FileReader::Read(char* buffer, std::size_t size) {
    DWORD got = 0;
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, ask, &got, nullptr))
        throw PackError("cannot read " + Quoted(path_) + " (Windows error " + std::to_string(GetLastError()) + ")");
    return got;
}

bool ErrorOutputIsTerminal() {
    // _isatty is true for the NUL device too; a console is what shows a line updated in place.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

namespace {

// The console's control handler runs on a thread of its own and reaches only what is static: the
// path of the one file to remove, written before the handler is installed.
wchar_t gInterruptRemoves[32768];
volatile LONG gInterruptGuarded = 0;

BOOL WINAPI RemoveAndEnd(DWORD) {
    // The file is open for writing, shared for deleting: it goes when the program ends.
    if (gInterruptGuarded) DeleteFileW(gInterruptRemoves);
    return FALSE;  // the next handler, the system's, ends the program
}

}  // namespace

RemovedOnInterrupt::RemovedOnInterrupt(const fs::path& path) {
    const std::wstring& native = path.native();
    if (gInterruptGuarded || native.size() >= std::size(gInterruptRemoves)) return;
    std::copy(native.c_str(), native.c_str() + native.size() + 1, gInterruptRemoves);
    gInterruptGuarded = 1;
    guarding_ = SetConsoleCtrlHandler(RemoveAndEnd, TRUE) != FALSE;
    if (!guarding_) gInterruptGuarded = 0;
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
    if (!guarding_) return;
    SetConsoleCtrlHandler(RemoveAndEnd, FALSE);
    gInterruptGuarded = 0;
}

}  // namespace dtpack
