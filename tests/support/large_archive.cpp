/*
 * Writes an archive in which all the large paths share one block of data, with the small entries
 * and their own blocks after it. The sizes are summed first, because the table comes before the
 * data it points to. The large data goes out in chunks, so it is never whole in memory.
 */
#include "support/large_archive.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "global/wide_win.h"

namespace {

constexpr std::size_t kWriteChunk = 1 << 20;

}  // namespace

// Repeats the letters a to w: positions 0 and 23 give 'a', 22 gives 'w'. The chunk size is no
// multiple of 23, so neighbouring full chunks differ.
char LargeByte(std::size_t position) { return static_cast<char>('a' + position % 23); }

void WriteLargeArchive(const std::string& path, const TLargeEntries& large, const TEntries& small) {
    std::size_t tableEnd = 4;
    for (const auto& name : large.Paths) tableEnd += EntrySize(name);
    for (const auto& entry : small) tableEnd += EntrySize(entry.first);
    TArchiveBytes head;
    head.Int32(static_cast<std::int32_t>(large.Paths.size() + small.size()));
    for (const auto& name : large.Paths) head.Entry(name, static_cast<std::int32_t>(tableEnd));
    // Skips the shared block, its length and its data: with tableEnd 100 and a Size of 1000, the
    // first small block is at 1104.
    std::size_t offset = tableEnd + 4 + large.Size;
    for (const auto& entry : small) {
        head.Entry(entry.first, static_cast<std::int32_t>(offset));
        offset += 4 + entry.second.size();
    }
    head.Int32(static_cast<std::int32_t>(large.Size));

    std::ofstream file(Widen(path).c_str(), std::ios::binary);
    file.write(head.Bytes().data(), static_cast<std::streamsize>(head.Size()));
    std::string chunk(kWriteChunk, '\0');
    for (std::size_t done = 0; done < large.Size;) {
        const std::size_t count = std::min(kWriteChunk, large.Size - done);
        for (std::size_t i = 0; i < count; ++i) chunk[i] = LargeByte(done + i);
        file.write(chunk.data(), static_cast<std::streamsize>(count));
        done += count;
    }
    TArchiveBytes tail;
    for (const auto& entry : small) tail.Block(entry.second);
    file.write(tail.Bytes().data(), static_cast<std::streamsize>(tail.Size()));
    // A stream keeps its failed state, so this one check also covers the opening and the earlier
    // writes.
    if (!file) throw std::runtime_error("cannot write " + path);
}
