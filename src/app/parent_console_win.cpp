#include "app/parent_console_win.h"

#include <windows.h>

#include "global/handles_win.h"
#include "global/wide_win.h"

namespace {

// A program of the windows subsystem has no console of its own on Windows: it borrows its parent's
// for as long as this lives. Wine gives it its parent's console at its start already; then
// AttachConsole answers ERROR_ACCESS_DENIED, and that console is the one.
class TBorrowedConsole {
public:
    TBorrowedConsole() : attached_(AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        present_ = attached_ || GetLastError() == ERROR_ACCESS_DENIED;
    }
    TBorrowedConsole(const TBorrowedConsole&) = delete;
    TBorrowedConsole& operator=(const TBorrowedConsole&) = delete;
    ~TBorrowedConsole() {
        if (attached_) FreeConsole();
    }
    bool Present() const { return present_; }

private:
    bool attached_;
    bool present_ = false;
};

}  // namespace

void PrintOnParentConsole(const std::string& text) {
    const TBorrowedConsole console;
    if (!console.Present()) return;
    // The console's own output buffer, whatever the standard handles were redirected to.
    const UniqueHandle output(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!output) return;
    std::string lines = "\r\n";
    for (const char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    lines += "\r\n";
    const std::wstring wide = Widen(lines);
    DWORD written = 0;
    WriteConsoleW(output.Get(), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}
