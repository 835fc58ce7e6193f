// The engine's view of the wizard window during a run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/form_main_win.h"
#include "engine/extract_host.h"

// The label and the gauge take every change at once (their window texts, which screen readers
// read, are current after every entry), but while the host lives the progress page is painted at
// most once per frame: between frames, processing pending messages still handles input, posted
// and sent messages after every entry and leaves painting for the next frame. Before anything
// is dispatched between frames (a press of "Прервать" may open a question), before the engine's
// own question or error box, and at the end of the host, the label and the gauge are marked for
// painting, so that whatever paints next shows them current.
class TFormRunHost final : public IRunHost {
public:
    static constexpr std::uint64_t kFrameMs = 33;
    using TClock = std::function<std::uint64_t()>;  // milliseconds; GetTickCount64 when empty

    explicit TFormRunHost(TFormMain& form, TClock clock = {});
    TFormRunHost(const TFormRunHost&) = delete;
    TFormRunHost& operator=(const TFormRunHost&) = delete;
    // Back to drawing every change at once; what is still waiting is painted now.
    ~TFormRunHost() override;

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
    // Marks the label and the gauge for painting when they changed since they were last marked.
    void InvalidateChanged();

    TFormMain& form_;
    TClock clock_;
    std::optional<std::uint64_t> lastFrame_;
    bool labelChanged_ = false;  // set by the label's subclass procedure
};
