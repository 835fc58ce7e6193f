// What the file system holds at a path, as its attributes say; no path is ever an error.
#pragma once

#include <string>

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
