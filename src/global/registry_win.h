// Read-only registry access in the 32-bit view.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "global/handles_win.h"

// Opens `subkey` (a leading backslash means "from the root" and is dropped) read-only in the 32-bit
// view; false when it is missing or refused. Never creates a key.
bool OpenRegistryKey(HKEY root, const std::string& subkey, RegKey& key);
// Names of the direct subkeys in enumeration order; none when the key cannot be queried.
std::vector<std::string> ReadSubkeyNames(HKEY key);
// A value as text: missing or without data gives an empty text; a string type (plain or
// expandable, never expanded) gives its data up to the first NUL; any other type raises
// "Invalid data type for '<name>'"; a value that changes between size query and read raises
// "Failed to get data for '<name>'".
std::string ReadRegistryText(HKEY key, const std::string& valueName);
