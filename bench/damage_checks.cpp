// The cost of reading an update whole before the first write, and the memory a hostile path takes.
//   damage_checks <folder> [runs = 50]
// (1) An archive whose one stored path is 40 MiB long, run through RunUpdate: the time until the
//     run stops and the process's peak working set before and after it.
// (2) An archive of 1024 entries of 64 bytes: the median time of the check of the whole archive
//     (table and every block's length) over the runs, against the median time of its extraction.
// Everything written in <folder> is removed at the end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common_win.h"
#include "engine/check_archive_win.h"
#include "engine/extract_archive_win.h"
#include "engine/run_update_win.h"
#include "engine/run_context.h"
#include "global/handles_win.h"
#include "global/dialog_buttons.h"
#include "global/wide_win.h"

namespace {

class TQuietHost final : public IRunHost {
public:
    void SetFileNameCaption(const std::string&) override {}
    void SetGaugePosition(std::int32_t) override {}
    void ProcessMessages() override {}
    bool Paused() const override { return false; }
    int AskUser(const std::string&, unsigned) override { return mrAbort; }
    std::string InstallPathText() const override { return InstallPath; }
    void SetGaugeMaximum(std::int32_t) override {}
    void ShowGauge() override {}
    bool Aborted() const override { return false; }
    void ShowError(const std::string&, const std::string& text) override { Error = text; }
    std::string InstallPath;
    std::string Error;
};

void Int32(std::string& out, std::int32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF));
}

bool WriteAll(const std::string& path, const std::vector<const std::string*>& pieces) {
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!file) return false;
    for (const std::string* piece : pieces) {
        DWORD written = 0;
        if (!WriteFile(file.Get(), piece->data(), static_cast<DWORD>(piece->size()), &written, nullptr) ||
            written != piece->size())
            return false;
    }
    return true;
}


}  // namespace

int main() {
    bench::TScratchArguments args;
    if (!bench::ScratchArguments("damage_checks <folder> [runs = 50]", 50, args)) return 2;
    const std::string& folder = args.Folder;
    const int runs = args.Count;
    TRunContext context;
    context.SourceDir = folder;
    const std::string map = folder + "\\UpdatesMap.dt";

    // (1) A 40 MiB path, as the installer meets it.
    {
        std::string head;
        Int32(head, 1);
        Int32(head, 0);
        head += "%InstallDir%\\";
        // One piece of 1 MiB written 40 times, so that the process never holds the path itself.
        {
            const std::string piece(1 << 20, 'p');
            std::vector<const std::string*> pieces{&head};
            for (int i = 0; i < 40; ++i) pieces.push_back(&piece);
            const std::string end(5, '\0');
            pieces.push_back(&end);
            if (!WriteAll(map, pieces)) return 1;
        }
        TQuietHost host;
        host.InstallPath = folder + "\\install";
        const double before = bench::PeakWorkingSetMiB();
        const bench::Stopwatch watch;
        const bool completed = RunUpdate(context, host) == TRunOutcome::Complete;
        const double ms = watch.ElapsedMs();
        std::printf("path of 40 MiB: run_ms=%.2f completed=%d peak_ws_before_mib=%.1f peak_ws_after_mib=%.1f message=\"%s\"\n",
                    ms, completed, before, bench::PeakWorkingSetMiB(), host.Error.c_str());
        DeleteFileW(Widen(map).c_str());
    }

    // (2) 1024 entries of 64 bytes, each in a block of its own.
    constexpr int kEntries = 1024;
    std::string table, blocks;
    std::vector<std::string> paths;
    std::size_t tableSize = 4;
    for (int i = 0; i < kEntries; ++i) {
        paths.push_back("%InstallDir%\\f" + std::to_string(i) + ".bin");
        tableSize += 9 + paths.back().size();
    }
    Int32(table, kEntries);
    for (int i = 0; i < kEntries; ++i) {
        Int32(table, 0);
        table += paths[i];
        table.push_back('\0');
        Int32(table, static_cast<std::int32_t>(tableSize + blocks.size()));
        Int32(blocks, 64);
        blocks += std::string(64, static_cast<char>('a' + i % 26));
    }
    if (!WriteAll(map, {&table, &blocks})) return 1;
    context.InstallDir = folder + "\\install\\VelmoraMap";
    CreateDirectoryW(Widen(folder + "\\install").c_str(), nullptr);

    std::vector<double> check, extract;
    for (int run = 0; run < runs; ++run) {
        const bench::Stopwatch watch;
        TArchiveView view = OpenArchiveView(map);
        TRunTargets targets;
        const std::string message = CheckBeforeFirstWrite(view, context, targets, 0);
        check.push_back(watch.ElapsedMs());
        if (!message.empty()) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
    }
    const int extractions = std::max(1, runs / 10);
    for (int run = 0; run < extractions; ++run) {
        TQuietHost host;
        TMessages messages;
        context.TotalBytes = context.DoneBytes = 0;
        const bench::Stopwatch watch;
        ExtractArchive(map, messages, context, host);
        extract.push_back(watch.ElapsedMs());
        if (!messages.Error.empty()) return 1;
    }
    std::printf("1024 entries of 64 bytes: check_ms=%.2f (median of %d, max %.2f) extract_ms=%.1f (median of %d) "
                "check_share=%.1f%%\n",
                bench::Median(check), runs, *std::max_element(check.begin(), check.end()), bench::Median(extract), extractions,
                100.0 * bench::Median(check) / bench::Median(extract));

    for (int i = 0; i < kEntries; ++i) DeleteFileW(Widen(context.InstallDir + "\\f" + std::to_string(i) + ".bin").c_str());
    RemoveDirectoryW(Widen(context.InstallDir).c_str());
    RemoveDirectoryW(Widen(folder + "\\install").c_str());
    DeleteFileW(Widen(map).c_str());
    RemoveDirectoryW(Widen(folder).c_str());
    return 0;
}
