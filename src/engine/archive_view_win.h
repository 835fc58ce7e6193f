// One update archive as a run sees it: opened once at the start, with read sharing only, and kept
// open until the run has ended. Its size, its check and its extraction all read this one handle
// and the one table the check read, so what was checked is what gets installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/archive_format.h"
#include "engine/file_stream_win.h"
#include "global/handles_win.h"

// What an entry's turn does, as the check before the first write decided it for a target that
// another program holds.
enum class TTargetPlan : std::uint8_t {
    Write,      // as every entry: its turn writes it (and asks, should it be held by then)
    Skip,       // held, and the user chose to skip it: its turn leaves it, without asking again
    Unchanged,  // held, but it already holds the entry's bytes: its turn leaves it as it is
};

// Where an entry goes, as the run's check found it. Two spellings of one file (letter case, "..",
// "%WinDir%\Fonts" and "%Fonts%") have one key: everything that compares targets or folders
// compares these.
struct TEntryPlace {
    std::string Folder;  // its folder part expanded, as the extraction spells it
    std::string FolderKey;  // the folder as Windows finds it: full, normalised, case folded
    std::string Target;     // the file as the file calls get it: full, normalised
    std::string TargetKey;  // the file as Windows finds it: Target case folded
};

// The place of an entry whose folder part expands to `folder`; the resolutions as the check made
// them (empty: resolved here).
TEntryPlace PlaceOfEntry(const std::string& folder, const std::string& name, std::string resolvedFolder = {},
                         std::string resolvedTarget = {});

struct TArchiveView {
    enum class TState {
        Absent,      // no file of that name: the run passes over it
        Unreadable,  // there, but it cannot be opened (held open for writing, no access, a folder)
        Open,
    };

    std::string Path;
    TState State = TState::Absent;
    // The archive's own file; empty for one that a bundle carries, which the run holds.
    UniqueHandle Handle;
    HANDLE Carrier = nullptr;  // the bundle's handle, not owned
    std::int64_t Begin = 0;    // where the archive begins in the bundle
    std::int64_t Size = 0;
    // The table and every block's length, as the check read them; what the extraction writes.
    TArchiveCheck Check;
    // One for each entry of the table once the run's check has looked at the targets in use;
    // empty before (every entry written).
    std::vector<TTargetPlan> Plans;
    // One for each entry of the table once the check has placed it (fewer where the check stopped);
    // empty before. PlacedFor: what "%InstallDir%" stood for then.
    std::vector<TEntryPlace> Places;
    std::string PlacedFor;
};

// Where every read of the archive goes.
inline TFileRange BytesOf(const TArchiveView& view) {
    return {view.Handle ? view.Handle.Get() : view.Carrier, view.Begin, view.Size};
}

inline TTargetPlan PlanOf(const TArchiveView& view, std::size_t index) {
    return index < view.Plans.size() ? view.Plans[index] : TTargetPlan::Write;
}

// Opens the archive and reads its size; the table is read by the check.
TArchiveView OpenArchiveView(const std::string& path);
// An archive that a bundle carries: `path` as messages name it, the range of the bundle.
TArchiveView CarriedArchiveView(const std::string& path, HANDLE bundle, std::int64_t begin, std::int64_t size);
// Reads the table and every block's length through the view's bytes into view.Check.
void ReadViewBlocks(TArchiveView& view);
// Places every entry of the table, its folder part expanded as for `installDir`, without judging it.
void PlaceViewEntries(TArchiveView& view, const std::string& installDir);
