// The DLLs a Windows program names in its import table, read from its file as the loader reads
// them (a test plants a DLL under each of these names).
#pragma once

#include <string>
#include <vector>

// The names as written in the file, in table order; empty when the file is not a 64-bit program.
std::vector<std::string> ImportedDllNames(const std::string& programPath);
