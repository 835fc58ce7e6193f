// The judgement of a seal ("SHA256SUMS", "SHA256SUMS.sig") over the archives of one update, as the
// run makes it before its first write and as dtpack reports it: one code for both, so that what
// dtpack says of a seal is what the installer does with it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_stream.h"
#include "engine/copy_stream.h"
#include "engine/seal_list.h"
#include "engine/seal_signature.h"
#include "engine/update_crypto.h"

// One of the seal's files as the run finds it.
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
// At most limit + 1 bytes of the source are read, so a huge file costs no more than a small one.
TSealFile ReadSealFile(ISeekableByteSource& source, std::size_t limit);

// One archive whose seal is judged.
struct TArchiveUnderSeal {
    std::string FileName;  // as listed in the seal: "UpdatesMap.dt"
    std::string Path;      // as messages name it
    // Its bytes, read from the start to the source's size; not read when Digest is known.
    ISeekableByteSource* Bytes = nullptr;
    // Its digest when it has been read whole already (a bundle's part, checked against the
    // bundle's descriptor, or hashed while dtpack copied it): it is not read again.
    std::optional<TSha256Digest> Digest;
};

// Why a seal does not vouch for an archive.
enum class TSealFault {
    None,
    ListMissing,          // no SHA256SUMS where a key requires one
    ListUnreadable,
    ListTooLarge,
    ListLineOutOfFormat,
    ListNamedTwice,
    SignatureMissing,
    SignatureInvalid,
    NotListed,            // a list the run trusts that does not name the archive
    DigestDiffers,
    ArchiveUnreadable,
};

struct TSealVerdict {
    std::string Message;        // empty when the seal vouches for every archive
    std::size_t Concerned = 0;  // the archive the message is about
    // Why, for the log and for dtpack; None when the seal vouches for every archive and when the
    // check itself failed (the message says why).
    TSealFault Reason = TSealFault::None;
};

struct TSealJudgement {
    // False when nothing was checked: no key, and no SHA256SUMS (a setup.exe built without a key
    // installs such archives unchecked).
    bool Checked = false;
    // Why the list vouches for nothing, when it does not (a fault of the list or its signature).
    TSealFault ListFault = TSealFault::None;
    bool SignatureVerified = false;  // with a key: SHA256SUMS.sig verifies over SHA256SUMS
    // Per archive: None when vouched for; nothing when the run never judged it (it stops before).
    std::vector<std::optional<TSealFault>> Archives;
    // What the run does: the first failure, in its order.
    TSealVerdict Verdict;
};

struct TSealJudging {
    // Runs at least every 50 ms of the pacing's clock while archives are read, and after each.
    TCopyPacing Pacing;
    std::function<void()> AfterArchive;
    // dtpack's report: every archive judged, where the run stops at the first failure.
    bool EveryArchive = false;
};

// The seal over `present` (in the run's order), read through `read`:
// - with `key`: unless "SHA256SUMS.sig" verifies over "SHA256SUMS" with it, and the list names
//   every archive present, "Подлинность архива не подтверждена" naming the first one not covered;
// - without `key`: with no "SHA256SUMS" nothing is checked; with one, every archive present must be
//   listed in it, as above;
// - an archive listed whose bytes differ: "Архив повреждён" naming it.
// Every archive is judged covered or not before any is read: an archive the seal does not vouch
// for is refused whatever its bytes are. Each is read once, through a bounded buffer. Raises
// nothing: a failure of the cryptography is the message.
TSealJudgement JudgeSeal(const TSealFileReader& read, std::span<const TArchiveUnderSeal> present,
                         const std::optional<TSealKey>& key, const IUpdateCrypto& crypto, const TSealJudging& judging);
