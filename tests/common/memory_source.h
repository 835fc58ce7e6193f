// A byte source over bytes in memory that hands out at most `chunk` bytes per call, as a
// buffered file or a pipe might, and that can be read from any position.
#pragma once

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "engine/byte_stream.h"

class MemorySource : public ISeekableByteSource {
public:
    explicit MemorySource(std::string bytes, std::size_t chunk = std::numeric_limits<std::size_t>::max())
        : bytes_(std::move(bytes)), chunk_(chunk) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        const std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
        if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    bool Seek(std::int64_t position) override {
        if (position < 0) return false;
        pos_ = std::min(static_cast<std::size_t>(position), bytes_.size());
        return true;
    }
    std::optional<std::int64_t> Size() override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
};
