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
#include "engine/temp_names.h"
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

void WriteBlock(const std::wstring& path, DWORD disposition, const std::vector<char>& block) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD put = 0;
    if (file && !block.empty()) WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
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
    bench::TScratchArguments args;
    if (!bench::ScratchArguments("entry_costs <scratch folder> [repeats = 1024]", 1024, args)) return 2;
    const std::string& folder = args.Folder;
    const int repeats = args.Count;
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

    // The file steps of an entry, each timed in a folder of its own that starts as the folders of
    // (N) and (R) do: empty, the targets then piling up, or already holding every target. Under
    // Wine a lookup of a missing name reads the whole folder, so a step timed in a folder that
    // earlier steps filled would pay for their files.
    int folders = 0;
    const auto inFolder = [&](const char* name, bool existing, const std::function<void(const std::string&, int)>& body) {
        const std::string here = folder + "\\f" + std::to_string(folders++);
        CreateDirectoryW(Widen(here).c_str(), nullptr);
        if (existing) {
            for (int i = 0; i < repeats; ++i) WriteBlock(Numbered(here, "target", i), CREATE_ALWAYS, block);
        }
        Step(name, repeats, [&](int i) { body(here, i); });
        for (int i = 0; i < repeats; ++i) DeleteFileW(Numbered(here, "target", i).c_str());
        RemoveDirectoryW(Widen(here).c_str());
    };
    const auto plainCopy = [&](const std::string& here, int i) {
        WriteBlock(Numbered(here, "target", i), CREATE_ALWAYS, block);
    };
    const auto tempClosedAndMoved = [&](const std::string& here, int i) {
        const std::wstring temp = Widen(here + "\\" + TempNameFor("target" + std::to_string(i) + ".bin", 0x5eed0000u + i));
        WriteBlock(temp, CREATE_NEW, block);
        MoveFileExW(temp.c_str(), Numbered(here, "target", i).c_str(), MOVEFILE_REPLACE_EXISTING);
    };
    const TRandom random;
    const auto tempRenamedByHandle = [&](const std::string& here, int i) {
        auto temp = TTempFile::CreateIn(here, "target" + std::to_string(i) + ".bin", random);
        DWORD put = 0;
        if (temp) WriteFile(temp->Handle(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr);
        if (temp) temp->ReplaceTarget(Numbered(here, "target", i));
    };
    for (const bool existing : {false, true}) {
        const std::string of = existing ? " (existing target, folder of every target)" : " (new target, empty folder)";
        inFolder(("plain create + 64 KiB + close: the copier" + of).c_str(), existing, plainCopy);
        inFolder(("temporary file + 64 KiB + close + MoveFileExW (before)" + of).c_str(), existing, tempClosedAndMoved);
        inFolder(("TTempFile + 64 KiB + rename through its handle (now)" + of).c_str(), existing, tempRenamedByHandle);
    }
    inFolder("  FileExistsQuiet(missing) (no longer per entry), empty folder", false,
             [](const std::string& here, int i) { (void)FileExistsQuiet(here + "\\none" + std::to_string(i)); });
    inFolder("  FileExistsQuiet(missing), folder of every target", true,
             [](const std::string& here, int i) { (void)FileExistsQuiet(here + "\\none" + std::to_string(i)); });
    inFolder("  a temporary file's create + close, folder of every target", true, [&](const std::string& here, int i) {
        const std::wstring temp = Widen(here + "\\" + TempNameFor("target" + std::to_string(i) + ".bin", 0x5eed0000u));
        WriteBlock(temp, CREATE_NEW, {});
        DeleteFileW(temp.c_str());
    });
    Step("PeekMessage (empty queue)", repeats, [](int) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    });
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
        Step("  one frame: the label and the gauge changed and painted", repeats / 16, [&](int i) {
            form.SetControlText(form.LabelFileName, Caption(i));
            InvalidateRect(form.LabelFileName, nullptr, TRUE);
            InvalidateRect(form.ProgressBar.Handle, nullptr, FALSE);
            Application.ProcessMessages();
        });
        form.ProgressBar.SetPosition(0);
        Step("  gauge only", repeats, [&](int i) { host.SetGaugePosition(i + 1); });
        Step("    GetClientRect on the gauge", repeats, [&](int) {
            RECT client{};
            GetClientRect(form.ProgressBar.Handle, &client);
        });
        Step("  processing only", repeats, [&](int) { host.ProcessMessages(); });
        Step("  processing without paint, nothing waiting", repeats, [&](int) { Application.ProcessMessagesExceptPaint(); });
        Step("  SetWindowTextW on the label", repeats, [&](int i) { SetWindowTextW(form.LabelFileName, Widen(Caption(i)).c_str()); });
        Step("  InvalidateRect on the label", repeats, [&](int) { InvalidateRect(form.LabelFileName, nullptr, TRUE); });
    }
    return 0;
}
