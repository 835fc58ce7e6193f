// The seal check of a run: the archives present are what the vendor sealed.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "engine/seal_signature.h"

// One archive as the run holds it open for the whole run.
struct TSealedArchive {
    std::string FileName;  // as listed in the seal: "UpdatesMap.dt"
    std::string Path;      // as messages name it
    HANDLE Handle;         // read through positional reads; its file pointer may move
    std::int64_t Size;
};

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
// - without `key`: with no "SHA256SUMS" in `sourceDir` nothing is checked; with one, every archive
//   present must be listed in it, as above.
// Each archive is read once, through a bounded buffer; `processMessages` runs at least every 50 ms
// of the clock (test_hooks::SealCheckClock, else GetTickCount64) while archives are read.
TSealVerdict VerifySeal(const std::string& sourceDir, std::span<const TSealedArchive> present,
                      const std::optional<TSealKey>& key, const std::function<void()>& processMessages);
