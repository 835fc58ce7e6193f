// A damaged update through the real program: the error box names the damage before anything is
// written, and the installation is left exactly as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "global/texts.h"
#include "setup_driver.h"
#include "support/held_file.h"
#include "support/window_driver.h"

namespace e2e {
namespace {

const TEntries kMap = {{"%InstallDir%\\map.txt", "new map"},
                       {"%InstallDir%\\Data\\legend.txt", "new legend"},
                       {"%InstallDir%\\last.txt", "new last"}};
const TEntries kWork = {{"%InstallDir%\\work.txt", "new work"}, {"%InstallDir%\\Sub\\tail.txt", "new tail"}};

class Damage : public SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        MarkInstalled(InstallFolder());
        WriteTestFile(MapFile("map.txt"), "old map");
    }
    std::string MapFile(const std::string& name) const { return InstallFolder() + "\\VelmoraMap\\" + name; }

    // Runs to the error box, checks its text and that nothing was written meanwhile, closes it and
    // expects the finish page to say the update is not complete.
    void ExpectStoppedBeforeTheFirstWrite(const std::string& message) {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(StartRun(InstallFolder()));
        const HWND error = WaitForDialog(kErrorTitle);
        ASSERT_NE(error, nullptr) << "no error box";
        EXPECT_EQ(DialogMessage(error), message);
        EXPECT_EQ(ShownPage(), Progress);
        ExpectNothingWritten();
        driver::PressKey(VK_RETURN);
        ASSERT_TRUE(driver::WaitForWindowGone(error, kWaitMs));

        ASSERT_TRUE(WaitForPage(Finish));
        EXPECT_TRUE(Shows(std::string(texts::kFinishedBad)));
        EXPECT_FALSE(Shows(std::string(texts::kFinishedOk)));
        ExpectNothingWritten();
        ASSERT_TRUE(WaitForFocusText("Закрыть"));
        driver::Click(VisibleControl("Закрыть"));
        EXPECT_TRUE(EndsWithStatus0());
    }
    void ExpectNothingWritten() {
        EXPECT_EQ(ReadFileText(MapFile("map.txt")), "old map");
        EXPECT_FALSE(FolderExists(MapFile("Data")));
        EXPECT_FALSE(FileExists(MapFile("last.txt")));
        EXPECT_FALSE(FolderExists(InstallFolder() + "\\VelmoraWork"));
    }
};

TEST_F(Damage, TruncatedSecondArchiveWritesNothingOfEither) {
    WriteArchive("UpdatesMap.dt", SoundArchive(kMap));
    TArchiveBytes work = SoundArchive(kWork);
    WriteArchive("UpdatesWork.dt", work.CutTo(work.Size() - 3));
    ExpectStoppedBeforeTheFirstWrite("Ошибка чтения архива: \"" + Folder() + "\\UpdatesWork.dt\", \"" + InstallFolder() +
                                     "\\VelmoraWork\\Sub\\tail.txt\".");
}

TEST_F(Damage, LateDamagedBlockOfTheFirstArchiveWritesNothing) {
    TArchiveBytes map = SoundArchive(kMap);
    map.SetInt32At(map.Size() - 4 - kMap.back().second.size(), -1);
    WriteArchive("UpdatesMap.dt", map);
    WriteArchive("UpdatesWork.dt", SoundArchive(kWork));
    ExpectStoppedBeforeTheFirstWrite("Ошибка чтения архива: \"" + Folder() + "\\UpdatesMap.dt\", \"" +
                                     MapFile("last.txt") + "\".");
}

// What the user meets when the download is not an update at all, or holds a name Windows can
// never create after sound entries: the box before anything is written, then "not completed".
class DamageStops;
struct TStopCase {
    const char* Name;
    std::function<void(DamageStops&)> Arrange;
    std::function<std::string(const DamageStops&)> Message;
};

class DamageStops : public Damage, public ::testing::WithParamInterface<TStopCase> {
public:
    using Damage::Folder;
    using Damage::MapFile;
    using Damage::WriteArchive;
    std::unique_ptr<driver::HeldFile> holder;
};

TEST_P(DamageStops, BeforeTheFirstWrite) {
    GetParam().Arrange(*this);
    ExpectStoppedBeforeTheFirstWrite(GetParam().Message(*this));
}

std::string Archive(const DamageStops& t, const char* name) { return t.Folder() + "\\" + name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageStops,
    ::testing::Values(
        TStopCase{"NoArchiveAtAll", [](DamageStops&) {},
                  [](const DamageStops& t) { return texts::ArchiveReadError(Archive(t, "UpdatesMap.dt")); }},
        TStopCase{"ZeroByteWorkBesideASoundMap",
                  [](DamageStops& t) {
                      t.WriteArchive("UpdatesMap.dt", SoundArchive(kMap));
                      t.WriteArchive("UpdatesWork.dt", TArchiveBytes{});
                  },
                  [](const DamageStops& t) { return texts::ArchiveFormatError(Archive(t, "UpdatesWork.dt")); }},
        TStopCase{"AFolderWindowsCannotCreateAfterSoundEntries",
                  [](DamageStops& t) {
                      TEntries map = kMap;
                      map.back().first = "%InstallDir%\\a|b\\last.txt";
                      t.WriteArchive("UpdatesMap.dt", SoundArchive(map));
                  },
                  [](const DamageStops& t) { return texts::FolderCreateError(t.MapFile("a|b")); }},
        TStopCase{"AnArchiveHeldOpenForWriting",
                  [](DamageStops& t) {
                      t.WriteArchive("UpdatesMap.dt", SoundArchive(kMap));
                      t.holder = std::make_unique<driver::HeldFile>(Archive(t, "UpdatesMap.dt"),
                                                                     driver::HeldFile::TSharing::ReadWrite);
                      ASSERT_TRUE(t.holder->Holding());
                  },
                  [](const DamageStops& t) { return texts::ArchiveReadError(Archive(t, "UpdatesMap.dt")); }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
