// The files below a folder as they are on disk, and which of them a path names: under Windows
// and Wine two different texts may name one file (letter case, trailing dots and spaces), so
// files are told apart by their identity, not by their names.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TFileId {
    std::uint32_t Volume = 0;
    std::uint64_t Index = 0;
    auto operator<=>(const TFileId&) const = default;
};

struct TDiskFile {
    std::string Path;
    TFileId Id;
    std::string Bytes;
};

// Every file at any depth; folders are walked, not listed.
std::vector<TDiskFile> FilesBelow(const std::string& folder);
// Nothing for a folder, a missing file or a name the system refuses.
std::optional<TFileId> FileIdOf(const std::string& path);
