// Extracts one archive with the engine's ExtractArchive and a host that does nothing but process
// pending messages (a real PeekMessage loop), as the wizard's does between and inside entries.
//   extract_bench <archive> <install dir>
// Prints: elapsed_ms=<ExtractArchive> bytes=<DoneBytes> processings=<message processings>
//         peak_ws_mib=<peak working set of the whole process>
// Exit status 1 when the extraction stored an error or asked a question.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench_common_win.h"
#include "engine/extract_archive_win.h"
#include "engine/run_context.h"
#include "global/dialog_buttons.h"

namespace {

class TQuietHost final : public IExtractHost {
public:
    void SetFileNameCaption(const std::string& caption) override { Caption = caption; }
    void SetGaugePosition(std::int32_t position) override { Position = position; }
    void ProcessMessages() override {
        ++Processings;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    bool Paused() const override { return false; }
    int AskUser(const std::string& text, unsigned) override {
        Question = text;
        return mrAbort;
    }

    std::string Caption;
    std::string Question;
    std::int32_t Position = 0;
    long Processings = 0;
};

std::int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main() {
    const std::vector<std::string> args = bench::Arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: extract_bench <archive> <install dir>\n");
        return 2;
    }
    // What the update run sets before it calls the extraction.
    TRunContext run;
    run.InstallDir = args[1];
    run.TotalBytes = FileSize(args[0]);

    TQuietHost host;
    TMessages messages;
    bench::WarmMemory();
    const bench::Stopwatch clock;
    ExtractArchive(args[0], messages, run, host);
    const double elapsed = clock.ElapsedMs();

    std::printf("elapsed_ms=%.1f bytes=%lld processings=%ld peak_ws_mib=%.1f\n", elapsed,
                static_cast<long long>(run.DoneBytes), host.Processings, bench::PeakWorkingSetMiB());
    if (!messages.Error.empty()) std::fprintf(stderr, "extract_bench: error: %s\n", messages.Error.c_str());
    if (!host.Question.empty()) std::fprintf(stderr, "extract_bench: asked: %s\n", host.Question.c_str());
    return messages.Error.empty() && host.Question.empty() ? 0 : 1;
}
