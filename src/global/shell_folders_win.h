// Shell folders and the folder macros of archive paths.
#pragma once

#include <string>
#include <vector>

#include "global/fonts_folder_win.h"
#include "global/registry_watch_win.h"

// HKCU Shell Folders value `name`, then HKLM "Common " + name, then the built-in table; empty
// for other names. Comparison is byte-exact.
std::string GetShellFolder(const std::string& name);
// The same, arming a watch in `watches` on each key before its value is read: a change after the
// read then always shows, and one before it is in what was read.
std::string GetShellFolder(const std::string& name, std::vector<TRegistryWatch>& watches);
// Replaces, in this order, "%InstallDir%" (by `installDir`, the run's InstallDir), "%WinDir%",
// "%Fonts%", "%System32%"; the folders are fetched anew on every call, except that the fonts
// folder is `fonts`' (kept for as long as the registry keys it was read from report no change).
std::string ExpandPathMacros(const std::string& path, const std::string& installDir, TFontsFolder& fonts);
// The same with the application object's fonts folder, which the program's runs share.
std::string ExpandPathMacros(const std::string& path, const std::string& installDir);
// Whether the expansion of `path` may change while `installDir` stays: it names the fonts folder.
bool ExpansionMayChange(const std::string& path, const std::string& installDir);
