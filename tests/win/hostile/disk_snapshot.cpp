/*
 * Reads the files below a folder with their contents and identities. FilesBelow hands the folder
 * to Collect, which calls itself for each subfolder and adds files to one shared list. FileIdOf
 * supplies each identity and can also be called alone.
 */
#include "disk_snapshot.h"

#include <windows.h>

#include "global/handles_win.h"
#include "global/wide_win.h"
#include "support/test_files.h"

namespace {

void Collect(const std::wstring& folder, std::vector<TDiskFile>& files) {
    WIN32_FIND_DATAW data;
    const HANDLE raw = FindFirstFileW((folder + L"\\*").c_str(), &data);
    const FindHandle search(raw);
    // A folder that cannot be searched adds nothing and raises nothing.
    if (!search) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            Collect(path, files);
        } else {
            TDiskFile file;
            file.Path = Narrow(path);
            // A file whose identity cannot be had gets the all-zero one.
            file.Id = FileIdOf(file.Path).value_or(TFileId{});
            file.Bytes = ReadBytes(file.Path);
            files.push_back(std::move(file));
        }
    } while (FindNextFileW(raw, &data));
}

}  // namespace

std::vector<TDiskFile> FilesBelow(const std::string& folder) {
    std::vector<TDiskFile> files;
    Collect(Widen(folder), files);
    return files;
}

std::optional<TFileId> FileIdOf(const std::string& path) {
    // Access 0 asks for attributes only, and full sharing lets the open succeed beside other
    // handles.
    const UniqueHandle file(CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!file || !GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    // The cast comes before the shift, since a 32-bit value cannot be shifted by 32.
    return TFileId{info.dwVolumeSerialNumber,
                   static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}
