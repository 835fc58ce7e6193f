#include "global/long_path.h"

#include <cctype>
#include <vector>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(std::string_view path) { return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':'; }

// "\\?\" (exactly so, with backslashes) and "\??\" reach the object manager as they are: Windows
// does not normalise them in file calls.
bool IsVerbatim(std::string_view path) { return path.starts_with("\\\\?\\") || path.starts_with("\\??\\"); }

// A local device path: two separators, "." or "?", a separator ("\\.\C:\x", "//./C:/x", "//?/C:/x").
// Windows normalises what follows the four characters as a plain path's components, below a root
// of the four characters alone: ".." may take the drive away.
bool IsLocalDevice(std::string_view path) {
    return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '.' || path[2] == '?') &&
           IsSeparator(path[3]);
}

bool IsUnc(std::string_view path) { return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]); }

// The root of a full path and the rest after it: "C:" for "C:\a", "UNC\server\share" for
// "\\server\share\a". False when a UNC path lacks its server or share.
bool SplitRoot(std::string_view path, std::string& root, std::string_view& rest) {
    if (HasDrive(path)) {
        root.assign(path.substr(0, 2));
        rest = path.substr(2);
        return true;
    }
    std::size_t at = 2;
    std::string parts[2];
    for (std::string& part : parts) {
        while (at < path.size() && IsSeparator(path[at])) ++at;
        const std::size_t begin = at;
        while (at < path.size() && !IsSeparator(path[at])) ++at;
        if (at == begin) return false;
        part.assign(path.substr(begin, at - begin));
    }
    root = "UNC\\" + parts[0] + "\\" + parts[1];
    rest = path.substr(at);
    return true;
}

// `prefix` followed by the components of `rest`, normalised as a plain path's are.
std::string Normalise(const std::string& prefix, std::string_view rest) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && IsSeparator(rest[at])) ++at;
        const std::size_t begin = at;
        while (at < rest.size() && !IsSeparator(rest[at])) ++at;
        std::string_view part = rest.substr(begin, at - begin);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        // "name." is "name"; "name.." keeps its dots unless it ends the path (below).
        if (part.size() >= 2 && part.back() == '.' && part[part.size() - 2] != '.') part.remove_suffix(1);
        parts.push_back(part);
    }
    const bool endsWithSeparator = !rest.empty() && IsSeparator(rest.back());
    if (!endsWithSeparator && !parts.empty()) {
        std::string_view& last = parts.back();
        while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.remove_suffix(1);
        if (last.empty()) parts.pop_back();
    }

    std::string out = prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += '\\';
        out.append(parts[i]);
    }
    if (endsWithSeparator && !parts.empty()) out += '\\';
    return out;
}

}  // namespace

bool IsFullPath(std::string_view path) {
    return IsVerbatim(path) || IsUnc(path) || (HasDrive(path) && path.size() >= 3 && IsSeparator(path[2]));
}

std::string ExtendedLengthPath(std::string_view path, std::string_view currentDir) {
    if (path.empty() || IsVerbatim(path)) return std::string(path);
    std::string full;
    if (IsFullPath(path)) {
        full.assign(path);
    } else if (HasDrive(path)) {
        // "X:a" is relative to the current folder of drive X: the current folder when it is on
        // that drive, else that drive's root.
        const bool sameDrive = HasDrive(currentDir) && std::toupper(static_cast<unsigned char>(currentDir[0])) ==
                                                           std::toupper(static_cast<unsigned char>(path[0]));
        full = (sameDrive ? std::string(currentDir) : std::string(path.substr(0, 2))) + "\\" + std::string(path.substr(2));
    } else if (IsSeparator(path[0])) {
        std::string root;
        std::string_view unused;
        if (!SplitRoot(currentDir, root, unused)) return std::string(path);
        // The root of the current folder, as a plain path: "C:" or "\\server\share".
        full = (root.rfind("UNC\\", 0) == 0 ? "\\\\" + root.substr(4) : root) + std::string(path);
    } else {
        full = std::string(currentDir) + "\\" + std::string(path);
    }
    // A device path, given or made from a current folder in device form ("\\?\C:\cwd"), keeps its
    // own prefix, with backslashes.
    if (IsLocalDevice(full)) return Normalise(std::string("\\\\") + full[2] + "\\", std::string_view(full).substr(4));
    std::string root;
    std::string_view rest;
    if (!SplitRoot(full, root, rest)) return std::string(path);
    return Normalise("\\\\?\\" + root + "\\", rest);
}
