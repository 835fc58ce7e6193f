// The proposal for the installation folder, from real files on drive C and uninstall entries in the
// 32-bit view of HKEY_LOCAL_MACHINE, each made by the test and removed afterwards. HKLM is this
// process's scratch key; the files lie where the program looks, so the tests run only on a machine
// that is thrown away (under Wine, or where the contributor allows it).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/discovery_win.h"
#include "fixtures.h"
#include "global/test_hooks_win.h"
#include "support/hook_reset.h"
#include "support/registry_override.h"
#include "support/throwaway_machine.h"

namespace {

// The five places where an installed copy is looked for, in the order they are tested.
const std::vector<std::string> kProbeFiles = {
    "C:\\Program Files (x86)\\Korlund\\VelmoraMap\\velmoramap.exe",
    "C:\\Program Files\\Velmora\\VelmoraMap\\velmoramap.exe",
    "C:\\Program Files (x86)\\Velmora\\VelmoraMap\\velmoramap.exe",
    "C:\\Velmora\\VelmoraMap\\velmoramap.exe",
    "C:\\Korlund\\VelmoraMap\\velmoramap.exe",
};

struct TEntry {
    std::string Name;
    std::optional<TRegValue> Location;  // "InstallLocation", absent when empty
    bool Denied = false;
};

struct TCase {
    const char* Title;
    std::vector<int> Probes;        // table rows (1..5) whose file is made
    std::vector<int> FolderProbes;  // rows where a folder carries the file's name instead
    std::vector<TEntry> Entries;    // made in this order
    std::string InstallPath;
    std::string Error;
};

void PrintTo(const TCase& c, std::ostream* out) { *out << c.Title; }

// Each test starts from a drive C and a registry without any trace of the program.
class DiscoveryTest : public testing::Test {
protected:
    void SetUp() override {
        SKIP_UNLESS_THROWAWAY_MACHINE();
        for (const auto& file : kProbeFiles) ASSERT_FALSE(PathExists(file)) << file;
        if (KeyExists(kUninstallPath)) {
            for (const auto& name : EnumerateSubkeys(kUninstallPath)) ASSERT_NE(name.rfind("VelmoraMap", 0), 0u) << name;
        }
    }

    RegistryOverride scratch_;
};

class DiscoveryCases : public DiscoveryTest, public testing::WithParamInterface<TCase> {};

TEST_P(DiscoveryCases, ProposesTheFolder) {
    const TCase& c = GetParam();
    TTempTree tree;
    for (int row : c.Probes) tree.AddFile(kProbeFiles[row - 1]);
    for (int row : c.FolderProbes) tree.AddFolder(kProbeFiles[row - 1]);
    TTempUninstallEntries entries;
    for (const auto& entry : c.Entries) {
        entries.AddEntry(entry.Name);
        if (entry.Location) entries.SetValue(entry.Name, "InstallLocation", *entry.Location);
    }
    // Denied last: a key with an empty access list takes no more values.
    for (const auto& entry : c.Entries) {
        if (entry.Denied) entries.DenyAccess(entry.Name);
    }

    const TDiscovery found = DiscoverInstallation();

    EXPECT_EQ(found.InstallPath, c.InstallPath);
    EXPECT_EQ(found.Error, c.Error);
}

const std::string kInvalidType = "Invalid data type for 'InstallLocation'";

INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryCases,
    testing::Values(
        // The default and the probes.
        TCase{"NothingInstalled", {}, {}, {}, "C:\\Program Files\\Korlund", ""},
        TCase{"Probe1", {1}, {}, {}, "C:\\Program Files (x86)\\Korlund", ""},
        TCase{"Probe2", {2}, {}, {}, "C:\\Program Files\\Velmora", ""},
        TCase{"Probe3", {3}, {}, {}, "C:\\Program Files (x86)\\Velmora", ""},
        TCase{"Probe4", {4}, {}, {}, "C:\\Velmora", ""},
        TCase{"Probe5", {5}, {}, {}, "C:\\Korlund", ""},
        TCase{"LastProbeFoundWins", {2, 5}, {}, {}, "C:\\Korlund", ""},
        TCase{"AllProbesLastWins", {1, 2, 3, 4, 5}, {}, {}, "C:\\Korlund", ""},
        TCase{"EarlierProbeStandsWhenLaterAbsent", {1, 3}, {}, {}, "C:\\Program Files (x86)\\Velmora", ""},
        TCase{"FolderNamedLikeTheFileDoesNotCount", {2}, {5}, {}, "C:\\Program Files\\Velmora", ""},
        TCase{"OnlyAFolderNamedLikeTheFile", {}, {1}, {}, "C:\\Program Files\\Korlund", ""},

        // The uninstall entry overrides the probes, after every "\VelmoraMap" is cut out.
        TCase{"EntryOverridesProbes",
              {5},
              {},
              {{"VelmoraMap", StringValue(L"C:\\Program Files\\Korlund\\VelmoraMap")}},
              "C:\\Program Files\\Korlund",
              ""},
        TCase{"TrailingBackslashKept", {}, {}, {{"VelmoraMap_is1", StringValue(L"D:\\Apps\\VelmoraMap\\")}}, "D:\\Apps\\", ""},
        TCase{"EveryOccurrenceRemoved",
              {},
              {},
              {{"VelmoraMap", StringValue(L"E:\\VelmoraMapData\\VelmoraMap")}},
              "E:Data",
              ""},
        TCase{"RemovalIsCaseSensitive", {}, {}, {{"VelmoraMap", StringValue(L"C:\\Korlund\\velmoramap")}}, "C:\\Korlund\\velmoramap", ""},
        TCase{"FolderThatDoesNotExistStillWins", {4}, {}, {{"VelmoraMap", StringValue(L"Q:\\Nowhere")}}, "Q:\\Nowhere", ""},
        TCase{"ExpandableNotExpanded",
              {},
              {},
              {{"VelmoraMap", StringValue(L"%ProgramFiles%\\Korlund\\VelmoraMap", REG_EXPAND_SZ)}},
              "%ProgramFiles%\\Korlund",
              ""},
        TCase{"CyrillicLocation",
              {},
              {},
              {{"VelmoraMap", StringValue(L"D:\\Программы\\Корлунд\\VelmoraMap")}},
              "D:\\Программы\\Корлунд",
              ""},
        TCase{"TextEndsAtNul",
              {},
              {},
              {{"VelmoraMap", RawStringValue(std::wstring(L"C:\\Apps\0C:\\Other\\VelmoraMap\0", 28))}},
              "C:\\Apps",
              ""},
        TCase{"MissingValueEmptiesTheProposal", {5}, {}, {{"VelmoraMap", std::nullopt}}, "", ""},
        TCase{"EmptyValueEmptiesTheProposal", {5}, {}, {{"VelmoraMap", StringValue(L"")}}, "", ""},
        TCase{"ValueWithoutDataEmptiesTheProposal", {5}, {}, {{"VelmoraMap", TRegValue{REG_BINARY, {}}}}, "", ""},

        // Which entry is taken. Wine (like Windows) enumerates subkeys sorted by name, whatever
        // the order they were made in; see EnumerationOrderIsByName.
        TCase{"FirstMatchWithoutValueEndsTheWalk",
              {4},
              {},
              {{"VelmoraMap_B", DwordValue(7)}, {"VelmoraMap_A", std::nullopt}},
              "",
              ""},
        TCase{"FirstMatchThatDoesNotOpenEndsTheWalk",
              {4},
              {},
              {{"VelmoraMap_B", StringValue(L"D:\\Second")}, {"VelmoraMap_A", StringValue(L"D:\\First"), true}},
              "C:\\Velmora",
              ""},
        TCase{"OtherCaseAndInnerPrefixNotSelected",
              {},
              {},
              {{"velmoramap", StringValue(L"D:\\Lower")}, {"MyVelmoraMap", StringValue(L"D:\\Inner")}},
              "C:\\Program Files\\Korlund",
              ""},
        TCase{"ShorterNameNotSelected", {}, {}, {{"VelmoraMa", StringValue(L"D:\\Short")}}, "C:\\Program Files\\Korlund", ""},
        TCase{"WalkPassesOverOtherNames",
              {},
              {},
              {{"MyVelmoraMap", StringValue(L"D:\\Inner")},
               {"velmoramap", StringValue(L"D:\\Lower")},
               {"VelmoraMap_is1", StringValue(L"D:\\Korlund\\VelmoraMap")},
               {"Zeta", StringValue(L"D:\\Zeta")}},
              "D:\\Korlund",
              ""},
        TCase{"NameWithBlankAfterPrefix", {}, {}, {{"VelmoraMap 2.0", StringValue(L"D:\\Two")}}, "D:\\Two", ""},

        // A value that is not a string: the message, and the probes' proposal stands.
        TCase{"NumberIsAnError", {4}, {}, {{"VelmoraMap", DwordValue(1)}}, "C:\\Velmora", kInvalidType},
        TCase{"NumberWithoutProbeIsAnError", {}, {}, {{"VelmoraMap", DwordValue(1)}}, "C:\\Program Files\\Korlund", kInvalidType},
        TCase{"ListOfStringsIsAnError",
              {2},
              {},
              {{"VelmoraMap", StringValue(std::wstring(L"D:\\A\0D:\\B\0", 10), REG_MULTI_SZ)}},
              "C:\\Program Files\\Velmora",
              kInvalidType},
        TCase{"BytesAreAnError", {}, {}, {{"VelmoraMap", TRegValue{REG_BINARY, {'D', 0, ':', 0}}}}, "C:\\Program Files\\Korlund", kInvalidType}),
    [](const testing::TestParamInfo<TCase>& info) { return std::string(info.param.Title); });

// The program found in the default folder and at the probes: every folder is named, and an
// unattended run takes the proposal only when there is one such folder or an uninstall entry
// named the proposal. A folder under drive C's root can be made by any user.
struct TGuessCase {
    const char* Title;
    bool Default;             // the program in the default folder
    std::vector<int> Probes;  // table rows (1..5) whose file is made
    bool Entry;               // an uninstall entry names a folder
    std::vector<std::string> Folders;
    std::optional<std::string> Guess;
};

void PrintTo(const TGuessCase& c, std::ostream* out) { *out << c.Title; }

class DiscoveryGuess : public DiscoveryTest, public testing::WithParamInterface<TGuessCase> {};

TEST_P(DiscoveryGuess, TakesOnlyAnUnambiguousFolder) {
    const TGuessCase& c = GetParam();
    const std::string defaultProgram = "C:\\Program Files\\Korlund\\VelmoraMap\\velmoramap.exe";
    ASSERT_FALSE(PathExists(defaultProgram));
    TTempTree tree;
    if (c.Default) tree.AddFile(defaultProgram);
    for (int row : c.Probes) tree.AddFile(kProbeFiles[row - 1]);
    TTempUninstallEntries entries;
    if (c.Entry) {
        entries.AddEntry("VelmoraMap");
        entries.SetValue("VelmoraMap", "InstallLocation", StringValue(L"C:\\Program Files\\Korlund\\VelmoraMap"));
    }

    const TDiscovery found = DiscoverInstallation();

    EXPECT_EQ(found.ProgramFolders, c.Folders);
    EXPECT_EQ(FolderToGuess(found), c.Guess);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryGuess,
    testing::Values(
        TGuessCase{"NothingFoundProposesTheDefault", false, {}, false, {}, "C:\\Program Files\\Korlund"},
        TGuessCase{"OnlyTheDefault", true, {}, false, {"C:\\Program Files\\Korlund"}, "C:\\Program Files\\Korlund"},
        TGuessCase{"OneProbe", false, {4}, false, {"C:\\Velmora"}, "C:\\Velmora"},
        // A copy planted under C:\Korlund beside the real installation wins nothing.
        TGuessCase{"DefaultAndAPlantedCopy", true, {5}, false,
                   {"C:\\Program Files\\Korlund", "C:\\Korlund"}, std::nullopt},
        TGuessCase{"TwoProbes", false, {2, 4}, false, {"C:\\Program Files\\Velmora", "C:\\Velmora"}, std::nullopt},
        TGuessCase{"AnEntryDecides", true, {5}, true,
                   {"C:\\Program Files\\Korlund", "C:\\Korlund"}, "C:\\Program Files\\Korlund"}),
    [](const testing::TestParamInfo<TGuessCase>& info) { return std::string(info.param.Title); });

// The walk above relies on this order; it is not the order the keys were made in.
TEST_F(DiscoveryTest, EnumerationOrderIsByName) {
    TTempUninstallEntries entries;
    for (const char* name : {"VelmoraMap_C", "VelmoraMap_A", "VelmoraMap_B"}) entries.AddEntry(name);
    std::vector<std::string> ours;
    for (const auto& name : EnumerateSubkeys(kUninstallPath)) {
        if (name.rfind("VelmoraMap", 0) == 0) ours.push_back(name);
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"VelmoraMap_A", "VelmoraMap_B", "VelmoraMap_C"}));
}

TEST_F(DiscoveryTest, ValueThatGrowsWhileReadIsAnError) {
    TTempTree tree;
    tree.AddFile(kProbeFiles[1]);
    TTempUninstallEntries entries;
    entries.AddEntry("VelmoraMap");
    entries.SetValue("VelmoraMap", "InstallLocation", StringValue(L"D:\\A"));
    const HookReset reset{test_hooks::BetweenSizeAndRead};
    test_hooks::BetweenSizeAndRead = [&] {
        entries.SetValue("VelmoraMap", "InstallLocation", StringValue(L"D:\\A much longer folder\\VelmoraMap"));
    };

    const TDiscovery found = DiscoverInstallation();

    EXPECT_EQ(found.Error, "Failed to get data for 'InstallLocation'");
    EXPECT_EQ(found.InstallPath, "C:\\Program Files\\Velmora");
}

TEST_F(DiscoveryTest, CreatesNoUninstallKey) {
    if (KeyExists(kUninstallPath)) GTEST_SKIP() << "this prefix already has the uninstall key";
    const TDiscovery found = DiscoverInstallation();
    EXPECT_EQ(found.InstallPath, "C:\\Program Files\\Korlund");
    EXPECT_FALSE(KeyExists(kUninstallPath));
}

TEST_F(DiscoveryTest, WritesNothingToTheEntries) {
    TTempTree tree;
    tree.AddFile(kProbeFiles[3]);
    TTempUninstallEntries entries;
    entries.AddEntry("VelmoraMap");
    entries.SetValue("VelmoraMap", "InstallLocation", StringValue(L"D:\\Korlund\\VelmoraMap\\"));
    entries.AddEntry("VelmoraMap_is1");
    entries.SetValue("VelmoraMap_is1", "InstallLocation", DwordValue(3));
    const std::wstring first = std::wstring(kUninstallPath) + L"\\VelmoraMap";
    const std::wstring second = std::wstring(kUninstallPath) + L"\\VelmoraMap_is1";
    const TKeyState uninstallBefore = KeyState(kUninstallPath);
    const TKeyState firstBefore = KeyState(first);
    const TKeyState secondBefore = KeyState(second);

    const TDiscovery found = DiscoverInstallation();

    EXPECT_EQ(found.InstallPath, "D:\\Korlund\\");
    EXPECT_TRUE(KeyState(kUninstallPath) == uninstallBefore);
    EXPECT_TRUE(KeyState(first) == firstBefore);
    EXPECT_TRUE(KeyState(second) == secondBefore);
    // Nothing is made where the probes look, nor where the proposal points.
    EXPECT_FALSE(PathExists("C:\\Korlund"));
    EXPECT_FALSE(PathExists("C:\\Program Files\\Velmora"));
    EXPECT_FALSE(PathExists("D:\\Korlund"));
}

}  // namespace
