/*
 * Reads a program file whole and walks its import table by file offsets, without loading the
 * program. Headers, sections and descriptors are copied out through At, which refuses a read past
 * the end, and addresses of the loaded image pass through FileOffset before use. Bad headers give
 * an empty list; a descriptor or address that cannot be resolved later ends the walk with the
 * names found so far.
 */
#include "support/pe_imports.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "global/wide_win.h"

namespace {

template <class T>
std::optional<T> At(const std::string& bytes, std::size_t offset) {
    // Compares by subtraction, since offset + sizeof(T) could wrap for a huge offset, such as one
    // made from a negative e_lfanew.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Where an address of the loaded image lies in the file: the section that holds it says.
std::optional<std::size_t> FileOffset(const std::string& bytes, std::size_t sections, WORD count, DWORD rva) {
    for (WORD i = 0; i < count; ++i) {
        const auto section = At<IMAGE_SECTION_HEADER>(bytes, sections + i * sizeof(IMAGE_SECTION_HEADER));
        if (!section) return std::nullopt;
        const DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
        // With VirtualAddress 0x2000 and PointerToRawData 0x600, the address 0x2010 gives 0x600 +
        // 0x10 = 0x610.
        if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size)
            return std::size_t{section->PointerToRawData} + (rva - section->VirtualAddress);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> ImportedDllNames(const std::string& programPath) {
    std::ifstream in(Widen(programPath).c_str(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const auto dos = At<IMAGE_DOS_HEADER>(bytes, 0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return {};
    const auto nt = At<IMAGE_NT_HEADERS64>(bytes, static_cast<std::size_t>(dos->e_lfanew));
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return {};
    // The section table follows the optional header, whose size the file states: e_lfanew 128, 24
    // bytes up to the optional header and a size of 240 put it at 392.
    const std::size_t sections = static_cast<std::size_t>(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                 nt->FileHeader.SizeOfOptionalHeader;
    const WORD count = nt->FileHeader.NumberOfSections;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::optional<std::size_t> at = FileOffset(bytes, sections, count, directory.VirtualAddress);
    std::vector<std::string> names;
    for (; at; *at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(bytes, *at);
        // The table carries no count; a descriptor with a zero Name ends it.
        if (!descriptor || descriptor->Name == 0) break;
        const std::optional<std::size_t> name = FileOffset(bytes, sections, count, descriptor->Name);
        if (!name) break;
        names.emplace_back(bytes.c_str() + *name);
    }
    return names;
}
