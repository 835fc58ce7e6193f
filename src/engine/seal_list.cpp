/*
 * Reads and writes SHA256SUMS text. ReadSealList cuts the text into lines and hands each to
 * ParseLine, which checks the layout, decodes the digest and undoes the escaping of the name. The
 * first fault drops the lines gathered so far, so a caller gets a whole list or an empty one with
 * the reason. ListedDigest then searches such a list, and SealLine makes a line that ParseLine
 * accepts.
 */
#include "engine/seal_list.h"

#include <algorithm>

namespace {

std::optional<std::uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;  // sha256sum writes lower case; anything else is not its format
}

// Expects at least 64 characters and does not check this itself; ParseLine tests the line's length
// first.
std::optional<TSha256Digest> DigestFromHex(std::string_view hex) {
    TSha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const auto high = HexDigit(hex[2 * i]);
        const auto low = HexDigit(hex[2 * i + 1]);
        if (!high || !low) return std::nullopt;
        // The first digit of a pair is the high half: "a3" gives 10 << 4 | 3 = 163.
        digest[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return digest;
}

// sha256sum escapes a name holding a backslash or a line break: "\\", "\n" (and "\r" in newer
// versions) inside it, and a backslash before the line.
std::optional<std::string> Unescape(std::string_view name) {
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            plain += name[i];
            continue;
        }
        // A backslash at the very end escapes nothing, so the name is refused.
        if (++i == name.size()) return std::nullopt;
        switch (name[i]) {
            case '\\': plain += '\\'; break;
            case 'n': plain += '\n'; break;
            case 'r': plain += '\r'; break;
            default: return std::nullopt;
        }
    }
    return plain;
}

std::optional<TSealLine> ParseLine(std::string_view line) {
    // The CR goes first, or it would count as the last byte of the name.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped) line.remove_prefix(1);
    constexpr std::size_t kHexDigits = 64;
    // The digits, a blank, a blank or "*" (binary mode), and a name of at least one byte.
    if (line.size() < kHexDigits + 3 || line[kHexDigits] != ' ') return std::nullopt;
    const char mode = line[kHexDigits + 1];
    if (mode != ' ' && mode != '*') return std::nullopt;
    const auto digest = DigestFromHex(line.substr(0, kHexDigits));
    if (!digest) return std::nullopt;
    const std::string_view name = line.substr(kHexDigits + 2);
    // Without the mark at the start of the line, a backslash in the name stands for itself.
    std::optional<std::string> fileName = escaped ? Unescape(name) : std::optional<std::string>(name);
    if (!fileName) return std::nullopt;
    return TSealLine{*digest, std::move(*fileName)};
}

}  // namespace

TSealListReading ReadSealList(std::string_view text) {
    if (text.size() > kMaxSealListBytes) return {{}, TSealListFault::TooLarge};
    std::vector<TSealLine> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a line feed must be cut by its own size: npos + 1 wraps to 0, which
        // would leave the text as it was and read the same line again.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::optional<TSealLine> parsed = ParseLine(line);
        if (!parsed) return {{}, TSealListFault::LineOutOfFormat};
        // Names are compared after unescaping, so two spellings of one name count as the same. The
        // size limit keeps this search short: a line takes at least 67 bytes, so there are fewer
        // than a thousand.
        const bool named = std::any_of(lines.begin(), lines.end(),
                                       [&](const TSealLine& seen) { return seen.FileName == parsed->FileName; });
        if (named) return {{}, TSealListFault::NamedTwice};
        lines.push_back(std::move(*parsed));
    }
    return {std::move(lines), TSealListFault::None};
}

std::vector<TSealLine> ParseSealList(std::string_view text) { return ReadSealList(text).Lines; }

std::optional<TSha256Digest> ListedDigest(const std::vector<TSealLine>& lines, std::string_view fileName) {
    for (const TSealLine& line : lines)
        if (line.FileName == fileName) return line.Digest;
    return std::nullopt;
}

std::string DigestHex(const TSha256Digest& digest) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

std::string SealLine(const TSha256Digest& digest, std::string_view fileName) {
    return DigestHex(digest) + "  " + std::string(fileName) + "\n";
}
