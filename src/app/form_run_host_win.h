// The engine's view of the wizard window during a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/form_main_win.h"
#include "engine/extract_host.h"

// While the host lives the progress page changes at most once per frame: the label takes the
// latest entry's name then (its window text, which screen readers read, changes 30 times a second
// rather than after each of a thousand small entries, each change a trip to the window system),
// and it and the gauge are painted then. Between frames, pending input, posted and sent messages
// are still handled, but the queue is looked at no more often than every kQueueMs: looking costs
// as much as a small entry's commit. Before anything is dispatched between frames (a press of
// "Прервать" may open a question), before the engine's own question or error box, and at the end
// of the host, the label takes its text and both are marked for painting, so that whatever is
// shown next is current.
class TFormRunHost final : public IRunHost {
public:
    static constexpr std::uint64_t kFrameMs = 33;
    static constexpr std::uint64_t kQueueMs = 10;
    using TClock = std::function<std::uint64_t()>;  // milliseconds; GetTickCount64 when empty

    explicit TFormRunHost(TFormMain& form, TClock clock = {});
    TFormRunHost(const TFormRunHost&) = delete;
    TFormRunHost& operator=(const TFormRunHost&) = delete;
    // Back to drawing every change at once; what is still waiting is painted now.
    ~TFormRunHost() override;

    void SetFileNameCaption(const std::string& caption) override;
    void SetGaugePosition(std::int32_t position) override;
    void ProcessMessages() override;
    // A frame, with no pacing: the end of an archive sees every click queued until then.
    void ProcessQueuedMessages() override;
    bool Paused() const override;
    int AskUser(const std::string& text, unsigned buttons) override;
    std::string InstallPathText() const override;
    void SetGaugeMaximum(std::int32_t maximum) override;
    void ShowGauge() override;
    bool Aborted() const override;
    void ShowError(const std::string& caption, const std::string& text) override;

private:
    // Gives the label the caption waiting for it, and marks the label and the gauge for painting
    // when they changed since they were last marked (the host is the label's only writer during a
    // run).
    void ShowChanged();
    // Shows what changed, paints and handles everything queued.
    void Frame(std::uint64_t now);

    TFormMain& form_;
    TClock clock_;
    std::optional<std::uint64_t> lastFrame_;
    std::uint64_t lastLook_ = 0;          // when the queue was last looked at
    static constexpr std::size_t kCaptionRoom = 1024;
    std::string caption_;  // the label's text, waiting for the next frame when captionChanged_
    bool captionChanged_ = false;
};
