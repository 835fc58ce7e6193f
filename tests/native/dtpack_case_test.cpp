/*
 * Tests how dtpack compares names as Windows does, and how create protects the files it reads. The
 * folding test calls FoldCaseAsWindows directly; the others run commands through the fixture's Dt
 * and judge the exit status, the error text and what is left on disk. A pair that create refuses
 * is then put into an archive built in the test, so that check meets the same clash in a finished
 * file.
 */
#include "dtpack_fixture.h"

#include "common/archive_bytes.h"
#include "global/windows_names.h"

TEST(FoldCaseAsWindows, FoldsTheLettersAStoredPathCanHold) {
    const std::pair<std::string, std::string> same[] = {
        {"Readme.txt", "README.TXT"}, {"Файл.txt", "ФАЙЛ.TXT"}, {"ёлка", "ЁЛКА"}, {"ґанок", "ҐАНОК"},
        {"ђѓєѕіїјљњћќўџ", "ЂЃЄЅІЇЈЉЊЋЌЎЏ"}, {"абвгдежзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
    };
    for (const auto& [a, b] : same) EXPECT_EQ(FoldCaseAsWindows(a), FoldCaseAsWindows(b)) << a;
    // Folding maps letter to letter and goes no further: ё and й keep their marks, Latin a stays
    // apart from the Cyrillic а that looks the same, and ß is not spelled out as SS.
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

        // Create will not make such an archive, so it is assembled directly. The unrelated entry
        // in between puts the pair at 1 and 3, so check has to compare more than neighbours.
        WriteAll(Path("o.dt"), SoundArchive({{first, "a"}, {"%InstallDir%\\other.txt", "c"}, {second, "b"}}).Bytes());
        const Outcome check = Dt({"check", P("o.dt")});
        EXPECT_EQ(check.Status, 1);
        EXPECT_TRUE(Contains(check.Out, "entry 3 \"" + second + "\" and entry 1 \"" + first +
                                            "\" differ only in case: Windows writes both to one file"))
            << check.Out;
        // The next pass expects no o.dt after its refused create, so this one has to go.
        fs::remove(Path("o.dt"));
    }
    // A tree of two such names (a case-sensitive file system holds both) is refused too.
    WriteAll(Path("tree/Readme.txt"), "1");
    WriteAll(Path("tree/README.TXT"), "2");
    const Outcome tree = Dt({"create", P("o.dt"), "--tree", P("tree"), "--prefix", "%InstallDir%"});
    EXPECT_EQ(tree.Status, 1);
    EXPECT_TRUE(Contains(tree.Err, "differ only in case")) << tree.Err;
}

TEST_F(Dtpack, CreateNeverReplacesAnInputNorWritesIntoATree) {
    WriteAll(Path("a.txt"), "vendor's file");
    WriteAll(Path("tree/b.txt"), "tree file");
    // A hard link is the same file under a second name, so comparing the path text would miss it.
    fs::create_hard_link(Path("a.txt"), Path("hard-a.txt"));
    fs::create_directory_symlink(Path("tree"), Path("tree-link"));
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"the output is the input", {"create", P("a.txt"), "%InstallDir%\\a.txt=" + P("a.txt")}},
        {"the output is the input under another name", {"create", P("hard-a.txt"), "%InstallDir%\\a.txt=" + P("a.txt")}},
        {"the output inside the tree", {"create", P("tree/new.dt"), "--tree", P("tree"), "--prefix", "%InstallDir%"}},
        {"the output inside the tree through a link",
         {"create", P("tree-link/sub/../new.dt"), "--tree", P("tree"), "--prefix", "%InstallDir%"}},
        {"the output is a file of the tree", {"create", P("tree/b.txt"), "--tree", P("tree"), "--prefix", "%InstallDir%"}},
    };
    for (const auto& [why, args] : cases) {
        const Outcome run = Dt(args);
        EXPECT_EQ(run.Status, 1) << why;
        EXPECT_TRUE(Contains(run.Err, "is one of the files to pack") || Contains(run.Err, "lies inside the tree"))
            << why << "\n" << run.Err;
        EXPECT_EQ(ReadAll(Path("a.txt")), "vendor's file") << why;
        EXPECT_EQ(ReadAll(Path("tree/b.txt")), "tree file") << why;
        EXPECT_EQ(Listing(Path("tree")), (std::vector<std::string>{"b.txt"})) << why;
    }
    // The same tree packs once the output lies beside it, so the refusals above come from where
    // the output was.
    EXPECT_EQ(Dt({"create", P("out.dt"), "--tree", P("tree"), "--prefix", "%InstallDir%"}).Status, 0);
}
