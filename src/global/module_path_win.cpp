#include "global/module_path_win.h"

#include <windows.h>

#include <algorithm>

#include "global/wide_win.h"
#include "global/win_error_win.h"

std::string ModuleFileName(std::size_t firstBufferSize) {
    std::wstring buffer(std::max<std::size_t>(firstBufferSize, 1), L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) RaiseLastError("GetModuleFileNameW");
        // A path that does not fit comes back cut to the buffer, with the full length unknown.
        if (length < size) {
            buffer.resize(length);
            return Narrow(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}
