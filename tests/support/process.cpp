/*
 * Starts a program for a test, reports its exit status and kills it when its owner goes first. The
 * constructor builds the command line and, when variables are added, a full environment block,
 * then keeps only the process handle and id. Waiting, exit status and killing all work on that
 * handle, and the destructor polls it before it decides to kill.
 */
#include "support/process.h"

#include <cwchar>
#include <vector>

#include "global/module_path_win.h"
#include "global/wide_win.h"
#include "global/win_error_win.h"

namespace driver {

namespace {

// The test's own environment with `added` set in it, as CreateProcessW takes a Unicode block.
std::vector<wchar_t> EnvironmentBlock(const ChildProcess::TEnvironment& added) {
    std::vector<std::wstring> variables;
    if (wchar_t* own = GetEnvironmentStringsW()) {
        // The strings lie one after another, each ended by a NUL; an empty one closes the list and
        // stops the loop.
        for (const wchar_t* at = own; *at; at += wcslen(at) + 1) variables.emplace_back(at);
        FreeEnvironmentStringsW(own);
    }
    for (const auto& [name, value] : added) {
        // The equals sign belongs to the prefix, so that setting PATH drops the old PATH entry and
        // keeps PATHEXT.
        const std::wstring prefix = Widen(name) + L"=";
        std::erase_if(variables, [&](const std::wstring& variable) { return variable.starts_with(prefix); });
        variables.push_back(prefix + Widen(value));
    }
    std::vector<wchar_t> block;
    for (const std::wstring& variable : variables) {
        block.insert(block.end(), variable.begin(), variable.end());
        block.push_back(L'\0');
    }
    // An empty string closes the block: A=1 and B=2 become A=1\0B=2\0\0.
    block.push_back(L'\0');
    return block;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::string& arguments,
                           const std::string& workingFolder, const TEnvironment& environment) {
    std::wstring commandLine = L"\"" + Widen(program) + L"\"";
    if (!arguments.empty()) commandLine += L" " + Widen(arguments);
    // CreateProcessW may write into the command line, so it gets a buffer that can be changed.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    const std::wstring folder = Widen(workingFolder);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::vector<wchar_t> block;
    // A block left empty is passed as null, and the program then inherits the environment
    // unchanged.
    if (!environment.empty()) block = EnvironmentBlock(environment);
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        block.empty() ? nullptr : block.data(), folder.empty() ? nullptr : folder.c_str(), &startup,
                        &info))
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
    // Stays as set when the query fails. A program that itself exits with 259 cannot be told from
    // a running one.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
}

void ChildProcess::Kill() {
    // TerminateProcess only starts the ending; the wait, at most ten seconds, gives the program
    // time to be gone.
    TerminateProcess(process_.Get(), 1);
    WaitForSingleObject(process_.Get(), 10000);
}

std::string ProgramFolder() {
    const std::string self = ModuleFileName();
    return self.substr(0, self.rfind('\\'));
}

std::string SiblingPath(const std::string& fileName) { return ProgramFolder() + "\\" + fileName; }

}  // namespace driver
