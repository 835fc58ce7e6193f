// Extracts an archive as the installer would, and stands still in the middle of writing over a
// target in place, so that a test can kill it there.
//   stall_in_place <archive> <folder that %InstallDir% stands for>
// The writers of an entry come in a fixed order: its temporary file, the copy of a held target's
// old bytes, then the write over the target. The third stands still once 1 MiB of it is written.
// Exit status: 0 the extraction ended without a message, 1 bad arguments or a message, 2 stood
// still for two minutes without being killed.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>

#include "engine/byte_counts.h"
#include "engine/extract_archive_win.h"
#include "global/globals.h"
#include "global/prompt.h"
#include "global/wide_win.h"

namespace {

constexpr std::int64_t kStandStillAfter = std::int64_t{1} << 20;
constexpr int kOverwriteWriter = 3;

class TStandStillSink final : public IByteSink {
public:
    explicit TStandStillSink(std::unique_ptr<IByteSink> inner) : inner_(std::move(inner)) {}
    bool Write(const void* data, std::size_t size) override {
        if (written_ >= kStandStillAfter) {
            Sleep(120000);
            ExitProcess(2);
        }
        written_ += static_cast<std::int64_t>(size);
        return inner_->Write(data, size);
    }

private:
    std::unique_ptr<IByteSink> inner_;
    std::int64_t written_ = 0;
};

class TQuietHost final : public IExtractHost {
public:
    void SetFileNameCaption(const std::string&) override {}
    void SetGaugePosition(std::int32_t) override {}
    void ProcessMessages() override {}
    bool Paused() const override { return false; }
    int AskUser(const std::string&, unsigned) override { return mrAbort; }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) return 1;
    const std::string archive = Narrow(argv[1]);
    InstallDir = Narrow(argv[2]);
    LocalFree(argv);

    TotalBytes = 1;
    DoneBytes = 0;
    TExtractOptions options;
    options.BufferSize = 64 << 10;  // so that the write stands still inside the target, not after it
    int made = 0;
    options.WrapSink = [&made](std::unique_ptr<IByteSink> inner) -> std::unique_ptr<IByteSink> {
        if (++made == kOverwriteWriter) return std::make_unique<TStandStillSink>(std::move(inner));
        return inner;
    };
    TQuietHost host;
    TMessages messages;
    ExtractArchive(archive, messages, host, options);
    if (!messages.Error.empty()) std::fprintf(stderr, "%s\n", messages.Error.c_str());
    return messages.Error.empty() ? 0 : 1;
}
