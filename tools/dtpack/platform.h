// The few things the archive tool needs of the system that the standard library does not say
// portably: what a name is without following a link, where links lead, a file created only if its
// name is free, and whether the error output is a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace dtpack {

enum class TEntryKind { File, Folder, Link, Other };

// What the name itself is; a link (a symbolic link, or a junction on Windows) is not followed.
// Throws PackError when the name cannot be examined.
TEntryKind KindOf(const std::filesystem::path& path);

// The path with every link resolved and in the system's one form, or nothing when it leads nowhere.
std::optional<std::filesystem::path> ResolvedPath(const std::filesystem::path& path);

// A descriptor of a new, empty file opened for writing, or nothing when anything already has the
// name, a link (dangling or not) included: the file is never opened through a link. Throws
// PackError for any other failure.
std::optional<int> CreateNewFile(const std::filesystem::path& path);

bool ErrorOutputIsTerminal();

// While it lives, an interrupt (Ctrl-C, SIGTERM or SIGHUP, a console closed) removes the file at
// `path` before the program ends: a temporary file the program is writing, which its owner would
// remove on any other way out. One such file at a time; a second one is not guarded.
class RemovedOnInterrupt {
public:
    explicit RemovedOnInterrupt(const std::filesystem::path& path);
    ~RemovedOnInterrupt();
    RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
    RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;

private:
    bool guarding_ = false;
};

// What a name stands for on its file system, whatever the name: device and inode (volume serial
// and file ID on Windows). Links are followed.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t File = 0;
    bool operator==(const TFileIdentity&) const = default;
};
// Nothing when the name leads to nothing.
std::optional<TFileIdentity> IdentityOf(const std::filesystem::path& path);

// A file opened for reading without following a link in its last component, so that a file of a
// tree swapped for a link while the tree is packed is never read through it. Throws PackError,
// naming the file, when it cannot be opened, is no regular file, or is not the file `expected`
// names (another file put in its place since the tree was walked).
class FileReader {
public:
    FileReader(const std::filesystem::path& path, const std::optional<TFileIdentity>& expected);
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    std::uint64_t Size() const { return size_; }
    // Up to `size` bytes; 0 at the end. Throws PackError when the read fails.
    std::size_t Read(char* buffer, std::size_t size);

private:
    std::filesystem::path path_;
    std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
    std::uint64_t size_ = 0;
};

}  // namespace dtpack
