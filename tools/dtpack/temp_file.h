// A file written beside its target under another name, that replaces the target only when complete.
#pragma once

#include <filesystem>
#include <fstream>

namespace dtpack {

class TempFile {
public:
    // Creates a new, empty file in the target's folder. Throws PackError when it cannot.
    explicit TempFile(std::filesystem::path target);
    // Removes the file unless it was committed: a failed run leaves nothing behind.
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::ostream& Stream() { return stream_; }
    const std::filesystem::path& Path() const { return path_; }
    // Flushes, closes and renames the file onto the target; throws PackError on any failure.
    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    std::ofstream stream_;
    bool committed_ = false;
};

}  // namespace dtpack
