// Files and folders for the Windows tests, named in UTF-8 as the engine names them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/file_checks.h"

std::string ReadBytes(const std::string& path);  // fails the test when unreadable
DWORD Attributes(const std::string& path);
void SetAttributes(const std::string& path, DWORD attributes);
// Names of the files below `folder`, at any depth, that look like the engine's temporary files.
std::vector<std::string> TemporaryFilesBelow(const std::string& folder);
// The name the file has on the Unix side under Wine; empty elsewhere.
std::string UnixFileName(const std::string& path);
