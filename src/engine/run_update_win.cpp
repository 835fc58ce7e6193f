#include "engine/run_update_win.h"

#include <cstdint>

#include "engine/byte_counts.h"
#include "engine/check_archive_win.h"
#include "engine/extract_archive_win.h"
#include "engine/update_archives.h"
#include "global/folders_win.h"
#include "global/text.h"
#include "global/texts.h"

namespace {

std::string ArchivePath(const TRunContext& run, const TUpdateArchive& archive) {
    return run.SourceDir + "\\" + std::string(archive.FileName);
}

// The size query reports the low 32 bits as signed; an archive file is never negative in size,
// so a file between 2 and 4 GiB counts with its real size.
std::int64_t ArchiveSize(const TRunContext& run, const TUpdateArchive& archive) {
    return static_cast<std::uint32_t>(GetFileSizeByName(ArchivePath(run, archive)));
}

// What "%InstallDir%" stands for while this archive is checked and extracted; the installation
// path is read anew each time.
void SetInstallDirFor(TRunContext& run, const IRunHost& host, const TUpdateArchive& archive) {
    run.InstallDir = StripTrailingBackslashes(host.InstallPathText()) + std::string(archive.Subfolder);
}

// Both archives are read whole before the first file is written: damage met half way would
// leave the installation with some files of the update and not others. The first problem is
// stored as the extraction would store it.
bool CheckArchives(TRunContext& run, IRunHost& host, TMessages& messages) {
    for (const TUpdateArchive& archive : kUpdateArchives) {
        const std::string path = ArchivePath(run, archive);
        if (!FileExistsQuiet(path)) {
            if (run.Log) run.Log->ArchiveAbsent(path);
            continue;
        }
        SetInstallDirFor(run, host, archive);
        messages.Error = CheckArchiveWhole(path, run);
        if (run.Log) run.Log->ArchiveChecked(path, messages.Error);
        if (!messages.Error.empty()) return false;
    }
    return true;
}

// False when the run stops early, at a failure or after a confirmed abort.
bool ExtractArchives(TRunContext& run, IRunHost& host, TMessages& messages) {
    for (const TUpdateArchive& archive : kUpdateArchives) {
        // Presence is tested just before each archive, and the path is read anew for each.
        const std::string path = ArchivePath(run, archive);
        if (!FileExistsQuiet(path)) continue;
        SetInstallDirFor(run, host, archive);
        ExtractArchive(path, messages, run, host);
        if (host.Aborted() || !messages.Error.empty()) return false;
    }
    return true;
}

}  // namespace

TRunOutcome RunUpdate(TRunContext& run, IRunHost& host) {
    run.TotalBytes = 0;
    run.DoneBytes = 0;
    TMessages messages;
    for (const TUpdateArchive& archive : kUpdateArchives) run.TotalBytes += ArchiveSize(run, archive);
    host.SetGaugeMaximum(ScaleForGauge(run.TotalBytes, run.TotalBytes));
    host.ShowGauge();

    if (CheckArchives(run, host, messages) && ExtractArchives(run, host, messages))
        host.SetGaugePosition(ScaleForGauge(run.TotalBytes, run.TotalBytes));

    if (host.Aborted()) return TRunOutcome::Aborted;
    if (!messages.Error.empty()) {
        if (run.Log) run.Log->Error(messages.Error);
        host.ShowError(std::string(texts::kErrorCaption), messages.Error);
        return TRunOutcome::Failed;
    }
    // A skipped file was asked about already; the run says only that it is incomplete.
    return messages.Skipped ? TRunOutcome::Incomplete : TRunOutcome::Complete;
}
