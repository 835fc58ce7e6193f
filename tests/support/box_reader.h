// Reads a message box or question dialog back from its controls, as a screen reader would. The
// texts are read without a message to the box's program, so a busy program does not slow it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace driver {

struct TBox {
    std::string Title;
    std::string Message;               // the non-empty texts of its visible static controls, joined by "\n"
    std::vector<std::string> Buttons;  // the captions of its visible buttons, in creation order
    HICON Icon = nullptr;              // what its icon control shows; nullptr without one
    HWND Owner = nullptr;
};

TBox ReadBox(HWND box);
// A box takes its texts and buttons as it opens: true once it has buttons and a focused control.
bool WaitForBoxReady(HWND box, DWORD timeoutMs = 5000);

}  // namespace driver
