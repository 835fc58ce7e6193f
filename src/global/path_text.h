// Path texts: byte-exact, case-sensitive; the backslash is the only separator.
#pragma once

#include <string>
#include <string_view>

struct TSplitPath {
    std::string Folder;  // everything before the last backslash
    std::string Name;    // everything after it
};

std::string StripTrailingBackslashes(std::string_view text);
// The folder as a person names it: without trailing backslashes, except that a drive's root stays a
// root ("C:\\" gives "C:\", not "C:", which is the current folder of drive C).
std::string FolderAsNamed(std::string_view text);
TSplitPath SplitFilePath(std::string_view path);
// Left to right, without overlapping; inserted text is never searched again. An empty find text
// leaves the text unchanged.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);
