// Streaming reads of local files: the archive tool never holds a whole file in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "dtpack/platform.h"

namespace dtpack {

// A file to pack: its name and, for a file found by walking a tree, the file it was then. Every
// read opens it anew without following links and checks it is still that file (FileReader).
struct SourceFile {
    std::filesystem::path Path;
    std::optional<TFileIdentity> Identity;
};

std::uint64_t MeasureFile(const SourceFile& file);
// A fast fingerprint of a file's bytes; equal fingerprints are confirmed with SameContents.
std::uint64_t HashFile(const SourceFile& file);
bool SameContents(const SourceFile& a, const SourceFile& b);
// Copies exactly `size` bytes of the file; throws PackError when the file is shorter or longer
// than that (it changed since it was measured) or cannot be read. `copied` hears of every chunk.
void CopyFileBytes(const SourceFile& file, std::uint64_t size, std::ostream& out,
                   const std::function<void(std::uint64_t)>& copied = {});

}  // namespace dtpack
