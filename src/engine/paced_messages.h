// The window's messages during a long step of the check before the first write (removing what
// killed runs left, testing the targets in use, comparing a held file's bytes): handled whenever
// kProcessMessagesIntervalMs have passed since the last handling here, so that "Прервать", the
// close box and painting never wait longer. A call that is not due costs one reading of the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/copy_stream.h"

class TPacedMessages {
public:
    // clock: milliseconds; empty: a steady clock.
    explicit TPacedMessages(std::function<void()> process, std::function<std::uint64_t()> clock = {})
        : process_(std::move(process)), clock_(clock ? std::move(clock) : &SteadyMilliseconds), last_(clock_()) {}

    void operator()() {
        if (clock_() - last_ < kProcessMessagesIntervalMs) return;
        process_();
        // Counted from the end of the handling: a long one does not make the next one due at once.
        last_ = clock_();
    }

private:
    static std::uint64_t SteadyMilliseconds() {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }

    std::function<void()> process_;
    std::function<std::uint64_t()> clock_;
    std::uint64_t last_;
};
