#include "dtpack/file_contents.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

namespace {

constexpr std::size_t kChunk = 1 << 16;

std::ifstream OpenForReading(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError("cannot read " + Quoted(file));
    return in;
}

// Fills as much of the buffer as the file still has; a read error is not an end of file.
std::size_t ReadChunk(std::ifstream& in, const std::filesystem::path& file, std::vector<char>& buffer) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (in.bad()) throw PackError("cannot read " + Quoted(file));
    return static_cast<std::size_t>(in.gcount());
}

}  // namespace

std::uint64_t HashFile(const std::filesystem::path& file) {
    std::ifstream in = OpenForReading(file);
    std::vector<char> buffer(kChunk);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    while (const std::size_t got = ReadChunk(in, file, buffer)) {
        for (std::size_t i = 0; i < got; ++i) {
            hash ^= static_cast<unsigned char>(buffer[i]);
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

bool SameContents(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::ifstream inA = OpenForReading(a);
    std::ifstream inB = OpenForReading(b);
    std::vector<char> bufferA(kChunk), bufferB(kChunk);
    for (;;) {
        const std::size_t gotA = ReadChunk(inA, a, bufferA);
        const std::size_t gotB = ReadChunk(inB, b, bufferB);
        if (gotA != gotB || !std::equal(bufferA.begin(), bufferA.begin() + gotA, bufferB.begin()))
            return false;
        if (gotA == 0) return true;
    }
}

void CopyFileBytes(const std::filesystem::path& file, std::uint64_t size, std::ostream& out,
                   const std::function<void(std::uint64_t)>& copied) {
    std::ifstream in = OpenForReading(file);
    std::vector<char> buffer(kChunk);
    std::uint64_t left = size;
    while (left > 0) {
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
        in.read(buffer.data(), want);
        if (in.bad()) throw PackError("cannot read " + Quoted(file));
        const auto got = in.gcount();
        if (got == 0) throw PackError(Quoted(file) + " became shorter while it was packed");
        out.write(buffer.data(), got);
        if (!out) throw PackError("cannot write the archive (is the disk full?)");
        left -= static_cast<std::uint64_t>(got);
        if (copied) copied(static_cast<std::uint64_t>(got));
    }
    if (in.peek() != std::ifstream::traits_type::eof())
        throw PackError(Quoted(file) + " became longer while it was packed");
}

}  // namespace dtpack
