// Beside a setup.exe in a folder longer than a plain Windows path may be (260 characters and more),
// every file the program opens goes by its extended-length path: the log and its check, the seal,
// the archives and the targets. Wine does not enforce the plain limit, so the calls of the
// program's code are looked at, not their outcome.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/setup_log_win.h"
#include "app/update_own_files_win.h"
#include "common/archive_bytes.h"
#include "engine/run_update_win.h"
#include "global/folders_win.h"
#include "global/path_text.h"
#include "support/file_calls.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "support/unix_shell.h"

namespace {

TEST(LongFolder, EveryFileIsOpenedByItsExtendedLengthPath) {
    const TempFolder folder;
    const std::string longName(80, 'd');
    const std::string source = folder.Path() + "\\" + std::string(80, 'a') + "\\" + std::string(80, 'b') + "\\" +
                               std::string(80, 'c') + "\\" + longName;
    const std::string install = source + "\\Korlund";
    ForceDirectories(install);
    ASSERT_TRUE(DirExistsQuiet(install));
    WriteTestFile(source + "\\UpdatesMap.dt", SoundArchive({{"%InstallDir%\\map.txt", "new map"}}).Bytes());
    WriteTestFile(source + "\\UpdatesWork.dt", SoundArchive({{"%InstallDir%\\work.txt", "new work"}}).Bytes());
    const TUnixShellRun seal = RunUnixShell("sha256sum UpdatesMap.dt UpdatesWork.dt > SHA256SUMS", source);
    ASSERT_EQ(seal.Status, 0) << seal.Output;
    const std::string logPath = source + "\\setup.log";

    TScriptedHost host;
    host.InstallPath = install;
    TRunContext run;
    run.SourceDir = source;
    std::vector<std::string> calls;
    {
        TRecordedFileCalls recorded;
        ASSERT_TRUE(recorded.Recording());
        EXPECT_FALSE(IsUpdateOwnFile(logPath, source + "\\setup.exe"));
        EXPECT_TRUE(IsUpdateOwnFile(source + "\\sha256sums", source + "\\setup.exe"));
        const std::unique_ptr<TSetupLog> log = TSetupLog::Open(logPath).Log;
        ASSERT_NE(log, nullptr);
        run.Log = log.get();
        EXPECT_EQ(RunUpdate(run, host), TRunOutcome::Complete);
        calls = recorded.Paths();
    }

    std::set<std::string> opened;
    for (const std::string& path : calls) {
        if (path.find(longName) == std::string::npos) continue;
        EXPECT_TRUE(path.starts_with("\\\\?\\")) << "CreateFileW without the extended-length prefix: " << path;
        opened.insert(SplitFilePath(path).Name);
    }
    for (const char* name : {"setup.log", "SHA256SUMS", "UpdatesMap.dt", "UpdatesWork.dt"})
        EXPECT_TRUE(opened.count(name)) << name << " was not opened with CreateFileW";
    EXPECT_EQ(ReadBytes(install + "\\VelmoraMap\\map.txt"), "new map");
    EXPECT_EQ(ReadBytes(install + "\\VelmoraWork\\work.txt"), "new work");
}

}  // namespace
