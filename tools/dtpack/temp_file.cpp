#include "dtpack/temp_file.h"

#include <random>
#include <string>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

namespace fs = std::filesystem;

TempFile::TempFile(fs::path target) : target_(std::move(target)) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path candidate = target_;
        candidate += ".tmp" + std::to_string(random() % 1000000);
        std::error_code error;
        // Never write over a file that happens to carry the name: it is not ours to destroy.
        if (fs::exists(candidate, error) || error) continue;
        stream_.open(candidate, std::ios::binary | std::ios::trunc);
        if (stream_.is_open()) {
            path_ = std::move(candidate);
            return;
        }
        break;
    }
    throw PackError("cannot create a temporary file beside " + Quoted(target_));
}

TempFile::~TempFile() {
    if (committed_) return;
    stream_.close();
    std::error_code ignored;
    fs::remove(path_, ignored);
}

void TempFile::Commit() {
    stream_.flush();
    const bool written = stream_.good();
    stream_.close();
    if (!written || stream_.fail()) throw PackError("cannot write " + Quoted(path_) + " (is the disk full?)");
    std::error_code error;
    fs::rename(path_, target_, error);
    if (error) throw PackError("cannot put the archive in place as " + Quoted(target_) + ": " + error.message());
    committed_ = true;
}

}  // namespace dtpack
