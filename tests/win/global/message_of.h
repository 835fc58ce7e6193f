// The message of what an action raises, so that a test compares it with the text the user sees.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(nothing raised)";
}
