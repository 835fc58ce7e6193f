// The records of runs in flight steer what an elevated run deletes: only a record in the
// administrators' own place is read, a folder it names is recognised by its identity before
// anything in it goes, and everything is deleted through handles, so that nothing planted, swapped
// or moved by a user without rights makes the run delete what is not its own.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "common/archive_bytes.h"
#include "engine/handle_files_win.h"
#include "engine/own_access_list_win.h"
#include "engine/staging_record.h"
#include "engine/temp_names.h"
#include "engine/test_hooks_win.h"
#include "global/folders_win.h"
#include "global/wide_win.h"
#include "support/extract_once.h"
#include "support/extraction_test.h"
#include "support/file_checks.h"
#include "support/private_records.h"
#include "support/recorded_log.h"
#include "support/test_files.h"
#include "support/unix_shell.h"

namespace {

// A process number no process has: the owner of a record of a killed run.
constexpr TRecordOwner kGoneOwner{0xFFFFFFF0u, 1};

std::string DescriptorText(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION what) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, type, what, nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) return {};
    LPWSTR text = nullptr;
    std::string result;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, what, &text, nullptr)) {
        result = Narrow(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

class StagingRecordsTest : public ExtractionTest {
protected:
    void SetUp() override {
        ExtractionTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(Widen(run.InstallDir).c_str(), nullptr));
    }
    // A record as a killed run leaves it, in the test's own place.
    // Without an owner: as a run leaves it between making its record and noting itself in it.
    void PlantRecord(const std::vector<TStagingLine>& lines, const std::optional<TRecordOwner>& owner = kGoneOwner,
                     const std::string& place = {}) {
        RegKey record;
        const std::string in = place.empty() ? records.Key() : place;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen(in + "\\00000000deadbeef").c_str(), 0, nullptr,
                                  0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, record.Receive(), nullptr),
                  ERROR_SUCCESS);
        const auto put = [&](const std::wstring& name, const std::string& bytes) {
            ASSERT_EQ(RegSetValueExW(record.Get(), name.c_str(), 0, REG_BINARY,
                                     reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
                      ERROR_SUCCESS);
        };
        if (owner) put(L"Process", EncodeRecordOwner(*owner));
        for (std::size_t i = 0; i < lines.size(); ++i) put(std::to_wstring(i), EncodeStagingLine(lines[i]));
    }
    // A staging folder of a killed run with one temporary file in it; its line in a record.
    TStagingLine LeftStagingFolder(const std::string& in) {
        TStagingLine line;
        line.Path = in + "\\" + StagingFolderName(0x5eed5eed);
        EXPECT_TRUE(ForceDirectoriesQuiet(line.Path)) << line.Path;
        WriteTestFile(line.Path + "\\" + TempNameFor("a.txt", 1), "left");
        const UniqueHandle handle(CreateFileW(Widen(line.Path).c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (const std::optional<TFolderIdentity> identity = IdentityOf(handle.Get())) line.Identity = *identity;
        EXPECT_TRUE(line.Identity.Known());
        return line;
    }
    // A look-alike of a staging folder, with files under our temporary names: what a user could
    // want an administrator to delete.
    std::string Victim(const std::string& in) {
        const std::string victim = in + "\\" + StagingFolderName(0x5eed5eed);
        EXPECT_TRUE(ForceDirectoriesQuiet(victim));
        for (int i = 0; i < 3; ++i) WriteTestFile(victim + "\\" + TempNameFor("a.txt", i), "victim " + std::to_string(i));
        return victim;
    }
    void ExpectVictimWhole(const std::string& victim) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ReadBytes(victim + "\\" + TempNameFor("a.txt", i)), "victim " + std::to_string(i)) << i;
    }
    // Removes what the test made below its folder, so that the fixture sees only what the run left.
    static void RemoveTree(const std::string& path) {
        if (const UniqueHandle folder = OpenFolderToList(path)) {
            ForEachIn(folder.Get(), [&](const std::wstring& name, DWORD attributes) {
                const std::string below = path + "\\" + Narrow(name);
                if (attributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(below);
                else DeleteFileW(Widen(below).c_str());
            });
        }
        RemoveDirectoryW(Widen(path).c_str());
    }

    TPrivateRecords records{folder.Path()};
    const HookReset<void(const std::string&)> cleanupReset{test_hooks::BetweenCleanupSteps};
};

// A user could make the records' place first: a run of old kept its records in the program data
// folder, where anyone may create files and folders. A record planted there names nothing the run
// deletes.
TEST_F(StagingRecordsTest, ARecordPlantedInTheProgramDataFolderIsNeverRead) {
    wchar_t data[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, data), S_OK);
    const std::string planted = Narrow(data) + "\\Korlund\\Setup\\Staging";
    ASSERT_TRUE(ForceDirectoriesQuiet(planted));
    const std::string victim = Victim(folder / "victim");
    WriteTestFile(planted + "\\~0badf00d.stage.run", victim + "\n");

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "new"}})), "");

    EXPECT_EQ(ReadBytes(Target("a.txt")), "new");
    ExpectVictimWhole(victim);
    DeleteFileW(Widen(planted + "\\~0badf00d.stage.run").c_str());
    RemoveTree(folder / "victim");
}

// A place that someone other than the administrators made, or may change, is never read: the
// folder its record names keeps its files, the run stages beside its targets instead, and the log
// says so.
TEST_F(StagingRecordsTest, APlaceOthersMayWriteIsNeverReadAndTheRunStagesBesideItsTargets) {
    const TStagingLine left = LeftStagingFolder(folder / "elsewhere");
    PlantRecord({left});
    {
        RegKey place;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(records.Key()).c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                                place.Receive()),
                  ERROR_SUCCESS);
        PSECURITY_DESCRIPTOR loose = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BUD:P(A;CI;KA;;;WD)", SDDL_REVISION_1,
                                                                         &loose, nullptr));
        EXPECT_EQ(RegSetKeySecurity(place.Get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, loose),
                  ERROR_SUCCESS);
        LocalFree(loose);
        ASSERT_EQ(DescriptorText(place.Get(), SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION), "O:BU");
    }
    TRecordedLog log;
    run.Log = &log;
    std::vector<std::string> stagingDuringTheRun;
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index == 1) stagingDuringTheRun = StagingFoldersBelow(run.InstallDir);
    };

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "new a"}, {"%InstallDir%\\b.txt", "new b"}})), "");

    EXPECT_EQ(ReadBytes(Target("a.txt")), "new a");
    EXPECT_EQ(ReadBytes(Target("b.txt")), "new b");
    EXPECT_EQ(ReadBytes(left.Path + "\\" + TempNameFor("a.txt", 1)), "left");
    EXPECT_EQ(stagingDuringTheRun, std::vector<std::string>{});
    EXPECT_EQ(log.RefusedPlaces, std::vector<std::string>{"HKLM\\" + records.Key()});
    RemoveTree(folder / "elsewhere");
    records.Clear();
}

// The cleanup opens the folder a record names, recognises it, and deletes what is in it through
// that handle: a folder on its path swapped for a link to another place meanwhile changes nothing
// of that place.
TEST_F(StagingRecordsTest, AFolderSwappedForALinkDuringTheCleanupCostsTheLinkedPlaceNothing) {
    SKIP_WITHOUT_UNIX_SIDE();
    const std::string parent = folder / "inst";
    ASSERT_TRUE(CreateDirectoryW(Widen(parent).c_str(), nullptr));
    const TStagingLine left = LeftStagingFolder(parent + "\\VelmoraMap");
    const std::string victim = Victim(folder / "victim");
    PlantRecord({left});
    const std::string victimUnix = UnixFileName(folder / "victim");
    ASSERT_FALSE(victimUnix.empty());
    bool swapped = false;
    test_hooks::BetweenCleanupSteps = [&](const std::string& path) {
        if (path != left.Path) return;
        const TUnixShellRun swap = RunUnixShell("mv VelmoraMap moved && ln -s '" + victimUnix + "' VelmoraMap", parent);
        swapped = swap.Status == 0;
        EXPECT_TRUE(swapped) << swap.Output;
    };

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "new"}})), "");

    EXPECT_TRUE(swapped);
    ExpectVictimWhole(victim);
    EXPECT_EQ(ReadBytes(Target("a.txt")), "new");
    // The link first: what lies behind it is the victim's.
    EXPECT_EQ(RunUnixShell("rm -f VelmoraMap", parent).Status, 0);
    RemoveTree(parent);
    RemoveTree(folder / "victim");
    // Under Wine a file deleted through its handle goes by the name it was opened under, which now
    // leads elsewhere: the moved folder kept its file, and the record that names it stays.
    records.Clear();
}

// A genuine record of a killed run is honoured: its folder and our temporary files in it go, the
// other files in it stay (and with them the folder), and so does the record of a run in flight.
TEST_F(StagingRecordsTest, AKilledRunsRecordIsHonouredAndOnlyOurFilesGo) {
    const TStagingLine left = LeftStagingFolder(folder / "killed");
    const TStagingLine keeps = LeftStagingFolder(folder / "keeps");
    WriteTestFile(keeps.Path + "\\not ours.txt", "a user's");
    // A line that names a network host is read as nothing: the run never goes there.
    TStagingLine unc;
    unc.Path = "\\\\127.0.0.1\\share\\" + StagingFolderName(1);
    PlantRecord({left, unc, keeps});

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "new"}})), "");

    EXPECT_FALSE(FolderExists(left.Path));
    EXPECT_FALSE(FileExists(keeps.Path + "\\" + TempNameFor("a.txt", 1)));
    EXPECT_EQ(ReadBytes(keeps.Path + "\\not ours.txt"), "a user's");
    // The record stays while a folder it names does: the next run tries again.
    EXPECT_EQ(StagingRecordsNaming(folder.Path()).size(), 1u);
    RemoveTree(folder / "keeps");
    RemoveTree(folder / "killed");
    EXPECT_EQ(ExtractOnce(archive, run.InstallDir), "");
    EXPECT_EQ(StagingRecordsNaming(folder.Path()), std::vector<std::string>{});
}

// A record with no owner yet is one a run has just made, not a killed run's: what it names stays.
TEST_F(StagingRecordsTest, ARecordWithoutItsOwnerYetIsLeftAlone) {
    const TStagingLine left = LeftStagingFolder(folder / "just made");
    PlantRecord({left}, std::nullopt);

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "new"}})), "");

    EXPECT_EQ(ReadBytes(Target("a.txt")), "new");
    EXPECT_EQ(ReadBytes(left.Path + "\\" + TempNameFor("a.txt", 1)), "left");
    EXPECT_EQ(StagingRecordsNaming(folder.Path()).size(), 1u);
    RemoveTree(folder / "just made");
    records.Clear();
}

// The records' place is reached without following a registry link: behind a link could be any
// key, judged by its own descriptor and read as records. A link is a place not trusted: what it
// leads to is never read, and the run stages beside its targets.
TEST_F(StagingRecordsTest, APlaceThatIsARegistryLinkIsNeverRead) {
    const std::string above = records.Key().substr(0, records.Key().rfind('\\'));
    const std::string victimKey = above + "\\Victim";
    const TStagingLine left = LeftStagingFolder(folder / "victim");
    PlantRecord({left}, kGoneOwner, victimKey);
    RegKey link;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen(records.Key()).c_str(), 0, nullptr,
                              REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr,
                              link.Receive(), nullptr),
              ERROR_SUCCESS);
    const std::wstring target = L"\\Registry\\Machine\\" + Widen(victimKey);
    ASSERT_EQ(RegSetValueExW(link.Get(), L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                             static_cast<DWORD>(target.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    {
        // The link leads where it says.
        RegKey through;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(records.Key() + "\\00000000deadbeef").c_str(), 0,
                                KEY_READ | KEY_WOW64_64KEY, through.Receive()),
                  ERROR_SUCCESS);
    }
    TRecordedLog log;
    run.Log = &log;

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "new"}})), "");

    EXPECT_EQ(ReadBytes(Target("a.txt")), "new");
    EXPECT_EQ(ReadBytes(left.Path + "\\" + TempNameFor("a.txt", 1)), "left");
    EXPECT_EQ(log.RefusedPlaces, std::vector<std::string>{"HKLM\\" + records.Key()});
    RegKey record;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(victimKey + "\\00000000deadbeef").c_str(), 0,
                            KEY_READ | KEY_WOW64_64KEY, record.Receive()),
              ERROR_SUCCESS);
    // The link itself goes first, through a handle to it: removing the tree through it would go
    // where it leads.
    EXPECT_EQ(RegDeleteKeyExW(link.Get(), L"", KEY_WOW64_64KEY, 0), ERROR_SUCCESS);
    RemoveTree(folder / "victim");
}

// The run removes the keys it made for its records, and only those: an empty key of the vendor's
// that was there before the run stays.
TEST_F(StagingRecordsTest, AnEmptyKeyThatWasThereBeforeTheRunStays) {
    const std::string above = records.Key().substr(0, records.Key().rfind('\\'));
    RegKey vendor;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Widen(above).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              nullptr, vendor.Receive(), nullptr),
              ERROR_SUCCESS);
    vendor = RegKey();
    bool placeMade = false;
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index != 1) return;
        RegKey place;
        placeMade = RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(records.Key()).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                                  place.Receive()) == ERROR_SUCCESS;
    };

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "new a"}, {"%InstallDir%\\b.txt", "new b"}})), "");

    EXPECT_EQ(ReadBytes(Target("b.txt")), "new b");
    EXPECT_TRUE(placeMade);
    RegKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(records.Key()).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                            key.Receive()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(above).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.Receive()),
              ERROR_SUCCESS);
}

// What a killed run left goes before the first write.
TEST_F(StagingRecordsTest, AKilledRunsLeftoversGoBeforeTheFirstWrite) {
    const TStagingLine left = LeftStagingFolder(folder / "killed");
    PlantRecord({left});
    bool goneBeforeTheFirstWrite = false;
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index == 0) goneBeforeTheFirstWrite = !FolderExists(left.Path) && !FileExists(Target("a.txt"));
    };

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "new"}})), "");

    EXPECT_TRUE(goneBeforeTheFirstWrite);
    EXPECT_EQ(ReadBytes(Target("a.txt")), "new");
    RemoveTree(folder / "killed");
}

// While the run lives its staging folder cannot be moved (to a folder of a user's, where a swap
// could redirect its removal), the records' place is the administrators' alone, as the run made
// it; afterwards neither is left.
TEST_F(StagingRecordsTest, WhileTheRunLivesItsStagingFolderStaysWhereItIsAndItsPlaceIsTheAdministrators) {
    const std::string elsewhere = folder / "elsewhere";
    ASSERT_TRUE(CreateDirectoryW(Widen(elsewhere).c_str(), nullptr));
    std::vector<std::string> staging;
    BOOL moved = TRUE;
    DWORD moveError = 0;
    std::string placeDescriptor;
    test_hooks::BeforeEntry = [&](std::size_t index, const std::function<void()>&) {
        if (index != 1) return;
        staging = StagingFoldersBelow(run.InstallDir);
        if (staging.size() != 1) return;
        moved = MoveFileW(Widen(staging[0]).c_str(), Widen(elsewhere + "\\moved").c_str());
        moveError = GetLastError();
        RegKey place;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(records.Key()).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                          place.Receive()) == ERROR_SUCCESS)
            placeDescriptor = DescriptorText(place.Get(), SE_REGISTRY_KEY,
                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
    };

    EXPECT_EQ(Extract(SoundArchive({{"%InstallDir%\\a.txt", "new a"}, {"%InstallDir%\\b.txt", "new b"}})), "");

    ASSERT_EQ(staging.size(), 1u);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(moveError == ERROR_SHARING_VIOLATION || moveError == ERROR_ACCESS_DENIED) << moveError;
    EXPECT_FALSE(FolderExists(elsewhere + "\\moved"));
    EXPECT_EQ(placeDescriptor, "O:BAD:P(A;CI;KA;;;SY)(A;CI;KA;;;BA)");
    EXPECT_EQ(ReadBytes(Target("b.txt")), "new b");
    RegKey place;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(records.Key()).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                            place.Receive()),
              ERROR_FILE_NOT_FOUND);
}

// The copy of a target's old bytes is made with the target's own access list, protected from what
// its folder would pass on.
TEST_F(StagingRecordsTest, TheCopyOfOldBytesTakesTheTargetsOwnAccessList) {
    WriteTestFile(Target("held.txt"), "old");
    const UniqueHandle target(CreateFileW(Widen(Target("held.txt")).c_str(), READ_CONTROL, 7, nullptr, OPEN_EXISTING,
                                          0, nullptr));
    ASSERT_TRUE(target);
    TOwnAccessList own(target.Get());
    ASSERT_NE(own.Attributes(), nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(own.Attributes()->lpSecurityDescriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(own.Attributes()->lpSecurityDescriptor,
                                                                     SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                                     nullptr));
    std::string copy = Narrow(text);
    LocalFree(text);
    std::string original = DescriptorText(target.Get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION);
    ASSERT_FALSE(original.empty());
    // The same entries; the copy's list is marked protected ("D:P(...)").
    ASSERT_TRUE(copy.starts_with("D:P"));
    EXPECT_EQ("D:" + copy.substr(3), original.starts_with("D:P") ? "D:" + original.substr(3) : original);
}

}  // namespace
