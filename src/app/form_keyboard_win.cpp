#include "app/form_keyboard_win.h"

#include <algorithm>
#include <utility>

namespace {

// Posted when the "..." button got the focus other than by a click: it goes on to the edit field.
constexpr UINT kFocusEditMessage = WM_APP + 2;

bool AltDown(const MSG& message) { return (message.lParam & (1 << 29)) != 0 || GetKeyState(VK_MENU) < 0; }
bool ShiftOrCtrlDown() { return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0; }

bool IsButton(HWND window) {
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"Button") == 0;
}

}  // namespace

void TFormKeyboard::Attach(HWND form, HWND edit, HWND browseButton, TFormKeyboardHost host) {
    form_ = form;
    edit_ = edit;
    browseButton_ = browseButton;
    host_ = std::move(host);
    SetWindowLongPtrW(browseButton_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    browseButtonProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(browseButton_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BrowseButtonProc)));
}

bool TFormKeyboard::FilterMessage(const MSG& message) {
    if (!message.hwnd || (message.hwnd != form_ && !IsChild(form_, message.hwnd))) return false;
    const auto key = static_cast<UINT>(message.wParam);
    // The shortcuts are exact: Alt+F4 and Esc with Shift or Ctrl are not them and go on to the
    // system's own handling, which never asks the abort question.
    if (message.message == WM_SYSKEYDOWN && key == VK_F4 && AltDown(message) && !ShiftOrCtrlDown()) {
        // Alt+F4 is the cancel command of the shown page, never the system's close.
        altF4Seen_ = true;
        host_.CloseShortcut();
        return true;
    }
    // The system never saw the F4 between Alt down and up: it would take the Alt alone as the
    // menu key and open the system menu.
    if (altF4Seen_ && (message.message == WM_SYSKEYUP || message.message == WM_KEYUP) &&
        (key == VK_F4 || key == VK_MENU)) {
        if (key == VK_MENU) altF4Seen_ = false;
        return true;
    }
    if (key == VK_ESCAPE && (message.message == WM_KEYDOWN || message.message == WM_KEYUP)) {
        if (ShiftOrCtrlDown()) return false;
        if (message.message == WM_KEYDOWN) host_.EscapeShortcut();
        return true;
    }
    // An escape character is never text of the edit field.
    if (message.message == WM_CHAR && key == 27) return true;
    if (message.message != WM_KEYDOWN) return false;

    const HWND focus = message.hwnd;
    switch (key) {
    case VK_TAB:
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
        MoveFocus(focus, GetKeyState(VK_SHIFT) >= 0);
        return true;
    case VK_RETURN:
        if (IsButton(focus) && focus != browseButton_) {
            PressButton(focus);
        } else if (const HWND button = host_.DefaultButton()) {
            PressButton(button);
        }
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (!IsButton(focus)) return false;
        MoveFocus(focus, key == VK_RIGHT || key == VK_DOWN);
        return true;
    default:
        return false;
    }
}

void TFormKeyboard::MoveFocus(HWND from, bool forward) {
    const std::vector<HWND> order = host_.TabOrder();
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), from);
    std::size_t next = 0;
    if (at == order.end()) {
        next = forward ? 0 : order.size() - 1;
    } else {
        const auto index = static_cast<std::size_t>(at - order.begin());
        next = forward ? (index + 1) % order.size() : (index + order.size() - 1) % order.size();
    }
    FocusControl(order[next]);
}

void TFormKeyboard::PressButton(HWND button) {
    if (IsWindowVisible(button) && IsWindowEnabled(button)) host_.Click(button);
}

void TFormKeyboard::FocusControl(HWND control) {
    if (!IsWindowVisible(form_)) {
        // A hidden window cannot take the focus.
        pendingFocus_ = control;
        return;
    }
    lastFocus_ = control;
    SetFocus(control);
    if (control == edit_) SendMessageW(edit_, EM_SETSEL, 0, -1);
}

void TFormKeyboard::WindowShown() {
    if (pendingFocus_) FocusControl(std::exchange(pendingFocus_, nullptr));
}

void TFormKeyboard::RestoreFocus(HWND control) {
    lastFocus_ = control;
    SetFocus(control);
}

bool TFormKeyboard::CanTakeFocus(HWND control) const {
    return control && IsWindow(control) && IsWindowVisible(control) && IsWindowEnabled(control);
}

bool TFormKeyboard::HandleFormMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
    case WM_COMMAND:
        // A click into the field moves the focus without a handler: the focus comes back there.
        if (HIWORD(wParam) != EN_SETFOCUS || reinterpret_cast<HWND>(lParam) != edit_) return false;
        lastFocus_ = edit_;
        return true;
    case WM_ACTIVATE:
        // The focus leaves with the window and comes back to the same control, as in a dialog.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(form_, focus)) lastFocus_ = focus;
            return true;
        }
        if (!HIWORD(wParam) && CanTakeFocus(lastFocus_)) {
            RestoreFocus(lastFocus_);
            return true;
        }
        return false;
    case WM_SETFOCUS:
        if (CanTakeFocus(lastFocus_)) RestoreFocus(lastFocus_);
        return true;
    case kFocusEditMessage:
        if (GetFocus() == browseButton_ && IsWindowVisible(edit_)) RestoreFocus(edit_);
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK TFormKeyboard::BrowseButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* keyboard = reinterpret_cast<TFormKeyboard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const WNDPROC original = keyboard->browseButtonProc_;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The button takes the focus for the click itself (it would drop the click otherwise) and
        // gives it back as soon as the click is over, before the chooser opens.
        const HWND before = GetFocus();
        keyboard->browseClicking_ = true;
        keyboard->focusBeforeBrowseClick_ = before != window ? before : nullptr;
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        const LRESULT result = CallWindowProcW(original, window, message, wParam, lParam);
        if (keyboard->browseClicking_) {
            keyboard->browseClicking_ = false;
            const HWND back = std::exchange(keyboard->focusBeforeBrowseClick_, nullptr);
            if (GetFocus() == window) keyboard->RestoreFocus(keyboard->CanTakeFocus(back) ? back : keyboard->edit_);
        }
        return result;
    }
    case WM_SETFOCUS:
        if (!keyboard->browseClicking_) PostMessageW(keyboard->form_, kFocusEditMessage, 0, 0);
        return CallWindowProcW(original, window, message, wParam, lParam);
    default:
        return CallWindowProcW(original, window, message, wParam, lParam);
    }
}
