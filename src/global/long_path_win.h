// Paths at the Windows boundary of the file calls: every file call on a path the program builds
// takes it in extended-length form, so a path that the file system can hold is never refused
// for its length (a plain path of 260 characters or more is, on Windows).
#pragma once

#include <string>
#include <string_view>

// The extended-length form of a UTF-8 path, resolved against the process's current folder, in
// UTF-8: the path the file calls get, as the program compares it.
std::string ResolvedPath(std::string_view path);
// The UTF-16 extended-length form of a UTF-8 path, resolved against the process's current folder.
std::wstring WidePath(std::string_view path);
