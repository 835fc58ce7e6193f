/*
 * Builds the names of temporary files and staging folders and recognises them again by shape
 * alone, with no state and no disk access. The builders end the variable part in a fixed-width hex
 * suffix, so the recognisers cut from the back and need no search for a separator. Builders and
 * recognisers share the constants and Hex, so a change of format must reach both.
 */
#include "engine/temp_names.h"

namespace {

constexpr std::size_t kHexDigits = 8;
constexpr std::string_view kExtension = ".tmp";
constexpr std::string_view kStagingExtension = ".stage";

// Fills from the last digit backwards, lowest four bits first, so leading zeros stay: 0x2A gives
// "0000002a".
std::string Hex(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(kHexDigits, '0');
    for (std::size_t i = kHexDigits; i-- > 0; value >>= 4) text[i] = kDigits[value & 0xF];
    return text;
}

bool IsHex(std::string_view text) {
    if (text.size() != kHexDigits) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::uint32_t NameHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed and give
        // another hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

std::string TempNameFor(std::string_view name, std::uint32_t suffix) {
    return "~" + std::string(name) + "." + Hex(suffix) + std::string(kExtension);
}

std::string ShortTempNameFor(std::string_view name, std::uint32_t suffix) {
    return "~" + Hex(NameHash(name)) + "-" + Hex(suffix) + std::string(kExtension);
}

bool IsTempNameFor(std::string_view candidate, std::string_view name) {
    // Both tests passing means at least five characters, so the subtraction below can't wrap.
    if (!candidate.starts_with('~') || !candidate.ends_with(kExtension)) return false;
    // What lies between "~" and ".tmp": "<name>.<suffix>" or "<hash>-<suffix>".
    const std::string_view middle = candidate.substr(1, candidate.size() - 1 - kExtension.size());
    if (middle.size() < kHexDigits + 1 || !IsHex(middle.substr(middle.size() - kHexDigits))) return false;
    // Counted from the end, so dots in the name do no harm: "a.b.0000002a" gives the head "a.b".
    const std::string_view head = middle.substr(0, middle.size() - kHexDigits - 1);
    const char separator = middle[middle.size() - kHexDigits - 1];
    if (separator == '.') return head == name;
    return separator == '-' && head == Hex(NameHash(name));
}

bool IsTempName(std::string_view candidate) {
    if (!candidate.starts_with('~') || !candidate.ends_with(kExtension)) return false;
    const std::string_view middle = candidate.substr(1, candidate.size() - 1 - kExtension.size());
    // One more than above: the head must hold at least one character, as there is no name to
    // compare it with.
    if (middle.size() < kHexDigits + 2 || !IsHex(middle.substr(middle.size() - kHexDigits))) return false;
    const char separator = middle[middle.size() - kHexDigits - 1];
    const std::string_view head = middle.substr(0, middle.size() - kHexDigits - 1);
    return separator == '.' || (separator == '-' && IsHex(head));
}

std::string StagingFolderName(std::uint32_t suffix) { return "~" + Hex(suffix) + std::string(kStagingExtension); }

bool IsStagingFolderName(std::string_view candidate) {
    return candidate.size() == 1 + kHexDigits + kStagingExtension.size() && candidate.starts_with('~') &&
           candidate.ends_with(kStagingExtension) && IsHex(candidate.substr(1, kHexDigits));
}
