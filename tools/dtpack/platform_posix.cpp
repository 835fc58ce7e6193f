#include "dtpack/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

namespace fs = std::filesystem;

TEntryKind KindOf(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error) throw PackError("cannot examine " + Quoted(path) + ": " + error.message());
    if (fs::is_symlink(status)) return TEntryKind::Link;
    if (fs::is_regular_file(status)) return TEntryKind::File;
    if (fs::is_directory(status)) return TEntryKind::Folder;
    return TEntryKind::Other;
}

std::optional<fs::path> ResolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    if (error) return std::nullopt;
    return resolved;
}

std::optional<int> CreateNewFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EEXIST || errno == ELOOP) return std::nullopt;
    throw PackError("cannot create " + Quoted(path) + ": " + std::strerror(errno));
}

std::optional<TFileIdentity> IdentityOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return TFileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool ErrorOutputIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace dtpack
