// Files and folders of the routines unit: quiet existence tests, sizes, the system's folders.
#pragma once

#include <cstdint>
#include <string>

// Size of the first entry a directory search finds (every kind of entry, wildcards as the search
// matches them): the low 32 bits of its length taken as signed; 0 when nothing is found.
std::int32_t GetFileSizeByName(const std::string& name);
// The system shows no critical-error box during these two (error mode set to exactly
// SEM_FAILCRITICALERRORS for the test and restored afterwards).
bool DirExistsQuiet(const std::string& path);
bool FileExistsQuiet(const std::string& path);
// The plain file test used by discovery and the start of a run: the error mode is left alone.
bool FileExistsPlain(const std::string& path);
// Without trailing backslash; empty when the system call fails or the folder does not fit.
std::string GetWindowsDir();
// The folder where 32-bit programs find their system files.
std::string GetSystemDir();
// Creates the folder and every missing folder above it, top down; every failure is ignored
// (an existence test afterwards decides). Nothing is created for an empty path.
void ForceDirectories(const std::string& path) noexcept;
// ForceDirectories followed by DirExistsQuiet, with the same outcome, except that a folder that
// already exists is only tested: one attribute read instead of an attempt to create every level.
bool ForceDirectoriesQuiet(const std::string& path);
