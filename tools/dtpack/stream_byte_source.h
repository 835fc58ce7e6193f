// The archive table read from a file stream.
#pragma once

#include <istream>

#include "engine/archive_table.h"

namespace dtpack {

class StreamByteSource : public IByteSource {
public:
    explicit StreamByteSource(std::istream& in) : in_(in) {}
    std::size_t Read(void* buffer, std::size_t size) override;

private:
    std::istream& in_;
};

}  // namespace dtpack
