// A damaged update through the real program: the error box names the damage before anything is
// written, and the installation is left exactly as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "global/ui_texts.h"
#include "damage_fixture.h"
#include "support/held_file.h"
#include "support/window_driver.h"

namespace e2e {
namespace {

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

// (setup.exe with no update at all: e2e/bundle_test.cpp.)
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
