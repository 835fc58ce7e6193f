// UTF-8 texts to and from file-system paths. On Windows a path built from a plain std::string would
// be read in the ANSI code page, so Cyrillic names would come out wrong; these keep UTF-8 on both.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dtpack {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);
// A path as the user would write it back, in quotes and with control characters escaped, for messages.
std::string Quoted(const std::filesystem::path& path);

}  // namespace dtpack
