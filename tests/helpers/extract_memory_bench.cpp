// Measures the memory that extracting one large entry takes: builds an archive with one entry of
// the given size, extracts it, and prints the process's peak working set before and after.
//   extract_memory_bench <folder> [MiB = 1024]
// The archive and the extracted file are removed at the end.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/extract_archive_win.h"
#include "engine/run_context.h"
#include "global/handles_win.h"
#include "global/dialog_buttons.h"
#include "global/wide_win.h"

namespace {

// Stands in for the installer's window with nobody to ask: it is never paused, and a question gets
// mrAbort at once, so the measurement cannot hang on input.
class TQuietHost final : public IExtractHost {
public:
    void SetFileNameCaption(const std::string&) override {}
    void SetGaugePosition(std::int32_t) override {}
    void ProcessMessages() override { ++Processed; }
    bool Paused() const override { return false; }
    int AskUser(const std::string&, unsigned) override { return mrAbort; }
    int Processed = 0;
};

// The peak is a high-water mark that never falls during the process's life, so a later reading
// shows growth only where it passes the earlier one. Returns 0 if the query fails.
SIZE_T PeakWorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

// A short write counts as a failure too, even when WriteFile itself reports success.
bool WriteAll(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

bool BuildArchive(const std::wstring& path, const std::string& storedPath, std::int32_t length) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // The block starts right after the table: count, skipped value, path, NUL, offset. For the
    // 20-byte path main passes, that is 4 + 4 + 20 + 1 + 4 = 33, where the length field lies; the
    // data follows at 37.
    const auto offset = static_cast<std::int32_t>(4 + 4 + storedPath.size() + 1 + 4);
    std::string head;
    auto int32 = [&head](std::int32_t value) { head.append(reinterpret_cast<const char*>(&value), 4); };
    int32(1);
    int32(0);
    head += storedPath;
    head.push_back('\0');
    int32(offset);
    int32(length);
    if (!WriteAll(file.Get(), head.data(), static_cast<DWORD>(head.size()))) return false;
    // One reused 1 MiB piece keeps the builder's own memory small, so that it does not raise the
    // peak and hide what the extraction takes.
    std::vector<char> chunk(1 << 20);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 7);
    for (std::int64_t left = length; left > 0; left -= static_cast<std::int64_t>(chunk.size())) {
        const auto size = static_cast<DWORD>(std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
        if (!WriteAll(file.Get(), chunk.data(), size)) return false;
    }
    return true;
}

std::int64_t FileSize(const std::wstring& path) {
    // Left uninitialized, so it may be read only after the call below succeeds.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) {
        std::fprintf(stderr, "usage: extract_memory_bench <folder> [MiB]\n");
        return 1;
    }
    const std::string folder = Narrow(argv[1]);
    const long mebibytes = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 1024;
    LocalFree(argv);
    // The length must fit a signed 32-bit field: 2047 << 20 is 2146435072, while 2048 << 20 would
    // be 2^31. Text that is not a number parses as 0 and is refused here.
    if (mebibytes < 1 || mebibytes > 2047) return 1;
    const auto length = static_cast<std::int32_t>(mebibytes << 20);

    const std::wstring archive = Widen(folder + "\\bench.dt");
    // Must name the place where the stored path lands once %InstallDir% stands for the "out"
    // folder set below.
    const std::wstring target = Widen(folder + "\\out\\big.bin");
    if (!BuildArchive(archive, "%InstallDir%\\big.bin", length)) {
        std::fprintf(stderr, "archive not written\n");
        return 1;
    }
    // Read after the archive is built, so that the cost of building belongs to the baseline.
    const SIZE_T before = PeakWorkingSet();
    TRunContext run;
    run.InstallDir = folder + "\\out";
    TQuietHost host;
    TMessages messages;
    const ULONGLONG start = GetTickCount64();
    ExtractArchive(Narrow(archive), messages, run, host);
    const ULONGLONG elapsed = GetTickCount64() - start;
    const SIZE_T after = PeakWorkingSet();
    const std::int64_t written = FileSize(target);

    std::printf("entry: %ld MiB, written: %lld bytes, error: \"%s\"\n", mebibytes, static_cast<long long>(written),
                messages.Error.c_str());
    std::printf("peak working set: before extraction %.1f MiB, after %.1f MiB\n", before / 1048576.0,
                after / 1048576.0);
    std::printf("pending-message processings: %d, time: %llu ms\n", host.Processed, elapsed);

    DeleteFileW(target.c_str());
    // Removes only an empty folder, so the extracted file has to go first.
    RemoveDirectoryW(Widen(folder + "\\out").c_str());
    DeleteFileW(archive.c_str());
    return messages.Error.empty() && written == length ? 0 : 1;
}
