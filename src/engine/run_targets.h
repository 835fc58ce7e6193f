// The targets of a run's entries as Windows will hold them: an entry meets the files and folders
// that the entries before it, in this archive or the one before, leave behind. Windows compares
// names without regard to case, so "Data" and "data" are one name; a file and a folder can never
// share one. The installer's check and dtpack judge with this one class.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// An entry of a run: its archive (0 for the first extracted) and its place in that archive's table.
struct TEntryRef {
    std::size_t Archive = 0;
    std::size_t Entry = 0;
    bool operator==(const TEntryRef&) const = default;
};

enum class TTargetClash {
    FolderThroughFile,  // the entry's folder, or a folder above it, is an earlier entry's file
    FileOverFolder,     // the entry's file is an earlier entry's folder, or a folder above it
};

struct TTargetCollision {
    TTargetClash Clash;
    TEntryRef Earlier;  // the first entry that left the file or folder in the way
};

class TRunTargets {
public:
    // Judges an entry against every entry met before it and then counts it as met. `folder` and
    // `target` name its folder and its file as the file calls will get them: full, normalised,
    // backslashes only (two entries whose paths differ in form are taken as different places).
    // Nothing when the entry can be written; the same target as an earlier entry is no
    // collision, the later one replaces the earlier.
    std::optional<TTargetCollision> Meet(std::string_view folder, std::string_view target, TEntryRef entry);

private:
    // Keyed by the path as Windows compares it; the first entry that left it there.
    std::unordered_map<std::string, TEntryRef> files_;
    std::unordered_map<std::string, TEntryRef> folders_;
};
