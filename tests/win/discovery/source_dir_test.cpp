// SourceDir: the folder of the running executable, without trailing backslash, wherever it lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/discovery_win.h"
#include "fixtures.h"
#include "global/handles_win.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"
#include "support/process.h"
#include "support/throwaway_machine.h"

namespace {

TEST(ModuleFolder, CutsAtTheLastBackslash) {
    const struct {
        const char* Path;
        const char* Folder;
    } cases[] = {
        {"D:\\Updates\\setup.exe", "D:\\Updates"},
        {"C:\\setup.exe", "C:"},
        {"\\\\server\\share\\setup.exe", "\\\\server\\share"},
        {"D:\\Updates\\\\setup.exe", "D:\\Updates"},
        {"D:\\Обновления 2.0\\setup.exe", "D:\\Обновления 2.0"},
        {"setup.exe", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ModuleFolder(c.Path), c.Folder) << c.Path;
}

TEST(SourceDir, IsTheTestProgramsOwnFolder) {
    const TDiscovery found = DiscoverInstallation();
    EXPECT_EQ(found.SourceDir, driver::ProgramFolder());
    ASSERT_FALSE(found.SourceDir.empty());
    EXPECT_NE(found.SourceDir.back(), '\\');
    EXPECT_TRUE(PathExists(found.SourceDir + "\\win_tests.exe"));
}

// Runs a copy of the report helper placed at `exe` and returns the lines it wrote.
std::vector<std::string> RunReportAt(TTempTree& tree, const std::string& exe) {
    tree.CopyFileTo(driver::ProgramFolder() + "\\discovery_report.exe", exe);
    // Beside the copy, on the session's own drive C: the test program's folder is the build
    // folder, which the cases of the other Wine session share.
    const std::string output = ModuleFolder(exe) + "\\discovery_report.out";
    tree.AddFile(output, "");

    driver::ChildProcess report(exe, "\"" + output + "\"");
    if (!report.WaitForExit(30000)) {
        report.Kill();
        ADD_FAILURE() << "the report helper did not end within 30 s";
        return {};
    }
    EXPECT_EQ(report.ExitCode(), 0u);

    UniqueHandle file(CreateFileW(Widen(output).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) RaiseLastError("CreateFileW " + output);
    std::string text(4096, '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) RaiseLastError("ReadFile");
    text.resize(read);
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(SourceDir, RootOfDriveGivesTheBareDrive) {
    SKIP_UNLESS_THROWAWAY_MACHINE();  // a program in the root of drive C
    TTempTree tree;
    const auto lines = RunReportAt(tree, "C:\\discovery_report.exe");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "C:");
}

TEST(SourceDir, CyrillicFolder) {
    SKIP_UNLESS_THROWAWAY_MACHINE();  // a folder in the root of drive C
    TTempTree tree;
    const auto lines = RunReportAt(tree, "C:\\Обновления 2.0\\discovery_report.exe");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "C:\\Обновления 2.0");
    // A fresh process proposes the same as this one, with nothing installed.
    EXPECT_EQ(lines[1], "C:\\Program Files\\Korlund");
    EXPECT_EQ(lines[2], "");
}

}  // namespace
