#include "dtpack/stream_byte_source.h"

namespace dtpack {

std::size_t StreamByteSource::Read(void* buffer, std::size_t size) {
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in_.gcount());
}

bool StreamByteSource::Seek(std::int64_t position) {
    if (position < 0) return false;
    // A read that reached the end leaves the stream failed; a seek starts afresh.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(position));
    return !in_.fail();
}

std::optional<std::int64_t> StreamByteSource::Size() {
    in_.clear();
    const std::streampos here = in_.tellg();
    in_.seekg(0, std::ios::end);
    const std::streampos end = in_.tellg();
    in_.clear();
    in_.seekg(here);
    if (here < 0 || end < 0) return std::nullopt;
    return static_cast<std::int64_t>(end);
}

}  // namespace dtpack
