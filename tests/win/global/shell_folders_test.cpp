#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "global/folders_win.h"
#include "global/shell_folders_win.h"
#include "global/test_hooks_win.h"
#include "message_of.h"
#include "support/hook_reset.h"
#include "support/registry_value_guard.h"

namespace {

const std::string kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The user's and the machine's value of one shell folder, both absent unless a test sets them;
// whatever the prefix held comes back at the end.
struct ShellFolderValues {
    explicit ShellFolderValues(const std::string& name)
        : user(HKEY_CURRENT_USER, kShellFolders, name), machine(HKEY_LOCAL_MACHINE, kShellFolders, "Common " + name) {
        user.Delete();
        machine.Delete();
    }
    RegistryValueGuard user;
    RegistryValueGuard machine;
};

// ---- GetShellFolder

TEST(ShellFolder, UserValueWinsAndTheMachineIsNotRead) {
    ShellFolderValues fonts("Fonts");
    fonts.user.SetText("U:\\User Fonts");
    fonts.machine.SetDword(1);  // reading it would raise
    EXPECT_EQ(GetShellFolder("Fonts"), "U:\\User Fonts");
}

TEST(ShellFolder, MachineValueWhenTheUsersIsEmptyOrAbsent) {
    ShellFolderValues fonts("Fonts");
    fonts.machine.SetText("M:\\Common Fonts");
    EXPECT_EQ(GetShellFolder("Fonts"), "M:\\Common Fonts");
    fonts.user.SetText("");
    EXPECT_EQ(GetShellFolder("Fonts"), "M:\\Common Fonts");
}

TEST(ShellFolder, BuiltInTableWhenTheRegistryNamesNone) {
    // The registry ignores the case of value names, so with Fonts gone "fonts" finds none either
    // and only the table decides, byte-exact.
    ShellFolderValues fonts("Fonts"), programs("Programs"), desktop("Desktop"), appData("AppData"),
        startup("Startup");
    EXPECT_EQ(GetShellFolder("Fonts"), GetWindowsDir() + "\\Fonts");
    EXPECT_EQ(GetShellFolder("Programs"), "C:\\Documents and Settings\\All Users\\Главное меню\\Программы");
    EXPECT_EQ(GetShellFolder("Desktop"), "C:\\Documents and Settings\\All Users\\Рабочий стол");
    EXPECT_EQ(GetShellFolder("AppData"), "C:\\Documents and Settings\\All Users\\Application Data");
    EXPECT_EQ(GetShellFolder("fonts"), "");
    EXPECT_EQ(GetShellFolder("Startup"), "");
    EXPECT_EQ(GetShellFolder(""), "");
}

TEST(ShellFolder, ValuesAreTakenAsStored) {
    ShellFolderValues fonts("Fonts");
    fonts.user.SetText("%SystemRoot%\\Fonts\\", REG_EXPAND_SZ);
    EXPECT_EQ(GetShellFolder("Fonts"), "%SystemRoot%\\Fonts\\");
    fonts.user.SetRawText(std::wstring(L"A:\\Fonts\0B:\\Other", 17));
    EXPECT_EQ(GetShellFolder("Fonts"), "A:\\Fonts");
}

TEST(ShellFolder, ValueOfAnotherTypeRaisesWithItsName) {
    ShellFolderValues fonts("Fonts");
    fonts.user.SetDword(42);
    EXPECT_EQ(MessageOf([] { GetShellFolder("Fonts"); }), "Invalid data type for 'Fonts'");
    fonts.user.Delete();
    fonts.machine.SetDword(42);
    EXPECT_EQ(MessageOf([] { GetShellFolder("Fonts"); }), "Invalid data type for 'Common Fonts'");
}

TEST(ShellFolder, ValueThatChangesWhileReadRaises) {
    ShellFolderValues fonts("Fonts");
    fonts.user.SetText("F:\\");
    const HookReset reset{test_hooks::BetweenSizeAndRead};
    test_hooks::BetweenSizeAndRead = [&] { fonts.user.SetText("F:\\Fonts moved somewhere else entirely"); };
    EXPECT_EQ(MessageOf([] { GetShellFolder("Fonts"); }), "Failed to get data for 'Fonts'");
}

// ---- ExpandPathMacros

class ExpandMacros : public testing::Test {
protected:
    ExpandMacros() { fonts.user.SetText(kFonts); }

    static constexpr const char* kFonts = "F:\\Шрифты";
    ShellFolderValues fonts{"Fonts"};
    const std::string win = GetWindowsDir();
    const std::string sys = GetSystemDir();
};

TEST_F(ExpandMacros, Table) {
    struct Case {
        std::string installDir;
        std::string path;
        std::string expected;
    };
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
        EXPECT_EQ(ExpandPathMacros(c.path, c.installDir), c.expected);
    }
}

TEST_F(ExpandMacros, FontsValueIsSearchedOnlyByTheLaterSteps) {
    fonts.user.SetText("%WinDir%\\%System32%");
    EXPECT_EQ(ExpandPathMacros("%Fonts%", ""), "%WinDir%\\" + sys);
}

TEST_F(ExpandMacros, FoldersAreReadAnewOnEveryCall) {
    EXPECT_EQ(ExpandPathMacros("%InstallDir%\\%Fonts%", "A"), std::string("A\\") + kFonts);
    fonts.user.SetText("G:\\Other");
    EXPECT_EQ(ExpandPathMacros("%InstallDir%\\%Fonts%", "B"), "B\\G:\\Other");
}

TEST_F(ExpandMacros, BrokenFontsValueFailsEveryExpansion) {
    fonts.user.SetDword(3);
    EXPECT_EQ(MessageOf([] { ExpandPathMacros("C:\\no macros", ""); }), "Invalid data type for 'Fonts'");
    EXPECT_EQ(MessageOf([] { ExpandPathMacros("%WinDir%", ""); }), "Invalid data type for 'Fonts'");
}

}  // namespace
