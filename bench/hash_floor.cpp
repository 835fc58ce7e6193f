// The floor of a sealed run's extra time: SHA-256 of an archive through CNG's BCryptHashData
// alone, the file read beforehand chunk by chunk (1 MiB, as the seal check reads it) and only
// the hashing timed.
//   hash_floor <file>
// Prints: hash_ms=<the BCryptHashData calls> read_ms=<the reads> bytes=<hashed>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "bench_common_win.h"
#include "engine/sha256_win.h"
#include "global/handles_win.h"
#include "global/win_error_win.h"

int main() {
    try {
        const std::vector<std::string> args = bench::Arguments();
        if (args.size() != 1) {
            std::fprintf(stderr, "usage: hash_floor <file>\n");
            return 2;
        }
        UniqueHandle file(CreateFileW(Widen(args[0]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) RaiseLastError("CreateFileW " + args[0]);
        std::vector<std::uint8_t> buffer(1u << 20);
        TSha256 hash;
        double hashMs = 0;
        double readMs = 0;
        std::uint64_t bytes = 0;
        for (;;) {
            const bench::Stopwatch read;
            DWORD got = 0;
            if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
                RaiseLastError("ReadFile");
            readMs += read.ElapsedMs();
            if (got == 0) break;
            const bench::Stopwatch hashing;
            hash.Update(std::span(buffer.data(), got));
            hashMs += hashing.ElapsedMs();
            bytes += got;
        }
        const bench::Stopwatch finishing;
        hash.Finish();
        hashMs += finishing.ElapsedMs();
        std::printf("hash_ms=%.1f read_ms=%.1f bytes=%llu\n", hashMs, readMs, static_cast<unsigned long long>(bytes));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hash_floor: %s\n", error.what());
        return 1;
    }
}
