/*
 * Packs files into an archive in two phases. PlanArchive checks the entries, encodes their paths,
 * measures the sources and gives each entry the offset of its data, letting files with equal
 * contents share one block. CreateArchive then writes the count, the table and the blocks to a
 * temporary file and commits it at the end. Offsets are fixed by the plan, so a change to what is
 * written needs the same change in the plan's arithmetic.
 */
#include "dtpack/archive_writer.h"

#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <system_error>

#include "dtpack/file_contents.h"
#include "dtpack/pack_error.h"
#include "dtpack/printable.h"
#include "dtpack/stored_path.h"
#include "dtpack/target_clash.h"
#include "dtpack/temp_file.h"
#include "dtpack/utf8_path.h"
#include "engine/archive_format.h"
#include "engine/little_endian.h"
#include "engine/run_targets.h"
#include "global/windows_names.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

// Every position the installer handles is a signed 32-bit value: offsets, lengths, the archive size.
constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();

// A block is a 4-byte length followed by the data; Offset is the position of the length, not of
// the first data byte.
struct Block {
    SourceFile Source;
    std::uint64_t Size = 0;
    std::uint64_t Offset = 0;
    std::optional<std::uint64_t> Hash;  // computed only when another file has the same size
};

// Paths and Offsets run parallel to the entries, while Blocks may be shorter because entries can
// share one. End is the position where the next byte would go and, once planning is done, the
// archive's size.
struct Layout {
    std::vector<std::string> Paths;      // 1251 bytes, one per entry
    std::vector<std::uint64_t> Offsets;  // one per entry
    std::vector<Block> Blocks;
    std::uint64_t End = 0;
};

std::uint64_t HashOf(Block& block) {
    // The hash is kept in the block, so a file compared with several others is hashed once.
    if (!block.Hash) block.Hash = HashFile(block.Source);
    return *block.Hash;
}

// The block already holding these bytes, if any: same size, same fingerprint, same bytes.
std::optional<std::size_t> FindSameBlock(Layout& layout, const std::vector<std::size_t>& sameSize, Block& candidate) {
    for (const std::size_t index : sameSize) {
        Block& block = layout.Blocks[index];
        // The hashes only narrow the choice; SameContents decides, so two different files with
        // equal hashes are not merged. For sizes 10, 20 and 20, only the last two files are
        // hashed.
        if (HashOf(block) == HashOf(candidate) && SameContents(block.Source, candidate.Source)) return index;
    }
    return std::nullopt;
}

std::string EntryNamed(const std::vector<PackEntry>& entries, std::size_t index) {
    return "entry " + std::to_string(index + 1) + " \"" + Printable(entries[index].StoredPath) + "\"";
}

// Windows writes two paths that differ only in case to one file, and the second would silently
// replace the first; the same path twice is the same. A file and a folder of one name cannot both
// be written: the installer stops before its first write.
void RefuseEntriesThatCannotInstallWhole(const std::vector<PackEntry>& entries, std::vector<std::string>& refusals) {
    std::map<std::string, std::size_t> byFolded;
    TRunTargets targets;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& path = entries[i].StoredPath;
        // The first entry with a folded path stays in the map. A repeat is reported as such and
        // skips MeetStoredPath, so it gets one refusal here rather than two.
        const auto [seen, added] = byFolded.emplace(FoldCaseAsWindows(path), i);
        if (!added && entries[seen->second].StoredPath == path)
            refusals.push_back("stored path \"" + Printable(path) + "\" is given twice (entries " +
                               std::to_string(seen->second + 1) + " and " + std::to_string(i + 1) +
                               "): the installer would write the later over the earlier");
        else if (!added)
            refusals.push_back("stored paths \"" + Printable(entries[seen->second].StoredPath) + "\" and \"" +
                               Printable(path) + "\" differ only in case: Windows writes both to one file");
        else if (const auto collision = MeetStoredPath(targets, path, {0, i}))
            refusals.push_back(EntryNamed(entries, i) + ": " +
                               ClashReason(collision->Clash, EntryNamed(entries, collision->Earlier.Entry)) +
                               ": the installer would stop before it writes any file");
    }
}

// Every stored path refused, in one message: a vendor mends them all before the next run.
void RefuseAll(const std::vector<std::string>& refusals) {
    // A single refusal is thrown in its own words; several are listed under a line with their
    // number.
    if (refusals.empty()) return;
    if (refusals.size() == 1) throw PackError(refusals.front());
    std::string message = std::to_string(refusals.size()) + " stored paths are refused:";
    for (const std::string& refusal : refusals) message += "\n  " + refusal;
    throw PackError(message);
}

Layout PlanArchive(const std::vector<PackEntry>& entries) {
    if (entries.empty()) throw PackError("no entries: an archive carries 1 to " + std::to_string(kMaxArchiveEntries) + " files");
    if (entries.size() > static_cast<std::size_t>(kMaxArchiveEntries))
        throw PackError(std::to_string(entries.size()) + " entries: an archive carries at most " +
                        std::to_string(kMaxArchiveEntries) + " files");

    Layout layout;
    // The 4 bytes are the entry count at the start of the archive.
    layout.End = 4;
    std::vector<std::string> refusals;
    for (const PackEntry& entry : entries) {
        try {
            layout.Paths.push_back(EncodeStoredPath(entry.StoredPath));
        } catch (const PackError& refused) {
            // An empty path holds the place of a refused one, so that the loop can go on and
            // gather further refusals. The plan is not used in that state, since RefuseAll throws.
            refusals.push_back(refused.what());
            layout.Paths.emplace_back();
        }
        // The skipped value, the path, its closing zero byte and the offset. Two encoded paths of
        // 9 and 12 bytes give 4 + 18 + 21 = 43, where the first block begins.
        layout.End += 4 + layout.Paths.back().size() + 1 + 4;
    }
    RefuseEntriesThatCannotInstallWhole(entries, refusals);
    // Refusals are thrown before a source file is measured or hashed.
    RefuseAll(refusals);

    std::map<std::uint64_t, std::vector<std::size_t>> blocksBySize;
    for (const PackEntry& entry : entries) {
        SourceFile source{entry.Source, entry.Identity};
        const std::uint64_t size = MeasureFile(source);
        // The offset is provisional: End moves on only if the block is kept.
        Block candidate{std::move(source), size, layout.End, std::nullopt};
        auto& sameSize = blocksBySize[candidate.Size];
        // A repeated file adds no data; its entry points at the block already planned.
        if (const auto same = FindSameBlock(layout, sameSize, candidate)) {
            layout.Offsets.push_back(layout.Blocks[*same].Offset);
            continue;
        }
        // The length field counts too: a block of 10 bytes at 43 puts the next one at 57.
        layout.End += 4 + candidate.Size;
        if (candidate.Offset > kLimit || layout.End > kLimit)
            throw PackError("the archive would be larger than 2 GiB (at " + Quoted(entry.Source) +
                            "): the installer reads offsets and lengths as signed 32-bit values");
        layout.Offsets.push_back(candidate.Offset);
        // The index is noted before the push, while size() is still the position the block will
        // take.
        sameSize.push_back(layout.Blocks.size());
        layout.Blocks.push_back(std::move(candidate));
    }
    return layout;
}

void WriteInt32(std::ostream& out, std::uint64_t value) {
    std::string bytes;
    // Only 4 bytes are written, so the value must fit in them; the limits in PlanArchive see to
    // that for counts, offsets and sizes.
    AppendLittleEndian(bytes, value, 4);
    out.write(bytes.data(), 4);
}

}  // namespace

PackSummary CreateArchive(const fs::path& out, const std::vector<PackEntry>& entries, const ProgressOutput& output) {
    // Planning comes before the temporary file, so refused entries throw before it is created.
    const Layout layout = PlanArchive(entries);
    std::uint64_t dataBytes = 0;
    // The progress total counts shared data once, as it is written once.
    for (const Block& block : layout.Blocks) dataBytes += block.Size;
    Progress progress(output, layout.Blocks.size(), dataBytes);

    TempFile temp(out);
    std::ostream& stream = temp.Stream();
    WriteInt32(stream, entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        WriteInt32(stream, 0);  // the value the installer skips
        // The path is stored without a length; the zero byte after it marks its end.
        stream.write(layout.Paths[i].data(), static_cast<std::streamsize>(layout.Paths[i].size()));
        stream.put('\0');
        WriteInt32(stream, layout.Offsets[i]);
    }
    for (const Block& block : layout.Blocks) {
        WriteInt32(stream, block.Size);
        // The planned size is passed on because the offsets of later blocks were worked out from
        // it.
        CopyFileBytes(block.Source, block.Size, stream, [&](std::uint64_t bytes) { progress.AddBytes(bytes); });
        progress.FileDone();
    }
    // A stream stays in its failed state, so one test after the last write covers the earlier ones
    // too. It has to come before Commit, or a cut-short archive could be committed.
    if (!stream) throw PackError("cannot write " + Quoted(temp.Path()) + " (is the disk full?)");
    temp.Commit();
    // Entries and blocks differ when files were shared: 5 entries with one duplicate give 5 and 4.
    return PackSummary{entries.size(), layout.Blocks.size(), layout.End};
}

}  // namespace dtpack
