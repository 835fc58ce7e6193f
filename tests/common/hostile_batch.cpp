/*
 * Builds sound archives together with a map of where their fields lie, then derives damaged
 * variants from them. Each damage routine alters a copy of the sound bytes, mostly at mapped
 * positions, and hands it to a batch, which labels it with the archive's name and attaches the
 * sound stored paths. The batches are joined layout by layout into one list. One random generator
 * runs through all layouts, so adding or removing a draw changes the random cases that follow it.
 */
#include "common/hostile_batch.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "common/archive_bytes.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Where each field of a sound archive lies.
struct TLayout {
    std::string Name;
    std::string Bytes;
    std::vector<std::string> StoredPaths;
    // SkippedAt, OffsetAt, Paths, Offsets and StoredPaths run parallel by table entry; LengthAt,
    // Lengths and Data run parallel by block in file order. Index i in one group need not belong
    // to index i in the other.
    std::vector<std::size_t> SkippedAt, OffsetAt, LengthAt;
    std::vector<std::pair<std::size_t, std::size_t>> Paths;  // first byte, the NUL
    std::vector<std::pair<std::size_t, std::size_t>> Data;   // first byte, one past the last
    std::vector<std::int32_t> Offsets, Lengths;
};

struct TEntrySpec {
    std::string StoredPath;
    // Entries may give the same index and so share one block.
    std::size_t Block;  // index into the blocks
};

// Count, table, then the blocks in `blockOrder`, each preceded by `gap` bytes that nothing reads.
TLayout Build(std::string name, const std::vector<TEntrySpec>& entries, const std::vector<std::string>& blocks,
              const std::vector<std::size_t>& blockOrder, const std::string& gap) {
    TLayout layout;
    layout.Name = std::move(name);
    // The table comes before the blocks but holds their offsets, so positions are worked out
    // before anything is written. In "three" the entries take 27, 31 and 27 bytes, which puts the
    // first block at 4 + 85 = 89.
    std::size_t at = 4;
    for (const auto& entry : entries) at += EntrySize(entry.StoredPath);
    // Indexed by block number, not by file order, so that entries can look up their block
    // directly. `blockOrder` must name each block used, or its entries keep offset 0.
    std::vector<std::int32_t> blockAt(blocks.size());
    for (std::size_t index : blockOrder) {
        at += gap.size();
        blockAt[index] = static_cast<std::int32_t>(at);
        at += 4 + blocks[index].size();
    }

    TArchiveBytes bytes;
    bytes.Int32(static_cast<std::int32_t>(entries.size()));
    for (const auto& entry : entries) {
        const std::size_t begin = bytes.Size();
        bytes.Entry(entry.StoredPath, blockAt[entry.Block]);
        layout.SkippedAt.push_back(begin);
        // An entry ends with the NUL and four offset bytes, which puts the NUL five bytes before
        // the current end; the path starts after the four skipped bytes.
        layout.Paths.emplace_back(begin + 4, bytes.Size() - 5);
        layout.OffsetAt.push_back(bytes.Size() - 4);
        layout.Offsets.push_back(blockAt[entry.Block]);
        layout.StoredPaths.push_back(entry.StoredPath);
    }
    for (std::size_t index : blockOrder) {
        bytes.Raw(gap);
        layout.LengthAt.push_back(bytes.Size());
        layout.Lengths.push_back(static_cast<std::int32_t>(blocks[index].size()));
        bytes.Block(blocks[index]);
        layout.Data.emplace_back(bytes.Size() - blocks[index].size(), bytes.Size());
    }
    layout.Bytes = bytes.Bytes();
    return layout;
}

std::string Letters(std::size_t size) {
    std::string text(size, ' ');
    // 7 and 26 share no factor, so the text runs through all 26 letters (a, h, o, v, c, ...)
    // before it repeats.
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
    return text;
}

// File names are chosen so that no single flipped bit turns one of their characters into a
// separator or a drive colon.
std::vector<TLayout> SoundLayouts() {
    // The layouts differ in what they exercise: an empty block in "three"; a block used by two
    // entries, blocks out of order, gaps and Cyrillic paths in "shared"; a 3000-byte block in
    // "large".
    return {
        Build("three", {{"%InstallDir%\\a.txt", 0}, {"%InstallDir%\\sub\\b.bin", 1}, {"%InstallDir%\\c.txt", 2}},
              {"alpha", "bravo bytes 0123456789", ""}, {0, 1, 2}, ""),
        Build("shared", {{"%InstallDir%\\one.txt", 0}, {"%InstallDir%\\two.txt", 0}, {"%InstallDir%\\Папка\\файл.txt", 1}},
              {"x-ray shared block", "yankee data"}, {1, 0}, "gap!"),
        Build("large", {{"%InstallDir%\\deep\\er\\big.dat", 0}, {"%InstallDir%\\deep\\small.txt", 1}},
              {Letters(3000), "s"}, {0, 1}, ""),
    };
}

void SetInt32(std::string& bytes, std::size_t at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // Near the end only the bytes that fit are written, so the size never changes and a random
    // position may fall in the last three bytes.
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
        bytes[at + i] = static_cast<char>(bits >> (8 * i) & 0xFF);
    }
}

// Collects the cases of one layout. It holds the layout by reference, so the layout must outlive
// it.
class TBatch {
public:
    explicit TBatch(const TLayout& layout) : layout_(layout) {}

    void Add(const std::string& what, std::string bytes) {
        Cases.push_back({layout_.Name + ": " + what, std::move(bytes), layout_.StoredPaths});
    }
    void Field(const std::string& field, std::size_t at, std::int32_t value) {
        std::string bytes = layout_.Bytes;
        SetInt32(bytes, at, value);
        Add(field + " = " + std::to_string(value), std::move(bytes));
    }

    std::vector<THostileArchive> Cases;

private:
    const TLayout& layout_;
};

void Cuts(const TLayout& layout, TBatch& batch) {
    std::set<std::size_t> boundaries{0, 4};
    for (std::size_t i = 0; i < layout.SkippedAt.size(); ++i) {
        boundaries.insert({layout.SkippedAt[i], layout.Paths[i].first, layout.Paths[i].second, layout.OffsetAt[i],
                           layout.OffsetAt[i] + 4});
    }
    for (std::size_t i = 0; i < layout.LengthAt.size(); ++i) {
        boundaries.insert({layout.LengthAt[i], layout.Data[i].first, layout.Data[i].second});
    }
    std::set<std::size_t> cuts;
    // Cuts at each field boundary and one byte into the next field; the middles of paths and data
    // are added below. The set merges positions that coincide.
    for (std::size_t at : boundaries) cuts.insert({at, at + 1});
    for (const auto& [begin, end] : layout.Paths) cuts.insert((begin + end) / 2);
    for (const auto& [begin, end] : layout.Data) cuts.insert((begin + end) / 2);
    for (std::size_t at : cuts) {
        // A cut at the full size would be the sound archive again.
        if (at < layout.Bytes.size()) batch.Add("cut to " + std::to_string(at), layout.Bytes.substr(0, at));
    }
}

void Fields(const TLayout& layout, TBatch& batch) {
    const auto size = static_cast<std::int32_t>(layout.Bytes.size());
    const auto entries = static_cast<std::int32_t>(layout.OffsetAt.size());
    // A count of entries + 1 or + 2 makes a reader carry on past the table into the bytes of the
    // blocks.
    for (std::int32_t count : {0, 1025, 1024, -1, kMax, kMin, entries + 1, entries + 2}) batch.Field("count", 0, count);

    for (std::size_t i = 0; i < layout.SkippedAt.size(); ++i) {
        const std::string name = "skipped[" + std::to_string(i) + "]";
        for (std::int32_t value : {-1, kMin}) batch.Field(name, layout.SkippedAt[i], value);
    }
    for (std::size_t i = 0; i < layout.OffsetAt.size(); ++i) {
        const std::string name = "offset[" + std::to_string(i) + "]";
        // Huge, negative, at the end, one past it, into the table and the data, and onto the
        // blocks of the other entries (which then share them).
        std::vector<std::int32_t> values{kMax, kMin, -1, size, size + 1, 4,
                                         static_cast<std::int32_t>(layout.Paths[i].first)};
        for (std::int32_t other : layout.Offsets) values.push_back(other);
        for (std::size_t b = 0; b < layout.LengthAt.size(); ++b) {
            values.push_back(static_cast<std::int32_t>(layout.Data[b].first));
        }
        // Entries that share a block put the same offset in the list twice; equal values would
        // give duplicate cases.
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (std::int32_t value : values) {
            if (value != layout.Offsets[i]) batch.Field(name, layout.OffsetAt[i], value);
        }
    }
    for (std::size_t i = 0; i < layout.LengthAt.size(); ++i) {
        const std::string name = "length[" + std::to_string(i) + "]";
        const std::int32_t length = layout.Lengths[i];
        // The longest claim that still ends within the archive. In "three" the first block's data
        // starts at 93 of 128 bytes, so its length of 5 is tried as 35, which swallows the later
        // blocks, and as 36, one byte too many.
        const auto toEnd = static_cast<std::int32_t>(layout.Bytes.size() - layout.Data[i].first);
        std::set<std::int32_t> values{kMax, kMin, -1, 0, length + 1, toEnd, toEnd + 1};
        if (length > 0) values.insert(length - 1);
        // The true length would change nothing; for the last block `toEnd` is that same length.
        values.erase(length);
        for (std::int32_t value : values) batch.Field(name, layout.LengthAt[i], value);
    }
}

void LostNuls(const TLayout& layout, TBatch& batch) {
    for (std::size_t i = 0; i < layout.Paths.size(); ++i) {
        std::string replaced = layout.Bytes;
        // The path now runs on into the offset field. Offset 89 is stored as 59 00 00 00, so the
        // path gains the x and the byte 59 and ends at the offset's second byte.
        replaced[layout.Paths[i].second] = 'x';
        batch.Add("NUL of path " + std::to_string(i) + " replaced", std::move(replaced));
        std::string removed = layout.Bytes;
        // Everything after the NUL moves down by one, so the stored offsets of the blocks point
        // one byte too far.
        removed.erase(layout.Paths[i].second, 1);
        batch.Add("NUL of path " + std::to_string(i) + " removed", std::move(removed));
    }
}

// splitmix64: the same numbers everywhere, unlike the standard library's distributions.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        // Unsigned arithmetic wraps modulo 2^64 by definition, which keeps the sequence the same
        // on each platform.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1; `bound` must not be zero.
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

private:
    std::uint64_t state_;
};

void RandomDamage(const TLayout& layout, TBatch& batch, TRandom& random, int flips, int overwrites) {
    for (int i = 0; i < flips; ++i) {
        std::string bytes = layout.Bytes;
        std::string what = "bits flipped at";
        // One to three flips. The same bit drawn twice returns to its old value.
        const std::size_t count = 1 + random.Below(3);
        for (std::size_t f = 0; f < count; ++f) {
            const std::size_t at = random.Below(bytes.size());
            // Position and bit are drawn in separate statements, which fixes their order; within
            // one expression the compiler could choose it, and the batch would differ between
            // builds.
            const auto bit = static_cast<unsigned>(random.Below(8));
            bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ (1u << bit));
            what += " " + std::to_string(at) + "." + std::to_string(bit);
        }
        batch.Add(what, std::move(bytes));
    }
    constexpr std::int32_t kHuge[] = {kMax, kMin, -1, 0x40000000, 0};
    for (int i = 0; i < overwrites; ++i) {
        const std::size_t at = random.Below(layout.Bytes.size());
        batch.Field("bytes at " + std::to_string(at), at, kHuge[random.Below(std::size(kHuge))]);
    }
}

}  // namespace

std::vector<THostileArchive> HostileBatch(std::uint64_t seed) {
    // Created once, outside the loop, so that each layout gets different damage from the same
    // seed.
    TRandom random(seed);
    std::vector<THostileArchive> all;
    // The loop keeps the returned vector alive to its end, so the references held by the batches
    // stay valid.
    for (const TLayout& layout : SoundLayouts()) {
        TBatch batch(layout);
        // The undamaged archive goes in first, as a case that should still read correctly.
        batch.Add("sound", layout.Bytes);
        Cuts(layout, batch);
        Fields(layout, batch);
        LostNuls(layout, batch);
        RandomDamage(layout, batch, random, 25, 8);
        for (auto& item : batch.Cases) all.push_back(std::move(item));
    }
    return all;
}

std::vector<THostileArchive> HugeClaimsBatch() {
    std::vector<THostileArchive> all;
    for (const TLayout& layout : SoundLayouts()) {
        TBatch batch(layout);
        for (std::size_t i = 0; i < layout.LengthAt.size(); ++i) {
            // The table stays intact and only a block's length lies, from 256 MiB (0x10000000) up
            // to one byte short of 2 GiB.
            for (std::int32_t value : {kMax, kMax - 1, 0x7FFFFFF0, 0x40000000, 0x10000000}) {
                batch.Field("length[" + std::to_string(i) + "]", layout.LengthAt[i], value);
            }
        }
        // Claims 1024 entries where the table holds two or three.
        batch.Field("count", 0, 1024);
        for (auto& item : batch.Cases) all.push_back(std::move(item));
    }
    return all;
}
