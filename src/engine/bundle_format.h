// An update carried inside setup.exe (a bundle): where its parts lie, and how the program and
// dtpack find and judge them. setup.exe reserves a section of its own (kBundleSectionName) for a
// descriptor; a setup.exe as built carries nothing there. `dtpack bundle` fills the descriptor in
// and appends the parts after the image's last section, before any certificate table, so that an
// Authenticode signature made afterwards covers every byte of them.
//
// The descriptor, little-endian, kBundleDescriptorBytes long:
//   0  "DTBUNDLE"          8  u32 format (1)        12 u32 number of parts (0: carries nothing)
//   16 u64 image end (the setup.exe bundled: its sections, and the symbol table of a build that
//      keeps one)      24 u64 bundle end (8-aligned: where a certificate table may begin)
//   32 SHA-256 of the image: every byte before the image end except the checksum field, the
//      certificate table's directory entry and these 32 bytes; so the descriptor is bound to
//      the image it lies in, and a damaged descriptor is recognised as such
//   64 the parts, 64 bytes each: name (16, zero-padded), u64 offset, u64 size, SHA-256
// The parts follow one another from the image end; zero bytes pad the last one to the bundle end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/seal_list.h"

inline constexpr std::string_view kBundleSectionName = ".dtbndl";
inline constexpr std::size_t kBundleDescriptorBytes = 512;
inline constexpr std::size_t kMaxBundleParts = 4;
inline constexpr std::size_t kBundleNameBytes = 16;
inline constexpr std::size_t kBundleDigestAt = 32;
// The certificate table of a signature begins where the bundle ends, and its place is a 32-bit
// file offset in the image's header; osslsigncode signs and verifies only files smaller than
// 4 GiB, certificate table included (tried: 4294967296 bytes are "too large", 4294967295 are
// read). So a bundle ends 64 KiB before 4 GiB, room for a certificate chain and a time stamp.
inline constexpr std::uint64_t kMaxBundleBytes = 0xFFFF0000u;
// Enough of the start of the file to hold every header the layout reads.
inline constexpr std::size_t kBundleHeaderBytes = 4096;

struct TPeSection {
    std::uint32_t VirtualAddress = 0;
    std::uint32_t VirtualSize = 0;
    std::uint32_t RawAt = 0;
    std::uint32_t RawSize = 0;
};

// Where the header fields and the descriptor lie in a PE32+ file, as its headers say.
struct TPeLayout {
    std::uint64_t ChecksumAt = 0;   // the 4-byte checksum field
    std::uint64_t CertEntryAt = 0;  // the 8-byte directory entry of the certificate table
    std::uint32_t CertOffset = 0;   // 0: no certificate table
    std::uint32_t CertSize = 0;
    std::uint64_t ImageEnd = 0;     // the end of the last section's bytes in the file
    std::uint32_t SymbolsAt = 0;    // the symbol table of a build that keeps one, after the sections
    std::optional<std::uint64_t> DescriptorAt;  // the raw bytes of kBundleSectionName
    std::uint32_t ResourcesRva = 0;  // the resource directory; 0: none
    std::vector<TPeSection> Sections;
};

// Nothing when `header` (the file's first bytes) is no PE32+ image whose headers it holds whole.
std::optional<TPeLayout> ReadPeLayout(std::span<const std::uint8_t> header);

struct TBundlePart {
    std::string Name;  // "UpdatesMap.dt", "UpdatesWork.dt", "SHA256SUMS", "SHA256SUMS.sig"
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    TSha256Digest Digest{};
};

struct TBundleDescriptor {
    std::uint64_t ImageEnd = 0;
    std::uint64_t BundleEnd = 0;
    TSha256Digest ImageDigest{};
    std::vector<TBundlePart> Parts;
};

// Nothing when the bytes are no descriptor of this format (no magic, another format, too many
// parts, a name too long, parts that do not follow one another from the image end, a bundle end
// out of place). A descriptor of no parts is a setup.exe that carries nothing.
std::optional<TBundleDescriptor> DecodeBundleDescriptor(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodeBundleDescriptor(const TBundleDescriptor& descriptor);

struct TByteRange {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
};

// The ranges of the file the image digest covers, in order, up to `imageEnd`.
std::vector<TByteRange> ImageDigestRanges(const TPeLayout& layout, std::uint64_t imageEnd);

// A bundle whose file is `fileSize` bytes long against its descriptor: the file ends where the
// bundle does, or, once signed, where the certificate table that begins there ends.
struct TBundleSizeVerdict {
    bool Sound = true;
    // When not sound: the first part the file ends inside (cut short there), else nothing (the
    // bundle itself is at fault).
    std::optional<std::size_t> CutPart;
};
TBundleSizeVerdict JudgeBundleSize(const TPeLayout& layout, const TBundleDescriptor& descriptor, std::uint64_t fileSize);

// The part of that name, if the descriptor has one.
const TBundlePart* FindBundlePart(const TBundleDescriptor& descriptor, std::string_view name);

// The end of parts of these sizes laid from the image end, padded to 8 bytes.
std::uint64_t BundleEndFor(std::uint64_t imageEnd, std::uint64_t partsBytes);
