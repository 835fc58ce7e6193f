// What one entry costs apart from its bytes: times each per-entry step of an extraction, repeated
// many times, so that a slow extraction of many small files can be explained. Where a step was
// made cheaper, the way an entry did it before is timed beside the way it does it now.
//   entry_costs <scratch folder> [repeats = 1024]
// The scratch folder is created and left empty. Prints one line per step: step=<name>
// us_per_call=<microseconds>. The painting steps show the wizard's window (it needs a display).
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/form_main_win.h"
#include "app/form_run_host_win.h"
#include "bench_common_win.h"
#include "engine/file_stream_win.h"
#include "engine/temp_file_win.h"
#include "global/application_win.h"
#include "global/folders_win.h"
#include "global/handles_win.h"
#include "global/shell_folders_win.h"

namespace {

void Step(const char* name, int repeats, const std::function<void(int)>& body) {
    const bench::Stopwatch clock;
    for (int i = 0; i < repeats; ++i) body(i);
    std::printf("step=%s us_per_call=%.1f\n", name, 1000.0 * clock.ElapsedMs() / repeats);
}

std::wstring Numbered(const std::string& folder, const char* stem, int i) {
    return Widen(folder + "\\" + stem + std::to_string(i) + ".bin");
}

void CreateEmpty(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::string Caption(int i) { return "Файл: file" + std::to_string(10000 + i) + ".bin..."; }

// The label and the gauge of one entry, as the window drew them before: the static control draws
// its new text inside SetWindowText, the gauge draws every new position at once, and the
// processing of pending messages paints whatever else waits.
void PaintedAtOnce(TFormMain& form, int i, int repeats) {
    form.SetControlText(form.LabelFileName, Caption(i));
    form.ProgressBar.SetPosition(i + 1);
    SetWindowTextW(form.ProgressBar.Handle, Widen(std::to_string((i + 1) * 100 / repeats) + "%").c_str());
    InvalidateRect(form.ProgressBar.Handle, nullptr, FALSE);
    UpdateWindow(form.ProgressBar.Handle);
    Application.ProcessMessages();
}

}  // namespace

int main() {
    const std::vector<std::string> args = bench::Arguments();
    if (args.empty()) {
        std::fprintf(stderr, "usage: entry_costs <scratch folder> [repeats]\n");
        return 2;
    }
    const std::string folder = args[0];
    const int repeats = args.size() > 1 ? std::atoi(args[1].c_str()) : 1024;
    CreateDirectoryW(Widen(folder).c_str(), nullptr);
    std::vector<char> block(64 * 1024, 'x');

    Step("ExpandPathMacros (now: the fonts folder kept while the registry reports no change)", repeats,
         [&folder](int) { (void)ExpandPathMacros("%InstallDir%\\Data", folder); });
    Step("  GetShellFolder(Fonts) (before: read by every expansion)", repeats, [](int) { (void)GetShellFolder("Fonts"); });
    Step("    RegOpenKeyExW+RegCloseKey", repeats, [](int) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          0, KEY_READ | KEY_WOW64_32KEY, &key) == ERROR_SUCCESS)
            RegCloseKey(key);
    });
    Step("  GetWindowsDir", repeats, [](int) { (void)GetWindowsDir(); });
    Step("  GetSystemDir", repeats, [](int) { (void)GetSystemDir(); });
    const std::string deep = folder + "\\Data\\Sub";
    ForceDirectories(deep);
    Step("ForceDirectories+DirExistsQuiet, existing folder 3 levels down (before)", repeats, [&](int) {
        ForceDirectories(deep);
        (void)DirExistsQuiet(deep);
    });
    Step("ForceDirectoriesQuiet, the same folder (now)", repeats, [&](int) { (void)ForceDirectoriesQuiet(deep); });
    RemoveDirectoryW(Widen(deep).c_str());
    RemoveDirectoryW(Widen(folder + "\\Data").c_str());

    // An archive-like file: the data length of each entry is read at its block's offset.
    const std::wstring archivePath = Widen(folder + "\\archive.bin");
    {
        UniqueHandle file(CreateFileW(archivePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
        DWORD put = 0;
        for (int i = 0; i < 64; ++i) WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
    }
    {
        UniqueHandle archive(CreateFileW(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        std::vector<char> buffer(64 * 1024);
        Step("data length: seek + 64 KiB read into the reader's buffer (before)", repeats, [&](int i) {
            LARGE_INTEGER to;
            to.QuadPart = static_cast<LONGLONG>(i % 63) * 65536 + 13;
            SetFilePointerEx(archive.Get(), to, nullptr, FILE_BEGIN);
            DWORD got = 0;
            ReadFile(archive.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
        });
        TFileByteSource source(archive.Get());
        Step("data length: seek + 4-byte read (now)", repeats, [&](int i) {
            char length[4];
            source.Seek(static_cast<std::int64_t>(i % 63) * 65536 + 13);
            (void)source.Read(length, sizeof length);
        });
    }
    DeleteFileW(archivePath.c_str());

    Step("FileExistsQuiet(missing) (before the move was tried first)", repeats,
         [&](int i) { (void)FileExistsQuiet(folder + "\\none" + std::to_string(i)); });
    Step("CreateFile+close (plain target)", repeats, [&](int i) { CreateEmpty(Numbered(folder, "plain", i)); });
    Step("CreateFile+64KiB write+close (the plain copy of an entry)", repeats, [&](int i) {
        UniqueHandle file(CreateFileW(Numbered(folder, "data", i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD put = 0;
        WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
    });
    Step("  CreateFile CREATE_NEW+close", repeats, [&](int i) {
        UniqueHandle file(CreateFileW(Numbered(folder, "new", i).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    });
    Step("  MoveFileExW onto a missing name", repeats, [&](int i) {
        MoveFileExW(Numbered(folder, "new", i).c_str(), Numbered(folder, "moved", i).c_str(), MOVEFILE_REPLACE_EXISTING);
    });
    Step("  MoveFileExW onto an existing file", repeats, [&](int i) {
        MoveFileExW(Numbered(folder, "moved", i).c_str(), Numbered(folder, "plain", i).c_str(), MOVEFILE_REPLACE_EXISTING);
    });
    Step("TTempFile create+64KiB write+ReplaceTarget (new target)", repeats, [&](int i) {
        auto temp = TTempFile::CreateBeside(folder, "temp" + std::to_string(i) + ".bin");
        DWORD put = 0;
        if (temp) WriteFile(temp->Handle(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
        if (temp) temp->ReplaceTarget(Numbered(folder, "temp", i));
    });
    Step("TTempFile create+64KiB write+ReplaceTarget (existing target)", repeats, [&](int i) {
        auto temp = TTempFile::CreateBeside(folder, "temp" + std::to_string(i) + ".bin");
        DWORD put = 0;
        if (temp) WriteFile(temp->Handle(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
        if (temp) temp->ReplaceTarget(Numbered(folder, "temp", i));
    });
    // Tried instead of closing the temporary file and moving it by name: renamed through its own
    // handle (one open and one close fewer per entry), then closed.
    const auto renameByHandle = [&](int i, const char* stem) {
        const std::wstring path = Numbered(folder, "handle", i);
        UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD put = 0;
        WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
        const std::wstring target = Numbered(folder, stem, i);
        std::vector<char> info(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(info.data());
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        std::copy(target.begin(), target.end(), rename->FileName);
        SetFileInformationByHandle(file.Get(), FileRenameInfo, rename, static_cast<DWORD>(info.size()));
    };
    Step("temporary file + 64KiB write + rename through its handle (new target; tried)", repeats,
         [&](int i) { renameByHandle(i, "renamed"); });
    Step("temporary file + 64KiB write + rename through its handle (existing target; tried)", repeats,
         [&](int i) { renameByHandle(i, "renamed"); });
    Step("PeekMessage (empty queue)", repeats, [](int) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    });
    for (const char* stem : {"plain", "data", "temp", "renamed", "handle"})
        for (int i = 0; i < repeats; ++i) DeleteFileW(Numbered(folder, stem, i).c_str());
    RemoveDirectoryW(Widen(folder).c_str());

    // The progress page of the real window: the label, the gauge and the processing of pending
    // messages after each entry.
    Application.SetTitle("entry_costs");
    TFormMain form;
    form.Show();
    form.ShowPage(2);
    form.ProgressBar.SetMaximum(repeats);
    form.ProgressBar.Show();
    Application.ProcessMessages();
    Step("label + gauge + processing, every entry drawn (before)", repeats,
         [&](int i) { PaintedAtOnce(form, i, repeats); });
    form.ProgressBar.SetPosition(0);
    Application.ProcessMessages();
    {
        TFormRunHost host(form);
        Step("label + gauge + processing through the run host, painted per frame (now)", repeats, [&](int i) {
            host.SetFileNameCaption(Caption(i));
            host.SetGaugePosition(i + 1);
            host.ProcessMessages();
        });
        Step("  label only", repeats, [&](int i) { host.SetFileNameCaption(Caption(i)); });
        form.ProgressBar.SetPosition(0);
        Step("  gauge only", repeats, [&](int i) { host.SetGaugePosition(i + 1); });
        Step("  processing only", repeats, [&](int) { host.ProcessMessages(); });
        Step("  processing without paint, nothing waiting", repeats, [&](int) { Application.ProcessMessagesExceptPaint(); });
        Step("  SetWindowTextW on the label", repeats, [&](int i) { SetWindowTextW(form.LabelFileName, Widen(Caption(i)).c_str()); });
        Step("  InvalidateRect on the label", repeats, [&](int) { InvalidateRect(form.LabelFileName, nullptr, TRUE); });
    }
    return 0;
}
