// How a folder reported by the system becomes the text of GetWindowsDir and GetSystemDir.
#pragma once

#include <windows.h>

#include <string>

// A system call of the GetWindowsDirectoryW kind: fills a buffer of the given size in characters
// and reports the length, 0 when it fails, or the size it needs when the folder does not fit.
using FolderCall = UINT (*)(LPWSTR buffer, UINT size);

// The folder from `call`, or from `fallback` (when given) where `call` fails, without trailing
// backslash; empty when the call used fails or the folder is longer than 254 characters.
std::string SystemFolder(FolderCall call, FolderCall fallback = nullptr);
