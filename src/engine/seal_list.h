// The seal beside the archives: "SHA256SUMS" in the format sha256sum writes and checks (one line
// per file: 64 lower-case hex digits, a blank, a blank or "*", the file name), and optionally
// "SHA256SUMS.sig", a DER ECDSA P-256 signature over its SHA-256 as openssl makes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kSealListName = "SHA256SUMS";
inline constexpr std::string_view kSealSignatureName = "SHA256SUMS.sig";
// A list for two archives takes under 200 bytes; one made by other tools for a whole release
// folder stays far below this. Anything larger lists nothing, so reading it stays bounded.
inline constexpr std::size_t kMaxSealListBytes = 64 * 1024;
// A DER ECDSA P-256 signature takes at most 72 bytes; a larger file cannot be one.
inline constexpr std::size_t kMaxSealSignatureBytes = 256;

using TSha256Digest = std::array<std::uint8_t, 32>;

struct TSealLine {
    TSha256Digest Digest{};
    std::string FileName;  // as listed, without a leading "*"
};

// Why a list lists nothing although it has lines.
enum class TSealListFault { None, TooLarge, LineOutOfFormat, NamedTwice };

struct TSealListReading {
    std::vector<TSealLine> Lines;
    TSealListFault Fault = TSealListFault::None;  // when not None, Lines is empty
};

// The lines of a list. A text larger than kMaxSealListBytes, or with any line that is not in the
// format, lists nothing: a damaged list vouches for no file. So does one that names a file twice.
// The escaped form sha256sum writes for a name holding a backslash or a line break (a leading
// backslash) is read as sha256sum reads it. A line may end in CR LF.
TSealListReading ReadSealList(std::string_view text);
// The lines of ReadSealList alone.
std::vector<TSealLine> ParseSealList(std::string_view text);

// The digest listed for `fileName` (compared byte for byte), or nothing.
std::optional<TSha256Digest> ListedDigest(const std::vector<TSealLine>& lines, std::string_view fileName);

// 64 lower-case hex digits.
std::string DigestHex(const TSha256Digest& digest);
// One line as sha256sum writes it in its default (text) mode, ending in a line feed.
std::string SealLine(const TSha256Digest& digest, std::string_view fileName);
