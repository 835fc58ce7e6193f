// An archive read from a file stream, through the installer's own archive reading.
#pragma once

#include <istream>

#include "engine/byte_stream.h"

namespace dtpack {

class StreamByteSource : public ISeekableByteSource {
public:
    explicit StreamByteSource(std::istream& in) : in_(in) {}
    std::size_t Read(void* buffer, std::size_t size) override;
    bool Seek(std::int64_t position) override;
    std::optional<std::int64_t> Size() override;

private:
    std::istream& in_;
};

}  // namespace dtpack
