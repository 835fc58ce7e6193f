// Shell folders and the folder macros of archive paths.
#pragma once

#include <string>

// HKCU Shell Folders value `name`, then HKLM "Common " + name, then the built-in table; empty
// for other names. Comparison is byte-exact.
std::string GetShellFolder(const std::string& name);
// Replaces, in this order, "%InstallDir%" (by `installDir`, the run's InstallDir), "%WinDir%",
// "%Fonts%", "%System32%"; the folders are fetched anew on every call, except that the fonts
// folder is kept for as long as a change notification on the registry keys it was read from
// reports nothing.
std::string ExpandPathMacros(const std::string& path, const std::string& installDir);
