#include "global/confirm_dialog_win.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "global/application_win.h"
#include "global/gdi_handles_win.h"
#include "global/message_font_win.h"
#include "global/box_text.h"
#include "global/dialog_buttons.h"
#include "global/ui_texts.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"
#include "global/window_class_win.h"

namespace {

struct ButtonKind {
    TMsgDlgBtn kind;
    std::string_view caption;
    int result;
};

// Left to right in the row.
constexpr std::array<ButtonKind, 7> kButtonKinds{{
    {mbYes, texts::kButtonYes, mrYes},
    {mbNo, texts::kButtonNo, mrNo},
    {mbOK, texts::kButtonOk, mrOk},
    {mbCancel, texts::kButtonCancel, mrCancel},
    {mbAbort, texts::kButtonAbort, mrAbort},
    {mbRetry, texts::kButtonRetry, mrRetry},
    {mbIgnore, texts::kButtonIgnore, mrIgnore},
}};

constexpr int kFirstButtonId = 100;
constexpr wchar_t kClassName[] = L"UpdateInstallerConfirmDialog";

struct Button {
    HWND window = nullptr;
    std::wstring caption;
    wchar_t accessKey = 0;  // upper case; 0 when the caption has none
    int result = 0;
};

struct DialogState {
    HWND window = nullptr;
    std::vector<Button> buttons;
    std::optional<int> escapeResult;
    HWND lastFocus = nullptr;
    bool done = false;
    int result = mrCancel;

    void Finish(int chosen) {
        result = chosen;
        done = true;
    }
};

class WindowOwner {
public:
    explicit WindowOwner(HWND window) : window_(window) {}
    WindowOwner(const WindowOwner&) = delete;
    WindowOwner& operator=(const WindowOwner&) = delete;
    ~WindowOwner() {
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
    }

private:
    HWND window_;
};

wchar_t UpperChar(wchar_t c) {
    CharUpperBuffW(&c, 1);
    return c;
}

wchar_t AccessKeyOf(const std::wstring& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != L'&') continue;
        if (caption[i + 1] != L'&') return UpperChar(caption[i + 1]);
        ++i;  // "&&" shows one ampersand
    }
    return 0;
}

int IndexOfButton(const DialogState& state, HWND window) {
    for (std::size_t i = 0; i < state.buttons.size(); ++i) {
        if (state.buttons[i].window == window) return static_cast<int>(i);
    }
    return -1;
}

// As in a system dialog, the focused button is the one drawn as the default.
void FocusButton(DialogState& state, int index) {
    for (std::size_t i = 0; i < state.buttons.size(); ++i) {
        const LONG style = static_cast<int>(i) == index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        SendMessageW(state.buttons[i].window, BM_SETSTYLE, style, TRUE);
    }
    SetFocus(state.buttons[static_cast<std::size_t>(index)].window);
}

int FocusedButton(const DialogState& state) {
    const int index = IndexOfButton(state, GetFocus());
    return index >= 0 ? index : 0;
}

// Keys for the dialog are handled before translation, as the dialog manager of the system does.
// Space is left to the focused button, which presses itself on key-down and clicks on key-up.
bool HandleDialogKey(DialogState& state, const MSG& message) {
    if (message.hwnd != state.window && !IsChild(state.window, message.hwnd)) return false;
    const int count = static_cast<int>(state.buttons.size());

    if (message.message == WM_KEYDOWN) {
        switch (message.wParam) {
        case VK_ESCAPE:
            if (state.escapeResult) state.Finish(*state.escapeResult);
            return true;
        case VK_RETURN:
            if (count > 0) state.Finish(state.buttons[static_cast<std::size_t>(FocusedButton(state))].result);
            return true;
        case VK_TAB:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            if (count == 0) return true;
            const bool back = message.wParam == VK_LEFT || message.wParam == VK_UP ||
                              (message.wParam == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
            FocusButton(state, (FocusedButton(state) + (back ? count - 1 : 1)) % count);
            return true;
        }
        default:
            return false;
        }
    }

    // Access keys: the letter after "&" in a caption, typed alone or with Alt.
    if (message.message == WM_CHAR || message.message == WM_SYSCHAR) {
        const wchar_t typed = UpperChar(static_cast<wchar_t>(message.wParam));
        for (const Button& button : state.buttons) {
            if (button.accessKey != 0 && button.accessKey == typed) {
                state.Finish(button.result);
                return true;
            }
        }
    }
    return false;
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (!state) return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            const int index = static_cast<int>(LOWORD(wParam)) - kFirstButtonId;
            if (index >= 0 && index < static_cast<int>(state->buttons.size()))
                state->Finish(state->buttons[static_cast<std::size_t>(index)].result);
        }
        return 0;
    case WM_CLOSE:
        // The close box and Alt+F4 answer Cancel whatever the buttons are.
        state->Finish(mrCancel);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(window, focus)) state->lastFocus = focus;
        } else if (state->lastFocus && IsWindow(state->lastFocus)) {
            SetFocus(state->lastFocus);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterDialogClass() {
    RegisterWindowClass(kClassName, DialogProc, GetSysColorBrush(COLOR_BTNFACE));
}

HWND CreateChild(HWND parent, const wchar_t* className, const std::wstring& text, DWORD style, const RECT& place,
                 int id, HFONT font) {
    HWND child = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!child) RaiseLastError("CreateWindowExW");
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

struct Metrics {
    int unitX;  // average character width of the font: horizontal dialog units are a quarter of it
    int unitY;  // character height: vertical dialog units are an eighth of it
    int X(int units) const { return MulDiv(units, unitX, 4); }
    int Y(int units) const { return MulDiv(units, unitY, 8); }
};

Metrics MeasureFont(HDC dc) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The average width of the alphabet, as dialog units are defined.
    SIZE size{};
    const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(dc, alphabet, 52, &size);
    return Metrics{(size.cx / 26 + 1) / 2, tm.tmHeight};
}

SIZE MeasureText(HDC dc, const std::wstring& text, int maxWidth, UINT flags) {
    RECT rect{0, 0, maxWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | flags);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// ---- the buttons of the set

// The buttons the set names, left to right.
std::vector<Button> ButtonsOf(unsigned buttons) {
    std::vector<Button> result;
    for (const ButtonKind& kind : kButtonKinds) {
        if (!(buttons & kind.kind)) continue;
        Button button;
        button.caption = Widen(kind.caption);
        button.accessKey = AccessKeyOf(button.caption);
        button.result = kind.result;
        result.push_back(button);
    }
    return result;
}

// ---- Escape

// Escape answers Cancel, else No, else OK, as far as the set has them; nothing otherwise.
std::optional<int> EscapeResultOf(unsigned buttons) {
    for (TMsgDlgBtn escapeKind : {mbCancel, mbNo, mbOK}) {
        if (!(buttons & escapeKind)) continue;
        for (const ButtonKind& kind : kButtonKinds)
            if (kind.kind == escapeKind) return kind.result;
    }
    return std::nullopt;
}

// ---- measuring

constexpr UINT kTextFlags = DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;

// What the layout needs to know of the font and the texts.
struct Measures {
    Metrics metrics{};
    SIZE text{};
    int buttonWidth = 0;
};

// In dialog units of the message font, so that the layout follows the font and the DPI.
Measures Measure(HFONT font, const std::wstring& message, const std::vector<Button>& buttons) {
    const WindowDC dc(nullptr);
    const SelectedObject selected(dc.Get(), font);
    Measures measured;
    measured.metrics = MeasureFont(dc.Get());
    measured.text = MeasureText(dc.Get(), message, GetSystemMetrics(SM_CXSCREEN) / 2, kTextFlags);
    measured.buttonWidth = measured.metrics.X(50);
    for (const Button& button : buttons) {
        const SIZE caption = MeasureText(dc.Get(), button.caption, 0, DT_SINGLELINE);
        measured.buttonWidth = std::max(measured.buttonWidth, static_cast<int>(caption.cx) + measured.metrics.X(16));
    }
    return measured;
}

// ---- layout

// Places in client coordinates: the icon left of the text, the row of buttons centred below.
struct Layout {
    SIZE client{};
    RECT icon{};
    RECT text{};
    std::vector<RECT> buttons;
};

Layout LayOut(const Measures& measured, std::size_t buttonCount) {
    const Metrics& m = measured.metrics;
    const int marginX = m.X(8);
    const int marginY = m.Y(8);
    const int iconSize = GetSystemMetrics(SM_CXICON);
    const int iconGap = m.X(10);
    const int rowGap = m.Y(10);
    const int buttonHeight = m.Y(14);
    const int buttonGap = m.X(4);

    const int count = static_cast<int>(buttonCount);
    const int rowWidth = count > 0 ? count * measured.buttonWidth + (count - 1) * buttonGap : 0;
    const int contentWidth = std::max<int>(iconSize + iconGap + measured.text.cx, rowWidth);
    const int contentHeight = std::max<int>(iconSize, measured.text.cy);

    Layout layout;
    layout.client = SIZE{marginX + contentWidth + marginX,
                         marginY + contentHeight + (count > 0 ? rowGap + buttonHeight : 0) + marginY};
    layout.icon = RECT{marginX, marginY, marginX + iconSize, marginY + iconSize};
    const int textLeft = marginX + iconSize + iconGap;
    layout.text = RECT{textLeft, marginY, textLeft + measured.text.cx, marginY + measured.text.cy};
    int buttonLeft = (layout.client.cx - rowWidth) / 2;
    const int buttonTop = marginY + contentHeight + rowGap;
    for (int i = 0; i < count; ++i) {
        layout.buttons.push_back(RECT{buttonLeft, buttonTop, buttonLeft + measured.buttonWidth, buttonTop + buttonHeight});
        buttonLeft += measured.buttonWidth + buttonGap;
    }
    return layout;
}

// ---- the window

// The dialog window, centred on the screen and owned by the active window; `state` travels with it.
HWND CreateDialogWindow(DialogState& state, const Layout& layout) {
    RegisterDialogClass();
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT frame{0, 0, layout.client.cx, layout.client.cy};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

    const std::wstring title = Widen(texts::kConfirmTitle);
    const HWND window = CreateWindowExW(exStyle, kClassName, title.c_str(), style, left, top, width, height,
                                        GetActiveWindow(), nullptr, GetModuleHandleW(nullptr), &state);
    if (!window) RaiseLastError("CreateWindowExW");
    return window;
}

// The icon, the text and the buttons; the buttons' windows go into `state`.
void CreateControls(DialogState& state, const Layout& layout, HFONT font, const std::wstring& message) {
    HWND icon = CreateChild(state.window, L"STATIC", std::wstring(), SS_ICON, layout.icon, -1, font);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_QUESTION)), 0);
    CreateChild(state.window, L"STATIC", message, SS_LEFT | SS_NOPREFIX, layout.text, -1, font);
    for (std::size_t i = 0; i < state.buttons.size(); ++i) {
        Button& button = state.buttons[i];
        const DWORD buttonStyle = WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        button.window = CreateChild(state.window, L"BUTTON", button.caption, buttonStyle, layout.buttons[i],
                                    kFirstButtonId + static_cast<int>(i), font);
    }
    // The access keys are shown underlined from the start, not only once Alt has been pressed.
    SendMessageW(state.window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
}

// ---- the modal loop

// Shows the dialog and takes messages until it is answered, closed, or the program is to end.
void RunModalLoop(DialogState& state) {
    // The other windows take no input while the dialog is open, and are enabled again before
    // it is destroyed, so that activation goes back to the owner.
    const TDisabledWindows others(state.window);
    ShowWindow(state.window, SW_SHOWNORMAL);
    SetForegroundWindow(state.window);
    if (!state.buttons.empty()) {
        FocusButton(state, 0);
    } else {
        SetFocus(state.window);
    }

    while (!state.done) {
        if (Application.Terminated()) {
            state.Finish(mrCancel);
            break;
        }
        MSG msg;
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            Application.NoteQuit();
            state.Finish(mrCancel);
            break;
        }
        if (HandleDialogKey(state, msg)) continue;
        TranslateMessage(&msg);
        Application.Guard([&] { DispatchMessageW(&msg); });
    }
}

}  // namespace

int RunConfirmDialog(const std::string& text, unsigned buttons) {
    DialogState state;
    state.buttons = ButtonsOf(buttons);
    state.escapeResult = EscapeResultOf(buttons);

    const UniqueFont font = CreateMessageFont();
    const std::wstring message = Widen(WithLineBreaks(text));
    const Layout layout = LayOut(Measure(font.Get(), message, state.buttons), state.buttons.size());

    state.window = CreateDialogWindow(state, layout);
    const WindowOwner windowOwner(state.window);
    CreateControls(state, layout, font.Get(), message);
    RunModalLoop(state);
    return state.result;
}
