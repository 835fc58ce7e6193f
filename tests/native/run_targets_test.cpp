// The collision rules of a run's check before its first write, as a table: the same entries judged
// as the installer judges them (macros expanded for a machine, paths normalised as Windows does)
// and as dtpack judges them (the stored paths alone).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/archive_bytes.h"
#include "common/memory_source.h"
#include "dtpack/target_clash.h"
#include "engine/archive_verdict.h"
#include "global/long_path.h"
#include "global/path_text.h"

namespace {

// The machine the installer's side of the table stands on.
const std::string kInstall = "C:\\Korlund";
const std::string kSubfolders[] = {"\\VelmoraMap", "\\VelmoraWork"};

std::string ExpandOnMachine(const std::string& folder, std::size_t archive) {
    std::string result = ReplaceAll(folder, "%InstallDir%", kInstall + kSubfolders[archive]);
    result = ReplaceAll(result, "%WinDir%", "C:\\Windows");
    result = ReplaceAll(result, "%Fonts%", "C:\\Windows\\Fonts");
    return ReplaceAll(result, "%System32%", "C:\\Windows\\SysWOW64");
}

struct TStop {
    std::size_t Archive;
    std::size_t Entry;
    std::string Message;
    std::optional<TTargetCollision> Collision;
};

// Every archive of the run in order, as the run's check takes them, until one stops it.
std::optional<TStop> JudgeRun(const std::vector<TEntries>& archives, bool onMachine) {
    TRunTargets targets;
    for (std::size_t a = 0; a < archives.size(); ++a) {
        MemorySource source(SoundArchive(archives[a]).Bytes());
        TRunPlace place{targets, a, [&](const std::string& path) {
                            return onMachine ? ExtendedLengthPath(path, "C:\\current") : dtpack::ModelledPath(path, a);
                        }};
        const TArchiveVerdict verdict = JudgeArchiveEntries(
            ReadTableAndBlocks(source), "a.dt",
            [&](const std::string& folder) { return onMachine ? ExpandOnMachine(folder, a) : folder; }, place);
        if (!verdict.Message.empty()) return TStop{a, verdict.Entry.value(), verdict.Message, verdict.Collision};
    }
    return std::nullopt;
}

struct TCase {
    const char* Name;
    std::vector<TEntries> Archives;
    // Where the installer stops: archive, entry, message; the earlier entry in the way.
    std::optional<TStop> Installer;
    // Where dtpack says it stops, its macros left as stored; the same entries where it can tell.
    std::optional<TStop> Dtpack;
};

TTargetCollision Through(std::size_t archive, std::size_t entry) {
    return {TTargetClash::FolderThroughFile, {archive, entry}};
}
TTargetCollision Over(std::size_t archive, std::size_t entry) { return {TTargetClash::FileOverFolder, {archive, entry}}; }

const std::string kMap = kInstall + "\\VelmoraMap";

std::vector<TCase> Cases() {
    return {
        {"a folder through a file",
         {{{"%InstallDir%\\x", "1"}, {"%InstallDir%\\x\\y.txt", "2"}}},
         TStop{0, 1, "Ошибка создания директории: \"" + kMap + "\\x\".", Through(0, 0)},
         TStop{0, 1, "Ошибка создания директории: \"%InstallDir%\\x\".", Through(0, 0)}},
        {"a deep folder through a file",
         {{{"%InstallDir%\\a.txt", "0"}, {"%InstallDir%\\x", "1"}, {"%InstallDir%\\x\\a\\b\\y.txt", "2"}}},
         TStop{0, 2, "Ошибка создания директории: \"" + kMap + "\\x\\a\\b\".", Through(0, 1)},
         TStop{0, 2, "Ошибка создания директории: \"%InstallDir%\\x\\a\\b\".", Through(0, 1)}},
        {"a file over a folder",
         {{{"%InstallDir%\\x\\y.txt", "1"}, {"%InstallDir%\\x", "2"}}},
         TStop{0, 1, "Ошибка записи файла: \"" + kMap + "\\x\".", Over(0, 0)},
         TStop{0, 1, "Ошибка записи файла: \"%InstallDir%\\x\".", Over(0, 0)}},
        {"a file over a folder above a folder",
         {{{"%InstallDir%\\x\\y\\z.txt", "1"}, {"%InstallDir%\\x\\y", "2"}}},
         TStop{0, 1, "Ошибка записи файла: \"" + kMap + "\\x\\y\".", Over(0, 0)},
         TStop{0, 1, "Ошибка записи файла: \"%InstallDir%\\x\\y\".", Over(0, 0)}},
        {"a file and a folder that differ in case",
         {{{"%InstallDir%\\data", "1"}, {"%InstallDir%\\Data\\a.txt", "2"}}},
         TStop{0, 1, "Ошибка создания директории: \"" + kMap + "\\Data\".", Through(0, 0)},
         TStop{0, 1, "Ошибка создания директории: \"%InstallDir%\\Data\".", Through(0, 0)}},
        {"Cyrillic letters in another case",
         {{{"%InstallDir%\\Данные\\Ёлка\\a.txt", "1"}, {"%InstallDir%\\дАННЫЕ\\ёЛКА", "2"}}},
         TStop{0, 1, "Ошибка записи файла: \"" + kMap + "\\дАННЫЕ\\ёЛКА\".", Over(0, 0)},
         TStop{0, 1, "Ошибка записи файла: \"%InstallDir%\\дАННЫЕ\\ёЛКА\".", Over(0, 0)}},
        {"across the two archives in a shared folder",
         {{{"%WinDir%\\velmora.ini", "1"}}, {{"%InstallDir%\\w.txt", "2"}, {"%WinDir%\\VELMORA.INI\\x.txt", "3"}}},
         TStop{1, 1, "Ошибка создания директории: \"C:\\Windows\\VELMORA.INI\".", Through(0, 0)},
         TStop{1, 1, "Ошибка создания директории: \"%WinDir%\\VELMORA.INI\".", Through(0, 0)}},
        {"across the two archives, a file over a shared folder",
         {{{"%Fonts%\\Velmora\\a.fon", "1"}}, {{"%Fonts%\\velmora", "2"}}},
         TStop{1, 0, "Ошибка записи файла: \"C:\\Windows\\Fonts\\velmora\".", Over(0, 0)},
         TStop{1, 0, "Ошибка записи файла: \"%Fonts%\\velmora\".", Over(0, 0)}},
        // The same stored folder is another folder in each archive.
        {"%InstallDir% in each archive",
         {{{"%InstallDir%\\x", "1"}}, {{"%InstallDir%\\x\\y.txt", "2"}}},
         std::nullopt,
         std::nullopt},
        // The later replaces the earlier, as stored archives may rely on.
        {"the same target twice",
         {{{"%InstallDir%\\a.txt", "1"}, {"%InstallDir%\\A.TXT", "2"}, {"%InstallDir%\\a.txt", "3"}},
          {{"%WinDir%\\v.ini", "4"}}, },
         std::nullopt,
         std::nullopt},
        {"names that only begin alike", {{{"%InstallDir%\\x", "1"}, {"%InstallDir%\\xy\\a.txt", "2"}}}, std::nullopt,
         std::nullopt},
        // Windows drops the trailing dot of a name: "x." is "x".
        {"a name as Windows normalises it",
         {{{"%InstallDir%\\x.", "1"}, {"%InstallDir%\\x\\y.txt", "2"}}},
         TStop{0, 1, "Ошибка создания директории: \"" + kMap + "\\x\".", Through(0, 0)},
         TStop{0, 1, "Ошибка создания директории: \"%InstallDir%\\x\".", Through(0, 0)}},
        // Where the macros lead only the machine knows: dtpack cannot tell these.
        {"two macros that lead to one folder",
         {{{"%WinDir%\\Fonts\\a.fon", "1"}}, {{"%Fonts%\\A.FON\\x", "2"}}},
         TStop{1, 0, "Ошибка создания директории: \"C:\\Windows\\Fonts\\A.FON\".", Through(0, 0)},
         std::nullopt},
        {"a path that climbs out of its macro's folder",
         {{{"%InstallDir%\\a.txt", "1"}}, {{"%InstallDir%\\..\\VelmoraMap", "2"}}},
         TStop{1, 0, "Ошибка записи файла: \"" + kInstall + "\\VelmoraWork\\..\\VelmoraMap\".", Over(0, 0)},
         std::nullopt},
    };
}

void ExpectStop(const std::optional<TStop>& got, const std::optional<TStop>& want, const char* who) {
    ASSERT_EQ(got.has_value(), want.has_value()) << who << (got ? ": stops with " + got->Message : ": stops nowhere");
    if (!want) return;
    EXPECT_EQ(got->Archive, want->Archive) << who;
    EXPECT_EQ(got->Entry, want->Entry) << who;
    EXPECT_EQ(got->Message, want->Message) << who;
    ASSERT_EQ(got->Collision.has_value(), want->Collision.has_value()) << who;
    if (!want->Collision) return;
    EXPECT_EQ(got->Collision->Clash, want->Collision->Clash) << who;
    EXPECT_EQ(got->Collision->Earlier, want->Collision->Earlier) << who;
}

}  // namespace

TEST(RunTargets, CollisionRules) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        ExpectStop(JudgeRun(c.Archives, true), c.Installer, "installer");
        ExpectStop(JudgeRun(c.Archives, false), c.Dtpack, "dtpack");
    }
}

// An entry meets its problems in the order of its turn: its folder is made (a folder through an
// earlier file stops it there), then its block is read, then its file is written (a name Windows
// can never create, or an earlier entry's folder, stops it there). Installer and dtpack alike.
TEST(RunTargets, AnEntrysMessageIsTheOneItsTurnMeetsFirst) {
    struct TOrderCase {
        const char* Name;
        TEntries Entries;  // the last one's block lies past the archive's end where `Damaged`
        bool Damaged;
        std::string Message;  // dtpack's words: the macros as stored
    };
    const std::string readError = "Ошибка чтения архива: \"a.dt\", ";
    const TOrderCase cases[] = {
        {"a folder through a file, a damaged block",
         {{"%InstallDir%\\x", "1"}, {"%InstallDir%\\x\\y.txt", "2"}}, true,
         "Ошибка создания директории: \"%InstallDir%\\x\"."},
        {"a file over a folder, a damaged block",
         {{"%InstallDir%\\x\\y.txt", "1"}, {"%InstallDir%\\x", "2"}}, true,
         readError + "\"%InstallDir%\\x\"."},
        {"a name Windows cannot create, a damaged block", {{"%InstallDir%\\a.txt", "1"}, {"%InstallDir%\\con", "2"}},
         true, readError + "\"%InstallDir%\\con\"."},
        {"a file over a folder, a sound block",
         {{"%InstallDir%\\x\\y.txt", "1"}, {"%InstallDir%\\x", "2"}}, false,
         "Ошибка записи файла: \"%InstallDir%\\x\"."},
        {"a name Windows cannot create, a sound block", {{"%InstallDir%\\a.txt", "1"}, {"%InstallDir%\\con", "2"}},
         false, "Ошибка записи файла: \"%InstallDir%\\con\"."},
    };
    for (const TOrderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TArchiveBytes archive = SoundArchive(c.Entries);
        if (c.Damaged) {
            // The last entry's offset, the last field of the table, past the end.
            std::size_t table = 4;
            for (const auto& entry : c.Entries) table += EntrySize(entry.first);
            archive.SetInt32At(table - 4, 1 << 30);
        }
        MemorySource source(archive.Bytes());
        TRunTargets targets;
        TRunPlace place{targets, 0, [](const std::string& path) { return dtpack::ModelledPath(path, 0); }};
        const TArchiveVerdict verdict = JudgeArchiveEntries(ReadTableAndBlocks(source), "a.dt",
                                                            [](const std::string& folder) { return folder; }, place);
        EXPECT_EQ(verdict.Message, c.Message);
        EXPECT_EQ(verdict.Entry, std::optional<std::size_t>(1));
    }
}

TEST(RunTargets, DtpackPlacesWhatTheStoredPathTells) {
    EXPECT_EQ(dtpack::ModelledPath("%InstallDir%\\a\\..\\b.", 0), dtpack::ModelledPath("%InstallDir%\\b", 0));
    EXPECT_NE(dtpack::ModelledPath("%InstallDir%\\b", 0), dtpack::ModelledPath("%InstallDir%\\b", 1));
    EXPECT_EQ(dtpack::ModelledPath("%WinDir%\\b", 0), dtpack::ModelledPath("%WinDir%\\b", 1));
    EXPECT_NE(dtpack::ModelledPath("%WinDir%\\b", 0), dtpack::ModelledPath("%Fonts%\\b", 0));
    for (const char* unknown : {"rel\\a.txt", "C:\\a.txt", "%InstallDir%\\..\\a.txt", "%InstallDir%\\%WinDir%\\a.txt",
                                "%installdir%\\a.txt", "%InstallDir%x\\a.txt"})
        EXPECT_EQ(dtpack::ModelledPath(unknown, 0), "") << unknown;
}
