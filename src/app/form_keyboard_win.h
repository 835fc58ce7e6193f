// The wizard's keyboard and focus: the two menu shortcuts, Tab and the arrows through the shown
// page, Enter, and where the focus goes back to when the window is active again.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

// What the keyboard needs of the form.
struct TFormKeyboardHost {
    std::function<std::vector<HWND>()> TabOrder;  // the focusable controls of the shown page
    std::function<HWND()> DefaultButton;          // of the shown page; nullptr when it has none
    std::function<void(HWND)> Click;              // runs a button's handler
    std::function<void()> CloseShortcut;          // Alt+F4, the menu item close1
    std::function<void()> EscapeShortcut;         // Esc, the menu item close2
};

class TFormKeyboard {
public:
    TFormKeyboard() = default;
    TFormKeyboard(const TFormKeyboard&) = delete;
    TFormKeyboard& operator=(const TFormKeyboard&) = delete;

    // Once the window and its controls exist: `edit` selects its text when a handler or Tab moves
    // the focus to it, and `browseButton` never keeps the focus.
    void Attach(HWND form, HWND edit, HWND browseButton, TFormKeyboardHost host);

    // Sees each message before it is translated and dispatched; true when it was a command of the
    // window's keyboard and goes no further.
    bool FilterMessage(const MSG& message);
    // The focus moved by a handler: into the edit field, its whole text is selected, so that
    // typing replaces it. While the window is hidden, the focus goes there once it is shown.
    void FocusControl(HWND control);
    void WindowShown();

    // The form's messages about its focus (activation, its own focus, the edit field taking the
    // focus); true when handled here, with the window procedure's result in `result`.
    bool HandleFormMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    static LRESULT CALLBACK BrowseButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void MoveFocus(HWND from, bool forward);
    void PressButton(HWND button);
    // The focus goes back to a control that had it: its caret and selection stay as they were.
    void RestoreFocus(HWND control);
    bool CanTakeFocus(HWND control) const;

    HWND form_ = nullptr;
    HWND edit_ = nullptr;
    HWND browseButton_ = nullptr;
    TFormKeyboardHost host_;
    WNDPROC browseButtonProc_ = nullptr;

    HWND lastFocus_ = nullptr;     // where the focus goes back when the window is active again
    HWND pendingFocus_ = nullptr;  // asked for while the window was hidden
    HWND focusBeforeBrowseClick_ = nullptr;
    bool browseClicking_ = false;
    bool altF4Seen_ = false;
};
