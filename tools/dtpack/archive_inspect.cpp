/*
 * Inspects the archives of one installer run and collects what is wrong with them as sentences,
 * next to the verdict the installer would reach. InspectRun works in three passes: InspectOne
 * reads an archive by itself, AddCollisions compares stored paths across the run, and
 * JudgeArchiveEntries then gives the verdicts in run order. The table and block checks from the
 * first pass are kept for the third. Findings pile up instead of ending the work at the first one;
 * a file that cannot be read throws PackError.
 */
#include "dtpack/archive_inspect.h"

#include <fstream>
#include <map>
#include <limits>
#include <string_view>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/printable.h"
#include "dtpack/stored_path.h"
#include "dtpack/target_clash.h"
#include "dtpack/stream_byte_source.h"
#include "dtpack/utf8_path.h"
#include "global/windows_names.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

// The largest size that passes is 2,147,483,647 bytes; an archive of exactly 2 GiB, one byte more,
// is reported.
constexpr std::uintmax_t kLimit = std::numeric_limits<std::int32_t>::max();

// The installer checks every block before it writes the first file of a run, so a bad block stops
// it with nothing written.
constexpr std::string_view kStopsBeforeWriting = ": the installer stops before it writes any file";

// What the installer's block check says of one entry, in words; empty when the block is whole.
std::string BlockProblem(const TFileItem& item, const TBlockCheck& block) {
    const std::string offset = std::to_string(item.Offset);
    const std::string length = std::to_string(block.Length);
    std::string problem;
    // There is no default case: a new TBlockProblem value needs its own text here, or the sentence
    // would consist of the closing words alone.
    switch (block.Problem) {
        case TBlockProblem::None: return {};
        case TBlockProblem::OffsetNegative: problem = "offset " + offset + " is negative"; break;
        case TBlockProblem::OffsetBeyondEnd: problem = "offset " + offset + " lies beyond the end of the archive"; break;
        case TBlockProblem::LengthUnreadable:
            problem = "the data length at offset " + offset + " runs past the end of the archive";
            break;
        case TBlockProblem::LengthNegative: problem = "data length " + length + " is negative"; break;
        case TBlockProblem::DataCutShort:
            problem = "data of " + length + " bytes at offset " + offset + " runs past the end of the archive";
            break;
    }
    return problem + std::string(kStopsBeforeWriting);
}

// One archive alone: its table, its blocks, its stored paths; the run's judgements come after.
TInspection InspectOne(const ArchiveSource& archive, TArchiveCheck& check) {
    std::error_code error;
    TInspection result;
    // A given Size is the length of a range inside a bundle. Only without one is the file itself
    // measured, and a failure there is reported together with a failed open below.
    result.Size = archive.Size ? *archive.Size : fs::file_size(archive.File, error);
    std::ifstream in(archive.File, std::ios::binary);
    if (error || !in) throw PackError("cannot read " + Quoted(archive.File));
    in.seekg(static_cast<std::streamoff>(archive.Begin));

    StreamByteSource source(in, archive.Begin, result.Size);
    // The check goes back to the caller through the reference, because the verdict is worked out
    // from it after the whole run has been read.
    check = ReadTableAndBlocks(source);
    result.Table = check.Table;
    const TArchiveTable& table = result.Table;
    auto& problems = result.Problems;
    const std::string archiveSize = " (" + std::to_string(result.Size) + " bytes)";

    // The size tests and the format tests below are independent, so one archive can collect
    // several lines.
    if (result.Size == 0) problems.push_back("the archive is empty: the installer refuses the archive");
    if (result.Size > kLimit)
        problems.push_back("the archive is 2 GiB or larger" + archiveSize +
                           ": the installer counts its size in a signed 32-bit value");
    // The order of the cases matters: a path that is too long is named first, and under 4 bytes
    // there is no complete count to quote. Only what remains is put down to the count's value.
    if (table.FormatError) {
        if (table.PathTooLong)
            problems.push_back("a stored path runs past " + std::to_string(kMaxStoredPathBytes) +
                               " bytes: the installer refuses the archive");
        else if (result.Size < 4)
            problems.push_back("the entry count is cut short" + archiveSize + ": the installer refuses the archive");
        else
            problems.push_back("the entry count " + std::to_string(table.Count) + " is outside 1.." +
                               std::to_string(kMaxArchiveEntries) + ": the installer refuses the archive");
    }

    // With a count of 5 and 2 items read, the line says "the table ends after 2 of 5 entries".
    if (table.Truncated) {
        const std::string count = std::to_string(table.Count);
        const std::size_t kept = table.Items.size();
        problems.push_back((kept == 0 ? "the table ends before its first entry of " + count
                                      : "the table ends after " + std::to_string(kept) + " of " + count + " entries") +
                           ": the installer refuses the archive");
    }

    std::map<std::string, std::size_t> byFolded;
    for (std::size_t i = 0; i < table.Items.size(); ++i) {
        const std::string& name = table.Items[i].Name;
        // emplace keeps the first index for a folded name, so later repeats are reported against
        // the first. For "A.txt", "a.txt", "A.txt", entry 2 differs from entry 1 only in case, and
        // entry 3 has the same stored path as entry 1.
        const auto [seen, added] = byFolded.emplace(FoldCaseAsWindows(name), i);
        if (!added)
            problems.push_back("entry " + std::to_string(i + 1) + " \"" + Printable(name) + "\" and entry " +
                               std::to_string(seen->second + 1) + " \"" + Printable(table.Items[seen->second].Name) +
                               (table.Items[seen->second].Name == name ? "\" are the same stored path"
                                                                        : "\" differ only in case") +
                               ": Windows writes both to one file, the later over the earlier");
    }

    // Blocks run parallel to the table's items and index into them here, so there must not be more
    // blocks than items.
    for (std::size_t i = 0; i < check.Blocks.size(); ++i) {
        const TFileItem& item = table.Items[i];
        const TBlockCheck& block = check.Blocks[i];
        // A length that could not be read is stored as nothing, which keeps Lengths in step with
        // the blocks.
        result.Lengths.push_back(block.LengthRead() ? std::optional(block.Length) : std::nullopt);
        const std::string entry = "entry " + std::to_string(i + 1) + " \"" + Printable(item.Name) + "\": ";
        for (const std::string& problem : StoredPathProblems(item.Name)) problems.push_back(entry + problem);
        const std::string problem = BlockProblem(item, block);
        if (!problem.empty()) problems.push_back(entry + problem);
    }
    return result;
}

std::string EntryNamed(const TInspection& inspection, std::size_t entry) {
    // Indexes count from 0, messages from 1.
    return "entry " + std::to_string(entry + 1) + " \"" + Printable(inspection.Table.Items[entry].Name) + "\"";
}

// Every entry whose file or folder meets a folder or file of an earlier entry of the run, where the
// stored paths alone tell: the later entry's line names the earlier one.
void AddCollisions(std::vector<TInspection>& run, const std::vector<ArchiveSource>& archives) {
    // One set of targets serves the whole run, so an entry of the second archive can collide with
    // one of the first.
    TRunTargets targets;
    for (std::size_t a = 0; a < run.size(); ++a) {
        const auto& items = run[a].Table.Items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The pair {a, i} identifies this entry; a later entry that collides with it gets the
            // pair back as Earlier.
            const auto collision = MeetStoredPath(targets, items[i].Name, {a, i});
            if (!collision) continue;
            const TEntryRef earlier = collision->Earlier;
            // The archive is named only when the earlier entry lies in another one: in a run of
            // "UpdatesMap.dt" and "UpdatesWork.dt", a clash in the second with the first adds " of
            // UpdatesMap.dt".
            const std::string of = earlier.Archive == a ? "" : " of " + archives[earlier.Archive].Name;
            run[a].Problems.push_back(EntryNamed(run[a], i) + ": " +
                                      ClashReason(collision->Clash, EntryNamed(run[earlier.Archive], earlier.Entry) + of) +
                                      std::string(kStopsBeforeWriting));
        }
    }
}

}  // namespace

ArchiveSource WholeFile(const fs::path& archive) {
    // No size is set, so InspectOne measures the file when it reads it.
    return {archive, Utf8FromPath(archive), Utf8FromPath(archive.filename()), 0, std::nullopt};
}

std::vector<TInspection> InspectRun(const std::vector<ArchiveSource>& archives) {
    std::vector<TInspection> run;
    std::vector<TArchiveCheck> checks(archives.size());
    for (std::size_t a = 0; a < archives.size(); ++a) run.push_back(InspectOne(archives[a], checks[a]));
    AddCollisions(run, archives);
    // The installer's own verdict, from the installer's own code; the macros stay as stored, since
    // only the installer knows the folders they stand for, and paths are compared where the stored
    // text tells where they lead.
    TRunTargets targets;
    for (std::size_t a = 0; a < archives.size(); ++a) {
        // A stop carries through the run: if archive 1 has a message, archive 2 is marked
        // unreached, and archive 3 is skipped because archive 2 was not reached. The Verdict of a
        // skipped archive keeps its default.
        if (a > 0 && (!run[a - 1].Verdict.Message.empty() || !run[a - 1].Reached)) {
            run[a].Reached = false;
            continue;
        }
        // These targets are separate from those in AddCollisions, where the run's paths are
        // already entered, and are shared by the verdicts of this loop.
        TRunPlace place{targets, a, [a](const std::string& path) { return ModelledPath(path, a); }};
        run[a].Verdict = JudgeArchiveEntries(checks[a], archives[a].Shown,
                                      [](const std::string& folder) { return folder; }, place);
    }
    return run;
}

// The run has one inspection per source, so front() exists; it is copied out before the temporary
// vector goes.
TInspection InspectArchive(const ArchiveSource& archive) { return InspectRun({archive}).front(); }

}  // namespace dtpack
