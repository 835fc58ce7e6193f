/*
 * Checks where a shell folder's path comes from and how path macros are expanded with it.
 * GetShellFolder asks the user's value, then the machine's "Common" value, then a built-in table.
 * ExpandPathMacros puts folders into a path, taking the fonts folder from a TFontsFolder that
 * outlives the single call and keeps the folder while the registry is unchanged. Both fixtures
 * redirect the registry before a value is written. Some tests change values between expansions or
 * count reads, to show that the kept folder is neither stale nor read needlessly.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "global/folders_win.h"
#include "global/shell_folders_win.h"
#include "global/test_hooks_win.h"
#include "message_of.h"
#include "support/hook_reset.h"
#include "support/registry_override.h"
#include "support/registry_value_guard.h"

namespace {

const std::string kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The user's and the machine's value of one shell folder, both absent unless a test sets them, in
// the scratch keys of the test's RegistryOverride (the machine's Shell Folders are never written).
struct ShellFolderValues {
    // Starts from both values absent, so a test sets only what it needs. The machine's value has a
    // prefix: for "Fonts" it is "Common Fonts".
    explicit ShellFolderValues(const std::string& name)
        : user(HKEY_CURRENT_USER, kShellFolders, name), machine(HKEY_LOCAL_MACHINE, kShellFolders, "Common " + name) {
        user.Delete();
        machine.Delete();
    }
    RegistryValueGuard user;
    RegistryValueGuard machine;
};

// ---- GetShellFolder

class ShellFolder : public testing::Test {
protected:
    // Lives in the fixture, so the redirection is in force before a test creates its values and
    // until they are gone.
    RegistryOverride scratch;
};

TEST_F(ShellFolder, UserValueWinsAndTheMachineIsNotRead) {
    ShellFolderValues fonts("Fonts");
    fonts.user.SetText("U:\\User Fonts");
    fonts.machine.SetDword(1);  // reading it would raise
    EXPECT_EQ(GetShellFolder("Fonts"), "U:\\User Fonts");
}

TEST_F(ShellFolder, MachineValueWhenTheUsersIsEmptyOrAbsent) {
    ShellFolderValues fonts("Fonts");
    fonts.machine.SetText("M:\\Common Fonts");
    EXPECT_EQ(GetShellFolder("Fonts"), "M:\\Common Fonts");
    // An empty text counts as no value, the same as the absent one above.
    fonts.user.SetText("");
    EXPECT_EQ(GetShellFolder("Fonts"), "M:\\Common Fonts");
}

TEST_F(ShellFolder, BuiltInTableWhenTheRegistryNamesNone) {
    // The registry ignores the case of value names, so with Fonts gone "fonts" finds none either
    // and only the table decides, byte-exact.
    ShellFolderValues fonts("Fonts"), programs("Programs"), desktop("Desktop"), appData("AppData"),
        startup("Startup");
    EXPECT_EQ(GetShellFolder("Fonts"), GetWindowsDir() + "\\Fonts");
    EXPECT_EQ(GetShellFolder("Programs"), "C:\\Documents and Settings\\All Users\\Главное меню\\Программы");
    EXPECT_EQ(GetShellFolder("Desktop"), "C:\\Documents and Settings\\All Users\\Рабочий стол");
    EXPECT_EQ(GetShellFolder("AppData"), "C:\\Documents and Settings\\All Users\\Application Data");
    EXPECT_EQ(GetShellFolder("fonts"), "");
    // The table has no entry for this name, which gives an empty text, not an error.
    EXPECT_EQ(GetShellFolder("Startup"), "");
    EXPECT_EQ(GetShellFolder(""), "");
}

TEST_F(ShellFolder, ValuesAreTakenAsStored) {
    ShellFolderValues fonts("Fonts");
    fonts.user.SetText("%SystemRoot%\\Fonts\\", REG_EXPAND_SZ);
    EXPECT_EQ(GetShellFolder("Fonts"), "%SystemRoot%\\Fonts\\");
    // The length 17 is given so that the NUL and what follows are stored too: 8 characters, the
    // NUL and 8 more. Reading stops at the NUL.
    fonts.user.SetRawText(std::wstring(L"A:\\Fonts\0B:\\Other", 17));
    EXPECT_EQ(GetShellFolder("Fonts"), "A:\\Fonts");
}

TEST_F(ShellFolder, ValueOfAnotherTypeRaisesWithItsName) {
    ShellFolderValues fonts("Fonts");
    fonts.user.SetDword(42);
    EXPECT_EQ(MessageOf([] { GetShellFolder("Fonts"); }), "Invalid data type for 'Fonts'");
    // The user's value is asked first and would raise again, so it has to go before the machine's
    // is reached.
    fonts.user.Delete();
    fonts.machine.SetDword(42);
    EXPECT_EQ(MessageOf([] { GetShellFolder("Fonts"); }), "Invalid data type for 'Common Fonts'");
}

TEST_F(ShellFolder, ValueThatChangesWhileReadRaises) {
    ShellFolderValues fonts("Fonts");
    fonts.user.SetText("F:\\");
    const HookReset reset{test_hooks::BetweenSizeAndRead};
    test_hooks::BetweenSizeAndRead = [&] { fonts.user.SetText("F:\\Fonts moved somewhere else entirely"); };
    EXPECT_EQ(MessageOf([] { GetShellFolder("Fonts"); }), "Failed to get data for 'Fonts'");
}

// ---- ExpandPathMacros

class ExpandMacros : public testing::Test {
protected:
    // Runs after all members are made, so it sets the user's value that making fonts has just
    // deleted.
    ExpandMacros() { fonts.user.SetText(kFonts); }

    static constexpr const char* kFonts = "F:\\Шрифты";
    // Ahead of fonts, so that its values go to the scratch keys.
    RegistryOverride scratch;
    ShellFolderValues fonts{"Fonts"};
    TFontsFolder fontsFolder;  // this test's own: nothing is kept from another test
    const std::string win = GetWindowsDir();
    const std::string sys = GetSystemDir();

    std::string Expand(const std::string& path, const std::string& installDir) {
        return ExpandPathMacros(path, installDir, fontsFolder);
    }
};

TEST_F(ExpandMacros, Table) {
    struct Case {
        std::string installDir;
        std::string path;
        std::string expected;
    };
    // These rows and the next test fix the order InstallDir, WinDir, Fonts, System32, one pass
    // each. An installation folder of D:\%System32%\x still gets its macro expanded by the later
    // pass. With an empty installation folder %Win%InstallDir%Dir% becomes %WinDir% in the first
    // pass and the Windows folder in the second. Names match by exact case, and a macro lacking
    // one of its percent signs stays as it is.
    const Case cases[] = {
        {"C:\\Korlund\\VelmoraMap", "C:\\plain\\path", "C:\\plain\\path"},
        {"C:\\Korlund\\VelmoraMap", "%InstallDir%\\Bin", "C:\\Korlund\\VelmoraMap\\Bin"},
        {"C:\\Korlund\\VelmoraMap", "%windir%\\x", "%windir%\\x"},
        {"C:\\Korlund\\VelmoraMap", "%installdir%", "%installdir%"},
        {"", "%InstallDir%\\Bin", "\\Bin"},
        {"", "%WinDir%\\a;%WinDir%\\b", win + "\\a;" + win + "\\b"},
        {"", "%Fonts%", kFonts},
        {"", "%System32%\\drivers", sys + "\\drivers"},
        {"D:\\%System32%\\x", "%InstallDir%", "D:\\" + sys + "\\x"},
        {"%WinDir%", "%InstallDir%\\y", win + "\\y"},
        {"%InstallDir%", "%InstallDir%", "%InstallDir%"},  // inserted text is not searched again
        {"", "%WinDir\\x;WinDir%\\x;%Fonts\\x;System32%", "%WinDir\\x;WinDir%\\x;%Fonts\\x;System32%"},
        {"I", "%InstallDir%%WinDir%%Fonts%%System32%", "I" + win + kFonts + sys},
        {"", "%Win%InstallDir%Dir%", win},  // a macro joined by an earlier step counts for a later one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Expand(c.path, c.installDir), c.expected);
    }
}

TEST_F(ExpandMacros, FontsValueIsSearchedOnlyByTheLaterSteps) {
    fonts.user.SetText("%WinDir%\\%System32%");
    // %WinDir% stays because its pass is over when the fonts folder is inserted; the System32 pass
    // comes after and replaces its macro.
    EXPECT_EQ(Expand("%Fonts%", ""), "%WinDir%\\" + sys);
}

TEST_F(ExpandMacros, FoldersAreReadAnewOnEveryCall) {
    EXPECT_EQ(Expand("%InstallDir%\\%Fonts%", "A"), std::string("A\\") + kFonts);
    fonts.user.SetText("G:\\Other");
    EXPECT_EQ(Expand("%InstallDir%\\%Fonts%", "B"), "B\\G:\\Other");
}

// The fonts folder is kept between expansions while the registry reports no change; every kind
// of change must still show in the very next expansion, read after a warm one.
TEST_F(ExpandMacros, FontsFolderChangedInTheRegistryIsSeenByTheVeryNextExpansion) {
    using TStep = std::function<void(ShellFolderValues&)>;
    struct Case {
        const char* what;
        TStep before;
        TStep change;
        std::string expected;  // the expansion of %Fonts%, or what it raises
    };
    const std::string builtIn = win + "\\Fonts";
    const Case cases[] = {
        {"the user's value changes", [](auto& v) { v.user.SetText("A:\\Fonts"); },
         [](auto& v) { v.user.SetText("B:\\Fonts"); }, "B:\\Fonts"},
        {"the user's value is deleted",
         [](auto& v) { v.user.SetText("A:\\Fonts"); v.machine.SetText("M:\\Fonts"); },
         [](auto& v) { v.user.Delete(); }, "M:\\Fonts"},
        {"the user's value is emptied",
         [](auto& v) { v.user.SetText("A:\\Fonts"); v.machine.SetText("M:\\Fonts"); },
         [](auto& v) { v.user.SetText(""); }, "M:\\Fonts"},
        {"the user's value is created", [](auto& v) { v.machine.SetText("M:\\Fonts"); },
         [](auto& v) { v.user.SetText("A:\\Fonts"); }, "A:\\Fonts"},
        {"the machine's value changes", [](auto& v) { v.machine.SetText("M:\\Fonts"); },
         [](auto& v) { v.machine.SetText("N:\\Fonts"); }, "N:\\Fonts"},
        {"the machine's value is deleted", [](auto& v) { v.machine.SetText("M:\\Fonts"); },
         [](auto& v) { v.machine.Delete(); }, builtIn},
        {"the machine's value is created", [](auto&) {}, [](auto& v) { v.machine.SetText("M:\\Fonts"); },
         "M:\\Fonts"},
        {"the user's value becomes a number", [](auto& v) { v.user.SetText("A:\\Fonts"); },
         [](auto& v) { v.user.SetDword(7); }, "Invalid data type for 'Fonts'"},
        {"the machine's value becomes a number", [](auto& v) { v.machine.SetText("M:\\Fonts"); },
         [](auto& v) { v.machine.SetDword(7); }, "Invalid data type for 'Common Fonts'"},
        {"a value of another type is mended", [](auto& v) { v.user.SetDword(7); },
         [](auto& v) { v.user.SetText("A:\\Fonts"); }, "A:\\Fonts"},
    };
    // Gives either the expansion or the message raised, so one column can expect both; MessageOf
    // returns "(nothing raised)" when there was no exception.
    const auto expanded = [this] {
        std::string result;
        const std::string raised = MessageOf([&] { result = Expand("%Fonts%", ""); });
        return raised == "(nothing raised)" ? result : raised;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Deletes both values again, including the fixture's own, so each row starts from none.
        // fontsFolder is shared by the rows and enters each with what the row before left.
        ShellFolderValues values("Fonts");
        c.before(values);
        const std::string warm = expanded();
        // Nothing has changed, so the second expansion must agree with the first, also where both
        // raise, as in the last row.
        EXPECT_EQ(expanded(), warm);
        c.change(values);
        EXPECT_EQ(expanded(), c.expected);
    }
}

TEST_F(ExpandMacros, FontsFolderIsReadAgainOnlyAfterARegistryChange) {
    int reads = 0;
    // Declared after reads, so it is destroyed first: the hook must not outlive the counter it
    // refers to.
    const HookReset reset{test_hooks::BetweenSizeAndRead};
    test_hooks::BetweenSizeAndRead = [&] { ++reads; };
    fonts.user.SetText("A:\\Fonts");
    EXPECT_EQ(Expand("%Fonts%", ""), "A:\\Fonts");
    // One read, not two: the user's value has text, so the machine's is not asked.
    EXPECT_EQ(reads, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Expand("%InstallDir%\\%Fonts%", "I"), "I\\A:\\Fonts");
    EXPECT_EQ(reads, 1);
    fonts.user.SetText("B:\\Fonts");
    EXPECT_EQ(Expand("%Fonts%", ""), "B:\\Fonts");
    // One write costs exactly one more read, however many expansions came before it.
    EXPECT_EQ(reads, 2);
}

TEST_F(ExpandMacros, BrokenFontsValueFailsEveryExpansion) {
    fonts.user.SetDword(3);
    // The fonts folder is looked up even when the path has no %Fonts%, so a value of the wrong
    // type raises for such paths too.
    EXPECT_EQ(MessageOf([this] { Expand("C:\\no macros", ""); }), "Invalid data type for 'Fonts'");
    EXPECT_EQ(MessageOf([this] { Expand("%WinDir%", ""); }), "Invalid data type for 'Fonts'");
}

}  // namespace
