#include "engine/archive_verdict.h"

#include "global/path_text.h"
#include "global/ui_texts.h"
#include "global/windows_names.h"

TArchiveVerdict JudgeArchive(const TArchiveCheck& check, const std::string& archivePath,
                             const TExpandFolder& expandFolder) {
    if (check.Table.Refused()) return {texts::ArchiveFormatError(archivePath), std::nullopt};
    for (std::size_t i = 0; i < check.Table.Items.size(); ++i) {
        const TSplitPath stored = SplitFilePath(check.Table.Items[i].Name);
        // An empty folder part, or one that expands to nothing, names no folder the extraction
        // could create.
        const std::string folder = stored.Folder.empty() ? std::string() : expandFolder(stored.Folder);
        if (folder.empty() || HoldsUncreatableFolderName(folder))
            return {texts::FolderCreateError(folder), i};
        const std::string target = folder + "\\" + stored.Name;
        if (IsUncreatableName(stored.Name)) return {texts::FileWriteError(target), i};
        if (check.Blocks[i].Problem != TBlockProblem::None) return {texts::ArchiveEntryReadError(archivePath, target), i};
    }
    return {};
}
