#include "global/long_path_win.h"

#include <windows.h>

#include "global/long_path.h"
#include "global/wide_win.h"

namespace {

std::string CurrentDirectory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return Narrow(buffer);
        }
        buffer.resize(length);
    }
}

}  // namespace

std::string ResolvedPath(std::string_view path) {
    // Most paths are full: the current folder is asked for only when a path needs it.
    return ExtendedLengthPath(path, IsFullPath(path) ? std::string() : CurrentDirectory());
}

std::wstring WidePath(std::string_view path) { return Widen(ResolvedPath(path)); }
