#include "engine/archive_verdict.h"

#include "global/path_text.h"
#include "global/ui_texts.h"
#include "global/windows_names.h"

TArchiveVerdict JudgeArchiveEntries(const TArchiveCheck& check, const std::string& archivePath,
                             const TExpandFolder& expandFolder, TRunPlace& run) {
    if (check.Table.Refused()) return {texts::ArchiveFormatError(archivePath), std::nullopt, std::nullopt};
    for (std::size_t i = 0; i < check.Table.Items.size(); ++i) {
        const TSplitPath stored = SplitFilePath(check.Table.Items[i].Name);
        // An empty folder part, or one that expands to nothing, names no folder the extraction
        // could create.
        const std::string folder = stored.Folder.empty() ? std::string() : expandFolder(stored.Folder);
        if (folder.empty() || HoldsUncreatableFolderName(folder))
            return {texts::FolderCreateError(folder), i, std::nullopt};
        const std::string target = folder + "\\" + stored.Name;
        // What the entries before it leave behind: a file where this folder must be made stops the
        // making of it; a folder where this file must be written stops the write.
        const std::string resolvedFolder = run.Resolve(folder);
        const std::string resolvedTarget = run.Resolve(target);
        std::optional<TTargetCollision> collision;
        if (!resolvedFolder.empty() && !resolvedTarget.empty())
            collision = run.Targets.Meet(resolvedFolder, resolvedTarget, {run.Archive, i});
        if (run.Met) run.Met(i, folder, resolvedFolder, resolvedTarget);
        if (collision && collision->Clash == TTargetClash::FolderThroughFile)
            return {texts::FolderCreateError(folder), i, collision};
        // In the order of the entry's turn: its folder made, its block read, its file written.
        if (check.Blocks[i].Problem != TBlockProblem::None)
            return {texts::ArchiveEntryReadError(archivePath, target), i, std::nullopt};
        if (IsUncreatableName(stored.Name)) return {texts::FileWriteError(target), i, std::nullopt};
        if (collision) return {texts::FileWriteError(target), i, collision};
    }
    return {};
}
