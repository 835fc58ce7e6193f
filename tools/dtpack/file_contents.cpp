/*
 * Measures, hashes, compares and copies local files, reading contents in chunks of at most 64 KiB.
 * Each function opens its own FileReader from the path and identity, so no state passes between
 * calls. The hash is a quick test and the comparison settles it; the copy needs the size measured
 * before and throws when the file no longer has it.
 */
#include "dtpack/file_contents.h"

#include <algorithm>
#include <vector>

#include "dtpack/pack_error.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

namespace {

constexpr std::size_t kChunk = 1 << 16;

// Fills as much of the buffer as the file still has.
std::size_t ReadChunk(FileReader& in, std::vector<char>& buffer) {
    std::size_t done = 0;
    // One Read may give less than asked, so it repeats until the buffer is full or the file ends;
    // SameContents needs this to compare equal offsets.
    while (done < buffer.size()) {
        const std::size_t got = in.Read(buffer.data() + done, buffer.size() - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace

std::uint64_t MeasureFile(const SourceFile& file) { return FileReader(file.Path, file.Identity).Size(); }

std::uint64_t HashFile(const SourceFile& file) {
    FileReader in(file.Path, file.Identity);
    std::vector<char> buffer(kChunk);
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    while (const std::size_t got = ReadChunk(in, buffer)) {
        for (std::size_t i = 0; i < got; ++i) {
            // Without the cast a negative char would be sign-extended and flip the upper bits of
            // the hash too.
            hash ^= static_cast<unsigned char>(buffer[i]);
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

bool SameContents(const SourceFile& a, const SourceFile& b) {
    FileReader inA(a.Path, a.Identity);
    FileReader inB(b.Path, b.Identity);
    std::vector<char> bufferA(kChunk), bufferB(kChunk);
    for (;;) {
        const std::size_t gotA = ReadChunk(inA, bufferA);
        const std::size_t gotB = ReadChunk(inB, bufferB);
        if (gotA != gotB || !std::equal(bufferA.begin(), bufferA.begin() + gotA, bufferB.begin()))
            return false;
        // Both files ended together with no difference; two empty files get here in the first
        // round.
        if (gotA == 0) return true;
    }
}

void CopyFileBytes(const SourceFile& file, std::uint64_t size, std::ostream& out,
                   const std::function<void(std::uint64_t)>& copied) {
    FileReader in(file.Path, file.Identity);
    std::vector<char> buffer(kChunk);
    std::uint64_t left = size;
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        const std::size_t got = in.Read(buffer.data(), want);
        if (got == 0) throw PackError(Quoted(file.Path) + " became shorter while it was packed");
        out.write(buffer.data(), static_cast<std::streamsize>(got));
        if (!out) throw PackError("cannot write the archive (is the disk full?)");
        left -= got;
        if (copied) copied(got);
    }
    char extra = 0;
    // The file must end exactly here; for size 0 this is the only read.
    if (in.Read(&extra, 1) != 0) throw PackError(Quoted(file.Path) + " became longer while it was packed");
}

}  // namespace dtpack
