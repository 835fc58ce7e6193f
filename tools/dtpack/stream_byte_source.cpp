#include "dtpack/stream_byte_source.h"

namespace dtpack {

std::size_t StreamByteSource::Read(void* buffer, std::size_t size) {
    in_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in_.gcount());
}

}  // namespace dtpack
