/*
 * Asks a POSIX system what a name is, where it leads and which file it stands for, and opens files
 * so that a link in the last component is refused. IdentityOf and FileReader build the same device
 * and inode pair, one from a name and one from an open descriptor, so that a file noted earlier
 * can be told from another put under its name. RemovedOnInterrupt works through static state,
 * since its signal handler can reach nothing else.
 */
#include "dtpack/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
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
    // O_EXCL with O_CREAT makes the test for a free name and the creation one step, so two
    // programs cannot both get it. The umask narrows the mode 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EEXIST || errno == ELOOP) return std::nullopt;
    throw PackError("cannot create " + Quoted(path) + ": " + std::strerror(errno));
}

std::optional<TFileIdentity> IdentityOf(const fs::path& path) {
    struct stat status {};
    // stat follows links, so the identity is the target's. Any failure gives nothing: a dangling
    // link, or a folder that may not be searched.
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return TFileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

FileReader::FileReader(const fs::path& path, const std::optional<TFileIdentity>& expected) : path_(path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) throw PackError(Quoted(path) + " is a symbolic link now: it was replaced while it was packed");
        throw PackError("cannot read " + Quoted(path) + ": " + std::strerror(errno));
    }
    handle_ = fd;
    // Asked of the descriptor rather than the path, so kind, identity and size belong to the file
    // that will be read, whatever the name stands for by then. A constructor that throws runs no
    // destructor, hence the close on both failures below.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        throw PackError("cannot read " + Quoted(path) + ": " + std::strerror(error));
    }
    const TFileIdentity identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    if (!S_ISREG(status.st_mode) || (expected && identity != *expected)) {
        ::close(fd);
        throw PackError(Quoted(path) + " is no longer the regular file that was found in its tree: it was replaced "
                                       "while it was packed");
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
}

FileReader::~FileReader() { ::close(static_cast<int>(handle_)); }

std::size_t FileReader::Read(char* buffer, std::size_t size) {
    for (;;) {
        // A signal that arrives before any byte was read ends the call with EINTR, and it is made
        // again. A short count goes back to the caller as it is.
        const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw PackError("cannot read " + Quoted(path_) + ": " + std::strerror(errno));
    }
}

bool ErrorOutputIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

namespace {

// A signal handler reaches only what is static: the path of the one file to remove, written before
// the handlers are installed and read by them alone.
char gInterruptRemoves[4096];
volatile std::sig_atomic_t gInterruptGuarded = 0;
constexpr std::array<int, 3> kInterrupts = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kInterrupts.size()> gPreviousHandlers{};

// The signal is blocked while its handler runs, so the raised one waits and ends the program on
// return, the default action being restored by then.
extern "C" void RemoveAndEnd(int signal) {
    if (gInterruptGuarded) ::unlink(gInterruptRemoves);
    // Ended as the signal ends a program, so that a shell sees it was interrupted.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

RemovedOnInterrupt::RemovedOnInterrupt(const fs::path& path) {
    const std::string& native = path.native();
    // The longest path that fits with its terminator has 4095 bytes. A longer one, or a second
    // guard while one lives, leaves guarding_ false, and the destructor then changes nothing.
    if (gInterruptGuarded || native.size() >= sizeof gInterruptRemoves) return;
    std::memcpy(gInterruptRemoves, native.c_str(), native.size() + 1);
    // The path is complete before the flag is set, and both come before the handlers, so
    // RemoveAndEnd never meets half a path.
    gInterruptGuarded = 1;
    guarding_ = true;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kInterrupts.size(); ++i) ::sigaction(kInterrupts[i], &action, &gPreviousHandlers[i]);
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
    if (!guarding_) return;
    for (std::size_t i = 0; i < kInterrupts.size(); ++i) ::sigaction(kInterrupts[i], &gPreviousHandlers[i], nullptr);
    gInterruptGuarded = 0;
}

}  // namespace dtpack
