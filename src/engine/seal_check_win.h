// The seal check of a run: the archives present are what the vendor sealed. The judgement itself
// is the portable one dtpack makes too (seal_judgement.h); here the run's files and CNG.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/file_stream_win.h"
#include "engine/seal_judgement.h"

// One archive as the run holds it open for the whole run.
struct TSealedArchive {
    std::string FileName;  // as listed in the seal: "UpdatesMap.dt"
    std::string Path;      // as messages name it
    TFileRange Bytes;      // read through positional reads; the file pointer may move
    // Its digest when the run has already read it whole (a bundle's part, checked against the
    // bundle's descriptor): it is not read again.
    std::optional<TSha256Digest> Digest;
};

// The seal files in the folder `sourceDir`.
TSealFileReader SealFilesIn(const std::string& sourceDir);
TSealFile ReadSealFile(const TFileRange& range, std::size_t limit);

// Why the seal refused an archive, as the log says it; empty for None.
std::string_view SealFaultText(TSealFault fault);

// The judgement of seal_judgement.h over the archives the run holds, through CNG: an empty message
// when the seal vouches for every archive in `present` (in the run's order), else the message the
// run stops with before its first write. `processMessages` runs at least every 50 ms of the clock
// (test_hooks::SealCheckClock, else GetTickCount64) while archives are read.
TSealVerdict VerifySeal(const TSealFileReader& read, std::span<const TSealedArchive> present,
                        const std::optional<TSealKey>& key, const std::function<void()>& processMessages);
// The seal files beside the archives, in `sourceDir`.
inline TSealVerdict VerifySeal(const std::string& sourceDir, std::span<const TSealedArchive> present,
                               const std::optional<TSealKey>& key, const std::function<void()>& processMessages) {
    return VerifySeal(SealFilesIn(sourceDir), present, key, processMessages);
}
