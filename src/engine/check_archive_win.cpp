#include "engine/check_archive_win.h"

#include <exception>

#include "engine/archive_check.h"
#include "engine/file_stream_win.h"
#include "global/shell_folders_win.h"
#include "global/text.h"
#include "global/texts.h"

std::string CheckArchiveWhole(const std::string& archivePath) {
    try {
        const UniqueHandle archive = OpenArchiveFile(archivePath);
        if (!archive) return texts::ArchiveReadError(archivePath);
        // Unbuffered: the check seeks before each 4-byte read, and a buffer would be refilled
        // for every one of them.
        TFileByteSource source(archive.Get(), 0);
        const TArchiveCheck check = CheckArchive(source);
        if (check.Table.FormatError) return texts::ArchiveFormatError(archivePath);
        if (!check.BadEntry) return {};
        const TSplitPath stored = SplitFilePath(check.Table.Items[*check.BadEntry].Name);
        return texts::ArchiveEntryReadError(archivePath, ExpandPathMacros(stored.Folder) + "\\" + stored.Name);
    } catch (const std::exception& error) {
        // As the extraction stores an exception raised while it handles an entry.
        return error.what();
    } catch (...) {
        return std::string(texts::kUnknownException);
    }
}
