#include "global/application_win.h"

#include "global/box_text.h"
#include "global/message_box_text_win.h"
#include "global/message_box_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"

TApplication Application;

void TApplication::ProcessMessages() { ProcessQueued(PM_REMOVE, {}); }

void TApplication::ProcessMessagesExceptPaint(const std::function<void()>& beforeDispatch) {
    ProcessQueued(PM_REMOVE | PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE, beforeDispatch);
}

void TApplication::ProcessQueued(UINT peekFlags, const std::function<void()>& beforeDispatch) {
    MSG message;
    bool first = true;
    while (PeekMessageW(&message, nullptr, 0, 0, peekFlags)) {
        if (message.message == WM_QUIT) {
            terminated_ = true;
            continue;
        }
        if (first && beforeDispatch) beforeDispatch();
        first = false;
        Dispatch(message);
    }
}

void TApplication::Run() {
    while (!terminated_) {
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            terminated_ = true;
        } else if (got == -1) {
            // Only an invalid window filter makes GetMessageW fail, and none is passed; ending is
            // better than spinning.
            terminated_ = true;
        } else {
            Dispatch(message);
        }
    }
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::Dispatch(MSG& message) {
    Guard([&] {
        if (filter_ && filter_(message)) return;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    });
}

void TApplication::Guard(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowErrorBox(std::string(texts::kUnknownError));
    }
}

void TApplication::ShowException(const std::exception& error) noexcept {
    try {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowErrorBox(std::string(texts::kUnknownError));
    }
}

void TApplication::ShowErrorBox(const std::string& message) noexcept {
    try {
        const std::wstring text = MessageBoxText(ApplicationErrorText(message), mainWindow_);
        const std::wstring caption = Widen(title_);
        // The owner is disabled by the box itself; the others are disabled here, and only after
        // the box has enabled its owner again are they enabled, so activation returns to the owner.
        TDisabledWindows others(mainWindow_);
        ShowMessageBox(mainWindow_, text, caption, MB_ICONERROR | MB_OK);
    } catch (...) {
        // Nothing is left to tell the user with; processing goes on.
    }
}

namespace {

struct DisableContext {
    HWND except;
    std::vector<HWND>* disabled;
};

BOOL CALLBACK DisableOne(HWND window, LPARAM param) {
    auto* context = reinterpret_cast<DisableContext*>(param);
    if (window != context->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
        // No exception may leave a callback that the system calls.
        try {
            context->disabled->push_back(window);
        } catch (...) {
            return FALSE;
        }
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

}  // namespace

TDisabledWindows::TDisabledWindows(HWND except) {
    DisableContext context{except, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&context));
}

TDisabledWindows::~TDisabledWindows() {
    for (HWND window : disabled_) {
        if (IsWindow(window)) EnableWindow(window, TRUE);
    }
}
