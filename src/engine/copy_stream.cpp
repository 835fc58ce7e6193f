/*
 * Moves exactly `length` bytes in chunks no larger than the buffer and stops at the first short
 * read or refused write, leaving in the sink what it already took.
 */
#include "engine/copy_stream.h"

#include <algorithm>
#include <stdexcept>

TCopyResult CopyStream(IByteSource& from, IByteSink& to, std::int64_t length, std::span<char> buffer,
                       const TCopyPacing& pacing) {
    if (length < 0) return TCopyResult::ReadFailed;
    if (buffer.empty() && length > 0) throw std::invalid_argument("CopyStream: empty buffer");
    const bool paced = pacing.Clock && pacing.OnTick;
    std::uint64_t lastTick = paced ? pacing.Clock() : 0;
    std::int64_t copied = 0;
    while (copied < length) {
        // With a buffer of 4 bytes and a length of 10 the chunks are 4, 4 and 2, so nothing past
        // the length is read.
        const auto chunk =
            static_cast<std::size_t>(std::min<std::int64_t>(length - copied, static_cast<std::int64_t>(buffer.size())));
        if (from.Read(buffer.data(), chunk) != chunk) return TCopyResult::ReadFailed;
        if (!to.Write(buffer.data(), chunk)) return TCopyResult::WriteFailed;
        copied += static_cast<std::int64_t>(chunk);
        // No tick follows the last chunk, so a copy that fits the buffer never ticks.
        if (paced && copied < length) {
            const std::uint64_t now = pacing.Clock();
            if (now - lastTick >= pacing.IntervalMs) {
                lastTick = now;
                pacing.OnTick(copied);
            }
        }
    }
    return TCopyResult::Done;
}
