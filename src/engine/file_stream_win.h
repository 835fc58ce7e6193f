// Reading and writing an open Windows file through the engine's byte interfaces. Neither owns
// the handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "engine/copy_stream.h"

// Small reads that follow one another (the entry table's fields) are served from a buffer; large
// ones, and the first one after a seek, go straight to the file. A failed ReadFile counts as the
// end of the file.
class TFileByteSource final : public IByteSource {
public:
    explicit TFileByteSource(HANDLE file, std::size_t bufferSize = 64 * 1024);
    std::size_t Read(void* buffer, std::size_t size) override;
    // From the start of the file; a position beyond the end is accepted and reads nothing there.
    // False for a negative position or a failed seek.
    bool Seek(std::int64_t position);

private:
    std::size_t ReadFromFile(char* buffer, std::size_t size);

    HANDLE file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool sequential_ = true;  // false from a seek until the first read after it
};

class TFileByteSink final : public IByteSink {
public:
    explicit TFileByteSink(HANDLE file) : file_(file) {}
    bool Write(const void* data, std::size_t size) override;

private:
    HANDLE file_;
};
