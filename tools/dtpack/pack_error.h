// The one failure of the archive tool: a sentence the user reads, never half an archive on disk.
#pragma once

#include <stdexcept>
#include <string>

namespace dtpack {

struct PackError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace dtpack
