/*
 * Cuts and joins path strings purely as text, without asking the file system.
 */
#include "global/path_text.h"

std::string StripTrailingBackslashes(std::string_view text) {
    while (!text.empty() && text.back() == '\\') text.remove_suffix(1);
    return std::string(text);
}

std::string FolderAsNamed(std::string_view text) {
    std::string folder = StripTrailingBackslashes(text);
    // The length test tells "C:\", which gets its backslash back, from a bare "C:", which stays as
    // given.
    if (folder.size() == 2 && folder[1] == ':' && text.size() > 2) folder += '\\';
    return folder;
}

TSplitPath SplitFilePath(std::string_view path) {
    const auto slash = path.rfind('\\');
    if (slash == std::string_view::npos) return {"", std::string(path)};
    return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
    // An empty find text matches at position 0 without consuming anything, so the loop would never
    // end.
    if (find.empty()) return std::string(text);
    std::string result;
    for (auto at = text.find(find); at != std::string_view::npos; at = text.find(find)) {
        result.append(text.substr(0, at)).append(replacement);
        // Dropping the matched part prevents overlaps: "aa" to "b" in "aaa" gives "ba".
        text.remove_prefix(at + find.size());
    }
    return result.append(text);
}
