/*
 * Builds the exception for a failed Windows call from the caller's words, the code and the
 * system's description.
 */
#include "global/win_error_win.h"

#include <windows.h>

#include "global/wide_win.h"

EWinError::EWinError(const std::string& message, std::uint32_t code)
    : std::runtime_error(message), code_(code) {}

namespace {

std::string SystemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A failed call leaves buffer null and length 0, so the text is empty.
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    // A failed conversion loses only the description; the EWinError is still thrown with its code.
    try {
        return Narrow(text);
    } catch (...) {
        return {};
    }
}

}  // namespace

void RaiseLastError(std::string_view what) { RaiseWinError(what, GetLastError()); }

void RaiseWinError(std::string_view what, std::uint32_t code) {
    std::string message(what);
    // Code 5 gives "X failed (error 5: text)", or "X failed (error 5)" without text.
    message += " failed (error " + std::to_string(code);
    if (const auto text = SystemText(code); !text.empty()) message += ": " + text;
    message += ")";
    throw EWinError(message, code);
}
