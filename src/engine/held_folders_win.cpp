#include "engine/held_folders_win.h"

#include <vector>

#include "engine/handle_files_win.h"
#include "global/long_path_win.h"
#include "global/wide_win.h"
#include "global/windows_names.h"

namespace {

// The path Windows gives the open file or folder ("\\?\C:\..."); empty when it gives none.
std::wstring FinalPath(HANDLE file) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// True when what was opened as `name` below a folder whose path is `parent` lies elsewhere: under
// Wine a link (a Unix symbolic link) is followed even where the open asks not to, and shows no
// reparse point; the path of what was opened tells. A short name (8.3) is judged by its folder.
bool ReachedElsewhere(HANDLE opened, const std::wstring& parent, const std::wstring& name) {
    const std::wstring final = FinalPath(opened);
    if (parent.empty() || final.empty()) return false;
    const std::wstring base = parent.ends_with(L'\\') ? parent : parent + L'\\';
    if (SamePath(final, base + name)) return false;
    if (name.find(L'~') == std::wstring::npos) return true;
    return !(final.size() > base.size() && SamePath(final.substr(0, base.size()), base) &&
             final.find(L'\\', base.size()) == std::wstring::npos);
}

// The path as a person names it: without the extended-length prefix.
std::string AsNamed(const std::wstring& extended) {
    if (extended.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + Narrow(extended.substr(8));
    if (extended.starts_with(L"\\\\?\\")) return Narrow(extended.substr(4));
    return Narrow(extended);
}

// Where the volume's root ends in an extended-length path ("\\?\C:\", "\\?\UNC\server\share\");
// 0 for any other form.
std::size_t RootLength(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        const std::size_t server = path.find(L'\\', 8);
        if (server == std::wstring::npos) return 0;
        const std::size_t share = path.find(L'\\', server + 1);
        return share == std::wstring::npos ? 0 : share + 1;
    }
    if (path.size() >= 7 && path.starts_with(L"\\\\?\\") && path[5] == L':' && path[6] == L'\\') return 7;
    return 0;
}

}  // namespace

std::string THeldFolders::Hold(const std::string& folder) {
    std::wstring path = WidePath(folder);
    while (path.ends_with(L'\\') && path.size() > RootLength(path)) path.pop_back();
    const std::size_t rootLength = RootLength(path);
    if (rootLength == 0) return {};
    std::wstring walked = path.substr(0, rootLength);
    const THeld* parent = nullptr;
    {
        auto [root, added] = held_.try_emplace(FoldCaseAsWindows(Narrow(walked)));
        if (added) {
            root->second.Handle = OpenFolderHeldIn(nullptr, L"\\??\\" + walked.substr(4), false);
            root->second.Final = root->second.Handle ? FinalPath(root->second.Handle.Get()) : std::wstring();
        }
        if (!root->second.Handle) return {};
        parent = &root->second;
    }
    for (std::size_t at = rootLength; at < path.size();) {
        const std::size_t end = std::min(path.find(L'\\', at), path.size());
        const std::wstring name = path.substr(at, end - at);
        at = end + 1;
        walked += (walked.ends_with(L'\\') ? L"" : L"\\") + name;
        const std::string key = FoldCaseAsWindows(Narrow(walked));
        if (const auto found = held_.find(key); found != held_.end()) {
            parent = &found->second;
            continue;
        }
        THeld opened;
        opened.Handle = OpenFolderHeldIn(parent->Handle.Get(), name, true);
        // Missing, or not a folder: made, or judged, at its turn.
        if (!opened.Handle) return {};
        if (IsLinkReparsePoint(opened.Handle.Get()) || ReachedElsewhere(opened.Handle.Get(), parent->Final, name))
            return AsNamed(walked);
        // Another kind of reparse point is an ordinary folder: opened as such, its filter does its work.
        if (IsLink(opened.Handle.Get())) opened.Handle = OpenFolderHeldIn(parent->Handle.Get(), name, false);
        if (!opened.Handle) return {};
        opened.Final = FinalPath(opened.Handle.Get());
        parent = &held_.emplace(key, std::move(opened)).first->second;
    }
    return {};
}

HANDLE THeldFolders::Find(const std::string& folder) const {
    std::wstring path = WidePath(folder);
    while (path.ends_with(L'\\') && path.size() > RootLength(path)) path.pop_back();
    const auto found = held_.find(FoldCaseAsWindows(Narrow(path)));
    return found == held_.end() ? nullptr : found->second.Handle.Get();
}

bool WrittenOnlyThroughItsName(HANDLE file, const std::wstring& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return false;
    if (info.nNumberOfLinks != 1 || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // Under Wine a link to a file shows neither: the name Windows gives what was opened tells. Only
    // the name is compared, as its folder may be named another way (a drive made with subst).
    const std::wstring final = FinalPath(file);
    const std::wstring name = path.substr(path.rfind(L'\\') + 1);
    if (final.empty() || name.find(L'~') != std::wstring::npos) return true;
    return SamePath(final.substr(final.rfind(L'\\') + 1), name);
}
