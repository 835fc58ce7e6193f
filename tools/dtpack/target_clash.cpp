/*
 * Places stored paths on made-up drives, one for each macro, so that clashes between a file and a
 * folder can be found without the target machine. MeetStoredPath models both the folder and the
 * full path and hands them to the caller's TRunTargets, which gathers the entries met so far;
 * ClashReason words a clash for the message. A path that cannot be modelled is left out of the
 * comparison.
 */
#include "dtpack/target_clash.h"

#include <array>

#include "global/long_path.h"
#include "global/path_text.h"

namespace dtpack {

namespace {

// The drive letters need only differ from one another, so that paths under different macros never
// compare equal.
struct TModelledMacro {
    std::string_view Macro;
    char Drive;  // the made-up drive the macro's folder is taken for; %InstallDir% counts up per archive
};

constexpr std::array<TModelledMacro, 4> kMacroDrives = {
    {{"%InstallDir%", 'I'}, {"%WinDir%", 'W'}, {"%Fonts%", 'F'}, {"%System32%", 'S'}}};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// True when a ".." in `rest` would leave the folder it starts in.
bool ClimbsOut(std::string_view rest) {
    // Counts how many folders deep the path stands. "a\..\b" goes 1, 0, 1 and stays inside;
    // "a\..\..\b" meets the second ".." at depth 0 and climbs out.
    int depth = 0;
    std::size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && IsSeparator(rest[at])) ++at;
        const std::size_t begin = at;
        while (at < rest.size() && !IsSeparator(rest[at])) ++at;
        const std::string_view part = rest.substr(begin, at - begin);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (depth == 0) return true;
            --depth;
        } else {
            ++depth;
        }
    }
    return false;
}

}  // namespace

std::string ModelledPath(std::string_view utf8, std::size_t archive) {
    for (const TModelledMacro& macro : kMacroDrives) {
        if (!utf8.starts_with(macro.Macro)) continue;
        const std::string_view rest = utf8.substr(macro.Macro.size());
        // The macro must end at a separator: "%WinDir%Old\a.dll" would name a folder beside the
        // macro's own, which has no modelled place.
        if (!rest.empty() && !IsSeparator(rest.front())) return {};
        // The installer replaces every macro wherever it stands; one further on leads who knows where.
        for (const TModelledMacro& other : kMacroDrives)
            if (rest.find(other.Macro) != std::string_view::npos) return {};
        if (ClimbsOut(rest)) return {};
        const bool perArchive = macro.Macro == kMacroDrives.front().Macro;
        const char drive = static_cast<char>(macro.Drive + (perArchive ? archive : 0));
        return ExtendedLengthPath(std::string(1, drive) + ":\\" + std::string(rest), {});
    }
    return {};
}

std::optional<TTargetCollision> MeetStoredPath(TRunTargets& targets, const std::string& utf8, TEntryRef entry) {
    const std::string folder = ModelledPath(SplitFilePath(utf8).Folder, entry.Archive);
    const std::string target = ModelledPath(utf8, entry.Archive);
    if (folder.empty() || target.empty()) return std::nullopt;
    return targets.Meet(folder, target, entry);
}

std::string ClashReason(TTargetClash clash, const std::string& earlier) {
    return (clash == TTargetClash::FolderThroughFile ? "its folder runs through the file of " + earlier
                                                     : "its file stands where " + earlier + " has a folder") +
           ": Windows cannot hold a file and a folder of one name";
}

}  // namespace dtpack
