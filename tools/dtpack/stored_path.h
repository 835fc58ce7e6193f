// Stored paths as the installer reads them: Windows-1251 bytes, a folder part and a file name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dtpack {

// What is wrong with a stored path (UTF-8) that no vendor means: a folder part that does not begin
// with one of the four macros, an empty, "." or ".." component, a character Windows refuses in a
// name, a component ending in a dot or a space, a reserved device name. One sentence per fault, in
// path order; empty when the path is sound. The installer itself reads such paths as they are.
std::vector<std::string> StoredPathProblems(std::string_view utf8);

// The 1251 bytes of a stored path given in UTF-8. Throws PackError for a text that 1251 cannot
// encode, for a path longer than the installer reads, and for every fault StoredPathProblems names.
std::string EncodeStoredPath(std::string_view utf8);

}  // namespace dtpack
