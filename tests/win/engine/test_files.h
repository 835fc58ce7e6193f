// Files and folders for the engine's tests, named in UTF-8 as the engine names them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all its contents at the end.
class TTestFolder {
public:
    TTestFolder();
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;
    ~TTestFolder();
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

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
