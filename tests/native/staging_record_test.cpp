// What a record of a run in flight may name, how its lines are stored, and whom its place may be
// trusted from: each decision as a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/staging_record.h"

namespace {

struct TPathCase {
    const char* Path;
    bool Staging;
};

// A line names one local folder under a staging folder's name, or nothing: not a network host
// (the run would hand the administrator's credentials to it, or wait on it), not a device, not a
// place relative to something the reader cannot see.
const TPathCase kPaths[] = {
    {"C:\\Program Files\\Korlund\\VelmoraMap\\~0123abcd.stage", true},
    {"d:\\~0123abcd.stage", true},
    {"C:\\Папка\\~89abcdef.stage", true},
    {"\\\\server\\share\\~0123abcd.stage", false},
    {"\\\\?\\C:\\x\\~0123abcd.stage", false},
    {"\\\\.\\C:\\x\\~0123abcd.stage", false},
    {"\\\\?\\UNC\\server\\share\\~0123abcd.stage", false},
    {"\\??\\C:\\x\\~0123abcd.stage", false},
    {"\\x\\~0123abcd.stage", false},
    {"C:x\\~0123abcd.stage", false},
    {"x\\~0123abcd.stage", false},
    {"~0123abcd.stage", false},
    {"C:\\x\\..\\~0123abcd.stage", false},
    {"C:\\x\\.\\~0123abcd.stage", false},
    {"C:\\x\\\\~0123abcd.stage", false},
    {"C:\\x /\\~0123abcd.stage", false},
    {"C:\\x.\\~0123abcd.stage", false},
    {"C:\\x \\~0123abcd.stage", false},
    {"C:\\x:stream\\~0123abcd.stage", false},
    {"C:\\x\\~0123abcd.stage:stream", false},
    {"C:\\x\\~0123abcd.stage\\", false},
    {"C:\\x\\~0123ABCD.stage", false},
    {"C:\\x\\~0123abcd.tmp", false},
    {"C:\\x\\Windows", false},
    {"1:\\x\\~0123abcd.stage", false},
    {"C:\\x\ty\\~0123abcd.stage", false},
    {"", false},
};

TEST(StagingRecord, OnlyALocalStagingFolderMayBeNamed) {
    for (const TPathCase& c : kPaths) EXPECT_EQ(IsStagingPath(c.Path), c.Staging) << c.Path;
    EXPECT_FALSE(IsStagingPath("C:\\" + std::string(kMaxStagingPathBytes, 'a') + "\\~0123abcd.stage"));
}

TEST(StagingRecord, ARunStagesOnlyInFoldersARecordMayName) {
    EXPECT_TRUE(MayStageIn("C:\\Program Files\\Korlund\\VelmoraMap"));
    EXPECT_TRUE(MayStageIn("C:"));  // a drive's root: "C:\~x.stage"
    EXPECT_FALSE(MayStageIn("\\\\server\\share\\Korlund"));
    EXPECT_FALSE(MayStageIn("\\\\?\\C:\\Korlund"));
    EXPECT_FALSE(MayStageIn("C:\\Korlund\\..\\Windows"));
}

TEST(StagingRecord, ALineKeepsItsIdentityAndPathAndNothingElseIsALine) {
    TStagingLine line;
    line.Identity.Volume = 0x1122334455667788ull;
    for (std::size_t i = 0; i < line.Identity.Id.size(); ++i) line.Identity.Id[i] = static_cast<std::uint8_t>(0xF0 + i);
    line.Path = "C:\\Korlund\\VelmoraMap\\~0123abcd.stage";
    const std::string bytes = EncodeStagingLine(line);
    ASSERT_EQ(bytes.size(), 24 + line.Path.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x88u);  // little endian
    const std::optional<TStagingLine> back = DecodeStagingLine(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Identity, line.Identity);
    EXPECT_TRUE(back->Identity.Known());
    EXPECT_EQ(back->Path, line.Path);

    // Noted before the folder is made: no identity yet.
    TStagingLine noted;
    noted.Path = line.Path;
    const std::optional<TStagingLine> notedBack = DecodeStagingLine(EncodeStagingLine(noted));
    ASSERT_TRUE(notedBack);
    EXPECT_FALSE(notedBack->Identity.Known());

    EXPECT_FALSE(DecodeStagingLine(""));
    EXPECT_FALSE(DecodeStagingLine(bytes.substr(0, 24)));
    EXPECT_FALSE(DecodeStagingLine(bytes.substr(0, 20)));
    EXPECT_FALSE(DecodeStagingLine(bytes.substr(0, 24) + "\\\\host\\share\\~0123abcd.stage"));
    EXPECT_FALSE(DecodeStagingLine(bytes.substr(0, 24) + "C:\\" + std::string(kMaxStagingPathBytes, 'a')));
}

TEST(StagingRecord, AnOwnerIsAProcessAndItsStart) {
    const TRecordOwner owner{0x01020304u, 0x0102030405060708ull};
    const std::string bytes = EncodeRecordOwner(owner);
    EXPECT_EQ(bytes.size(), 12u);
    EXPECT_EQ(DecodeRecordOwner(bytes), owner);
    EXPECT_FALSE(DecodeRecordOwner(bytes.substr(0, 11)));
    EXPECT_FALSE(DecodeRecordOwner(bytes + "x"));
}

constexpr const char* kSystem = "S-1-5-18";
constexpr const char* kAdministrators = "S-1-5-32-544";
constexpr const char* kTrustedInstaller = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr const char* kUsers = "S-1-5-32-545";
constexpr const char* kEveryone = "S-1-1-0";
constexpr const char* kAuthenticatedUsers = "S-1-5-11";
constexpr const char* kCreatorOwner = "S-1-3-0";
constexpr const char* kSomeUser = "S-1-5-21-1-2-3-1001";
constexpr std::uint32_t kFull = 0xF003F;  // KEY_ALL_ACCESS
constexpr std::uint32_t kRead = 0x20019;  // KEY_READ
using K = TAccessEntry::TKind;

struct TPlaceCase {
    const char* Name;
    const char* Owner;
    bool HasAccessList;
    std::vector<TAccessEntry> Entries;
    TPlaceVerdict Verdict;
};

// The place the run makes (owner Administrators, the system and the administrators in full, users
// reading) is trusted; a place someone else made first, or could change, is not.
const TPlaceCase kPlaces[] = {
    {"AsTheRunMakesIt", kAdministrators, true,
     {{K::Allow, kSystem, kFull, false}, {K::Allow, kAdministrators, kFull, false}}, TPlaceVerdict::Trusted},
    {"OwnedByTheSystem", kSystem, true, {{K::Allow, kSystem, kFull, false}}, TPlaceVerdict::Trusted},
    {"OwnedByTheInstallerService", kTrustedInstaller, true, {{K::Allow, kTrustedInstaller, kFull, false}},
     TPlaceVerdict::Trusted},
    {"UsersMayRead", kAdministrators, true,
     {{K::Allow, kAdministrators, kFull, false}, {K::Allow, kUsers, kRead, false}, {K::Allow, kUsers, kRead, true}},
     TPlaceVerdict::Trusted},
    {"CreatorOwnerOfWhatAdministratorsMake", kAdministrators, true,
     {{K::Allow, kAdministrators, kFull, false}, {K::Allow, kCreatorOwner, kFull, true}}, TPlaceVerdict::Trusted},
    {"DeniedToEveryone", kAdministrators, true,
     {{K::Deny, kEveryone, kFull, false}, {K::Allow, kAdministrators, kFull, false}}, TPlaceVerdict::Trusted},
    {"MadeByAUserFirst", kSomeUser, true, {{K::Allow, kSomeUser, kFull, false}}, TPlaceVerdict::OwnerNotTrusted},
    {"OwnedByUsers", kUsers, true, {{K::Allow, kAdministrators, kFull, false}}, TPlaceVerdict::OwnerNotTrusted},
    {"NullAccessList", kAdministrators, false, {}, TPlaceVerdict::NoAccessList},
    {"UsersMaySetValues", kAdministrators, true,
     {{K::Allow, kAdministrators, kFull, false}, {K::Allow, kUsers, kRead | 0x0002, false}},
     TPlaceVerdict::OthersMayWrite},
    {"UsersMayMakeKeys", kAdministrators, true, {{K::Allow, kUsers, 0x0004, false}}, TPlaceVerdict::OthersMayWrite},
    {"UsersMayMakeLinks", kAdministrators, true, {{K::Allow, kUsers, 0x0020, false}}, TPlaceVerdict::OthersMayWrite},
    {"AuthenticatedUsersMayDelete", kAdministrators, true, {{K::Allow, kAuthenticatedUsers, 0x00010000, false}},
     TPlaceVerdict::OthersMayWrite},
    {"EveryoneMayChangeTheAccessList", kAdministrators, true, {{K::Allow, kEveryone, 0x00040000, false}},
     TPlaceVerdict::OthersMayWrite},
    {"AUserMayTakeOwnership", kAdministrators, true, {{K::Allow, kSomeUser, 0x00080000, false}},
     TPlaceVerdict::OthersMayWrite},
    {"GenericWriteForUsers", kAdministrators, true, {{K::Allow, kUsers, 0x40000000, false}},
     TPlaceVerdict::OthersMayWrite},
    {"GenericAllForEveryone", kAdministrators, true, {{K::Allow, kEveryone, 0x10000000, false}},
     TPlaceVerdict::OthersMayWrite},
    {"UsersMayWriteTheRecordsBelow", kAdministrators, true,
     {{K::Allow, kAdministrators, kFull, false}, {K::Allow, kUsers, kFull, true}}, TPlaceVerdict::OthersMayWrite},
    {"CreatorOwnerOfThePlaceItself", kAdministrators, true, {{K::Allow, kCreatorOwner, kFull, false}},
     TPlaceVerdict::OthersMayWrite},
    {"AnEntryOfAnUnknownKind", kAdministrators, true, {{K::Other, kAdministrators, kFull, false}},
     TPlaceVerdict::OthersMayWrite},
};

TEST(StagingRecord, ThePlaceIsTrustedOnlyWhenOnlyAdministratorsCouldHaveWrittenIt) {
    for (const TPlaceCase& c : kPlaces)
        EXPECT_EQ(JudgeRecordPlace(c.Owner, c.HasAccessList, c.Entries), c.Verdict) << c.Name;
}

}  // namespace
