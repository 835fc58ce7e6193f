// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <string>

class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    // Without trailing backslash.
    const std::string& Path() const noexcept { return path_; }
    // Path() + "\" + relative.
    std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

private:
    std::string path_;
};

// Removes `folder` with everything in it, read-only files too; what cannot be removed stays.
void RemoveTree(const std::string& folder);
// Writes `content` to the file `path`, replacing it; throws when it cannot.
void WriteTestFile(const std::string& path, const std::string& content);
