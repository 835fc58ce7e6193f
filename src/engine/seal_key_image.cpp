/*
 * Takes the seal key out of an executable's resources by reading the file's bytes, without loading
 * the image. SealKeyOfImage has TResourceReader walk the resource tree from type to name to
 * language, using the section layout it is given to turn virtual addresses into file offsets. The
 * bytes found then go to SealKeyFromResource, which makes the key of them.
 */
#include "engine/seal_key_image.h"

#include <algorithm>
#include <vector>

#include "engine/little_endian.h"

namespace {

constexpr std::uint32_t kRcData = 10;  // RT_RCDATA
// In an entry's name field this bit marks the offset of a name string instead of a number; in its
// data field it marks a subdirectory instead of a leaf. The other 31 bits are then an offset from
// the resource root.
constexpr std::uint32_t kHighBit = 0x80000000u;
// A key resource is 64 bytes; a larger one is read no further than needed to see that it is not.
constexpr std::uint32_t kMaxResourceRead = 4096;

class TResourceReader {
public:
    TResourceReader(ISeekableByteSource& file, const TPeLayout& layout) : file_(file), layout_(layout) {}

    std::optional<std::vector<std::uint8_t>> Find(std::uint32_t type, std::string_view name) {
        const std::optional<std::uint64_t> root = Offset(layout_.ResourcesRva);
        if (!layout_.ResourcesRva || !root) return std::nullopt;
        // Set before the walk, since Entry and NameIs add their offsets to it.
        root_ = *root;
        const std::optional<std::uint32_t> types = Entry(0, [&](std::uint32_t id) { return id == type; });
        if (!types || !(*types & kHighBit)) return std::nullopt;
        const std::optional<std::uint32_t> names =
            Entry(*types & ~kHighBit, [&](std::uint32_t id) { return (id & kHighBit) && NameIs(id & ~kHighBit, name); });
        if (!names || !(*names & kHighBit)) return std::nullopt;
        // The first language: a build carries its key in one.
        const std::optional<std::uint32_t> language = Entry(*names & ~kHighBit, [](std::uint32_t) { return true; });
        if (!language || (*language & kHighBit)) return std::nullopt;
        // The leaf starts with the data's address and size, four bytes each. That address is
        // relative to the image, not to the resource root, so it goes through Offset again.
        const std::vector<std::uint8_t> data = Read(root_ + *language, 8);
        if (data.size() != 8) return std::nullopt;
        const auto rva = static_cast<std::uint32_t>(LittleEndian(std::span(data).subspan(0, 4)));
        const auto size = static_cast<std::uint32_t>(LittleEndian(std::span(data).subspan(4, 4)));
        const std::optional<std::uint64_t> at = Offset(rva);
        if (!at) return std::nullopt;
        // The cap keeps a huge size field from causing a huge allocation. Bytes that cannot be
        // read come back as an empty vector, not as nothing.
        return Read(*at, std::min(size, kMaxResourceRead));
    }

private:
    // The file offset of a virtual address, inside a section's raw bytes.
    std::optional<std::uint64_t> Offset(std::uint32_t rva) const {
        // With VirtualAddress 0x5000, RawSize 0x600 and RawAt 0x3200, address 0x5010 gives 0x3210,
        // while 0x5800 gives nothing from this section, being past its raw bytes. The first
        // comparison keeps the unsigned subtractions from wrapping.
        for (const TPeSection& section : layout_.Sections) {
            const std::uint64_t extent = std::max(section.VirtualSize, section.RawSize);
            if (rva >= section.VirtualAddress && rva - section.VirtualAddress < extent &&
                rva - section.VirtualAddress < section.RawSize)
                return std::uint64_t{section.RawAt} + (rva - section.VirtualAddress);
        }
        return std::nullopt;
    }

    std::vector<std::uint8_t> Read(std::uint64_t at, std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        if (!file_.Seek(static_cast<std::int64_t>(at))) return {};
        // Near the end of the file the result is shorter than asked, so callers that need a fixed
        // size compare it.
        bytes.resize(file_.Read(bytes.data(), bytes.size()));
        return bytes;
    }

    // The data field of the first entry of the directory at `directory` whose name field matches.
    template <typename Match>
    std::optional<std::uint32_t> Entry(std::uint32_t directory, Match matches) {
        const std::vector<std::uint8_t> head = Read(root_ + directory, 16);
        if (head.size() != 16) return std::nullopt;
        // The header counts named and numbered entries apart, and both kinds follow it in one
        // table of 8-byte entries: 1 named and 2 numbered make 24 bytes. Two 16-bit counts keep
        // the table under 1 MB.
        const std::uint64_t count = LittleEndian(std::span(head).subspan(12, 2)) + LittleEndian(std::span(head).subspan(14, 2));
        const std::vector<std::uint8_t> entries = Read(root_ + directory + 16, static_cast<std::size_t>(count * 8));
        for (std::size_t i = 0; i + 8 <= entries.size(); i += 8) {
            const auto id = static_cast<std::uint32_t>(LittleEndian(std::span(entries).subspan(i, 4)));
            if (matches(id)) return static_cast<std::uint32_t>(LittleEndian(std::span(entries).subspan(i + 4, 4)));
        }
        return std::nullopt;
    }

    // Resource names are UTF-16, compared as Windows compares them: letters without regard to case.
    bool NameIs(std::uint32_t at, std::string_view name) {
        // A name is stored as a 16-bit count of UTF-16 units followed by the text, with no
        // terminator.
        const std::vector<std::uint8_t> length = Read(root_ + at, 2);
        if (length.size() != 2 || LittleEndian(length) != name.size()) return false;
        const std::vector<std::uint8_t> text = Read(root_ + at + 2, name.size() * 2);
        if (text.size() != name.size() * 2) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const std::uint64_t c = LittleEndian(std::span(text).subspan(2 * i, 2));
            // Folds ASCII letters alone, so `name` has to be ASCII for the match to ignore case
            // throughout.
            const auto upper = [](std::uint64_t ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; };
            if (upper(c) != upper(static_cast<unsigned char>(name[i]))) return false;
        }
        return true;
    }

    ISeekableByteSource& file_;
    const TPeLayout& layout_;
    std::uint64_t root_ = 0;
};

}  // namespace

TSealKey SealKeyFromResource(std::span<const std::uint8_t> bytes) {
    TSealKey key{};
    // Bytes of any other length are not copied, in part or whole, and the key stays zeroed.
    if (bytes.size() == key.size()) std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

std::optional<TSealKey> SealKeyOfImage(ISeekableByteSource& file, const TPeLayout& layout) {
    const std::optional<std::vector<std::uint8_t>> resource = TResourceReader(file, layout).Find(kRcData, kSealKeyResourceName);
    // Nothing means that the walk found no such resource; one of the wrong length still yields a
    // key.
    if (!resource) return std::nullopt;
    return SealKeyFromResource(*resource);
}
