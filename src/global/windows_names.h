// Which names Windows can never give a file or a folder, whatever the disk or the rights: the
// rules the installer's check and dtpack share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, in any case, with or without an extension
// ("con.txt" too), trailing blanks before the extension not helping: Windows opens the device.
bool IsDeviceName(std::string_view component);
// The first character of `component` that Windows refuses in a name (<>:"/|?* and those below 32).
std::optional<char> ForbiddenNameCharacter(std::string_view component);
// A file or folder name that Windows can never create: empty, holding a refused character, or a
// device name. A trailing dot or blank is dropped by Windows, not refused.
bool IsUncreatableName(std::string_view component);
// A folder path (backslashes or slashes as separators) with an uncreatable name in a component
// after its root ("C:", "\\server\share", "\\?\C:"); empty components count as none.
bool HoldsUncreatableFolderName(std::string_view folder);
// The name as Windows compares file names, for the letters a stored path can hold (Windows-1251):
// ASCII and Cyrillic letters in upper case (а..я, ё, ђ, ѓ, є, ѕ, і, ї, ј, љ, њ, ћ, ќ, ў, џ, ґ);
// everything else as it is. Two paths that fold alike name one file. UTF-8 in and out.
std::string FoldCaseAsWindows(std::string_view utf8);
