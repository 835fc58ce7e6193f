#include "engine/archive_view_win.h"

#include <windows.h>

#include <unordered_map>

#include "engine/file_stream_win.h"
#include "global/error_mode_win.h"
#include "global/long_path_win.h"
#include "global/path_text.h"
#include "global/shell_folders_win.h"
#include "global/win_error_win.h"
#include "global/windows_names.h"

TEntryPlace PlaceOfEntry(const std::string& folder, const std::string& name, std::string resolvedFolder,
                         std::string resolvedTarget) {
    if (resolvedFolder.empty()) resolvedFolder = ResolvedPath(folder);
    if (resolvedTarget.empty()) resolvedTarget = ResolvedPath(folder + "\\" + name);
    TEntryPlace place;
    place.Folder = folder;
    place.FolderKey = FoldCaseAsWindows(resolvedFolder);
    place.TargetKey = FoldCaseAsWindows(resolvedTarget);
    place.Target = std::move(resolvedTarget);
    return place;
}

TArchiveView OpenArchiveView(const std::string& path) {
    TArchiveView view;
    view.Path = path;
    DWORD error = ERROR_SUCCESS;
    {
        const QuietErrorMode quiet;
        view.Handle = OpenArchiveFile(path);
        if (!view.Handle) error = GetLastError();
    }
    if (!view.Handle) {
        view.State = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TArchiveView::TState::Absent
                                                                                     : TArchiveView::TState::Unreadable;
        return view;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(view.Handle.Get(), &size)) {
        view.State = TArchiveView::TState::Unreadable;
        return view;
    }
    view.State = TArchiveView::TState::Open;
    view.Size = size.QuadPart;
    return view;
}

TArchiveView CarriedArchiveView(const std::string& path, HANDLE bundle, std::int64_t begin, std::int64_t size) {
    TArchiveView view;
    view.Path = path;
    view.State = TArchiveView::TState::Open;
    view.Carrier = bundle;
    view.Begin = begin;
    view.Size = size;
    return view;
}

void ReadViewBlocks(TArchiveView& view) {
    // Unbuffered: the check seeks before each 4-byte read, and a buffer would be refilled for
    // every one of them. The table itself is read ahead by its own reader.
    TFileByteSource source(BytesOf(view), 0);
    // The table is read from the start whatever read the handle before (the seal check reads at
    // positions, and a positional read moves the file pointer).
    if (!source.Seek(0)) RaiseLastError("SetFilePointerEx");
    view.Check = ReadTableAndBlocks(source);
}

void PlaceViewEntries(TArchiveView& view, const std::string& installDir) {
    const auto& items = view.Check.Table.Items;
    view.Places.clear();
    view.Places.reserve(items.size());
    view.PlacedFor = installDir;
    std::unordered_map<std::string, std::string> expanded;  // each stored folder part expanded once
    for (const TFileItem& item : items) {
        const TSplitPath stored = SplitFilePath(item.Name);
        auto folder = expanded.find(stored.Folder);
        if (folder == expanded.end())
            folder = expanded.emplace(stored.Folder, ExpandPathMacros(stored.Folder, installDir)).first;
        view.Places.push_back(PlaceOfEntry(folder->second, stored.Name));
    }
}
