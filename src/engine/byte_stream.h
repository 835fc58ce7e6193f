// The byte streams of the engine and dtpack: where archive bytes come from and where copied bytes
// go. One rule for short reads: Read delivers every byte asked for unless the source ends or fails,
// so fewer than asked means no more can be read (0 at the end or on a failure); a caller that
// needs a known length treats a short read as a source cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class IByteSource {
public:
    virtual ~IByteSource() = default;
    // The bytes delivered into `buffer`.
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
};

// An archive that can be read from any position.
class ISeekableByteSource : public IByteSource {
public:
    // From the start; a position beyond the end is accepted and reads nothing there. False for a
    // negative position or a failed seek.
    virtual bool Seek(std::int64_t position) = 0;
    // The size in bytes; nothing when it cannot be told.
    virtual std::optional<std::int64_t> Size() = 0;
};

// Where copied bytes go. Write returns false unless every byte was written (a full disk).
class IByteSink {
public:
    virtual ~IByteSink() = default;
    virtual bool Write(const void* data, std::size_t size) = 0;
};
