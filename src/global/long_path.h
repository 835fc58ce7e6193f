// The extended-length form of a path: "\\?\C:\..." or "\\?\UNC\server\share\...". Windows refuses a
// plain path of 260 characters or more in most file calls, but takes an extended one up to the
// file system's own limit; it also takes such a path verbatim, so the normalisation Windows would
// apply to a plain path is done here first, and a path means the same in either form.
#pragma once

#include <string>
#include <string_view>

// True when the path names its place without the current folder: "X:\...", "\\server\share...",
// or a path already in device or extended form.
bool IsFullPath(std::string_view path);

// The full, normalised path in extended-length form. Relative forms ("a\b", "\a", "X:a") are
// resolved against `currentDir` (itself a full path); forward slashes count as separators; runs
// of separators, "." and ".." components go; a component's single trailing dot goes, and the last
// component loses its trailing dots and spaces, as in a plain path. A local device path (two
// separators, "." or "?", a separator: "\\.\C:\x", "//./C:/x", "//?/C:/x") keeps its prefix, written
// with backslashes, and is normalised below it as Windows does; so is a relative path against a
// current folder in that form ("\\?\C:\cwd"). A path in extended form ("\\?\" with backslashes,
// "\??\"), which Windows takes verbatim, and one that cannot name a file ("", "\\server" without a
// share) come back unchanged.
std::string ExtendedLengthPath(std::string_view path, std::string_view currentDir);
