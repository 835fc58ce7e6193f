// Drives a program's windows as a person would: finds them by title, reads their controls, sends
// keystrokes and clicks through the system's input queue, and takes screenshots.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace driver {

struct Control {
    HWND window = nullptr;
    std::string className;
    std::string text;
    bool visible = false;
    bool enabled = false;
    RECT rect{};  // screen coordinates
};

// A visible top-level window with exactly this title; of the given process when processId != 0.
HWND FindTopWindow(const std::string& title, DWORD processId = 0);
// Polls for it until the time is up; nullptr then.
HWND WaitForWindow(const std::string& title, DWORD processId = 0, DWORD timeoutMs = 10000);
// True once the window no longer exists or is hidden.
bool WaitForWindowGone(HWND window, DWORD timeoutMs = 10000);

// A visible top-level window of the test program, a plain STATIC, destroyed with its owner.
class TopWindow {
public:
    explicit TopWindow(const std::string& title);
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;
    ~TopWindow();
    HWND Get() const { return window_; }

private:
    HWND window_;
};

// The window's descendants in creation (tab) order.
std::vector<Control> ChildControls(HWND parent);
// Text read with WM_GETTEXT, as a screen reader reads it.
std::string WindowText(HWND window);
// The text the system keeps for the window (its title, a static's or button's caption), read
// without a message to its program, so a busy program does not slow the reader. An edit field
// keeps its typed text to itself: read that with WindowText.
std::string StoredText(HWND window);

// The control with the keyboard focus in the thread of `topWindow`, or nullptr.
HWND FocusedControl(HWND topWindow);
// Polls until some control of the window has the focus; nullptr when the time is up.
HWND WaitForFocus(HWND topWindow, DWORD timeoutMs = 5000);
// Polls until `control` has the focus in the thread of `topWindow`; false when the time is up.
// Keys are taken in the order they were sent: once a key that moves the focus has moved it, every
// key sent before it has been handled, so a test can tell that an earlier key did nothing.
bool WaitForFocusOn(HWND topWindow, HWND control, DWORD timeoutMs = 5000);
// Polls until the window is the foreground window, asking for it; false when the time is up.
bool BringToFront(HWND window, DWORD timeoutMs = 5000);

// Keystrokes through SendInput: they reach the foreground window as typed keys do.
void PressKey(WORD virtualKey);
void PressKeyWith(WORD modifier, WORD virtualKey);  // e.g. VK_MENU + VK_F4, VK_SHIFT + VK_TAB
// The modifiers pressed in order, the key, then all released: e.g. {VK_SHIFT, VK_MENU} + VK_F4.
void PressChord(std::initializer_list<WORD> modifiers, WORD virtualKey);
// Alt held while the letter is typed. A letter outside the keyboard layout (Cyrillic under a Latin
// layout) is posted as the WM_SYSCHAR that the key would give: Wine garbles it through SendInput.
void PressAltLetter(wchar_t letter);
void TypeText(const std::string& utf8);             // any Unicode text, one character at a time

// A left click at the centre of the control, through SendInput.
void Click(HWND control);
// A left click on the close box of the window's title bar.
void ClickCloseBox(HWND topWindow);
// Where that click lands, found by asking the window: ask while its program is idle, then click
// with ClickPoint while it is busy (every question waits for the program to take its messages).
POINT CloseBoxPoint(HWND topWindow);
// A left click at a point of the screen, through SendInput.
void ClickPoint(POINT at);

// Polls until the window and its children have nothing left to paint (no update region), so that
// a screenshot shows them drawn; false when the time is up.
bool WaitForPainted(HWND window, DWORD timeoutMs = 5000);
// Saves a 24-bit BMP of the window (the whole screen for nullptr) as the screen shows it.
void SaveScreenshot(const std::string& path, HWND window = nullptr);
// The folder for screenshots, made when missing: SCREENSHOT_DIR when set (CTest sets it to the
// build folder's "screenshots"), else "installer-test-screenshots" in the temporary folder; with a
// trailing "\". Never the current folder, which may be the checkout.
std::string ScreenshotFolder();

}  // namespace driver
