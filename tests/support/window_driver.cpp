/*
 * Finds windows, reads their controls, sends keys and clicks, and saves pictures of the screen.
 * Keys and clicks become INPUT records that go out through SendInputs, except an Alt letter
 * without a plain key of its own, which is posted as a message. Input lands wherever the
 * foreground, the focus or the pointer is, so BringToFront and WaitForFocus belong before typing.
 * The waiting functions poll against a deadline and test their condition before the clock, so a
 * timeout of 0 still tests once. They report a timeout in their result, while failed input and
 * failed screenshots throw.
 */
#include "support/window_driver.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "global/gdi_handles_win.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"

namespace driver {

namespace {

// Carries the search terms into the EnumWindows callback and the match back out. A processId of 0
// matches any process, and `found` stays null when nothing matched.
struct FindContext {
    std::wstring title;
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindOne(HWND window, LPARAM param) {
    auto* context = reinterpret_cast<FindContext*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    if (context->processId != 0) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != context->processId) return TRUE;
    }
    // StoredText sends no message to a window of another process, so a hung program elsewhere on
    // the desktop does not block the search.
    if (Widen(StoredText(window)) == context->title) {
        context->found = window;
        // FALSE stops at the first match and also makes EnumWindows return FALSE, which is why
        // FindTopWindow looks at `found` and not at that result.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    auto* windows = reinterpret_cast<std::vector<HWND>*>(param);
    // An exception must not pass through the system's enumeration code, so when memory runs out
    // the enumeration just ends with the windows gathered so far.
    try {
        windows->push_back(window);
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

void SendInputs(std::vector<INPUT>& inputs) {
    // One call for the whole sequence keeps other input from getting in between its events. A
    // count below the number asked for means that some events were not inserted.
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size()) RaiseLastError("SendInput");
    // Let the target's thread take the input before the next step looks at the result.
    Sleep(50);
}

INPUT Key(WORD virtualKey, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// With KEYEVENTF_UNICODE the character travels in wScan and wVk stays 0, so the keyboard layout
// plays no part.
INPUT UnicodeKey(wchar_t c, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = c;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    return input;
}

INPUT Mouse(DWORD flags, POINT at) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // Absolute positions run from 0 to 65535 across the primary screen, so the last pixel has to
    // map to 65535. On a screen 1920 wide, x = 1919 gives 65535 and x = 960 gives 32785.
    input.mi.dx = MulDiv(at.x, 65535, width - 1);
    input.mi.dy = MulDiv(at.y, 65535, height - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    return input;
}

void ClickAt(POINT at) {
    // The pointer rests on the target before the button goes down, as a hand's does, and the
    // press and release carry the position too: under Wine a pointer position from before the
    // move can arrive late from the X server and would otherwise place the click where the
    // pointer was (seen: a close box click landing on the previous dialog's close box position).
    std::vector<INPUT> move{Mouse(MOUSEEVENTF_MOVE, at)};
    SendInputs(move);
    // The wait for the pointer is bounded: after a second the click goes ahead anyway, since it
    // carries its own position.
    const ULONGLONG end = GetTickCount64() + 1000;
    POINT now{};
    while (GetCursorPos(&now) && (now.x != at.x || now.y != at.y) && GetTickCount64() < end) Sleep(10);
    Sleep(100);
    std::vector<INPUT> click{Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN, at),
                             Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP, at)};
    SendInputs(click);
}

}  // namespace

HWND FindTopWindow(const std::string& title, DWORD processId) {
    FindContext context{Widen(title), processId, nullptr};
    EnumWindows(FindOne, reinterpret_cast<LPARAM>(&context));
    return context.found;
}

HWND WaitForWindow(const std::string& title, DWORD processId, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (HWND window = FindTopWindow(title, processId)) return window;
        if (GetTickCount64() >= end) return nullptr;
        Sleep(20);
    }
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (!IsWindow(window) || !IsWindowVisible(window)) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
}

TopWindow::TopWindow(const std::string& title)
    : window_(CreateWindowExW(0, L"STATIC", Widen(title).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {
    // A throw here means the destructor does not run, so a finished object has had a window to
    // destroy.
    if (!window_) RaiseLastError("CreateWindowExW");
}

// DestroyWindow works only on the thread that created the window, so the object must be destroyed
// on the thread that made it.
TopWindow::~TopWindow() { DestroyWindow(window_); }

std::vector<Control> ChildControls(HWND parent) {
    std::vector<HWND> windows;
    // The handles are gathered first and questioned afterwards. A window that is destroyed in
    // between still gets an entry, with empty texts and a zero rectangle.
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&windows));
    std::vector<Control> controls;
    for (HWND window : windows) {
        Control control;
        control.window = window;
        wchar_t className[256];
        const int length = GetClassNameW(window, className, 256);
        control.className = Narrow(std::wstring_view(className, static_cast<std::size_t>(length > 0 ? length : 0)));
        // WindowText and not StoredText, so that what was typed into an edit field is included.
        control.text = WindowText(window);
        control.visible = IsWindowVisible(window) != FALSE;
        control.enabled = IsWindowEnabled(window) != FALSE;
        GetWindowRect(window, &control.rect);
        controls.push_back(control);
    }
    return controls;
}

std::string StoredText(HWND window) {
    wchar_t text[1024];
    // The buffer has to hold the terminator too, so a text is cut after 1023 characters. Failure
    // and an empty text both give an empty string.
    const int length = GetWindowTextW(window, text, 1024);
    return Narrow(std::wstring_view(text, static_cast<std::size_t>(length > 0 ? length : 0)));
}

std::string WindowText(HWND window) {
    // SendMessageTimeout: a hung target must not hang the test.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    // WM_GETTEXTLENGTH leaves out the terminator but the size given to WM_GETTEXT includes it: for
    // "OK" the length is 2 and the buffer 3. The resize to the copied count then drops the
    // terminator, and any excess if the text became shorter between the two messages.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return {};
    text.resize(copied);
    return Narrow(text);
}

// GetFocus would see only the caller's own thread, so the thread that owns the window is asked
// about instead. A failed query gives nullptr, the same as no focus.
HWND FocusedControl(HWND topWindow) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(topWindow, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

HWND WaitForFocus(HWND topWindow, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        HWND focus = FocusedControl(topWindow);
        // The focus belongs to a thread, so it may sit in another top-level window of the same
        // thread; that does not count here.
        if (focus && (focus == topWindow || IsChild(topWindow, focus))) return focus;
        if (GetTickCount64() >= end) return nullptr;
        Sleep(20);
    }
}

bool WaitForFocusOn(HWND topWindow, HWND control, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        // A null `control` would match a thread without focus, or a failed query, so pass a real
        // handle.
        if (FocusedControl(topWindow) == control) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
}

bool BringToFront(HWND window, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (GetForegroundWindow() == window) return true;
        // The system may refuse a change of the foreground window, so the request is repeated on
        // each turn and GetForegroundWindow alone decides success.
        SetForegroundWindow(window);
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
}

void PressKey(WORD virtualKey) {
    std::vector<INPUT> inputs{Key(virtualKey, false), Key(virtualKey, true)};
    SendInputs(inputs);
}

void PressKeyWith(WORD modifier, WORD virtualKey) { PressChord({modifier}, virtualKey); }

void PressChord(std::initializer_list<WORD> modifiers, WORD virtualKey) {
    std::vector<INPUT> inputs;
    for (const WORD modifier : modifiers) inputs.push_back(Key(modifier, false));
    inputs.push_back(Key(virtualKey, false));
    inputs.push_back(Key(virtualKey, true));
    // The modifiers are released in reverse so that they nest: {VK_SHIFT, VK_MENU} with VK_F4
    // gives Shift down, Alt down, F4 down, F4 up, Alt up, Shift up.
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) inputs.push_back(Key(*it, true));
    SendInputs(inputs);
}

void PressAltLetter(wchar_t letter) {
    const SHORT scan = VkKeyScanW(letter);
    // VkKeyScanW returns the key in the low byte and the shift state in the high byte, or -1 when
    // the layout has no key for the character. On a US layout 'a' gives 0x0041 and is pressed,
    // while 'A' gives 0x0141, needs Shift, and takes the posted path below.
    if (scan != -1 && !(scan & 0x0100)) {
        // A letter of the keyboard layout is pressed as its key.
        std::vector<INPUT> inputs{Key(VK_MENU, false), Key(LOBYTE(scan), false), Key(LOBYTE(scan), true),
                                  Key(VK_MENU, true)};
        SendInputs(inputs);
        return;
    }
    // A letter outside the layout would be typed as a Unicode packet, but Wine 8 makes the
    // WM_SYSCHAR of such a packet carry the key flags in its character (0x2418 for "И"). So the
    // character that a real keyboard would produce is posted to the focused control instead.
    HWND focus = FocusedControl(GetForegroundWindow());
    if (!focus) throw std::runtime_error("PressAltLetter: nothing has the focus");
    // The last argument is what a key held with Alt would bring: a repeat count of 1, and bit 29
    // set for Alt being down.
    if (!PostMessageW(focus, WM_SYSCHAR, letter, 0x20000001)) RaiseLastError("PostMessageW WM_SYSCHAR");
    Sleep(50);
}

void TypeText(const std::string& utf8) {
    // Each UTF-16 unit is a separate call with its own 50 ms pause, so ten units take about half a
    // second or more. A character outside the basic plane goes out as two units.
    for (wchar_t c : Widen(utf8)) {
        std::vector<INPUT> inputs{UnicodeKey(c, false), UnicodeKey(c, true)};
        SendInputs(inputs);
    }
}

void Click(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // The click goes to a point of the screen, so the control must be in view with nothing on top
    // of it.
    ClickAt(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

void ClickPoint(POINT at) { ClickAt(at); }

void ClickCloseBox(HWND topWindow) { ClickAt(CloseBoxPoint(topWindow)); }

POINT CloseBoxPoint(HWND topWindow) {
    // The close box is found where the window itself says it is, from the right end of the title
    // bar, so frame and button sizes of any theme do not matter.
    RECT rect{};
    GetWindowRect(topWindow, &rect);
    // The probing line runs through the middle of the title bar, below the top frame.
    const int captionY = rect.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    // rect.right lies just outside the window, so the search starts one pixel to its left.
    for (int x = rect.right - 1; x > rect.left; --x) {
        DWORD_PTR hit = 0;
        SendMessageTimeoutW(topWindow, WM_NCHITTEST, 0, MAKELPARAM(x, captionY), SMTO_ABORTIFHUNG, 5000, &hit);
        if (hit == HTCLOSE) {
            // The middle of the box: keep going left to its other edge.
            int left = x;
            for (; left > rect.left; --left) {
                SendMessageTimeoutW(topWindow, WM_NCHITTEST, 0, MAKELPARAM(left - 1, captionY), SMTO_ABORTIFHUNG,
                                    5000, &hit);
                if (hit != HTCLOSE) break;
            }
            // If the points from 753 to 797 answer HTCLOSE, x stops at 797, `left` walks down to
            // 753, and the click lands at 775.
            return POINT{(left + x) / 2, captionY};
        }
    }
    throw std::runtime_error("ClickCloseBox: the window has no close box");
}

bool WaitForPainted(HWND window, DWORD timeoutMs) {
    const auto painted = [window] {
        if (GetUpdateRect(window, nullptr, FALSE)) return false;
        // The children are listed anew on each poll, because a program that is still building its
        // window may add or remove some.
        std::vector<HWND> children;
        EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
        // Hidden children are passed over: they are not drawn, so an update region of theirs must
        // not hold up the wait.
        for (HWND child : children)
            if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) return false;
        return true;
    };
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (painted()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(20);
    }
}

void SaveScreenshot(const std::string& path, HWND window) {
    RECT rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The pixels come from the screen at the window's place, so whatever covers the window ends up
    // in the picture. Bring it to the front and wait for its painting first.
    if (window) GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    const WindowDC screen(nullptr);
    const MemoryDC memory(screen.Get());
    if (!memory.Get()) RaiseLastError("CreateCompatibleDC");

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;  // bottom-up, as a BMP file stores its rows
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    const UniqueBitmap bitmap(CreateDIBSection(screen.Get(), reinterpret_cast<const BITMAPINFO*>(&header),
                                               DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap.Get()) RaiseLastError("CreateDIBSection");
    BOOL copied = FALSE;
    {
        const SelectedObject selected(memory.Get(), bitmap.Get());
        copied = BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), rect.left, rect.top, SRCCOPY);
    }
    if (!copied) RaiseLastError("BitBlt");
    // GDI may hold drawing calls back in a batch; the flush completes the copy before `bits` is
    // read directly.
    GdiFlush();

    // BMP rows are padded to a multiple of four bytes: a width of 101 needs 303 bytes and takes
    // 304, while a width of 100 fits its 300 exactly.
    const DWORD rowSize = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD imageSize = rowSize * static_cast<DWORD>(height);
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;  // "BM"
    // A 24-bit image has no colour table, so the pixels follow the two headers directly.
    fileHeader.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    fileHeader.bfSize = fileHeader.bfOffBits + imageSize;
    header.biSizeImage = imageSize;

    std::ofstream file(Widen(path).c_str(), std::ios::binary);
    file.write(reinterpret_cast<const char*>(&fileHeader), sizeof(fileHeader));
    file.write(reinterpret_cast<const char*>(&header), sizeof(header));
    file.write(static_cast<const char*>(bits), imageSize);
    // A file that could not be opened leaves the stream in a failed state too, so this one check
    // after the writes covers it.
    if (!file) throw std::runtime_error("SaveScreenshot: cannot write " + path);
}

std::string ScreenshotFolder() {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"SCREENSHOT_DIR", buffer, MAX_PATH);
    std::wstring folder;
    // The length is 0 for a missing or empty variable, and the size needed when the value does not
    // fit; both cases fall back to the temporary folder.
    if (length > 0 && length < MAX_PATH) {
        folder.assign(buffer, length);
    } else {
        // Never the current folder: a test program started by hand in the checkout would leave its
        // pictures there.
        length = GetTempPathW(MAX_PATH, buffer);
        if (length == 0 || length >= MAX_PATH) RaiseLastError("GetTempPathW");
        folder.assign(buffer, length);
        if (folder.back() != L'\\') folder += L'\\';
        folder += L"installer-test-screenshots";
    }
    // Only the last part of the path is created, so the parent folder must exist already.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        RaiseLastError("CreateDirectoryW " + Narrow(folder));
    if (folder.back() != L'\\') folder += L'\\';
    return Narrow(folder);
}

}  // namespace driver
