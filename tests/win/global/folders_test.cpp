/*
 * Checks the folder, existence, size and system-folder routines against a real file system, with
 * the Windows API as the second opinion. Tests built on FoldersTest make their files in a temp
 * folder and ask the routines about them; the SystemFolders tests need no files and pass
 * SystemFolder functions that act out one system answer each. The hook WhileErrorModeQuiet is the
 * view into the quiet tests: it runs while the quiet mode is on, so a test can record the mode,
 * count the calls or throw from inside. Error modes and the hook belong to the whole process, so
 * tests that change them hold a scope object.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "global/folders_win.h"
#include "global/handles_win.h"
#include "global/system_folder_win.h"
#include "global/test_hooks_win.h"
#include "global/path_text.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"
#include "support/current_folder.h"
#include "support/hook_reset.h"
#include "support/temp_folder.h"

namespace {

// A file of `size` bytes whose content is never written: the space stays unallocated, so even
// sizes beyond 4 GiB cost nothing.
void WriteSparseFile(const std::string& path, std::int64_t size) {
    // Share mode 0 keeps the file closed to others while this handle is open, so the size can be
    // asked for only after the function has returned.
    const UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) RaiseLastError("CreateFileW " + path);
    DWORD returned = 0;
    // The sparse mark has to come before the end is moved, or the file system may reserve the full
    // size on disk. The result is not tested: without the mark the length still comes out the
    // same, at the cost of real space.
    DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = size;
    // SetEndOfFile puts the end wherever the file pointer stands, so the pointer is moved first.
    if (!SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get()))
        RaiseLastError("SetEndOfFile " + path);
}

// Sets an error mode for a test and puts the process's own mode back afterwards.
class ErrorModeScope {
public:
    // SetErrorMode returns the mode it replaces, so one call both sets the new mode and yields the
    // one to put back.
    explicit ErrorModeScope(UINT mode) : original_(SetErrorMode(mode)) {}
    // A copy would put the mode back a second time, possibly over one set in between.
    ErrorModeScope(const ErrorModeScope&) = delete;
    ErrorModeScope& operator=(const ErrorModeScope&) = delete;
    ~ErrorModeScope() { SetErrorMode(original_); }

private:
    UINT original_;
};

// A mode unlike the quiet one, so a test that does not restore it shows.
constexpr UINT kDistinctMode = SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;

// Bit 0 of the drive mask is A, so Y is bit 24. The search runs down from Y to D: with C and Y
// mapped, Y is passed over and the result is "X:\". When every letter is taken the result is
// empty.
std::string UnusedDriveRoot() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter >= 'D'; --letter)
        if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, letter) + ":\\";
    return {};
}

class FoldersTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each test has its own TempFolder.
    TempFolder temp;
};

// ---- GetFileSizeByName

TEST_F(FoldersTest, SizeOfMissingFileOrFolderIsZero) {
    // Zero stands for "no such file" and for a folder alike, so a caller cannot tell either from
    // an empty file.
    EXPECT_EQ(GetFileSizeByName(temp / "missing.bin"), 0);
    EXPECT_EQ(GetFileSizeByName(temp / "no folder\\missing.bin"), 0);
    EXPECT_EQ(GetFileSizeByName(""), 0);
    ASSERT_TRUE(CreateDirectoryW(Widen(temp / "folder").c_str(), nullptr));
    EXPECT_EQ(GetFileSizeByName(temp / "folder"), 0);
}

TEST_F(FoldersTest, SizeOfFileIsItsLength) {
    WriteTestFile(temp / "UpdatesMap.dt", "twelve bytes");
    WriteTestFile(temp / "Обновления.dt", std::string(70000, 'x'));
    EXPECT_EQ(GetFileSizeByName(temp / "UpdatesMap.dt"), 12);
    EXPECT_EQ(GetFileSizeByName(temp / "Обновления.dt"), 70000);
}

TEST_F(FoldersTest, WildcardTakesTheFirstEntryTheSearchFinds) {
    WriteTestFile(temp / "data.bin", "seven b");
    WriteTestFile(temp / "notes.txt", "abc");
    EXPECT_EQ(GetFileSizeByName(temp / "*.bin"), 7);
    EXPECT_EQ(GetFileSizeByName(temp / "n?tes.*"), 3);

    WriteTestFile(temp / "data2.bin", "eleven byte");
    // The pattern matches data.bin (7 bytes) and data2.bin (11 bytes), and which comes first is up
    // to the file system. The expected size is therefore taken from the system's own search with
    // the same pattern.
    WIN32_FIND_DATAW first;
    HANDLE raw = FindFirstFileW(Widen(temp / "data*.bin").c_str(), &first);
    const FindHandle search(raw);
    ASSERT_TRUE(search);
    EXPECT_EQ(GetFileSizeByName(temp / "data*.bin"), static_cast<std::int32_t>(first.nFileSizeLow));
}

// The upper half of the 64-bit size is dropped and bit 31 becomes the sign. 4 GiB + 10 leaves 10;
// 2 GiB + 5 is 0x80000005, which reads as 5 - 2147483648 = -2147483643; 4 GiB - 1 is all ones, so
// -1.
TEST_F(FoldersTest, SizeKeepsTheLow32BitsAsSigned) {
    struct Case {
        const char* name;
        std::int64_t size;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"4GiB+10.bin", 0x100000000LL + 10, 10},
        {"2GiB+5.bin", 0x80000000LL + 5, -2147483643},
        {"4GiB-1.bin", 0xFFFFFFFFLL, -1},
        {"2GiB-1.bin", 0x7FFFFFFFLL, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSparseFile(temp / c.name, c.size);
        EXPECT_EQ(GetFileSizeByName(temp / c.name), c.expected);
        DeleteFileW(Widen(temp / c.name).c_str());
    }
}

// ---- DirExistsQuiet, FileExistsQuiet, FileExistsPlain

TEST_F(FoldersTest, ExistenceTellsFilesFromFolders) {
    WriteTestFile(temp / "file.txt", "x");
    ASSERT_TRUE(CreateDirectoryW(Widen(temp / "Папка").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Widen(temp / "velmoramap.exe").c_str(), nullptr));
    struct Case {
        std::string path;
        bool folder;
        bool file;
    };
    const std::string noDrive = UnusedDriveRoot();
    // With an empty root, noDrive + "file.txt" would become a relative path and no longer test a
    // missing drive.
    ASSERT_FALSE(noDrive.empty());
    const Case cases[] = {
        {temp / "file.txt", false, true},
        {temp / "Папка", true, false},
        {temp / "Папка\\", true, false},
        {temp / "velmoramap.exe", true, false},  // a folder named like a file is no file
        {temp / "missing", false, false},
        {temp / "missing\\file.txt", false, false},
        {"", false, false},
        {temp / "fil?.txt", false, true},      // the file test matches as a search does
        {temp / "Пап*", false, false},          // ... and its first match is a folder here
        {temp / "*.txt", false, true},
        {noDrive + "file.txt", false, false},  // a drive that is not there
        {noDrive, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DirExistsQuiet(c.path), c.folder);
        EXPECT_EQ(FileExistsQuiet(c.path), c.file);
        EXPECT_EQ(FileExistsPlain(c.path), c.file);
    }
}

// The quiet mode is the thread's own: the process's mode, which the engine's worker threads share
// with the window's thread, stays as it was while a test runs, so that two threads testing at once
// cannot cross the modes they put back.
TEST_F(FoldersTest, QuietTestsRunInExactlyTheQuietModeAndRestoreThePrevious) {
    WriteTestFile(temp / "file.txt", "x");
    const ErrorModeScope scope(kDistinctMode);
    ASSERT_EQ(GetErrorMode(), kDistinctMode);
    // The thread starts with no mode of its own; this is the value that must be back at the end.
    ASSERT_EQ(GetThreadErrorMode(), 0u);

    std::vector<DWORD> seen;
    // The hook below refers to the local `seen`. `reset` is declared after it and so is destroyed
    // before it.
    const HookReset reset{test_hooks::WhileErrorModeQuiet};
    test_hooks::WhileErrorModeQuiet = [&] {
        EXPECT_EQ(GetErrorMode(), kDistinctMode) << "the process's mode was changed";
        seen.push_back(GetThreadErrorMode());
    };
    EXPECT_TRUE(DirExistsQuiet(temp.Path()));
    EXPECT_EQ(GetErrorMode(), kDistinctMode);
    EXPECT_TRUE(FileExistsQuiet(temp / "file.txt"));
    EXPECT_EQ(GetErrorMode(), kDistinctMode);
    // An empty path goes through the quiet mode too, which is why three entries are expected below
    // and not two.
    EXPECT_FALSE(FileExistsQuiet(""));
    EXPECT_EQ(GetErrorMode(), kDistinctMode);
    EXPECT_EQ(seen, (std::vector<DWORD>{SEM_FAILCRITICALERRORS, SEM_FAILCRITICALERRORS, SEM_FAILCRITICALERRORS}));
    EXPECT_EQ(GetThreadErrorMode(), 0u);

    seen.clear();
    // The plain test gives the same answers but never enters the quiet mode, so the hook does not
    // run and `seen` stays empty.
    EXPECT_TRUE(FileExistsPlain(temp / "file.txt"));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(GetErrorMode(), kDistinctMode);
}

TEST_F(FoldersTest, QuietTestsRestoreTheModeWhenTheTestThrows) {
    const ErrorModeScope scope(kDistinctMode);
    const HookReset reset{test_hooks::WhileErrorModeQuiet};
    // The exception starts inside the quiet section, so the mode comes back only if it is restored
    // during unwinding and not by a statement after the test.
    test_hooks::WhileErrorModeQuiet = [] { throw std::runtime_error("test failed midway"); };
    EXPECT_THROW(DirExistsQuiet(temp.Path()), std::runtime_error);
    EXPECT_EQ(GetErrorMode(), kDistinctMode);
    EXPECT_THROW(FileExistsQuiet(temp.Path()), std::runtime_error);
    EXPECT_EQ(GetErrorMode(), kDistinctMode);
    EXPECT_EQ(GetThreadErrorMode(), 0u);
}

// ---- GetWindowsDir, GetSystemDir

std::wstring FromSystem(UINT (*call)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT length = call(buffer, MAX_PATH + 1);
    // These calls return the length without the NUL when the path fits, but the size needed with
    // the NUL when it does not. With 261 characters of room a path that fits gives at most 260, so
    // anything above MAX_PATH means the buffer holds no path.
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(buffer, length);
}

TEST(SystemFolders, WindowsFolderIsTheSystemsOwn) {
    const std::wstring own = FromSystem(GetWindowsDirectoryW);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(GetWindowsDir(), StripTrailingBackslashes(Narrow(own)));
    EXPECT_NE(GetWindowsDir().back(), '\\');
}

TEST(SystemFolders, SystemFolderIsWhere32BitProgramsFindTheirs) {
    // On 32-bit Windows this call fails and gives an empty string; the plain system folder is then
    // the right one.
    std::wstring own = FromSystem(GetSystemWow64DirectoryW);
    if (own.empty()) own = FromSystem(GetSystemDirectoryW);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(GetSystemDir(), StripTrailingBackslashes(Narrow(own)));
    EXPECT_NE(GetSystemDir(), GetWindowsDir());
}

// Stand-ins for the system call: each fills the buffer as the system would in one situation.
UINT RootOfDrive(LPWSTR buffer, UINT size) {
    // A drive root is the case where the system's answer ends in a backslash. The 3 counts the
    // characters without the NUL, as the real call does.
    wcsncpy(buffer, L"C:\\", size);
    return 3;
}
UINT Fails(LPWSTR, UINT) { return 0; }
UINT TooLong(LPWSTR, UINT) { return 300; }  // the size it would need, NUL included
// The folder has 3 + 251 = 254 characters. Together with OneTooLong, at 255, it pins the limit of
// SystemFolder: the first comes back whole, the second gives an empty string. When the buffer is
// too small, both return the size needed, NUL included.
UINT JustFits(LPWSTR buffer, UINT size) {
    const std::wstring folder = L"D:\\" + std::wstring(251, L'w');
    if (folder.size() >= size) return static_cast<UINT>(folder.size() + 1);
    wcscpy(buffer, folder.c_str());
    return static_cast<UINT>(folder.size());
}
UINT OneTooLong(LPWSTR buffer, UINT size) {
    const std::wstring folder = L"D:\\" + std::wstring(252, L'w');
    if (folder.size() >= size) return static_cast<UINT>(folder.size() + 1);
    wcscpy(buffer, folder.c_str());
    return static_cast<UINT>(folder.size());
}
// Two trailing backslashes, both of which must be stripped: 3 + 7 + 2 makes the 12 characters
// returned.
UINT Cyrillic(LPWSTR buffer, UINT size) {
    wcsncpy(buffer, L"C:\\Система\\\\", size);
    return 12;
}

TEST(SystemFolders, FolderFromSystemCall) {
    EXPECT_EQ(SystemFolder(RootOfDrive), "C:");
    EXPECT_EQ(SystemFolder(Cyrillic), "C:\\Система");
    EXPECT_EQ(SystemFolder(Fails), "");
    EXPECT_EQ(SystemFolder(TooLong), "");
    EXPECT_EQ(SystemFolder(JustFits), "D:\\" + std::string(251, 'w'));
    EXPECT_EQ(SystemFolder(OneTooLong), "");
    EXPECT_EQ(SystemFolder(Fails, RootOfDrive), "C:");
    EXPECT_EQ(SystemFolder(Fails, Fails), "");
    // The fallback is for a call that fails, not for one whose folder is too long.
    EXPECT_EQ(SystemFolder(TooLong, RootOfDrive), "");
    // When the first call succeeds its folder is used and the fallback's "C:" must not appear.
    EXPECT_EQ(SystemFolder(Cyrillic, RootOfDrive), "C:\\Система");
}

// ---- ForceDirectories

TEST_F(FoldersTest, ForceDirectoriesCreatesEveryMissingLevel) {
    ForceDirectories(temp / "a\\b\\Папка");
    EXPECT_TRUE(DirExistsQuiet(temp / "a"));
    EXPECT_TRUE(DirExistsQuiet(temp / "a\\b"));
    EXPECT_TRUE(DirExistsQuiet(temp / "a\\b\\Папка"));

    // Repeated trailing backslashes must not count as further levels or stop the last folder from
    // being made.
    ForceDirectories(temp / "a\\b\\c\\d\\\\\\");
    EXPECT_TRUE(DirExistsQuiet(temp / "a\\b\\c\\d"));

    ForceDirectories(temp / "a\\b");  // all there already
    EXPECT_TRUE(DirExistsQuiet(temp / "a\\b"));
}

TEST_F(FoldersTest, ForceDirectoriesSwallowsEveryFailure) {
    WriteTestFile(temp / "file", "x");
    // A file stands where a parent folder is needed, so the level below cannot be created. The
    // routine reports nothing; only a folder test afterwards tells, and the file must survive.
    EXPECT_NO_THROW(ForceDirectories(temp / "file\\sub"));
    EXPECT_FALSE(DirExistsQuiet(temp / "file\\sub"));
    EXPECT_TRUE(FileExistsQuiet(temp / "file"));

    const std::string noDrive = UnusedDriveRoot();
    EXPECT_NO_THROW(ForceDirectories(noDrive + "a\\b"));
    EXPECT_FALSE(DirExistsQuiet(noDrive + "a"));

    EXPECT_NO_THROW(ForceDirectories(""));
    // Paths with no level left to create: a bare drive, its root and a lone UNC prefix must all
    // come back without an exception.
    EXPECT_NO_THROW(ForceDirectories("C:"));
    EXPECT_NO_THROW(ForceDirectories("C:\\"));
    EXPECT_NO_THROW(ForceDirectories("\\\\"));
    EXPECT_NO_THROW(ForceDirectories("\\\\nosuchserver\\share\\a\\b"));
    EXPECT_FALSE(DirExistsQuiet("\\\\nosuchserver\\share\\a"));
}

TEST_F(FoldersTest, ForceDirectoriesTakesARelativePathFromTheCurrentFolder) {
    {
        // The block limits the change of current folder to the one call, so the check after it
        // does not run from inside the temp folder.
        const TCurrentFolder cwd(temp.Path());
        ForceDirectories("rel\\sub");
    }
    EXPECT_TRUE(DirExistsQuiet(temp / "rel\\sub"));
}

// The same outcome as ForceDirectories and DirExistsQuiet, for what is there and what is not; an
// existing folder costs a single (quiet) test.
TEST_F(FoldersTest, ForceDirectoriesQuietIsForceDirectoriesThenTheFolderTest) {
    WriteTestFile(temp / "file", "x");
    ASSERT_TRUE(CreateDirectoryW(Widen(temp / "there").c_str(), nullptr));
    struct Case {
        std::string path;
        bool exists;  // afterwards, and the result
        // One test if the folder is there at once; otherwise a test, the attempt to create, and a
        // second test for the result.
        int tests;    // quiet tests made
    };
    // The order of the rows matters: "a\b" costs one test because the row before it has just
    // created that folder. A file under the asked name is no folder, so it takes the full two
    // tests and gives false.
    const Case cases[] = {
        {temp / "there", true, 1},
        {temp / "a\\b\\Папка", true, 2},
        {temp / "a\\b", true, 1},
        {temp / "file\\sub", false, 2},
        {temp / "file", false, 2},
        {"", false, 2},
    };
    int tests = 0;
    const HookReset reset{test_hooks::WhileErrorModeQuiet};
    test_hooks::WhileErrorModeQuiet = [&] { ++tests; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        tests = 0;
        EXPECT_EQ(ForceDirectoriesQuiet(c.path), c.exists);
        EXPECT_EQ(tests, c.tests);
        // The check below makes a quiet test of its own, so the hook is taken off to keep it out
        // of the count and set again for the next case.
        test_hooks::WhileErrorModeQuiet = nullptr;
        EXPECT_EQ(DirExistsQuiet(c.path), c.exists);
        test_hooks::WhileErrorModeQuiet = [&] { ++tests; };
    }
}

}  // namespace
