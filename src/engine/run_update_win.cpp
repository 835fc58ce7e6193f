#include "engine/run_update_win.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/archive_view_win.h"
#include "engine/byte_counts.h"
#include "engine/carried_update_win.h"
#include "engine/check_archive_win.h"
#include "engine/copy_stream.h"
#include "engine/extract_archive_win.h"
#include "engine/held_folders_win.h"
#include "engine/held_targets_win.h"
#include "engine/paced_messages.h"
#include "engine/seal_check_win.h"
#include "engine/seal_key_win.h"
#include "engine/staging_records_win.h"
#include "engine/test_hooks_win.h"
#include "engine/update_archives.h"
#include "global/long_path_win.h"
#include "global/path_text.h"
#include "global/windows_names.h"
#include "global/ui_texts.h"

namespace {

std::string ArchivePath(const TRunContext& run, const TUpdateArchive& archive) {
    return run.SourceDir + "\\" + std::string(archive.FileName);
}

// What "%InstallDir%" stands for while an archive is checked and extracted in `installPath`.
std::string InstallDirFor(const std::string& installPath, const TUpdateArchive& archive) {
    return StripTrailingBackslashes(installPath) + std::string(archive.Subfolder);
}

// The installation path is read anew for each archive.
void SetInstallDirFor(TRunContext& run, const IRunHost& host, const TUpdateArchive& archive) {
    run.InstallDir = InstallDirFor(host.InstallPathText(), archive);
}

// Each archive of kUpdateArchives, in its order, as the run found it at its start.
using TRunArchives = std::array<TArchiveView, std::size(kUpdateArchives)>;

// Beside the executable, or, when it carries the update, in it alone: a bundle never reads the
// files beside it.
TRunArchives OpenArchives(const TRunContext& run, const std::optional<TCarriedUpdate>& bundle) {
    TRunArchives views;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const std::string_view name = kUpdateArchives[i].FileName;
        if (!bundle) {
            views[i] = OpenArchiveView(ArchivePath(run, kUpdateArchives[i]));
            continue;
        }
        const TBundlePart* part = bundle->Descriptor ? FindBundlePart(*bundle->Descriptor, name) : nullptr;
        if (part) {
            const TFileRange bytes = PartBytes(*bundle, *part);
            views[i] = CarriedArchiveView(CarriedPath(*bundle, name), bytes.File, bytes.Begin, bytes.Size);
        } else {
            views[i].Path = CarriedPath(*bundle, name);
        }
    }
    return views;
}

// Every byte of a bundle is read and compared with its descriptor before anything else of it is
// trusted: a bundle cut short or altered (a broken download) stops the run here.
bool CheckBundle(const TRunContext& run, IRunHost& host, const TCarriedUpdate& bundle, TMessages& messages) {
    const TCarriedVerdict verdict = bundle.Descriptor ? CheckCarriedUpdate(bundle, [&host] { host.ProcessMessages(); })
                                                      : TCarriedVerdict{bundle.Error, bundle.Concerned};
    messages.Error = verdict.Message;
    if (!messages.Error.empty() && run.Log) run.Log->ArchiveChecked(verdict.Concerned, messages.Error);
    return messages.Error.empty() && !host.Aborted();
}

// Every folder the archive writes in is reached from its volume's root without following a link,
// and held from here to the run's end; a link on the way stops the run before its first write.
std::string HoldTargetFolders(TArchiveView& view, const TRunContext& run, THeldFolders& held) {
    if (view.Places.size() != view.Check.Table.Items.size() || view.PlacedFor != run.InstallDir)
        PlaceViewEntries(view, run.InstallDir);
    const std::string* last = nullptr;
    for (const TEntryPlace& place : view.Places) {
        if (last && *last == place.FolderKey) continue;
        last = &place.FolderKey;
        const std::string folder = place.Target.substr(0, place.Target.rfind('\\'));
        if (const std::string link = held.Hold(folder); !link.empty()) return texts::FolderThroughLink(link);
    }
    return {};
}

// Both archives are read whole before the first file is written: damage met half way would
// leave the installation with some files of the update and not others. The first problem is
// stored as the extraction would store it. A run with no archive at all installs nothing, and
// says so. Every target is judged against those of the entries before it, in both archives: a
// file and a folder of one name cannot both be written. The seal is judged first: an archive the
// vendor did not ship is read no further. Last, the targets other programs hold are asked about.
bool CheckArchives(TRunContext& run, IRunHost& host, TRunArchives& archives,
                   const std::optional<TCarriedUpdate>& bundle, TMessages& messages, THeldFolders& held) {
    if (bundle && !CheckBundle(run, host, *bundle, messages)) return false;
    std::vector<TSealedArchive> present;
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const TArchiveView& view = archives[i];
        if (view.State == TArchiveView::TState::Absent) {
            if (run.Log) run.Log->ArchiveAbsent(view.Path);
            continue;
        }
        if (view.State == TArchiveView::TState::Unreadable) {
            messages.Error = texts::ArchiveReadError(view.Path);
            if (run.Log) run.Log->ArchiveChecked(view.Path, messages.Error);
            return false;
        }
        const std::string name(kUpdateArchives[i].FileName);
        // A bundle's part has just been read whole and found as its descriptor says.
        std::optional<TSha256Digest> digest;
        if (bundle) digest = FindBundlePart(*bundle->Descriptor, name)->Digest;
        present.push_back({name, view.Path, BytesOf(view), digest});
    }
    if (present.empty()) {
        // Said plainly: the folder looked in, and that the update's files belong there.
        messages.Error = bundle ? texts::ArchiveReadError(archives.front().Path) : texts::UpdateFilesMissing(run.SourceDir);
        return false;
    }
    const TSealVerdict seal = VerifySeal(bundle ? CarriedSealFiles(*bundle) : SealFilesIn(run.SourceDir), present,
                                         BuiltInSealKey(), [&host] { host.ProcessMessages(); });
    messages.Error = seal.Message;
    // The archive a failed seal is about has its check line, as one failed by its own check does,
    // with the reason the seal gives.
    if (!messages.Error.empty() && run.Log) {
        const std::string& concerned = present[seal.Concerned].Path;
        const std::string_view reason = SealFaultText(seal.Reason);
        if (reason.empty()) run.Log->ArchiveChecked(concerned, messages.Error);
        else run.Log->SealRefused(concerned, messages.Error, std::string(reason));
    }
    // An abort confirmed while the archives were read stops the run before anything is written.
    if (!messages.Error.empty() || host.Aborted()) return false;
    // Judged together: an entry of the second archive meets what the first leaves in the shared
    // folders (%WinDir%, %Fonts%, %System32%).
    TRunTargets targets;
    for (std::size_t i = 0; i < archives.size(); ++i) {
        TArchiveView& view = archives[i];
        if (view.State != TArchiveView::TState::Open) continue;
        SetInstallDirFor(run, host, kUpdateArchives[i]);
        messages.Error = CheckBeforeFirstWrite(view, run, targets, i);
        if (run.Log) run.Log->ArchiveChecked(view.Path, messages.Error);
        if (!messages.Error.empty()) return false;
    }
    for (std::size_t i = 0; i < archives.size(); ++i) {
        TArchiveView& view = archives[i];
        if (view.State != TArchiveView::TState::Open) continue;
        SetInstallDirFor(run, host, kUpdateArchives[i]);
        messages.Error = HoldTargetFolders(view, run, held);
        if (!messages.Error.empty()) return false;
    }
    // What a killed run left is removed before anything is written, and the files in use found,
    // the window's messages handled at least every 50 ms throughout.
    TPacedMessages paced([&host] { host.ProcessMessages(); }, test_hooks::SealCheckClock);
    RemoveLeftStaging([&paced] { paced(); });
    // Files in use (the installed program, still running) are found and asked about before
    // anything is written, so that Abort leaves the installation as it was.
    for (std::size_t i = 0; i < archives.size(); ++i) {
        TArchiveView& view = archives[i];
        if (view.State != TArchiveView::TState::Open) continue;
        SetInstallDirFor(run, host, kUpdateArchives[i]);
        messages.Error = AskAboutHeldTargets(view, run, host, paced);
        if (!messages.Error.empty()) return false;
    }
    // An abort confirmed meanwhile stops the run before its first write too.
    return !host.Aborted();
}

// False when the run stops early, at a failure or after a confirmed abort. An archive that was
// not there when the run began is not looked for again.
bool ExtractArchives(TRunContext& run, IRunHost& host, const TRunArchives& archives, TMessages& messages) {
    for (std::size_t i = 0; i < archives.size(); ++i) {
        if (archives[i].State != TArchiveView::TState::Open) continue;
        SetInstallDirFor(run, host, kUpdateArchives[i]);
        ExtractArchive(archives[i], messages, run, host);
        if (host.Aborted() || !messages.Error.empty()) return false;
    }
    return true;
}

}  // namespace

TRunOutcome RunUpdate(TRunContext& run, IRunHost& host) {
    run.TotalBytes = 0;
    run.DoneBytes = 0;
    TMessages messages;
    // Opened once, before the gauge is sized, and held until the run returns: nothing can change,
    // replace or remove an archive between its check and its extraction.
    // A bundle is held, with read sharing only, from here until the run returns.
    std::optional<TCarriedUpdate> bundle;
    if (!run.BundlePath.empty()) bundle = OpenCarriedUpdate(run.BundlePath, run.BundleDescriptor);
    TRunArchives archives = OpenArchives(run, bundle);
    for (const TArchiveView& view : archives) run.TotalBytes += view.Size;
    host.SetGaugeMaximum(ScaleForGauge(run.TotalBytes, run.TotalBytes));
    host.ShowGauge();

    // The folders written in, held until the run returns.
    THeldFolders held;
    if (CheckArchives(run, host, archives, bundle, messages, held) && ExtractArchives(run, host, archives, messages))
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

bool NamesUpdateTarget(const std::string& path, const TRunContext& run, const std::string& installPath) {
    std::optional<TCarriedUpdate> bundle;
    if (!run.BundlePath.empty()) bundle = OpenCarriedUpdate(run.BundlePath, run.BundleDescriptor);
    TRunArchives archives = OpenArchives(run, bundle);
    const std::string key = FoldCaseAsWindows(ResolvedPath(path));
    for (std::size_t i = 0; i < archives.size(); ++i) {
        TArchiveView& view = archives[i];
        if (view.State != TArchiveView::TState::Open) continue;
        ReadViewBlocks(view);
        PlaceViewEntries(view, InstallDirFor(installPath, kUpdateArchives[i]));
        for (const TEntryPlace& place : view.Places)
            if (place.TargetKey == key) return true;
    }
    return false;
}
