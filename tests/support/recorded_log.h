// The run's log as a test reads it: what the run said of its entries and of the records' place.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/run_log.h"

class TRecordedLog final : public IRunLog {
public:
    std::vector<std::pair<std::string, TEntryAction>> Entries;
    std::vector<std::string> RefusedPlaces;
    void ArchiveChecked(const std::string&, const std::string&) override {}
    void SealRefused(const std::string&, const std::string&, const std::string&) override {}
    void ArchiveAbsent(const std::string&) override {}
    void Entry(const std::string& target, TEntryAction action) override { Entries.emplace_back(target, action); }
    void RecordPlaceRefused(const std::string& place) override { RefusedPlaces.push_back(place); }
    void Error(const std::string&) override {}
};
