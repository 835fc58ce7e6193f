// Extracts an archive as the installer would, but slowly, and stands still once 64 MiB of it
// are copied and before 128 MiB are, so that a test can kill it in the middle of an entry larger
// than that.
//   slow_extract <archive> <folder that %InstallDir% stands for>
// Exit status: 0 the extraction ended without a message, 1 bad arguments or a message, 2 stood
// still for two minutes without being killed.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "engine/byte_counts.h"
#include "engine/extract_archive_win.h"
#include "global/folders_win.h"
#include "global/globals.h"
#include "global/prompt.h"
#include "global/wide_win.h"

namespace {

constexpr std::int64_t kStandStillFrom = std::int64_t{64} << 20;
constexpr std::int64_t kStandStillUntil = std::int64_t{128} << 20;

class TSlowHost final : public IExtractHost {
public:
    void SetFileNameCaption(const std::string&) override {}
    void SetGaugePosition(std::int32_t position) override { position_ = position; }
    void ProcessMessages() override {
        Sleep(5);
        if (position_ >= kStandStillFrom && position_ < kStandStillUntil) {
            Sleep(120000);
            ExitProcess(2);
        }
    }
    bool Paused() const override { return false; }
    int AskUser(const std::string&, unsigned) override { return mrAbort; }

private:
    std::int64_t position_ = 0;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) return 1;
    const std::string archive = Narrow(argv[1]);
    InstallDir = Narrow(argv[2]);
    LocalFree(argv);

    // The gauge counts bytes one to one, so the host sees how far the entry has come.
    TotalBytes = static_cast<std::uint32_t>(GetFileSizeByName(archive));
    DoneBytes = 0;
    TExtractOptions options;
    // A tick, and so a slow processing of messages, after every other block.
    options.Clock = [now = std::uint64_t{0}]() mutable { return now += 60; };
    TSlowHost host;
    TMessages messages;
    ExtractArchive(archive, messages, host, options);
    if (!messages.Error.empty()) std::fprintf(stderr, "%s\n", messages.Error.c_str());
    return messages.Error.empty() ? 0 : 1;
}
