/*
 * Gives the caller a stream onto a new file beside the target and swaps it in on Commit. The
 * constructor takes a free name and opens the stream; the caller writes, then calls Commit once.
 * Without a successful Commit the destructor removes the file and the target stays as it was.
 */
#include "dtpack/temp_file.h"

#include <random>
#include <string>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/platform.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

TempFile::TempFile(fs::path target) : target_(std::move(target)) {
    const fs::path folder = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw PackError("the folder " + Quoted(folder) + " of " + Quoted(target_) + " does not exist: make it first");
    std::random_device random;
    // A name that is taken costs one attempt; after 16 the constructor gives up, so a folder that
    // refuses new files cannot hold it in an endless loop.
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = target_;
        candidate += ".tmp" + std::to_string(random() % 1000000);
        // The name is taken by creating the file, not by testing first, so nothing can slip in
        // between; a name already in use, whatever it is, is simply not ours.
        const std::optional<int> fd = CreateNewFile(candidate);
        if (!fd) continue;
        path_ = std::move(candidate);
        interrupt_.emplace(path_);
        buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(*fd, std::ios::out | std::ios::binary, kBufferSize);
        stream_.rdbuf(buffer_.get());
        return;
    }
    throw PackError("cannot create a temporary file beside " + Quoted(target_));
}

TempFile::~TempFile() {
    if (committed_) return;
    // The file is closed before it is removed, because Windows does not normally delete a file
    // that is still open.
    buffer_.reset();
    std::error_code ignored;
    fs::remove(path_, ignored);
}

void TempFile::Commit() {
    stream_.flush();
    // Closing is part of the check, since buffered bytes may fail to reach the disk only then. The
    // rename comes after it, so that an incomplete file never replaces the target.
    const bool written = stream_.good() && buffer_->close() != nullptr;
    if (!written) throw PackError("cannot write " + Quoted(path_) + " (is the disk full?)");
    std::error_code error;
    fs::rename(path_, target_, error);
    if (error) throw PackError("cannot put the archive in place as " + Quoted(target_) + ": " + error.message());
    committed_ = true;
}

}  // namespace dtpack
