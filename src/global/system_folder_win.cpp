#include "global/system_folder_win.h"

#include "global/path_text.h"
#include "global/wide_win.h"

namespace {

// Room for a folder of 254 characters and its terminating NUL.
constexpr UINT kFolderBufferSize = 255;

}  // namespace

std::string SystemFolder(FolderCall call, FolderCall fallback) {
    wchar_t buffer[kFolderBufferSize] = {};
    UINT length = call(buffer, kFolderBufferSize);
    if (length == 0 && fallback) length = fallback(buffer, kFolderBufferSize);
    // A folder that does not fit is reported by the size it needs, which counts its NUL.
    if (length == 0 || length >= kFolderBufferSize) return {};
    return StripTrailingBackslashes(Narrow(std::wstring_view(buffer, length)));
}
