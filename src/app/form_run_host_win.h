// The engine's view of the wizard window during a run.
#pragma once

#include "app/form_main_win.h"
#include "engine/extract_host.h"

class TFormRunHost final : public IRunHost {
public:
    explicit TFormRunHost(TFormMain& form) : form_(form) {}

    void SetFileNameCaption(const std::string& caption) override;
    void SetGaugePosition(std::int32_t position) override;
    void ProcessMessages() override;
    bool Paused() const override;
    int AskUser(const std::string& text, unsigned buttons) override;
    std::string InstallPathText() const override;
    void SetGaugeMaximum(std::int32_t maximum) override;
    void ShowGauge() override;
    bool Aborted() const override;
    void ShowError(const std::string& caption, const std::string& text) override;

private:
    TFormMain& form_;
};
