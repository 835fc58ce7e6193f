// Where a run reports what it did, for a log an administrator reads afterwards. The engine knows
// nothing of the file behind it; a run without a log has none (TRunContext::Log empty).
#pragma once

#include <string>

enum class TEntryAction {
    Replaced,        // the target existed and was replaced by the new file
    Created,         // the target did not exist
    WrittenInPlace,  // another program held the target open with write sharing
    Skipped,         // the target was left as it was (Ignore, or a question closed as Cancel)
    Unchanged,       // held by another program, but it already held the entry's bytes
    Failed,          // the entry stopped the run
};

class IRunLog {
public:
    virtual ~IRunLog() = default;
    // An archive beside the installer and the verdict of its check before the first write: the
    // message the run stops with, empty for a sound archive.
    virtual void ArchiveChecked(const std::string& archivePath, const std::string& message) = 0;
    // An archive the seal does not vouch for: its check line, with the reason (a missing or damaged
    // SHA256SUMS, the signature, not listed, another SHA-256).
    virtual void SealRefused(const std::string& archivePath, const std::string& message, const std::string& reason) = 0;
    // An archive that is not there, and so not installed.
    virtual void ArchiveAbsent(const std::string& archivePath) = 0;
    // One line per entry: the expanded target and what became of it.
    virtual void Entry(const std::string& target, TEntryAction action) = 0;
    // The place of the records of runs in flight failed its check (someone other than the
    // administrators made it, or may change it): nothing in it is read, and the entries' new
    // contents are written beside their targets.
    virtual void RecordPlaceRefused(const std::string& place) = 0;
    // The failure that ended the run, as its error box shows it.
    virtual void Error(const std::string& message) = 0;
};
