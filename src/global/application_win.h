// The application object of the window layer: one thread, one main loop, a processing of pending
// messages that never waits, a flag for a seen quit request, and one catch point per dispatch.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "global/fonts_folder_win.h"

class TApplication {
public:
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    HWND MainWindow() const { return mainWindow_; }
    void SetMainWindow(HWND window) { mainWindow_ = window; }

    // Dispatches everything queued for this thread and returns when the queue is empty. A quit
    // request met here is recorded (Terminated) and does not stop the caller.
    void ProcessMessages();
    // The same, but windows waiting to be painted stay so: input, posted and sent messages are
    // handled, and the next ProcessMessages (or a modal loop) paints. For callers that process
    // messages far more often than a screen shows frames. `beforeDispatch` runs once before the
    // first message taken from the queue is dispatched (not when there is none).
    void ProcessMessagesExceptPaint(const std::function<void()>& beforeDispatch = {});
    // The main loop: waits for and dispatches messages until a quit request has been seen, here
    // or by a ProcessMessages inside a handler.
    void Run();
    // Posts a quit request; the program ends when control is back in the main loop.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Records a quit request taken from the queue by a nested loop (a modal dialog).
    void NoteQuit() { terminated_ = true; }
    // Tests run many loops in one process; the program itself never forgets a quit request.
    void ForgetQuitForTests() { terminated_ = false; }

    // The catch point of a dispatch: runs the handler and shows an escaped error in the
    // application error box (caption = title, stop icon, "." added after a last character above
    // '.'), then goes on.
    // Window procedures call their handlers through Guard: a C++ exception must never unwind
    // through the system's frames of a window procedure.
    void Guard(const std::function<void()>& handler) noexcept;
    void ShowException(const std::exception& error) noexcept;

    // Sees every message that Run and ProcessMessages take from the queue before it is translated
    // and dispatched (keyboard shortcuts, dialog navigation); returning true means it was handled
    // and is dispatched no further. It runs inside the catch point. Modal dialogs with loops of
    // their own do not call it, so it should handle only messages for its own windows.
    using MessageFilter = std::function<bool(MSG&)>;
    void SetMessageFilter(MessageFilter filter) { filter_ = std::move(filter); }

    // The fonts folder of the folder macros, kept from one expansion to the next for the program's
    // whole life, while the registry reports no change.
    TFontsFolder& FontsFolder() { return fontsFolder_; }

private:
    void ProcessQueued(UINT peekFlags, const std::function<void()>& beforeDispatch);
    void Dispatch(MSG& message);
    void ShowErrorBox(const std::string& message) noexcept;

    std::string title_;
    HWND mainWindow_ = nullptr;
    bool terminated_ = false;
    MessageFilter filter_;
    TFontsFolder fontsFolder_;
};

extern TApplication Application;

// Disables the program's other top-level windows while a modal window is shown, and enables
// them again in its destructor.
class TDisabledWindows {
public:
    explicit TDisabledWindows(HWND except = nullptr);
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;
    ~TDisabledWindows();

private:
    std::vector<HWND> disabled_;
};
