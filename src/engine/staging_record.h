// What the records of runs in flight hold, and whom they may be trusted from. A record names each
// staging folder a run made (engine/staging_win.h) with the folder's identity, so that the next run
// removes what a killed one left, and only that. The records live in a place only administrators
// can write; all the same, each line is judged again when it is read: a line names a local folder
// under a staging folder's name, or nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A folder as the file system knows it, whatever it is called now: its volume's serial number
// and its file ID. All zeros: not known (the line was written before the folder was made).
struct TFolderIdentity {
    std::uint64_t Volume = 0;
    std::array<std::uint8_t, 16> Id{};
    bool Known() const;
    bool operator==(const TFolderIdentity&) const = default;
};

// One line of a record: the staging folder's path and, once it was made, its identity.
struct TStagingLine {
    TFolderIdentity Identity;
    std::string Path;  // UTF-8, "X:\...\~<hex>.stage"
};

// The most lines one record holds: one run makes at most a staging folder per target folder of an
// archive, and an archive names at most this many.
inline constexpr std::size_t kMaxStagingLines = 1024;
// The longest path a line may hold, in bytes of UTF-8: Windows' own limit of 32,767 characters,
// each at most three bytes.
inline constexpr std::size_t kMaxStagingPathBytes = 32767 * 3;

// True for the only folders a run stages in: a drive letter's absolute path ("X:\..."), every
// component a plain name (no "." or "..", no empty one, none of the characters Windows refuses in
// a name, no stream or device syntax), the last one a staging folder's name. A network path, a
// device or extended form, a relative one and anything else is false.
bool IsStagingPath(std::string_view path);
// True when `folder` is one a run may stage in: a staging folder inside it would be a staging path.
bool MayStageIn(std::string_view folder);

// The bytes of a line as the record stores them: the identity (8 bytes of volume, 16 of ID, little
// endian), then the path.
std::string EncodeStagingLine(const TStagingLine& line);
// The line those bytes hold; nothing when they are not a line of a record (too short, too long, a
// path that IsStagingPath refuses).
std::optional<TStagingLine> DecodeStagingLine(std::string_view bytes);

// Which process a record belongs to: it is in flight while that process runs.
struct TRecordOwner {
    std::uint32_t ProcessId = 0;
    std::uint64_t CreationTime = 0;  // the process's, in the system's 100 ns units
    bool operator==(const TRecordOwner&) const = default;
};
std::string EncodeRecordOwner(const TRecordOwner& owner);
std::optional<TRecordOwner> DecodeRecordOwner(std::string_view bytes);

// One entry of an access list as the check of the records' place sees it.
struct TAccessEntry {
    enum class TKind { Allow, Deny, Other } Kind = TKind::Allow;
    std::string Sid;  // in string form, "S-1-5-32-544"
    std::uint32_t Mask = 0;
    bool InheritOnly = false;  // applies to the keys below only, not to the place itself
};

enum class TPlaceVerdict {
    Trusted,
    OwnerNotTrusted,  // owned by someone other than the system or the administrators
    NoAccessList,     // a missing (null) access list lets everyone do everything
    OthersMayWrite,   // someone else may change it or what is made in it
};
// The records' place is trusted only when no one but the system and the administrators could
// have written what it holds: its owner is one of them, and no entry of its access list lets anyone
// else change it, its records, or its access list (an entry that passes to the records below
// counts as much as one for the place). Entries that deny are no risk; kinds of entry the check
// does not know are one.
TPlaceVerdict JudgeRecordPlace(const std::string& ownerSid, bool hasAccessList,
                               const std::vector<TAccessEntry>& entries);
