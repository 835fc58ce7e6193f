/*
 * Serves a cached folder path, polling registry change events before each reuse.
 */
#include "global/fonts_folder_win.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "global/shell_folders_win.h"

const std::string& TFontsFolder::Get() {
    if (!kept_ || AnyChanged()) {
        // Cleared before the read, so that if GetShellFolder throws, the next Get reads again
        // instead of returning a stale path.
        kept_ = false;
        watches_.clear();
        path_ = GetShellFolder("Fonts", watches_);
        kept_ = std::all_of(watches_.begin(), watches_.end(), [](const TRegistryWatch& watch) { return watch.Armed(); });
    }
    return path_;
}

bool TFontsFolder::AnyChanged() const {
    std::array<HANDLE, 2> events{};
    DWORD count = 0;
    for (const TRegistryWatch& watch : watches_) events.at(count++) = watch.Event();
    return WaitForMultipleObjects(count, events.data(), FALSE, 0) != WAIT_TIMEOUT;
}
