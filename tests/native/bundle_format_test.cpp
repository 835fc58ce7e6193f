// The bundle's descriptor and the judgement of a bundle's size, as setup.exe and dtpack share them.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/bundle_format.h"

namespace {

// A descriptor that keeps every rule, from which the tests below make their variants by changing
// one thing. The second part starts where the first ends, at 0x600 + 100, and its digest stays
// zero.
TBundleDescriptor TwoParts() {
    TBundleDescriptor d;
    d.ImageEnd = 0x600;
    d.Parts = {{"UpdatesMap.dt", 0x600, 100, {}}, {"SHA256SUMS", 0x600 + 100, 5, {}}};
    d.Parts[0].Digest.fill(0xAB);
    d.ImageDigest.fill(0xCD);
    // 105 is the size of both parts together, 100 + 5. The end comes out at 0x600 + 112, so seven
    // bytes of padding follow the last part.
    d.BundleEnd = BundleEndFor(d.ImageEnd, 105);
    return d;
}

TEST(BundleFormat, TheDescriptorReadsBackAsWritten) {
    const TBundleDescriptor d = TwoParts();
    EXPECT_EQ(d.BundleEnd, 0x600u + 112);
    const std::optional<TBundleDescriptor> read = DecodeBundleDescriptor(EncodeBundleDescriptor(d));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ImageEnd, d.ImageEnd);
    EXPECT_EQ(read->BundleEnd, d.BundleEnd);
    EXPECT_EQ(read->ImageDigest, d.ImageDigest);
    ASSERT_EQ(read->Parts.size(), 2u);
    EXPECT_EQ(read->Parts[1].Name, "SHA256SUMS");
    EXPECT_EQ(read->Parts[0].Digest, d.Parts[0].Digest);
    // The result is a pointer, null for a name the bundle does not hold, as the next check shows.
    // This name is known to be there, so it is used directly.
    EXPECT_EQ(FindBundlePart(*read, "SHA256SUMS")->Offset, 0x600u + 100);
    EXPECT_EQ(FindBundlePart(*read, "UpdatesWork.dt"), nullptr);
    // As built: no parts.
    const std::optional<TBundleDescriptor> empty = DecodeBundleDescriptor(EncodeBundleDescriptor({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Parts.empty());
}

// Every byte of the descriptor is judged: a change that breaks its rules makes it no descriptor.
TEST(BundleFormat, ADescriptorOutOfItsRulesIsRefused) {
    struct Case {
        const char* Why;
        std::size_t At;
        std::uint8_t Value;
    };
    // The offsets follow the encoded layout: a 64-byte header, then 64 bytes for each part, with
    // the name first, the offset at 16 and the size at 24. Setting the size's low byte to 99 ends
    // the first part at 0x600 + 99 while the second still starts at 0x600 + 100. Two parts end at
    // 64 + 128 = 192, so byte 200 lies in an unused place, and byte 128 is the first of the second
    // part's name.
    const Case cases[] = {
        {"the magic", 0, 'X'},
        {"another format", 8, 3},
        {"five parts", 12, 5},
        {"a part that does not follow the image", 64 + 16, 0x01},
        {"a part's size that leaves a gap", 64 + 24, 99},
        {"a bundle end out of place", 24, 0x01},
        {"a byte past the last part", 200, 1},
        {"an empty name", 64 + 64, 0},
    };
    const std::vector<std::uint8_t> sound = EncodeBundleDescriptor(TwoParts());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // A fresh copy for each case, so that exactly one byte differs from a descriptor that is
        // accepted.
        std::vector<std::uint8_t> bytes = sound;
        bytes[c.At] = c.Value;
        EXPECT_FALSE(DecodeBundleDescriptor(bytes));
    }
}

TEST(BundleFormat, TheUpdatesIdentityReadsBackAsWritten) {
    // The cases include a name that fills its limit exactly, a version without a name, and no
    // identity at all, which is valid too.
    for (const TUpdateIdentity& identity : {TUpdateIdentity{"7.3.19.4", "Velmora весна 2025"}, TUpdateIdentity{"65535", ""},
                                            TUpdateIdentity{"1.0.0.0", std::string(kUpdateNameBytes, 'n')},
                                            TUpdateIdentity{}}) {
        SCOPED_TRACE(identity.Version);
        TBundleDescriptor d = TwoParts();
        d.Identity = identity;
        const std::optional<TBundleDescriptor> read = DecodeBundleDescriptor(EncodeBundleDescriptor(d));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Identity, identity);
        EXPECT_EQ(read->Parts.size(), 2u);
    }
}

// A bundle made before the identity (format 1) is read, with none; its identity's bytes are zero.
TEST(BundleFormat, AnEarlierFormatIsReadWithoutAnIdentity) {
    std::vector<std::uint8_t> bytes = EncodeBundleDescriptor(TwoParts());
    // Byte 8 holds the format number. TwoParts sets no identity, so the rest already fits format
    // 1.
    bytes[8] = 1;
    const std::optional<TBundleDescriptor> read = DecodeBundleDescriptor(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Identity, TUpdateIdentity{});
    TBundleDescriptor named = TwoParts();
    named.Identity = {"1.2", ""};
    bytes = EncodeBundleDescriptor(named);
    bytes[8] = 1;
    // "1.2" is a good version in the current format, so it is the format number that makes these
    // bytes refused.
    EXPECT_FALSE(DecodeBundleDescriptor(bytes));
}

// The identity's bytes are judged as every other: a version out of its rules, a name without a
// version or out of its rules, anything after a text's end.
TEST(BundleFormat, AnIdentityOutOfItsRulesIsRefused) {
    struct Case {
        const char* Why;
        TUpdateIdentity Identity;
        std::size_t At;  // then this byte of the encoded descriptor set to Value; 0: none
        std::uint8_t Value;
    };
    // The version starts at 320, so "1.2" fills 320 to 322 and byte 330 lies after its end. The
    // name starts at 352, so "n" fills one byte and 372 lies after it.
    const Case cases[] = {
        {"a version of five numbers", {"1.2.3.4.5", ""}, 0, 0},
        {"a version with a letter", {"1.2a", ""}, 0, 0},
        {"a name without a version", {"", "Velmora"}, 0, 0},
        {"a name with a control character", {"1", "a\tb"}, 0, 0},
        {"a name that is no UTF-8", {"1", "\xD0"}, 0, 0},
        {"a byte after the version's end", {"1.2", ""}, 320 + 10, 'x'},
        {"a byte after the name's end", {"1.2", "n"}, 352 + 20, 'x'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TBundleDescriptor d = TwoParts();
        d.Identity = c.Identity;
        std::vector<std::uint8_t> bytes = EncodeBundleDescriptor(d);
        // 0 stands for no change, so a case cannot aim at the first byte.
        if (c.At) bytes[c.At] = c.Value;
        EXPECT_FALSE(DecodeBundleDescriptor(bytes));
    }
}

TEST(UpdateIdentity, AVersionIsOneToFourNumbersOfAFileVersion) {
    // Each number may go up to 65535, and leading zeros are allowed.
    for (const char* good : {"7", "7.3", "7.3.19.4", "0.0.0.0", "65535.65535.65535.65535", "007.3"})
        EXPECT_TRUE(IsUpdateVersion(good)) << good;
    // Signs and blanks are refused, so a number parser that skips or accepts them would not do
    // here.
    for (const char* bad : {"", ".", "7.", ".7", "7..3", "7.3.19.4.1", "65536", "123456", "7.3-beta", " 7", "7 ", "v7", "+7", "-1"})
        EXPECT_FALSE(IsUpdateVersion(bad)) << bad;
}

TEST(UpdateIdentity, ANameIsPrintableUtf8OfLimitedLength) {
    for (const std::string& good : {std::string("Velmora"), std::string("Velmora весна 2025 — «сборка»"),
                                    std::string(kUpdateNameBytes, 'x'), std::string("\xF0\x9F\x98\x80")})
        EXPECT_TRUE(IsUpdateName(good)) << good;
    // The limit counts bytes, not characters. The byte sequences are, in order, the control
    // character U+0085, an overlong "/", a surrogate, a code point above U+10FFFF and a lead byte
    // without its continuation.
    for (const std::string& bad : {std::string(), std::string(kUpdateNameBytes + 1, 'x'), std::string("a\rb"),
                                   std::string("a\x7F"), std::string("\xC2\x85"), std::string("\xC0\xAF"),
                                   std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80"), std::string("\xD0")})
        EXPECT_FALSE(IsUpdateName(bad)) << bad;
}

TEST(BundleFormat, TheFileEndsWhereTheBundleOrItsCertificateTableEnds) {
    const TBundleDescriptor d = TwoParts();
    TPeLayout unsignedLayout;
    TPeLayout signedLayout;
    // The certificate table starts right at the bundle's end, so a signed file is whole at
    // BundleEnd + 1000.
    signedLayout.CertOffset = static_cast<std::uint32_t>(d.BundleEnd);
    signedLayout.CertSize = 1000;
    struct Case {
        const char* Why;
        // A reference, so the layouts above must outlive the cases.
        const TPeLayout& Layout;
        std::uint64_t Size;
        bool Sound;
        std::optional<std::size_t> CutPart;
    };
    // CutPart is the first part that is not whole. At 0x600 + 101 the first part is complete and
    // the second has one of its five bytes, which gives 1. At 0x600 + 106 both parts are whole and
    // only padding is missing, so the size is unsound but no part is named.
    const Case cases[] = {
        {"unsigned, whole", unsignedLayout, d.BundleEnd, true, std::nullopt},
        {"unsigned, a byte more", unsignedLayout, d.BundleEnd + 1, false, std::nullopt},
        {"cut in the first part", unsignedLayout, 0x600 + 50, false, 0},
        {"cut at the image's end", unsignedLayout, 0x600, false, 0},
        {"cut in the second part", unsignedLayout, 0x600 + 101, false, 1},
        {"cut in the padding", unsignedLayout, 0x600 + 106, false, std::nullopt},
        {"signed, whole", signedLayout, d.BundleEnd + 1000, true, std::nullopt},
        {"signed, the table cut", signedLayout, d.BundleEnd + 999, false, std::nullopt},
        {"signed, cut in a part", signedLayout, 0x600 + 99, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        const TBundleSizeVerdict verdict = JudgeBundleSize(c.Layout, d, c.Size);
        EXPECT_EQ(verdict.Sound, c.Sound);
        EXPECT_EQ(verdict.CutPart, c.CutPart);
    }
}

// The image digest leaves out what signing changes (the checksum, the certificate table's entry)
// and the descriptor's own digest, and covers every other byte up to the image's end.
TEST(BundleFormat, TheImageDigestCoversAllButWhatSigningChanges) {
    TPeLayout layout;
    layout.ChecksumAt = 0xD8;
    layout.CertEntryAt = 0x128;
    layout.DescriptorAt = 0x400;
    const std::vector<TByteRange> ranges = ImageDigestRanges(layout, 0x600);
    // Three gaps leave four ranges: 4 bytes of checksum (0xD8 to 0xDC), 8 bytes of certificate
    // entry (0x128 to 0x130) and the 32 bytes of the descriptor's digest.
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_EQ(ranges[0].Offset, 0u);
    EXPECT_EQ(ranges[0].Size, 0xD8u);
    EXPECT_EQ(ranges[1].Offset, 0xDCu);
    EXPECT_EQ(ranges[1].Size, 0x128u - 0xDC);
    EXPECT_EQ(ranges[2].Offset, 0x130u);
    EXPECT_EQ(ranges[2].Size, 0x400u + kBundleDigestAt - 0x130);
    EXPECT_EQ(ranges[3].Offset, 0x400u + kBundleDigestAt + 32);
    EXPECT_EQ(ranges[3].Offset + ranges[3].Size, 0x600u);
}

}  // namespace
