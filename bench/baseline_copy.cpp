// The fair baseline for extraction: copies byte ranges of one file into target files through a
// 1 MiB buffer, with nothing else around it (no temporary file, no rename, no messages). It reads
// and writes the same bytes as an extraction of the archive does.
//   baseline_copy <source file> <list file>
// Each line of the list file (UTF-8): <first byte> <length> <target path>, separated by tabs.
// The folder of a target is created when it differs from the previous target's folder.
// Prints: elapsed_ms=<the copying, list excluded> bytes=<copied> peak_ws_mib=<peak working set>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_common_win.h"
#include "global/handles_win.h"
#include "global/win_error_win.h"

namespace {

constexpr DWORD kBufferSize = 1u << 20;

struct Range {
    std::int64_t first;
    std::int64_t length;
    std::wstring target;
};

std::vector<Range> ReadList(const std::string& listPath) {
    UniqueHandle file(CreateFileW(Widen(listPath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) RaiseLastError("CreateFileW " + listPath);
    std::string text;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    std::vector<Range> ranges;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) throw std::runtime_error("bad line: " + line);
        ranges.push_back(Range{std::stoll(line.substr(0, tab1)), std::stoll(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                               Widen(line.substr(tab2 + 1))});
    }
    return ranges;
}

std::wstring FolderOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void CopyRange(HANDLE source, const Range& range, std::vector<char>& buffer) {
    LARGE_INTEGER to;
    to.QuadPart = range.first;
    if (!SetFilePointerEx(source, to, nullptr, FILE_BEGIN)) RaiseLastError("SetFilePointerEx");
    UniqueHandle target(CreateFileW(range.target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!target) RaiseLastError("CreateFileW " + Narrow(range.target));
    for (std::int64_t left = range.length; left > 0;) {
        const DWORD ask = static_cast<DWORD>(std::min<std::int64_t>(left, kBufferSize));
        DWORD got = 0;
        if (!ReadFile(source, buffer.data(), ask, &got, nullptr)) RaiseLastError("ReadFile");
        if (got != ask) throw std::runtime_error("short read");
        DWORD put = 0;
        if (!WriteFile(target.Get(), buffer.data(), got, &put, nullptr) || put != got) RaiseLastError("WriteFile");
        left -= got;
    }
}

}  // namespace

int main() {
    try {
        const std::vector<std::string> args = bench::Arguments();
        if (args.size() != 2) {
            std::fprintf(stderr, "usage: baseline_copy <source file> <list file>\n");
            return 2;
        }
        const std::vector<Range> ranges = ReadList(args[1]);
        std::vector<char> buffer(kBufferSize);

        bench::WarmMemory();
        const bench::Stopwatch clock;
        UniqueHandle source(CreateFileW(Widen(args[0]).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!source) RaiseLastError("CreateFileW " + args[0]);
        std::wstring lastFolder;
        std::int64_t bytes = 0;
        for (const Range& range : ranges) {
            const std::wstring folder = FolderOf(range.target);
            if (folder != lastFolder) {
                CreateDirectoryW(folder.c_str(), nullptr);  // an existing folder is fine
                lastFolder = folder;
            }
            CopyRange(source.Get(), range, buffer);
            bytes += range.length;
        }
        source.Reset();
        const double elapsed = clock.ElapsedMs();
        std::printf("elapsed_ms=%.1f bytes=%lld files=%zu peak_ws_mib=%.1f\n", elapsed, static_cast<long long>(bytes),
                    ranges.size(), bench::PeakWorkingSetMiB());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "baseline_copy: %s\n", error.what());
        return 1;
    }
}
