/*
 * Judges path components and whole folder paths by Windows naming rules and folds names to upper
 * case, working on the text alone without touching the disk. The folder check skips the root,
 * splits the rest at separators and puts each non-empty component through the single-name test,
 * which joins the character and device checks.
 */
#include "global/windows_names.h"

#include <cctype>
#include <string>

bool IsDeviceName(std::string_view component) {
    // Cuts at the first dot, so "nul.tar.gz" leaves "nul"; without a dot find gives npos and the
    // whole component is taken.
    std::string stem(component.substr(0, component.find('.')));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
           stem[3] <= '9';
}

std::optional<char> ForbiddenNameCharacter(std::string_view component) {
    for (const char c : component) {
        // The unsigned cast keeps bytes of multibyte UTF-8 letters, negative where char is signed,
        // from passing for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"/|?*").find(c) != std::string_view::npos)
            return c;
    }
    return std::nullopt;
}

bool IsUncreatableName(std::string_view component) {
    return component.empty() || ForbiddenNameCharacter(component) || IsDeviceName(component);
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Past `count` components from `at` and the separator after each but the last.
std::size_t SkipComponents(std::string_view path, std::size_t at, int count) {
    for (int i = 0; i < count && at < path.size(); ++i) {
        // Steps over the separator the previous component stopped at. For "\\server\share\dir"
        // from 2, the stops are 8 and then 14, the separator before "dir".
        if (i > 0) ++at;
        while (at < path.size() && !IsSeparator(path[at])) ++at;
    }
    return at;
}

// Where the components after the root begin: past "C:", past "\\server\share", past the "\\?\" or
// "\\.\" of an extended or device path and the drive or "UNC\server\share" it names.
std::size_t RootLength(std::string_view path) {
    std::size_t at = 0;
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        IsSeparator(path[3])) {
        at = 4;
        if (path.size() >= 8 && path.substr(at, 3) == "UNC" && IsSeparator(path[7])) return SkipComponents(path, 8, 2);
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        return SkipComponents(path, 2, 2);
    }
    // `at` is 0 for a plain path and 4 after an extended prefix, so "C:\x" gives 2 and "\\?\C:\x"
    // gives 6.
    if (path.size() >= at + 2 && std::isalpha(static_cast<unsigned char>(path[at])) && path[at + 1] == ':')
        return at + 2;
    return at;
}

}  // namespace

bool HoldsUncreatableFolderName(std::string_view folder) {
    std::size_t start = RootLength(folder);
    while (start <= folder.size()) {
        std::size_t end = start;
        while (end < folder.size() && !IsSeparator(folder[end])) ++end;
        const std::string_view component = folder.substr(start, end - start);
        // The root ends before its separator, so the first component is usually empty; the
        // single-name test refuses empty names, hence the check here.
        if (!component.empty() && IsUncreatableName(component)) return true;
        start = end + 1;
    }
    return false;
}

std::string FoldCaseAsWindows(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 'a' && byte <= 'z') {
            folded += static_cast<char>(byte - 'a' + 'A');
            continue;
        }
        // Cyrillic lower-case letters are the two-byte sequences of U+0430..U+045F and U+0491.
        if ((byte == 0xD0 || byte == 0xD1 || byte == 0xD2) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if ((next & 0xC0) == 0x80) {
                // Joins the payload bits of both bytes: D1 91 (ё) gives 0x451, which becomes 0x401
                // and is written as D0 81. The lead byte may change, but the length stays two.
                unsigned code = (byte & 0x1Fu) << 6 | (next & 0x3Fu);
                if (code >= 0x430 && code <= 0x44F)
                    code -= 0x20;
                else if (code >= 0x450 && code <= 0x45F)
                    code -= 0x50;
                else if (code == 0x491)
                    code = 0x490;
                folded += static_cast<char>(0xC0 | code >> 6);
                folded += static_cast<char>(0x80 | (code & 0x3F));
                ++i;
                continue;
            }
        }
        folded += static_cast<char>(byte);
    }
    return folded;
}
