#include "support/process.h"

#include <vector>

#include "global/module_path_win.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"

namespace driver {

ChildProcess::ChildProcess(const std::string& program, const std::string& arguments,
                           const std::string& workingFolder) {
    std::wstring commandLine = L"\"" + Widen(program) + L"\"";
    if (!arguments.empty()) commandLine += L" " + Widen(arguments);
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    const std::wstring folder = Widen(workingFolder);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        RaiseLastError("CreateProcessW " + program);
    CloseHandle(info.hThread);
    process_.Reset(info.hProcess);
    id_ = info.dwProcessId;
}

ChildProcess::~ChildProcess() {
    if (process_ && !WaitForExit(0)) Kill();
}

bool ChildProcess::WaitForExit(DWORD timeoutMs) {
    return WaitForSingleObject(process_.Get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
}

void ChildProcess::Kill() {
    TerminateProcess(process_.Get(), 1);
    WaitForSingleObject(process_.Get(), 10000);
}

std::string ProgramFolder() {
    const std::string self = ModuleFileName();
    return self.substr(0, self.rfind('\\'));
}

std::string SiblingPath(const std::string& fileName) { return ProgramFolder() + "\\" + fileName; }

}  // namespace driver
