/*
 * Feeds ReadArchiveTable tables built in memory and checks the entries, the stored count and the
 * two flags that come back. A table is a count from Int32Bytes followed by EntryBytes records, and
 * Read hands it over through a MemorySource, in small chunks where a test sets them. The tests
 * tell the outcomes apart: FormatError with no entries for a bad or incomplete count, Truncated
 * with the complete entries when the bytes end too early, and neither flag for a full table or a
 * source with no bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "common/archive_bytes.h"
#include "common/memory_source.h"
#include "engine/archive_table.h"

namespace {

// The source lives only for this call. The default chunk is the largest size there is, so tests
// that are not about chunking set no practical limit.
TArchiveTable Read(std::string bytes, std::size_t chunk = std::numeric_limits<std::size_t>::max()) {
    MemorySource source(std::move(bytes), chunk);
    return ReadArchiveTable(source);
}

}  // namespace

TEST(ReadArchiveTable, ReadsEveryEntryInOrder) {
    const std::string archive = Int32Bytes(3) + EntryBytes("%InstallDir%\\a.txt", 100, 0x7EADBEEF) +
                                EntryBytes("%WinDir%\\b\\c.dll", -5, -1) + EntryBytes("", 2147483647);
    // With chunks of 1 and 3 bytes no four-byte field fits in one chunk, so fields have to be
    // joined across reads; the larger sizes hold the whole table. The result must not depend on
    // the chunk.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, archive.size()}) {
        const TArchiveTable table = Read(archive, chunk);
        EXPECT_FALSE(table.FormatError);
        EXPECT_FALSE(table.Truncated);
        EXPECT_EQ(table.Count, 3);
        ASSERT_EQ(table.Items.size(), 3u) << "chunk " << chunk;
        EXPECT_EQ(table.Items[0].Name, "%InstallDir%\\a.txt");
        EXPECT_EQ(table.Items[0].Offset, 100);
        EXPECT_EQ(table.Items[1].Name, "%WinDir%\\b\\c.dll");
        // A negative offset comes back as stored and raises neither flag.
        EXPECT_EQ(table.Items[1].Offset, -5);
        EXPECT_EQ(table.Items[2].Name, "");
        EXPECT_EQ(table.Items[2].Offset, 2147483647);
    }
}

TEST(ReadArchiveTable, AnEmptySourceIsAnEmptyTableWithoutError) {
    // No bytes at all differs from a stored count of 0 and from a count of one to three bytes,
    // which are both format errors.
    const TArchiveTable table = Read("");
    EXPECT_TRUE(table.Items.empty());
    EXPECT_FALSE(table.FormatError);
    EXPECT_FALSE(table.Truncated);
    EXPECT_EQ(table.Count, 0);
}

TEST(ReadArchiveTable, RefusesACountOutsideOneTo1024) {
    for (const std::int32_t count : {0, 1025, -1, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()}) {
        // Entries follow, so a reader that ignored the count would find some.
        const TArchiveTable table = Read(Int32Bytes(count) + EntryBytes("%InstallDir%\\a.txt", 40));
        EXPECT_TRUE(table.FormatError) << count;
        EXPECT_TRUE(table.Items.empty()) << count;
        // The refused count is still reported as it was read.
        EXPECT_EQ(table.Count, count);
    }
}

TEST(ReadArchiveTable, ACountCutShortIsAFormatError) {
    // The explicit lengths keep the zero bytes: built from the literal alone, the string would
    // stop at the first zero and hold one byte.
    for (const std::string& bytes : {std::string("\x01"), std::string("\x01\x00", 2), std::string("\x01\x00\x00", 3)}) {
        const TArchiveTable table = Read(bytes);
        EXPECT_TRUE(table.FormatError) << bytes.size();
        EXPECT_TRUE(table.Items.empty());
    }
}

TEST(ReadArchiveTable, Accepts1024Entries) {
    std::string archive = Int32Bytes(1024);
    for (int i = 0; i < 1024; ++i) archive += EntryBytes("%InstallDir%\\f" + std::to_string(i), i);
    const TArchiveTable table = Read(archive, 4096);
    EXPECT_FALSE(table.FormatError);
    EXPECT_FALSE(table.Truncated);
    ASSERT_EQ(table.Items.size(), 1024u);
    EXPECT_EQ(table.Items[1023].Name, "%InstallDir%\\f1023");
    EXPECT_EQ(table.Items[1023].Offset, 1023);
}

// Cut after every byte of a three-entry table: between fields, inside a field, inside a path.
TEST(ReadArchiveTable, ATableCutShortKeepsTheCompleteEntries) {
    const std::string entries[] = {EntryBytes("%InstallDir%\\a.txt", 1), EntryBytes("%Fonts%\\b.ttf", 2),
                                   EntryBytes("%System32%\\c.dll", 3)};
    const std::string full = Int32Bytes(3) + entries[0] + entries[1] + entries[2];
    // Starts at 4 because a shorter cut would break the count itself, and stops before the full
    // size, which is not truncated.
    for (std::size_t cut = 4; cut < full.size(); ++cut) {
        std::size_t complete = 0;
        // Counts the entries that end at or before the cut. With entries of 30 and 26 bytes and a
        // cut at 59, end goes from 4 to 34, the next end would be 60, and complete stays 1.
        for (std::size_t end = 4; complete < 3 && end + entries[complete].size() <= cut; ++complete)
            end += entries[complete].size();
        const TArchiveTable table = Read(full.substr(0, cut), 5);
        EXPECT_TRUE(table.Truncated) << "cut at " << cut;
        EXPECT_FALSE(table.FormatError);
        EXPECT_EQ(table.Count, 3);
        ASSERT_EQ(table.Items.size(), complete) << "cut at " << cut;
        for (std::size_t i = 0; i < complete; ++i) EXPECT_EQ(table.Items[i].Offset, static_cast<int>(i + 1));
    }
}

TEST(ReadArchiveTable, AFullTableIsNotTruncatedEvenWithNothingAfterIt) {
    const TArchiveTable table = Read(Int32Bytes(1) + EntryBytes("%InstallDir%\\a.txt", 31));
    EXPECT_FALSE(table.Truncated);
    ASSERT_EQ(table.Items.size(), 1u);
}

TEST(ReadArchiveTable, DecodesStoredPathsFromWindows1251) {
    // %InstallDir%\Справка\Ёлка.txt in 1251
    const std::string path = "%InstallDir%\\\xD1\xEF\xF0\xE0\xE2\xEA\xE0\\\xA8\xEB\xEA\xE0.txt";
    const TArchiveTable table = Read(Int32Bytes(1) + EntryBytes(path, 50));
    ASSERT_EQ(table.Items.size(), 1u);
    // A Cyrillic letter is one byte in the stored path and two in this UTF-8 name.
    EXPECT_EQ(table.Items[0].Name, "%InstallDir%\\Справка\\Ёлка.txt");
}

TEST(ReadArchiveTable, ReadsAPathLongerThanAnyBuffer) {
    // Within the bound on a stored path (archive_check_test), far beyond the reader's buffer.
    const std::string longName(30000, 'x');
    // The short second entry shows that reading goes on at the right byte after the long path.
    const std::string archive = Int32Bytes(2) + EntryBytes("%InstallDir%\\" + longName, 7) + EntryBytes("d\\e", 8);
    for (const std::size_t chunk : {std::size_t{1000}, archive.size()}) {
        const TArchiveTable table = Read(archive, chunk);
        ASSERT_EQ(table.Items.size(), 2u);
        // 13 is the length of "%InstallDir%\".
        EXPECT_EQ(table.Items[0].Name.size(), longName.size() + 13);
        EXPECT_EQ(table.Items[0].Offset, 7);
        EXPECT_EQ(table.Items[1].Name, "d\\e");
    }
}
