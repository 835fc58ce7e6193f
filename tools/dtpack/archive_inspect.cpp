#include "dtpack/archive_inspect.h"

#include <fstream>
#include <map>
#include <limits>
#include <string_view>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/printable.h"
#include "dtpack/stored_path.h"
#include "dtpack/stream_byte_source.h"
#include "dtpack/utf8_path.h"
#include "global/windows_names.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kLimit = std::numeric_limits<std::int32_t>::max();

// The installer checks every block before it writes the first file of a run, so a bad block stops
// it with nothing written.
constexpr std::string_view kStopsBeforeWriting = ": the installer stops before it writes any file";

// What the installer's block check says of one entry, in words; empty when the block is whole.
std::string BlockProblem(const TFileItem& item, const TBlockCheck& block) {
    const std::string offset = std::to_string(item.Offset);
    const std::string length = std::to_string(block.Length);
    std::string problem;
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

}  // namespace

TInspection InspectArchive(const fs::path& archive) {
    std::error_code error;
    TInspection result;
    result.Size = fs::file_size(archive, error);
    std::ifstream in(archive, std::ios::binary);
    if (error || !in) throw PackError("cannot read " + Quoted(archive));

    StreamByteSource source(in);
    const TArchiveCheck check = CheckArchive(source);
    result.Table = check.Table;
    const TArchiveTable& table = result.Table;
    auto& problems = result.Problems;
    const std::string archiveSize = " (" + std::to_string(result.Size) + " bytes)";

    if (result.Size == 0) problems.push_back("the archive is empty: the installer refuses the archive");
    if (result.Size > kLimit)
        problems.push_back("the archive is 2 GiB or larger" + archiveSize +
                           ": the installer counts its size in a signed 32-bit value");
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
        const auto [seen, added] = byFolded.emplace(FoldCaseAsWindows(name), i);
        if (!added && table.Items[seen->second].Name != name)
            problems.push_back("entry " + std::to_string(i + 1) + " \"" + Printable(name) + "\" and entry " +
                               std::to_string(seen->second + 1) + " \"" + Printable(table.Items[seen->second].Name) +
                               "\" differ only in case: Windows writes both to one file, the later over the earlier");
    }

    for (std::size_t i = 0; i < check.Blocks.size(); ++i) {
        const TFileItem& item = table.Items[i];
        const TBlockCheck& block = check.Blocks[i];
        result.Lengths.push_back(block.LengthRead() ? std::optional(block.Length) : std::nullopt);
        const std::string entry = "entry " + std::to_string(i + 1) + " \"" + Printable(item.Name) + "\": ";
        for (const std::string& problem : StoredPathProblems(item.Name)) problems.push_back(entry + problem);
        const std::string problem = BlockProblem(item, block);
        if (!problem.empty()) problems.push_back(entry + problem);
    }
    // The installer's own verdict, from the installer's own code; the macros stay as stored, since
    // only the installer knows the folders they stand for.
    result.Verdict = JudgeArchive(check, Utf8FromPath(archive), [](const std::string& folder) { return folder; });
    return result;
}

}  // namespace dtpack
