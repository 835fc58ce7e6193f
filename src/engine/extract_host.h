// What the engine needs of the window, and nothing more: tests hand it a scripted stand-in.
#pragma once

#include <cstdint>
#include <string>

class IExtractHost {
public:
    virtual ~IExtractHost() = default;
    virtual void SetFileNameCaption(const std::string& caption) = 0;  // LabelFileName
    virtual void SetGaugePosition(std::int32_t position) = 0;         // ProgressBar
    // May pass over the queue when it was looked at a moment ago (a host that paces its looks).
    virtual void ProcessMessages() = 0;
    // Handles everything queued now, whenever the queue was last looked at: the end of an archive,
    // where the run decides whether to begin the next one.
    virtual void ProcessQueuedMessages() { ProcessMessages(); }
    virtual bool Paused() const = 0;
    // The question about a target that cannot be written (AskUser in the program).
    virtual int AskUser(const std::string& text, unsigned buttons) = 0;
};

class IRunHost : public IExtractHost {
public:
    virtual std::string InstallPathText() const = 0;  // EInstallPath
    virtual void SetGaugeMaximum(std::int32_t maximum) = 0;
    virtual void ShowGauge() = 0;
    virtual bool Aborted() const = 0;
    virtual void ShowError(const std::string& caption, const std::string& text) = 0;
};
