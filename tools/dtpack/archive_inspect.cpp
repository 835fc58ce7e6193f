#include "dtpack/archive_inspect.h"

#include <fstream>
#include <limits>
#include <system_error>

#include "dtpack/pack_error.h"
#include "dtpack/printable.h"
#include "dtpack/stored_path.h"
#include "dtpack/stream_byte_source.h"
#include "dtpack/utf8_path.h"

namespace dtpack {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kLimit = std::numeric_limits<std::int32_t>::max();

std::optional<std::int32_t> ReadLength(std::ifstream& in, std::int32_t offset) {
    in.clear();
    in.seekg(offset);
    unsigned char bytes[4];
    in.read(reinterpret_cast<char*>(bytes), 4);
    if (in.gcount() != 4) return std::nullopt;
    const std::uint32_t value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
    return static_cast<std::int32_t>(value);
}

// What the installer would make of one entry; empty when it extracts it.
std::string EntryProblem(const TFileItem& item, std::optional<std::int32_t> length, std::uintmax_t size) {
    const std::string offset = std::to_string(item.Offset);
    const std::string stops = ": the installer stops at this entry";
    if (item.Offset < 0) return "offset " + offset + " is negative" + stops;
    if (static_cast<std::uintmax_t>(item.Offset) >= size)
        return "offset " + offset + " lies beyond the end of the archive" + stops;
    if (!length) return "the data length at offset " + offset + " runs past the end of the archive" + stops;
    if (*length < 0) return "data length " + std::to_string(*length) + " is negative" + stops;
    if (static_cast<std::uintmax_t>(item.Offset) + 4 + static_cast<std::uintmax_t>(*length) > size)
        return "data of " + std::to_string(*length) + " bytes at offset " + offset +
               " runs past the end of the archive" + stops;
    return {};
}

}  // namespace

TInspection InspectArchive(const fs::path& archive) {
    std::error_code error;
    TInspection result;
    result.Size = fs::file_size(archive, error);
    std::ifstream in(archive, std::ios::binary);
    if (error || !in) throw PackError("cannot read " + Quoted(archive));

    StreamByteSource source(in);
    result.Table = ReadArchiveTable(source);
    const TArchiveTable& table = result.Table;
    auto& problems = result.Problems;
    const std::string archiveSize = " (" + std::to_string(result.Size) + " bytes)";

    if (result.Size == 0) problems.push_back("the archive is empty: the installer finds no entry and installs nothing");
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
        problems.push_back(
            kept == 0 ? "the table ends before its first entry of " + count + ": the installer keeps no entry"
                      : "the table ends after " + std::to_string(kept) + " of " + count +
                            " entries: the installer keeps entries 1 to " + std::to_string(kept) +
                            " and drops the rest without a message");
    }

    for (std::size_t i = 0; i < table.Items.size(); ++i) {
        const TFileItem& item = table.Items[i];
        result.Lengths.push_back(item.Offset >= 0 ? ReadLength(in, item.Offset) : std::nullopt);
        const std::string entry = "entry " + std::to_string(i + 1) + " \"" + Printable(item.Name) + "\": ";
        for (const std::string& problem : StoredPathProblems(item.Name)) problems.push_back(entry + problem);
        const std::string problem = EntryProblem(item, result.Lengths.back(), result.Size);
        if (!problem.empty()) problems.push_back(entry + problem);
    }
    return result;
}

}  // namespace dtpack
