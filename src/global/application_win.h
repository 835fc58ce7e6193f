// The application object of the window layer: one thread, one main loop, a processing of pending
// messages that never waits, a flag for a seen quit request, and one catch point per dispatch.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

class TApplication {
public:
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    HWND MainWindow() const { return mainWindow_; }
    void SetMainWindow(HWND window) { mainWindow_ = window; }

    // Dispatches everything queued for this thread and returns when the queue is empty. A quit
    // request met here is recorded (Terminated) and does not stop the caller.
    void ProcessMessages();
    // The main loop: waits for and dispatches messages until a quit request has been seen, here
    // or by a ProcessMessages inside a handler.
    void Run();
    // Posts a quit request; the program ends when control is back in the main loop.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Records a quit request taken from the queue by a nested loop (a modal dialog).
    void NoteQuit() { terminated_ = true; }

    // The catch point of a dispatch: runs the handler and shows an escaped error in the
    // application error box (caption = title, stop icon, "." added after a last character above
    // '.'), then goes on.
    void Guard(const std::function<void()>& handler) noexcept;
    void ShowException(const std::exception& error) noexcept;

private:
    bool Dispatch(MSG& message);

    std::string title_;
    HWND mainWindow_ = nullptr;
    bool terminated_ = false;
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
