#include "engine/leftovers_win.h"

#include <windows.h>

#include <algorithm>

#include "engine/temp_names.h"
#include "global/handles_win.h"
#include "global/long_path_win.h"
#include "global/wide_win.h"

void TLeftovers::ScanOnce(const std::string& folder) {
    const auto [place, added] = found_.try_emplace(folder);
    if (!added) return;
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileExW(WidePath(folder + "\\~*.tmp").c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    FindHandle owner(search);
    do {
        // A folder or a link under such a name is not a file of ours.
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        place->second.push_back(Narrow(data.cFileName));
    } while (FindNextFileW(search, &data));
}

void TLeftovers::RemoveFor(const std::string& folder, const std::string& name) {
    const auto place = found_.find(folder);
    if (place == found_.end() || place->second.empty()) return;
    std::erase_if(place->second, [&](const std::string& file) {
        if (!IsTempNameFor(file, name)) return false;
        DeleteFileW(WidePath(folder + "\\" + file).c_str());
        return true;
    });
}
