#include "global/registry_watch_win.h"

#include "global/registry_win.h"

namespace {

constexpr DWORD kEverything = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_LAST_SET |
                              REG_NOTIFY_CHANGE_SECURITY;

}  // namespace

bool TRegistryWatch::Arm(HKEY root, const std::string& subkey) {
    key_ = RegKey();
    event_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_) return false;
    // A missing key is watched from the nearest key above it that exists; the root itself is
    // never watched (a predefined handle is not ours to hold).
    std::string path = subkey;
    while (!OpenRegistryKey(root, path, key_)) {
        const auto cut = path.find_last_of('\\');
        if (cut == std::string::npos || cut == 0) return false;
        path.resize(cut);
    }
    // The whole subtree: the watched key may be an ancestor of the one that matters.
    if (RegNotifyChangeKeyValue(key_.Get(), TRUE, kEverything, event_.Get(), TRUE) != ERROR_SUCCESS) {
        key_ = RegKey();
        return false;
    }
    return true;
}
