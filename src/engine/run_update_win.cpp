#include "engine/run_update_win.h"

#include <cstdint>

#include "engine/byte_counts.h"
#include "engine/extract_archive_win.h"
#include "engine/update_archives.h"
#include "global/folders_win.h"
#include "global/globals.h"
#include "global/text.h"
#include "global/texts.h"

namespace {

std::string ArchivePath(const TUpdateArchive& archive) { return SourceDir + "\\" + std::string(archive.FileName); }

// The size query reports the low 32 bits as signed; an archive file is never negative in size,
// so a file between 2 and 4 GiB counts with its real size.
std::int64_t ArchiveSize(const TUpdateArchive& archive) {
    return static_cast<std::uint32_t>(GetFileSizeByName(ArchivePath(archive)));
}

}  // namespace

bool RunUpdate(IRunHost& host) {
    TotalBytes = 0;
    DoneBytes = 0;
    TMessages messages;
    for (const TUpdateArchive& archive : kUpdateArchives) TotalBytes += ArchiveSize(archive);
    host.SetGaugeMaximum(ScaleForGauge(TotalBytes, TotalBytes));
    host.ShowGauge();

    bool stopped = false;
    for (const TUpdateArchive& archive : kUpdateArchives) {
        // Presence is tested just before each archive, and the path is read anew for each.
        const std::string path = ArchivePath(archive);
        if (!FileExistsQuiet(path)) continue;
        InstallDir = StripTrailingBackslashes(host.InstallPathText()) + std::string(archive.Subfolder);
        ExtractArchive(path, messages, host);
        if (host.Aborted() || !messages.Error.empty()) {
            stopped = true;
            break;
        }
    }
    if (!stopped) host.SetGaugePosition(ScaleForGauge(TotalBytes, TotalBytes));

    if (host.Aborted()) return false;
    if (!messages.Error.empty()) {
        host.ShowError(std::string(texts::kErrorCaption), messages.Error);
        return false;
    }
    return true;
}
