// Where an extraction's entries write their new contents: a small folder of the run inside each
// target folder. Creating a name there is cheap (under Wine a missing name is looked up by reading
// the whole folder, and this one holds only the entries in flight); it lies on the target's volume
// by construction, so the rename by handle moves no data; and a file created there inherits what
// a file created in the target folder would (the exception is checked for: see PlaceFor).
//
// Each staging folder is noted in a record of the run (in the machine's program data) before it
// is made. The folders are removed when the extraction ends, however it ends; the record goes with
// them. A run that was killed leaves its record, and the next extraction of any update removes
// what it names before it writes anything.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "global/handles_win.h"

class TStaging {
public:
    // Removes what killed runs left (records no running program holds open).
    TStaging();
    TStaging(const TStaging&) = delete;
    TStaging& operator=(const TStaging&) = delete;
    // Removes the staging folders, which every temporary file has left by then.
    ~TStaging();

    // The folder where the temporary files of targets in `folder` are created: the run's staging
    // folder inside it, made at the first call for that folder; the folder itself where a staging
    // folder would give the files another descriptor or cannot be made. Only the window's thread
    // calls it.
    const std::string& PlaceFor(const std::string& folder);

private:
    bool Note(const std::string& staging);

    std::unordered_map<std::string, std::string> places_;  // target folder -> where its files go
    // Each staging folder made, open: removed through its handle, it goes also where a folder
    // above it was moved meanwhile.
    struct TMade {
        std::string Path;
        UniqueHandle Handle;
    };
    std::vector<TMade> made_;
    std::wstring recordPath_;
    UniqueHandle record_;  // held open without sharing while the run lives
    bool recordFailed_ = false;
};

// The folder of the records of runs in flight; empty when the machine's program data is unknown.
std::string StagingRecordFolder();
// Removes the staging folders that records of killed runs name, and those records. A record that
// a running program holds open is left alone.
void RemoveLeftStaging();
