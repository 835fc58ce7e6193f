// The one exception type for failed Windows calls: the message and the GetLastError() code.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class EWinError : public std::runtime_error {
public:
    EWinError(const std::string& message, std::uint32_t code);
    std::uint32_t Code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

// Throws EWinError for `what` with the calling thread's last error and the system's text for it.
[[noreturn]] void RaiseLastError(std::string_view what);
[[noreturn]] void RaiseWinError(std::string_view what, std::uint32_t code);
