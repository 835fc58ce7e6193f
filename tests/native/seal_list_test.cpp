#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/seal_list.h"

namespace {

const std::string kHexA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // SHA-256 of "abc"
const std::string kHexB = std::string(64, '0');

std::string DigestOf(const std::vector<TSealLine>& lines, const std::string& name) {
    const auto digest = ListedDigest(lines, name);
    return digest ? DigestHex(*digest) : "-";
}

}  // namespace

TEST(SealList, ReadsTheFormsSha256sumWrites) {
    struct Case {
        const char* Why;
        std::string Text;
        std::string Map, Work;
    };
    const Case cases[] = {
        {"text mode", kHexA + "  UpdatesMap.dt\n" + kHexB + "  UpdatesWork.dt\n", kHexA, kHexB},
        {"binary mode", kHexA + " *UpdatesMap.dt\n", kHexA, "-"},
        {"other files listed too", kHexB + "  setup.exe\n" + kHexA + "  UpdatesMap.dt\n" + kHexB + "  readme.txt\n",
         kHexA, "-"},
        {"no line feed at the end", kHexA + "  UpdatesWork.dt", "-", kHexA},
        {"CR LF lines", kHexA + "  UpdatesMap.dt\r\n" + kHexB + "  UpdatesWork.dt\r\n", kHexA, kHexB},
        {"an escaped name of another file", "\\" + kHexB + "  a\\\\b\\nc\n" + kHexA + "  UpdatesMap.dt\n", kHexA, "-"},
        {"a name with blanks", kHexA + "  Updates Map.dt\n" + kHexB + "  UpdatesMap.dt\n", kHexB, "-"},
        {"only exact names count", kHexA + "  ./UpdatesMap.dt\n" + kHexB + "  updateswork.dt\n", "-", "-"},
    };
    for (const Case& c : cases) {
        const auto lines = ParseSealList(c.Text);
        EXPECT_EQ(DigestOf(lines, "UpdatesMap.dt"), c.Map) << c.Why;
        EXPECT_EQ(DigestOf(lines, "UpdatesWork.dt"), c.Work) << c.Why;
    }
    EXPECT_EQ(DigestOf(ParseSealList("\\" + kHexB + "  a\\\\b\\nc\n"), "a\\b\nc"), kHexB);
}

TEST(SealList, AnyLineOutOfFormatListsNothing) {
    const std::string good = kHexA + "  UpdatesMap.dt\n";
    const std::pair<const char*, std::string> cases[] = {
        {"upper-case digits", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD  UpdatesWork.dt\n"},
        {"63 digits", kHexA.substr(1) + "  UpdatesWork.dt\n"},
        {"65 digits", kHexA + "0  UpdatesWork.dt\n"},
        {"one blank", kHexA + " UpdatesWork.dt\n"},
        {"a tab", kHexA + "\tUpdatesWork.dt\n"},
        {"no name", kHexA + "  \n"},
        {"a blank line", "\n"},
        {"a comment", "# made by hand\n"},
        {"a BSD-style line", "SHA256 (UpdatesWork.dt) = " + kHexA + "\n"},
        {"a bad escape", "\\" + kHexB + "  a\\tb\n"},
        {"a name listed twice", kHexB + "  UpdatesMap.dt\n"},
    };
    ASSERT_EQ(ParseSealList(good).size(), 1u);
    EXPECT_EQ(ReadSealList(good).Fault, TSealListFault::None);
    for (const auto& [why, bad] : cases) {
        EXPECT_TRUE(ParseSealList(good + bad).empty()) << why;
        EXPECT_TRUE(ParseSealList(bad + good).empty()) << why;
        // The reason, for the log: a name listed twice is no line out of format.
        const TSealListFault fault =
            std::string(why) == "a name listed twice" ? TSealListFault::NamedTwice : TSealListFault::LineOutOfFormat;
        EXPECT_EQ(ReadSealList(good + bad).Fault, fault) << why;
    }
}

TEST(SealList, MoreThan64KiBListsNothing) {
    std::string text = kHexA + "  UpdatesMap.dt\n";
    for (int i = 0; text.size() < kMaxSealListBytes; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%06d.bin", i);
        text += kHexB + "  " + name + "\n";
    }
    text.resize(text.rfind('\n', kMaxSealListBytes - 1) + 1);
    ASSERT_LE(text.size(), kMaxSealListBytes);
    EXPECT_EQ(DigestOf(ParseSealList(text), "UpdatesMap.dt"), kHexA) << "a list of up to 64 KiB is read";
    text.append(kMaxSealListBytes + 1 - text.size(), ' ');
    text.back() = '\n';
    EXPECT_TRUE(ParseSealList(text).empty());
    EXPECT_EQ(ReadSealList(text).Fault, TSealListFault::TooLarge);
}

TEST(SealList, WritesLinesItReadsBack) {
    TSha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::string line = SealLine(digest, "UpdatesWork.dt");
    EXPECT_EQ(line, "01080f161d242b323940474e555c636a71787f868d949ba2a9b0b7bec5ccd3da  UpdatesWork.dt\n");
    EXPECT_EQ(ListedDigest(ParseSealList(line), "UpdatesWork.dt"), digest);
}
