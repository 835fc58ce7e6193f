#include "dtpack_fixture.h"

#include "common/archive_bytes.h"
#include "global/windows_names.h"

TEST(FoldCaseAsWindows, FoldsTheLettersAStoredPathCanHold) {
    const std::pair<std::string, std::string> same[] = {
        {"Readme.txt", "README.TXT"}, {"Файл.txt", "ФАЙЛ.TXT"}, {"ёлка", "ЁЛКА"}, {"ґанок", "ҐАНОК"},
        {"ђѓєѕіїјљњћќўџ", "ЂЃЄЅІЇЈЉЊЋЌЎЏ"}, {"абвгдежзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
    };
    for (const auto& [a, b] : same) EXPECT_EQ(FoldCaseAsWindows(a), FoldCaseAsWindows(b)) << a;
    const std::pair<std::string, std::string> different[] = {{"е", "ё"}, {"и", "й"}, {"a", "а"}, {"1", "!"}, {"ß", "SS"}};
    for (const auto& [a, b] : different) EXPECT_NE(FoldCaseAsWindows(a), FoldCaseAsWindows(b)) << a;
}

TEST_F(Dtpack, CreateRefusesPathsThatDifferOnlyInCaseAndCheckReportsThem) {
    WriteAll(Path("a"), "a");
    WriteAll(Path("b"), "b");
    const std::pair<std::string, std::string> cases[] = {
        {"%InstallDir%\\Readme.txt", "%InstallDir%\\README.TXT"},
        {"%InstallDir%\\Данные\\файл.txt", "%InstallDir%\\ДАННЫЕ\\Файл.txt"},
    };
    for (const auto& [first, second] : cases) {
        const Outcome run = Dt({"create", P("o.dt"), first + "=" + P("a"), second + "=" + P("b")});
        EXPECT_EQ(run.Status, 1) << first;
        EXPECT_TRUE(Contains(run.Err, "\"" + first + "\" and \"" + second + "\" differ only in case")) << run.Err;
        EXPECT_FALSE(fs::exists(Path("o.dt")));

        WriteAll(Path("o.dt"), SoundArchive({{first, "a"}, {"%InstallDir%\\other.txt", "c"}, {second, "b"}}).Bytes());
        const Outcome check = Dt({"check", P("o.dt")});
        EXPECT_EQ(check.Status, 1);
        EXPECT_TRUE(Contains(check.Out, "entry 3 \"" + second + "\" and entry 1 \"" + first +
                                            "\" differ only in case: Windows writes both to one file"))
            << check.Out;
        fs::remove(Path("o.dt"));
    }
    // A tree of two such names (a case-sensitive file system holds both) is refused too.
    WriteAll(Path("tree/Readme.txt"), "1");
    WriteAll(Path("tree/README.TXT"), "2");
    const Outcome tree = Dt({"create", P("o.dt"), "--tree", P("tree"), "--prefix", "%InstallDir%"});
    EXPECT_EQ(tree.Status, 1);
    EXPECT_TRUE(Contains(tree.Err, "differ only in case")) << tree.Err;
}
