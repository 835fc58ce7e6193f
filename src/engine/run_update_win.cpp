#include "engine/run_update_win.h"

#include <cstdint>

#include "engine/byte_counts.h"
#include "engine/check_archive_win.h"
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

// What "%InstallDir%" stands for while this archive is checked and extracted; the installation
// path is read anew each time.
void SetInstallDirFor(const IRunHost& host, const TUpdateArchive& archive) {
    InstallDir = StripTrailingBackslashes(host.InstallPathText()) + std::string(archive.Subfolder);
}

// Both archives are read whole before the first file is written: damage met half way would
// leave the installation with some files of the update and not others. The first problem is
// stored as the extraction would store it.
bool CheckArchives(IRunHost& host, TMessages& messages) {
    for (const TUpdateArchive& archive : kUpdateArchives) {
        const std::string path = ArchivePath(archive);
        if (!FileExistsQuiet(path)) continue;
        SetInstallDirFor(host, archive);
        messages.Error = CheckArchiveWhole(path);
        if (!messages.Error.empty()) return false;
    }
    return true;
}

// False when the run stops early, at a failure or after a confirmed abort.
bool ExtractArchives(IRunHost& host, TMessages& messages) {
    for (const TUpdateArchive& archive : kUpdateArchives) {
        // Presence is tested just before each archive, and the path is read anew for each.
        const std::string path = ArchivePath(archive);
        if (!FileExistsQuiet(path)) continue;
        SetInstallDirFor(host, archive);
        ExtractArchive(path, messages, host);
        if (host.Aborted() || !messages.Error.empty()) return false;
    }
    return true;
}

}  // namespace

bool RunUpdate(IRunHost& host) {
    TotalBytes = 0;
    DoneBytes = 0;
    TMessages messages;
    for (const TUpdateArchive& archive : kUpdateArchives) TotalBytes += ArchiveSize(archive);
    host.SetGaugeMaximum(ScaleForGauge(TotalBytes, TotalBytes));
    host.ShowGauge();

    if (CheckArchives(host, messages) && ExtractArchives(host, messages))
        host.SetGaugePosition(ScaleForGauge(TotalBytes, TotalBytes));

    if (host.Aborted()) return false;
    if (!messages.Error.empty()) {
        host.ShowError(std::string(texts::kErrorCaption), messages.Error);
        return false;
    }
    // A skipped file was asked about already; the run says only that it is incomplete.
    return !messages.Skipped;
}
