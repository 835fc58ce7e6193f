// Extracts an archive as the installer would, but slowly, and stands still once 64 MiB of it
// are copied and before 128 MiB are, so that a test can kill it in the middle of an entry larger
// than that. With "in-place", it stands still instead once 1 MiB of a held target has been
// written over in place (the third writer of an entry: its temporary file, the copy of the
// target's old bytes, then the write over the target).
//   slow_extract <archive> <folder that %InstallDir% stands for> [in-place]
// Exit status: 0 the extraction ended without a message, 1 bad arguments or a message, 2 stood
// still for two minutes without being killed.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "engine/extract_archive_win.h"
#include "global/folders_win.h"
#include "engine/run_context.h"
#include "engine/test_hooks_win.h"
#include "global/dialog_buttons.h"
#include "global/wide_win.h"

namespace {

constexpr std::int64_t kStandStillFrom = std::int64_t{64} << 20;
constexpr std::int64_t kStandStillUntil = std::int64_t{128} << 20;

constexpr std::int64_t kInPlaceStandStillAfter = std::int64_t{1} << 20;
constexpr int kOverwriteWriter = 3;

[[noreturn]] void StandStill() {
    Sleep(120000);
    ExitProcess(2);
}

class TStandStillSink final : public IByteSink {
public:
    explicit TStandStillSink(std::unique_ptr<IByteSink> inner) : inner_(std::move(inner)) {}
    bool Write(const void* data, std::size_t size) override {
        if (written_ >= kInPlaceStandStillAfter) StandStill();
        written_ += static_cast<std::int64_t>(size);
        return inner_->Write(data, size);
    }

private:
    std::unique_ptr<IByteSink> inner_;
    std::int64_t written_ = 0;
};

class TSlowHost final : public IExtractHost {
public:
    void SetFileNameCaption(const std::string&) override {}
    void SetGaugePosition(std::int32_t position) override { position_ = position; }
    void ProcessMessages() override {
        Sleep(5);
        if (position_ >= kStandStillFrom && position_ < kStandStillUntil) StandStill();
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
    if (!argv || argc < 3 || argc > 4 || (argc == 4 && std::wstring_view(argv[3]) != L"in-place")) return 1;
    const std::string archive = Narrow(argv[1]);
    TRunContext run;
    run.InstallDir = Narrow(argv[2]);
    const bool inPlace = argc == 4;
    LocalFree(argv);

    // The gauge counts bytes one to one, so the host sees how far the entry has come.
    run.TotalBytes = static_cast<std::uint32_t>(GetFileSizeByName(archive));
    // A tick, and so a slow processing of messages, after every other block.
    test_hooks::ExtractionClock = [now = std::uint64_t{0}]() mutable { return now += 30; };
    int made = 0;
    if (inPlace) {
        test_hooks::CopyBufferSize = [] { return std::size_t{64} << 10; };  // so that it stands still inside the target, not after it
        test_hooks::WrapSink = [&made](std::unique_ptr<IByteSink> inner) -> std::unique_ptr<IByteSink> {
            if (++made == kOverwriteWriter) return std::make_unique<TStandStillSink>(std::move(inner));
            return inner;
        };
    }
    TSlowHost host;
    TMessages messages;
    ExtractArchive(archive, messages, run, host);
    if (!messages.Error.empty()) std::fprintf(stderr, "%s\n", messages.Error.c_str());
    return messages.Error.empty() ? 0 : 1;
}
