/*
 * Prepares UTF-8 texts for the two kinds of box and shows them. Errors go to the system message
 * box and questions to the confirmation dialog, after a beep that a test hook can replace.
 */
#include "global/dialogs_win.h"

#include <windows.h>

#include "global/application_win.h"
#include "global/confirm_dialog_win.h"
#include "global/message_box_text_win.h"
#include "global/message_box_win.h"
#include "global/box_text.h"
#include "global/test_hooks_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"

namespace test_hooks {
std::function<void()> InsteadOfBeep;
}

namespace {

void Beep() {
    if (test_hooks::InsteadOfBeep) {
        test_hooks::InsteadOfBeep();
    } else {
        MessageBeep(0);
    }
}

}  // namespace

void ShowError(const std::string& caption, const std::string& text) {
    const std::wstring wideCaption = Widen(caption.empty() ? std::string(texts::kErrorCaption) : caption);
    const HWND owner = GetActiveWindow();
    // The same owner window goes to the text preparation and to the box itself.
    const std::wstring wideText = MessageBoxText(WithLineBreaks(text), owner);
    ShowMessageBox(owner, wideText, wideCaption, MB_ICONERROR | MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
}

int AskUser(const std::string& text, unsigned buttons) {
    Beep();
    // Checked after the beep, so an ending program still beeps but opens no dialog.
    if (Application.Terminated()) return mrCancel;
    return RunConfirmDialog(text, buttons);
}
