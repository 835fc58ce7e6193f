// An archive read from a file stream, through the installer's own archive reading.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>

#include "engine/byte_stream.h"

namespace dtpack {

class StreamByteSource : public ISeekableByteSource {
public:
    explicit StreamByteSource(std::istream& in) : in_(in) {}
    // The `size` bytes from `begin` alone (an archive a bundle carries): positions count from
    // `begin`, and the source ends after `size` bytes. The stream must stand at `begin`.
    StreamByteSource(std::istream& in, std::uint64_t begin, std::uint64_t size) : in_(in), begin_(begin), size_(size) {}
    std::size_t Read(void* buffer, std::size_t size) override;
    bool Seek(std::int64_t position) override;
    std::optional<std::int64_t> Size() override;

private:
    std::istream& in_;
    std::uint64_t begin_ = 0;
    std::optional<std::uint64_t> size_;
    std::uint64_t position_ = 0;  // of the next read, from begin_
};

}  // namespace dtpack
