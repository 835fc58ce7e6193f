// The one pair of conversions at the Windows boundary: UTF-8 inside, UTF-16 for the W functions.
#pragma once

#include <string>
#include <string_view>

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);
