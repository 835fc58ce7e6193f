// The engine's host under /S: no window, no box, no question. A target that cannot be written is
// tried again every second for up to thirty seconds (a program that is closing lets it go), then
// the run stops as if "Отказ" had been chosen. The log, when there is one, records each question
// and the answer the host gave; a failure is in the log already, so there is no box to show.
#pragma once

#include <string>

#include "engine/extract_host.h"

class TSetupLog;

class TUnattendedHost final : public IRunHost {
public:
    static constexpr int kRetries = 30;
    static constexpr unsigned kRetryWaitMs = 1000;

    TUnattendedHost(std::string installPath, TSetupLog* log) : installPath_(std::move(installPath)), log_(log) {}

    void SetFileNameCaption(const std::string&) override {}
    void SetGaugePosition(std::int32_t) override {}
    void ProcessMessages() override {}
    bool Paused() const override { return false; }
    int AskUser(const std::string& text, unsigned buttons) override;
    std::string InstallPathText() const override { return installPath_; }
    void SetGaugeMaximum(std::int32_t) override {}
    void ShowGauge() override {}
    bool Aborted() const override { return false; }
    void ShowError(const std::string&, const std::string&) override {}

private:
    std::string installPath_;
    TSetupLog* log_;
    // The question asked last and how often it has been answered with Retry: the same question
    // again is the next try at the same target.
    std::string question_;
    int retries_ = 0;
};
