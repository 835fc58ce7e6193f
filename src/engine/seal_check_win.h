// The seal check of a run: the archives present are what the vendor sealed.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "engine/file_stream_win.h"
#include "engine/seal_list.h"
#include "engine/seal_signature.h"

// One archive as the run holds it open for the whole run.
struct TSealedArchive {
    std::string FileName;  // as listed in the seal: "UpdatesMap.dt"
    std::string Path;      // as messages name it
    TFileRange Bytes;      // read through positional reads; the file pointer may move
    // Its digest when the run has already read it whole (a bundle's part, checked against the
    // bundle's descriptor): it is not read again.
    std::optional<TSha256Digest> Digest;
};

// One of the seal's files ("SHA256SUMS", "SHA256SUMS.sig") as the run finds it.
struct TSealFile {
    // Everything but "not there" counts as present: a seal that is there but cannot be read (held
    // by another program, no rights, a path the system refuses) fails the check, never skips it.
    bool Present = false;
    bool TooLarge = false;  // larger than the limit, and not read
    // Nothing when the file is larger than the limit or cannot be read whole.
    std::optional<std::string> Bytes;
};
// Reads the seal file of that name, at most `limit` bytes of it.
using TSealFileReader = std::function<TSealFile(std::string_view name, std::size_t limit)>;

// The seal files in the folder `sourceDir`.
TSealFileReader SealFilesIn(const std::string& sourceDir);
// At most limit + 1 bytes of the range are read, so a huge file costs no more than a small one.
TSealFile ReadSealFile(const TFileRange& range, std::size_t limit);

struct TSealVerdict {
    std::string Message;       // empty when the seal vouches for every archive
    std::size_t Concerned = 0;  // the archive of `present` the message is about
    // Why the seal does not vouch for that archive, for the log (texts::kSeal...); empty when it
    // does, when the archive could not be read and when the check itself failed (the message says
    // why).
    std::string Reason;
};

// An empty message when the seal vouches for every archive in `present` (in the run's order), else
// the message the run stops with before its first write, and the archive it concerns (the first one
// when the seal could not be judged at all):
// - an archive listed in "SHA256SUMS" whose bytes differ: "Архив повреждён" naming it;
// - with `key`: unless "SHA256SUMS.sig" verifies over "SHA256SUMS" with it, and the list names every
//   archive present, "Подлинность архива не подтверждена" naming the first one not covered;
// - without `key`: with no "SHA256SUMS" nothing is checked; with one, every archive present must be
//   listed in it, as above.
// The seal files are read through `read`.
// Each archive is read once, through a bounded buffer; `processMessages` runs at least every 50 ms
// of the clock (test_hooks::SealCheckClock, else GetTickCount64) while archives are read.
TSealVerdict VerifySeal(const TSealFileReader& read, std::span<const TSealedArchive> present,
                        const std::optional<TSealKey>& key, const std::function<void()>& processMessages);
// The seal files beside the archives, in `sourceDir`.
inline TSealVerdict VerifySeal(const std::string& sourceDir, std::span<const TSealedArchive> present,
                               const std::optional<TSealKey>& key, const std::function<void()>& processMessages) {
    return VerifySeal(SealFilesIn(sourceDir), present, key, processMessages);
}
