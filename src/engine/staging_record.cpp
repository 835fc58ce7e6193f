#include "engine/staging_record.h"

#include <algorithm>

#include "engine/little_endian.h"
#include "engine/temp_names.h"

namespace {

constexpr std::size_t kIdentityBytes = 8 + 16;

// The accounts that may write where the records live: the system, the administrators, and the
// installer service of Windows.
constexpr std::string_view kTrustedSids[] = {
    "S-1-5-18",
    "S-1-5-32-544",
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
};
// "CREATOR OWNER": in an entry that passes to what is made below, it stands for whoever makes
// it, and only administrators can make anything in the place.
constexpr std::string_view kCreatorOwnerSid = "S-1-3-0";

// The rights that change a registry key, what it holds, or who may: set a value, make a key or a
// link below it, delete it, change its access list or owner, and the generic rights that include them.
constexpr std::uint32_t kWritingRights = 0x0002u | 0x0004u | 0x0020u | 0x00010000u | 0x00040000u | 0x00080000u |
                                         0x10000000u | 0x40000000u;

bool IsTrusted(std::string_view sid) {
    return std::find(std::begin(kTrustedSids), std::end(kTrustedSids), sid) != std::end(kTrustedSids);
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A name Windows would store as it is spelt: no character it refuses, no control character, and
// no trailing dot or blank (which Windows would drop, so that the name meant another).
bool IsPlainComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return false;
    }
    return true;
}

}  // namespace

bool TFolderIdentity::Known() const { return *this != TFolderIdentity{}; }

bool IsStagingPath(std::string_view path) {
    if (path.size() < 4 || path.size() > kMaxStagingPathBytes) return false;
    if (!IsDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
    std::string_view rest = path.substr(3);
    std::string_view last;
    while (true) {
        const std::size_t slash = rest.find('\\');
        const std::string_view component = rest.substr(0, slash);
        if (!IsPlainComponent(component)) return false;
        if (slash == std::string_view::npos) {
            last = component;
            break;
        }
        rest = rest.substr(slash + 1);
    }
    return IsStagingFolderName(last);
}

bool MayStageIn(std::string_view folder) {
    return IsStagingPath(std::string(folder) + "\\" + StagingFolderName(0));
}

std::string EncodeStagingLine(const TStagingLine& line) {
    std::string bytes;
    bytes.reserve(kIdentityBytes + line.Path.size());
    AppendLittleEndian(bytes, line.Identity.Volume, 8);
    for (const std::uint8_t b : line.Identity.Id) bytes += static_cast<char>(b);
    return bytes + line.Path;
}

std::optional<TStagingLine> DecodeStagingLine(std::string_view bytes) {
    if (bytes.size() <= kIdentityBytes || bytes.size() > kIdentityBytes + kMaxStagingPathBytes) return std::nullopt;
    TStagingLine line;
    line.Identity.Volume = LittleEndian(bytes.substr(0, 8));
    for (std::size_t i = 0; i < line.Identity.Id.size(); ++i)
        line.Identity.Id[i] = static_cast<std::uint8_t>(bytes[8 + i]);
    line.Path = std::string(bytes.substr(kIdentityBytes));
    if (!IsStagingPath(line.Path)) return std::nullopt;
    return line;
}

std::string EncodeRecordOwner(const TRecordOwner& owner) {
    std::string bytes;
    AppendLittleEndian(bytes, owner.ProcessId, 4);
    AppendLittleEndian(bytes, owner.CreationTime, 8);
    return bytes;
}

std::optional<TRecordOwner> DecodeRecordOwner(std::string_view bytes) {
    if (bytes.size() != 12) return std::nullopt;
    return TRecordOwner{static_cast<std::uint32_t>(LittleEndian(bytes.substr(0, 4))), LittleEndian(bytes.substr(4, 8))};
}

TPlaceVerdict JudgeRecordPlace(const std::string& ownerSid, bool hasAccessList,
                               const std::vector<TAccessEntry>& entries) {
    if (!IsTrusted(ownerSid)) return TPlaceVerdict::OwnerNotTrusted;
    if (!hasAccessList) return TPlaceVerdict::NoAccessList;
    for (const TAccessEntry& entry : entries) {
        switch (entry.Kind) {
            case TAccessEntry::TKind::Deny: continue;
            case TAccessEntry::TKind::Other: return TPlaceVerdict::OthersMayWrite;
            case TAccessEntry::TKind::Allow: break;
        }
        if (!(entry.Mask & kWritingRights) || IsTrusted(entry.Sid)) continue;
        if (entry.InheritOnly && entry.Sid == kCreatorOwnerSid) continue;
        return TPlaceVerdict::OthersMayWrite;
    }
    return TPlaceVerdict::Trusted;
}
