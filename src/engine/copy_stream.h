// Copying a known number of bytes from a source to a sink through one bounded buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/byte_stream.h"

inline constexpr std::size_t kCopyBufferSize = std::size_t{1} << 20;
// How often a long read or copy of the run lets the window handle its messages.
inline constexpr std::uint64_t kProcessMessagesIntervalMs = 50;

// Lets the caller keep a window responsive during a long copy: OnTick runs with the bytes copied
// so far whenever IntervalMs have passed on Clock since the copy began or the last tick.
struct TCopyPacing {
    std::function<std::uint64_t()> Clock;  // milliseconds; no ticks when empty
    std::uint64_t IntervalMs = 100;
    std::function<void(std::int64_t copied)> OnTick;
};

enum class TCopyResult {
    Done,
    ReadFailed,   // the source delivered fewer bytes than asked
    WriteFailed,  // the sink refused or cut short a write
};

TCopyResult CopyStream(IByteSource& from, IByteSink& to, std::int64_t length, std::span<char> buffer,
                       const TCopyPacing& pacing = {});
