#include "engine/file_stream_win.h"

#include <algorithm>
#include <cstring>

#include "global/long_path_win.h"

namespace {

// ReadFile and WriteFile count in 32 bits.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

}  // namespace

UniqueHandle OpenArchiveFile(const std::string& path) {
    return UniqueHandle(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

TFileByteSource::TFileByteSource(HANDLE file, std::size_t bufferSize) : file_(file), buffer_(bufferSize) {}

TFileByteSource::TFileByteSource(const TFileRange& range, std::size_t bufferSize)
    : file_(range.File), begin_(range.Begin), size_(range.Size), buffer_(bufferSize) {}

std::size_t TFileByteSource::ReadFromFile(char* buffer, std::size_t size) {
    // The file pointer is set anew for every read: another source may have read the handle
    // since. A read that carries its own position (an OVERLAPPED) would spare the call, but Wine
    // then asks its server to post a completion that nobody waits for, for every read.
    if (size_) size = static_cast<std::size_t>(std::clamp<std::int64_t>(*size_ - position_, 0, static_cast<std::int64_t>(size)));
    if (size == 0) return 0;
    LARGE_INTEGER at;
    at.QuadPart = begin_ + position_;
    if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return 0;
    std::size_t delivered = 0;
    while (delivered < size) {
        DWORD got = 0;
        const auto ask = static_cast<DWORD>(std::min(size - delivered, kMaxTransfer));
        if (!ReadFile(file_, buffer + delivered, ask, &got, nullptr) || got == 0) break;
        delivered += got;
        position_ += got;
    }
    return delivered;
}

std::size_t TFileByteSource::Read(void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    std::size_t delivered = std::min(size, bufferEnd_ - bufferBegin_);
    if (delivered > 0) std::memcpy(out, buffer_.data() + bufferBegin_, delivered);
    bufferBegin_ += delivered;
    if (delivered == size) return delivered;
    // Right after a seek nothing says the next field follows (a data length read before its
    // block is copied): only what is asked is read. Reads that follow one another fill the buffer.
    if (size - delivered >= buffer_.size() || !sequential_) {
        sequential_ = true;
        return delivered + ReadFromFile(out + delivered, size - delivered);
    }
    bufferBegin_ = 0;
    bufferEnd_ = ReadFromFile(buffer_.data(), buffer_.size());
    const std::size_t more = std::min(size - delivered, bufferEnd_);
    std::memcpy(out + delivered, buffer_.data(), more);
    bufferBegin_ = more;
    return delivered + more;
}

bool TFileByteSource::Seek(std::int64_t position) {
    bufferBegin_ = bufferEnd_ = 0;
    sequential_ = false;
    if (position < 0) return false;
    position_ = position;
    return true;
}

std::optional<std::int64_t> TFileByteSource::Size() {
    if (size_) return size_;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size)) return std::nullopt;
    return size.QuadPart;
}

bool TFileByteSink::Write(const void* data, std::size_t size) {
    const auto* in = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        DWORD put = 0;
        const auto ask = static_cast<DWORD>(std::min(size - written, kMaxTransfer));
        if (!WriteFile(file_, in + written, ask, &put, nullptr) || put == 0) return false;
        written += put;
    }
    return true;
}
