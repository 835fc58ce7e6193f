// Reading and writing an open Windows file through the engine's byte interfaces. Neither owns
// the handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive_format.h"
#include "engine/copy_stream.h"
#include "global/handles_win.h"

// Opens an update archive for reading with read sharing only: while the handle lives no program
// can write, replace or delete the file, and one that holds it open for writing keeps it from
// being opened. An empty handle when it cannot be opened (GetLastError tells why).
UniqueHandle OpenArchiveFile(const std::string& path);

// Where an archive's bytes lie in an open file: the whole of a file beside setup.exe, or the
// range of the bundle that carries it. Positions in the archive count from Begin.
struct TFileRange {
    HANDLE File = nullptr;
    std::int64_t Begin = 0;
    std::int64_t Size = 0;
};

// Small reads that follow one another (the entry table's fields) are served from a buffer; large
// ones, and the first one after a seek (a data length read before its block is copied), go
// straight to the file. A buffer size of 0 sends every read to the file. A failed ReadFile counts
// as the end of the file. The source keeps its own position and sets the handle's file pointer
// to it before each read from the file, so sources may take turns on one handle; two threads
// never read one handle at once (each worker of the extraction reopens the archive).
class TFileByteSource final : public ISeekableByteSource {
public:
    // The whole file.
    explicit TFileByteSource(HANDLE file, std::size_t bufferSize = 64 * 1024);
    // The range alone: it ends at its size, and Seek counts from its beginning.
    explicit TFileByteSource(const TFileRange& range, std::size_t bufferSize = 64 * 1024);
    std::size_t Read(void* buffer, std::size_t size) override;
    bool Seek(std::int64_t position) override;
    std::optional<std::int64_t> Size() override;

private:
    std::size_t ReadFromFile(char* buffer, std::size_t size);

    HANDLE file_;
    std::int64_t begin_ = 0;               // of the range in the file
    std::optional<std::int64_t> size_;     // of the range; nothing for the whole file
    std::vector<char> buffer_;
    std::size_t bufferBegin_ = 0;
    std::size_t bufferEnd_ = 0;
    std::int64_t position_ = 0;  // of the next read from the file
    bool sequential_ = true;  // false from a seek until the first read after it
};

class TFileByteSink final : public IByteSink {
public:
    explicit TFileByteSink(HANDLE file) : file_(file) {}
    bool Write(const void* data, std::size_t size) override;

private:
    HANDLE file_;
};
