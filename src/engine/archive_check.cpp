/*
 * Judges an archive without reading its data: the table comes first, then a seek to each entry's
 * offset and a read of the 4-byte length there. Each check seeks for itself, so the position the
 * table reading leaves behind does not matter.
 */
#include "engine/archive_check.h"

namespace {

// A source may hand out fewer bytes than asked before its end; only 0 ends it.
bool ReadWhole(IByteSource& source, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = source.Read(out + done, size - done);
        if (got == 0) return false;
        done += got;
    }
    return true;
}

}  // namespace

TBlockCheck CheckBlock(ISeekableByteSource& source, std::int32_t offset, std::optional<std::int64_t> archiveSize) {
    TBlockCheck check;
    unsigned char bytes[4];
    // The order matters: a seek past the end succeeds, and it is the read after it that fails.
    if (offset < 0 || !source.Seek(offset) || !ReadWhole(source, bytes, sizeof bytes)) {
        check.Problem = TBlockProblem::LengthUnreadable;
        return check;
    }
    check.Length = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                             static_cast<std::uint32_t>(bytes[1]) << 8 |
                                             static_cast<std::uint32_t>(bytes[2]) << 16 |
                                             static_cast<std::uint32_t>(bytes[3]) << 24);
    // The subtraction runs in 64 bits. With a size of 100 and an offset of 90, 6 bytes follow the
    // length field: a length of 6 passes, 7 is cut short.
    if (check.Length < 0)
        check.Problem = TBlockProblem::LengthNegative;
    else if (archiveSize && *archiveSize - 4 - offset < check.Length)
        check.Problem = TBlockProblem::DataCutShort;
    return check;
}

TArchiveCheck CheckArchive(ISeekableByteSource& source) {
    TArchiveCheck check;
    check.Table = ReadArchiveTable(source);
    if (check.Table.FormatError) return check;
    const std::optional<std::int64_t> size = source.Size();
    for (std::size_t i = 0; i < check.Table.Items.size(); ++i) {
        const TBlockProblem problem = CheckBlock(source, check.Table.Items[i].Offset, size).Problem;
        if (problem != TBlockProblem::None) {
            // Stopping here keeps a later bad block from replacing the first.
            check.BadEntry = i;
            check.Problem = problem;
            break;
        }
    }
    return check;
}
