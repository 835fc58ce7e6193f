// Test helper: a console program that starts another program as cmd starts a windowed one, and
// reads back what was printed on its console.
//   console_parent.exe SCREEN_FILE PROGRAM [ARGUMENTS...]
// Makes a console of its own, starts PROGRAM with the rest of its command line as it was typed,
// detached from that console (a windowed program on Windows has none of its own, and may attach to
// its parent's), waits for it, writes the console's lines (UTF-8, trailing blanks dropped, "\n"
// after each) to SCREEN_FILE, and exits with PROGRAM's exit status. The program ends with the
// helper (a job object). Status 200 and a line in SCREEN_FILE when something of its own fails.
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/command_line.h"
#include "global/handles_win.h"
#include "global/wide_win.h"

namespace {

int Failed(const std::wstring& screenFile, const std::string& what) {
    std::ofstream(std::filesystem::path(screenFile), std::ios::binary) << "console_parent: " << what << " failed, error " << GetLastError() << "\n";
    return 200;
}

}  // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3) return 100;
    const std::wstring screenFile = argv[1];
    const std::wstring program = argv[2];
    LocalFree(argv);
    // The program's command line: its name, then whatever followed it on ours, untouched.
    const std::string ours = Narrow(GetCommandLineW());
    const std::vector<TArgument> arguments = SplitArguments(ours);
    std::wstring line = L"\"" + program + L"\"";
    if (arguments.size() > 2) line += L" " + Widen(std::string_view(ours).substr(arguments[2].Start));

    FreeConsole();
    if (!AllocConsole()) return Failed(screenFile, "AllocConsole");
    // Wide enough that no line of the program's wraps: each row is then one line as printed.
    const UniqueHandle screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!screen || !SetConsoleScreenBufferSize(screen.Get(), COORD{500, 200}))
        return Failed(screenFile, "making the console wide");
    const UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return Failed(screenFile, "the job object");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &started))
        return Failed(screenFile, "CreateProcessW");
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    AssignProcessToJobObject(job.Get(), process.Get());
    ResumeThread(thread.Get());
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.Get(), &status);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen.Get(), &info)) return Failed(screenFile, "reading the console");
    std::string text;
    for (SHORT y = 0; y <= info.dwCursorPosition.Y && y < info.dwSize.Y; ++y) {
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen.Get(), row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
        row.resize(read);
        while (!row.empty() && row.back() == L' ') row.pop_back();
        text += Narrow(row) + "\n";
    }
    std::ofstream(std::filesystem::path(screenFile), std::ios::binary) << text;
    return static_cast<int>(status);
}
