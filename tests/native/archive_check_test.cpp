// The checks that let a damaged archive change nothing: the bound on a stored path, the judgement
// of every data block before the first write, and the names by which a later run knows the
// temporary files a killed run left.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "common/archive_bytes.h"
#include "common/memory_source.h"
#include "dtpack/cli.h"
#include "engine/archive_format.h"
#include "engine/archive_format.h"
#include "engine/temp_names.h"

namespace fs = std::filesystem;

namespace {

// An archive of one entry whose stored path is `pathBytes` long, its block after the table.
std::string ArchiveWithPathOf(std::size_t pathBytes) {
    const std::string path = "%InstallDir%\\" + std::string(pathBytes - 13, 'p');
    const auto block = static_cast<std::int32_t>(4 + 9 + path.size());
    return Int32Bytes(1) + EntryBytes(path, block) + BlockBytes("abc");
}

}  // namespace

TEST(StoredPathBound, TheLongestWindowsPathIsReadAndOneByteMoreIsAFormatError) {
    struct Case {
        std::size_t PathBytes;
        bool Refused;
    };
    for (const Case c : {Case{kMaxStoredPathBytes - 1, false}, Case{kMaxStoredPathBytes, false},
                         Case{kMaxStoredPathBytes + 1, true}, Case{3 * kMaxStoredPathBytes, true}}) {
        // Piece sizes that end a piece before, at and after the bound.
        for (const std::size_t chunk : {std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
            MemorySource source(ArchiveWithPathOf(c.PathBytes), chunk);
            const TArchiveTable table = ReadArchiveTable(source);
            const std::string what = std::to_string(c.PathBytes) + " bytes, pieces of " + std::to_string(chunk);
            EXPECT_EQ(table.FormatError, c.Refused) << what;
            EXPECT_EQ(table.PathTooLong, c.Refused) << what;
            EXPECT_FALSE(table.Truncated) << what;
            ASSERT_EQ(table.Items.size(), c.Refused ? 0u : 1u) << what;
            if (!c.Refused) {
                EXPECT_EQ(table.Items[0].Name.size(), c.PathBytes) << what;
            }
        }
    }
}

TEST(StoredPathBound, APathCutShortIsJudgedByWhatCame) {
    // The archive ends inside the path: within the bound the table is merely cut short; past it
    // the path is refused, since no end could make it readable.
    const std::string head = Int32Bytes(2) + EntryBytes("%InstallDir%\\a.txt", 0) + Int32Bytes(0);
    MemorySource within(head + std::string(kMaxStoredPathBytes, 'p'));
    const TArchiveTable cut = ReadArchiveTable(within);
    EXPECT_FALSE(cut.FormatError);
    EXPECT_TRUE(cut.Truncated);
    EXPECT_EQ(cut.Items.size(), 1u);

    MemorySource past(head + std::string(kMaxStoredPathBytes + 1, 'p'));
    const TArchiveTable refused = ReadArchiveTable(past);
    EXPECT_TRUE(refused.FormatError);
    EXPECT_TRUE(refused.PathTooLong);
    EXPECT_FALSE(refused.Truncated);
    EXPECT_TRUE(refused.Items.empty());  // the sound first entry goes with the table
}

// dtpack reads archives with the installer's reader: a path of 64 MiB is refused at once, in
// little memory. Run as its own process, so that its peak memory is its own.
TEST(StoredPathBound, DtpackCheckAnswersAHugePathAtOnce) {
    const fs::path archive = fs::temp_directory_path() / ("huge_path_" + std::to_string(std::random_device{}()) + ".dt");
    constexpr std::size_t kPathBytes = std::size_t{64} << 20;
    {
        std::ofstream out(archive, std::ios::binary);
        out << Int32Bytes(1) << Int32Bytes(0) << "%InstallDir%\\";
        const std::string piece(1 << 20, 'p');
        for (std::size_t written = 0; written < kPathBytes; written += piece.size()) out << piece;
        out << '\0' << Int32Bytes(0);
    }
    const fs::path log = archive.string() + ".log";

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!freopen(log.c_str(), "w", stdout)) _exit(126);
        execl(DTPACK_PATH, DTPACK_PATH, "check", archive.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    const auto elapsed = std::chrono::steady_clock::now() - start;

    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), {});
    fs::remove(archive);
    fs::remove(log);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(said.find("a stored path runs past 32767 bytes: the installer refuses the archive"), std::string::npos)
        << said;
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    // ru_maxrss is in KiB: far below the path's size, whatever the build adds.
    EXPECT_LT(usage.ru_maxrss, static_cast<long>(kPathBytes / 1024 / 2)) << "peak " << usage.ru_maxrss << " KiB";
}

TEST(StoredPathBound, DtpackCreateRefusesAPathTheInstallerWouldRefuse) {
    const fs::path folder = fs::temp_directory_path() / ("create_bound_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    std::ofstream(folder / "a.txt") << "abc";
    const auto create = [&](std::size_t pathBytes) {
        std::ostringstream out, err;
        const std::string stored = "%InstallDir%\\" + std::string(pathBytes - 13, 'p');
        const int status =
            dtpack::RunDtpack({"create", (folder / "o.dt").string(), stored + "=" + (folder / "a.txt").string()}, out, err);
        return std::make_pair(status, err.str());
    };
    EXPECT_EQ(create(kMaxStoredPathBytes).first, 0);
    const auto [status, err] = create(kMaxStoredPathBytes + 1);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("a stored path of 32768 bytes is longer than 32767"), std::string::npos) << err;
    fs::remove_all(folder);
}

namespace {

const std::string kA = "%InstallDir%\\a.txt";
const std::string kB = "%InstallDir%\\b.txt";
const std::string kC = "%InstallDir%\\c.txt";

// Three entries with blocks of 1 byte after the table, in order; `blocks` is what follows the
// table, and the second entry's offset may be given.
std::string ThreeEntries(const std::string& blocks, std::optional<std::int32_t> secondOffset = std::nullopt) {
    const auto tableEnd = static_cast<std::int32_t>(4 + EntrySize(kA) + EntrySize(kB) + EntrySize(kC));
    return Int32Bytes(3) + EntryBytes(kA, tableEnd) + EntryBytes(kB, secondOffset.value_or(tableEnd + 5)) +
           EntryBytes(kC, tableEnd + 10) + blocks;
}

}  // namespace

TEST(ReadTableAndBlocks, NamesTheFirstEntryWhoseBlockTheExtractionCouldNotRead) {
    const std::string good = BlockBytes("a") + BlockBytes("b") + BlockBytes("c");
    struct Case {
        std::string Name;
        std::string Bytes;
        std::optional<std::size_t> BadEntry;
        TBlockProblem Problem;
    };
    const Case cases[] = {
        {"sound", ThreeEntries(good), std::nullopt, TBlockProblem::None},
        {"last block cut short", ThreeEntries(good.substr(0, good.size() - 1)), 2, TBlockProblem::DataCutShort},
        {"last length cut short", ThreeEntries(good.substr(0, 12)), 2, TBlockProblem::LengthUnreadable},
        {"nothing after the table", ThreeEntries(""), 0, TBlockProblem::OffsetBeyondEnd},
        {"negative length in the middle", ThreeEntries(BlockBytes("a") + Int32Bytes(-1) + "b" + BlockBytes("c")), 1,
         TBlockProblem::LengthNegative},
        {"offset beyond the end", ThreeEntries(good, 100000), 1, TBlockProblem::OffsetBeyondEnd},
        {"negative offset", ThreeEntries(good, -4), 1, TBlockProblem::OffsetNegative},
        {"length larger than the archive", ThreeEntries(BlockBytes("a") + Int32Bytes(0x7FFFFFFF) + "b" + BlockBytes("c")),
         1, TBlockProblem::DataCutShort},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : {std::size_t{3}, std::size_t{1} << 16}) {
            MemorySource source(c.Bytes, chunk);
            const TArchiveCheck check = ReadTableAndBlocks(source);
            EXPECT_FALSE(check.Table.FormatError) << c.Name;
            EXPECT_EQ(check.Table.Items.size(), 3u) << c.Name;
            EXPECT_EQ(check.BadEntry, c.BadEntry) << c.Name;
            EXPECT_EQ(check.Problem, c.Problem) << c.Name;
        }
    }
}

TEST(ReadTableAndBlocks, ARefusedTableIsTheWholeVerdict) {
    MemorySource source(Int32Bytes(1025) + EntryBytes(kA, 100));
    const TArchiveCheck check = ReadTableAndBlocks(source);
    EXPECT_TRUE(check.Table.FormatError);
    EXPECT_FALSE(check.BadEntry);
}

TEST(ReadTableAndBlocks, ATableCutShortIsJudgedByTheEntriesItKept) {
    // Two entries kept, both naming one block inside the table; the third is cut off.
    const std::string table = Int32Bytes(3) + EntryBytes(kA, 4, 2) + EntryBytes(kB, 4, 2) + EntryBytes(kC, 4);
    MemorySource sound(table.substr(0, table.size() - 3));
    const TArchiveCheck kept = ReadTableAndBlocks(sound);
    EXPECT_TRUE(kept.Table.Truncated);
    EXPECT_EQ(kept.Table.Items.size(), 2u);
    EXPECT_FALSE(kept.BadEntry);

    // The skipped value 2 becomes 0x7F..: a block longer than the archive.
    std::string damaged = table.substr(0, table.size() - 3);
    damaged[7] = '\x7F';
    MemorySource source(damaged);
    EXPECT_EQ(ReadTableAndBlocks(source).BadEntry, std::optional<std::size_t>(0));
}

TEST(CheckBlock, AnUnknownSizeLeavesTheExtentToTheCopy) {
    MemorySource source(Int32Bytes(1000) + "short");
    const TBlockCheck known = CheckBlock(source, 0, source.Size());
    EXPECT_EQ(known.Problem, TBlockProblem::DataCutShort);
    EXPECT_EQ(known.Length, 1000);
    const TBlockCheck unknown = CheckBlock(source, 0, std::nullopt);
    EXPECT_EQ(unknown.Problem, TBlockProblem::None);
    EXPECT_EQ(unknown.Length, 1000);
    // Past the end of a source of unknown size, the length is what cannot be read.
    EXPECT_EQ(CheckBlock(source, 100, std::nullopt).Problem, TBlockProblem::LengthUnreadable);
}

TEST(DecodeInt32, LeastSignificantByteFirstAndSigned) {
    const struct {
        unsigned char Bytes[4];
        std::int32_t Value;
    } cases[] = {
        {{0x1F, 0x00, 0x00, 0x00}, 31},
        {{0x01, 0x02, 0x03, 0x04}, 0x04030201},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x7FFFFFFF},
        {{0x00, 0x00, 0x00, 0x80}, -0x7FFFFFFF - 1},
        {{0xFE, 0xFF, 0xFF, 0xFF}, -2},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeInt32(c.Bytes), c.Value);
}

TEST(TempNames, AreKnownForTheirOwnTargetOnly) {
    const std::string name = "readme.txt";
    const std::string full = TempNameFor(name, 0x0badf00d);
    const std::string shortForm = ShortTempNameFor(name, 0x1234abcd);
    EXPECT_EQ(full, "~readme.txt.0badf00d.tmp");
    EXPECT_TRUE(shortForm.starts_with("~") && shortForm.ends_with("-1234abcd.tmp")) << shortForm;
    EXPECT_EQ(shortForm.size(), 22u);
    EXPECT_NE(ShortTempNameFor("readme.txu", 0x1234abcd), shortForm);

    struct Case {
        std::string Candidate;
        bool Ours;
    };
    const Case cases[] = {
        {full, true},
        {shortForm, true},
        {TempNameFor(name, 0), true},
        {"~readme.txt.0badf00.tmp", false},     // seven digits
        {"~readme.txt.0badf00d0.tmp", false},   // nine digits
        {"~readme.txt.0BADF00D.tmp", false},    // not how we write them
        {"~readme.txt.0badf00g.tmp", false},    // not hex
        {"~readme.txt.0badf00d.TMP", false},
        {"~readme.txt.0badf00d.tmp.bak", false},
        {"readme.txt.0badf00d.tmp", false},
        {"~~readme.txt.0badf00d.tmp", false},
        {"~Readme.txt.0badf00d.tmp", false},    // another name, though Windows would match it
        {"~readme.tx.0badf00d.tmp", false},
        {"~readme.txt.bak.0badf00d.tmp", false},
        {"~xreadme.txt.0badf00d.tmp", false},
        {"~readme.txt-0badf00d.tmp", false},
        {"~readme.txt.tmp", false},
        {ShortTempNameFor("other.txt", 0x1234abcd), false},
        {"~0badf00d.tmp", false},                // the short form of earlier builds names no target
        {TempNameFor("readme.txt.0badf00d", 1), false},
        {"~.tmp", false},
        {"~", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsTempNameFor(c.Candidate, name), c.Ours) << c.Candidate;
    // A target whose own name looks like a suffix is still told apart.
    EXPECT_TRUE(IsTempNameFor(TempNameFor("0badf00d", 7), "0badf00d"));
    EXPECT_FALSE(IsTempNameFor(TempNameFor("0badf00d", 7), "readme.txt"));
}

// What a killed run's staging folder may hold of ours: either form, for any name; nothing else.
TEST(TempNames, AnyTargetsFormIsOursAndNothingElse) {
    struct Case {
        std::string Candidate;
        bool Ours;
    };
    const Case cases[] = {
        {TempNameFor("readme.txt", 0x0badf00d), true},
        {TempNameFor("a", 0), true},
        {ShortTempNameFor("readme.txt", 7), true},
        {"~readme.txt.0badf00.tmp", false},
        {"~readme.txt.0BADF00D.tmp", false},
        {"~readme.txt.0badf00d.TMP", false},
        {"readme.txt.0badf00d.tmp", false},
        {"~0badf00d.tmp", false},
        {"~.0badf00d.tmp", false},
        {"~xyz-0badf00d.tmp", false},
        {"~0badf00-0badf00d.tmp", false},
        {"~readme.txt_0badf00d.tmp", false},
        {"~", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsTempName(c.Candidate), c.Ours) << c.Candidate;
}

// A record of a killed run is checked all the same: only a folder under exactly this name is
// treated as a staging folder.
TEST(StagingFolderNames, OnlyTheFormWeMakeIsOurs) {
    EXPECT_EQ(StagingFolderName(0x0badf00d), "~0badf00d.stage");
    struct Case {
        std::string Candidate;
        bool Ours;
    };
    const Case cases[] = {
        {StagingFolderName(0), true},
        {StagingFolderName(0xffffffff), true},
        {"~0BADF00D.stage", false},
        {"~0badf00.stage", false},
        {"~0badf00d0.stage", false},
        {"0badf00d.stage", false},
        {"~0badf00d.stage.run", false},
        {"~0badf00d.tmp", false},
        {"~0badf00g.stage", false},
        {"System32", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsStagingFolderName(c.Candidate), c.Ours) << c.Candidate;
}
