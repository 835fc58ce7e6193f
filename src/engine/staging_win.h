// Where an extraction's entries write their new contents: a small folder of the run inside each
// target folder. Creating a name there is cheap (under Wine a missing name is looked up by reading
// the whole folder, and this one holds only the entries in flight); it lies on the target's volume
// by construction, so the rename by handle moves no data; and a file created there inherits what
// a file created in the target folder would (the exception is checked for: see PlaceFor).
//
// Each staging folder is noted in a record of the run (engine/staging_records_win.h) before it is
// made, and its identity once it is. It is made and opened in one step and held without delete
// sharing until it is removed through that handle, so no one can move or swap it while the run
// lives. The folders are removed when the extraction ends, however it ends; the record goes with
// them. A run that was killed leaves its record, and the check of the next run of any update removes
// what it names before it writes anything.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/run_log.h"
#include "engine/staging_records_win.h"
#include "global/handles_win.h"
#include "global/random_win.h"

class TStaging {
public:
    // What killed runs left is removed before, by the run's check (RemoveLeftStaging). `log` may be
    // empty.
    TStaging(const TRandom& random, IRunLog* log);
    TStaging(const TStaging&) = delete;
    TStaging& operator=(const TStaging&) = delete;
    // Removes the staging folders, which every temporary file has left by then.
    ~TStaging();

    // The folder where the temporary files of targets in `folder` are created: the run's staging
    // folder inside it, made at the first call for that folder; the folder itself where a staging
    // folder would give the files another descriptor, where it cannot be made or recorded, and where
    // a record could not name it (not a local folder). `key` names the folder as Windows finds it
    // (engine/archive_view_win.h): two spellings of one folder share one place. Only the window's
    // thread calls it.
    const std::string& PlaceFor(const std::string& folder, const std::string& key);

private:
    // The run's record, begun at the first staging folder; nothing once it could not be.
    TRunRecord* Record();

    const TRandom& random_;
    IRunLog* log_;
    std::unordered_map<std::string, std::string> places_;  // target folder's key -> where its files go
    std::vector<UniqueHandle> made_;  // each staging folder made, held
    TRecordPlace place_;
    std::optional<TRunRecord> record_;
    bool recordFailed_ = false;
};
