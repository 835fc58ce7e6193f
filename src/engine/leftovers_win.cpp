/*
 * ScanOnce records the temporary names found under a folder's key, and RemoveFor later consumes
 * its matches from that record, so files that appear after the scan are not touched.
 */
#include "engine/leftovers_win.h"

#include <windows.h>

#include <algorithm>

#include "engine/handle_files_win.h"
#include "engine/temp_names.h"
#include "global/wide_win.h"

bool TLeftovers::ScanOnce(const std::string& folder, const std::string& key) {
    const auto [place, added] = found_.try_emplace(key);
    if (!added) return !place->second.Names.empty();
    UniqueHandle handle = OpenFolderToList(folder);
    // The key is already recorded, so a folder that cannot be opened is not tried again: later
    // calls return false too.
    if (!handle) return false;
    ForEachIn(handle.Get(), [&](const std::wstring& name, DWORD attributes) {
        if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) && IsTempName(Narrow(name)))
            place->second.Names.push_back(name);
    });
    if (!place->second.Names.empty()) place->second.Folder = std::move(handle);
    return !place->second.Names.empty();
}

void TLeftovers::RemoveFor(const std::string& key, const std::string& name) {
    const auto place = found_.find(key);
    if (place == found_.end() || place->second.Names.empty()) return;
    // A matching name leaves the list whether or not its file could be deleted, so each gets one
    // attempt.
    std::erase_if(place->second.Names, [&](const std::wstring& file) {
        if (!IsTempNameFor(Narrow(file), name)) return false;
        const UniqueHandle left = OpenFileIn(place->second.Folder.Get(), file);
        if (left && !IsLink(left.Get())) DeleteByHandle(left.Get());
        return true;
    });
    if (place->second.Names.empty()) place->second.Folder.Reset();
}
