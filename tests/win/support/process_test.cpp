/*
 * Runs a small helper program through driver::ChildProcess and checks what a caller relies on: the
 * working folder and exit code, the child's end together with its object, and an exception for a
 * program that does not exist. The helper's arguments give how long it stays alive, its exit code
 * and, in the first test, a file to report its folder in.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "global/handles_win.h"
#include "global/wide_win.h"
#include "support/process.h"

namespace {

const std::string kHelper = driver::SiblingPath("wait_and_exit.exe");

std::string TempFolder() {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    std::wstring folder(buffer, length);
    // GetTempPathW ends the path with a backslash; without it the folder compares equal to the one
    // the child reports.
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return Narrow(folder);
}

TEST(ChildProcess, RunsInTheGivenFolderAndGivesItsExitCode) {
    const std::string folder = TempFolder();
    const std::string report = folder + "\\wait_and_exit_folder.txt";
    driver::ChildProcess child(kHelper, "0 7 \"" + report + "\"", folder);
    ASSERT_TRUE(child.WaitForExit(10000));
    EXPECT_EQ(child.ExitCode(), 7u);
    std::wifstream in(Widen(report).c_str());
    std::wstring written;
    std::getline(in, written);
    in.close();
    EXPECT_EQ(Narrow(written), folder);
    DeleteFileW(Widen(report).c_str());
}

TEST(ChildProcess, AProgramStillRunningIsEndedWhenTheTestLetsGo) {
    UniqueHandle watcher;
    {
        driver::ChildProcess child(kHelper, "60000 0");
        EXPECT_FALSE(child.WaitForExit(200));
        EXPECT_EQ(child.ExitCode(), static_cast<DWORD>(STILL_ACTIVE));
        watcher.Reset(OpenProcess(SYNCHRONIZE, FALSE, child.Id()));
        ASSERT_TRUE(watcher);
    }
    // The handle opened above still refers to the ended process. With a zero timeout, the
    // destructor must already have seen the child end.
    EXPECT_EQ(WaitForSingleObject(watcher.Get(), 0), WAIT_OBJECT_0);
}

TEST(ChildProcess, AMissingProgramIsAnError) {
    EXPECT_THROW(driver::ChildProcess(driver::SiblingPath("no_such_program.exe"), ""), std::exception);
}

}  // namespace
