// A file written beside its target under another name, that replaces the target only when complete.
#pragma once

#include <ext/stdio_filebuf.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "dtpack/platform.h"

namespace dtpack {

class TempFile {
public:
    // Creates a new, empty file in the target's folder under a name nothing has: never an existing
    // file, never through a link planted under that name. Throws PackError when it cannot.
    explicit TempFile(std::filesystem::path target);
    // Removes the file unless it was committed: a failed or interrupted run leaves nothing behind.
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
    // Owns the descriptor of the exclusively created file; closing it closes the file.
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> buffer_;
    std::ostream stream_{nullptr};
    // An interrupt removes the file too (Ctrl-C during a long create), where no destructor runs.
    std::optional<RemovedOnInterrupt> interrupt_;
    bool committed_ = false;
};

}  // namespace dtpack
