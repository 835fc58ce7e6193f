#include "engine/leftovers_win.h"

#include <windows.h>

#include <algorithm>

#include "engine/plain_files_win.h"
#include "engine/temp_names.h"
#include "global/long_path_win.h"

void TLeftovers::ScanOnce(const std::string& folder) {
    const auto [place, added] = found_.try_emplace(folder);
    if (!added) return;
    ForEachPlainFile(folder, "~*.tmp", [&](const std::string& file) { place->second.push_back(file); });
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
