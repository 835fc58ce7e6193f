// Files and folders for the engine's tests, named in UTF-8 as the engine names them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);  // fails the test when unreadable
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
DWORD Attributes(const std::string& path);
void SetAttributes(const std::string& path, DWORD attributes);
// Names of the files below `folder`, at any depth, that look like the engine's temporary files.
std::vector<std::string> TemporaryFilesBelow(const std::string& folder);
// A program that lies beside the running test program.
std::string SiblingProgram(const std::string& name);
// The name the file has on the Unix side under Wine; empty elsewhere.
std::string UnixFileName(const std::string& path);
