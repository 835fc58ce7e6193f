/*
 * Tests the archive format and the dtpack commands, in-process through the fixture's Dt and, in
 * one test, as the built program. Archives come from two sources: create makes sound ones, and the
 * byte helpers build ones that create would refuse, so that check and list meet damage as well.
 * Exit status 0 means success, 1 a refused or faulty input and 2 wrong arguments. The tables of
 * bad and good stored paths are shared by the rule test and the command tests, so a rule has to
 * hold in the function, in create and in check alike.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/archive_bytes.h"
#include "dtpack/archive_inspect.h"
#include "dtpack/cli.h"
#include "dtpack/printable.h"
#include "dtpack/stored_path.h"
#include "native/dtpack_fixture.h"

TEST_F(Dtpack, WritesTheSmallestArchiveByteForByte) {
    WriteAll(Path("a.txt"), "abc");
    const Outcome run = Dt({"create", P("one.dt"), "%InstallDir%\\a.txt=" + P("a.txt")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The layout is a count of 4 bytes, then for each entry 4 bytes of zero, the path, a zero byte
    // and a 4-byte offset, then the blocks, each a 4-byte length and its data. The path has 18
    // bytes, so the block starts at 4 + 4 + 18 + 1 + 4 = 31, or 1F hex, and the file has 31 + 4 +
    // 3 = 38. The lengths 8 and 9 are passed because the literals hold zero bytes, at which a
    // plain C string would end.
    const std::string expected = std::string("\x01\x00\x00\x00" "\x00\x00\x00\x00", 8) + "%InstallDir%\\a.txt" +
                                 std::string("\x00" "\x1F\x00\x00\x00" "\x03\x00\x00\x00", 9) + "abc";
    ASSERT_EQ(expected.size(), 38u);
    EXPECT_EQ(ReadAll(Path("one.dt")), expected);
    // A temporary file left by create would show up here.
    EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"a.txt", "one.dt"}));
}

TEST_F(Dtpack, StoresIdenticalContentsOnce) {
    WriteAll(Path("x/one.txt"), "same bytes");
    WriteAll(Path("y/two.txt"), "same bytes");
    WriteAll(Path("z/other.txt"), "diff bytes");  // same size, other bytes: its own block
    // The two equal files are given first and last with another between them, so sharing a block
    // cannot depend on their being neighbours.
    const Outcome run = Dt({"create", P("d.dt"), "%InstallDir%\\one.txt=" + P("x/one.txt"),
                        "%WinDir%\\other.txt=" + P("z/other.txt"), "%Fonts%\\two.txt=" + P("y/two.txt")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("3 entries, 2 data blocks"), std::string::npos) << run.Out;

    const dtpack::TInspection inspection = dtpack::InspectArchive(dtpack::WholeFile(Path("d.dt")));
    EXPECT_TRUE(inspection.Problems.empty());
    const auto& items = inspection.Table.Items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Offset, items[2].Offset);
    EXPECT_NE(items[0].Offset, items[1].Offset);
    const std::string archive = ReadAll(Path("d.dt"));
    // The archive ends right after the second block, 4 bytes of length and 10 of data, so no third
    // copy follows it.
    EXPECT_EQ(archive.size(), static_cast<std::size_t>(items[1].Offset) + 4 + 10);
    EXPECT_EQ(archive.substr(items[0].Offset, 14), BlockBytes("same bytes"));
    EXPECT_EQ(archive.substr(items[1].Offset, 14), BlockBytes("diff bytes"));
}

TEST_F(Dtpack, PacksTreesUnderTheirPrefixInSortedOrder) {
    WriteAll(Path("app/b.txt"), "b");
    WriteAll(Path("app/Data/Sub/deep.bin"), "deep");
    WriteAll(Path("app/Справка.txt"), "ru");
    WriteAll(Path("app/a.txt"), "a");
    WriteAll(Path("fonts/demo.fon"), "f");
    WriteAll(Path("readme.txt"), "r");
    // One prefix ends in a backslash and the other does not; both must give a single separator. A
    // plain entry stands between the two trees to show that the order of the arguments is kept.
    const Outcome run = Dt({"create", P("t.dt"), "--tree", P("app"), "--prefix", "%InstallDir%\\", "%WinDir%\\readme.txt=" + P("readme.txt"),
                        "--tree", P("fonts"), "--prefix", "%Fonts%"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Outcome list = Dt({"list", P("t.dt")});
    ASSERT_EQ(list.Status, 0) << list.Err;
    // Names are sorted within a tree, while the groups stay in argument order, which is why
    // %Fonts% comes after %WinDir%. The sort goes by character value: "Data" precedes "a.txt"
    // because capitals come before small letters, and the Cyrillic name comes last.
    EXPECT_EQ(StoredPaths(list.Out), (std::vector<std::string>{"%InstallDir%\\Data\\Sub\\deep.bin", "%InstallDir%\\a.txt",
                                               "%InstallDir%\\b.txt", "%InstallDir%\\Справка.txt",
                                               "%WinDir%\\readme.txt", "%Fonts%\\demo.fon"}));
    // The Cyrillic name is stored in Windows-1251, not UTF-8.
    EXPECT_NE(ReadAll(Path("t.dt")).find("%InstallDir%\\\xD1\xEF\xF0\xE0\xE2\xEA\xE0.txt"), std::string::npos);
}

TEST_F(Dtpack, ListShowsPathOffsetAndLength) {
    WriteAll(Path("a.txt"), "abc");
    ASSERT_EQ(Dt({"create", P("one.dt"), "%InstallDir%\\Ёлка.txt=" + P("a.txt")}).Status, 0);
    const Outcome list = Dt({"list", P("one.dt")});
    EXPECT_EQ(list.Status, 0);
    // In Windows-1251 the path takes 21 bytes, one for each letter, so the block starts at 4 + 4 +
    // 21 + 1 + 4 = 34 and the file ends at 34 + 4 + 3 = 41. Counted in UTF-8, the four Cyrillic
    // letters would push both numbers up by 4.
    EXPECT_EQ(list.Out, "%InstallDir%\\Ёлка.txt\t34\t3\n");
    EXPECT_EQ(list.Err, "");
    const Outcome check = Dt({"check", P("one.dt")});
    EXPECT_EQ(check.Status, 0);
    EXPECT_NE(check.Out.find("sound, 1 entries, 41 bytes"), std::string::npos) << check.Out;
}

TEST_F(Dtpack, RefusalsLeaveNothingUnderTheArchiveName) {
    WriteAll(Path("in/a.txt"), "abc");
    const std::string a = P("in/a.txt");
    std::vector<std::string> tooMany = {"create", P("out.dt")};
    // Counts from 0 to 1024 inclusive, which makes 1025 entries, one more than the limit.
    for (int i = 0; i <= 1024; ++i) tooMany.push_back("%InstallDir%\\f" + std::to_string(i) + "=" + a);
    struct Case {
        std::vector<std::string> Args;
        std::string Reason;
    };
    // These cover the stages at which create can fail: encoding a path, its folder and file parts,
    // the number of entries, a tree or an input that is not there, and an output folder that does
    // not exist. The second path ends in a lone C3 hex, the start of a two-byte UTF-8 character
    // with nothing valid after it.
    const Case cases[] = {
        {{"create", P("out.dt"), "%InstallDir%\\café.txt=" + a}, "Windows-1251 cannot encode"},
        {{"create", P("out.dt"), "%InstallDir%\\caf\xC3=" + a}, "Windows-1251 cannot encode"},
        {{"create", P("out.dt"), "a.txt=" + a}, "has no folder part"},
        {{"create", P("out.dt"), "\\a.txt=" + a}, "has no folder part"},
        {{"create", P("out.dt"), "%InstallDir%\\=" + a}, "empty file name"},
        {{"create", P("out.dt")}, "no entries"},
        {{"create", P("out.dt"), "--tree", P("in/none"), "--prefix", "%InstallDir%"}, "is not a folder"},
        {{"create", P("out.dt"), "--tree", P("in"), "--prefix", "\\"}, "names no folder"},
        {{"create", P("out.dt"), "%InstallDir%\\a.txt=" + a, "%InstallDir%\\b.txt=" + P("in/missing.txt")}, "missing.txt"},
        {tooMany, "at most 1024"},
        {{"create", P("missing/out.dt"), "%InstallDir%\\a.txt=" + a},
         "the folder \"" + P("missing") + "\" of \"" + P("missing/out.dt") + "\" does not exist: make it first"},
    };
    for (const Case& c : cases) {
        const Outcome run = Dt(c.Args);
        EXPECT_EQ(run.Status, 1) << c.Reason;
        EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("No archive was written."), std::string::npos) << run.Err;
        // The whole test folder is listed, so a partial archive, a temporary file or a newly made
        // "missing" folder would each fail the case.
        EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"in", "in/a.txt"})) << c.Reason;
    }
}

TEST_F(Dtpack, ARefusalKeepsAnOlderArchiveAndSuccessReplacesIt) {
    WriteAll(Path("a.txt"), "abc");
    WriteAll(Path("out.dt"), "older archive");
    // The stored path has no folder part, so create refuses it and must leave the older file as it
    // was.
    EXPECT_EQ(Dt({"create", P("out.dt"), "a.txt=" + P("a.txt")}).Status, 1);
    EXPECT_EQ(ReadAll(Path("out.dt")), "older archive");
    EXPECT_EQ(Dt({"create", P("out.dt"), "%InstallDir%\\a.txt=" + P("a.txt")}).Status, 0);
    EXPECT_EQ(ReadAll(Path("out.dt")).size(), 38u);
    EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"a.txt", "out.dt"}));
}

TEST_F(Dtpack, RefusesDataBeyondTwoGibibytesWithoutReadingIt) {
    // Sparse, and sized so that its block would end at 2^31, one byte past the last position a
    // signed 32-bit value holds: the count and the table take 33 bytes, the length 4.
    const fs::path big = Path("big.bin");
    // resize_file needs an existing file, so an empty one is made first.
    std::ofstream(big).close();
    // The size is 2147483648 - 37 = 2147483611 bytes. With the block starting at 33 and 4 bytes of
    // length, the data ends exactly at 2^31, so the case sits on the boundary and not somewhere
    // far beyond it.
    fs::resize_file(big, (std::uintmax_t{1} << 31) - 33 - 4);
    const Outcome run = Dt({"create", P("big.dt"), "%InstallDir%\\big.bin=" + big.string()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("larger than 2 GiB"), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(Path("big.dt")));
}

TEST_F(Dtpack, CheckAndListSayWhatIsWrong) {
    const std::string path = "%InstallDir%\\a.txt";
    struct Case {
        std::string Name, Bytes, Problem;
    };
    // With one entry for this path the first block belongs at 31, the offset used where the offset
    // is not itself the fault. Two such entries of 27 bytes would put it at 4 + 54 = 58, and the
    // shorter path "\a.txt" at 4 + 4 + 6 + 1 + 4 = 19. Keeping the other fields consistent means
    // that each case shows the one problem it names.
    const Case cases[] = {
        {"empty", "", "the archive is empty"},
        {"count cut", "\x01\x00", "entry count is cut short"},
        {"count 0", Int32Bytes(0) + EntryBytes(path, 31) + BlockBytes("abc"), "entry count 0 is outside 1..1024"},
        {"count 1025", Int32Bytes(1025) + EntryBytes(path, 31) + BlockBytes("abc"), "entry count 1025 is outside 1..1024"},
        {"count -1", Int32Bytes(-1) + EntryBytes(path, 31) + BlockBytes("abc"), "entry count -1 is outside 1..1024"},
        {"cut in path", Int32Bytes(2) + EntryBytes(path, 58) + Int32Bytes(0) + "%Inst",
         "the table ends after 1 of 2 entries: the installer refuses the archive"},
        {"cut before first", Int32Bytes(2) + Int32Bytes(0) + "%Inst", "the table ends before its first entry of 2"},
        {"offset beyond", Int32Bytes(1) + EntryBytes(path, 500) + BlockBytes("abc"),
         "entry 1 \"%InstallDir%\\a.txt\": offset 500 lies beyond the end of the archive"},
        {"offset negative", Int32Bytes(1) + EntryBytes(path, -3) + BlockBytes("abc"), "offset -3 is negative"},
        {"length cut", Int32Bytes(1) + EntryBytes(path, 31) + "\x03\x00", "the data length at offset 31 runs past the end"},
        {"length negative", Int32Bytes(1) + EntryBytes(path, 31) + Int32Bytes(-2) + "abc", "data length -2 is negative"},
        {"data cut", Int32Bytes(1) + EntryBytes(path, 31) + Int32Bytes(4) + "abc",
         "data of 4 bytes at offset 31 runs past the end"},
        {"no folder", Int32Bytes(1) + EntryBytes("\\a.txt", 19) + BlockBytes("abc"), "has no folder part"},
    };
    // Both commands must find the same problem, but check reports it as its result on the output,
    // while list treats it as an error.
    for (const Case& c : cases) {
        WriteAll(Path("bad.dt"), c.Bytes);
        const Outcome check = Dt({"check", P("bad.dt")});
        EXPECT_EQ(check.Status, 1) << c.Name;
        EXPECT_NE(check.Out.find(c.Problem), std::string::npos) << c.Name << ": " << check.Out;
        const Outcome list = Dt({"list", P("bad.dt")});
        EXPECT_EQ(list.Status, 1) << c.Name;
        EXPECT_NE(list.Err.find(c.Problem), std::string::npos) << c.Name << ": " << list.Err;
    }
}

TEST_F(Dtpack, ListShowsTheEntriesOfATableCutShort) {
    // The count promises three entries and the table holds two. Offset 100 lies past the end of
    // this short file, so no length can be read there and list prints "-" in its place.
    WriteAll(Path("cut.dt"), Int32Bytes(3) + EntryBytes("%WinDir%\\a.txt", 100) + EntryBytes("%Fonts%\\b.fon", 100) + "\x00\x00");
    const Outcome list = Dt({"list", P("cut.dt")});
    EXPECT_EQ(list.Status, 1);
    EXPECT_EQ(list.Out, "%WinDir%\\a.txt\t100\t-\n%Fonts%\\b.fon\t100\t-\n");
}

TEST_F(Dtpack, WrongArgumentsExitWithTwo) {
    // "nofile" lacks the "=" between stored path and source, "--tree" needs a "--prefix" after it
    // and the other way round, and "--prefixes" must not pass for "--prefix". The files and
    // folders named here do not exist, yet the status is 2 and not 1, so the arguments are judged
    // before the disk.
    const std::vector<std::string> cases[] = {
        {}, {"pack"}, {"create"}, {"create", P("o.dt"), "--bogus"}, {"create", P("o.dt"), "nofile"},
        {"create", P("o.dt"), "--tree", P("x")}, {"create", P("o.dt"), "--tree", P("x"), "--prefixes", "p"},
        {"create", P("o.dt"), "--prefix", "p"}, {"list"}, {"list", "a.dt", "b.dt"}, {"check", "--all", "a.dt"},
        {"create", P("o.dt"), "--base", P("x")}, {"create", P("o.dt"), "--tree", P("x"), "--prefix", "p", "--base"},
    };
    for (const auto& args : cases) {
        const Outcome run = Dt(args);
        EXPECT_EQ(run.Status, 2) << testing::PrintToString(args);
        EXPECT_FALSE(run.Err.empty());
        // The message belongs on the error output, so that a script reading the normal output gets
        // nothing from a mistyped call.
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_FALSE(fs::exists(Path("o.dt")));
}

TEST_F(Dtpack, EveryCommandHasHelp) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--help"}, "Usage: dtpack COMMAND"},
        {{"create", "--help"}, "Usage: dtpack create OUT.dt"},
        {{"list", "--help"}, "Usage: dtpack list A.dt"},
        {{"check", "--help"}, "Usage: dtpack check A.dt"},
    };
    for (const auto& [args, start] : cases) {
        const Outcome run = Dt(args);
        EXPECT_EQ(run.Status, 0);
        // rfind with position 0 can match at the very start and nowhere else, so this tests that
        // the help begins with the usage line.
        EXPECT_EQ(run.Out.rfind(start, 0), 0u) << run.Out;
    }
}

// The built program itself: its main passes the arguments and the exit status through.
TEST_F(Dtpack, TheProgramRunsFromTheCommandLine) {
    WriteAll(Path("a.txt"), "abc");
    const auto shell = [&](const std::string& args) {
        // The arguments reach a real shell, so callers put single quotes around those that hold
        // backslashes. Both outputs go to one log, which each call overwrites; it has to be read
        // before the next call.
        const std::string command = std::string("'") + DTPACK_PATH + "' " + args + " >'" + P("out.log") + "' 2>&1";
        const int status = std::system(command.c_str());
        // system returns a wait status, not an exit status. A program ended by a signal gives -1
        // here, which matches no expected value.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(shell("create '" + P("p.dt") + "' '%InstallDir%\\Справка.txt=" + P("a.txt") + "'"), 0);
    // The Cyrillic name makes a path of 24 bytes in Windows-1251, so the block starts at 4 + 4 +
    // 24 + 1 + 4 = 37 and the file ends at 37 + 4 + 3 = 44.
    EXPECT_EQ(ReadAll(Path("p.dt")).size(), 44u);
    EXPECT_EQ(shell("list '" + P("p.dt") + "'"), 0);
    EXPECT_EQ(ReadAll(Path("out.log")), "%InstallDir%\\Справка.txt\t37\t3\n");
    EXPECT_EQ(shell("check --frobnicate"), 2);
    EXPECT_NE(ReadAll(Path("out.log")).find("unknown option \"--frobnicate\""), std::string::npos);
}

namespace {

// Stored paths no vendor means, each with every fault it has, in the order they are named.
struct BadPath {
    std::string Path;
    // Each is a part of the expected message, not the whole of it. The number and the order count
    // too, since the tests match them one to one.
    std::vector<std::string> Faults;
};

// What `check` says, on a line of its own, where the installer stops before its first write.
const std::string kVerdictMarker = ", before it writes any file, with the message: ";

const std::vector<BadPath>& BadPaths() {
    // The backslash is the one separator, so "a/b.txt" is a single faulty name. "C:\..\CON" shows
    // the faults adding up: no known root, ":" in the first folder, ".." as the second, and a
    // device name as the file. Roots must match whole and in their exact case, so "%InstallDir%x"
    // and "%installdir%" fail. Device names are judged in either case and by the part before the
    // first dot, without trailing spaces, which catches "LPT1.tar.gz" and "AUX .txt".
    static const std::vector<BadPath> cases = {
        {"%InstallDir%\\..\\x.txt", {"a folder name \"..\" leads to the folder above"}},
        {"rel\\x.txt", {"does not begin with %InstallDir%, %WinDir%, %Fonts% or %System32%"}},
        {"C:\\..\\CON", {"does not begin with", "a folder name \"C:\" holds \":\"", "\"..\" leads to the folder above",
                         "the file name \"CON\" is a device name"}},
        {"\\\\server\\share\\x:stream",
         {"does not begin with", "a folder name is empty", "the file name \"x:stream\" holds \":\""}},
        {"%InstallDir%\\a/b.txt", {"the file name \"a/b.txt\" holds \"/\""}},
        {"%InstallDir%x\\a.txt", {"does not begin with"}},
        {"%installdir%\\a.txt", {"does not begin with"}},
        {"a.txt", {"has no folder part"}},
        {"\\a.txt", {"has no folder part", "a folder name is empty"}},
        {"%InstallDir%\\", {"has an empty file name"}},
        {"%InstallDir%\\\\a.txt", {"a folder name is empty"}},
        {"%WinDir%\\.\\a.txt", {"a folder name \".\" names its folder itself"}},
        {"%Fonts%\\Data.\\a.txt", {"a folder name \"Data.\" ends in a dot"}},
        {"%System32%\\a.txt ", {"the file name \"a.txt \" ends in a space"}},
        {"%InstallDir%\\a\x01z.txt", {"holds control character \\x01"}},
        {"%InstallDir%\\a\x1B[2J.txt", {"holds control character \\x1B"}},
        {"%InstallDir%\\Tab\tName\\a.txt", {"a folder name \"Tab\\x09Name\" holds control character \\x09"}},
        {"%InstallDir%\\a<b", {"holds \"<\""}},
        {"%InstallDir%\\a>b", {"holds \">\""}},
        {"%InstallDir%\\a\"b", {"holds \"\"\""}},
        {"%InstallDir%\\a|b", {"holds \"|\""}},
        {"%InstallDir%\\a?b", {"holds \"?\""}},
        {"%InstallDir%\\a*b", {"holds \"*\""}},
        {"%InstallDir%\\nul", {"\"nul\" is a device name"}},
        {"%InstallDir%\\Con.txt", {"\"Con.txt\" is a device name"}},
        {"%InstallDir%\\AUX .txt", {"\"AUX .txt\" is a device name"}},
        {"%InstallDir%\\PRN\\a.txt", {"a folder name \"PRN\" is a device name"}},
        {"%InstallDir%\\COM1", {"is a device name"}},
        {"%InstallDir%\\com9.log", {"is a device name"}},
        {"%InstallDir%\\LPT1.tar.gz", {"is a device name"}},
        {"%InstallDir%\\lpt9", {"is a device name"}},
    };
    return cases;
}

// Many of these come close to a rule without breaking it: COM10 and LPT0 fall outside the device
// numbers 1 to 9, CONSOLE and "my con" merely contain a device name, dots at the start or in the
// middle are allowed, and a root name may reappear inside a file name.
const std::vector<std::string> kSoundPaths = {
    "%InstallDir%\\a.txt", "%WinDir%\\velmora.ini", "%Fonts%\\demo.fon", "%System32%\\drivers\\x.sys",
    "%InstallDir%\\Data\\Sub\\deep.bin", "%InstallDir%\\Справка.txt", "%InstallDir%\\%WinDir%.txt",
    "%InstallDir%\\.config", "%InstallDir%\\a..b", "%InstallDir%\\CONSOLE.txt", "%InstallDir%\\COM10",
    "%InstallDir%\\LPT0.txt", "%InstallDir%\\my con.txt", "%InstallDir%\\a b\\c d.txt",
};

}  // namespace

TEST(StoredPathRules, SoundPathsPassAndEveryFaultIsNamed) {
    for (const std::string& path : kSoundPaths) {
        EXPECT_EQ(dtpack::StoredPathProblems(path), std::vector<std::string>{}) << path;
        // The rules and the encoder are separate functions, so a path must get through both.
        EXPECT_NO_THROW(dtpack::EncodeStoredPath(path)) << path;
    }
    for (const BadPath& bad : BadPaths()) {
        const std::vector<std::string> problems = dtpack::StoredPathProblems(bad.Path);
        // The test stops here if the counts differ, because the loop below uses one index for both
        // lists and would otherwise run past the shorter one.
        ASSERT_EQ(problems.size(), bad.Faults.size()) << bad.Path << ": " << testing::PrintToString(problems);
        for (std::size_t i = 0; i < problems.size(); ++i) EXPECT_PRED2(Contains, problems[i], bad.Faults[i]) << bad.Path;
    }
}

TEST_F(Dtpack, CreateRefusesEveryBadStoredPath) {
    WriteAll(Path("in/a.txt"), "abc");
    for (const BadPath& bad : BadPaths()) {
        // The good entry in front shows that one bad path refuses the whole archive and is not
        // just left out.
        const Outcome run = Dt({"create", P("out.dt"), "%InstallDir%\\good.txt=" + P("in/a.txt"), bad.Path + "=" + P("in/a.txt")});
        EXPECT_EQ(run.Status, 1) << bad.Path;
        for (const std::string& fault : bad.Faults) EXPECT_PRED2(Contains, run.Err, fault) << bad.Path;
        EXPECT_PRED2(Contains, run.Err, "No archive was written.");
        EXPECT_FALSE(fs::exists(Path("out.dt"))) << bad.Path;
    }
}

// The installer reads such archives as they are; check names the entry, its path and each fault.
TEST_F(Dtpack, CheckReportsTheEntryThePathAndEachFault) {
    for (const BadPath& bad : BadPaths()) {
        // The faulty path is always the second entry, so the number 2 in the report must come from
        // its place in the table.
        WriteAll(Path("bad.dt"), SoundArchive({{"%InstallDir%\\good.txt", "abc"}, {bad.Path, "xyz"}}).Bytes());
        const Outcome check = Dt({"check", P("bad.dt")});
        EXPECT_EQ(check.Status, 1) << bad.Path;
        std::istringstream lines(check.Out);
        std::vector<std::string> reported;
        // The installer's verdict line is the business of the test below.
        for (std::string line; std::getline(lines, line);)
            if (!Contains(line, kVerdictMarker)) reported.push_back(line);
        // One line per fault, no more and no fewer: an extra line fails here as surely as a
        // missing one.
        ASSERT_EQ(reported.size(), bad.Faults.size()) << check.Out;
        // Check prints paths with control characters escaped, so the expected text must pass
        // through the same function, or the paths holding \x01, \x1B or a tab would not match.
        const std::string entry = ": entry 2 \"" + dtpack::Printable(bad.Path) + "\": ";
        for (std::size_t i = 0; i < reported.size(); ++i) {
            EXPECT_PRED2(Contains, reported[i], entry) << bad.Path;
            EXPECT_PRED2(Contains, reported[i], bad.Faults[i]) << bad.Path;
        }
    }
}

// Where the installer stops before it writes anything, `check` says so with the installer's own
// message: for names Windows can never create, for an empty folder part, for a damaged block
// (whichever comes first in table order), and for a table it refuses.
TEST_F(Dtpack, CheckTellsTheEntryTheInstallerStopsAtAndItsMessage) {
    const std::string file = P("bad.dt");
    const std::string good = "%InstallDir%\\good.txt";
    // Both entries are bad here: the first gets an unreadable block and the second has a folder
    // name that Windows cannot create. The verdict must name the first.
    TArchiveBytes cutBlock = SoundArchive({{good, "abc"}, {"%InstallDir%\\b|d\\x.txt", "xyz"}});
    // The offset is the last field of an entry. The entry for this path takes 4 + 21 + 1 + 4 = 30
    // bytes after the 4-byte count, so the field starts at 4 + 30 - 4 = 30. Offset 1000 lies far
    // past the end of this small archive.
    cutBlock.SetInt32At(4 + EntrySize(good) - 4, 1000);
    // The reverse order: the impossible folder comes first, and the archive is later shortened by
    // one byte, so that the block of the last entry is cut.
    TArchiveBytes cutLast = SoundArchive({{"%InstallDir%\\b|d\\x.txt", "xyz"}, {good, "abc"}});
    struct Case {
        std::string Name, Bytes, Verdict;
    };
    // The message depends on what fails: the folder part, even an empty one, gives the folder
    // message, a bad file name gives the write message, a damaged block gives the read message
    // with archive and path, and a table that cannot be read gives the format message with no
    // entry named.
    const Case cases[] = {
        {"folder", SoundArchive({{good, "abc"}, {"%InstallDir%\\a|b\\x.txt", "xyz"}}).Bytes(),
         "stops at entry 2 \"%InstallDir%\\a|b\\x.txt\", before it writes any file, with the message: "
         "Ошибка создания директории: \"%InstallDir%\\a|b\"."},
        {"device folder", SoundArchive({{good, "abc"}, {"%WinDir%\\NUL\\x.txt", "xyz"}}).Bytes(),
         "with the message: Ошибка создания директории: \"%WinDir%\\NUL\"."},
        {"file", SoundArchive({{good, "abc"}, {"%InstallDir%\\x?.txt", "xyz"}}).Bytes(),
         "stops at entry 2 \"%InstallDir%\\x?.txt\", before it writes any file, with the message: "
         "Ошибка записи файла: \"%InstallDir%\\x?.txt\"."},
        {"no folder", SoundArchive({{good, "abc"}, {"x.txt", "xyz"}}).Bytes(),
         "with the message: Ошибка создания директории: \"\"."},
        {"block before path", cutBlock.Bytes(),
         "stops at entry 1 \"%InstallDir%\\good.txt\", before it writes any file, with the message: "
         "Ошибка чтения архива: \"" + file + "\", \"%InstallDir%\\good.txt\"."},
        {"path before block", cutLast.CutTo(cutLast.Size() - 1).Bytes(),
         "stops at entry 1 \"%InstallDir%\\b|d\\x.txt\", before it writes any file, with the message: "
         "Ошибка создания директории: \"%InstallDir%\\b|d\"."},
        {"empty", "", "refuses the archive, before it writes any file, with the message: Ошибка в формате архива: \"" +
                          file + "\"."},
        {"cut table", SoundArchive({{good, "abc"}, {"%InstallDir%\\b.txt", "xyz"}}).CutTo(4 + EntrySize(good) + 2).Bytes(),
         "refuses the archive, before it writes any file, with the message: Ошибка в формате архива: \"" + file +
             "\"."},
    };
    for (const Case& c : cases) {
        WriteAll(file, c.Bytes);
        const Outcome check = Dt({"check", file});
        EXPECT_EQ(check.Status, 1) << c.Name;
        // Verdicts that start with "with" hold just the end of the line, so for them this tests
        // the opening words alone. The others must follow directly after "the installer ", and the
        // next check looks for the verdict text in either case.
        EXPECT_PRED2(Contains, check.Out, file + ": the installer " + (c.Verdict.starts_with("with") ? "" : c.Verdict))
            << c.Name;
        EXPECT_PRED2(Contains, check.Out, c.Verdict) << c.Name;
    }
    // Names that dtpack refuses but Windows can create are installed as they are: no verdict.
    for (const std::string path : {"rel\\x.txt", "%Fonts%\\Data.\\a.txt", "%InstallDir%\\\\a.txt"}) {
        WriteAll(file, SoundArchive({{path, "abc"}}).Bytes());
        const Outcome check = Dt({"check", file});
        // Check still fails, because its rules for stored paths are stricter than what the
        // installer can carry out.
        EXPECT_EQ(check.Status, 1) << path;
        EXPECT_FALSE(Contains(check.Out, kVerdictMarker)) << path << ": " << check.Out;
    }
}

TEST_F(Dtpack, ListAndCheckEscapeControlCharacters) {
    // A name that would clear the screen, one with a C1 control (byte 98 hex decodes to U+0098),
    // and a DEL: none of them reaches the terminal raw.
    const std::string clears = "%InstallDir%\\a\x1B[2Jb.txt";
    // The three entries share one block. Their paths of 23, 19 and 19 bytes make entries of 32, 28
    // and 28, so the block starts at 4 + 32 + 28 + 28 = 92. The length 3 is therefore listed for
    // each of them.
    WriteAll(Path("ctl.dt"), TArchiveBytes()
                                 .Int32(3)
                                 .Entry(clears, 92)
                                 .Raw(EntryBytes("%InstallDir%\\c\x98.txt", 92))
                                 .Entry("%InstallDir%\\d\x7F.txt", 92)
                                 .Block("abc")
                                 .Bytes());
    const Outcome list = Dt({"list", P("ctl.dt")});
    EXPECT_EQ(list.Out, "%InstallDir%\\a\\x1B[2Jb.txt\t92\t3\n%InstallDir%\\c\\u0098.txt\t92\t3\n"
                        "%InstallDir%\\d\\x7F.txt\t92\t3\n");
    const Outcome check = Dt({"check", P("ctl.dt")});
    EXPECT_PRED2(Contains, check.Out, "entry 1 \"%InstallDir%\\a\\x1B[2Jb.txt\": the file name");
    for (const Outcome& run : {list, check}) {
        // C2 98 hex is U+0098 in UTF-8, the form in which the decoded name would reach the
        // terminal if it were printed unescaped.
        for (const std::string raw : {"\x1B", "\xC2\x98", "\x7F"}) {
            EXPECT_FALSE(Contains(run.Out, raw));
            EXPECT_FALSE(Contains(run.Err, raw));
        }
    }
}

// One run names every stored path it refuses, each with the character or rule it breaks.
TEST_F(Dtpack, CreateNamesEveryRefusedPathInOneRun) {
    WriteAll(Path("in/a.txt"), "abc");
    const std::string a = "=" + P("in/a.txt");
    // Five entries are given and four are bad, with a sound one in front. The faults are of
    // different kinds, a wrong separator, letters outside Windows-1251 and a forbidden character,
    // so create must collect them across its checks and not stop at the first.
    const Outcome run = Dt({"create", P("out.dt"), "%InstallDir%\\good.txt" + a, "%InstallDir%/readme.txt" + a,
                            "%InstallDir%\\café.txt" + a, "%InstallDir%\\a|b" + a, "%Fonts%\\日本.ttf" + a});
    EXPECT_EQ(run.Status, 1);
    EXPECT_PRED2(Contains, run.Err, "4 stored paths are refused:");
    EXPECT_PRED2(Contains, run.Err, "\"%InstallDir%/readme.txt\" holds \"/\": use backslashes");
    // Without a backslash the path has no folder part either, but naming that too would hide the
    // real mistake, the forward slash.
    EXPECT_FALSE(Contains(run.Err, "has no folder part")) << run.Err;
    EXPECT_PRED2(Contains, run.Err, "stored path \"%InstallDir%\\café.txt\" holds \"é\" (U+00E9), which Windows-1251");
    EXPECT_PRED2(Contains, run.Err, "stored path \"%Fonts%\\日本.ttf\" holds \"日\" (U+65E5)");
    EXPECT_PRED2(Contains, run.Err, "the file name \"a|b\" holds \"|\"");
    EXPECT_PRED2(Contains, run.Err, "No archive was written.");
    EXPECT_FALSE(fs::exists(Path("out.dt")));
}

// list, check and verify take the folder of the update as they take Update.exe; their help says so.
TEST_F(Dtpack, ListCheckAndVerifyTakeTheFolder) {
    WriteAll(Path("out/UpdatesMap.dt"), SoundArchive({{"%InstallDir%\\a.txt", "map"}}).Bytes());
    WriteAll(Path("out/UpdatesWork.dt"), SoundArchive({{"%InstallDir%\\b.txt", "work"}}).Bytes());
    const Outcome listed = Dt({"list", P("out")});
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    // For a folder, list puts a heading with the archive's path and a colon before its entries.
    // The heading has no tab, so StoredPaths returns it whole, between the stored paths.
    EXPECT_EQ(StoredPaths(listed.Out), (std::vector<std::string>{P("out/UpdatesMap.dt") + ":", "%InstallDir%\\a.txt",
                                                                 P("out/UpdatesWork.dt") + ":", "%InstallDir%\\b.txt"}));
    const Outcome checked = Dt({"check", P("out")});
    EXPECT_EQ(checked.Status, 0) << checked.Out;
    EXPECT_PRED2(Contains, checked.Out, P("out/UpdatesMap.dt") + ": sound, 1 entries");
    EXPECT_PRED2(Contains, checked.Out, P("out/UpdatesWork.dt") + ": sound, 1 entries");
    // The folder has no seal yet and no key is given, so verify accepts it as unsealed.
    EXPECT_EQ(Dt({"verify", P("out")}).Status, 0);

    // A seal made before an archive changed: check says what the installer then says.
    ASSERT_EQ(Dt({"seal", P("out")}).Status, 0);
    // The new archive is sound in itself. What check finds below is therefore the mismatch with
    // the sums, not damage to the format.
    WriteAll(Path("out/UpdatesWork.dt"), SoundArchive({{"%InstallDir%\\b.txt", "work, made again"}}).Bytes());
    const Outcome stale = Dt({"check", P("out")});
    EXPECT_EQ(stale.Status, 1) << stale.Out;
    EXPECT_PRED2(Contains, stale.Out, "UpdatesWork.dt: its SHA-256 differs from SHA256SUMS");
    EXPECT_PRED2(Contains, stale.Out, "with the message: Архив повреждён: \"" + P("out/UpdatesWork.dt") + "\".");

    for (const char* command : {"list", "check", "verify"}) {
        const Outcome help = Dt({command, "--help"});
        EXPECT_PRED2(Contains, help.Out, "Update.exe") << command;
        EXPECT_PRED2(Contains, help.Out, "DIR") << command;
    }
}

// The version is the program's: the one setup.exe's version resource carries.
TEST_F(Dtpack, VersionIsTheProgramsVersion) {
    const Outcome run = Dt({"--version"});
    EXPECT_EQ(run.Status, 0);
    // The resource script is found relative to the folder that holds the file at README_PATH. A
    // script that cannot be opened reads as empty text, and the assertion on `at` then stops the
    // test before any position is used.
    const std::string rc = ReadAll(fs::path(README_PATH).parent_path() / "src/app/res/setup.rc");
    const std::size_t at = rc.find("VALUE \"FileVersion\", \"");
    ASSERT_NE(at, std::string::npos);
    // Skips the marker to the first character of the version; the text up to the next quote is
    // what dtpack must print after its name.
    const std::size_t begin = at + std::string("VALUE \"FileVersion\", \"").size();
    EXPECT_EQ(run.Out, "dtpack " + rc.substr(begin, rc.find('"', begin) - begin) + "\n");
}
