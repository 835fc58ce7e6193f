// The records of runs in flight (engine/staging_record.h) in the machine's registry: one key per
// run under a place that only administrators can write, HKLM\SOFTWARE\Korlund\Setup\Staging
// (64-bit view). A plain user cannot make a key under HKLM\SOFTWARE, so no one but an
// administrator can make the place first or plant a record in it; the run makes the place with a
// descriptor of its own all the same, and checks owner and access list before it reads a record.
// The place exists only while a record does.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_log.h"
#include "engine/staging_record.h"
#include "global/handles_win.h"
#include "global/random_win.h"

// Where the records live, as the log names it.
std::string RecordPlaceName();

class TRecordPlace {
public:
    enum class TState {
        Opened,   // checked, and trusted
        Missing,  // not there, and not asked to be made
        Refused,  // there, but someone other than the administrators made it or may change it
        Failed,   // could not be opened or made
    };
    // Opens the place, making it when `make` and it is missing; an existing place is checked
    // before anything in it is read. A refused place is logged (when there is a log).
    static TRecordPlace Open(bool make, IRunLog* log);

    TState State() const { return state_; }
    HKEY Key() const { return way_.empty() ? nullptr : way_.back().Get(); }
    // Removes the place, and the keys above it that this run made, where nothing is left in them;
    // the place is then closed.
    void RemoveIfEmpty();

private:
    TRecordPlace(TState state, std::vector<RegKey> way, std::size_t firstMade)
        : state_(state), way_(std::move(way)), firstMade_(firstMade) {}
    TState state_;
    std::vector<RegKey> way_;  // the keys from HKLM's child to the place, held
    std::size_t firstMade_;    // the first of them this run made
};

// This run's record: made at the first staging folder, removed when every folder it names is gone.
class TRunRecord {
public:
    // A record under a name no one can guess, noting this process as its owner; nothing when the
    // place does not take it.
    static std::optional<TRunRecord> Begin(const TRecordPlace& place, const TRandom& random);

    // Notes a staging folder before it is made; its line, or nothing when the record cannot take it.
    std::optional<std::size_t> Note(const std::string& path);
    // Notes the folder's identity once it is made.
    bool Made(std::size_t line, const TStagingLine& made);
    // Removes the record (every folder it names is gone).
    void Remove();

private:
    TRunRecord(HKEY place, std::wstring name, RegKey key)
        : place_(place), name_(std::move(name)), key_(std::move(key)) {}
    bool Put(std::size_t line, const TStagingLine& content);

    HKEY place_;  // the place's, not owned
    std::wstring name_;
    RegKey key_;
    std::size_t lines_ = 0;
};

// Removes the staging folders that records of killed runs name, and those records, through handles
// only: a folder is opened without following a link, recognised by its identity, and emptied of
// our temporary files relative to its handle. A record whose process still runs is left alone.
// `between`, when given, runs after each killed run's record. A place that is missing or fails its
// check is left as it is (the extraction that stages says so in the log).
void RemoveLeftStaging(const std::function<void()>& between);
