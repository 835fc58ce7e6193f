// The text of a system message box. The box wraps its text at blanks only and cuts a longer run
// (a path) at its right edge, so that the user could not read which file a message names.
#pragma once

#include <windows.h>

#include <string>

// `text` (UTF-8) with every run of characters without a blank that is wider than half the work
// area of the owner's monitor, in the system's message font, broken into lines that fit (at a
// backslash first, anywhere if it must). The box sizes itself to the lines, so it grows to show
// them all.
std::wstring MessageBoxText(const std::string& text, HWND owner);
