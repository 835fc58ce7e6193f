/*
 * Serves a whole stream, or a window of it that starts at begin_, as a seekable source; position_
 * counts from the start of the window and bounds each read.
 */
#include "dtpack/stream_byte_source.h"

#include <algorithm>

namespace dtpack {

std::size_t StreamByteSource::Read(void* buffer, std::size_t size) {
    // The inner min keeps the unsigned subtraction from wrapping when a seek went past the end.
    // With a window of 100 bytes, a read of 20 at position 90 gets 10, and at position 120 gets 0.
    if (size_) size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *size_ - std::min(*size_, position_)));
    if (size == 0) return 0;
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    const auto got = static_cast<std::size_t>(in_.gcount());
    position_ += got;
    return got;
}

bool StreamByteSource::Seek(std::int64_t position) {
    if (position < 0) return false;
    // A read that reached the end leaves the stream failed; a seek starts afresh.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(begin_ + static_cast<std::uint64_t>(position)));
    position_ = static_cast<std::uint64_t>(position);
    return !in_.fail();
}

std::optional<std::int64_t> StreamByteSource::Size() {
    if (size_) return static_cast<std::int64_t>(*size_);
    in_.clear();
    // Measuring moves the stream, so the place is noted and restored for the next Read.
    const std::streampos here = in_.tellg();
    in_.seekg(0, std::ios::end);
    const std::streampos end = in_.tellg();
    in_.clear();
    in_.seekg(here);
    if (here < 0 || end < 0) return std::nullopt;
    return static_cast<std::int64_t>(end);
}

}  // namespace dtpack
