// Stored paths as the installer reads them: Windows-1251 bytes, a folder part and a file name.
#pragma once

#include <string>
#include <string_view>

namespace dtpack {

// The 1251 bytes of a stored path given in UTF-8. Throws PackError for a text that 1251 cannot
// encode, a path with no folder part (the installer would stop at it), an empty file name or a
// path longer than the installer reads.
std::string EncodeStoredPath(std::string_view utf8);

}  // namespace dtpack
