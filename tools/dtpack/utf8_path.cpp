/*
 * Copies bytes unchanged between std::string and std::u8string, whose character type makes
 * std::filesystem treat the text as UTF-8 whatever the system's narrow encoding.
 */
#include "dtpack/utf8_path.h"

#include "dtpack/printable.h"

namespace dtpack {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Quoted(const std::filesystem::path& path) { return "\"" + Printable(Utf8FromPath(path)) + "\""; }

}  // namespace dtpack
