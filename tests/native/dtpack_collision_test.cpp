// dtpack refuses what cannot install whole (a file and a folder of one name, the same stored path
// twice), and its check says so, alone or for the two archives of a run judged together.
#include "dtpack_fixture.h"

#include "common/archive_bytes.h"

namespace {

struct TRefusal {
    const char* Why;
    std::vector<std::string> Paths;
    std::string Says;  // on the error output of create, naming both entries
};

const TRefusal kRefusals[] = {
    {"a folder through a file", {"%InstallDir%\\x", "%InstallDir%\\x\\y.txt"},
     "entry 2 \"%InstallDir%\\x\\y.txt\": its folder runs through the file of entry 1 \"%InstallDir%\\x\""},
    {"a file over a folder", {"%InstallDir%\\Data\\a.txt", "%InstallDir%\\b.txt", "%InstallDir%\\data"},
     "entry 3 \"%InstallDir%\\data\": its file stands where entry 1 \"%InstallDir%\\Data\\a.txt\" has a folder"},
    {"Cyrillic in another case", {"%Fonts%\\Шрифты", "%Fonts%\\шРИФТЫ\\a.fon"},
     "entry 2 \"%Fonts%\\шРИФТЫ\\a.fon\": its folder runs through the file of entry 1 \"%Fonts%\\Шрифты\""},
    {"the same stored path twice", {"%InstallDir%\\a.txt", "%InstallDir%\\b.txt", "%InstallDir%\\a.txt"},
     "stored path \"%InstallDir%\\a.txt\" is given twice (entries 1 and 3)"},
};

}  // namespace

TEST_F(Dtpack, CreateRefusesWhatCannotInstallWholeAndCheckSaysWhy) {
    WriteAll(Path("f"), "data");
    for (const TRefusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.Why);
        std::vector<std::string> args = {"create", P("o.dt")};
        TEntries entries;
        for (const std::string& path : refusal.Paths) {
            args.push_back(path + "=" + P("f"));
            entries.push_back({path, "data"});
        }
        const Outcome create = Dt(args);
        EXPECT_EQ(create.Status, 1);
        EXPECT_PRED2(Contains, create.Err, refusal.Says);
        EXPECT_PRED2(Contains, create.Err, "No archive was written.");
        EXPECT_FALSE(fs::exists(Path("o.dt")));

        // An archive written by other means: check names both entries and, for a file and a folder
        // of one name, where the installer stops and with which message.
        WriteAll(Path("o.dt"), SoundArchive(entries).Bytes());
        const Outcome check = Dt({"check", P("o.dt")});
        EXPECT_EQ(check.Status, 1);
        fs::remove(Path("o.dt"));
    }
}

TEST_F(Dtpack, CheckNamesBothEntriesAndTheInstallersVerdict) {
    const std::string file = P("o.dt");
    WriteAll(file, SoundArchive({{"%InstallDir%\\a.txt", "0"},
                                 {"%InstallDir%\\Data", "1"},
                                 {"%InstallDir%\\data\\x.txt", "2"},
                                 {"%InstallDir%\\a.txt", "3"},
                                 {"%InstallDir%\\Sub\\b.txt", "4"},
                                 {"%InstallDir%\\SUB", "5"}})
                       .Bytes());
    const Outcome check = Dt({"check", file});
    EXPECT_EQ(check.Status, 1);
    EXPECT_EQ(check.Out,
              file + ": entry 4 \"%InstallDir%\\a.txt\" and entry 1 \"%InstallDir%\\a.txt\" are the same stored path: "
                     "Windows writes both to one file, the later over the earlier\n" +
                  file + ": entry 3 \"%InstallDir%\\data\\x.txt\": its folder runs through the file of entry 2 "
                         "\"%InstallDir%\\Data\": Windows cannot hold a file and a folder of one name: the installer "
                         "stops before it writes any file\n" +
                  file + ": entry 6 \"%InstallDir%\\SUB\": its file stands where entry 5 \"%InstallDir%\\Sub\\b.txt\" has "
                         "a folder: Windows cannot hold a file and a folder of one name: the installer stops before it "
                         "writes any file\n" +
                  file + ": the installer stops at entry 3 \"%InstallDir%\\data\\x.txt\", before it writes any file, "
                         "with the message: Ошибка создания директории: \"%InstallDir%\\data\".\n");

    // A tree holding a file "data" and a folder "Data" (a case-sensitive file system holds both).
    WriteAll(Path("tree/data"), "file");
    WriteAll(Path("tree/Data/readme.txt"), "in the folder");
    const Outcome tree = Dt({"create", P("t.dt"), "--tree", P("tree"), "--prefix", "%InstallDir%"});
    EXPECT_EQ(tree.Status, 1);
    EXPECT_PRED2(Contains, tree.Err, "\"%InstallDir%\\data\": its file stands where entry 1 "
                                     "\"%InstallDir%\\Data\\readme.txt\" has a folder");
    EXPECT_FALSE(fs::exists(Path("t.dt")));
}

// Two archives are judged as the run takes them: the second meets what the first leaves in the
// shared folders; %InstallDir% is another folder in each.
TEST_F(Dtpack, CheckOfTwoArchivesJudgesThemTogether) {
    const std::string map = P("UpdatesMap.dt"), work = P("UpdatesWork.dt");
    WriteAll(map, SoundArchive({{"%InstallDir%\\x", "1"}, {"%WinDir%\\velmora.ini", "2"}}).Bytes());
    WriteAll(work, SoundArchive({{"%InstallDir%\\x\\y.txt", "3"}, {"%WinDir%\\Velmora.ini", "4"}}).Bytes());
    const Outcome sound = Dt({"check", map, work});
    EXPECT_EQ(sound.Status, 0) << sound.Out;
    EXPECT_EQ(sound.Out, map + ": sound, 2 entries, " + std::to_string(fs::file_size(map)) + " bytes\n" + work +
                             ": sound, 2 entries, " + std::to_string(fs::file_size(work)) + " bytes\n");
    // Each of them alone is sound too.
    EXPECT_EQ(Dt({"check", work}).Status, 0);

    WriteAll(work, SoundArchive({{"%InstallDir%\\w.txt", "3"}, {"%WinDir%\\VELMORA.INI\\sub.ini", "4"}}).Bytes());
    EXPECT_EQ(Dt({"check", work}).Status, 0);
    const Outcome together = Dt({"check", map, work});
    EXPECT_EQ(together.Status, 1);
    EXPECT_EQ(together.Out,
              map + ": sound, 2 entries, " + std::to_string(fs::file_size(map)) + " bytes\n" + work +
                  ": entry 2 \"%WinDir%\\VELMORA.INI\\sub.ini\": its folder runs through the file of entry 2 "
                  "\"%WinDir%\\velmora.ini\" of UpdatesMap.dt: Windows cannot hold a file and a folder of one name: "
                  "the installer stops before it writes any file\n" +
                  work + ": the installer stops at entry 2 \"%WinDir%\\VELMORA.INI\\sub.ini\", before it writes any "
                         "file, with the message: Ошибка создания директории: \"%WinDir%\\VELMORA.INI\".\n");

    // Where the first archive stops the run, the second is never judged by the installer.
    WriteAll(map, SoundArchive({{"%InstallDir%\\x", "1"}, {"%InstallDir%\\X\\y", "2"}}).Bytes());
    const Outcome first = Dt({"check", map, work});
    EXPECT_EQ(first.Status, 1);
    EXPECT_PRED2(Contains, first.Out, map + ": the installer stops at entry 2");
    EXPECT_PRED2(Contains, first.Out, work + ": not judged: the installer stops in " + map + " first");

    const Outcome three = Dt({"check", map, work, map});
    EXPECT_EQ(three.Status, 2);
    EXPECT_PRED2(Contains, three.Err, "unexpected argument");
}

// The help of check says what it can know without the machine.
TEST_F(Dtpack, CheckHelpSaysWhatOnlyTheMachineKnows) {
    const Outcome help = Dt({"check", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_PRED2(Contains, help.Out, "Usage: dtpack check A.dt [B.dt]");
    EXPECT_PRED2(Contains, help.Out, "only the machine knows");
}
