// The "..." button: the system's folder chooser, starting at the typed folder.
#include <shlobj.h>

#include <memory>

#include "app/form_main_win.h"
#include "global/application_win.h"
#include "global/error_mode_win.h"
#include "global/folders_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"

namespace {

struct PidlFree {
    void operator()(ITEMIDLIST* pidl) const noexcept { CoTaskMemFree(pidl); }
};
using UniquePidl = std::unique_ptr<ITEMIDLIST, PidlFree>;

int CALLBACK SelectInitialFolder(HWND chooser, UINT message, LPARAM, LPARAM initialFolder) {
    if (message == BFFM_INITIALIZED && initialFolder) SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, initialFolder);
    return 0;
}

}  // namespace

void TFormMain::BBrowsePathClick() {
    const std::string typed = ControlText(EInstallPath);
    // Even a chooser that is then cancelled leaves the typed folder created.
    ForceDirectories(typed);
    const std::wstring initial = !typed.empty() && DirExistsQuiet(typed) ? Widen(typed) : std::wstring();
    const std::wstring prompt = Widen(texts::kChooseFolderPrompt);

    BROWSEINFOW browse{};
    browse.hwndOwner = Handle;
    browse.pidlRoot = nullptr;
    browse.lpszTitle = prompt.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = SelectInitialFolder;
    browse.lParam = initial.empty() ? 0 : reinterpret_cast<LPARAM>(initial.c_str());

    UniquePidl chosen;
    {
        // The chooser disables its owner itself and enables it again before it closes, so that
        // the activation comes back to the owner; the program's other windows are disabled here.
        TDisabledWindows disabled(Handle);
        // No critical-error box (a drive without a disk) while the chooser is open.
        QuietErrorMode quiet;
        chosen.reset(SHBrowseForFolderW(&browse));
    }
    if (!chosen) return;
    std::wstring path(MAX_PATH, L'\0');
    if (!SHGetPathFromIDListW(chosen.get(), path.data())) return;
    path.resize(wcslen(path.c_str()));
    SetControlText(EInstallPath, Narrow(path));
}
