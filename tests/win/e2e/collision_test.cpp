// An update whose entries cannot all be written (a file and a folder of one name, as Windows
// compares names, in one archive or across the two) through the real program: the box with the
// message the entry's turn would give, before anything is written, then "not completed", status 1.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "damage_fixture.h"
#include "global/wide_win.h"
#include "global/ui_texts.h"

namespace e2e {
namespace {

class CollisionStops;
struct TCollisionCase {
    const char* Name;
    TEntries Map, Work;
    std::function<std::string(const CollisionStops&)> Message;
};

class CollisionStops : public Damage, public ::testing::WithParamInterface<TCollisionCase> {
public:
    using Damage::MapFile;
    // A name in the Windows folder that no other test or run uses.
    static std::string SharedName() { return "velmora-e2e-" + std::to_string(GetCurrentProcessId()); }
    static std::string WindowsFolder() {
        std::wstring buffer(MAX_PATH, L'\0');
        buffer.resize(GetWindowsDirectoryW(buffer.data(), MAX_PATH));
        return Narrow(buffer);
    }
};

TEST_P(CollisionStops, BeforeTheFirstWrite) {
    WriteArchive("UpdatesMap.dt", SoundArchive(GetParam().Map));
    if (!GetParam().Work.empty()) WriteArchive("UpdatesWork.dt", SoundArchive(GetParam().Work));
    ExpectStoppedBeforeTheFirstWrite(GetParam().Message(*this));
    const std::string shared = WindowsFolder() + "\\" + SharedName();
    EXPECT_FALSE(FileExists(shared + ".ini") || FolderExists(shared + ".ini")) << shared;
}

const TEntries kFolderThroughAFile = {{"%InstallDir%\\map.txt", "new map"},
                                      {"%InstallDir%\\last.txt", "new last"},
                                      {"%InstallDir%\\LAST.TXT\\legend.txt", "new legend"}};
const TEntries kFileOverAFolder = {{"%InstallDir%\\map.txt", "new map"},
                                   {"%InstallDir%\\Data\\Справка\\legend.txt", "new legend"},
                                   {"%InstallDir%\\data\\сПРАВКА", "new help"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, CollisionStops,
    ::testing::Values(
        TCollisionCase{"AFolderThroughAFile", kFolderThroughAFile, {},
                       [](const CollisionStops& t) { return texts::FolderCreateError(t.MapFile("LAST.TXT")); }},
        TCollisionCase{"AFileOverAFolderInCyrillic", kFileOverAFolder, {},
                       [](const CollisionStops& t) { return texts::FileWriteError(t.MapFile("data\\сПРАВКА")); }},
        TCollisionCase{"AcrossTheArchivesInTheWindowsFolder",
                       {{"%InstallDir%\\map.txt", "new map"}, {"%WinDir%\\" + CollisionStops::SharedName() + ".ini", "1"}},
                       {{"%InstallDir%\\work.txt", "new work"},
                        {"%WinDir%\\" + CollisionStops::SharedName() + ".INI\\sub.ini", "2"}},
                       [](const CollisionStops&) {
                           return texts::FolderCreateError(CollisionStops::WindowsFolder() + "\\" +
                                                           CollisionStops::SharedName() + ".INI");
                       }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace e2e
