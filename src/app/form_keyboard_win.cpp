// The window's keyboard: looked up before any control sees a key, whichever control has the focus.
#include <algorithm>

#include "app/form_main_win.h"

namespace {

bool AltDown(const MSG& message) { return (message.lParam & (1 << 29)) != 0 || GetKeyState(VK_MENU) < 0; }

bool IsButton(HWND window) {
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    return lstrcmpiW(name, L"Button") == 0;
}

}  // namespace

bool TFormMain::FilterMessage(MSG& message) {
    if (!OwnsWindow(message.hwnd)) return false;
    const auto key = static_cast<UINT>(message.wParam);
    if (message.message == WM_SYSKEYDOWN && key == VK_F4 && AltDown(message)) {
        // Alt+F4 is the cancel command of the shown page, never the system's close.
        altF4Seen_ = true;
        BCancelClick();
        return true;
    }
    if (message.message == WM_SYSKEYUP && key == VK_F4) return true;
    // The system never saw the F4 between Alt down and up: it would take the Alt alone as the
    // menu key and open the system menu.
    if ((message.message == WM_SYSKEYUP || message.message == WM_KEYUP) && key == VK_MENU && altF4Seen_) {
        altF4Seen_ = false;
        return true;
    }
    // Esc does nothing anywhere, not even in the edit field.
    if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && key == VK_ESCAPE) return true;
    if (message.message == WM_CHAR && key == 27) return true;
    if (message.message != WM_KEYDOWN) return false;

    const HWND focus = message.hwnd;
    const bool ctrlOrAlt = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    switch (key) {
    case VK_TAB:
        if (ctrlOrAlt) return false;
        MoveFocus(focus, GetKeyState(VK_SHIFT) >= 0);
        return true;
    case VK_RETURN:
        if (IsButton(focus) && focus != BBrowsePath) {
            PressButton(focus);
        } else if (const HWND button = DefaultButton()) {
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

void TFormMain::MoveFocus(HWND from, bool forward) {
    const std::vector<HWND> order = TabOrder();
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

void TFormMain::PressButton(HWND button) {
    if (IsWindowVisible(button) && IsWindowEnabled(button)) Command(button);
}

HWND TFormMain::DefaultButton() const {
    if (pageIndex_ < 0) return nullptr;
    for (const TControlDef& row : definition_)
        if (row.Default && row.Parent && *row.Parent == pages_[pageIndex_]) return *row.Handle;
    return nullptr;
}

LRESULT CALLBACK TFormMain::EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TFormMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A click places the caret where it was clicked: no selection of the whole text then.
        form->editClicked_ = true;
        const LRESULT result = CallWindowProcW(form->editProc_, window, message, wParam, lParam);
        form->editClicked_ = false;
        return result;
    }
    case WM_SETFOCUS: {
        const LRESULT result = CallWindowProcW(form->editProc_, window, message, wParam, lParam);
        if (!form->editClicked_) SendMessageW(window, EM_SETSEL, 0, -1);
        form->lastFocus_ = window;
        return result;
    }
    default:
        return CallWindowProcW(form->editProc_, window, message, wParam, lParam);
    }
}

LRESULT CALLBACK TFormMain::BrowseButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TFormMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The button takes the focus for the click itself (it would drop the click otherwise) and
        // gives it back as soon as the click is over, before the chooser opens.
        const HWND before = GetFocus();
        form->browseClicking_ = true;
        form->focusBeforeBrowseClick_ = before != window ? before : nullptr;
        return CallWindowProcW(form->browseButtonProc_, window, message, wParam, lParam);
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        const LRESULT result = CallWindowProcW(form->browseButtonProc_, window, message, wParam, lParam);
        if (form->browseClicking_) {
            form->browseClicking_ = false;
            const HWND back = std::exchange(form->focusBeforeBrowseClick_, nullptr);
            if (GetFocus() == window)
                form->FocusControl(back && IsWindowVisible(back) && IsWindowEnabled(back) ? back : form->EInstallPath);
        }
        return result;
    }
    case WM_SETFOCUS:
        if (!form->browseClicking_) PostMessageW(form->Handle, kFocusEditMessage, 0, 0);
        return CallWindowProcW(form->browseButtonProc_, window, message, wParam, lParam);
    default:
        return CallWindowProcW(form->browseButtonProc_, window, message, wParam, lParam);
    }
}
