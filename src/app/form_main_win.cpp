/*
 * Builds the wizard window, keeps one page of it visible and turns its messages into calls on the
 * form. The constructor's order matters: window, controls, layout, keyboard handling, and last
 * FormCreate. WindowProc finds the form through the window's user data and passes each message
 * under Application.Guard to HandleMessage, where keyboard_ looks first. A button click goes to
 * Command, which calls the OnClick of the control's definition row. ShowPage changes pages, with
 * pageIndex_ as the shared record of the one shown.
 */
#include "app/form_main_win.h"

#include "global/application_win.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"
#include "global/window_class_win.h"

namespace {

constexpr wchar_t kFormClass[] = L"TFormMain";
// A dialog frame with a close box; no minimise or maximise box, not resizable.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// The modal frame keeps the icon out of the title bar; the taskbar button stays.
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

}  // namespace

TFormMain::TFormMain(TSetupLog* log) : Log(log) {
    RegisterWindowClass(kFormClass, WindowProc, GetSysColorBrush(COLOR_BTNFACE));
    white_ = UniqueBrush(CreateSolidBrush(RGB(255, 255, 255)));
    face_ = UniqueBrush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));

    // The form travels as the create parameter, so that WindowProc can reach it while
    // CreateWindowExW is still running. The size is zero here because the dpi is read from the
    // finished window.
    Handle = CreateWindowExW(kFormExStyle, kFormClass, Widen(texts::kAppTitle).c_str(), kFormStyle, CW_USEDEFAULT,
                             CW_USEDEFAULT, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!Handle) RaiseLastError("CreateWindowExW form");
    if (!Application.MainWindow()) Application.SetMainWindow(Handle);
    RemoveSystemMenuItems();
    CreateControls();
    const UINT dpi = WindowDpi(Handle);
    SizeClientArea(dpi);
    ApplyLayout(dpi);

    // Needs the controls to exist already, since two of their handles are passed. A button pressed
    // by key goes through Command, the same way as a mouse click.
    keyboard_.Attach(Handle, EInstallPath, BBrowsePath,
                     TFormKeyboardHost{[this] { return TabOrder(); }, [this] { return DefaultButton(); },
                                       [this](HWND button) { Command(button); }, [this] { BCancelClick(); },
                                       [this] { close2Click(); }});
    Application.SetMessageFilter([this](MSG& message) { return keyboard_.FilterMessage(message); });

    Application.Guard([this] { FormCreate(); });
}

TFormMain::~TFormMain() {
    // The filter's lambda uses keyboard_, so it has to go before the members do.
    Application.SetMessageFilter(nullptr);
    if (Handle) {
        // With the user data cleared, the messages that DestroyWindow sends get default handling
        // and do not enter a form that is being destroyed.
        SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
        DestroyWindow(Handle);
    }
    // Handle keeps its old value after DestroyWindow, which still lets this form recognise itself;
    // another form's registration stays.
    if (Application.MainWindow() == Handle) Application.SetMainWindow(nullptr);
}

void TFormMain::Show() {
    FormShow();
    PlaceFirstTime();
    ShowWindow(Handle, SW_SHOW);
    UpdateWindow(Handle);
    SetForegroundWindow(Handle);
    keyboard_.WindowShown();
}

void TFormMain::PlaceFirstTime() {
    // A later Show leaves the window where the user has moved it.
    if (placed_) return;
    placed_ = true;
    RECT frame{};
    GetWindowRect(Handle, &frame);
    // Integer division rounds toward zero; a window larger than the screen starts at its edge.
    const int left = (GetSystemMetrics(SM_CXVIRTUALSCREEN) - (frame.right - frame.left)) / 2;
    const int top = (GetSystemMetrics(SM_CYVIRTUALSCREEN) - (frame.bottom - frame.top)) / 2;
    // The virtual screen can start at negative coordinates, left of the primary monitor. With an
    // origin of -1920, a width of 3840 and a window 600 wide, left is 1620 and the window lands at
    // -300.
    SetWindowPos(Handle, nullptr, GetSystemMetrics(SM_XVIRTUALSCREEN) + (left < 0 ? 0 : left),
                 GetSystemMetrics(SM_YVIRTUALSCREEN) + (top < 0 ? 0 : top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormMain::RemoveSystemMenuItems() {
    const HMENU menu = GetSystemMenu(Handle, FALSE);
    if (!menu) return;
    // Runs from the end, because deleting by position shifts the items after it. Separators report
    // the id 0 and are deleted too.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id != SC_MOVE && id != SC_CLOSE) DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
}

void TFormMain::ShowPage(int index) {
    if (index < 0 || index > 3 || index == pageIndex_) return;
    // Read before the pages change, since hiding and disabling a page can take the focus away from
    // its controls.
    const HWND focus = GetFocus();
    const bool focusInPages = focus && (focus == Notebook1 || IsChild(Notebook1, focus));
    const HWND shown = pages_[index];
    EnableWindow(shown, TRUE);
    // The new page comes up on top before the old one is hidden, so the bare container does not
    // show between them.
    SetWindowPos(shown, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (pageIndex_ >= 0) {
        const HWND hidden = pages_[pageIndex_];
        ShowWindow(hidden, SW_HIDE);
        EnableWindow(hidden, FALSE);
    }
    // Set before TabOrder is called, which lists the controls of the shown page.
    pageIndex_ = index;
    if (focusInPages) {
        const std::vector<HWND> order = TabOrder();
        if (!order.empty()) FocusControl(order.front());
    }
    UpdateWindow(Handle);
}

std::string TFormMain::ControlText(HWND control) const {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The reported length can exceed the real one, so the text is cut to the count actually
    // copied. The extra character in the buffer is room for the terminator.
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return Narrow(text);
}

void TFormMain::SetControlText(HWND control, const std::string& text) {
    SetWindowTextW(control, Widen(text).c_str());
}

void TFormMain::SetLabelVisible(HWND label, bool visible) { ShowWindow(label, visible ? SW_SHOWNA : SW_HIDE); }

void TFormMain::Close() { Application.Terminate(); }

void TFormMain::Command(HWND control) {
    // A control without a row, or a row without a handler, is ignored.
    const TControlDef* row = DefinitionOf(control);
    if (row && row->OnClick) (this->*(row->OnClick))();
}

LRESULT TFormMain::ControlColor(HDC dc, HWND control) {
    const TControlDef* row = DefinitionOf(control);
    // Compares the address of the PanelCaption member, as rows store pointers to the handle fields
    // and not the handles. The returned brush stays owned by the form.
    const bool header = row && row->Parent == &PanelCaption;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, row && row->TextColor != CLR_INVALID ? row->TextColor : GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(header ? white_.Get() : face_.Get());
}

LRESULT CALLBACK TFormMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Set already here, because HandleMessage uses Handle for messages that arrive before
        // CreateWindowExW returns.
        reinterpret_cast<TFormMain*>(create->lpCreateParams)->Handle = window;
    }
    auto* form = reinterpret_cast<TFormMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // True for messages sent ahead of WM_NCCREATE and for those sent after the destructor has
    // cleared the user data.
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    // No exception may unwind through the system's frames.
    bool handled = false;
    Application.Guard([&] {
        result = form->HandleMessage(message, wParam, lParam);
        handled = true;
    });
    return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TFormMain::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT result = 0; keyboard_.HandleFormMessage(message, wParam, lParam, result)) return result;
    switch (message) {
    case WM_COMMAND:
        // Only controls send a window handle in lParam; for menus and accelerators it is zero.
        if (lParam && HIWORD(wParam) == BN_CLICKED) Command(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        // Edit fields keep the system's colours. A read-only or disabled one sends
        // WM_CTLCOLORSTATIC instead and is coloured like a label.
        if (message == WM_CTLCOLOREDIT) return DefWindowProcW(Handle, message, wParam, lParam);
        return ControlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CLOSE:
        // No question and no flag: the window stays until the main loop sees the quit request.
        Close();
        // Default handling would destroy the window at once.
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(Handle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        // The high word carries the new dpi, for example 144 at 150% scaling.
        ApplyLayout(HIWORD(wParam));
        SizeClientArea(HIWORD(wParam));
        return 0;
    }
    default:
        return DefWindowProcW(Handle, message, wParam, lParam);
    }
}
