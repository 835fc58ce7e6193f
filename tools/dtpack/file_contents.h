// Streaming reads of local files: the archive tool never holds a whole file in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>

namespace dtpack {

// A fast fingerprint of a file's bytes; equal fingerprints are confirmed with SameContents.
std::uint64_t HashFile(const std::filesystem::path& file);
bool SameContents(const std::filesystem::path& a, const std::filesystem::path& b);
// Copies exactly `size` bytes of the file; throws PackError when the file is shorter or longer
// than that (it changed since it was measured) or cannot be read. `copied` hears of every chunk.
void CopyFileBytes(const std::filesystem::path& file, std::uint64_t size, std::ostream& out,
                   const std::function<void(std::uint64_t)>& copied = {});

}  // namespace dtpack
