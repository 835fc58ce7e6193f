// Extracts an archive as the installer would, but slowly, and stands still where a test can kill
// it:
// - by default, once 64 MiB of an entry's temporary file are written, in the middle of an entry
//   larger than that;
// - with "in-place", once 1 MiB of a held target has been written over in place (the third writer
//   of an entry: its temporary file, the copy of the target's old bytes, then the write over the
//   target);
// - with "in-flight", before the third entry's turn, while the workers write the entries after it
//   into their temporary files, each of which stands still once 1 MiB of it is written, and commit
//   ahead of their turns those written before one stands still, as the program does.
//   slow_extract <archive> <folder that %InstallDir% stands for> [in-place | in-flight]
// Exit status: 0 the extraction ended without a message, 1 bad arguments or a message, 2 stood
// still for two minutes without being killed.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/extract_archive_win.h"
#include "global/folders_win.h"
#include "engine/run_context.h"
#include "engine/test_hooks_win.h"
#include "global/dialog_buttons.h"
#include "global/wide_win.h"

namespace {

constexpr std::int64_t kMidEntryStandStillAfter = std::int64_t{64} << 20;
constexpr std::int64_t kInPlaceStandStillAfter = std::int64_t{1} << 20;
constexpr int kOverwriteWriter = 3;
constexpr std::int64_t kInFlightStandStillAfter = std::int64_t{1} << 20;
constexpr int kInFlightStandStillAtEntry = 3;

[[noreturn]] void StandStill() {
    Sleep(120000);
    ExitProcess(2);
}

// Stands still once `after` bytes have gone through it.
class TStandStillSink final : public IByteSink {
public:
    TStandStillSink(std::unique_ptr<IByteSink> inner, std::int64_t after) : inner_(std::move(inner)), after_(after) {}
    bool Write(const void* data, std::size_t size) override {
        if (written_ >= after_) StandStill();
        written_ += static_cast<std::int64_t>(size);
        return inner_->Write(data, size);
    }

private:
    std::unique_ptr<IByteSink> inner_;
    std::int64_t after_;
    std::int64_t written_ = 0;
};

void StandStillAfter(std::int64_t after) {
    test_hooks::WrapSink = [after](std::unique_ptr<IByteSink> inner) -> std::unique_ptr<IByteSink> {
        return std::make_unique<TStandStillSink>(std::move(inner), after);
    };
}

// Where the test keeps the records of runs in flight, if it named a key of its own
// (tests/support/private_records.h).
void UsePrivateRecords() {
    wchar_t folder[32768];
    const DWORD length = GetEnvironmentVariableW(L"TEST_STAGING_RECORDS", folder, 32768);
    if (length == 0 || length >= 32768) return;
    test_hooks::StagingRecordKey = [key = Narrow(folder)] { return key; };
}

class TSlowHost final : public IExtractHost {
public:
    void SetFileNameCaption(const std::string&) override {}
    void SetGaugePosition(std::int32_t) override {}
    void ProcessMessages() override { Sleep(5); }
    bool Paused() const override { return false; }
    int AskUser(const std::string&, unsigned) override { return mrAbort; }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3 || argc > 4) return 1;
    const std::string archive = Narrow(argv[1]);
    TRunContext run;
    run.InstallDir = Narrow(argv[2]);
    const std::wstring mode = argc == 4 ? argv[3] : L"";
    LocalFree(argv);
    if (!mode.empty() && mode != L"in-place" && mode != L"in-flight") return 1;

    run.TotalBytes = static_cast<std::uint32_t>(GetFileSizeByName(archive));
    // A tick, and so a slow processing of messages, after every other block.
    UsePrivateRecords();
    test_hooks::ExtractionClock = [now = std::uint64_t{0}]() mutable { return now += 30; };
    // Small blocks, so that it stands still inside a file, not after it.
    test_hooks::CopyBufferSize = [] { return std::size_t{64} << 10; };
    std::atomic<int> made{0};
    int entries = 0;
    if (mode == L"in-place") {
        test_hooks::WrapSink = [&made](std::unique_ptr<IByteSink> inner) -> std::unique_ptr<IByteSink> {
            if (++made == kOverwriteWriter) return std::make_unique<TStandStillSink>(std::move(inner), kInPlaceStandStillAfter);
            return inner;
        };
    } else if (mode == L"in-flight") {
        StandStillAfter(kInFlightStandStillAfter);
        test_hooks::BeforeEntry = [&entries](std::size_t, const std::function<void()>&) {
            if (++entries == kInFlightStandStillAtEntry) StandStill();
        };
    } else {
        StandStillAfter(kMidEntryStandStillAfter);
    }
    TSlowHost host;
    TMessages messages;
    ExtractArchive(archive, messages, run, host);
    if (!messages.Error.empty()) std::fprintf(stderr, "%s\n", messages.Error.c_str());
    return messages.Error.empty() ? 0 : 1;
}
