// The Windows Cyrillic code page (1251), in which update archives store their paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every byte decodes; 98 hex, unassigned, decodes to U+0098 as Windows does.
std::string Cp1251ToUtf8(std::string_view bytes);
// Nothing when the text is not valid UTF-8 or holds a character that 1251 cannot encode.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);
