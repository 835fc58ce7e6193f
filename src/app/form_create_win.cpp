// The creation handler: what the window knows before it is first shown.
#include "app/form_main_win.h"
#include "global/globals.h"
#include "global/text.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"

namespace {

std::string ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) RaiseLastError("GetModuleFileNameW");
        if (length < path.size()) {
            path.resize(length);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

void TFormMain::FormCreate() {
    SourceDir = SplitFilePath(ModulePath()).Folder;
    Installing = false;
    Paused = false;
    Aborted = false;
}
